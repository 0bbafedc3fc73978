// Saving kept files off the game thread: handing a save over never waits
// for the disk, the newest save of a file supersedes one not yet begun, and
// the end waits for all of them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "files/saver.h"

namespace gulpo {
namespace {

TEST(BackgroundSaver, NeverWaitsForASlowSaveAndKeepsOnlyTheNewestWaiting) {
  std::promise<void> diskBack;
  std::shared_future<void> disk = diskBack.get_future().share();
  std::promise<void> started;
  std::vector<std::string> saved;  // touched by the saver's thread only until Finish
  BackgroundSaver saver;
  // The first save is stuck on a disk that does not answer...
  saver.Post("settings", [&] {
    started.set_value();
    // A Post that ran the save itself would wait here for ever; the deadline
    // turns that hang into a failure that says so.
    const bool answered = disk.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    saved.push_back(answered ? "settings 1" : "settings 1, with the game waiting for the disk");
  });
  started.get_future().wait();
  // ...and the game goes on handing over saves: were a Post to wait for
  // the disk, this test would never get to let the disk answer.
  saver.Post("hiscore", [&] { saved.push_back("hiscore 20000"); });
  saver.Post("settings", [&] { saved.push_back("settings 2"); });
  saver.Post("settings", [&] { saved.push_back("settings 3"); });
  saver.Post("hiscore", [&] { saved.push_back("hiscore 30000"); });
  diskBack.set_value();
  saver.Finish();
  EXPECT_EQ(saved, (std::vector<std::string>{"settings 1", "hiscore 30000", "settings 3"}));
}

TEST(BackgroundSaver, WhatIsQueuedAtTheEndIsSaved) {
  std::vector<int> saved;
  {
    BackgroundSaver saver;
    for (int i = 0; i < 3; ++i) saver.Post("file " + std::to_string(i), [&saved, i] { saved.push_back(i); });
  }
  EXPECT_EQ(saved, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace gulpo
