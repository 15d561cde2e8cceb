#include "server/accounts/LoginBackoff.h"

#include <algorithm>

namespace accounts {

LoginBackoff::LoginBackoff(int freeFailures, std::chrono::seconds baseDelay,
                           std::chrono::seconds maxDelay, std::chrono::seconds forgetAfter,
                           std::size_t maxKeys)
    : freeFailures_(freeFailures),
      baseDelay_(std::max(baseDelay, std::chrono::seconds(1))),
      maxDelay_(std::max(maxDelay, baseDelay)),
      forgetAfter_(std::max(forgetAfter, maxDelay)),
      maxKeys_(maxKeys) {}

int LoginBackoff::RetryAfter(const std::string& key, Clock::time_point now) {
  if (freeFailures_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  return RetryAfterLocked(key, now);
}

void LoginBackoff::RecordFailure(const std::string& key, Clock::time_point now) {
  if (freeFailures_ <= 0) return;
  std::lock_guard lock(mutex_);
  RecordFailureLocked(key, now);
}

int LoginBackoff::Take(const std::string& key, Clock::time_point now) {
  if (freeFailures_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  const int wait = RetryAfterLocked(key, now);
  if (wait == 0) RecordFailureLocked(key, now);
  return wait;
}

int LoginBackoff::RetryAfterLocked(const std::string& key, Clock::time_point now) {
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.blockedUntil <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::seconds>(it->second.blockedUntil - now);
  return std::max(1, static_cast<int>(left.count()));
}

void LoginBackoff::RecordFailureLocked(const std::string& key, Clock::time_point now) {
  if (entries_.size() >= maxKeys_ && !entries_.contains(key)) Prune(now);
  Entry& entry = entries_[key];
  if (entry.failures > 0 && now - entry.lastFailure >= forgetAfter_) entry = Entry{};
  ++entry.failures;
  entry.lastFailure = now;
  const int doublings = entry.failures - freeFailures_;
  if (doublings < 0) return;
  // Doubling stops at the cap; 30 doublings of a second already pass any sane cap.
  Clock::duration delay = baseDelay_;
  for (int i = 0; i < std::min(doublings, 30) && delay < maxDelay_; ++i) delay *= 2;
  entry.blockedUntil = now + std::min(delay, maxDelay_);
}

void LoginBackoff::RecordSuccess(const std::string& key) {
  if (freeFailures_ <= 0) return;
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

// Forgets keys that have been quiet long enough; when a flood of distinct keys leaves none
// to forget, drops the ones not waiting, then all, rather than grow without bound.
void LoginBackoff::Prune(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& e) { return now - e.second.lastFailure >= forgetAfter_; });
  if (entries_.size() >= maxKeys_) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.blockedUntil <= now; });
  }
  if (entries_.size() >= maxKeys_) entries_.clear();
}

}  // namespace accounts
