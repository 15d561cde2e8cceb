#pragma once
// A player's properties changed: the player as it is now and the changed keys only.

#include "platform/multiplayer/Player.h"
#include "protocol/Value.h"

struct PlayerPropertiesUpdate {
  mp::Player player;
  protocol::Table hashtable;
};
