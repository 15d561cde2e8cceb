#include "MinimalRelay.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

#include "protocol/Messages.h"

namespace bench {

namespace {
constexpr uint32_t MAX_GROUPS = 4096;
}

MinimalRelay::~MinimalRelay() {
  if (host) enet_host_destroy(host);
}

bool MinimalRelay::Start(std::string* error) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  host = enet_host_create(&address, peerSlots, protocol::CHANNEL_COUNT, 0, 0);
  if (!host) {
    if (error) *error = "cannot bind the minimal relay";
    return false;
  }
  host->duplicatePeers = peerSlots;
  ENetAddress bound{};
  port = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : host->address.port;
  return true;
}

void MinimalRelay::Service(int timeoutMs) {
  ENetEvent event;
  int got = enet_host_service(host, &event, static_cast<enet_uint32>(timeoutMs));
  while (got > 0) {
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      uint32_t group = std::min(event.data, MAX_GROUPS - 1);
      if (groups.size() <= group) groups.resize(group + 1);
      groups[group].push_back(event.peer);
      event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(group));
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      auto& members = groups[reinterpret_cast<uintptr_t>(event.peer->data)];
      members.erase(std::remove(members.begin(), members.end(), event.peer), members.end());
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      Relay(event.peer, event.packet->data, event.packet->dataLength,
            (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
      enet_packet_destroy(event.packet);
    }
    got = enet_host_check_events(host, &event);
  }
  enet_host_flush(host);
}

void MinimalRelay::Relay(ENetPeer* from, const uint8_t* data, size_t size, bool reliable) {
  buffer.resize(4 + size);
  uint32_t sender = from->incomingPeerID;
  std::memcpy(buffer.data(), &sender, 4);
  std::memcpy(buffer.data() + 4, data, size);
  ENetPacket* packet = enet_packet_create(buffer.data(), buffer.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  for (ENetPeer* to : groups[reinterpret_cast<uintptr_t>(from->data)]) {
    if (to == from) continue;
    if (enet_peer_send(to, reliable ? protocol::RELIABLE_CHANNEL : protocol::UNRELIABLE_CHANNEL, packet) == 0)
      ++delivered;
  }
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

}  // namespace bench
