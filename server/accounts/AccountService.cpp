/*
 * Answers the accounts routes: each request becomes a Reply holding a status and either a JSON
 * body or stored text sent raw. Player routes take the caller from a session token, operator
 * routes compare a digest of the admin token, and records are then read or changed through the
 * store. Money moves through Operate, which runs an economy rule inside a store change and hands
 * over a log entry with it; that log is what the daily limits later count. Open must succeed
 * before any request is served, because it opens the store, loads sessions and catalog, and
 * creates the hasher that Signup and Login use without a test.
 */
#include "server/accounts/AccountService.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/accounts/AdminTokenFile.h"
#include "server/accounts/UserNames.h"
#include "server/metrics/LogLine.h"

namespace accounts {
namespace {

using rules::Json;

// Store key of the one configuration record, shared by seeding, reading and the operator's
// replacement.
constexpr const char* CONFIG_PATH = "config";
// A device id is appended to this, so ids are checked with IsValidKey before the key is built.
constexpr const char* BLOCKED_PREFIX = "security/blockedHardware/";
// One text for an unknown account and for a wrong password, so the answer does not tell which
// names exist.
constexpr const char* WRONG_LOGIN = "wrong name or password";
// A sign-up's password below rules::MIN_PASSWORD_CHARS; the game's client tells it apart.
constexpr const char* SHORT_PASSWORD = "password too short";
// A sign-up's name whose letters come from more than one script; the client tells it apart.
constexpr const char* MIXED_SCRIPTS = "mixed scripts";

// The name goes into the key unescaped, so callers pass either a name that was validated first or
// one taken from a session.
std::string UserPath(const std::string& name) { return "users/" + name; }

// Leaves retryAfterSeconds alone; the throttled paths of Signup and Login set it on the returned
// reply.
Reply Error(int status, const std::string& message) {
  Reply reply;
  reply.status = status;
  reply.body = Json{{"error", message}};
  return reply;
}

// A stored record sent as it is stored. Stored user records never hold a password (the
// service writes "" in its place), so they need no filtering on the way out.
Reply Stored(std::string text) {
  // The text goes out as raw, without being parsed and written again. The status stays at Reply's
  // default, which AdminGrant relies on being 200 when it tests for success.
  Reply reply;
  reply.raw = std::move(text);
  return reply;
}

Reply Ok(Json body, int status = 200) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// The token of an "Authorization: Bearer <token>" header, or empty.
std::string BearerToken(const std::string& header) {
  // The space belongs to the scheme and letter case is ignored. For "BEARER  abc " the seven
  // scheme characters match, the first non-space after them is at 8, the last at 10, and the token
  // is "abc".
  static constexpr std::string_view SCHEME = "bearer ";
  // Also keeps the loop below inside the header; a bare "Bearer " holds no token and gives empty.
  if (header.size() <= SCHEME.size()) return {};
  for (std::size_t i = 0; i < SCHEME.size(); ++i) {
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(header[i])) != SCHEME[i]) return {};
  }
  const auto start = header.find_first_not_of(' ', SCHEME.size());
  if (start == std::string::npos) return {};
  const auto end = header.find_last_not_of(' ');
  return header.substr(start, end - start + 1);
}

// The same hash that session tokens get, used here for the admin token.
std::string DigestHex(const std::string& text) { return SessionStore::HashOf(text); }

// A stored record read back; an object, or null when the stored text is unreadable.
Json ParseStored(const std::string& text) {
  // With exceptions off a syntax error gives a discarded value, turned into null here. Text that
  // parses to something else, such as a number, comes back as it is, so callers that need a record
  // test is_object() and not just for null.
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_discarded() ? Json() : parsed;
}

// A record whose "groups" is missing or not an array counts as being in no group, and entries that
// are not strings are skipped.
bool HasGroup(const Json& record, const char* group) {
  const auto it = record.find("groups");
  if (it == record.end() || !it->is_array()) return false;
  for (const Json& g : *it) {
    if (g.is_string() && g.get_ref<const std::string&>() == group) return true;
  }
  return false;
}

// Reads {"name": string, "password": string} from a body.
std::optional<Reply> ReadCredentials(const std::string& body, int maxDepth, std::string* name,
                                     std::string* password) {
  // As in the other Read helpers, an empty optional means success and a Reply is the refusal to
  // send. The outputs may already be written when the length check refuses, so they count only
  // after success.
  std::string error;
  const auto parsed = rules::ParseObject(body, maxDepth, &error);
  if (!parsed) return Error(400, error);
  const auto n = parsed->find("name");
  const auto p = parsed->find("password");
  if (n == parsed->end() || !n->is_string()) return Error(400, "name must be a string");
  if (p == parsed->end() || !p->is_string()) return Error(400, "password must be a string");
  *name = n->get<std::string>();
  *password = p->get<std::string>();
  // Measured in bytes, not characters, and tested here so that sign-up and login both refuse an
  // oversized password before any hashing.
  if (password->size() > rules::MAX_PASSWORD_BYTES) return Error(400, "password too long");
  return std::nullopt;
}

