#include "server/accounts/PostgresStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <pqxx/pqxx>

#include "server/accounts/PostgresChangeFeed.h"
#include "server/accounts/PostgresOptions.h"
#include "server/accounts/UserNames.h"
#include "server/metrics/LogLine.h"
#include "server/metrics/Metrics.h"

namespace accounts {

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds min, std::chrono::milliseconds max)
    : min_(std::max(min, std::chrono::milliseconds(0))), max_(std::max(max, min_)) {}

void ReconnectBackoff::Failed(Clock::time_point now) {
  wait_ = wait_.count() == 0 ? min_ : std::min(wait_ * 2, max_);
  nextTry_ = now + wait_;
}

void ReconnectBackoff::Succeeded() {
  wait_ = std::chrono::milliseconds(0);
  nextTry_ = Clock::time_point{};
}

namespace {

constexpr const char* SCHEMA = R"sql(
SELECT pg_advisory_xact_lock(4739152);
CREATE TABLE IF NOT EXISTS documents(path text PRIMARY KEY, value text NOT NULL);
CREATE TABLE IF NOT EXISTS credentials(name text PRIMARY KEY, hash text NOT NULL,
                                       name_key text NOT NULL UNIQUE, name_skeleton text UNIQUE);
CREATE TABLE IF NOT EXISTS sessions(token_hash text PRIMARY KEY, name text NOT NULL,
                                    created bigint NOT NULL, id bigserial NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_name ON sessions(name, created);
CREATE TABLE IF NOT EXISTS operations(id bigserial PRIMARY KEY, name text NOT NULL,
                                      at bigint NOT NULL, kind text NOT NULL, detail text NOT NULL);
CREATE INDEX IF NOT EXISTS operations_by_name ON operations(name, kind, at);
CREATE TABLE IF NOT EXISTS attempt_limits(scope text NOT NULL, key text NOT NULL,
                                          level double precision NOT NULL DEFAULT 0,
                                          failures integer NOT NULL DEFAULT 0,
                                          updated double precision NOT NULL DEFAULT 0,
                                          blocked_until double precision NOT NULL DEFAULT 0,
                                          PRIMARY KEY(scope, key));
-- Every changed or removed record and session is announced, so that the services' memory
-- forgets it (see PostgresChangeFeed); a key too long for an announcement forgets everything.
-- The services announce their own changes of records in batches and say so on their
-- connections (tanks.announce); anyone else's change is announced by the trigger.
CREATE OR REPLACE FUNCTION tanks_announce_document() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('tanks_accounts_changes',
                    CASE WHEN octet_length(OLD.path) < 7000 THEN 'd' || OLD.path ELSE '*' END);
  RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION tanks_announce_session() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('tanks_accounts_changes',
                    CASE WHEN octet_length(OLD.token_hash) < 7000 THEN 's' || OLD.token_hash ELSE '*' END);
  RETURN NULL;
END $$;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'documents_announce' AND tgrelid = 'documents'::regclass) THEN
    CREATE TRIGGER documents_announce AFTER UPDATE OR DELETE ON documents FOR EACH ROW
      WHEN (current_setting('tanks.announce', true) IS DISTINCT FROM 'batched')
      EXECUTE FUNCTION tanks_announce_document();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'sessions_announce' AND tgrelid = 'sessions'::regclass) THEN
    CREATE TRIGGER sessions_announce AFTER UPDATE OR DELETE ON sessions
      FOR EACH ROW EXECUTE FUNCTION tanks_announce_session();
  END IF;
END $$;
)sql";

