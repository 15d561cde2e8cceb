// The team roster and the battle's small records.

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "battle/HitRecord.h"
#include "battle/PlayerProps.h"
#include "battle/TankStatus.h"
#include "battle/TeamRoster.h"
#include "platform/engine/Engine.h"
#include "platform/multiplayer/OfflineClient.h"

namespace {

// Builds rosters by hand or from an offline room and checks look-ups, rewards, the outcome and the
// payout to the user. The local nickname set here decides which entry counts as the player's own,
// and so which team is theirs and who gets a reward given without a name. For a payout,
// RosterPayout supplies a user and a cup configuration, the test puts a roster in the engine's
// slot, and Accept credits the user and empties that slot. Hit records, labels and tank status are
// checked on plain values.
std::shared_ptr<TeamRoster> Roster(std::initializer_list<std::pair<const char*, Team>> players, const char* me) {
  auto r = std::make_shared<TeamRoster>();
  r->localNickName = me;
  for (auto& [name, team] : players) r->players.push_back(RosterEntry{team, TankClass::MT, name, 0, 0});
  return r;
}

TEST(TeamRoster, FromRoomTakesThePlayersWithTeamAndRank) {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  engine::Engine engine(o);
  mp::OfflineClient client(engine);
  EXPECT_EQ(nullptr, TeamRoster::FromRoom(&client));  // not in a room
  // Set before the room starts, so the roster finds them on the player. The team is stored as a
  // uint8_t, where 2 is blue, and the rank as an int32_t.
  client.SetLocalPlayerProperties({{"team", protocol::Value(uint8_t{2})}, {"rank", protocol::Value(int32_t{4})}});
  client.StartOfflineRoom("Solo");
  auto roster = TeamRoster::FromRoom(&client);
  ASSERT_NE(nullptr, roster);
  ASSERT_EQ(1u, roster->players.size());
  EXPECT_EQ("Solo", roster->players[0].name);
  EXPECT_EQ(Team::blue, roster->players[0].team);
  EXPECT_EQ(4, roster->players[0].rank);
  EXPECT_EQ(0, roster->players[0].reward);
  // Both look-ups return the same entry, as the offline room's nickname is also the roster's local
  // one.
  EXPECT_EQ(roster->Find("Solo"), roster->Me());
}

TEST(TeamRoster, APlayerWhoJoinedLaterHasNoTeamAndNoReward) {
  auto roster = Roster({{"A", Team::red}, {"B", Team::blue}}, "A");
  mp::Player late{9, "Late", {}, false};
  mp::Player b{2, "B", {}, false};
  EXPECT_EQ(Team::none, PlayerProps::TeamOf(roster.get(), late));
  EXPECT_EQ(Team::blue, PlayerProps::TeamOf(roster.get(), b));
  // A reward for a name outside the roster is dropped; it does not create an entry, as the
  // look-ups below confirm.
  roster->AddReward(50, "Late");
  roster->AddReward(10, "B");
  roster->AddReward(7.5f);  // the local player
  EXPECT_EQ(nullptr, roster->Find("Late"));
  EXPECT_EQ(nullptr, roster->Find("Late"));  // cached miss
  EXPECT_FLOAT_EQ(10, roster->Find("B")->reward);
  EXPECT_FLOAT_EQ(7.5f, roster->Me()->reward);
  EXPECT_EQ(1u, roster->MyTeam().size());
  EXPECT_EQ("B", roster->OtherTeam()[0].name);
  // Without a roster there is no team, and the null pointer is accepted.
  EXPECT_EQ(Team::none, PlayerProps::TeamOf(nullptr, b));
}

// Each engine keeps the roster of its own battle: two games in one process never share one.
TEST(TeamRoster, EachEngineHasItsOwnLastRoster) {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  engine::Engine first(o), second(o);
  // Last returns a reference to the engine's own slot, so assigning to it is how a roster is
  // stored.
  TeamRoster::Last(first) = Roster({{"A", Team::red}}, "A");
  EXPECT_EQ(nullptr, TeamRoster::Last(second));
  TeamRoster::Last(second) = Roster({{"B", Team::blue}}, "B");
  EXPECT_EQ("A", TeamRoster::Last(first)->Me()->name);
  EXPECT_EQ("B", TeamRoster::Last(second)->Me()->name);
}

class RosterPayout : public ::testing::Test {
 protected:
  RosterPayout() {
    UserFB record;
    state.currentUser = std::make_shared<User>(record);
    // Starting from 100, a win leads to 130, a defeat to 90 and a draw stays at 100, so the cups
    // alone tell which outcome was paid.
    state.currentUser->SetCups(100);
    auto config = std::make_shared<Config>();
    config->winCupsCount = 30;
    config->loseCupsCount = -10;
    state.RemoteConfig = config;
  }
  // Declared before state and last, which are references obtained from this engine: members are
  // initialised in declaration order.
  engine::Engine engine_{Options()};
  AppState& state = AppState::Of(engine_);
  std::shared_ptr<TeamRoster>& last = TeamRoster::Last(engine_);