// The wall clock in Unix milliseconds. Ticket expiry uses it directly; the economy goes through
// EconomyNowMs, which tests can replace.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Unix time has no leap seconds, so now - now % DAY_MS is the start of the current UTC day.
constexpr std::int64_t DAY_MS = 24 * 60 * 60 * 1000;
// The most log entries one AdminOperations answer asks the store for.
constexpr int OPERATIONS_SHOWN = 100;

// The string member `key` of a JSON object body.
std::optional<Reply> ReadString(const std::string& body, int maxDepth, const char* key, std::string* out) {
  std::string error;
  const auto parsed = rules::ParseObject(body, maxDepth, &error);
  if (!parsed) return Error(400, error);
  const auto it = parsed->find(key);
  if (it == parsed->end() || !it->is_string()) return Error(400, std::string(key) + " must be a string");
  *out = it->get<std::string>();
  return std::nullopt;
}

// Accepts JSON integers only: 5 passes, while 5.0 and "5" are refused. The sign and the range that
// make sense are left to the caller or to the economy rule.
std::optional<Reply> ReadInteger(const Json& body, const char* key, std::int64_t* out) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_number_integer()) return Error(400, std::string(key) + " must be a whole number");
  // The parser keeps non-negative integers as unsigned, and one above INT64_MAX would turn
  // negative in the conversion below: 9223372036854775808 would be read as the lowest int64 value.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return Error(400, std::string(key) + " out of range");
  }
  *out = it->get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

// Everything from db_ on is built from store_, so store_ has to be declared ahead of them in the
// class: members are initialised in declaration order. The limiters come from the store by name
// and the database itself is opened later, in Open. The name limiter's window is raised to its
// longest wait, with the defaults max(60, 120) = 120 seconds, so its count is not forgotten while
// a wait is still running.
AccountService::AccountService(const AccountServerOptions& options)
    : options_(options),
      store_(MakeStore(options.dbPath, options.cacheEntries, options.postgres)),
      db_(*store_),
      sessions_(db_, options.maxSessionsPerUser),
      accountBackoff_(db_.Backoff("login-account", options.loginFailuresPerAccount,
                                  std::chrono::seconds(options.loginBackoffBaseSeconds),
                                  std::chrono::seconds(options.loginBackoffMaxSeconds),
                                  std::chrono::seconds(options.loginFailureWindowSeconds))),
      nameBackoff_(db_.Backoff("login-name", options.loginFailuresPerName,
                               std::chrono::seconds(options.loginBackoffBaseSeconds),
                               std::chrono::seconds(options.loginNameBackoffMaxSeconds),
                               std::chrono::seconds(std::max(options.loginFailureWindowSeconds,
                                                             options.loginNameBackoffMaxSeconds)))),
      addressThrottle_(db_.Throttle("login-address", options.loginFailuresPerAddress,
                                    std::chrono::seconds(options.loginFailureWindowSeconds))),
      signupAddressThrottle_(db_.Throttle("signup-address", options.signupsPerAddress,
                                          std::chrono::seconds(options.signupWindowSeconds))),
      signupTotalThrottle_(db_.Throttle("signup-total", options.signupsTotal,
                                        std::chrono::seconds(options.signupWindowSeconds))) {}

// Without a log callback the line is dropped.
void AccountService::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

// The steps depend on each other: libsodium before any digest or hash, the database before the
// sessions and the seed, the hasher at the end. On false, `error` holds the reason and the service
// must not be given requests.
bool AccountService::Open(std::string* error) {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) {
    *error = "libsodium failed to initialise";
    return false;
  }
  if (options_.dbPath.empty()) {
    *error = "no database path given";
    return false;
  }
  // Without a token adminTokenHash_ stays empty, which RefuseAdmin takes as operator routes being
  // switched off.
  if (!options_.adminToken.empty()) {
    if (options_.adminToken.size() < MIN_ADMIN_TOKEN_CHARS) {
      *error = "admin token must be at least 16 characters";
      return false;
    }
    adminTokenHash_ = DigestHex(options_.adminToken);
  }
  if (!db_.Open(options_.dbPath, error, options_.log)) return false;
  // Both steps touch the database, and a failure there is reported through `error` like the others
  // instead of leaving Open as an exception.
  try {
    sessions_.Load();
    if (!SeedConfig(error)) return false;
  } catch (const DatabaseError& e) {
    *error = std::string("database: ") + e.what();
    return false;
  }
  // An explicit assetDir wins; otherwise the seed file's folder is used, so "assets/config.json"
  // gives "assets".
  std::filesystem::path assets = options_.assetDir;
  if (assets.empty() && !options_.seedConfigPath.empty()) {
    assets = std::filesystem::path(options_.seedConfigPath).parent_path();
  }
  // With no folder known the catalog is left unloaded and the start goes on; with a folder, a
  // failed load stops the start.
  if (!assets.empty() && !catalog_.Load(assets, error)) return false;
  if (!assets.empty()) {
    Log(metrics::LogLine("economy_loaded").Add("tanks", static_cast<uint64_t>(catalog_.TankCount()))
            .Add("hero_steps", static_cast<uint64_t>(catalog_.HeroSteps().size())).Add("assets", assets.string()));
  }
  // Cost limits of 0 are passed on as they are and stand for the defaults described in
  // AccountServerOptions.
  hasher_ = std::make_unique<PasswordHasher>(options_.hashOpsLimit, options_.hashMemLimit,
                                             options_.maxConcurrentHashes);
  return true;
}

