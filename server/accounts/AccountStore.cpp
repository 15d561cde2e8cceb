/*
 * Supplies the parts of a store that do not depend on its database: attempt limits held in process
 * memory, the counting of cache reads, and the choice of store for a location. The two adapters
 * put LoginThrottle and LoginBackoff behind AttemptLimit by passing the current time into the
 * calls that need it. A store that does not override Throttle and Backoff gets these adapters.
 */
#include "server/accounts/AccountStore.h"

#include "server/accounts/AccountDatabase.h"
#include "server/accounts/LoginBackoff.h"
#include "server/accounts/LoginThrottle.h"
#include "server/accounts/PostgresStore.h"
#include "server/metrics/Metrics.h"

namespace accounts {
namespace {

// The in-memory limits on the monotonic clock of this process.
class MemoryThrottle : public AttemptLimit {
 public:
  MemoryThrottle(int capacity, std::chrono::seconds window) : throttle_(capacity, window) {}
  int RetryAfter(const std::string& key) override {
    return throttle_.RetryAfter(key, LoginThrottle::Clock::now());
  }
  void RecordFailure(const std::string& key) override {
    throttle_.RecordFailure(key, LoginThrottle::Clock::now());
  }
  // A success gives nothing back: attempts already counted stay in the bucket until it drains.
  void RecordSuccess(const std::string&) override {}
  int Take(const std::string& key) override {
    return throttle_.Take(key, LoginThrottle::Clock::now());
  }

 private:
  LoginThrottle throttle_;
};

class MemoryBackoff : public AttemptLimit {
 public:
  MemoryBackoff(int freeFailures, std::chrono::seconds base, std::chrono::seconds max,
                std::chrono::seconds forget)
      : backoff_(freeFailures, base, max, forget) {}
  int RetryAfter(const std::string& key) override {
    return backoff_.RetryAfter(key, LoginBackoff::Clock::now());
  }
  void RecordFailure(const std::string& key) override {
    backoff_.RecordFailure(key, LoginBackoff::Clock::now());
  }
  // Unlike the throttle, a success is passed on here, and it needs no time.
  void RecordSuccess(const std::string& key) override { backoff_.RecordSuccess(key); }
  int Take(const std::string& key) override {
    return backoff_.Take(key, LoginBackoff::Clock::now());
  }

 private:
  LoginBackoff backoff_;
};

}  // namespace

// The scope is ignored because each call builds a separate object with its own counts, so equal
// keys under two limits do not mix.
std::unique_ptr<AttemptLimit> AccountStore::Throttle(const std::string&, int capacity,
                                                     std::chrono::seconds window) {
  return std::make_unique<MemoryThrottle>(capacity, window);
}

std::unique_ptr<AttemptLimit> AccountStore::Backoff(const std::string&, int freeFailures,
                                                    std::chrono::seconds baseDelay,
                                                    std::chrono::seconds maxDelay,
                                                    std::chrono::seconds forgetAfter) {
  return std::make_unique<MemoryBackoff>(freeFailures, baseDelay, maxDelay, forgetAfter);
}

void AccountStore::CountRead(bool fromMemory) const {
  // Either pointer may be null when nothing is measured, and the read then goes uncounted.
  if (metrics::Counter* counter = fromMemory ? memoryHits_ : memoryMisses_) counter->Add();
}

bool IsPostgresLocation(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<AccountStore> MakeStore(const std::string& location, std::size_t cacheEntries,
                                        const PostgresSettings& postgres) {
  // The location only picks the type here; the caller still has to pass it to Open.
  if (IsPostgresLocation(location)) return std::make_unique<PostgresStore>(postgres, cacheEntries);
  return std::make_unique<AccountDatabase>(cacheEntries);
}

}  // namespace accounts
