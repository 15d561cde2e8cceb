#pragma once

#include <memory>
#include <string>

#include "server/accounts/AccountDatabase.h"
#include "server/accounts/AccountServerOptions.h"
#include "server/accounts/LoginThrottle.h"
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

  Reply Health() const;
  Reply GetConfig();
  Reply Signup(const std::string& body);
  Reply Login(const std::string& body, const std::string& address);
  Reply Logout(const std::string& authorization);
  Reply GetUser(const std::string& name, const std::string& authorization);
  Reply PutUser(const std::string& name, const std::string& authorization, const std::string& body);
  Reply IsBlocked(const std::string& deviceId);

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

 private:
  void Log(const std::string& line) const;
  // The name a bearer token belongs to, or none.
  std::optional<std::string> SessionUser(const std::string& authorization) const;
  // An error reply unless the header carries the admin token.
  std::optional<Reply> RefuseAdmin(const std::string& authorization) const;
  bool SeedConfig(std::string* error);

  AccountServerOptions options_;
  std::string adminTokenHash_;
  AccountDatabase db_;
  SessionStore sessions_;
  std::unique_ptr<PasswordHasher> hasher_;
  LoginThrottle accountThrottle_;
  LoginThrottle addressThrottle_;
};

}  // namespace accounts
