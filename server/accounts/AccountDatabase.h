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

#include "server/accounts/AccountStore.h"
#include "server/accounts/DocumentCache.h"

struct sqlite3;

namespace metrics {
class Histogram;
}

namespace accounts {

// The service's SQLite file (WAL): records as JSON text keyed by their path ("config",
// "users/<name>", "security/blockedHardware/<id>", ...), the password hashes of the accounts
// and the hashes of the live session tokens. Reads run on a pool of reader connections in
// parallel (most are answered from the in-memory cache). Writes are handed to one writer
// thread that runs whatever has queued up in one transaction, each write in its own
// savepoint, and commits once: a burst of saves costs one commit, and every write is still
// all-or-nothing and applied in arrival order. Only this process writes the file.
class AccountDatabase : public AccountStore {
 public:
  // Up to cacheEntries records are kept in memory for reads (0 = none).
  explicit AccountDatabase(std::size_t cacheEntries = 50000);
  ~AccountDatabase() override;
  AccountDatabase(const AccountDatabase&) = delete;
  AccountDatabase& operator=(const AccountDatabase&) = delete;

  // Opens (creating with mode 0600 when missing, narrowing a wider mode to 0600) and prepares
  // the schema, adding what older files lack. Warnings go to `log`.
  bool Open(const std::string& path, std::string* error, const Log& log = {}) override;
  void Close() override;
  bool Shared() const override { return false; }
  void Measure(metrics::Histogram* reads, metrics::Histogram* writes) override {
    readTime_ = reads;
    writeTime_ = writes;
  }

  std::optional<std::string> Get(const std::string& path) override;
  void Put(const std::string& path, const std::string& value) override;
  bool Remove(const std::string& path) override;
  bool InsertIfAbsent(const std::string& path, const std::string& value) override;
  std::optional<std::string> Modify(const std::string& path, const Change& change) override;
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
  std::vector<std::pair<std::string, std::string>> AllSessions() override;

 private:
  struct Connection;
  struct Job;

  std::unique_ptr<Connection> OpenConnection(std::string* error);
  void AddNameKeys(const Log& log);
  void AddNameSkeletons(const Log& log);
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
