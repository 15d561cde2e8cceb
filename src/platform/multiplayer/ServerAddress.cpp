/*
 * Splits the text at its last colon and writes the settings only once both halves have passed.
 */
#include "platform/multiplayer/ServerAddress.h"

#include <charconv>

namespace mp {

bool ParseServerAddress(const std::string& text, ConnectSettings& settings) {
  // Searching from the end keeps a bracketed host's own colons: "[::1]:5055" splits into "[::1]"
  // and "5055".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  }
  unsigned port = 0;
  const char* begin = text.data() + colon + 1;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, port);
  // Without the ptr check, "5055x" would pass as 5055.
  if (ec != std::errc() || ptr != end || port == 0 || port > 65535) return false;
  settings.host = host;
  settings.port = static_cast<uint16_t>(port);
  return true;
}

}  // namespace mp
