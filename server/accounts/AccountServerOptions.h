#pragma once

#include <cstddef>
#include <functional>
#include <string>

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
  std::string dbPath;          // SQLite file; created (mode 0600) when missing
  std::string adminToken;      // empty = operator endpoints disabled; else at least 16 characters
  std::string seedConfigPath;  // assets/config.json; copied to "config" when that node is empty

  // HTTP worker threads. cpp-httplib holds one thread per open keep-alive connection, so this
  // bounds the number of clients served at the same time.
  int threads = 96;
  int keepAliveTimeoutSeconds = 5;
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

  // Failed logins tolerated before further attempts get 429; the allowance refills evenly
  // over the window. 0 turns a limit off.
  int loginFailuresPerAccount = 10;
  int loginFailuresPerAddress = 100;
  int loginFailureWindowSeconds = 60;

  // Records kept in memory for reads; every write goes to SQLite first.
  std::size_t cacheEntries = 50000;

  // Live sessions kept per account; a new login past this drops the oldest.
  int maxSessionsPerUser = 20;

  // The rooms of the room service running beside this one, as a JSON array (tanksctl rooms);
  // empty: the operators' room listing answers that there is no room service here.
  std::function<std::string()> roomsListing;

  // Plain log lines (start, errors, operator actions). Never receives passwords or tokens.
  std::function<void(const std::string&)> log;
};

}  // namespace accounts
