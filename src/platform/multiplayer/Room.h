#pragma once
// Options of a room to create and the state of the room this client is in.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/multiplayer/Player.h"
#include "protocol/Value.h"

namespace mp {

struct RoomOptions {
  uint8_t maxPlayers = 0;  // 0: the service's limit
  bool isOpen = true;
  bool isVisible = true;
  protocol::Table customRoomProperties;
  // Keys of customRoomProperties that join random may match on.
  std::vector<std::string> customRoomPropertiesForLobby;
};

struct Room {
  std::string name;
  uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  protocol::Table customProperties;
  std::vector<std::string> propertiesListedInLobby;
  int32_t masterClientId = 0;
  std::map<int32_t, Player> players;  // by actor number

  int PlayerCount() const { return static_cast<int>(players.size()); }
  const Player* GetPlayer(int32_t actor) const {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
  }
};

// Players connected to the service but in no room, players in rooms, rooms.
struct LobbyStatistics {
  int32_t playersOnMaster = 0;
  int32_t playersInRooms = 0;
  int32_t rooms = 0;
};

}  // namespace mp
