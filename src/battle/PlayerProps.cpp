#include "battle/PlayerProps.h"

#include "battle/TeamRoster.h"
#include "net/NetworkHub.h"

Team PlayerProps::TeamOf(const mp::Player& player) {
  if (!TeamRoster::last) return Team::none;
  const RosterEntry* entry = TeamRoster::last->Find(player.nickName);
  return entry ? entry->team : Team::none;
}

bool PlayerProps::IsReady(const mp::Player& player) {
  const protocol::Value* ready = player.customProperties.Find(NetworkHub::READY_PROPERTY);
  return ready && ready->Is<bool>() && *ready->As<bool>();
}
