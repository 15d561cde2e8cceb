/*
 * Stores path-keyed documents, credentials, sessions and an operation log in one SQLite file, with
 * a cache in front of the documents. After Open, every change goes through Write, which queues a
 * job and blocks until the single writer thread has run it in a transaction shared with other
 * jobs. The cache is updated after the commit and before the caller wakes. Reads run on the
 * calling thread over pooled connections, so under WAL they go on beside a write. Open must
 * succeed before use; Close finishes queued writes and makes later ones throw.
 */
#include "server/accounts/AccountDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <unordered_map>

#include "server/accounts/UserNames.h"
#include "server/metrics/Metrics.h"

namespace accounts {
namespace {

// Runs on every open, hence IF NOT EXISTS. An older credentials table is left as it is, so the
// unique indexes on its two name columns are made later, once AddNameKeys and AddNameSkeletons
// have added what is missing. The sessions table keeps its rowid, which TrimSessions sorts by.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS documents(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS credentials(name TEXT PRIMARY KEY, hash TEXT NOT NULL, name_key TEXT,
                                       name_skeleton TEXT) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, name TEXT NOT NULL,
                                    created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_name ON sessions(name, created);
CREATE TABLE IF NOT EXISTS operations(id INTEGER PRIMARY KEY, name TEXT NOT NULL, at INTEGER NOT NULL,
                                      kind TEXT NOT NULL, detail TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS operations_by_name ON operations(name, kind, at);
)sql";

// A prepared statement borrowed from a connection's cache; reset when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  // The reset ends a SELECT that was left before its last row; without it the cached statement
  // would keep its read open. Its result is ignored because Step has already thrown the error.
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // A copy would reset the shared statement a second time, perhaps in the middle of its next use.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound. Parameters count
    // from 1, result columns from 0.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Anything but a row or the end throws, so false from Step means the statement ran to
    // completion.
    Check(rc);
    return false;
  }
  void Run() { while (Step()) {} }
  sqlite3_stmt* Raw() const { return stmt_; }
  std::string Text(int column) const {
    // The text is fetched before its byte count, since the fetch may convert the value and change
    // its length. A NULL column reads as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  void Check(int rc) const {
    if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// For fixed SQL without parameters, possibly several statements in one string; nothing is cached.
// The message belongs to SQLite, so it is copied and freed before the throw.
void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw DatabaseError(text);
  }
}

// The file and its -wal and -shm companions hold password and token hashes: anything wider
// than owner read/write is narrowed, and said so.
void NarrowFileModes(const std::string& path, const AccountDatabase::Log& log) {
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat info {};
    // 0177 covers every permission bit outside 0600: a mode of 0644 leaves 0044 and is narrowed,
    // 0600 leaves 0 and is skipped. A companion file that does not exist fails stat and is skipped
    // too.
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & 0177) == 0) continue;
    const bool narrowed = ::chmod(file.c_str(), 0600) == 0;
    if (log) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      log(std::string("warning: database file ") + file + " had mode " + mode +
          (narrowed ? ", narrowed to 0600" : ", and it could not be narrowed to 0600"));
    }
  }
}

}  // namespace

struct AccountDatabase::Connection {
  sqlite3* db = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> cache;

  ~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : cache) sqlite3_finalize(stmt);
    if (db) sqlite3_close(db);
  }
  // Statements are cached by the address of their literal text.
  Statement Prepare(const char* sql) {
    // The text must be a literal or otherwise outlive the connection, because a reused address
    // would fetch another query's statement. Two live Statements of the same text on one
    // connection would share, and reset, the same cursor.
    auto it = cache.find(sql);
    if (it == cache.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db));
      }
      it = cache.emplace(sql, stmt).first;
    }
    return Statement(db, it->second);
  }
};

// One queued write. It lives on the stack of the thread blocked in Write, and the queue holds only
// a pointer. The promise just signals the end; a failure travels in error.
struct AccountDatabase::Job {
  std::function<void(Connection&)> apply;
  std::function<void()> committed;
  std::exception_ptr error;
  std::promise<void> done;
};

namespace {
// Bounds how much one transaction takes on: of 600 waiting writes, 512 go into the first batch and
// 88 into the next.
constexpr std::size_t MAX_BATCH = 512;
}  // namespace

AccountDatabase::AccountDatabase(std::size_t cacheEntries) : cache_(cacheEntries) {}
AccountDatabase::~AccountDatabase() { Close(); }

