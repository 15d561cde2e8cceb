// Fuzz entry: the room ticket a client sends in Hello. Any text is a ticket or a refusal,
// never a crash; only a text the key signed verifies, and it re-issues to the same text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/tickets/RoomTicket.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tickets::Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 7 + 1);
  std::string why;
  if (const auto ticket = tickets::Verify(key, text, 0, &why)) {
    Check(tickets::Issue(key, *ticket) == text);
  } else {
    Check(why == "malformed" || why == "forged" || why == "expired");
  }
  // The same text as a name: issuing and verifying gives it back.
  if (!text.empty() && text.size() <= 64) {
    const tickets::Ticket named{tickets::Kind::Player, std::string(text), 1000};
    const auto back = tickets::Verify(key, tickets::Issue(key, named), 999, &why);
    Check(back && back->name == named.name && back->expiresAtMs == 1000);
  }
  return 0;
}
