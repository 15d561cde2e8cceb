#include "server/rooms/DatagramFilter.h"

#include <cstring>

namespace rooms {
namespace {

// ENet's wire constants (enet/protocol.h); ENet headers are big-endian.
constexpr uint16_t HEADER_FLAG_COMPRESSED = 1 << 14;
constexpr uint16_t HEADER_FLAG_SENT_TIME = 1 << 15;
constexpr uint16_t HEADER_PEER_ID_MASK = 0x0FFF;
constexpr uint8_t COMMAND_MASK = 0x0F;

enum Command : uint8_t {
  ACKNOWLEDGE = 1,
  CONNECT = 2,
  VERIFY_CONNECT = 3,
  DISCONNECT = 4,
  PING = 5,
  SEND_RELIABLE = 6,
  SEND_UNRELIABLE = 7,
  SEND_FRAGMENT = 8,
  SEND_UNSEQUENCED = 9,
  BANDWIDTH_LIMIT = 10,
  THROTTLE_CONFIGURE = 11,
  SEND_UNRELIABLE_FRAGMENT = 12,
  COMMAND_COUNT = 13,
};

// Sizes of the fixed part of each command, indexed by command.
constexpr size_t COMMAND_SIZES[COMMAND_COUNT] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};

// The smallest fragment an ENet sender makes: minimum MTU 576 minus headers, rounded down.
constexpr uint32_t MIN_FRAGMENT_BYTES = 512;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool FragmentIsConsistent(const uint8_t* c, size_t dataLength, size_t maxPacketBytes) {
  uint32_t fragmentCount = Be32(c + 8);
  uint32_t fragmentNumber = Be32(c + 12);
  uint32_t totalLength = Be32(c + 16);
  uint32_t fragmentOffset = Be32(c + 20);
  if (totalLength == 0 || totalLength > maxPacketBytes) return false;
  if (fragmentCount == 0 || fragmentNumber >= fragmentCount) return false;
  if (fragmentCount > (totalLength + MIN_FRAGMENT_BYTES - 1) / MIN_FRAGMENT_BYTES + 1) return false;
  if (fragmentOffset >= totalLength) return false;
  if (dataLength == 0 || dataLength > totalLength - fragmentOffset) return false;
  return true;
}

}  // namespace

DatagramVerdict CheckDatagram(std::span<const uint8_t> datagram, size_t maxPacketBytes, FragmentList* fragments) {
  DatagramVerdict verdict;
  if (fragments) fragments->size = 0;
  const uint8_t* data = datagram.data();
  const size_t size = datagram.size();
  if (size < 2) return verdict;
  uint16_t peerField = Be16(data);
  if (peerField & HEADER_FLAG_COMPRESSED) return verdict;
  verdict.peerId = peerField & HEADER_PEER_ID_MASK;
  size_t offset = (peerField & HEADER_FLAG_SENT_TIME) ? 4 : 2;
  if (offset >= size) return verdict;  // a header without commands

  size_t commands = 0;
  while (offset < size) {
    if (++commands > MAX_COMMANDS_PER_DATAGRAM) return verdict;
    if (size - offset < 4) return verdict;
    const uint8_t* c = data + offset;
    uint8_t command = c[0] & COMMAND_MASK;
    if (command == 0 || command >= COMMAND_COUNT) return verdict;
    size_t fixed = COMMAND_SIZES[command];
    if (size - offset < fixed) return verdict;
    size_t dataLength = 0;
    switch (command) {
      case SEND_RELIABLE: dataLength = Be16(c + 4); break;
      case SEND_UNRELIABLE:
      case SEND_UNSEQUENCED: dataLength = Be16(c + 6); break;
      case SEND_FRAGMENT:
        dataLength = Be16(c + 6);
        if (!FragmentIsConsistent(c, dataLength, maxPacketBytes)) return verdict;
        if (fragments) {
          FragmentHeader& f = fragments->items[fragments->size++];
          f.channel = c[1];
          f.startSequence = Be16(c + 4);
          f.count = Be32(c + 8);
          f.number = Be32(c + 12);
          f.totalLength = Be32(c + 16);
          f.offset = Be32(c + 20);
          f.length = static_cast<uint32_t>(dataLength);
        }
        break;
      // Only a packet flagged for it goes out in unreliable fragments; a bigger unreliable
      // packet travels as reliable fragments, so the service's clients never send these.
      case SEND_UNRELIABLE_FRAGMENT: return verdict;
      case CONNECT:
        if (++verdict.connectRequests > 1) return verdict;
        // ENet copies the id as it is, without byte order.
        std::memcpy(&verdict.connectId, c + 40, sizeof verdict.connectId);
        break;
      default: break;
    }
    if (dataLength > maxPacketBytes || dataLength > size - offset - fixed) return verdict;
    offset += fixed + dataLength;
  }
  verdict.pass = true;
  return verdict;
}

}  // namespace rooms
