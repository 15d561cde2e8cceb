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

void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Bytes of data after a command's fixed part.
size_t DataLengthOf(const uint8_t* c, uint8_t command) {
  switch (command) {
    case SEND_RELIABLE: return Be16(c + 4);
    case SEND_UNRELIABLE:
    case SEND_UNSEQUENCED:
    case SEND_FRAGMENT:
    case SEND_UNRELIABLE_FRAGMENT: return Be16(c + 6);
    default: return 0;
  }
}

// Whether a fragment's numbers agree with each other, whatever size of packet they announce.
bool FragmentNumbersAgree(const uint8_t* c, size_t dataLength) {
  uint32_t fragmentCount = Be32(c + 8);
  uint32_t fragmentNumber = Be32(c + 12);
  uint32_t totalLength = Be32(c + 16);
  uint32_t fragmentOffset = Be32(c + 20);
  if (totalLength == 0) return false;
  if (fragmentCount == 0 || fragmentNumber >= fragmentCount) return false;
  if (fragmentCount > (uint64_t{totalLength} + MIN_FRAGMENT_BYTES - 1) / MIN_FRAGMENT_BYTES + 1) return false;
  if (fragmentOffset >= totalLength) return false;
  if (dataLength == 0 || dataLength > totalLength - fragmentOffset) return false;
  return true;
}

bool FragmentIsConsistent(const uint8_t* c, size_t dataLength, size_t maxPacketBytes) {
  return Be32(c + 16) <= maxPacketBytes && FragmentNumbersAgree(c, dataLength);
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

size_t StubOversizedFragments(std::span<uint8_t> datagram, size_t maxPacketBytes) {
  uint8_t* data = datagram.data();
  size_t size = datagram.size();
  if (size < 2) return size;
  uint16_t peerField = Be16(data);
  if (peerField & HEADER_FLAG_COMPRESSED) return size;
  size_t offset = (peerField & HEADER_FLAG_SENT_TIME) ? 4 : 2;

  // First a walk that only reads: a datagram is rewritten whole or not at all.
  bool any = false;
  for (size_t at = offset, commands = 0; at < size;) {
    if (++commands > MAX_COMMANDS_PER_DATAGRAM || size - at < 4) return size;
    const uint8_t* c = data + at;
    uint8_t command = c[0] & COMMAND_MASK;
    if (command == 0 || command >= COMMAND_COUNT || size - at < COMMAND_SIZES[command]) return size;
    const size_t dataLength = DataLengthOf(c, command);
    if (dataLength > size - at - COMMAND_SIZES[command]) return size;
    if (command == SEND_FRAGMENT && Be32(c + 16) > maxPacketBytes) {
      if (!FragmentNumbersAgree(c, dataLength)) return size;
      any = true;
    }
    at += COMMAND_SIZES[command] + dataLength;
  }
  if (!any) return size;

  // Then each oversized fragment shrinks to a reliable packet, the rest moving up behind it.
  // The command byte keeps its flags (ENet acknowledges it), the channel and the sequence
  // number stay where they are.
  size_t read = offset, write = offset;
  while (read < size) {
    uint8_t* c = data + read;
    uint8_t command = c[0] & COMMAND_MASK;
    const size_t length = COMMAND_SIZES[command] + DataLengthOf(c, command);
    if (command == SEND_FRAGMENT && Be32(c + 16) > maxPacketBytes) {
      const bool first = Be32(c + 20) == 0;
      const uint8_t code = c[COMMAND_SIZES[SEND_FRAGMENT]];
      uint8_t* out = data + write;
      std::memmove(out, c, 4);  // command and flags, channel, reliable sequence number
      out[0] = static_cast<uint8_t>((c[0] & ~COMMAND_MASK) | SEND_RELIABLE);
      const uint16_t stub = first ? OVERSIZED_MESSAGE_STUB_BYTES : 0;
      PutBe16(out + 4, stub);
      if (first) {
        out[6] = OVERSIZED_MESSAGE_MARK;
        out[7] = code;
      }
      write += COMMAND_SIZES[SEND_RELIABLE] + stub;
    } else {
      std::memmove(data + write, c, length);
      write += length;
    }
    read += length;
  }
  return write;
}

}  // namespace rooms
