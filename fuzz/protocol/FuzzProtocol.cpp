// Fuzz entry: the room service's message decoder and the datagram check in front of ENet.
// Properties checked: neither crashes nor reads out of bounds (the sanitizers), and every
// accepted message re-encodes to exactly the input bytes (the format is canonical, so what
// a server relays is what it understood).

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/Limits.h"
#include "protocol/MessageCodec.h"
#include "server/rooms/DatagramFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  protocol::DecodeResult decoded = protocol::Decode(input);
  if (decoded.Ok()) {
    std::vector<uint8_t> again;
    if (!protocol::Encode(decoded.message, again)) std::abort();
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  // The same bytes as a raw datagram, against the server's packet bound; the fragments it
  // hands out lie inside their packet.
  rooms::FragmentList fragments;
  if (rooms::CheckDatagram(input, protocol::MAX_CLIENT_MESSAGE_BYTES, &fragments).pass)
    for (const rooms::FragmentHeader& f : fragments.View())
      if (f.number >= f.count || f.length == 0 || f.offset + f.length > f.totalLength) std::abort();
  return 0;
}