// Every statement the store runs, prepared on each connection on first use.
struct Prepared {
  const char* name;
  const char* sql;
};
constexpr Prepared STATEMENTS[] = {
    {"get", "SELECT value FROM documents WHERE path = $1"},
    {"get_locked", "SELECT value FROM documents WHERE path = $1 FOR UPDATE"},
    {"upsert", "INSERT INTO documents(path, value) VALUES($1, $2) "
               "ON CONFLICT(path) DO UPDATE SET value = excluded.value"},
    {"insert", "INSERT INTO documents(path, value) VALUES($1, $2) ON CONFLICT(path) DO NOTHING"},
    {"update", "UPDATE documents SET value = $2 WHERE path = $1"},
    {"update_if", "UPDATE documents SET value = $3 WHERE path = $1 AND value = $2"},
    {"delete", "DELETE FROM documents WHERE path = $1"},
    {"count_operations", "SELECT count(*) FROM operations WHERE name = $1 AND kind = $2 AND at >= $3"},
    {"add_operation", "INSERT INTO operations(name, at, kind, detail) VALUES($1, $2, $3, $4)"},
    {"operations", "SELECT at, kind, detail FROM operations WHERE name = $1 ORDER BY id DESC LIMIT $2"},
    {"key_taken", "SELECT 1 FROM credentials WHERE (name_key = $1 OR name_skeleton = $3) AND name <> $2"},
    {"put_credentials", "INSERT INTO credentials(name, hash, name_key, name_skeleton) VALUES($1, $2, $3, $4) "
                        "ON CONFLICT(name) DO UPDATE SET hash = excluded.hash, name_key = excluded.name_key, "
                        "name_skeleton = excluded.name_skeleton"},
    {"password_hash", "SELECT hash FROM credentials WHERE name = $1"},
    {"add_session", "INSERT INTO sessions(token_hash, name, created) VALUES($1, $2, $3)"},
    {"trim_sessions", "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
                      "WHERE name = $1 ORDER BY created DESC, id DESC OFFSET $2) RETURNING token_hash"},
    {"drop_session", "DELETE FROM sessions WHERE token_hash = $1"},
    {"session_name", "SELECT name FROM sessions WHERE token_hash = $1"},
    {"session_and_get", "SELECT s.name, d.value FROM sessions s LEFT JOIN documents d ON d.path = $2 "
                        "WHERE s.token_hash = $1"},
    {"all_sessions", "SELECT token_hash, name FROM sessions"},
    {"announce", "SELECT pg_notify($1, $2)"},
    {"limit_read", "SELECT level, failures, updated, blocked_until, "
                   "extract(epoch from clock_timestamp())::double precision "
                   "FROM attempt_limits WHERE scope = $1 AND key = $2"},
    {"limit_touch", "INSERT INTO attempt_limits(scope, key) VALUES($1, $2) ON CONFLICT DO NOTHING"},
    {"limit_lock", "SELECT level, failures, updated, blocked_until, "
                   "extract(epoch from clock_timestamp())::double precision "
                   "FROM attempt_limits WHERE scope = $1 AND key = $2 FOR UPDATE"},
    {"limit_write", "UPDATE attempt_limits SET level = $3, failures = $4, updated = $5, "
                    "blocked_until = $6 WHERE scope = $1 AND key = $2"},
    {"limit_clear", "DELETE FROM attempt_limits WHERE scope = $1 AND key = $2"},
    {"limit_prune", "DELETE FROM attempt_limits WHERE scope = $1 AND "
                    "updated < extract(epoch from clock_timestamp()) - $2"},
};

// Errors that mean the server went away rather than that the statement was wrong: SQLSTATE
// class 08 (connection exception) and 57P01..57P03 (shut down, crashed, not accepting yet).
bool MeansUnavailable(const pqxx::sql_error& e) {
  const std::string& state = e.sqlstate();
  return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
}

}  // namespace

struct PostgresStore::Connection {
  explicit Connection(const std::string& options) : c(options) {}
  pqxx::connection c;
};

PostgresStore::PostgresStore(const PostgresSettings& settings, std::size_t cacheEntries)
    : settings_(settings),
      backoff_(std::chrono::milliseconds(settings.retryMinMs), std::chrono::milliseconds(settings.retryMaxMs)),
      documents_(cacheEntries),
      sessions_(cacheEntries) {
  settings_.connections = std::max(1, settings_.connections);
}

PostgresStore::~PostgresStore() { Close(); }

std::string PostgresStore::Redacted(const std::string& location) {
  std::string out = location;
  // postgresql://user:password@host/...
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto at = out.find('@', scheme + 3);
    const auto slash = out.find('/', scheme + 3);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = out.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=secret&...
  for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
    const auto start = at + 9;
    const auto end = out.find('&', start);
    out.replace(start, (end == std::string::npos ? out.size() : end) - start, "***");
  }
  return out;
}

bool PostgresStore::Probe(const std::string& location, std::string* error) {
  try {
    pqxx::connection c(WithConnectionDefaults(location));
    pqxx::nontransaction tx(c);
    tx.exec("SELECT 1");
    return true;
  } catch (const std::exception& e) {
    std::string reason = e.what();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    *error = "cannot reach the PostgreSQL database " + Redacted(location) + ": " + reason;
    return false;
  }
}

