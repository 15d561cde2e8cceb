#include "server/accounts/LoginThrottle.h"

#include <algorithm>
#include <cmath>

namespace accounts {

LoginThrottle::LoginThrottle(int capacity, std::chrono::seconds window, std::size_t maxKeys)
    : capacity_(capacity),
      drainPerSecond_(std::max(1, capacity) /
                      std::max<double>(1.0, static_cast<double>(window.count()))),
      maxKeys_(maxKeys) {}

double LoginThrottle::Drained(const Bucket& bucket, Clock::time_point now) const {
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  return std::max(0.0, bucket.level - elapsed * drainPerSecond_);
}

int LoginThrottle::RetryAfter(const std::string& key, Clock::time_point now) {
  if (capacity_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  return RetryAfterLocked(key, now);
}

void LoginThrottle::RecordFailure(const std::string& key, Clock::time_point now) {
  if (capacity_ <= 0) return;
  std::lock_guard lock(mutex_);
  RecordFailureLocked(key, now);
}

int LoginThrottle::Take(const std::string& key, Clock::time_point now) {
  if (capacity_ <= 0) return 0;
  std::lock_guard lock(mutex_);
  const int wait = RetryAfterLocked(key, now);
  if (wait == 0) RecordFailureLocked(key, now);
  return wait;
}

int LoginThrottle::RetryAfterLocked(const std::string& key, Clock::time_point now) {
  const auto it = buckets_.find(key);
  if (it == buckets_.end()) return 0;
  const double level = Drained(it->second, now);
  if (level + 1.0 <= capacity_) return 0;
  return std::max(1, static_cast<int>(std::ceil((level + 1.0 - capacity_) / drainPerSecond_)));
}

void LoginThrottle::RecordFailureLocked(const std::string& key, Clock::time_point now) {
  if (buckets_.size() >= maxKeys_) Prune(now);
  Bucket& bucket = buckets_[key];
  bucket.level = Drained(bucket, now) + 1.0;
  bucket.updated = now;
}

// Forgets drained keys; when a flood of distinct keys leaves none drained, starts afresh
// rather than grow without bound.
void LoginThrottle::Prune(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) { return Drained(entry.second, now) <= 0.0; });
  if (buckets_.size() >= maxKeys_) buckets_.clear();
}

}  // namespace accounts
