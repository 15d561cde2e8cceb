/*
 * Issues random session tokens and maps them back to user names, handling only a token's hash once
 * it is issued. Load must run first, because it sets shared_, on which the other methods branch.
 * With a shared database each call goes straight to it and users_ stays unused; otherwise users_
 * mirrors the sessions and answers lookups from memory. In that mode writers take writeOrder_
 * before mutex_, so database and memory change in the same order, while lookups wait only for the
 * short memory update.
 */
#include "server/accounts/SessionStore.h"

#include <sodium.h>

#include <chrono>
#include <mutex>

#include "server/accounts/AccountStore.h"

namespace accounts {
namespace {

// 32 bytes encode to (32 * 4 + 2) / 3 = 43 characters: 40 for the first 30 bytes and 3 for the
// last 2.
constexpr std::size_t TOKEN_BYTES = 32;
// Base64url without padding of TOKEN_BYTES.
constexpr std::size_t TOKEN_CHARS = (TOKEN_BYTES * 4 + 2) / 3;

// A cheap test of length and alphabet that spares malformed input the hashing and the lookup.
bool LooksLikeToken(const std::string& token) {
  if (token.size() != TOKEN_CHARS) return false;
  for (const char c : token) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// A limit below 1 is raised to 1, so 0 still allows one session.
SessionStore::SessionStore(AccountStore& db, int maxPerUser)
    : db_(db), maxPerUser_(maxPerUser < 1 ? 1 : maxPerUser) {}

void SessionStore::Load() {
  shared_ = db_.Shared();
  if (shared_) return;
  auto all = db_.AllSessions();
  std::unique_lock lock(mutex_);
  users_.clear();
  for (auto& [hash, name] : all) users_.emplace(std::move(hash), std::move(name));
}

std::string SessionStore::NewToken() {
  unsigned char bytes[TOKEN_BYTES];
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(TOKEN_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes, sizeof bytes);
  return text;
}

// Unkeyed and therefore repeatable: the same token gives the same hex text, which serves as the
// lookup key.
std::string SessionStore::HashOf(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[crypto_generichash_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string SessionStore::Open(const std::string& name) {
  std::string token = NewToken();
  const std::string hash = HashOf(token);
  if (shared_) {
    db_.AddSession(hash, name, NowMs(), maxPerUser_);
    return token;
  }
  // Held across the database call and the memory update; otherwise a concurrent RevokeAll could
  // finish in between and this session would return to memory after its row was gone.
  std::lock_guard order(writeOrder_);
  const auto dropped = db_.AddSession(hash, name, NowMs(), maxPerUser_);
  std::unique_lock lock(mutex_);
  users_[hash] = name;
  for (const std::string& old : dropped) users_.erase(old);
  return token;
}

// Changes memory only and writes nothing to the database.
void SessionStore::Remember(const std::string& tokenHash, const std::string& name) {
  if (shared_) return;
  std::lock_guard order(writeOrder_);
  std::unique_lock lock(mutex_);
  // A new account replaces any sessions left under its name.
  std::erase_if(users_, [&](const auto& entry) { return entry.second == name; });
  users_[tokenHash] = name;
}

std::optional<std::string> SessionStore::UserOf(const std::string& token) const {
  if (!LooksLikeToken(token)) return std::nullopt;
  const std::string hash = HashOf(token);
  if (shared_) return db_.SessionName(hash);
  std::shared_lock lock(mutex_);
  const auto it = users_.find(hash);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

// An empty outer result means no such session; an empty inner one means the session exists but the
// path has no record.
std::optional<std::pair<std::string, std::optional<std::string>>> SessionStore::UserAndRecord(
    const std::string& token, const std::string& path) const {
  if (!shared_) {
    auto name = UserOf(token);
    if (!name) return std::nullopt;
    return std::make_pair(std::move(*name), db_.Get(path));
  }
  if (!LooksLikeToken(token)) return std::nullopt;
  auto [name, record] = db_.SessionAndGet(HashOf(token), path);
  if (!name) return std::nullopt;
  return std::make_pair(std::move(*name), std::move(record));
}

bool SessionStore::Revoke(const std::string& token) {
  if (!LooksLikeToken(token)) return false;
  const std::string hash = HashOf(token);
  if (shared_) return db_.RemoveSession(hash);
  std::lock_guard order(writeOrder_);
  const bool removed = db_.RemoveSession(hash);
  std::unique_lock lock(mutex_);
  // Memory is cleared even when the database held no such session; the result reports what the
  // database removed.
  users_.erase(hash);
  return removed;
}

int SessionStore::RevokeAll(const std::string& name) {
  if (shared_) return static_cast<int>(db_.RemoveSessions(name).size());
  std::lock_guard order(writeOrder_);
  const auto removed = db_.RemoveSessions(name);
  std::unique_lock lock(mutex_);
  for (const std::string& hash : removed) users_.erase(hash);
  // Also anything that reached memory without the database (none expected).
  std::erase_if(users_, [&](const auto& entry) { return entry.second == name; });
  // Counts the sessions the database removed, not the entries erased from memory.
  return static_cast<int>(removed.size());
}

}  // namespace accounts
