#pragma once
// What the fragments of every packet being reassembled have claimed so far, per peer slot of
// the ENet host. ENet checks each fragment alone: two fragments that both claim offset 0, or
// fragments that stop short of the packet's end, complete a packet whose unsent bytes are
// whatever the allocator handed out (other rooms' traffic) and the server would relay them.
// Here a packet's fragments must cover disjoint ranges that add up to its length: each
// fragment number keeps the one range it first claimed (a retransmission repeats it), a new
// range may not overlap another, and the last fragment must leave no gap.
//
// A packet that breaks the rule stays refused; the caller drops the peer's connection, which
// discards what ENet had reassembled of it (a reliable channel could never get past it).
//
// A slot's records belong to one connection (its ENet connect id): a new connection in the
// slot starts afresh. A packet is forgotten once ENet has dispatched its sequence number,
// after which ENet ignores any fragment of it; until then even a complete packet keeps its
// ranges, since ENet may have refused one of its fragments and wait for it again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "server/rooms/DatagramFilter.h"

namespace rooms {

class FragmentTracker {
 public:
  // Packets recorded per connection and not yet dispatched by ENet. A peer within ENet's
  // waiting-data bound (64 KiB) holds fewer: a packet in fragments is larger than one
  // datagram (over a kilobyte).
  static constexpr size_t MAX_PACKETS_PER_PEER = 64;

  explicit FragmentTracker(size_t peerSlots = 0) : slots(peerSlots) {}

  // True when ENet's channel has dispatched the reliable command of that sequence number.
  using Dispatched = std::function<bool(uint8_t channel, uint16_t sequence)>;

  // Checks the fragments of one datagram from the connection `connectId` in `slot` and
  // records them. False: the datagram must be refused and the connection dropped.
  bool Admit(uint16_t slot, uint32_t connectId, std::span<const FragmentHeader> fragments,
             const Dispatched& dispatched = nullptr);
  // Forgets a slot's records (its connection ended).
  void Forget(uint16_t slot);
  // Packets recorded over every slot.
  size_t PacketsInReassembly() const;

 private:
  struct Range {
    uint32_t number, offset, length;
  };
  struct Packet {
    uint8_t channel = 0;
    uint16_t startSequence = 0;
    uint32_t totalLength = 0;
    uint32_t count = 0;
    uint32_t covered = 0;  // bytes claimed by distinct fragments
    bool broken = false;
    std::vector<Range> ranges;
  };
  struct Slot {
    uint32_t connectId = 0;
    std::vector<Packet> packets;
  };

  // The fragment's packet, created when new; nullptr when the slot has no room for it.
  Packet* PacketOf(Slot& slot, const FragmentHeader& f, const Dispatched& dispatched);
  // False when f cannot belong to p; p is then broken for good.
  static bool Claim(Packet& p, const FragmentHeader& f);

  std::vector<Slot> slots;
};

}  // namespace rooms
