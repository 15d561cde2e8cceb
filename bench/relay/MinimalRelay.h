#pragma once
// The yardstick of the relay load program: the least an ENet relay can do. One host, no
// rooms, no checks; a peer's group is the number it sent with its connect request, and
// every packet goes to the other members of its group with a 4-byte sender header in front.
// Running it under the same load as the room server shows what the kernel and ENet cost on
// this machine at this moment, so the room server's overhead can be judged on its own.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace bench {

class MinimalRelay {
 public:
  explicit MinimalRelay(size_t maxPeers) : peerSlots(maxPeers) {}
  ~MinimalRelay();
  MinimalRelay(const MinimalRelay&) = delete;
  MinimalRelay& operator=(const MinimalRelay&) = delete;

  bool Start(std::string* error);
  uint16_t Port() const { return port; }
  // One poll of up to timeoutMs: relays everything that arrived, then flushes.
  void Service(int timeoutMs);
  uint64_t Delivered() const { return delivered; }

 private:
  void Relay(ENetPeer* from, const uint8_t* data, size_t size, bool reliable);

  size_t peerSlots;
  ENetHost* host = nullptr;
  uint16_t port = 0;
  std::vector<std::vector<ENetPeer*>> groups;
  std::vector<uint8_t> buffer;
  uint64_t delivered = 0;
};

}  // namespace bench
