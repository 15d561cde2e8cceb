#pragma once

#include <functional>
#include <memory>
#include <string>

#include "protocol/BattleOutcome.h"
#include "server/accounts/AccountStore.h"
#include "server/accounts/AccountServerOptions.h"
#include "server/accounts/Economy.h"
#include "server/accounts/PasswordHasher.h"
#include "server/accounts/RecordRules.h"
#include "server/accounts/SessionStore.h"

namespace accounts {

// The answer to one request: an HTTP status and a JSON body ({"error": "..."} for refusals).
struct Reply {
  int status = 200;
  rules::Json body = rules::Json::object();
  std::string raw;            // when set, sent as the body instead of `body` (stored JSON text)
  int retryAfterSeconds = 0;  // sent as Retry-After when positive
};

// What the accounts service does, apart from HTTP: each operation takes the request's parts
// (path parameters, the Authorization header, the body, the client address) and answers with
// a Reply. Safe to call from many threads at once.
class AccountService {
 public:
  explicit AccountService(const AccountServerOptions& options);

  // Opens the database, loads sessions and seeds "config" when it is empty.
  bool Open(std::string* error);
  void Close();
  // Where the database's reads and writes are timed (see AccountStore::Measure).
  void MeasureDatabase(metrics::Histogram* reads, metrics::Histogram* writes) { db_.Measure(reads, writes); }
  void MeasureMemory(metrics::Counter* hits, metrics::Counter* misses) { db_.MeasureMemory(hits, misses); }

  Reply Health() const;
  Reply GetConfig();
  Reply Signup(const std::string& body, const std::string& address);
  Reply Login(const std::string& body, const std::string& address);
  Reply Logout(const std::string& authorization);
  Reply GetUser(const std::string& name, const std::string& authorization);
  Reply PutUser(const std::string& name, const std::string& authorization, const std::string& body);
  Reply IsBlocked(const std::string& deviceId);

  // The economy: each is one transaction on the caller's own record and answers with the
  // whole new record (refusals change nothing). Bodies: {"tank": T} for a purchase and a
  // sale, {"offer": N} for an exchange, none for the hero way and the advertisement reward.
  Reply Purchase(const std::string& name, const std::string& authorization, const std::string& body);
  Reply Sale(const std::string& name, const std::string& authorization, const std::string& body);
  Reply Exchange(const std::string& name, const std::string& authorization, const std::string& body);
  Reply ClaimHeroSteps(const std::string& name, const std::string& authorization);
  Reply AdReward(const std::string& name, const std::string& authorization);
  // A battle's result as the player's own client reports it: refused (403) unless the options
  // accept client results.
  Reply ReportBattle(const std::string& name, const std::string& authorization, const std::string& body);
  // A battle's pay as the room service reports it for one player of the room.
  Reply PayBattle(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome);
  // A room ticket for the caller: {"ticket", "name", "expiresAt"} (Unix milliseconds).
  Reply IssueTicket(const std::string& authorization);

  // Operator operations; every one first checks the admin token.
  Reply AdminGetConfig(const std::string& authorization);
  // The room service's rooms (options.roomsListing), for operators.
  Reply AdminRooms(const std::string& authorization);
  Reply AdminPutConfig(const std::string& authorization, const std::string& body);
  Reply AdminGetUser(const std::string& authorization, const std::string& name);
  Reply AdminSetGroup(const std::string& authorization, const std::string& name,
                      const std::string& group, bool member);
  Reply AdminRevoke(const std::string& authorization, const std::string& name);
  // Blocking stores the body's JSON value (true when the body is empty) at the device's path;
  // whatever the value, its presence blocks.
  Reply AdminSetBlocked(const std::string& authorization, const std::string& deviceId, bool blocked,
                        const std::string& body = "");
  // {"currency": "gold"|"silver", "amount": N}: adds (or takes, when negative) a balance and
  // logs it as an operation.
  Reply AdminGrant(const std::string& authorization, const std::string& name, const std::string& body);
  // The player's latest operations, newest first.
  Reply AdminOperations(const std::string& authorization, const std::string& name);
  // {"name": bot host name, "days": N (default 365)}: a bot credential for the room service.
  Reply AdminBotCredential(const std::string& authorization, const std::string& body);

 private:
  void Log(const std::string& line) const;
  // The name a bearer token belongs to, or none.
  std::optional<std::string> SessionUser(const std::string& authorization) const;
  // An error reply unless the header carries the admin token.
  std::optional<Reply> RefuseAdmin(const std::string& authorization) const;
  bool SeedConfig(std::string* error);
  // The stored configuration, or an empty object.
  rules::Json Config();
  // Runs `rule` on the stored record of `name` in one transaction and logs it as `kind`.
  using Rule = std::function<economy::Outcome(rules::Json& record, const AccountStore::OperationCount&)>;
  Reply Operate(const std::string& name, const std::string& kind, const Rule& rule);
  // Now by the options' clock: when operations happen and what the daily limits count.
  std::int64_t EconomyNowMs() const;
  // The caller's name when it may change the record of `name`, else the refusal.
  std::optional<Reply> RefuseCaller(const std::string& name, const std::string& authorization) const;

  AccountServerOptions options_;
  std::string adminTokenHash_;
  std::unique_ptr<AccountStore> store_;  // SQLite or PostgreSQL, as options.dbPath says
  AccountStore& db_;
  economy::Catalog catalog_;
  SessionStore sessions_;
  std::unique_ptr<PasswordHasher> hasher_;
  // In memory, or in the database when several processes share it.
  std::unique_ptr<AttemptLimit> accountBackoff_;  // keyed by address and account name
  std::unique_ptr<AttemptLimit> nameBackoff_;     // keyed by account name, all addresses
  std::unique_ptr<AttemptLimit> addressThrottle_;
  std::unique_ptr<AttemptLimit> signupAddressThrottle_;
  std::unique_ptr<AttemptLimit> signupTotalThrottle_;
};

}  // namespace accounts