std::unique_ptr<PostgresStore::Connection> PostgresStore::Connect() {
  auto c = std::make_unique<Connection>(WithConnectionDefaults(location_));
  for (const Prepared& p : STATEMENTS) c->c.prepare(p.name, p.sql);
  // This store announces its changes of records itself (ChangedHere), several at a time.
  if (documents_.Capacity() > 0) c->c.set_variable("tanks.announce", "'batched'");
  return c;
}

// Databases from before name skeletons: add the column and fill it, under the schema's lock.
// Accounts whose names look alike keep logging in; only the first in name order holds the
// skeleton, the others are logged.
static void AddNameSkeletons(pqxx::work& tx, const AccountStore::Log& log) {
  const bool hasColumn = !tx.exec(
      "SELECT 1 FROM pg_attribute WHERE attrelid = 'credentials'::regclass "
      "AND attname = 'name_skeleton' AND NOT attisdropped").empty();
  if (hasColumn) return;
  tx.exec("ALTER TABLE credentials ADD COLUMN name_skeleton text UNIQUE");
  std::vector<std::string> names;
  for (const auto& row : tx.exec("SELECT name FROM credentials ORDER BY name"))
    names.push_back(row[0].as<std::string>());
  std::size_t filled = 0;
  for (const auto& [name, skeleton] : SkeletonsOfExistingNames(names, log)) {
    tx.exec_params("UPDATE credentials SET name_skeleton = $1 WHERE name = $2", skeleton, name);
    ++filled;
  }
  if (log) log("database: added name skeletons to " + std::to_string(filled) + " accounts");
}

bool PostgresStore::Open(const std::string& location, std::string* error, const Log& log) {
  Close();
  location_ = location;
  log_ = log;
  std::unique_ptr<Connection> first;
  try {
    first = Connect();
    pqxx::work tx(first->c);
    tx.exec(SCHEMA);
    AddNameSkeletons(tx, log);
    tx.commit();
  } catch (const std::exception& e) {
    std::string reason = e.what();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    *error = "cannot use the PostgreSQL database " + Redacted(location) + ": " + reason;
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    closed_ = false;
    lost_ = false;
    backoff_.Succeeded();
    open_ = 1;
    idle_.push_back(std::move(first));
  }
  if (documents_.Capacity() > 0) {
    PostgresChangeFeed::Handlers handlers;
    handlers.changed = [this](char kind, const std::string& key) {
      if (kind == 'd') documents_.Forget(key);
      else if (kind == 's') sessions_.Forget(key);
      else {
        documents_.Clear();
        sessions_.Clear();
      }
    };
    handlers.lost = handlers.live = [this] {
      documents_.Clear();
      sessions_.Clear();
    };
    feed_ = std::make_unique<PostgresChangeFeed>(location, std::move(handlers), settings_.retryMinMs,
                                                 settings_.retryMaxMs, log_);
    stopAnnouncing_ = false;
    announcer_ = std::thread([this] { AnnounceLoop(); });
  }
  if (log_) {
    log_(metrics::LogLine("database_opened").Add("store", "postgresql").Add("location", Redacted(location))
             .Add("connections", settings_.connections));
  }
  return true;
}

void PostgresStore::Close() {
  if (announcer_.joinable()) {
    {
      std::lock_guard lock(announceMutex_);
      stopAnnouncing_ = true;
    }
    announceWake_.notify_all();
    announcer_.join();
  }
  announcements_.clear();
  feed_.reset();
  documents_.Clear();
  sessions_.Clear();
  std::vector<std::unique_ptr<Connection>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(idle_);
    open_ -= static_cast<int>(dropped.size());
  }
  released_.notify_all();
}

std::unique_ptr<PostgresStore::Connection> PostgresStore::Acquire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closed_) throw DatabaseUnavailable("database is closed");
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    if (open_ < settings_.connections) break;
    if (!released_.wait_for(lock, std::chrono::seconds(10), [&] {
          return closed_ || !idle_.empty() || open_ < settings_.connections;
        })) {
      throw DatabaseUnavailable("every database connection is busy");
    }
  }
  if (!backoff_.MayTry(ReconnectBackoff::Clock::now())) {
    throw DatabaseUnavailable("database unreachable; reconnecting in a moment");
  }
  ++open_;
  lock.unlock();
  try {
    auto c = Connect();
    lock.lock();
    backoff_.Succeeded();
    if (lost_) {
      lost_ = false;
      if (log_) log_(metrics::LogLine("database_reconnected"));
    }
    return c;
  } catch (const std::exception& e) {
    if (!lock.owns_lock()) lock.lock();
    --open_;
    backoff_.Failed(ReconnectBackoff::Clock::now());
    if (log_) {
      log_(metrics::LogLine("database_unreachable").Add("retry_ms", static_cast<int64_t>(backoff_.Wait().count()))
               .Add("error", e.what()));
    }
    lost_ = true;
    released_.notify_one();
    throw DatabaseUnavailable(std::string("cannot connect to the database: ") + e.what());
  }
}

