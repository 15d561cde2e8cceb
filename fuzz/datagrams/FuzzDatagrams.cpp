// Fuzz entry: one peer's datagrams in a row, as the room server's intercept sees them.
//
//   input := (length:u16 big-endian, datagram[length])*      the last one may be cut short
//
// Each datagram goes through CheckDatagram and, when it passes, its fragments through the
// FragmentTracker; what both let through is applied to a model of ENet's reassembly (a
// packet is made from its first fragment, a fragment number counts once, a fragment of a
// dispatched packet is ignored). Property: every packet the model completes had each of its
// bytes written by exactly one fragment, so nothing of the server's heap can be relayed.
// A refusal ends the connection: tracker and model start afresh, as the server's do.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "protocol/Limits.h"
#include "server/rooms/DatagramFilter.h"
#include "server/rooms/FragmentTracker.h"

namespace {

class ReassemblyModel {
 public:
  void Apply(const rooms::FragmentHeader& f) {
    Key key{f.channel, f.startSequence};
    if (dispatched.count(key)) return;
    auto it = packets.find(key);
    if (it == packets.end()) {
      Packet p;
      p.total = f.totalLength;
      p.count = f.count;
      p.seen.assign(f.count, false);
      p.writes.assign(f.totalLength, 0);
      it = packets.emplace(key, std::move(p)).first;
    }
    Packet& p = it->second;
    if (f.totalLength != p.total || f.count != p.count) return;  // ENet refuses the command
    if (p.seen[f.number]) return;
    p.seen[f.number] = true;
    ++p.received;
    for (uint32_t i = 0; i < f.length; ++i) ++p.writes[f.offset + i];
    if (p.received < p.count) return;
    for (uint8_t w : p.writes)
      if (w != 1) std::abort();  // a byte no fragment wrote, or one two fragments wrote
    packets.erase(it);
    dispatched.insert(key);
  }
  bool Dispatched(uint8_t channel, uint16_t sequence) const { return dispatched.count({channel, sequence}) > 0; }
  void Reset() {
    packets.clear();
    dispatched.clear();
  }

 private:
  using Key = std::pair<uint8_t, uint16_t>;
  struct Packet {
    uint32_t total = 0, count = 0, received = 0;
    std::vector<bool> seen;
    std::vector<uint8_t> writes;
  };
  std::map<Key, Packet> packets;
  std::set<Key> dispatched;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rooms::FragmentTracker tracker(1);
  ReassemblyModel model;
  rooms::FragmentList fragments;
  auto dispatched = [&](uint8_t channel, uint16_t sequence) { return model.Dispatched(channel, sequence); };
  size_t at = 0;
  while (at + 2 <= size) {
    size_t length = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    std::span<const uint8_t> datagram(data + at, length);
    at += length;
    if (!rooms::CheckDatagram(datagram, protocol::MAX_CLIENT_MESSAGE_BYTES, &fragments).pass) continue;
    if (!tracker.Admit(0, 1, fragments.View(), dispatched)) {
      tracker.Forget(0);
      model.Reset();
      continue;
    }
    for (const rooms::FragmentHeader& f : fragments.View()) model.Apply(f);
  }
  return 0;
}
