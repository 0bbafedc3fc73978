#include "board/verify_pool.h"

namespace gulpo::board {

Admission::Admission(std::size_t places, std::size_t lineLength)
    : places_(places < 1 ? 1 : places), lineLength_(lineLength) {}

bool Admission::Enter() {
  std::unique_lock lock(mutex_);
  if (taken_ < places_ && line_.empty()) {
    ++taken_;
    return true;
  }
  if (line_.size() >= lineLength_) return false;
  Waiter self;
  line_.push_back(&self);
  self.admitted.wait(lock, [&] { return self.in; });
  return true;
}

void Admission::Leave() {
  std::lock_guard lock(mutex_);
  if (line_.empty()) {
    --taken_;
    return;
  }
  // The place passes straight to the first in line, so no caller arriving
  // meanwhile can take it first. Woken under the lock: once it is in, the
  // waiter may return and its condition variable go.
  Waiter* next = line_.front();
  line_.pop_front();
  next->in = true;
  next->admitted.notify_one();
}

std::size_t Admission::waiting() const {
  std::lock_guard lock(mutex_);
  return line_.size();
}

VerifyPool::VerifyPool(const Assets& assets, replay::VerifyLimits limits, std::size_t workers,
                       std::size_t queueLength)
    : assets_(assets), limits_(limits), admission_(workers, queueLength) {}

std::optional<replay::Verdict> VerifyPool::Verify(std::string_view recording) {
  if (!admission_.Enter()) return std::nullopt;
  struct Place {
    Admission& admission;
    ~Place() { admission.Leave(); }
  } place{admission_};
  return replay::Verify(recording, assets_, limits_);
}

}  // namespace gulpo::board
