// The verifying places: how many callers verify at once, how many may wait,
// and in which order the waiting are let in.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "board/verify_pool.h"

namespace gulpo::board {
namespace {

TEST(AdmissionTest, TakesAsManyAsItHasPlacesThenRefusesAtOnceWithNoLine) {
  Admission admission(2, 0);
  EXPECT_TRUE(admission.Enter());
  EXPECT_TRUE(admission.Enter());
  EXPECT_FALSE(admission.Enter());  // both places taken, and no room to wait
  admission.Leave();
  EXPECT_TRUE(admission.Enter());  // a place given back is taken again
  EXPECT_FALSE(admission.Enter());
  admission.Leave();
  admission.Leave();
}

TEST(AdmissionTest, LetsTheWaitingInInTheOrderTheyCameAndBoundsTheLine) {
  Admission admission(1, 3);
  ASSERT_TRUE(admission.Enter());  // the one place, held while the line forms
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.emplace_back([&, i] {
      ASSERT_TRUE(admission.Enter());
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      admission.Leave();
    });
    // Each joins the line before the next comes.
    while (admission.waiting() != static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  EXPECT_FALSE(admission.Enter());  // the line is full: refused, not queued
  admission.Leave();
  for (std::thread& t : waiting) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(admission.waiting(), 0u);
  EXPECT_TRUE(admission.Enter());  // every place came back
  admission.Leave();
}

}  // namespace
}  // namespace gulpo::board
