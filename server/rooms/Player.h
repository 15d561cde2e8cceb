#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/Value.h"
#include "server/rooms/FloodGuard.h"

typedef struct _ENetPeer ENetPeer;

namespace rooms {

struct Room;

// One connection as the server knows it. Owned by RoomServer; the ENet peer's data points
// at it.
struct Player {
  Player(int32_t actorNumber, ENetPeer* enetPeer, FloodGuard floodGuard, uint64_t nowMs)
      : actor(actorNumber), peer(enetPeer), guard(floodGuard), connectedAtMs(nowMs) {}

  int32_t actor;
  ENetPeer* peer;
  uint32_t address = 0;  // IPv4 address of the connection (the per-address cap's key)
  uint16_t port = 0;     // its UDP port (for log lines)
  FloodGuard guard;
  uint64_t connectedAtMs;
  bool greeted = false;  // Hello received
  bool closing = false;  // being disconnected: nothing it sends is carried out any more
  std::string nickName;
  bool isBot = false;  // joined with a bot credential
  std::string gameVersion;
  protocol::Table properties;
  Room* room = nullptr;
  bool spectator = false;  // watches `room` without playing in it
  size_t storedBytes = 0;             // its objects in its room (StorageBudget)
  bool storageRefusalLogged = false;  // a flood of refusals is logged once per player
  bool botHost = false;  // offered to host bots with the service's token
};

}  // namespace rooms
