#pragma once
// A check of raw ENet datagrams before ENet parses them (through the host's intercept hook).
// It refuses what no well-behaved ENet peer sends: truncated commands, unknown commands,
// compressed datagrams (the service never enables compression), unreliable fragments (no
// client of the service asks ENet for them), more than one CONNECT, and fragments whose
// numbers disagree with each other or announce a packet larger than the server accepts.
// Debian's ENet 1.3.17 lacks later upstream fixes in fragment handling, so inconsistent
// fragments never reach it.
//
// One datagram alone cannot show that a packet's fragments fit together; the fragments it
// carries are handed out for FragmentTracker, which checks them against the others.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rooms {

// ENet never puts more commands in one datagram.
inline constexpr size_t MAX_COMMANDS_PER_DATAGRAM = 32;

// One SEND_FRAGMENT command: a piece of the reliable packet whose first fragment has the
// channel's sequence number `startSequence`.
struct FragmentHeader {
  uint8_t channel = 0;
  uint16_t startSequence = 0;
  uint32_t count = 0;        // fragments of the packet
  uint32_t number = 0;       // this fragment's index, below count
  uint32_t totalLength = 0;  // bytes of the whole packet
  uint32_t offset = 0;       // where this fragment's bytes go in the packet
  uint32_t length = 0;       // bytes this fragment carries
};

struct FragmentList {
  size_t size = 0;
  std::array<FragmentHeader, MAX_COMMANDS_PER_DATAGRAM> items;
  std::span<const FragmentHeader> View() const { return {items.data(), size}; }
};

struct DatagramVerdict {
  bool pass = false;
  int connectRequests = 0;  // CONNECT commands in the datagram (ENet sends one at most)
  uint32_t connectId = 0;   // the CONNECT's connection id, as ENet keeps it (host order)
  uint16_t peerId = 0;      // the peer slot the header names (0xFFF: none yet)
};

// fragments, when given, receives the datagram's fragments (only complete when it passes).
DatagramVerdict CheckDatagram(std::span<const uint8_t> datagram, size_t maxPacketBytes,
                              FragmentList* fragments = nullptr);

// A message over the size rule arrives in reliable fragments that ENet refuses to reassemble
// and so never acknowledges: the sender's channel would stall behind it for good. Each such
// fragment is rewritten in place into a small reliable packet of the same channel and
// sequence number, which ENet acknowledges and delivers in order. The piece that starts the
// message becomes OVERSIZED_MESSAGE_MARK followed by the message's code (so the refusal can
// name the request); every other piece is empty. Returns the datagram's new length; a
// datagram that does not parse is left as it is, for CheckDatagram to refuse.
inline constexpr uint8_t OVERSIZED_MESSAGE_MARK = 0x00;  // no message has code 0
inline constexpr size_t OVERSIZED_MESSAGE_STUB_BYTES = 2;
size_t StubOversizedFragments(std::span<uint8_t> datagram, size_t maxPacketBytes);

}  // namespace rooms