 private:
  static engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.assetDir = TANKS_TEST_DATA_DIR;
    return o;
  }
};

TEST_F(RosterPayout, AWinPaysWinCupsAndTheFlooredReward) {
  last = Roster({{"A", Team::red}, {"B", Team::blue}}, "A");
  last->myTeamScore = 2;
  last->otherTeamScore = 1;
  last->AddReward(41.9f);
  // A second owner: Accept empties the slot, and without this copy the roster could not be read
  // afterwards.
  std::shared_ptr<TeamRoster> roster = last;
  roster->Accept(engine_);
  EXPECT_EQ(130, state.currentUser->Cups());
  // 41.9 is floored to whole silver.
  EXPECT_EQ(41, state.currentUser->Silver());
  EXPECT_TRUE(roster->accepted);
  EXPECT_EQ(nullptr, last);
}

// Equal scores are a draw: no cups either way (a defeat would take 10 here).
TEST_F(RosterPayout, EqualScoresAreADrawAndANegativeRewardPaysNothing) {
  last = Roster({{"A", Team::red}}, "A");
  last->myTeamScore = 3;
  last->otherTeamScore = 3;
  last->AddReward(-20);
  // False for a draw as well as for a defeat, so only Outcome separates the two.
  EXPECT_FALSE(last->MyTeamWon());
  EXPECT_EQ(last->Outcome(), BattleOutcome::Draw);
  // Accept empties the slot it is called through, so the roster can lose its last owner during the
  // call.
  last->Accept(engine_);  // `last` is the only owner here
  EXPECT_EQ(100, state.currentUser->Cups());
  // The reward of -20 is not taken from the user: silver stays at 0.
  EXPECT_EQ(0, state.currentUser->Silver());
}

TEST(HitRecord, SameNamesUnderASecondApartAreOneHit) {
  HitRecord a{"A", "B", 30, 10'000};
  // The damage (30 against 99) is not compared, and 999 ms apart in either direction is still one
  // hit, while 1000 ms is not. Equality is therefore not transitive: 9'001 and 10'999 both match
  // 10'000 but lie 1998 ms apart. Do not use it to group or key records.
  EXPECT_EQ(a, (HitRecord{"A", "B", 99, 10'999}));
  EXPECT_EQ(a, (HitRecord{"A", "B", 30, 9'001}));
  EXPECT_NE(a, (HitRecord{"A", "B", 30, 11'000}));
  EXPECT_NE(a, (HitRecord{"A", "C", 30, 10'000}));
  EXPECT_NE(a, (HitRecord{"C", "B", 30, 10'000}));
}

TEST(RosterLabels, TankTypesAndReadiness) {
  EXPECT_EQ("◇", TeamRoster::TankTypeLabel(TankClass::LT));
  EXPECT_EQ("◆", TeamRoster::TankTypeLabel(TankClass::MT));
  EXPECT_EQ("◈", TeamRoster::TankTypeLabel(TankClass::HT));
  EXPECT_EQ("▼", TeamRoster::TankTypeLabel(TankClass::TD));
  // A value outside the known classes gets a label of its own instead of failing.
  EXPECT_EQ("?", TeamRoster::TankTypeLabel(static_cast<TankClass>(7)));
  EXPECT_TRUE(PlayerProps::IsReady({1, "A", {{"ready", protocol::Value(true)}}, false}));
  // Only a boolean true means ready; an integer 1 does not, nor does a player without the
  // property.
  EXPECT_FALSE(PlayerProps::IsReady({1, "A", {{"ready", protocol::Value(int32_t{1})}}, false}));
  EXPECT_FALSE(PlayerProps::IsReady({1, "A", {}, false}));
  // The status checks accept any type with these two members, so no real tank or scene is needed.
  struct FakeTank {
    int Health;
    Team team;
  };
  // Zero health is already dead, and 1 is still alive.
  EXPECT_TRUE(TankStatus::IsDead(FakeTank{0, Team::red}));
  EXPECT_TRUE(TankStatus::IsAlive(FakeTank{1, Team::red}));
  EXPECT_TRUE(TankStatus::IsRed(FakeTank{1, Team::red}));
  EXPECT_TRUE(TankStatus::IsBlue(FakeTank{1, Team::blue}));
}

}  // namespace
