#pragma once
// One player of the battle as the roster took it.

#include <string>

#include "tank/TankTypes.h"

struct RosterEntry {
  Team team = Team::none;
  TankClass tankType = TankClass::LT;  // filled in as the player's tank appears
  std::string name;                    // nick name
  int rank = 0;
  float reward = 0;                    // silver earned in this battle
  bool bot = false;                    // a computer player the room service brought in
  int kills = 0;                       // enemy tanks this player destroyed in this battle
  int damage = 0;                      // hit points this player's hits took from enemy tanks
};
