#include "board/verify_pool.h"

namespace gulpo::board {

VerifyPool::VerifyPool(const Assets& assets, replay::VerifyLimits limits, std::size_t workers,
                       std::size_t queueLength)
    : assets_(assets), limits_(limits), queueLength_(queueLength) {
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

VerifyPool::~VerifyPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::optional<std::future<replay::Verdict>> VerifyPool::Submit(std::string_view recording) {
  std::lock_guard lock(mutex_);
  if (stopping_ || jobs_.size() >= queueLength_) return std::nullopt;
  jobs_.push_back(Job{recording, {}});
  std::future<replay::Verdict> verdict = jobs_.back().verdict.get_future();
  ready_.notify_one();
  return verdict;
}

void VerifyPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to finish
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job.verdict.set_value(replay::Verify(job.recording, assets_, limits_));
    } catch (...) {
      // Out of memory in one verification fails that one submission only.
      job.verdict.set_exception(std::current_exception());
    }
  }
}

}  // namespace gulpo::board
