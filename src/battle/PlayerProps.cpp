/*
 * Looks up a player's team by nick name and readiness by custom property, keeping no state.
 */
#include "battle/PlayerProps.h"

#include "battle/TeamRoster.h"
#include "net/NetworkHub.h"

Team PlayerProps::TeamOf(TeamRoster* roster, const mp::Player& player) {
  if (!roster) return Team::none;
  const RosterEntry* entry = roster->Find(player.nickName);
  return entry ? entry->team : Team::none;
}

bool PlayerProps::IsReady(const mp::Player& player) {
  const protocol::Value* ready = player.customProperties.Find(NetworkHub::READY_PROPERTY);
  // A value of another type, such as the integer 1, counts as not ready.
  return ready && ready->Is<bool>() && *ready->As<bool>();
}
