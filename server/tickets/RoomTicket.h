#pragma once
// Room tickets: the accounts service vouches for who a player is, the room service believes
// it. A ticket names one player and expires within a minute; a bot credential names a bot host
// and lasts long. Both are MACs (libsodium crypto_auth, HMAC-SHA-512-256) under a key that only
// the two services hold, over a context string of their own, so neither a session token nor
// anything else signed by the services passes for one.
//
// Text form, as it travels in the room service's Hello: base64url(payload) "." base64url(mac),
// payload = kind:u8 expiresAtMs:i64 (little-endian) name:utf8.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tickets {

inline constexpr std::size_t KEY_BYTES = 32;
using Key = std::array<unsigned char, KEY_BYTES>;

// How long a player's ticket lasts, and a bot credential by default.
inline constexpr std::int64_t PLAYER_TICKET_MS = 60 * 1000;
inline constexpr std::int64_t BOT_CREDENTIAL_MS = 365LL * 24 * 60 * 60 * 1000;
// The longest ticket text the room service reads.
inline constexpr std::size_t MAX_TICKET_CHARS = 256;

enum class Kind : std::uint8_t { Player = 1, Bot = 2 };

struct Ticket {
  Kind kind = Kind::Player;
  std::string name;  // the player's account name, or the bot host's name
  std::int64_t expiresAtMs = 0;
  std::string mac;   // the MAC's bytes, as Verify read them: what tells one ticket from another
};

std::string Issue(const Key& key, const Ticket& ticket);
// The ticket when its MAC holds under `key` and it has not expired at `nowMs`; else none, with
// the reason in `why` ("malformed", "forged", "expired").
std::optional<Ticket> Verify(const Key& key, std::string_view text, std::int64_t nowMs, std::string* why);

// A key file holds the key as 64 hexadecimal digits and must be readable by its owner only
// (mode 0600): false with a reason otherwise.
bool ReadKeyFile(const std::filesystem::path& file, Key* key, std::string* error);
// Reads the key file, or creates it with a fresh random key (mode 0600) when it is missing.
bool LoadOrCreateKeyFile(const std::filesystem::path& file, Key* key, std::string* error);
// Writes a fresh random key to a new file (mode 0600); false when the file exists.
bool CreateKeyFile(const std::filesystem::path& file, Key* key, std::string* error);

std::int64_t NowMs();

}  // namespace tickets