void AccountService::Close() { db_.Close(); }

bool AccountService::SeedConfig(std::string* error) {
  // A configuration already in the store wins, so editing the seed file later changes nothing for
  // an existing database.
  if (options_.seedConfigPath.empty() || db_.Get(CONFIG_PATH)) return true;
  std::ifstream in(options_.seedConfigPath, std::ios::binary);
  if (!in) {
    *error = "cannot read the default configuration " + options_.seedConfigPath;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string reason;
  // `reason` is filled by whichever step fails: by the parser when there is no object, else by
  // CheckConfigRecord, where an empty text means the record passed.
  const auto config = rules::ParseObject(text.str(), options_.maxJsonDepth, &reason);
  if (config) reason = rules::CheckConfigRecord(*config);
  if (!config || !reason.empty()) {
    *error = "default configuration " + options_.seedConfigPath + ": " + reason;
    return false;
  }
  // An insert and not a Put: another process sharing the database may have stored a configuration
  // since the Get above. That one is then kept, and this process logs no seeding.
  if (db_.InsertIfAbsent(CONFIG_PATH, config->dump())) {
    Log(metrics::LogLine("config_seeded").Add("file", options_.seedConfigPath));
  }
  return true;
}

// Empty both for a header without a bearer token and for a token that belongs to no session.
std::optional<std::string> AccountService::SessionUser(const std::string& authorization) const {
  const std::string token = BearerToken(authorization);
  if (token.empty()) return std::nullopt;
  return sessions_.UserOf(token);
}

// An empty result means the caller is an operator; each Admin method calls this before anything
// else, so a refused caller learns nothing about names or input.
std::optional<Reply> AccountService::RefuseAdmin(const std::string& authorization) const {
  // This test also guards the comparison below, which reads digest.size() bytes from
  // adminTokenHash_ and would run past the end of an empty one.
  if (adminTokenHash_.empty()) return Error(403, "operator endpoints are disabled");
  const std::string token = BearerToken(authorization);
  if (token.empty()) return Error(401, "admin token required");
  const std::string digest = DigestHex(token);
  // Both digests have the same length, so the comparison time says nothing about the token.
  if (sodium_memcmp(digest.data(), adminTokenHash_.data(), digest.size()) != 0) {
    return Error(401, "admin token required");
  }
  return std::nullopt;
}

Reply AccountService::Health() const { return Ok(Json{{"status", "ok"}}); }

Reply AccountService::GetConfig() {
  auto text = db_.Get(CONFIG_PATH);
  if (!text) return Error(404, "no configuration");
  return Stored(std::move(*text));
}

// The checks run from cheap to costly: form of the input, a lookup of the name, the throttles,
// then the hash. A malformed or already taken name therefore uses up none of the sign-up
// allowance.
Reply AccountService::Signup(const std::string& body, const std::string& address) {
  std::string name, password;
  if (auto refused = ReadCredentials(body, options_.maxJsonDepth, &name, &password)) {
    return *refused;
  }
  if (!rules::IsValidNewUserName(name) || HasInvisibleCharacters(name)) {
    return Error(400, "bad name");
  }
  // One alphabet a name: a Latin name with a Cyrillic letter in it imitates another's.
  if (MixesScripts(name)) return Error(400, MIXED_SCRIPTS);
  // Tested ahead of the length check so that an empty password gets its own message.
  if (password.empty()) return Error(400, "empty password");
  if (!rules::IsLongEnoughPassword(password)) return Error(400, SHORT_PASSWORD);
  // Cheap answer for a taken name before paying for a hash; the insert below decides.
  if (db_.Get(UserPath(name))) return Error(409, "name taken");

  // Every attempt that gets this far costs a hash: count it per address and overall. Each
  // limit is checked and counted in one step, so racing sign-ups never pass it together.
  int wait = signupAddressThrottle_->Take(address);
  // Take gives 0 when the attempt is admitted, else the seconds to wait. The overall bucket, with
  // one fixed key, is touched only after the address passed, so an address over its own limit does
  // not eat into the allowance everyone shares.
  if (wait == 0) wait = signupTotalThrottle_->Take("");
  if (wait > 0) {
    Reply reply = Error(429, "too many sign-ups, try later");
    reply.retryAfterSeconds = wait;
    Log(metrics::LogLine("signup_throttled").Add("peer", address).Add("retry_after_s", wait));
    return reply;
  }

  // Nothing is stored yet, so the client can simply retry, though the allowance taken above is not
  // given back.
  const auto hash = hasher_->Hash(password);
  if (!hash) return Error(503, "busy, try again");
  Json record = rules::NewUserRecord(name, NEW_RECORD_VERSION, rules::LocalDate());
  // The registration gift is the service's to give, once, with the new record.
  record["_gold"] = economy::RegistrationGift(Config());
  // The token itself goes only into the answer; the store and the session cache are given its
  // hash.
  const std::string token = SessionStore::NewToken();
  const std::string tokenHash = SessionStore::HashOf(token);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Record, password hash and the first session's token hash are handed over in one call. False is
  // answered as a taken name, which covers another sign-up that got the same name after the lookup
  // above.
  if (!db_.CreateAccount(name, record.dump(), *hash, tokenHash, now)) {
    return Error(409, "name taken");
  }
  // Done only after the account exists, so a lost race leaves no remembered session for a name
  // that belongs to someone else.
  sessions_.Remember(tokenHash, name);
  Log(metrics::LogLine("account_created").Add("peer", address).Add("user", name));
  return Ok(Json{{"token", token}, {"user", rules::ClientView(record)}}, 201);
}

// The order is part of the behaviour: form of the name, throttles, ban, password. Each step that
// refuses ends the request before the later ones cost anything or count anything.
Reply AccountService::Login(const std::string& body, const std::string& address) {
  std::string name, password;
  if (auto refused = ReadCredentials(body, options_.maxJsonDepth, &name, &password)) {
    return *refused;
  }
  // A name that cannot be stored has no account; no password check is needed to say so.
  // A refusal names the account only when it exists: what was typed into the name field of an
  // unknown one may be a password.
  auto refused = [&](const char* reason, bool known) {
    metrics::LogLine line("login_refused");
    line.Add("peer", address).Add("reason", reason);
    if (known) line.Add("user", name);
    Log(line);
  };
  // This path records no failure with any limiter, since no password was tested.
  if (!rules::IsValidUserName(name)) {
    refused("unknown_account", false);
    return Error(401, WRONG_LOGIN);
  }

  // The name's length is bounded, so the pair cannot be confused with another.
  const std::string accountKey = address + '\n' + name;
  const std::string addressKey = address;
  // The longest of the three waits applies: 0, 8 and 3 seconds give 8. While it is above 0 the
  // password is not looked at, so even the right one is refused until the wait is over.
  const int wait = std::max({accountBackoff_->RetryAfter(accountKey),
                             nameBackoff_->RetryAfter(name),
                             addressThrottle_->RetryAfter(addressKey)});
  if (wait > 0) {
    Reply reply = Error(429, "too many failed attempts, try later");
    reply.retryAfterSeconds = wait;
    Log(metrics::LogLine("login_throttled").Add("peer", address).Add("retry_after_s", wait));
    return reply;
  }

  const auto text = db_.Get(UserPath(name));
  // A missing record and an unreadable one both end up as something other than an object, and are
  // treated below as an account that does not exist.
  Json record = text ? ParseStored(*text) : Json();
  // Comes before the password, so a banned account gets 403 whatever was typed, and no failure is
  // counted.
  if (record.is_object() && HasGroup(record, "banned")) {
    refused("banned", true);
    return Error(403, "banned");
  }

  const auto hash = record.is_object() ? db_.PasswordHash(name) : std::nullopt;
  bool accepted = false;
  if (hash) {
    accepted = hasher_->Verify(*hash, password);
  } else {
    // The password is run through a dummy check as well, so that an unknown account does not stand
    // out by a quicker answer.
    hasher_->VerifyDummy(password);
  }
  if (!accepted) {
    // A failure counts against the address with this name, against the name from everywhere, and
    // against the address over all names.
    accountBackoff_->RecordFailure(accountKey);
    if (hash) nameBackoff_->RecordFailure(name);  // only accounts that exist: bounded keys
    addressThrottle_->RecordFailure(addressKey);
    if (hash) refused("wrong_password", true);
    else refused("unknown_account", false);
    return Error(401, WRONG_LOGIN);
  }
  // The address throttle is deliberately not cleared here: otherwise logging in to one account
  // would wipe out the guesses the same address made at others.
  accountBackoff_->RecordSuccess(accountKey);
  nameBackoff_->RecordSuccess(name);
  Log(metrics::LogLine("login").Add("peer", address).Add("user", name));
  const std::string token = sessions_.Open(name);
  return Ok(Json{{"token", token}, {"user", rules::ClientView(std::move(record))}});
}

Reply AccountService::Logout(const std::string& authorization) {
  const std::string token = BearerToken(authorization);
  // A missing token and one that Revoke does not accept get the same answer.
  if (token.empty() || !sessions_.Revoke(token)) return Error(401, "not signed in");
  return Ok(Json{{"ok", true}});
}

Reply AccountService::GetUser(const std::string& name, const std::string& authorization) {
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  // The record is fetched under the requested name together with the session, before it is known
  // whether it is the caller's. The name comparison below must stay ahead of any use of
  // own->second.
  auto own = sessions_.UserAndRecord(BearerToken(authorization), UserPath(name));
  if (!own) return Error(401, "not signed in");
  if (own->first != name) return Error(403, "not your record");
  if (!own->second) return Error(404, "no such user");
  return Stored(std::move(*own->second));
}

Reply AccountService::PutUser(const std::string& name, const std::string& authorization,
                              const std::string& body) {
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  // The record read with the session is where the change starts from.
  const auto own = sessions_.UserAndRecord(BearerToken(authorization), UserPath(name));
  if (!own) return Error(401, "not signed in");
  if (own->first != name) return Error(403, "not your record");
  // The tighter bound for user records, applied before the body is parsed.
  if (body.size() > options_.maxUserRecordBytes) return Error(413, "record too large");
  std::string error;
  auto incoming = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!incoming) return Error(400, error);
  error = rules::CheckUserRecord(*incoming);
  if (!error.empty()) return Error(400, error);
  // The body may leave the name out; when present it must equal the one in the path, so a record
  // cannot be renamed by saving it.
  const auto sentName = incoming->find("name");
  if (sentName != incoming->end() && sentName->get_ref<const std::string&>() != name) {
    return Error(400, "name does not match the record's path");
  }

  bool unreadable = false;
  // own->second is only the starting point. The change works on `current`, which may be newer when
  // the store runs it again, and an empty return means nothing is written.
  const auto stored = db_.ModifyFrom(UserPath(name), own->second, [&](const std::optional<std::string>& current)
                                                                         -> std::optional<std::string> {
    unreadable = false;  // the change may run again (a store retries after a conflict)
    if (!current) return std::nullopt;
    const Json before = ParseStored(*current);
    if (!before.is_object()) {
      unreadable = true;
      return std::nullopt;
    }
    // The stored record is the base and the client's record is merged into it, so a client cannot
    // replace the whole record with what it sent.
    return economy::MergeClientSettings(before, *incoming).dump();
  });
  if (unreadable) return Error(500, "stored record is unreadable");
  if (!stored) return Error(404, "no such user");
  return Stored(*stored);
}

