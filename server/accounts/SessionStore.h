#pragma once

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace accounts {

class AccountStore;

// Session tokens: 256 random bits sent to the client once; only their BLAKE2b hash is kept,
// in the database (so sessions survive a restart) and, with a store only this process writes,
// in memory (so checking a token costs no query). Revoking removes both. With a shared store
// every check asks the database, so a session another process ended is ended here too.
class SessionStore {
 public:
  SessionStore(AccountStore& db, int maxPerUser);

  // Loads the stored sessions; call once after the database opened.
  void Load();

  // A fresh random token and its hash.
  static std::string NewToken();
  static std::string HashOf(const std::string& token);

  // Opens a session for the name; returns the token.
  std::string Open(const std::string& name);
  // Makes a session written by AccountDatabase::CreateAccount known.
  void Remember(const std::string& tokenHash, const std::string& name);
  // The name a token belongs to, or none for a missing, malformed, forged or revoked token.
  std::optional<std::string> UserOf(const std::string& token) const;
  // UserOf and the record at `path` (for a caller's own record): one query on a shared store.
  std::optional<std::pair<std::string, std::optional<std::string>>> UserAndRecord(const std::string& token,
                                                                                  const std::string& path) const;
  bool Revoke(const std::string& token);
  // Ends every session of the name; returns how many there were.
  int RevokeAll(const std::string& name);

 private:
  AccountStore& db_;
  bool shared_ = false;  // set by Load
  int maxPerUser_;
  // Held across a database change and the matching memory change, so that a revocation
  // racing a login cannot leave a session in memory that the database no longer has.
  std::mutex writeOrder_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::string> users_;  // token hash -> name
};

}  // namespace accounts
