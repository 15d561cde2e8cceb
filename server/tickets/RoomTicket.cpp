/*
 * Packs a kind, an expiry and a name into text that carries a MAC, checks such text and unpacks it
 * again, and reads or makes the key file behind that MAC. Issue and Verify mirror each other: both
 * run the MAC over the bytes Signed builds, so a change of layout in one must be made in the
 * other. Key and current time come from the caller, and no ticket is remembered between calls.
 */
#include "server/tickets/RoomTicket.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace tickets {
namespace {

// What the MAC covers besides the payload: a ticket is good for joining rooms and nothing else.
constexpr std::string_view CONTEXT = "tanks room ticket v1";
constexpr int BASE64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// sodium_base64_encoded_len counts the terminating zero, so the string starts too long and is cut
// at that zero: a 32-byte MAC asks for 44 characters and keeps 43.
std::string ToBase64(const unsigned char* data, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, BASE64), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, BASE64);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the whole text counts as decoded only when end reaches its last character.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end, BASE64) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::vector<unsigned char> Signed(const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> message(CONTEXT.begin(), CONTEXT.end());
  // The zero byte marks where the context stops and the payload starts.
  message.push_back(0);
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

// sodium_init returns 1 when it has already run, so repeated calls count as success.
bool EnsureSodium() { return sodium_init() >= 0; }

}  // namespace

// Wall-clock time, because an expiry is compared in another process, whose steady clock need not
// share a zero point.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The name is not checked here, but Verify refuses an empty one and any text over
// MAX_TICKET_CHARS. Of 256 characters the dot and MAC take 44, leaving 212 for a payload of 159
// bytes, hence a name of at most 150.
std::string Issue(const Key& key, const Ticket& ticket) {
  EnsureSodium();
  std::vector<unsigned char> payload;
  payload.push_back(static_cast<unsigned char>(ticket.kind));
  const auto expires = static_cast<std::uint64_t>(ticket.expiresAtMs);
  // Shifting fixes the byte order whatever the host's: 60000 (0xEA60) is stored as 60 EA, then six
  // zeros.
  for (int i = 0; i < 8; ++i) payload.push_back(static_cast<unsigned char>(expires >> (8 * i)));
  payload.insert(payload.end(), ticket.name.begin(), ticket.name.end());
  const std::vector<unsigned char> message = Signed(payload);
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, message.data(), message.size(), key.data());
  return ToBase64(payload.data(), payload.size()) + "." + ToBase64(mac, sizeof mac);
}

std::optional<Ticket> Verify(const Key& key, std::string_view text, std::int64_t nowMs, std::string* why) {
  EnsureSodium();
  const auto dot = text.find('.');
  if (text.size() > MAX_TICKET_CHARS || dot == std::string_view::npos) {
    *why = "malformed";
    return std::nullopt;
  }
  const auto payload = FromBase64(text.substr(0, dot));
  const auto mac = FromBase64(text.substr(dot + 1));
  // Nine bytes are the kind and the expiry. The MAC's length must be exact because
  // crypto_auth_verify takes no size for it.
  if (!payload || !mac || payload->size() < 9 || mac->size() != crypto_auth_BYTES) {
    *why = "malformed";
    return std::nullopt;
  }
  const std::vector<unsigned char> message = Signed(*payload);
  // Checked before any payload field is interpreted, and compared in constant time.
  if (crypto_auth_verify(mac->data(), message.data(), message.size(), key.data()) != 0) {
    *why = "forged";
    return std::nullopt;
  }
  Ticket ticket;
  const unsigned char kind = (*payload)[0];
  if (kind != static_cast<unsigned char>(Kind::Player) && kind != static_cast<unsigned char>(Kind::Bot)) {
    *why = "malformed";
    return std::nullopt;
  }
  ticket.kind = static_cast<Kind>(kind);
  std::uint64_t expires = 0;
  for (int i = 0; i < 8; ++i) expires |= static_cast<std::uint64_t>((*payload)[1 + i]) << (8 * i);
  ticket.expiresAtMs = static_cast<std::int64_t>(expires);
  ticket.name.assign(payload->begin() + 9, payload->end());
  ticket.mac.assign(mac->begin(), mac->end());
  if (ticket.name.empty()) {
    *why = "malformed";
    return std::nullopt;
  }
  // The expiry instant itself is too late: a ticket expiring at 60000 passes at 59999 and fails at
  // 60000.
  if (nowMs >= ticket.expiresAtMs) {
    *why = "expired";
    return std::nullopt;
  }
  return ticket;
}

bool ReadKeyFile(const std::filesystem::path& file, Key* key, std::string* error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = "cannot open ticket key file " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Inspects the opened descriptor, not the path, so the file checked is the one read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ::close(fd);
    *error = "ticket key file " + file.string() + " must be a regular file only its owner can read (chmod 600)";
    return false;
  }
  char text[256];
  ssize_t n = 0;
  do {
    n = ::read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  // A failed read counts as empty text and ends in the digits error below.
  std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  std::size_t decoded = 0;
  if (!EnsureSodium() || length != 2 * KEY_BYTES ||
      sodium_hex2bin(key->data(), key->size(), text, length, nullptr, &decoded, nullptr) != 0 ||
      decoded != KEY_BYTES) {
    *error = "ticket key file " + file.string() + " must hold 64 hexadecimal digits";
    return false;
  }
  return true;
}

bool CreateKeyFile(const std::filesystem::path& file, Key* key, std::string* error) {
  if (!EnsureSodium()) {
    *error = "libsodium failed to initialise";
    return false;
  }
  // O_EXCL makes an existing file an error, so a key already in use is never overwritten.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = "cannot create ticket key file " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  randombytes_buf(key->data(), key->size());
  char hex[2 * KEY_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, key->data(), key->size());
  std::string text = std::string(hex) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Unlike a plain memset, sodium_memzero is not optimised away.
  sodium_memzero(hex, sizeof hex);
  sodium_memzero(text.data(), text.size());
  ::close(fd);
  if (!written) {
    *error = "cannot write ticket key file " + file.string();
    return false;
  }
  return true;
}

bool LoadOrCreateKeyFile(const std::filesystem::path& file, Key* key, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    // When this fails and there is still no file, the caller gets the error CreateKeyFile wrote.
    if (CreateKeyFile(file, key, error)) return true;
    // Another process may have created it in the meantime: read that one.
    if (!std::filesystem::exists(file, ec)) return false;
  }
  return ReadKeyFile(file, key, error);
}

}  // namespace tickets