std::unique_ptr<AccountDatabase::Connection> AccountDatabase::OpenConnection(std::string* error) {
  auto connection = std::make_unique<Connection>();
  const int rc = sqlite3_open_v2(path_.c_str(), &connection->db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which carries the message; the Connection's
    // destructor then closes it.
    if (error) *error = connection->db ? sqlite3_errmsg(connection->db) : "cannot open database";
    return nullptr;
  }
  sqlite3_busy_timeout(connection->db, 5000);
  try {
    Exec(connection->db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  } catch (const DatabaseError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return connection;
}

bool AccountDatabase::Open(const std::string& path, std::string* error, const Log& log) {
  // A writer thread from an earlier Open has to be joined first, since assigning over a joinable
  // std::thread terminates the process. Cached documents may come from another file and are
  // dropped as well.
  Close();
  path_ = path;
  cache_.Clear();
  // The file holds password and token hashes: create it readable by the owner only. SQLite
  // gives its -wal and -shm files the same mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create database file " + path;
    return false;
  }
  ::close(fd);
  // The mode given to open applies only to a file it creates; an existing one keeps its own until
  // this call.
  NarrowFileModes(path, log);
  writer_ = OpenConnection(error);
  if (!writer_) return false;
  try {
    Exec(writer_->db, "PRAGMA journal_mode=WAL;");
    Exec(writer_->db, SCHEMA);
    // Both steps use the writer connection directly, which is possible only because the writer
    // thread has not started yet.
    AddNameKeys(log);
    AddNameSkeletons(log);
  } catch (const DatabaseError& e) {
    *error = e.what();
    writer_.reset();
    return false;
  }
  // Cleared before the thread starts: with the flag still set by Close and an empty queue, the
  // writer would return at once.
  stopping_ = false;
  writerThread_ = std::thread([this] { WriterLoop(); });
  return true;
}

// Files from before name keys have credentials without the name_key column: add it, fill it
// for every account and index it. Names that already share a key keep their accounts (the
// first in name order holds the key, the others stay without one and are logged).
void AccountDatabase::AddNameKeys(const Log& log) {
  Connection& c = *writer_;
  bool hasColumn = false;
  {
    Statement s = c.Prepare("SELECT name FROM pragma_table_info('credentials')");
    while (s.Step()) hasColumn = hasColumn || s.Text(0) == "name_key";
  }
  if (!hasColumn) {
    std::size_t keyed = 0;
    // The new column and its values land in one transaction. If a step fails the column disappears
    // again, and the next Open repeats the work instead of finding a half-filled column.
    Exec(c.db, "BEGIN IMMEDIATE");
    try {
      Exec(c.db, "ALTER TABLE credentials ADD COLUMN name_key TEXT");
      // Names are collected before the updates, so the table is not changed while it is being
      // scanned.
      std::vector<std::string> names;
      {
        Statement s = c.Prepare("SELECT name FROM credentials ORDER BY name");
        while (s.Step()) names.push_back(s.Text(0));
      }
      std::unordered_map<std::string, std::string> holders;
      for (const std::string& name : names) {
        const auto key = CanonicalNameKey(name);
        if (!key) continue;
        // The names come sorted, so emplace keeps the first holder of a key and reports later ones
        // as not fresh. Those stay NULL, which a unique index accepts any number of times.
        const auto [held, fresh] = holders.emplace(*key, name);
        if (!fresh) {
          if (log) log("warning: account " + name + " looks the same as " + held->second);
          continue;
        }
        c.Prepare("UPDATE credentials SET name_key = ?1 WHERE name = ?2")
            .Bind(1, *key)
            .Bind(2, name)
            .Run();
        ++keyed;
      }
      Exec(c.db, "COMMIT");
    } catch (...) {
      // Uses the raw call rather than Exec, so that a failing rollback cannot replace the
      // exception being rethrown.
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (log) log("database: added name keys to " + std::to_string(keyed) + " accounts");
  }
  // Outside the branch, so that a new file, whose table already has the column, gets its index
  // too.
  Exec(c.db, "CREATE UNIQUE INDEX IF NOT EXISTS credentials_by_key ON credentials(name_key)");
}

// Files from before name skeletons: the same as for name keys, one column further. Accounts
// whose names look alike keep logging in; only the first in name order holds the skeleton.
void AccountDatabase::AddNameSkeletons(const Log& log) {
  Connection& c = *writer_;
  bool hasColumn = false;
  {
    Statement s = c.Prepare("SELECT name FROM pragma_table_info('credentials')");
    while (s.Step()) hasColumn = hasColumn || s.Text(0) == "name_skeleton";
  }
  if (!hasColumn) {
    std::size_t filled = 0;
    Exec(c.db, "BEGIN IMMEDIATE");
    try {
      Exec(c.db, "ALTER TABLE credentials ADD COLUMN name_skeleton TEXT");
      std::vector<std::string> names;
      {
        Statement s = c.Prepare("SELECT name FROM credentials ORDER BY name");
        while (s.Step()) names.push_back(s.Text(0));
      }
      // Only the pairs returned here are written; every other account keeps a NULL skeleton and
      // does not collide in the unique index.
      for (const auto& [name, skeleton] : SkeletonsOfExistingNames(names, log)) {
        c.Prepare("UPDATE credentials SET name_skeleton = ?1 WHERE name = ?2")
            .Bind(1, skeleton)
            .Bind(2, name)
            .Run();
        ++filled;
      }
      Exec(c.db, "COMMIT");
    } catch (...) {
      sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (log) log("database: added name skeletons to " + std::to_string(filled) + " accounts");
  }
  Exec(c.db,
       "CREATE UNIQUE INDEX IF NOT EXISTS credentials_by_skeleton ON credentials(name_skeleton)");
}

// The writer is joined before its connection is dropped, because it works off the remaining queue
// through writer_. A second call, or one before Open, finds no thread to join.
void AccountDatabase::Close() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueChanged_.notify_all();
  if (writerThread_.joinable()) writerThread_.join();
  std::lock_guard lock(readersMutex_);
  readers_.clear();
  writer_.reset();
}

// Since it blocks until the job is finished, both callbacks may capture the caller's locals by
// reference. They run on the writer thread, so neither may call Write again: that thread would
// wait for itself. An exception from either is rethrown here, in the calling thread.
void AccountDatabase::Write(std::function<void(Connection&)> apply,
                            std::function<void()> committed) {
  metrics::Timer timer(writeTime_);
  Job job{std::move(apply), std::move(committed), nullptr, {}};
  std::future<void> done = job.done.get_future();
  {
    std::lock_guard lock(queueMutex_);
    if (stopping_ || !writer_) throw DatabaseError("database is closed");
    queue_.push_back(&job);
  }
  queueChanged_.notify_one();
  done.get();
  if (job.error) std::rethrow_exception(job.error);
}

// The lock is held only while jobs are taken. Writes arriving during a transaction queue up
// meanwhile and form the next batch, so batches grow with the load.
void AccountDatabase::WriterLoop() {
  std::vector<Job*> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock lock(queueMutex_);
      queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and every queued write is done
      while (!queue_.empty() && batch.size() < MAX_BATCH) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
    }
    RunBatch(batch);
  }
}

