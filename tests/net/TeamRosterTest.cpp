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
  client.SetLocalPlayerProperties({{"team", protocol::Value(uint8_t{2})}, {"rank", protocol::Value(int32_t{4})}});
  client.StartOfflineRoom("Solo");
  auto roster = TeamRoster::FromRoom(&client);
  ASSERT_NE(nullptr, roster);
  ASSERT_EQ(1u, roster->players.size());
  EXPECT_EQ("Solo", roster->players[0].name);
  EXPECT_EQ(Team::blue, roster->players[0].team);
  EXPECT_EQ(4, roster->players[0].rank);
  EXPECT_EQ(0, roster->players[0].reward);
  EXPECT_EQ(roster->Find("Solo"), roster->Me());
}

TEST(TeamRoster, APlayerWhoJoinedLaterHasNoTeamAndNoReward) {
  TeamRoster::last = Roster({{"A", Team::red}, {"B", Team::blue}}, "A");
  mp::Player late{9, "Late", {}, false};
  mp::Player b{2, "B", {}, false};
  EXPECT_EQ(Team::none, PlayerProps::TeamOf(late));
  EXPECT_EQ(Team::blue, PlayerProps::TeamOf(b));
  TeamRoster::last->AddReward(50, "Late");
  TeamRoster::last->AddReward(10, "B");
  TeamRoster::last->AddReward(7.5f);  // the local player
  EXPECT_EQ(nullptr, TeamRoster::last->Find("Late"));
  EXPECT_EQ(nullptr, TeamRoster::last->Find("Late"));  // cached miss
  EXPECT_FLOAT_EQ(10, TeamRoster::last->Find("B")->reward);
  EXPECT_FLOAT_EQ(7.5f, TeamRoster::last->Me()->reward);
  EXPECT_EQ(1u, TeamRoster::last->MyTeam().size());
  EXPECT_EQ("B", TeamRoster::last->OtherTeam()[0].name);
  TeamRoster::last.reset();
  EXPECT_EQ(Team::none, PlayerProps::TeamOf(b));
}

class RosterPayout : public ::testing::Test {
 protected:
  RosterPayout() {
    UserFB record;
    AppState::currentUser = std::make_shared<User>(record);
    AppState::currentUser->SetCups(100);
    auto config = std::make_shared<Config>();
    config->winCupsCount = 30;
    config->loseCupsCount = -10;
    AppState::RemoteConfig = config;
  }
  ~RosterPayout() override {
    AppState::currentUser.reset();
    AppState::RemoteConfig.reset();
    TeamRoster::last.reset();
  }
};

TEST_F(RosterPayout, AWinPaysWinCupsAndTheFlooredReward) {
  TeamRoster::last = Roster({{"A", Team::red}, {"B", Team::blue}}, "A");
  TeamRoster::last->myTeamScore = 2;
  TeamRoster::last->otherTeamScore = 1;
  TeamRoster::last->AddReward(41.9f);
  std::shared_ptr<TeamRoster> roster = TeamRoster::last;
  roster->Accept();
  EXPECT_EQ(130, AppState::currentUser->Cups());
  EXPECT_EQ(41, AppState::currentUser->Silver());
  EXPECT_TRUE(roster->accepted);
  EXPECT_EQ(nullptr, TeamRoster::last);
}

TEST_F(RosterPayout, EqualScoresLoseAndANegativeRewardPaysNothing) {
  TeamRoster::last = Roster({{"A", Team::red}}, "A");
  TeamRoster::last->myTeamScore = 3;
  TeamRoster::last->otherTeamScore = 3;
  TeamRoster::last->AddReward(-20);
  EXPECT_FALSE(TeamRoster::last->MyTeamWon());
  TeamRoster::last->Accept();  // `last` is the only owner here
  EXPECT_EQ(90, AppState::currentUser->Cups());
  EXPECT_EQ(0, AppState::currentUser->Silver());
}

TEST(HitRecord, SameNamesUnderASecondApartAreOneHit) {
  HitRecord a{"A", "B", 30, 10'000};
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
  EXPECT_EQ("?", TeamRoster::TankTypeLabel(static_cast<TankClass>(7)));
  EXPECT_TRUE(PlayerProps::IsReady({1, "A", {{"ready", protocol::Value(true)}}, false}));
  EXPECT_FALSE(PlayerProps::IsReady({1, "A", {{"ready", protocol::Value(int32_t{1})}}, false}));
  EXPECT_FALSE(PlayerProps::IsReady({1, "A", {}, false}));
  struct FakeTank {
    int Health;
    Team team;
  };
  EXPECT_TRUE(TankStatus::IsDead(FakeTank{0, Team::red}));
  EXPECT_TRUE(TankStatus::IsAlive(FakeTank{1, Team::red}));
  EXPECT_TRUE(TankStatus::IsRed(FakeTank{1, Team::red}));
  EXPECT_TRUE(TankStatus::IsBlue(FakeTank{1, Team::blue}));
}

}  // namespace
