#pragma once
// A check of raw ENet datagrams before ENet parses them (through the host's intercept hook).
// It refuses what no well-behaved ENet peer sends: truncated commands, unknown commands,
// compressed datagrams (the service never enables compression), and fragments whose
// numbers disagree with each other or announce a packet larger than the server accepts.
// Debian's ENet 1.3.17 lacks later upstream fixes in fragment handling, so inconsistent
// fragments never reach it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace rooms {

struct DatagramVerdict {
  bool pass = false;
  int connectRequests = 0;  // CONNECT commands in the datagram (for the per-address rate)
};

DatagramVerdict CheckDatagram(std::span<const uint8_t> datagram, size_t maxPacketBytes);

}  // namespace rooms