void PostgresStore::Release(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || !connection->c.is_open()) {
      --open_;
    } else {
      idle_.push_back(std::move(connection));
    }
  }
  released_.notify_one();
  // A dropped connection closes here, outside the lock.
}

void PostgresStore::Broken() {
  std::vector<std::unique_ptr<Connection>> dropped;
  {
    std::lock_guard lock(mutex_);
    --open_;
    dropped.swap(idle_);
    open_ -= static_cast<int>(dropped.size());
    if (!lost_ && log_) log_(metrics::LogLine("database_connection_lost"));
    lost_ = true;
  }
  released_.notify_all();
}

template <class F>
auto PostgresStore::Run(F&& work, bool write) {
  using Result = decltype(work(std::declval<pqxx::connection&>()));
  metrics::Timer timer(write ? writeTime_ : readTime_);
  // A transaction that the server rolled back for a deadlock or a serialization conflict, or
  // that lost its connection before committing, left nothing behind: it runs again.
  constexpr int ATTEMPTS = 4;
  for (int attempt = 1;; ++attempt) {
    std::unique_ptr<Connection> c = Acquire();
    std::string unavailable;
    try {
      if constexpr (std::is_void_v<Result>) {
        work(c->c);
        Release(std::move(c));
        return;
      } else {
        Result result = work(c->c);
        Release(std::move(c));
        return result;
      }
    } catch (const pqxx::in_doubt_error& e) {
      c.reset();
      Broken();
      throw DatabaseUnavailable(std::string("database connection lost while committing: ") + e.what());
    } catch (const pqxx::broken_connection& e) {
      unavailable = e.what();
    } catch (const pqxx::transaction_rollback& e) {
      if (!c->c.is_open()) {
        unavailable = e.what();
      } else {
        Release(std::move(c));
        if (attempt < ATTEMPTS) continue;
        throw DatabaseError(e.what());
      }
    } catch (const pqxx::sql_error& e) {
      if (MeansUnavailable(e) || !c->c.is_open()) {
        unavailable = e.what();
      } else {
        Release(std::move(c));
        throw DatabaseError(e.what());
      }
    } catch (const pqxx::failure& e) {
      if (!c->c.is_open()) {
        unavailable = e.what();
      } else {
        Release(std::move(c));
        throw DatabaseError(e.what());
      }
    } catch (...) {
      // The work's own failure (a change that threw): the transaction was rolled back.
      Release(std::move(c));
      throw;
    }
    c.reset();
    Broken();
    if (attempt >= 2) throw DatabaseUnavailable("database connection lost: " + unavailable);
  }
}

namespace {

std::optional<std::string> FirstText(const pqxx::result& r) {
  if (r.empty() || r[0][0].is_null()) return std::nullopt;
  return r[0][0].as<std::string>();
}

std::vector<std::string> Texts(const pqxx::result& r) {
  std::vector<std::string> out;
  out.reserve(r.size());
  for (const auto& row : r) out.push_back(row[0].as<std::string>());
  return out;
}

}  // namespace

std::optional<std::string> PostgresStore::Get(const std::string& path) {
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return FirstText(tx.exec_prepared("get", path));
  }, /*write=*/false);
}

namespace {

// Runs `done` when the write it guards is over, committed or not (a write whose commit was cut
// off may have landed).
template <class F>
class WhenOver {
 public:
  explicit WhenOver(F done) : done_(std::move(done)) {}
  ~WhenOver() { done_(); }
  WhenOver(const WhenOver&) = delete;
  WhenOver& operator=(const WhenOver&) = delete;

 private:
  F done_;
};

}  // namespace

void PostgresStore::ChangedHere(const std::string& path, bool forget) {
  if (forget) documents_.Forget(path);
  if (!feed_) return;
  {
    std::lock_guard lock(announceMutex_);
    // Past this many waiting (the database away for long), the others forget everything.
    constexpr std::size_t MAX_WAITING = 10000;
    if (announcements_.size() >= MAX_WAITING) announcements_.assign(1, "*");
    else announcements_.push_back("d" + path);
    ++changesQueued_;
  }
  announceWake_.notify_one();
}