Reply AccountService::IsBlocked(const std::string& deviceId) {
  // The id becomes part of a store key, so its form and length are checked before the lookup. No
  // session is asked for.
  if (!rules::IsValidKey(deviceId, rules::MAX_DEVICE_ID_CHARS)) return Error(400, "bad device id");
  // Presence alone blocks: a stored false or 0 blocks as well.
  const bool blocked = db_.Get(BLOCKED_PREFIX + deviceId).has_value();
  return Ok(Json{{"blocked", blocked}});
}

// A missing or unreadable configuration becomes an empty object, so the economy rules can look up
// members without meeting null. It is read again on each call, so an operator's change applies
// from the next request.
Json AccountService::Config() {
  const auto text = db_.Get(CONFIG_PATH);
  Json config = text ? ParseStored(*text) : Json();
  return config.is_object() ? config : Json::object();
}

// Empty means the caller owns `name`. The record is not looked up here, so asking for someone
// else's name gets 403 whether or not that account exists.
std::optional<Reply> AccountService::RefuseCaller(const std::string& name,
                                                  const std::string& authorization) const {
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  const auto caller = SessionUser(authorization);
  if (!caller) return Error(401, "not signed in");
  if (*caller != name) return Error(403, "not your record");
  return std::nullopt;
}

std::int64_t AccountService::EconomyNowMs() const { return options_.clock ? options_.clock() : NowMs(); }

