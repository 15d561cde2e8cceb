#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/accounts/AccountStore.h"

namespace accounts {

// Follows the changes other service processes make to a PostgreSQL database of accounts, so
// that a process may keep records and sessions in memory and still see every change. Triggers
// on the tables announce each changed or removed row on one channel (see the store's schema);
// this feed listens on a connection of its own and hands each announcement to `changed`. The
// services' own changes of records come in batches instead (see BatchPayloads): a save is the
// most frequent write, and one announcement per save costs the database more than the save.
//
// While the feed is not listening (before the first connection, after a loss, while it
// reconnects) announcements may be missed, so a cache must not be trusted: `Live()` is false
// and `lost` was called. Once listening again, `live` is called before `Live()` turns true, so
// a cache emptied there holds nothing from the gap.
class PostgresChangeFeed {
 public:
  // The channel the tables' triggers announce on.
  static constexpr const char* CHANNEL = "tanks_accounts_changes";

  struct Handlers {
    // `kind` is 'd' (a document's path) or 's' (a session's token hash); '*' means anything
    // may have changed.
    std::function<void(char kind, const std::string& key)> changed;
    std::function<void()> lost;
    std::function<void()> live;
  };

  PostgresChangeFeed(std::string location, Handlers handlers, int retryMinMs, int retryMaxMs, AccountStore::Log log);
  ~PostgresChangeFeed();
  PostgresChangeFeed(const PostgresChangeFeed&) = delete;
  PostgresChangeFeed& operator=(const PostgresChangeFeed&) = delete;

  // True while listening and nothing is waiting on the feed's connection: an announcement
  // that reached this machine before the call has been handled. Cheap (one poll of a socket).
  bool Fresh() const;
  bool Live() const { return live_.load(std::memory_order_acquire); }

  // A batch of this process's own changes for the others: `keys` are 'd' + path or 's' + token
  // hash (or "*"); payloads as long as an announcement may be. The feed skips its own batches,
  // since the store already applied them.
  std::vector<std::string> BatchPayloads(const std::vector<std::string>& keys) const;

  // A fence for callers that need every change committed before some moment to be handled:
  // `NextFence()` gives a marker to announce on CHANNEL through any connection after that
  // moment; `WaitFor` returns true once the feed has seen it (announcements arrive in commit
  // order) or has started listening afresh since (its `live` handler then started the cache
  // over), false after `timeout`.
  struct Fence {
    std::string payload;
    std::uint64_t number = 0;
    std::uint64_t connection = 0;
  };
  Fence NextFence();
  bool WaitFor(const Fence& fence, std::chrono::milliseconds timeout);

 private:
  void Run();
  void Announced(const std::string& payload);
  void WaitBeforeRetry(std::chrono::milliseconds wait);

  std::string location_;
  Handlers handlers_;
  int retryMinMs_, retryMaxMs_;
  AccountStore::Log log_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> live_{false};
  std::atomic<int> socket_{-1};
  int wake_ = -1;  // eventfd that ends the feed's waits
  std::uint64_t id_;  // tells this feed's fences and batches from other processes'

  std::mutex fenceMutex_;
  std::condition_variable fenceSeen_;
  std::uint64_t fencesAsked_ = 0;
  std::uint64_t fencesSeen_ = 0;
  std::uint64_t connection_ = 0;  // counts connections, so a fence outlives no loss

  std::thread thread_;
};

}  // namespace accounts