// Sends what this process changed while the previous announcement was on its way: under load
// one announcement carries many changes, alone each goes at once.
void PostgresStore::AnnounceLoop() {
  std::unique_lock lock(announceMutex_);
  for (;;) {
    announceWake_.wait(lock, [&] { return stopAnnouncing_ || !announcements_.empty(); });
    if (announcements_.empty()) return;
    std::vector<std::string> keys;
    keys.swap(announcements_);
    const std::uint64_t covered = changesQueued_;
    lock.unlock();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    bool sent = false;
    try {
      const std::vector<std::string> payloads = feed_->BatchPayloads(keys);
      Run([&](pqxx::connection& c) {
        pqxx::work tx(c);
        for (const std::string& payload : payloads) {
          tx.exec_prepared("announce", std::string(PostgresChangeFeed::CHANNEL), payload);
        }
        tx.commit();
      });
      sent = true;
    } catch (const std::exception& e) {
      if (log_) log_(metrics::LogLine("announcement_failed").Add("changes", static_cast<int64_t>(keys.size())).Add("error", e.what()));
    }
    lock.lock();
    if (sent) {
      changesAnnounced_ = covered;
      announced_.notify_all();
    } else {
      announcements_.insert(announcements_.begin(), keys.begin(), keys.end());
      if (stopAnnouncing_) return;
      announceWake_.wait_for(lock, std::chrono::milliseconds(std::max(settings_.retryMinMs, 10)),
                             [&] { return stopAnnouncing_; });
    }
  }
}

void PostgresStore::Put(const std::string& path, const std::string& value) {
  WhenOver over([&] { ChangedHere(path); });
  Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    tx.exec_prepared("upsert", path, value);
  });
}

bool PostgresStore::Remove(const std::string& path) {
  WhenOver over([&] { ChangedHere(path); });
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return tx.exec_prepared("delete", path).affected_rows() > 0;
  });
}

bool PostgresStore::InsertIfAbsent(const std::string& path, const std::string& value) {
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return tx.exec_prepared("insert", path, value).affected_rows() > 0;
  });
}

// A change without an operation to log is a compare-and-set: read, decide, and store only if
// the record is still what was read (else decide again on the new value). Two statements
// outside a transaction, where the row lock of ModifyLogged takes four: a save is the most
// frequent write. A change decides from the value alone, so which of two racing writers
// wins the first round does not matter; neither is lost.
std::optional<std::string> PostgresStore::Modify(const std::string& path, const Change& change) {
  return ModifyFrom(path, Get(path), change);
}

std::optional<std::string> PostgresStore::ModifyFrom(const std::string& path, const std::optional<std::string>& read,
                                                     const Change& change) {
  std::optional<std::string> current = read;
  for (bool first = true;; first = false) {
    if (!first) current = Get(path);
    std::optional<std::string> next = change(current);
    if (!next) return current;
    bool stored = false, answered = false;
    {
      WhenOver over([&] {
        if (stored) {
          documents_.Replace(path, current, *next);
          ChangedHere(path, /*forget=*/false);
        } else if (!answered) {
          ChangedHere(path);  // cut off: it may have landed
        } else {
          documents_.Forget(path);  // what was read (perhaps from memory) is not the record
        }
      });
      stored = Run([&](pqxx::connection& c) {
        pqxx::nontransaction tx(c);
        const pqxx::result r = current ? tx.exec_prepared("update_if", path, *current, *next)
                                       : tx.exec_prepared("insert", path, *next);
        return r.affected_rows() > 0;
      });
      answered = true;
    }
    if (stored) return next;
  }
}