// Callers must have validated the name and the caller's right to it. The rule edits the parsed
// record in place and its Outcome picks the ending: refused, unchanged, or changed and logged
// under `kind`. The rule may run more than once, so it must have no effects beyond the record it
// is given.
Reply AccountService::Operate(const std::string& name, const std::string& kind, const Rule& rule) {
  std::optional<Reply> refused;
  const auto stored = db_.ModifyLogged(
      UserPath(name),
      [&](const std::optional<std::string>& current, const AccountStore::OperationCount& count,
          AccountStore::Operation* operation) -> std::optional<std::string> {
        refused.reset();  // the writer may run the change again after a failed batch
        if (!current) {
          refused = Error(404, "no such user");
          return std::nullopt;
        }
        Json record = ParseStored(*current);
        if (!record.is_object()) {
          refused = Error(500, "stored record is unreadable");
          return std::nullopt;
        }
        // The rule sees the record the store hands over for this change, not a copy read earlier,
        // so a balance is tested and reduced on the same data.
        const economy::Outcome outcome = rule(record, count);
        if (!outcome.ok()) {
          refused = Error(outcome.status, outcome.error);
          return std::nullopt;
        }
        // No operation is filled in on this path either, so a call that changed nothing does not
        // count towards a daily limit.
        if (!outcome.changed) return std::nullopt;  // answered with the stored record as it is
        *operation = AccountStore::Operation{EconomyNowMs(), name, kind, outcome.detail};
        return record.dump();
      });
  // Must be tested before `stored`: a change that returns nothing still gives back the stored text
  // when the record exists, so a refusal would otherwise look like success.
  if (refused) return *refused;
  if (!stored) return Error(404, "no such user");
  return Stored(*stored);
}

