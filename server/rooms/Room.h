#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protocol/Messages.h"
#include "server/rooms/RoomRecorder.h"

namespace rooms {

struct Player;

// A networked object of a room. The encoded ObjectInstantiated is kept as sent, so a later
// joiner receives exactly what the players present received.
struct NetObject {
  int32_t owner = 0;
  std::vector<uint8_t> instantiated;
  size_t storedBytes = 0;  // charged to the owner, the room and the server (StorageBudget)
  // The owner's latest state (small ones only), replayed to a connection that takes over a
  // held seat, so the seat's tank goes on from where it stood.
  std::vector<uint8_t> lastState;
  static constexpr size_t MAX_KEPT_STATE_BYTES = 64;
};

struct Room {
  std::string name;
  std::string gameVersion;
  uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  protocol::Table properties;
  protocol::StringList lobbyProperties;
  std::vector<Player*> players;     // in joining order
  std::vector<Player*> spectators;  // watching: not players, never announced, never master
  std::set<std::string> members;    // names of everyone who played in the room (not bots)
  bool battleReported = false;      // its master's BattleReport came (one a room)
  // How long its map was loaded with both sides on it (BattlePay.h): a battle is paid only
  // once it was fought for the service's minimum time.
  uint64_t foughtMs = 0;
  uint64_t foughtCheckedMs = 0;  // when the fight was last seen going on; 0 = it was not
  int32_t master = 0;
  std::string sceneName;
  int32_t sceneLoadId = 0;
  std::map<int32_t, NetObject> objects;  // by view id
  size_t storedBytes = 0;                 // what the objects cost, all owners together
  uint64_t createdAtMs = 0;
  int botsRequested = 0;  // bots asked for by the master and not yet arrived or expired
  // The battle's recording, while one runs (the service's recording folder is set).
  std::unique_ptr<RoomRecorder> recorder;
  bool recorded = false;  // a recording was started for this room (one a room)

  bool IsFull() const { return players.size() >= maxPlayers; }
  bool IsLobbyProperty(const std::string& key) const {
    for (const std::string& k : lobbyProperties)
      if (k == key) return true;
    return false;
  }
};

}  // namespace rooms