std::optional<std::string> PostgresStore::ModifyLogged(const std::string& path, const LoggedChange& change) {
  const std::string name = path.substr(path.find('/') + 1);
  for (;;) {
    bool raced = false;
    // What the locked read found and what replaced it, for memory once the write is over.
    std::optional<std::string> before, after;
    bool committing = false;
    WhenOver over([&] {
      if (after) {
        documents_.Replace(path, before, *after);
        ChangedHere(path, /*forget=*/false);
      } else if (committing) {
        ChangedHere(path);  // cut off while committing: it may have landed
      }
    });
    auto stored = Run([&](pqxx::connection& c) -> std::optional<std::string> {
      raced = false;
      committing = false;
      before.reset();
      after.reset();
      pqxx::work tx(c);
      // The row stays locked until the commit: a concurrent change of the same record waits
      // and then sees this one's result.
      std::optional<std::string> current = FirstText(tx.exec_prepared("get_locked", path));
      const OperationCount count = [&tx, &name](const std::string& kind, std::int64_t since) {
        const pqxx::result r = tx.exec_prepared("count_operations", name, kind, since);
        return r.empty() ? 0 : r[0][0].as<int>();
      };
      Operation operation;
      std::optional<std::string> next = change(current, count, &operation);
      if (!next) return current;
      if (current) {
        tx.exec_prepared("update", path, *next);
      } else if (tx.exec_prepared("insert", path, *next).affected_rows() == 0) {
        raced = true;  // created meanwhile: lock it and decide again
        return std::nullopt;
      }
      if (!operation.kind.empty()) {
        tx.exec_prepared("add_operation", operation.name, operation.at, operation.kind, operation.detail);
      }
      committing = true;
      tx.commit();
      before = current;
      after = next;
      return next;
    });
    if (!raced) return stored;
  }
}

std::vector<AccountStore::Operation> PostgresStore::Operations(const std::string& name, int limit) {
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    std::vector<Operation> all;
    for (const auto& row : tx.exec_prepared("operations", name, static_cast<std::int64_t>(limit))) {
      all.push_back(Operation{row[0].as<std::int64_t>(), name, row[1].as<std::string>(),
                              row[2].as<std::string>()});
    }
    return all;
  }, /*write=*/false);
}

bool PostgresStore::CreateAccount(const std::string& name, const std::string& record,
                                  const std::string& passwordHash, const std::string& tokenHash,
                                  std::int64_t now) {
  const auto key = CanonicalNameKey(name);
  const auto skeleton = NameSkeleton(name);
  if (!key || !skeleton) return false;
  const std::string path = "users/" + name;
  std::vector<std::string> ended;
  const bool created = Run([&](pqxx::connection& c) {
    ended.clear();
    pqxx::work tx(c);
    // Another account whose name looks the same holds the key: the name is taken.
    if (!tx.exec_prepared("key_taken", *key, name, *skeleton).empty()) return false;
    // Two sign-ups of one name: the second waits on the first's row and inserts nothing.
    if (tx.exec_prepared("insert", path, record).affected_rows() == 0) return false;
    try {
      // Two sign-ups of look-alike names: the second waits on the first's key and fails.
      tx.exec_prepared("put_credentials", name, passwordHash, *key, *skeleton);
    } catch (const pqxx::unique_violation&) {
      return false;
    }
    // Sessions left from an earlier account of the same name must not open the new one.
    ended = Texts(tx.exec_prepared("trim_sessions", name, static_cast<std::int64_t>(0)));
    tx.exec_prepared("add_session", tokenHash, name, now);
    tx.commit();
    return true;
  });
  ForgetSessions(ended);
  return created;
}

std::optional<std::string> PostgresStore::PasswordHash(const std::string& name) {
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return FirstText(tx.exec_prepared("password_hash", name));
  }, /*write=*/false);
}

std::vector<std::string> PostgresStore::AddSession(const std::string& tokenHash, const std::string& name,
                                                   std::int64_t now, int maxPerUser) {
  auto dropped = Run([&](pqxx::connection& c) {
    pqxx::work tx(c);
    tx.exec_prepared("add_session", tokenHash, name, now);
    auto dropped = Texts(tx.exec_prepared("trim_sessions", name, static_cast<std::int64_t>(maxPerUser)));
    tx.commit();
    return dropped;
  });
  ForgetSessions(dropped);
  return dropped;
}

bool PostgresStore::RemoveSession(const std::string& tokenHash) {
  WhenOver over([&] { sessions_.Forget(tokenHash); });
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return tx.exec_prepared("drop_session", tokenHash).affected_rows() > 0;
  });
}

std::vector<std::string> PostgresStore::RemoveSessions(const std::string& name) {
  auto removed = Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return Texts(tx.exec_prepared("trim_sessions", name, static_cast<std::int64_t>(0)));
  });
  ForgetSessions(removed);
  return removed;
}

void PostgresStore::ForgetSessions(const std::vector<std::string>& tokenHashes) {
  for (const std::string& hash : tokenHashes) sessions_.Forget(hash);
}

bool PostgresStore::CacheFresh() const { return feed_ && feed_->Fresh(); }
bool PostgresStore::CacheListening() const { return feed_ && feed_->Live(); }