// Sharing one commit spreads its cost over the batch, while a savepoint around each job keeps
// failures apart. If the second of three jobs throws, the first and third are still committed and
// only the second caller gets the exception. A job sees the changes of those ahead of it in the
// batch.
void AccountDatabase::RunBatch(std::vector<Job*>& batch) {
  Connection& c = *writer_;
  try {
    c.Prepare("BEGIN IMMEDIATE").Run();
    for (Job* job : batch) {
      c.Prepare("SAVEPOINT job").Run();
      try {
        job->apply(c);
        c.Prepare("RELEASE job").Run();
      } catch (...) {
        job->error = std::current_exception();
        // ROLLBACK TO undoes the job but leaves the savepoint open, hence the RELEASE after it.
        // Should either fail, the throw reaches the outer catch and the whole batch fails.
        c.Prepare("ROLLBACK TO job").Run();
        c.Prepare("RELEASE job").Run();
      }
    }
    c.Prepare("COMMIT").Run();
  } catch (...) {
    sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Without a commit nothing was stored, so jobs that had succeeded, and those not yet run, fail
    // with the same exception. A job's own earlier error is kept.
    for (Job* job : batch) {
      if (!job->error) job->error = std::current_exception();
    }
  }
  // Callbacks run in queue order, so when two jobs in a batch write the same path, the cache ends
  // with the later value, as the file does.
  for (Job* job : batch) {
    if (!job->error && job->committed) {
      try {
        job->committed();
      } catch (...) {
        job->error = std::current_exception();
      }
    }
    // Must be the last use of the job: once signalled, the caller may return and destroy it.
    job->done.set_value();
  }
}

