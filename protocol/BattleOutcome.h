#pragma once
// How a battle ended for one player, as the room's master reports it to the room service and
// the service passes it to the accounts service: the second figure of a player's pay.

#include <cstdint>
#include <optional>

namespace protocol {

enum class BattleOutcome : int32_t { Lost = 0, Won = 1, Draw = 2 };

// The outcome a reported figure names; none for any other number.
inline std::optional<BattleOutcome> BattleOutcomeOf(int64_t figure) {
  if (figure == static_cast<int32_t>(BattleOutcome::Lost)) return BattleOutcome::Lost;
  if (figure == static_cast<int32_t>(BattleOutcome::Won)) return BattleOutcome::Won;
  if (figure == static_cast<int32_t>(BattleOutcome::Draw)) return BattleOutcome::Draw;
  return std::nullopt;
}

}  // namespace protocol

// The game's own name for it.
using protocol::BattleOutcome;