// A reader that missed fills memory in only while the feed listens, and only when nothing was
// forgotten since it noted the generation: a value a change replaced meanwhile never comes back.
std::optional<std::string> PostgresStore::SessionName(const std::string& tokenHash) {
  if (CacheFresh()) {
    if (auto cached = sessions_.Find(tokenHash); cached && *cached) {
      CountRead(true);
      return std::move(*cached);
    }
  }
  CountRead(false);
  const std::uint64_t generation = sessions_.Generation();
  auto name = Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    return FirstText(tx.exec_prepared("session_name", tokenHash));
  }, /*write=*/false);
  if (name && CacheListening()) sessions_.Fill(tokenHash, name, generation);
  return name;
}

std::pair<std::optional<std::string>, std::optional<std::string>> PostgresStore::SessionAndGet(
    const std::string& tokenHash, const std::string& path) {
  if (CacheFresh()) {
    auto name = sessions_.Find(tokenHash);
    auto record = documents_.Find(path);
    if (name && *name && record && *record) {
      CountRead(true);
      return {std::move(*name), std::move(*record)};
    }
  }
  CountRead(false);
  const std::uint64_t sessionsGeneration = sessions_.Generation();
  const std::uint64_t documentsGeneration = documents_.Generation();
  auto found = Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    const pqxx::result r = tx.exec_prepared("session_and_get", tokenHash, path);
    std::pair<std::optional<std::string>, std::optional<std::string>> found;
    if (r.empty()) return found;
    found.first = r[0][0].as<std::string>();
    if (!r[0][1].is_null()) found.second = r[0][1].as<std::string>();
    return found;
  }, /*write=*/false);
  if (CacheListening()) {
    if (found.first) sessions_.Fill(tokenHash, found.first, sessionsGeneration);
    if (found.second) documents_.Fill(path, found.second, documentsGeneration);
  }
  return found;
}

bool PostgresStore::SettleChanges(std::chrono::milliseconds timeout) {
  if (!feed_) return true;
  {
    std::unique_lock lock(announceMutex_);
    const std::uint64_t queued = changesQueued_;
    if (!announced_.wait_for(lock, timeout, [&] { return changesAnnounced_ >= queued; })) return false;
  }
  const PostgresChangeFeed::Fence fence = feed_->NextFence();
  try {
    Run([&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      tx.exec_prepared("announce", std::string(PostgresChangeFeed::CHANNEL), fence.payload);
    });
  } catch (const std::exception&) {
    return false;
  }
  return feed_->WaitFor(fence, timeout);
}

std::vector<std::pair<std::string, std::string>> PostgresStore::AllSessions() {
  return Run([&](pqxx::connection& c) {
    pqxx::nontransaction tx(c);
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& row : tx.exec_prepared("all_sessions")) {
      all.emplace_back(row[0].as<std::string>(), row[1].as<std::string>());
    }
    return all;
  }, /*write=*/false);
}

// ---- attempt limits in the database ----

namespace {

// One key's row: the bucket level (throttle) or the failure count and the end of the wait
// (back-off), with the time of the latest failure. Times are the database server's clock in
// seconds, so every process judges them alike.
struct LimitRow {
  double level = 0;
  int failures = 0;
  double updated = 0;
  double blockedUntil = 0;
  double now = 0;
};

LimitRow ReadRow(const pqxx::row& row) {
  return LimitRow{row[0].as<double>(), row[1].as<int>(), row[2].as<double>(), row[3].as<double>(),
                  row[4].as<double>()};
}

class PostgresLimit : public AttemptLimit {
 public:
  PostgresLimit(PostgresStore& store, std::string scope, double keepSeconds)
      : store_(store), scope_(std::move(scope)), keepSeconds_(keepSeconds) {}

  int RetryAfter(const std::string& key) override {
    if (!On()) return 0;
    return store_.Run([&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      const pqxx::result r = tx.exec_prepared("limit_read", scope_, key);
      return r.empty() ? 0 : Wait(ReadRow(r[0]));
    }, /*write=*/false);
  }

  void RecordFailure(const std::string& key) override { Record(key, /*onlyWhenFree=*/false); }
  int Take(const std::string& key) override { return Record(key, /*onlyWhenFree=*/true); }

