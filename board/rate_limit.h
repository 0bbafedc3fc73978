#pragma once
// How often one address may submit: a bucket of `burst` submissions per
// address that refills at `perMinute`. Its memory is bounded: past
// kMaxAddresses the addresses whose buckets are full again are forgotten
// (a full bucket is what a new address gets anyway), and if all are in use a
// new address is refused until some refill. Each serving process keeps its
// own; sharing them would gain little against an address that spreads its
// submissions over several processes.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gulpo::board {

class RateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxAddresses = 100000;

  // perMinute 0: no limit.
  RateLimit(double perMinute, double burst) : perMinute_(perMinute), burst_(burst) {}

  // Takes one submission from the address's bucket; false when it is empty.
  bool Allow(const std::string& address, Clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double Refilled(const Bucket& b, Clock::time_point now) const;
  void Forget(Clock::time_point now);

  double perMinute_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace gulpo::board