Reply AccountService::Purchase(const std::string& name, const std::string& authorization,
                               const std::string& body) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  std::string tank;
  if (auto refused = ReadString(body, options_.maxJsonDepth, "tank", &tank)) return *refused;
  // The body names only the tank; its price comes from the catalog, so a client has no say in what
  // it pays.
  return Operate(name, "purchase", [&](Json& record, const AccountStore::OperationCount&) {
    return economy::Purchase(record, catalog_, tank);
  });
}

Reply AccountService::Sale(const std::string& name, const std::string& authorization,
                           const std::string& body) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  std::string tank;
  if (auto refused = ReadString(body, options_.maxJsonDepth, "tank", &tank)) return *refused;
  return Operate(name, "sale", [&](Json& record, const AccountStore::OperationCount&) {
    return economy::Sale(record, catalog_, tank);
  });
}

Reply AccountService::Exchange(const std::string& name, const std::string& authorization,
                               const std::string& body) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  std::string error;
  const auto parsed = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!parsed) return Error(400, error);
  std::int64_t offer = 0;
  if (auto refused = ReadInteger(*parsed, "offer", &offer)) return *refused;
  // Read once before the change, so that a repeated run of the rule works with the same offers.
  const Json config = Config();
  return Operate(name, "exchange", [&](Json& record, const AccountStore::OperationCount&) {
    // ReadInteger lets negative and very large numbers through, so judging whether the offer
    // exists is left to this rule.
    return economy::Exchange(record, config, offer);
  });
}

Reply AccountService::ClaimHeroSteps(const std::string& name, const std::string& authorization) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  // Takes no body: the steps follow from the stored record and the catalog alone, not from a claim
  // of the client.
  return Operate(name, "hero-steps", [&](Json& record, const AccountStore::OperationCount&) {
    return economy::ClaimHeroSteps(record, catalog_);
  });
}

Reply AccountService::AdReward(const std::string& name, const std::string& authorization) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  const Json config = Config();
  // Taken once outside the rule, so that a repeated run counts the same day even across midnight.
  const std::int64_t now = EconomyNowMs();
  return Operate(name, "ad-reward", [&](Json& record, const AccountStore::OperationCount& count) {
    // Counts the rewards logged since UTC midnight. With now = 90000000, now % DAY_MS is 3600000,
    // so counting starts at 86400000, the beginning of the second day of Unix time.
    const int today = count("ad-reward", now - now % DAY_MS);
    return economy::AdReward(record, config, today, options_.adRewardsPerDay);
  });
}

Reply AccountService::ReportBattle(const std::string& name, const std::string& authorization,
                                   const std::string& body) {
  if (auto refused = RefuseCaller(name, authorization)) return *refused;
  // Unless the option is set, a player's own report is refused before its body is read, and
  // battles are paid through PayBattle alone.
  if (!options_.acceptClientBattleResults) return Error(403, "battles are paid by the room service");
  std::string error;
  const auto parsed = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!parsed) return Error(400, error);
  std::int64_t silver = 0;
  if (auto refused = ReadInteger(*parsed, "silver", &silver)) return *refused;
  const auto won = parsed->find("won");
  if (won == parsed->end() || !won->is_boolean()) return Error(400, "won must be true or false");
  // A level battle says so beside "won": false.
  const auto draw = parsed->find("draw");
  if (draw != parsed->end() && !draw->is_boolean()) return Error(400, "draw must be true or false");
  // "draw" is optional: {"won": false} alone is a loss, and with "draw": true it is a level
  // battle.
  const bool level = draw != parsed->end() && draw->get<bool>();
  if (level && won->get<bool>()) return Error(400, "a battle is not won and drawn at once");
  // From here the report takes the same path as one from the room service, so the same limits on
  // silver and battles apply.
  return PayBattle(name, silver,
                   level ? protocol::BattleOutcome::Draw
                         : won->get<bool>() ? protocol::BattleOutcome::Won : protocol::BattleOutcome::Lost);
}

