#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace metrics {
class Counter;
class Histogram;
}

namespace accounts {

// Raised when the database fails; the HTTP layer turns it into a 500 and keeps serving.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised while the database cannot be reached (a database server that went away, and until
// it is back); the HTTP layer answers 503 and nothing of the request was stored.
class DatabaseUnavailable : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// One limit on attempts (failed logins, sign-ups) per key: see LoginThrottle and LoginBackoff
// for the two kinds. A store shared by several processes keeps the counts in the database, so
// that every process sees every attempt.
class AttemptLimit {
 public:
  virtual ~AttemptLimit() = default;
  // Zero when the key may try now, else the seconds to wait.
  virtual int RetryAfter(const std::string& key) = 0;
  virtual void RecordFailure(const std::string& key) = 0;
  virtual void RecordSuccess(const std::string& key) = 0;
  // RetryAfter and, when it is zero, RecordFailure as one step: of many callers racing for
  // the last place under the limit, only one gets it.
  virtual int Take(const std::string& key) = 0;
};

// Where the accounts service keeps its records: JSON text keyed by path ("config",
// "users/<name>", "security/blockedHardware/<id>", ...), the password hashes of the accounts,
// the hashes of the live session tokens and the log of balance operations. Every write is
// all-or-nothing. Two stores: the embedded SQLite file (one process, AccountDatabase) and a
// PostgreSQL database that several service processes share (PostgresStore).
class AccountStore {
 public:
  virtual ~AccountStore() = default;

  using Log = std::function<void(const std::string&)>;
  // Opens the database at `location` (a file path, or a postgresql:// address) and prepares
  // the schema. False with the reason in `error`; warnings go to `log`.
  virtual bool Open(const std::string& location, std::string* error, const Log& log = {}) = 0;
  virtual void Close() = 0;
  // Where the time of reads and writes is measured; none: not measured. Before Open.
  virtual void Measure(metrics::Histogram* reads, metrics::Histogram* writes) = 0;
  // Where the reads served from the store's memory and those that went to the database are
  // counted; none: not counted. Before Open.
  void MeasureMemory(metrics::Counter* hits, metrics::Counter* misses) {
    memoryHits_ = hits;
    memoryMisses_ = misses;
  }

  // Whether other processes may write the same database: then the service keeps no copy of
  // sessions or attempt counts in memory and asks the store each time (which may keep what it
  // can keep current: see PostgresStore).
  virtual bool Shared() const = 0;

  virtual std::optional<std::string> Get(const std::string& path) = 0;
  virtual void Put(const std::string& path, const std::string& value) = 0;
  // Returns false when the path held nothing.
  virtual bool Remove(const std::string& path) = 0;
  // Stores the value only when the path is empty; returns whether it did.
  virtual bool InsertIfAbsent(const std::string& path, const std::string& value) = 0;

  // Read-modify-write of one record in one transaction, so that concurrent writers (a client
  // saving its record, an operator banning it) never lose each other's change. `change` sees
  // the current value (none when absent) and returns the new one, or none to leave it; it may
  // run more than once (after a conflict), so it must not keep what an earlier run decided.
  // Returns the value stored at the end (none when absent).
  using Change = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
  virtual std::optional<std::string> Modify(const std::string& path, const Change& change) = 0;
  // Modify starting from a value the caller has just read (perhaps changed since): a store
  // that stores only over the value it read saves a read. By default the same as Modify.
  virtual std::optional<std::string> ModifyFrom(const std::string& path, const std::optional<std::string>& read,
                                                const Change& change) {
    (void)read;
    return Modify(path, change);
  }

  // One entry of the operations table: what changed a player's balances or tanks.
  struct Operation {
    std::int64_t at = 0;  // Unix milliseconds
    std::string name;     // the player
    std::string kind;     // "purchase", "sale", "exchange", "hero-steps", "ad-reward", "grant"
    std::string detail;   // JSON text
  };
  // Counts the name's operations of a kind since a time (inside the running transaction).
  using OperationCount = std::function<int(const std::string& kind, std::int64_t since)>;
  // Like Modify, and when the change stores a value it also records `*operation` (which the
  // change fills), all in one transaction: a balance never changes without its entry.
  using LoggedChange = std::function<std::optional<std::string>(const std::optional<std::string>&,
                                                                const OperationCount&, Operation*)>;
  virtual std::optional<std::string> ModifyLogged(const std::string& path, const LoggedChange& change) = 0;
  // The name's latest operations, newest first.
  virtual std::vector<Operation> Operations(const std::string& name, int limit) = 0;

  // Creates an account: the record at "users/<name>", its password hash and a first session,
  // all or nothing. Returns false when the name is taken, also by a name that differs only in
  // case or Unicode composition (see UserNames.h).
  virtual bool CreateAccount(const std::string& name, const std::string& record,
                             const std::string& passwordHash, const std::string& tokenHash,
                             std::int64_t now) = 0;
  virtual std::optional<std::string> PasswordHash(const std::string& name) = 0;

  // Sessions by token hash. AddSession drops the oldest sessions of the name beyond maxPerUser
  // and returns the hashes it dropped.
  virtual std::vector<std::string> AddSession(const std::string& tokenHash, const std::string& name,
                                              std::int64_t now, int maxPerUser) = 0;
  virtual bool RemoveSession(const std::string& tokenHash) = 0;
  // Removes every session of the name; returns the hashes removed.
  virtual std::vector<std::string> RemoveSessions(const std::string& name) = 0;
  // The name of a live session, or none.
  virtual std::optional<std::string> SessionName(const std::string& tokenHash) = 0;
  // The name of a live session and the record at `path`, read together: one query on a
  // store that reads everything from its database.
  virtual std::pair<std::optional<std::string>, std::optional<std::string>> SessionAndGet(
      const std::string& tokenHash, const std::string& path) {
    return {SessionName(tokenHash), Get(path)};
  }
  // Every live session as (token hash, name).
  virtual std::vector<std::pair<std::string, std::string>> AllSessions() = 0;

  // Attempt limits named by `scope` (distinct per limit). By default counted in this process's
  // memory; a shared store counts them in the database.
  // A leaky bucket of `capacity` that drains over `window` (LoginThrottle).
  virtual std::unique_ptr<AttemptLimit> Throttle(const std::string& scope, int capacity,
                                                 std::chrono::seconds window);
  // A doubling wait after `freeFailures` failures (LoginBackoff).
  virtual std::unique_ptr<AttemptLimit> Backoff(const std::string& scope, int freeFailures,
                                                std::chrono::seconds baseDelay,
                                                std::chrono::seconds maxDelay,
                                                std::chrono::seconds forgetAfter);
 protected:
  // One read of the kind the memory serves: from memory or not.
  void CountRead(bool fromMemory) const;

 private:
  metrics::Counter* memoryHits_ = nullptr;
  metrics::Counter* memoryMisses_ = nullptr;
};

// Whether a --db location names a PostgreSQL database (postgresql:// or postgres://).
bool IsPostgresLocation(const std::string& location);

// How a PostgreSQL store connects and reconnects.
struct PostgresSettings {
  int connections = 16;        // connections kept open at most
  int retryMinMs = 100;        // first wait before reconnecting after a failure
  int retryMaxMs = 5000;       // the wait doubles up to this
};

// The store for a location: PostgreSQL for a postgresql:// address, else the SQLite file.
// `cacheEntries` bounds the store's read cache.
std::unique_ptr<AccountStore> MakeStore(const std::string& location, std::size_t cacheEntries,
                                        const PostgresSettings& postgres = {});

}  // namespace accounts
