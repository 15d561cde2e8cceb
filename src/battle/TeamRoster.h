#pragma once
// Who is in the battle: one entry per player of the room, taken when the battle scene
// starts, with the round scores of my team and the other. Lives across the rounds of one
// battle (TeamRoster::Last of the engine) and is paid out by the lobby (Accept).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/RosterEntry.h"
#include "protocol/BattleOutcome.h"
#include "platform/engine/Math.h"
#include "tank/ShotReport.h"

namespace engine {
class Engine;
}
namespace mp {
class Client;
}

class TeamRoster : public std::enable_shared_from_this<TeamRoster> {
 public:
  // The roster of the engine's current (or just finished) battle, or none: `last`, one for
  // each engine, so several games in one process (a bot host) keep theirs apart.
  static std::shared_ptr<TeamRoster>& Last(engine::Engine& engine);
  static constexpr engine::Color blueColor{TeamColors::ally[0], TeamColors::ally[1], TeamColors::ally[2], TeamColors::ally[3]};
  static constexpr engine::Color redColor{TeamColors::enemy[0], TeamColors::enemy[1], TeamColors::enemy[2], TeamColors::enemy[3]};

  bool accepted = false;
  int myTeamScore = 0;
  int otherTeamScore = 0;
  std::vector<RosterEntry> players;
  // The local player's nick name when the roster was taken.
  std::string localNickName;

  // One entry per player of the current room, in the room's order; none outside a room.
  static std::shared_ptr<TeamRoster> FromRoom(const mp::Client* client);

  // By nick name; misses are cached too.
  RosterEntry* Find(const std::string& name);
  RosterEntry* Me();
  bool MyTeamWon() const { return myTeamScore > otherTeamScore; }
  // Won, lost, or a draw when both sides ended level.
  BattleOutcome Outcome() const {
    return myTeamScore > otherTeamScore   ? BattleOutcome::Won
           : myTeamScore < otherTeamScore ? BattleOutcome::Lost
                                          : BattleOutcome::Draw;
  }
  // The cups an outcome brings: the configuration's for a victory or a defeat, none for a draw.
  static int CupsFor(BattleOutcome outcome, int winCups, int loseCups) {
    return outcome == BattleOutcome::Won ? winCups : outcome == BattleOutcome::Lost ? loseCups : 0;
  }
  std::vector<RosterEntry> MyTeam();
  std::vector<RosterEntry> OtherTeam();
  // Adds to the first entry with that name; an empty name means the local player. Rewards
  // for players without an entry are dropped.
  void AddReward(float value, const std::string& name = "");
  static std::string TankTypeLabel(TankClass type);
  // Pays the roster out to the current user (cups by the outcome, none for a draw; my reward
  // floored at 0 as silver), marks it accepted and clears the engine's `last`.
  void Accept(engine::Engine& engine);

  // The local player's shots that struck a tank in this battle, in order.
  std::vector<ShotReport> myShots;
  // "Выстрелы: 9, пробитий 5, рикошетов 1, не пробил 3, урон 640"; empty without shots.
  std::string ShotSummary() const;

 private:
  std::map<std::string, std::optional<size_t>> playersMap;
  std::optional<size_t> _me;
};
