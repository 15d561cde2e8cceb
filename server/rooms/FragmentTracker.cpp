#include "server/rooms/FragmentTracker.h"

#include <algorithm>

namespace rooms {

bool FragmentTracker::Admit(uint16_t slotIndex, uint32_t connectId, std::span<const FragmentHeader> fragments,
                            const Dispatched& dispatched) {
  if (fragments.empty()) return true;
  if (slotIndex >= slots.size()) return false;
  Slot& slot = slots[slotIndex];
  if (slot.connectId != connectId) slot = Slot{connectId, {}};
  for (const FragmentHeader& f : fragments) {
    Packet* p = PacketOf(slot, f, dispatched);
    if (!p || !Claim(*p, f)) return false;
  }
  return true;
}

FragmentTracker::Packet* FragmentTracker::PacketOf(Slot& slot, const FragmentHeader& f, const Dispatched& dispatched) {
  for (Packet& p : slot.packets)
    if (p.channel == f.channel && p.startSequence == f.startSequence) return &p;
  if (slot.packets.size() >= MAX_PACKETS_PER_PEER && dispatched) {
    // A packet stays recorded after its last fragment: ENet may have refused one of them
    // (its waiting-data bound), and only the ranges kept here make the resent one repeat the
    // same range. Once ENet has dispatched the packet, it ignores every fragment of it.
    std::erase_if(slot.packets,
                  [&](const Packet& p) { return !p.broken && dispatched(p.channel, p.startSequence); });
  }
  if (slot.packets.size() >= MAX_PACKETS_PER_PEER) return nullptr;
  Packet& p = slot.packets.emplace_back();
  p.channel = f.channel;
  p.startSequence = f.startSequence;
  p.totalLength = f.totalLength;
  p.count = f.count;
  p.ranges.reserve(std::min<uint32_t>(f.count, 16));
  return &p;
}

bool FragmentTracker::Claim(Packet& p, const FragmentHeader& f) {
  if (p.broken) return false;
  // The filter has checked f against itself: number < count, offset + length <= total.
  if (f.totalLength != p.totalLength || f.count != p.count) {
    p.broken = true;
    return false;
  }
  for (const Range& r : p.ranges) {
    if (r.number == f.number) {
      if (r.offset == f.offset && r.length == f.length) return true;  // a retransmission
      p.broken = true;
      return false;
    }
    if (f.offset < r.offset + r.length && r.offset < f.offset + f.length) {
      p.broken = true;
      return false;
    }
  }
  p.ranges.push_back(Range{f.number, f.offset, f.length});
  p.covered += f.length;
  // Disjoint ranges inside the packet: all of them present and no gap left means they add up.
  if (p.ranges.size() == p.count && p.covered != p.totalLength) {
    p.broken = true;
    return false;
  }
  return true;
}

void FragmentTracker::Forget(uint16_t slotIndex) {
  if (slotIndex < slots.size()) slots[slotIndex] = Slot{};
}

size_t FragmentTracker::PacketsInReassembly() const {
  size_t n = 0;
  for (const Slot& s : slots) n += s.packets.size();
  return n;
}

}  // namespace rooms
