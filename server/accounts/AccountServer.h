#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/BattleOutcome.h"
#include "server/accounts/AccountServerOptions.h"

namespace accounts {

// The accounts service: HTTP with JSON bodies (an event-driven front, see HttpFront, and a
// pool of workers), records in SQLite or PostgreSQL (see AccountStore). While the database
// cannot be reached every request that needs it gets 503 with Retry-After.
//
// Public routes (clients):
//   GET  /v1/health                      {"status":"ok"}
//   GET  /v1/config                      the "config" record; 404 when there is none
//   POST /v1/signup {"name","password"}  201 {"token","user"}; 409 name taken, also by a name
//                                        that differs only in case or Unicode composition;
//                                        400 bad input (invisible characters included;
//                                        {"error":"password too short"} below 8 characters);
//                                        429 too many sign-ups from the address or overall
//   POST /v1/login  {"name","password"}  200 {"token","user"}; 403 banned (tested before the
//                                        password); 401 wrong password or no such account
//                                        (same body); 429 too many failed attempts from the
//                                        address (for that account, or overall)
//   POST /v1/logout                      ends the session of the bearer token
//   GET  /v1/users/<name>                the caller's own record   (Authorization: Bearer token)
//   PUT  /v1/users/<name>                saves the caller's own record; the stored password and
//                                        groups are kept (a client may add "banned" only); the
//                                        balances, cups and tanks keep their stored values and
//                                        the selection must name an owned or a default tank
//   POST /v1/users/<name>/purchase {"tank"}   buys a tank at its template's price
//   POST /v1/users/<name>/sale {"tank"}       sells an owned tank for silver / 2
//   POST /v1/users/<name>/exchange {"offer"}  gold for silver at offer N of the configuration
//   POST /v1/users/<name>/hero-steps          grants the hero-way steps the cups newly reach
//   POST /v1/users/<name>/ad-reward           the advertisement reward, a few a day
//        (each economy route answers with the whole new record; 409 not enough money or
//        already owned / not owned, 404 unknown tank, 400 bad body or offer, 429 no more
//        rewards today)
//   POST /v1/tickets                     {"ticket","name","expiresAt"}: a room ticket of the
//                                        caller, good for about a minute; 503 without a key
//   GET  /v1/blocked/<device id>         {"blocked": true|false}
// Monitoring:
//   GET  /metrics                        both services' figures in the Prometheus text format;
//                                        see AccountServerOptions::metricsToken for who may
// Operator routes (Authorization: Bearer <admin token>; 403 while no admin token is set):
//   GET|PUT /v1/admin/config
//   GET     /v1/admin/users/<name>
//   POST    /v1/admin/users/<name>/ban | /unban | /revoke      (a ban also ends its sessions)
//   PUT|DELETE /v1/admin/users/<name>/groups/<group>
//   POST    /v1/admin/users/<name>/grant {"currency": "gold"|"silver", "amount": N}
//   GET     /v1/admin/users/<name>/operations
//   POST    /v1/admin/bot-credentials {"name", "days"}   a bot credential for the room service
//   PUT|DELETE /v1/admin/blocked/<device id>
// Every refusal is a 4xx with {"error": "..."} and changes nothing. The "password" member of a
// user record is always "" on the wire and in the stored record; the hash is kept apart.
// Whether a GET /metrics from this address with this Authorization header is answered: always
// from loopback, else only with "Bearer <token>" of a set token.
bool MayScrapeMetrics(const std::string& remoteAddress, const std::string& authorization, const std::string& token);

class AccountServer {
 public:
  explicit AccountServer(AccountServerOptions options);
  ~AccountServer();
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  // Opens the database, seeds the configuration, binds and starts serving. False with a
  // reason in `error` when any of it fails. A service starts at most once; to serve again,
  // make a new AccountServer.
  bool Start(std::string* error);
  // The bound port (useful with port 0); 0 before Start.
  int Port() const;
  // Stops serving and closes the database; safe to call twice.
  void Stop();
  // Pays one player of a battle as the room service reports it (thread-safe); the HTTP status
  // of the outcome (200 paid, 404 no such player, 429 paid a moment ago).
  int PayBattle(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace accounts