  // Counts a failure under the row's lock; with onlyWhenFree, only when the key need not
  // wait, and returns the wait otherwise.
  int Record(const std::string& key, bool onlyWhenFree) {
    if (!On()) return 0;
    const bool prune = failures_.fetch_add(1) % 1024 == 1023;
    return store_.Run([&](pqxx::connection& c) {
      pqxx::work tx(c);
      tx.exec_prepared("limit_touch", scope_, key);
      LimitRow row = ReadRow(tx.exec_prepared1("limit_lock", scope_, key));
      if (onlyWhenFree) {
        if (const int wait = Wait(row); wait > 0) {
          tx.commit();
          return wait;
        }
      }
      Fail(row);
      tx.exec_prepared("limit_write", scope_, key, row.level, row.failures, row.now, row.blockedUntil);
      // Now and then, forget the keys that have been quiet for long.
      if (prune) tx.exec_prepared("limit_prune", scope_, keepSeconds_);
      tx.commit();
      return 0;
    });
  }

  void RecordSuccess(const std::string& key) override {
    if (!On()) return;
    store_.Run([&](pqxx::connection& c) {
      pqxx::nontransaction tx(c);
      tx.exec_prepared("limit_clear", scope_, key);
    });
  }

 protected:
  virtual bool On() const = 0;
  virtual int Wait(const LimitRow& row) const = 0;
  // Counts one more failure into the row (row.now is the time of it).
  virtual void Fail(LimitRow& row) const = 0;

 private:
  PostgresStore& store_;
  std::string scope_;
  double keepSeconds_;
  std::atomic<unsigned> failures_{0};
};

// The leaky bucket of LoginThrottle.
class PostgresThrottle : public PostgresLimit {
 public:
  PostgresThrottle(PostgresStore& store, const std::string& scope, int capacity, std::chrono::seconds window)
      : PostgresLimit(store, scope, 2.0 * std::max<double>(1.0, static_cast<double>(window.count()))),
        capacity_(capacity),
        drainPerSecond_(std::max(1, capacity) / std::max<double>(1.0, static_cast<double>(window.count()))) {}

 protected:
  bool On() const override { return capacity_ > 0; }
  double Drained(const LimitRow& row) const {
    return std::max(0.0, row.level - (row.now - row.updated) * drainPerSecond_);
  }
  int Wait(const LimitRow& row) const override {
    const double level = Drained(row);
    if (level + 1.0 <= capacity_) return 0;
    return std::max(1, static_cast<int>(std::ceil((level + 1.0 - capacity_) / drainPerSecond_)));
  }
  void Fail(LimitRow& row) const override { row.level = Drained(row) + 1.0; }

 private:
  double capacity_;
  double drainPerSecond_;
};

// The doubling wait of LoginBackoff.
class PostgresBackoff : public PostgresLimit {
 public:
  PostgresBackoff(PostgresStore& store, const std::string& scope, int freeFailures, std::chrono::seconds base,
                  std::chrono::seconds max, std::chrono::seconds forget)
      : PostgresLimit(store, scope, static_cast<double>(std::max({forget, max, base}).count())),
        freeFailures_(freeFailures),
        base_(static_cast<double>(std::max<std::int64_t>(1, base.count()))),
        max_(std::max(base_, static_cast<double>(max.count()))),
        forget_(std::max(max_, static_cast<double>(forget.count()))) {}

 protected:
  bool On() const override { return freeFailures_ > 0; }
  int Wait(const LimitRow& row) const override {
    if (row.blockedUntil <= row.now) return 0;
    return std::max(1, static_cast<int>(std::ceil(row.blockedUntil - row.now)));
  }
  void Fail(LimitRow& row) const override {
    if (row.failures > 0 && row.now - row.updated >= forget_) {
      row.failures = 0;
      row.blockedUntil = 0;
    }
    ++row.failures;
    const int doublings = row.failures - freeFailures_;
    if (doublings < 0) return;
    double delay = base_;
    for (int i = 0; i < std::min(doublings, 30) && delay < max_; ++i) delay *= 2;
    row.blockedUntil = row.now + std::min(delay, max_);
  }

 private:
  int freeFailures_;
  double base_, max_, forget_;
};

}  // namespace

std::unique_ptr<AttemptLimit> PostgresStore::Throttle(const std::string& scope, int capacity,
                                                      std::chrono::seconds window) {
  return std::make_unique<PostgresThrottle>(*this, scope, capacity, window);
}

std::unique_ptr<AttemptLimit> PostgresStore::Backoff(const std::string& scope, int freeFailures,
                                                     std::chrono::seconds baseDelay,
                                                     std::chrono::seconds maxDelay,
                                                     std::chrono::seconds forgetAfter) {
  return std::make_unique<PostgresBackoff>(*this, scope, freeFailures, baseDelay, maxDelay, forgetAfter);
}

}  // namespace accounts
