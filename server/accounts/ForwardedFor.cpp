/*
 * Finds the client address behind a proxied connection by walking the forwarded entries from last
 * to first, across headers too. Each entry is trimmed, then parsed to binary and printed back, so
 * different spellings of one address compare equal as text.
 */
#include "server/accounts/ForwardedFor.h"

#include <arpa/inet.h>

#include <string_view>

namespace accounts {

std::string NormalizedAddress(const std::string& text) {
  unsigned char bytes[16];
  char out[INET6_ADDRSTRLEN] = "";
  if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    return ::inet_ntop(AF_INET, bytes, out, sizeof out) ? out : "";
  }
  if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    return ::inet_ntop(AF_INET6, bytes, out, sizeof out) ? out : "";
  }
  return "";
}

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  // Without this, blank text would make substr throw, as start would be npos.
  if (start == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

}  // namespace

std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::string& trustedProxy) {
  if (trustedProxy.empty()) return peer;
  const std::string proxy = NormalizedAddress(trustedProxy);
  if (proxy.empty() || NormalizedAddress(peer) != proxy) return peer;
  for (auto header = forwardedFor.rbegin(); header != forwardedFor.rend(); ++header) {
    std::string_view rest = *header;
    while (!rest.empty()) {
      // A trailing comma yields an empty entry, which fails to parse and so gives the peer.
      const auto comma = rest.rfind(',');
      const std::string_view entry =
          Trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
      const std::string address = NormalizedAddress(std::string(entry));
      if (address.empty()) return peer;  // garbled by someone: trust nothing further left
      if (address != proxy) return address;
    }
  }
  return peer;
}

bool IsLoopbackAddress(const std::string& address) {
  // rfind at position 0 is a prefix test; "0:0:0:0:0:0:0:1" matches only once normalized to "::1".
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

}  // namespace accounts
