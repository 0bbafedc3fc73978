#pragma once
// A fixed number of worker threads that verify recordings, fed by a queue
// of bounded length: when the queue is full a submission is turned away at
// once (the server answers 503) rather than waiting without end or growing
// the memory. The workers share one set of assets, loaded without pixels.
// A recording is not copied: its bytes must stay until its verdict is had.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "replay/verify.h"

namespace gulpo::board {

class VerifyPool {
 public:
  VerifyPool(const Assets& assets, replay::VerifyLimits limits, std::size_t workers, std::size_t queueLength);
  ~VerifyPool();  // finishes the recordings already queued
  VerifyPool(const VerifyPool&) = delete;
  VerifyPool& operator=(const VerifyPool&) = delete;

  // The verdict to come, or nothing when the queue is full.
  std::optional<std::future<replay::Verdict>> Submit(std::string_view recording);

 private:
  struct Job {
    std::string_view recording;
    std::promise<replay::Verdict> verdict;
  };
  void Work();

  const Assets& assets_;
  replay::VerifyLimits limits_;
  std::size_t queueLength_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace gulpo::board