// Checks no authorization: whoever calls this vouches for the result, be it ReportBattle after its
// own checks or the room service.
Reply AccountService::PayBattle(const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  const Json config = Config();
  const std::int64_t now = EconomyNowMs();
  return Operate(name, "battle", [&](Json& record, const AccountStore::OperationCount& count) {
    // Two counts over the same log: battles paid within the last MIN_BATTLE_MS, to catch a payment
    // a moment ago, and those paid since UTC midnight, measured against battlesPaidPerDay.
    return economy::BattlePayout(record, config, silver, outcome, count("battle", now - economy::MIN_BATTLE_MS),
                                 count("battle", now - now % DAY_MS), options_.battlesPaidPerDay);
  });
}

Reply AccountService::IssueTicket(const std::string& authorization) {
  // The ticket's name comes from the session and not from the request, so a player cannot get a
  // ticket for someone else.
  const auto caller = SessionUser(authorization);
  if (!caller) return Error(401, "not signed in");
  if (!options_.ticketKey) return Error(503, "this service issues no room tickets");
  // A banned account gets no ticket either.
  const auto text = db_.Get(UserPath(*caller));
  const Json record = text ? ParseStored(*text) : Json();
  if (!record.is_object()) return Error(404, "no such user");
  if (HasGroup(record, "banned")) return Error(403, "banned");
  // Uses the wall clock and not EconomyNowMs, so a clock set for the economy does not shift a
  // ticket's expiry.
  const tickets::Ticket ticket{tickets::Kind::Player, *caller, NowMs() + tickets::PLAYER_TICKET_MS};
  return Ok(Json{{"ticket", tickets::Issue(*options_.ticketKey, ticket)},
                 {"name", ticket.name},
                 {"expiresAt", ticket.expiresAtMs}});
}

// The name has to be well formed but no account is looked up for it, so a bot needs none.
Reply AccountService::AdminBotCredential(const std::string& authorization, const std::string& body) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!options_.ticketKey) return Error(503, "this service has no ticket key");
  std::string error;
  const auto parsed = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!parsed) return Error(400, error);
  const auto name = parsed->find("name");
  if (name == parsed->end() || !name->is_string() || !rules::IsValidUserName(name->get<std::string>())) {
    return Error(400, "name must be a valid name");
  }
  // Validity when the body leaves "days" out.
  std::int64_t days = 365;
  if (parsed->contains("days")) {
    if (auto refused = ReadInteger(*parsed, "days", &days)) return *refused;
    // The upper bound also keeps the multiplication below far from overflow: 3650 days are
    // 315360000000 milliseconds.
    if (days < 1 || days > 3650) return Error(400, "days must be 1 to 3650");
  }
  const tickets::Ticket ticket{tickets::Kind::Bot, name->get<std::string>(), NowMs() + days * DAY_MS};
  // Name and duration are logged; the credential itself must stay out of the log.
  Log(metrics::LogLine("operator_bot_credential").Add("name", ticket.name).Add("days", days));
  return Ok(Json{{"credential", tickets::Issue(*options_.ticketKey, ticket)},
                 {"name", ticket.name},
                 {"expiresAt", ticket.expiresAtMs}});
}

Reply AccountService::AdminGrant(const std::string& authorization, const std::string& name,
                                 const std::string& body) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  std::string error;
  const auto parsed = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!parsed) return Error(400, error);
  const auto currency = parsed->find("currency");
  if (currency == parsed->end() || !currency->is_string()) return Error(400, "currency must be a string");
  std::int64_t amount = 0;
  if (auto refused = ReadInteger(*parsed, "amount", &amount)) return *refused;
  // Going through Operate puts the grant into the player's operation log, where AdminOperations
  // shows it. Currency name and amount are judged by the rule, not here.
  Reply reply = Operate(name, "grant", [&](Json& record, const AccountStore::OperationCount&) {
    return economy::Grant(record, currency->get<std::string>(), amount);
  });
  // Refused grants are not logged as operator actions.
  if (reply.status == 200) {
    Log(metrics::LogLine("operator_grant").Add("user", name).Add("currency", currency->get<std::string>())
            .Add("amount", static_cast<int64_t>(amount)));
  }
  return reply;
}

Reply AccountService::AdminOperations(const std::string& authorization, const std::string& name) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  Json list = Json::array();
  for (const auto& op : db_.Operations(name, OPERATIONS_SHOWN)) {
    // A detail that cannot be parsed shows as null, so one bad entry does not spoil the list.
    Json detail = ParseStored(op.detail);
    list.push_back(Json{{"at", op.at}, {"kind", op.kind}, {"detail", std::move(detail)}});
  }
  return Ok(Json{{"name", name}, {"operations", std::move(list)}});
}

