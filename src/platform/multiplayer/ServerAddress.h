#pragma once
// "HOST:PORT" of a room service (the --server flag).

#include <string>

#include "platform/multiplayer/ClientTypes.h"

namespace mp {

// Fills settings.host and settings.port; false (settings untouched) unless text is a
// non-empty host, a colon and a port in 1..65535. "[::1]:5055" is accepted for IPv6-style
// hosts written in brackets.
bool ParseServerAddress(const std::string& text, ConnectSettings& settings);

}  // namespace mp