// Hands each connection to one caller at a time, as SQLITE_OPEN_NOMUTEX requires. With none idle
// it opens another, outside the lock so that other readers are not held up; the pool thus grows to
// the peak number of simultaneous reads.
std::unique_ptr<AccountDatabase::Connection> AccountDatabase::AcquireReader() {
  {
    std::lock_guard lock(readersMutex_);
    if (!readers_.empty()) {
      auto connection = std::move(readers_.back());
      readers_.pop_back();
      return connection;
    }
  }
  std::string error;
  auto connection = OpenConnection(&error);
  if (!connection) throw DatabaseError(error);
  return connection;
}

void AccountDatabase::ReleaseReader(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(readersMutex_);
  readers_.push_back(std::move(connection));
}

template <class F>
auto AccountDatabase::WithReader(F&& f) {
  metrics::Timer timer(readTime_);
  auto connection = AcquireReader();
  // Gives the connection back on a throw as well. The Statements inside f are gone by then, so it
  // returns to the pool with no read left open; f must therefore return copies, not pointers into
  // a row.
  struct Return {
    AccountDatabase* self;
    std::unique_ptr<Connection>& c;
    ~Return() { self->ReleaseReader(std::move(c)); }
  } giveBack{this, connection};
  return f(*connection);
}

std::optional<std::string> AccountDatabase::Get(const std::string& path) {
  if (auto cached = cache_.Find(path)) {
    CountRead(true);
    return std::move(*cached);
  }
  CountRead(false);
  // Taken before the read: a generation fetched afterwards could not reveal that a write landed
  // while the old value was being read. A missing row goes to the cache too, as nullopt.
  const std::uint64_t generation = cache_.Generation();
  auto value = WithReader([&](Connection& c) -> std::optional<std::string> {
    Statement s = c.Prepare("SELECT value FROM documents WHERE path = ?1");
    s.Bind(1, path);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  });
  cache_.Fill(path, value, generation);
  return value;
}

namespace {
constexpr const char* UPSERT_DOCUMENT =
    "INSERT INTO documents(path, value) VALUES(?1, ?2) "
    "ON CONFLICT(path) DO UPDATE SET value = excluded.value";
constexpr const char* INSERT_DOCUMENT =
    "INSERT INTO documents(path, value) VALUES(?1, ?2) ON CONFLICT(path) DO NOTHING";
constexpr const char* SELECT_DOCUMENT = "SELECT value FROM documents WHERE path = ?1";
constexpr const char* DELETE_DOCUMENT = "DELETE FROM documents WHERE path = ?1";
}  // namespace

void AccountDatabase::Put(const std::string& path, const std::string& value) {
  Write([&](Connection& c) { c.Prepare(UPSERT_DOCUMENT).Bind(1, path).Bind(2, value).Run(); },
        [&] { cache_.Set(path, value); });
}

bool AccountDatabase::Remove(const std::string& path) {
  bool removed = false;
  Write(
      [&](Connection& c) {
        c.Prepare(DELETE_DOCUMENT).Bind(1, path).Run();
        // Read right after the DELETE, since the count is that of the connection's latest change
        // and the next job would overwrite it.
        removed = sqlite3_changes(c.db) > 0;
      },
      [&] { cache_.Set(path, std::nullopt); });
  return removed;
}

bool AccountDatabase::InsertIfAbsent(const std::string& path, const std::string& value) {
  bool inserted = false;
  Write(
      [&](Connection& c) {
        c.Prepare(INSERT_DOCUMENT).Bind(1, path).Bind(2, value).Run();
        // DO NOTHING on an existing path counts as zero changes, which tells the two outcomes
        // apart without a separate lookup.
        inserted = sqlite3_changes(c.db) > 0;
      },
      [&] {
        if (inserted) cache_.Set(path, value);
      });
  return inserted;
}

