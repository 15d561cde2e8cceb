// A player buys a tank on the tree with the silver a battle earned him, against the real
// accounts service on loopback: the service pays the battle and stores the purchase, and the
// bought tank is the one the next battle spawns.
#include <algorithm>
#include <optional>

#include "account/AccountAnswer.h"
#include "account/DatabaseGateway.h"
#include "account/StateLoader.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "hangar/HangarManager.h"
#include "hangar/TankPanel.h"
#include "hangar/TankTree.h"
#include "hangar/TreeManager.h"
#include "hangar/specifications.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/OfflineClient.h"
#include "tank/TankController.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

class HangarPurchaseTest : public GameAccountTest {
protected:
    void SetUp() override {
        GameAccountTest::SetUp();
        // The service `make run` starts inside the game: the player's own, so it pays the
        // battles the game's menu reports.
        accounts::AccountServerOptions own = accounts::testing::FastOptions(dir_.Path());
        own.acceptClientBattleResults = true;
        StartService(own);
    }
};

bool Owns(const Json& record, const std::string& tank) {
    const auto& tanks = record["tanks"];
    return tanks.is_array() && std::find(tanks.begin(), tanks.end(), tank) != tanks.end();
}

TEST_F(HangarPurchaseTest, ATankBoughtWithSilverEarnedInBattleIsStoredSelectedAndSpawnedInTheNextBattle) {
    RegisterBattleScenes(engine());
    mp::OfflineClient room(engine());
    room.MakeCurrent();
    SignUpDirectly("buyer", "secret-pw");
    ASSERT_EQ(StoredUser("buyer")["_silver"], 0);

    // Logged in as the login scene does.
    auto& gateway = engine().scene().CreateObject("Gateway").AddComponent<DatabaseGateway>();
    std::optional<AccountAnswer> answer;
    auto sub = gateway.FetchUser("buyer", "secret-pw").ObserveOnMainThread().Subscribe([&](const AccountAnswer& a) { answer = a; });
    ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }));
    ASSERT_EQ(answer->outcome, AccountAnswer::Outcome::Accepted);
    state().sessionToken = answer->token;
    StateLoader::LoadUser(state(), *answer->record);

    // Back from a won battle whose hits earned the SU-76M's price (15000): the menu's lobby
    // reports it, and the service pays it.
    auto roster = std::make_shared<TeamRoster>();
    roster->localNickName = "buyer";
    roster->players = {{Team::blue, TankClass::LT, "buyer", 0, 15000.6f, false},
                       {Team::red, TankClass::MT, "Бот 1", 0, 300, true}};
    roster->myTeamScore = 3;
    roster->otherTeamScore = 1;
    TeamRoster::Last(engine()) = roster;
    ASSERT_TRUE(engine().LoadSceneNow("MainMenu"));
    engine().RunFrames(2, 0.02f);
    ASSERT_TRUE(PumpUntil([&] { return StoredUser("buyer")["_silver"] == 15000; })) << StoredUser("buyer").dump();
    ASSERT_TRUE(PumpUntil([&] { return state().currentUser->Silver() == 15000; }));

    TankTree* ussr = engine().scene().FindObjectOfType<TreeManager>()->USSR.Get();
    ASSERT_NE(ussr, nullptr);
    TankPanel* card = nullptr;
    for (auto& c : ussr->allPanelTanks)
        if (c->gameObject().name == "SU-76M") card = c.Get();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->state(), TankPanelState::buy);
    card->buy();
    specifications::SpecMenu(engine())->panelClick();

    // The screen answers at once; the service's answer agrees.
    User& user = *state().currentUser;
    EXPECT_EQ(user.Silver(), 0);
    EXPECT_EQ(user.SelectedTank(), "SU-76M");
    EXPECT_EQ(card->state(), TankPanelState::activ);
    ASSERT_TRUE(PumpUntil([&] { return Owns(StoredUser("buyer"), "SU-76M"); }));
    const Json stored = StoredUser("buyer");
    EXPECT_EQ(stored["_silver"], 0);
    EXPECT_EQ(user.Silver(), 0) << "paid once";
    EXPECT_EQ(user.SelectedTank(), "SU-76M");

    ASSERT_TRUE(engine().LoadSceneNow("training"));
    engine().RunFrames(3, 0.02f);
    Playground* battle = engine().scene().FindObjectOfType<Playground>();
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(battle->myTank);
    EXPECT_EQ(battle->myTank->ShortName, "SU-76M");
    sub.Dispose();
}

}  // namespace
}  // namespace account_testing
