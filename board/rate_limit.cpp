/*
 * Keeps a token bucket per address under one mutex: Allow refills it lazily from the time since
 * its last use and spends one token; at the bound, buckets that are full again are dropped first.
 */
#include "board/rate_limit.h"

#include <algorithm>

namespace gulpo::board {

double RateLimit::Refilled(const Bucket& b, Clock::time_point now) const {
  // E.g. 30 a minute, 2 tokens left, 10 s idle: 2 + 30/6 = 7, then capped at burst.
  const double minutes = std::chrono::duration<double, std::ratio<60>>(now - b.at).count();
  return std::min(burst_, b.tokens + minutes * perMinute_);
}

void RateLimit::Forget(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    it = Refilled(it->second, now) >= burst_ ? buckets_.erase(it) : std::next(it);
  }
}

bool RateLimit::Allow(const std::string& address, Clock::time_point now) {
  if (perMinute_ <= 0) return true;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxAddresses) Forget(now);
    if (buckets_.size() >= kMaxAddresses) return false;
    it = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

}  // namespace gulpo::board
