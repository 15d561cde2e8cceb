#pragma once

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/accounts/DocumentCache.h"

struct sqlite3;

namespace metrics {
class Histogram;
}

namespace accounts {

// Raised when SQLite fails; the HTTP layer turns it into a 500 and keeps serving.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The service's SQLite file (WAL): records as JSON text keyed by their path ("config",
// "users/<name>", "security/blockedHardware/<id>", ...), the password hashes of the accounts
// and the hashes of the live session tokens. Reads run on a pool of reader connections in
// parallel (most are answered from the in-memory cache). Writes are handed to one writer
// thread that runs whatever has queued up in one transaction, each write in its own
// savepoint, and commits once: a burst of saves costs one commit, and every write is still
// all-or-nothing and applied in arrival order.
class AccountDatabase {
 public:
  // Up to cacheEntries records are kept in memory for reads (0 = none).
  explicit AccountDatabase(std::size_t cacheEntries = 50000);
  ~AccountDatabase();
  AccountDatabase(const AccountDatabase&) = delete;
  AccountDatabase& operator=(const AccountDatabase&) = delete;

  using Log = std::function<void(const std::string&)>;
  // Opens (creating with mode 0600 when missing, narrowing a wider mode to 0600) and prepares
  // the schema, adding what older files lack. Warnings go to `log`.
  bool Open(const std::string& path, std::string* error, const Log& log = {});
  void Close();
  // Where the time of reads (a reader connection's work, cache misses only) and writes (from
  // queueing to commit, as the caller waits) is measured; none: not measured. Before Open.
  void Measure(metrics::Histogram* reads, metrics::Histogram* writes) {
    readTime_ = reads;
    writeTime_ = writes;
  }

  std::optional<std::string> Get(const std::string& path);
  void Put(const std::string& path, const std::string& value);
  // Returns false when the path held nothing.
  bool Remove(const std::string& path);
  // Stores the value only when the path is empty; returns whether it did.
  bool InsertIfAbsent(const std::string& path, const std::string& value);

  // Read-modify-write of one record in one transaction, so that concurrent writers (a client
  // saving its record, an operator banning it) never lose each other's change. `change` sees
  // the current value (none when absent) and returns the new one, or none to leave it.
  // Returns the value stored at the end (none when absent).
  using Change = std::function<std::optional<std::string>(const std::optional<std::string>&)>;
  std::optional<std::string> Modify(const std::string& path, const Change& change);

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
  std::optional<std::string> ModifyLogged(const std::string& path, const LoggedChange& change);
  // The name's latest operations, newest first.
  std::vector<Operation> Operations(const std::string& name, int limit);

  // Creates an account: the record at "users/<name>", its password hash and a first session,
  // all or nothing. Returns false when the name is taken, also by a name that differs only in
  // case or Unicode composition (see UserNames.h).
  bool CreateAccount(const std::string& name, const std::string& record,
                     const std::string& passwordHash, const std::string& tokenHash,
                     std::int64_t now);
  std::optional<std::string> PasswordHash(const std::string& name);

  // Sessions by token hash. AddSession drops the oldest sessions of the name beyond maxPerUser
  // and returns the hashes it dropped.
  std::vector<std::string> AddSession(const std::string& tokenHash, const std::string& name,
                                      std::int64_t now, int maxPerUser);
  bool RemoveSession(const std::string& tokenHash);
  // Removes every session of the name; returns the hashes removed.
  std::vector<std::string> RemoveSessions(const std::string& name);
  // Every live session as (token hash, name).
  std::vector<std::pair<std::string, std::string>> AllSessions();

 private:
  struct Connection;
  struct Job;

  std::unique_ptr<Connection> OpenConnection(std::string* error);
  void AddNameKeys(const Log& log);
  std::unique_ptr<Connection> AcquireReader();
  void ReleaseReader(std::unique_ptr<Connection> connection);
  template <class F>
  auto WithReader(F&& f);
  static std::vector<std::string> TrimSessions(Connection& c, const std::string& name,
                                               int maxPerUser);
  // Queues a write and waits until its batch committed; rethrows its failure. `apply` runs on
  // the writer thread inside the batch's transaction; `committed` runs there after the commit.
  void Write(std::function<void(Connection&)> apply, std::function<void()> committed = {});
  void WriterLoop();
  void RunBatch(std::vector<Job*>& batch);

  std::string path_;
  metrics::Histogram* readTime_ = nullptr;
  metrics::Histogram* writeTime_ = nullptr;
  DocumentCache cache_;
  std::unique_ptr<Connection> writer_;
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::thread writerThread_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
};

}  // namespace accounts
