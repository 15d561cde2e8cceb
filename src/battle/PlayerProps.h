#pragma once
// Predicates on a player of the room.

#include "platform/multiplayer/Player.h"
#include "tank/TankTypes.h"

class TeamRoster;

struct PlayerProps {
  // The team of the roster entry with the player's nick name (none without a roster or an
  // entry: a player who joined after the roster was taken has no team in this battle).
  static Team TeamOf(TeamRoster* roster, const mp::Player& player);
  // The player property "ready" is present and is the boolean true.
  static bool IsReady(const mp::Player& player);
};