// Reads, changes and stores in one job, so no other write through this object can come between and
// no update is lost. The change callback runs on the writer thread and must not call a writing
// method. When it returns nullopt the document stays as it was, and the result is its present
// value.
std::optional<std::string> AccountDatabase::Modify(const std::string& path, const Change& change) {
  std::optional<std::string> current;
  Write(
      [&](Connection& c) {
        current.reset();
        {
          Statement s = c.Prepare(SELECT_DOCUMENT);
          s.Bind(1, path);
          if (s.Step()) current = s.Text(0);
        }
        std::optional<std::string> next = change(current);
        if (next) {
          c.Prepare(UPSERT_DOCUMENT).Bind(1, path).Bind(2, *next).Run();
          current = std::move(next);
        }
      },
      [&] { cache_.Set(path, current); });
  return current;
}

std::optional<std::string> AccountDatabase::ModifyLogged(const std::string& path,
                                                         const LoggedChange& change) {
  std::optional<std::string> current;
  Write(
      [&](Connection& c) {
        current.reset();
        {
          Statement s = c.Prepare(SELECT_DOCUMENT);
          s.Bind(1, path);
          if (s.Step()) current = s.Text(0);
        }
        // Lets the callback count earlier operations inside the same transaction, so a limit based
        // on the count cannot be passed by two simultaneous calls. The name is what follows the
        // first slash: "users/anna" counts for "anna", and a path without a slash is used whole.
        const OperationCount count = [&c, &path](const std::string& kind, std::int64_t since) {
          Statement s = c.Prepare(
              "SELECT count(*) FROM operations WHERE name = ?1 AND kind = ?2 AND at >= ?3");
          s.Bind(1, path.substr(path.find('/') + 1)).Bind(2, kind).Bind(3, since);
          return s.Step() ? sqlite3_column_int(s.Raw(), 0) : 0;
        };
        Operation operation;
        std::optional<std::string> next = change(current, count, &operation);
        if (next) {
          c.Prepare(UPSERT_DOCUMENT).Bind(1, path).Bind(2, *next).Run();
          // The log row is written only together with a new document, so both exist or neither
          // does. It is stored under operation.name, which has to match the name taken from the
          // path for later counts to find it.
          c.Prepare("INSERT INTO operations(name, at, kind, detail) VALUES(?1, ?2, ?3, ?4)")
              .Bind(1, operation.name)
              .Bind(2, operation.at)
              .Bind(3, operation.kind)
              .Bind(4, operation.detail)
              .Run();
          current = std::move(next);
        }
      },
      [&] { cache_.Set(path, current); });
  return current;
}

// Newest first, by descending id. The name is not selected but copied from the argument.
std::vector<AccountDatabase::Operation> AccountDatabase::Operations(const std::string& name, int limit) {
  return WithReader([&](Connection& c) {
    std::vector<Operation> all;
    Statement s = c.Prepare(
        "SELECT at, kind, detail FROM operations WHERE name = ?1 ORDER BY id DESC LIMIT ?2");
    s.Bind(1, name).Bind(2, static_cast<std::int64_t>(limit));
    while (s.Step()) {
      all.push_back(Operation{sqlite3_column_int64(s.Raw(), 0), name, s.Text(1), s.Text(2)});
    }
    return all;
  });
}

// Creates the document, the credentials and the first session in one job, so a failure leaves none
// of them behind. The checks for a taken name run there too, which keeps two simultaneous requests
// for look-alike names from both passing. False means the name has no key or skeleton, or is
// taken.
bool AccountDatabase::CreateAccount(const std::string& name, const std::string& record,
                                    const std::string& passwordHash, const std::string& tokenHash,
                                    std::int64_t now) {
  const std::string path = "users/" + name;
  const auto key = CanonicalNameKey(name);
  const auto skeleton = NameSkeleton(name);
  if (!key || !skeleton) return false;
  bool created = false;
  Write(
      [&](Connection& c) {
        {
          // Another account whose name looks the same holds the key or the skeleton: the
          // name is taken. Both columns are indexed.
          Statement s = c.Prepare(
              "SELECT 1 FROM credentials WHERE (name_key = ?1 OR name_skeleton = ?3) AND name <> ?2");
          // A credentials row under exactly this name does not count as a clash here; the insert
          // into documents below decides that case.
          s.Bind(1, *key).Bind(2, name).Bind(3, *skeleton);
          if (s.Step()) return;
        }
        c.Prepare(INSERT_DOCUMENT).Bind(1, path).Bind(2, record).Run();
        if (sqlite3_changes(c.db) == 0) return;  // taken
        // A credentials row can be present without its document, for instance after Remove on the
        // path. It is overwritten, so the old password hash does not carry over.
        c.Prepare("INSERT INTO credentials(name, hash, name_key, name_skeleton) VALUES(?1, ?2, ?3, ?4) "
                  "ON CONFLICT(name) DO UPDATE SET hash = excluded.hash, "
                  "name_key = excluded.name_key, name_skeleton = excluded.name_skeleton")
            .Bind(1, name)
            .Bind(2, passwordHash)
            .Bind(3, *key)
            .Bind(4, *skeleton)
            .Run();
        // Sessions left from an earlier account of the same name must not open the new one.
        c.Prepare("DELETE FROM sessions WHERE name = ?1").Bind(1, name).Run();
        c.Prepare("INSERT INTO sessions(token_hash, name, created) VALUES(?1, ?2, ?3)")
            .Bind(1, tokenHash)
            .Bind(2, name)
            .Bind(3, now)
            .Run();
        created = true;
      },
      [&] {
        if (created) cache_.Set(path, record);
      });
  return created;
}