Reply AccountService::AdminGetConfig(const std::string& authorization) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  return GetConfig();
}

Reply AccountService::AdminRooms(const std::string& authorization) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!options_.roomsListing) return Error(404, "no room service runs beside this accounts service");
  Reply reply;
  // The callback delivers finished JSON text, which is passed on without being parsed.
  reply.raw = options_.roomsListing();
  return reply;
}

Reply AccountService::AdminPutConfig(const std::string& authorization, const std::string& body) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  std::string error;
  const auto config = rules::ParseObject(body, options_.maxJsonDepth, &error);
  if (!config) return Error(400, error);
  // The same check the seed file goes through, so a configuration stored by either way has passed
  // it.
  error = rules::CheckConfigRecord(*config);
  if (!error.empty()) return Error(400, error);
  // Replaces the whole configuration; members missing from the body are not carried over from the
  // old one.
  db_.Put(CONFIG_PATH, config->dump());
  Log(metrics::LogLine("operator_set_config"));
  return Ok(*config);
}

Reply AccountService::AdminGetUser(const std::string& authorization, const std::string& name) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  const auto text = db_.Get(UserPath(name));
  if (!text) return Error(404, "no such user");
  return Ok(rules::ClientView(ParseStored(*text)));
}

// Adding a group the player has, or removing one they lack, writes nothing and still answers with
// the record, so repeating a request does no harm.
Reply AccountService::AdminSetGroup(const std::string& authorization, const std::string& name,
                                    const std::string& group, bool member) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  if (!rules::IsValidKey(group, rules::MAX_GROUP_CHARS)) return Error(400, "bad group");
  bool unreadable = false;
  const auto stored = db_.Modify(UserPath(name), [&](const std::optional<std::string>& current)
                                                     -> std::optional<std::string> {
    if (!current) return std::nullopt;
    Json record = ParseStored(*current);
    if (!record.is_object()) {
      unreadable = true;
      return std::nullopt;
    }
    const bool changed = member ? rules::AddGroup(record, group) : rules::RemoveGroup(record, group);
    if (!changed) return std::nullopt;
    return record.dump();
  });
  // Comes before the test of `stored`, which holds the old text whenever the record exists but the
  // change wrote nothing.
  if (unreadable) return Error(500, "stored record is unreadable");
  if (!stored) return Error(404, "no such user");
  Log(metrics::LogLine(member ? "operator_group_added" : "operator_group_removed").Add("user", name).Add("group", group));
  // A ban also ends the sessions the player already has, not only the next login.
  if (member && group == "banned") {
    // Runs after the ban is stored, so a login that reads the record from then on is refused. It
    // also runs when the player was banned already, so repeating the ban ends sessions that are
    // still open.
    Log(metrics::LogLine("sessions_revoked").Add("user", name).Add("count", sessions_.RevokeAll(name)).Add("reason", "banned"));
  }
  return Ok(rules::ClientView(ParseStored(*stored)));
}

Reply AccountService::AdminRevoke(const std::string& authorization, const std::string& name) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidUserName(name)) return Error(400, "bad name");
  // Ends sessions only: the password and the groups stay, so the player can log in again.
  const int count = sessions_.RevokeAll(name);
  Log(metrics::LogLine("sessions_revoked").Add("user", name).Add("count", count).Add("reason", "operator"));
  return Ok(Json{{"revoked", count}});
}

Reply AccountService::AdminSetBlocked(const std::string& authorization,
                                      const std::string& deviceId, bool blocked,
                                      const std::string& body) {
  if (auto refused = RefuseAdmin(authorization)) return *refused;
  if (!rules::IsValidKey(deviceId, rules::MAX_DEVICE_ID_CHARS)) return Error(400, "bad device id");
  if (blocked) {
    // An empty or blank body stores true. Any other JSON value is stored in its place, for example
    // a note on the reason.
    Json value = true;
    if (body.find_first_not_of(" \t\r\n") != std::string::npos) {
      std::string error;
      auto parsed = rules::ParseValue(body, options_.maxJsonDepth, &error);
      if (!parsed) return Error(400, error);
      value = std::move(*parsed);
    }
    db_.Put(BLOCKED_PREFIX + deviceId, value.dump());
  } else {
    // Unblocking has to remove the entry, because IsBlocked looks only at whether one exists.
    db_.Remove(BLOCKED_PREFIX + deviceId);
  }
  Log(metrics::LogLine(blocked ? "operator_device_blocked" : "operator_device_unblocked").Add("device", deviceId));
  return Ok(Json{{"blocked", blocked}});
}

}  // namespace accounts
