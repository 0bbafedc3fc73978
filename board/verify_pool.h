#pragma once
// Verifying, a bounded number of recordings at once, each on the thread
// that asked (the connection's own, which has its bytes at hand): handing a
// recording to a thread of its own and waiting for its verdict cost two
// wake-ups a submission and nothing in return. At most `workers` verify at
// once; up to `queueLength` more wait their turn, first come first served,
// and past that a submission is turned away at once (the server answers
// 503) rather than waiting without end or growing the memory. The callers
// share one set of assets, loaded without pixels.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>

#include "replay/verify.h"

namespace gulpo::board {

// Places for a bounded number of callers at once, and a bounded line of
// callers waiting for one, served in the order they came.
class Admission {
 public:
  Admission(std::size_t places, std::size_t lineLength);
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

  // Waits for a place and takes it (true), or false at once when the line
  // is full. A place taken must be given back with Leave.
  bool Enter();
  // Gives the place to the first caller waiting, or frees it.
  void Leave();
  std::size_t waiting() const;

 private:
  struct Waiter {
    std::condition_variable admitted;
    bool in = false;
  };
  const std::size_t places_, lineLength_;
  mutable std::mutex mutex_;
  std::size_t taken_ = 0;
  std::deque<Waiter*> line_;
};

class VerifyPool {
 public:
  VerifyPool(const Assets& assets, replay::VerifyLimits limits, std::size_t workers, std::size_t queueLength);

  // The recording's verdict, or nothing when the line is full. A failure to
  // verify (out of memory) is thrown to the caller, and the place is freed.
  std::optional<replay::Verdict> Verify(std::string_view recording);

 private:
  const Assets& assets_;
  replay::VerifyLimits limits_;
  Admission admission_;
};

}  // namespace gulpo::board