std::optional<std::string> AccountDatabase::PasswordHash(const std::string& name) {
  return WithReader([&](Connection& c) -> std::optional<std::string> {
    Statement s = c.Prepare("SELECT hash FROM credentials WHERE name = ?1");
    s.Bind(1, name);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  });
}

std::vector<std::string> AccountDatabase::TrimSessions(Connection& c, const std::string& name,
                                                       int maxPerUser) {
  std::vector<std::string> dropped;
  {
    // SQLite accepts OFFSET only after a LIMIT, and -1 means no limit. The newest maxPerUser rows
    // are skipped: with 5 sessions and a maximum of 3, the 2 oldest are returned. Equal times fall
    // back to the rowid, so the later insert counts as newer.
    Statement s = c.Prepare(
        "SELECT token_hash FROM sessions WHERE name = ?1 "
        "ORDER BY created DESC, rowid DESC LIMIT -1 OFFSET ?2");
    s.Bind(1, name).Bind(2, static_cast<std::int64_t>(maxPerUser));
    while (s.Step()) dropped.push_back(s.Text(0));
  }
  for (const std::string& hash : dropped) {
    c.Prepare("DELETE FROM sessions WHERE token_hash = ?1").Bind(1, hash).Run();
  }
  return dropped;
}

std::vector<std::string> AccountDatabase::AddSession(const std::string& tokenHash,
                                                     const std::string& name, std::int64_t now,
                                                     int maxPerUser) {
  std::vector<std::string> dropped;
  // Insert and trim share a job, so the new session counts towards the maximum and no reader sees
  // the user above it. A token hash already in the table breaks the primary key, and Write throws.
  Write([&](Connection& c) {
    c.Prepare("INSERT INTO sessions(token_hash, name, created) VALUES(?1, ?2, ?3)")
        .Bind(1, tokenHash)
        .Bind(2, name)
        .Bind(3, now)
        .Run();
    dropped = TrimSessions(c, name, maxPerUser);
  });
  return dropped;
}

bool AccountDatabase::RemoveSession(const std::string& tokenHash) {
  bool removed = false;
  // Sessions are not kept in the document cache, so there is nothing to update after the commit.
  Write([&](Connection& c) {
    c.Prepare("DELETE FROM sessions WHERE token_hash = ?1").Bind(1, tokenHash).Run();
    removed = sqlite3_changes(c.db) > 0;
  });
  return removed;
}

std::vector<std::string> AccountDatabase::RemoveSessions(const std::string& name) {
  std::vector<std::string> removed;
  // A maximum of 0 skips no rows, so every session of the name is deleted and its hash returned.
  Write([&](Connection& c) { removed = TrimSessions(c, name, 0); });
  return removed;
}

std::optional<std::string> AccountDatabase::SessionName(const std::string& tokenHash) {
  return WithReader([&](Connection& c) -> std::optional<std::string> {
    Statement s = c.Prepare("SELECT name FROM sessions WHERE token_hash = ?1");
    s.Bind(1, tokenHash);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  });
}

// Each pair is the token hash, then the name; the query sets no order.
std::vector<std::pair<std::string, std::string>> AccountDatabase::AllSessions() {
  return WithReader([&](Connection& c) {
    std::vector<std::pair<std::string, std::string>> all;
    Statement s = c.Prepare("SELECT token_hash, name FROM sessions");
    while (s.Step()) all.emplace_back(s.Text(0), s.Text(1));
    return all;
  });
}

}  // namespace accounts
