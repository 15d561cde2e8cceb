#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace accounts {

// Counts failed logins per key (an account name or a client address) in a leaky bucket: each
// failure adds one, the level drains by `capacity` per `window`, and a key whose level has
// reached the capacity is refused until it drains below it. A capacity of 0 or less turns the
// throttle off (for instance per address behind a proxy that hides the clients' addresses).
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  LoginThrottle(int capacity, std::chrono::seconds window, std::size_t maxKeys = 100000);

  // Zero when the key may try now, else the seconds to wait.
  int RetryAfter(const std::string& key, Clock::time_point now);
  void RecordFailure(const std::string& key, Clock::time_point now);
  // RetryAfter, and RecordFailure when that was zero, under one lock.
  int Take(const std::string& key, Clock::time_point now);

 private:
  struct Bucket {
    double level = 0;
    Clock::time_point updated;
  };
  double Drained(const Bucket& bucket, Clock::time_point now) const;
  int RetryAfterLocked(const std::string& key, Clock::time_point now);
  void RecordFailureLocked(const std::string& key, Clock::time_point now);
  void Prune(Clock::time_point now);

  double capacity_;
  double drainPerSecond_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace accounts
