// Fragments of one packet, made by hand below the ENet API and sent to the real server on
// loopback: a packet whose fragments overlap or leave a gap must never be reassembled, or
// its unsent bytes (whatever the server's heap held) would be relayed to the room.

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BigEndian.h"
#include "RoomServerFixture.h"

using namespace protocol;
using namespace rooms_test;

namespace {

// One acknowledged SEND_FRAGMENT command on channel 0 carrying `bytes`, as ENet lays it out:
// fragment n of a packet whose first fragment has reliable sequence number `start`.
std::vector<uint8_t> Fragment(uint16_t start, uint32_t count, uint32_t number, uint32_t total, uint32_t offset,
                              std::span<const uint8_t> bytes) {
  std::vector<uint8_t> c = {0x88, RELIABLE_CHANNEL};  // SEND_FRAGMENT | ACKNOWLEDGE
  Be16(c, static_cast<uint16_t>(start + number));
  Be16(c, start);
  Be16(c, static_cast<uint32_t>(bytes.size()));
  Be32(c, count);
  Be32(c, number);
  Be32(c, total);
  Be32(c, offset);
  c.insert(c.end(), bytes.begin(), bytes.end());
  return c;
}

}  // namespace

TEST_F(RoomServerFixture, FragmentsThatOverlapOrLeaveAGapAreNeverReassembled) {
  // An event to everybody, the sender included, with 2000 bytes of payload: two fragments.
  ByteArray payload(2000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> message = Encode(RaiseEvent{77, Receivers::All, Value(payload)});
  const uint32_t total = static_cast<uint32_t>(message.size());
  const uint32_t half = total / 2;
  std::span<const uint8_t> first(message.data(), half), second(message.data() + half, total - half);

  struct Piece {
    uint32_t offset;
    std::span<const uint8_t> bytes;
  };
  struct Case {
    const char* what;
    Piece pieces[2];
    bool relayed;
  };
  const Case cases[] = {
      {"the two halves in place", {{0, first}, {half, second}}, true},
      {"both fragments at offset 0", {{0, first}, {0, first}}, false},
      {"the second half short of the end", {{0, first}, {half, second.first(second.size() - 8)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clients.clear();
    TestClient& sender = NewClient("sender");
    TestClient& other = NewClient("other");
    Room({&sender, &other});
    const uint16_t start = sender.TakeReliableSequences(RELIABLE_CHANNEL, 2);
    for (uint32_t n = 0; n < 2; ++n)
      sender.SendDatagram(Fragment(start, 2, n, total, c.pieces[n].offset, c.pieces[n].bytes));

    if (c.relayed) {
      for (TestClient* x : {&sender, &other}) {
        auto got = x->WaitFor<EventReceived>([](const EventReceived& e) { return e.code == 77; });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->sender, sender.actor);
        EXPECT_EQ(got->payload, Value(payload));
      }
      EXPECT_TRUE(sender.Fence());  // the connection goes on: ENet's own sends follow in order
      continue;
    }
    // Nobody gets the event; the sender's connection, whose reliable channel could never move
    // past the broken packet, is closed at once.
    ASSERT_TRUE(sender.WaitDisconnected());
    EXPECT_EQ(sender.disconnectReason, static_cast<uint32_t>(DisconnectReason::Flooding));
    EXPECT_TRUE(sender.Take<EventReceived>().empty());
    auto left = other.WaitFor<PlayerLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, sender.actor);
    other.Fence();
    EXPECT_TRUE(other.Take<EventReceived>().empty());
  }
}

TEST_F(RoomServerFixture, PacketsENetAllocatesForReassemblyStartZeroed) {
  // The second line: a packet is allocated at its first fragment; whatever no fragment wrote
  // must not be what the heap last held there.
  for (size_t size : {size_t{64}, size_t{2006}, size_t{8192}}) {
    void* used = std::malloc(size);
    std::memset(used, 0xA5, size);
    std::free(used);
    ENetPacket* packet = enet_packet_create(nullptr, size, ENET_PACKET_FLAG_RELIABLE);
    ASSERT_NE(packet, nullptr);
    EXPECT_TRUE(std::all_of(packet->data, packet->data + size, [](uint8_t b) { return b == 0; })) << size;
    enet_packet_destroy(packet);
  }
}
