#pragma once

#include <string>
#include <vector>

namespace accounts {

// The address in the numeric form the service logs and counts ("::ffff:a.b.c.d" stays as
// given, IPv6 compressed); none when the text is no IP address.
std::string NormalizedAddress(const std::string& text);

// True for an address of this machine (127.0.0.0/8, ::1, and IPv4 loopback mapped to IPv6).
bool IsLoopbackAddress(const std::string& address);

// The client behind a connection. Only a connection from `trustedProxy` may name its client:
// the X-Forwarded-For values (every such header, in order) are read from the right, past the
// proxy's own entries, to the first other address, which the proxy itself appended and a
// client cannot forge. Anything else (no trusted proxy, another peer, a missing or garbled
// header) leaves the peer's own address.
std::string ClientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::string& trustedProxy);

}  // namespace accounts
