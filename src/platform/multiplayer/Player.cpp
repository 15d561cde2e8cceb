/*
 * Reads team and rank from a player's custom properties; a missing or non-numeric value counts as
 * 0.
 */
#include "platform/multiplayer/Player.h"

namespace mp {
namespace {

int64_t NumberOf(const protocol::Value* v) {
  if (!v) return 0;
  if (auto* b = v->As<uint8_t>()) return *b;
  if (auto* i = v->As<int32_t>()) return *i;
  if (auto* l = v->As<int64_t>()) return *l;
  return 0;
}

}  // namespace

uint8_t Player::GetTeam() const {
  int64_t team = NumberOf(customProperties.Find(TEAM_PROPERTY_KEY));
  // Checked before narrowing: 256 gives 0 here, and 257 does not wrap to 1.
  return team >= 0 && team <= 255 ? static_cast<uint8_t>(team) : 0;
}

int32_t Player::GetRank() const { return static_cast<int32_t>(NumberOf(customProperties.Find(RANK_PROPERTY_KEY))); }

}  // namespace mp
