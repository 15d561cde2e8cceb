#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/Messages.h"

namespace rooms {

struct Player;

// A networked object of a room. The encoded ObjectInstantiated is kept as sent, so a later
// joiner receives exactly what the players present received.
struct NetObject {
  int32_t owner = 0;
  std::vector<uint8_t> instantiated;
};

struct Room {
  std::string name;
  std::string gameVersion;
  uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  protocol::Table properties;
  protocol::StringList lobbyProperties;
  std::vector<Player*> players;  // in joining order
  int32_t master = 0;
  std::string sceneName;
  int32_t sceneLoadId = 0;
  std::map<int32_t, NetObject> objects;  // by view id
  uint64_t createdAtMs = 0;
  int botsRequested = 0;  // bots asked for by the master and not yet arrived or expired

  bool IsFull() const { return players.size() >= maxPlayers; }
  bool IsLobbyProperty(const std::string& key) const {
    for (const std::string& k : lobbyProperties)
      if (k == key) return true;
    return false;
  }
};

}  // namespace rooms
