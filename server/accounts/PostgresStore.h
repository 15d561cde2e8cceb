#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/accounts/AccountStore.h"
#include "server/accounts/DocumentCache.h"

namespace accounts {

class PostgresChangeFeed;

// When to try connecting again after failures: at once the first time, then after a wait that
// starts at `min` and doubles up to `max`; a success starts afresh.
class ReconnectBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  ReconnectBackoff(std::chrono::milliseconds min, std::chrono::milliseconds max);

  bool MayTry(Clock::time_point now) const { return now >= nextTry_; }
  void Failed(Clock::time_point now);
  void Succeeded();
  // The wait after the latest failure (zero after a success).
  std::chrono::milliseconds Wait() const { return wait_; }

 private:
  std::chrono::milliseconds min_, max_;
  std::chrono::milliseconds wait_{0};
  Clock::time_point nextTry_{};
};

// The accounts on a PostgreSQL database that several service processes share. Every rule that
// a single process could keep in memory lives in the database: sign-up is one transaction on
// a unique name and name key; a change of balances locks its record's row (SELECT ... FOR
// UPDATE) while it reads, decides, stores and logs; a plain change of a record (a save, a
// ban) is a conditional UPDATE that stores only over the value it read; sessions and attempt
// counts are rows, so a revocation or a failed login in one process is seen by all.
//
// The reads on every request (a session's name, a player's own record) are served from memory
// while a change feed (PostgresChangeFeed) listens to the announcements of changed and removed
// rows: a change made by another process empties its entry as soon as the announcement reaches
// this machine (the services announce their own changes of records in batches right after
// committing them, triggers announce everyone else's and every session that ends); a change
// made here updates memory at once. While the feed is not listening nothing is served from
// memory. A change decides on what the database holds: a save that started from a stale
// memory fails its compare-and-set and reads again; a change of balances locks the row.
//
// Connections are pooled. A connection that breaks is dropped with the idle ones (they went
// to the same server); a request that finds none and cannot connect gets DatabaseUnavailable
// at once while the back-off waits, so clients get a quick 503 and the server is not
// hammered. A transaction cut off before its commit is tried once more on a fresh connection;
// one cut off during its commit is reported as unavailable.
class PostgresStore : public AccountStore {
 public:
  // Up to `cacheEntries` sessions and as many records are kept in memory (0 = none).
  explicit PostgresStore(const PostgresSettings& settings = {}, std::size_t cacheEntries = 50000);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  bool Open(const std::string& location, std::string* error, const Log& log = {}) override;
  void Close() override;
  bool Shared() const override { return true; }
  void Measure(metrics::Histogram* reads, metrics::Histogram* writes) override {
    readTime_ = reads;
    writeTime_ = writes;
  }

  std::optional<std::string> Get(const std::string& path) override;
  void Put(const std::string& path, const std::string& value) override;
  bool Remove(const std::string& path) override;
  bool InsertIfAbsent(const std::string& path, const std::string& value) override;
  std::optional<std::string> Modify(const std::string& path, const Change& change) override;
  std::optional<std::string> ModifyFrom(const std::string& path, const std::optional<std::string>& read,
                                        const Change& change) override;
  std::optional<std::string> ModifyLogged(const std::string& path, const LoggedChange& change) override;
  std::vector<Operation> Operations(const std::string& name, int limit) override;

  bool CreateAccount(const std::string& name, const std::string& record,
                     const std::string& passwordHash, const std::string& tokenHash,
                     std::int64_t now) override;
  std::optional<std::string> PasswordHash(const std::string& name) override;

  std::vector<std::string> AddSession(const std::string& tokenHash, const std::string& name,
                                      std::int64_t now, int maxPerUser) override;
  bool RemoveSession(const std::string& tokenHash) override;
  std::vector<std::string> RemoveSessions(const std::string& name) override;
  std::optional<std::string> SessionName(const std::string& tokenHash) override;
  std::pair<std::optional<std::string>, std::optional<std::string>> SessionAndGet(
      const std::string& tokenHash, const std::string& path) override;
  std::vector<std::pair<std::string, std::string>> AllSessions() override;

  std::unique_ptr<AttemptLimit> Throttle(const std::string& scope, int capacity,
                                         std::chrono::seconds window) override;
  std::unique_ptr<AttemptLimit> Backoff(const std::string& scope, int freeFailures,
                                        std::chrono::seconds baseDelay, std::chrono::seconds maxDelay,
                                        std::chrono::seconds forgetAfter) override;

  // Returns once this store's own changes so far have been announced and every change that
  // other stores announced before the call is seen by this store's memory (true), or after
  // `timeout` (false). For tests, on both sides of a change; requests never wait.
  bool SettleChanges(std::chrono::milliseconds timeout);

  // Connects once and disconnects, for a configuration check; false with the reason.
  static bool Probe(const std::string& location, std::string* error);
  // The location with any password replaced, for messages.
  static std::string Redacted(const std::string& location);

  // Runs `work(pqxx::connection&)` on a pooled connection (see the class comment for
  // failures), timed as a read or a write. Public for the attempt limits, which live beside
  // the store.
  template <class F>
  auto Run(F&& work, bool write = true);

 private:
  struct Connection;  // one pqxx connection
  std::unique_ptr<Connection> Connect();
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> connection);
  // A connection broke: it and every idle one are dropped.
  void Broken();
  // True when what memory holds may be served.
  bool CacheFresh() const;
  bool CacheListening() const;
  void ForgetSessions(const std::vector<std::string>& tokenHashes);
  // A record changed here: memory forgets it (or `Replace`d it already) and the other
  // processes are told, several changes to an announcement.
  void ChangedHere(const std::string& path, bool forget = true);
  void AnnounceLoop();

  PostgresSettings settings_;
  std::string location_;
  Log log_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;  // connections out of the pool or idle in it
  bool closed_ = true;
  bool lost_ = false;  // said in the log that the database went away
  ReconnectBackoff backoff_;
  metrics::Histogram* readTime_ = nullptr;
  metrics::Histogram* writeTime_ = nullptr;
  DocumentCache documents_;  // path -> record, only records that exist
  DocumentCache sessions_;   // token hash -> name, only sessions that exist
  std::unique_ptr<PostgresChangeFeed> feed_;
  std::mutex announceMutex_;
  std::condition_variable announceWake_;
  std::vector<std::string> announcements_;
  std::uint64_t changesQueued_ = 0;     // changes handed to the announcer so far
  std::uint64_t changesAnnounced_ = 0;  // of those, how many went out
  std::condition_variable announced_;
  bool stopAnnouncing_ = false;
  std::thread announcer_;
};

}  // namespace accounts
