#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace accounts {

// Failed logins per key (a client address together with an account name). Once a key has
// failed `freeFailures` times it must wait `baseDelay` before its next attempt, and every
// further failure doubles the wait, up to `maxDelay`. A key that stays quiet for `forgetAfter` after its last failure starts
// afresh, and a successful login clears it. Because the key holds the address, an attacker
// guessing from one address never keeps the owner out from another. A freeFailures of 0 or
// less turns it off.
class LoginBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  LoginBackoff(int freeFailures, std::chrono::seconds baseDelay, std::chrono::seconds maxDelay,
               std::chrono::seconds forgetAfter, std::size_t maxKeys = 100000);

  // Zero when the key may try now, else the seconds to wait.
  int RetryAfter(const std::string& key, Clock::time_point now);
  void RecordFailure(const std::string& key, Clock::time_point now);
  void RecordSuccess(const std::string& key);
  // RetryAfter, and RecordFailure when that was zero, under one lock.
  int Take(const std::string& key, Clock::time_point now);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point lastFailure;
    Clock::time_point blockedUntil;
  };
  void Prune(Clock::time_point now);
  int RetryAfterLocked(const std::string& key, Clock::time_point now);
  void RecordFailureLocked(const std::string& key, Clock::time_point now);

  int freeFailures_;
  Clock::duration baseDelay_;
  Clock::duration maxDelay_;
  Clock::duration forgetAfter_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace accounts
