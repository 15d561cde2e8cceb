#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/accounts/AccountStore.h"
#include "server/tickets/RoomTicket.h"

namespace accounts {

// Port tanks-server and tanksctl use when no other is given.
constexpr int DEFAULT_HTTP_PORT = 8080;

// Game version written into records the service creates for new accounts (the client's
// `gameVersion`).
constexpr int NEW_RECORD_VERSION = 19;

// Everything the accounts service needs to run. Defaults suit a real deployment; tests lower
// the hashing cost and the throttle limits.
struct AccountServerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;  // 0 = an ephemeral port, read it back with AccountServer::Port()
  // HTTPS: both files (PEM) set = the service speaks only HTTPS; both empty = plain HTTP.
  std::string tlsCertFile;
  std::string tlsKeyFile;
  // The database: a SQLite file (created with mode 0600 when missing), or a PostgreSQL
  // address (postgresql://user@host/dbname?...) that several accounts processes may share.
  std::string dbPath;
  std::string adminToken;      // empty = operator endpoints disabled; else at least 16 characters
  std::string seedConfigPath;  // assets/config.json; copied to "config" when that node is empty
  // The game's assets, read at start for the tank prices and the hero way's steps; empty means
  // the folder of seedConfigPath.
  std::string assetDir;
  // Advertisement rewards paid per account and UTC day.
  int adRewardsPerDay = 10;
  // Battles paid per account and UTC day: their silver and cups are at most this many
  // battles' worth (each bounded by the configuration's per-battle limits).
  int battlesPaidPerDay = 60;
  // Whether a player's own client may report its battle's result (POST .../battle-result):
  // only for the service a game starts inside itself, where the player is the only one who
  // plays. A shared service pays battles only as the room service reports them.
  bool acceptClientBattleResults = false;
  // The time in Unix milliseconds the economy's limits count by (a battle a moment ago, the
  // UTC day's battles and advertisements): unset, the wall clock; tests drive it.
  std::function<std::int64_t()> clock;

  // The key room tickets and bot credentials are signed with, shared with the room service;
  // none = POST /v1/tickets answers 503.
  std::optional<tickets::Key> ticketKey;

  // HTTP. One event thread accepts connections and reads requests; a worker thread runs a
  // request only once it has fully arrived, so slow and idle clients hold no worker. Complete
  // requests wait in a queue of at most maxQueuedRequests (past it: 503). A request's line
  // and headers must arrive within headerTimeoutMs of its first byte, its body within
  // bodyTimeoutMs after them (else 408); a keep-alive connection idle for keepAliveTimeoutMs
  // or past keepAliveMaxRequests requests is closed. Open connections are capped per client
  // address (past it: 429) and overall (503).
  // The reverse proxy in front of the service: a connection from this address names its
  // client in X-Forwarded-For (the right-most entry that is not the proxy itself), which the
  // per-address limits of logins and sign-ups then count. From any other address the header
  // is ignored. Empty: clients are their connections' addresses.
  std::string trustedProxy;
  int threads = 32;
  std::size_t maxQueuedRequests = 512;
  int headerTimeoutMs = 5000;
  int bodyTimeoutMs = 10000;
  int writeTimeoutMs = 5000;
  int keepAliveTimeoutMs = 5000;
  std::size_t keepAliveMaxRequests = 100;
  std::size_t maxConnections = 4096;
  std::size_t maxConnectionsPerAddress = 32;
  int listenBacklog = 512;

  // Bounds on what a request may carry.
  std::size_t maxBodyBytes = 256 * 1024;       // any request (the configuration is the largest)
  std::size_t maxUserRecordBytes = 32 * 1024;  // a user record
  int maxJsonDepth = 16;

  // Argon2id cost (crypto_pwhash_str). Defaults are libsodium's "interactive" limits; zero
  // means those defaults. Tests set crypto_pwhash_OPSLIMIT_MIN / crypto_pwhash_MEMLIMIT_MIN.
  unsigned long long hashOpsLimit = 0;
  std::size_t hashMemLimit = 0;
  // Hashes computed at the same time; each takes hashMemLimit bytes (64 MiB by default).
  int maxConcurrentHashes = 4;

  // Failed logins. Per account and client address together: after loginFailuresPerAccount
  // failures the next attempt must wait loginBackoffBaseSeconds, each further failure doubles
  // the wait up to loginBackoffMaxSeconds, and the count is forgotten after a quiet
  // loginFailureWindowSeconds (at least the longest wait). Guesses from one address never
  // hold the owner out from another. Per address: loginFailuresPerAddress failures over any
  // account fill a bucket that drains evenly over the window; a full bucket gets 429.
  // 0 turns a limit off.
  int loginFailuresPerAccount = 10;
  int loginBackoffBaseSeconds = 2;
  int loginBackoffMaxSeconds = 900;
  int loginFailuresPerAddress = 100;
  int loginFailureWindowSeconds = 60;
  // Per account from all addresses together (guesses spread over many addresses): after
  // loginFailuresPerName failures the account's next password attempt waits
  // loginBackoffBaseSeconds, doubling up to loginNameBackoffMaxSeconds; while it waits the
  // service answers 429 with Retry-After and checks no password. A right password after the
  // wait logs in and clears the count, and a remembered session is never held up.
  int loginFailuresPerName = 30;
  int loginNameBackoffMaxSeconds = 120;

  // Sign-ups (each costs a password hash and a stored account) per client address and for
  // the whole service, each a bucket that drains evenly over signupWindowSeconds; past them
  // sign-up answers 429 with Retry-After. 0 turns a limit off.
  int signupsPerAddress = 10;
  int signupsTotal = 2000;
  int signupWindowSeconds = 3600;

  // Records kept in memory for reads; every write goes to SQLite first. (A PostgreSQL
  // database is shared with other processes: nothing of it is cached.)
  std::size_t cacheEntries = 50000;
  // Connections to a PostgreSQL database and the back-off of reconnecting.
  PostgresSettings postgres;

  // Live sessions kept per account; a new login past this drops the oldest.
  int maxSessionsPerUser = 20;

  // The rooms of the room service running beside this one, as a JSON array (tanksctl rooms);
  // empty: the operators' room listing answers that there is no room service here.
  std::function<std::string()> roomsListing;

  // GET /metrics (the Prometheus text format) answers clients on this machine's loopback;
  // from any other address it needs `Authorization: Bearer <metricsToken>` (401), and while no
  // token is set it is refused (403). The token is the scrapers' own and grants nothing else:
  // the admin token does not open it, so a monitoring system never holds operator power.
  // (Behind a reverse proxy on this machine every client is loopback: the proxy must guard it.)
  std::string metricsToken;
  // More series for the same scrape (the room service running beside this one).
  std::function<std::string()> extraMetrics;

  // Log lines, one event each as key=value pairs (metrics/LogLine.h): start, refused and
  // throttled logins and sign-ups, new accounts, operator actions, errors. Never receives
  // passwords or tokens.
  std::function<void(const std::string&)> log;
};

}  // namespace accounts
