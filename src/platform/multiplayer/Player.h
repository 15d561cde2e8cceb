#pragma once
// A player of the current room as this client knows it: actor number (unique in the
// service, assigned at connection), nick name and custom properties. Teams are the player
// property "team" holding one byte (none 0, red 1, blue 2).

#include <cstdint>
#include <string>

#include "protocol/Value.h"

namespace mp {

inline constexpr const char* TEAM_PROPERTY_KEY = "team";
inline constexpr const char* RANK_PROPERTY_KEY = "rank";

struct Player {
  int32_t actorNumber = 0;
  std::string nickName;
  protocol::Table customProperties;
  bool isLocal = false;
  bool isBot = false;  // the room service marks players that joined with a bot credential

  // The service's identity of the player; stable for the connection.
  std::string UserId() const { return std::to_string(actorNumber); }
  // The "team" property as a byte; 0 when missing or not a number.
  uint8_t GetTeam() const;
  // The "rank" property (the lobby publishes the player's rank number); 0 when missing.
  int32_t GetRank() const;

  friend bool operator==(const Player& a, const Player& b) { return a.actorNumber == b.actorNumber; }
};

}  // namespace mp
