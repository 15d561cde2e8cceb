// A new player's first battle as the game runs it: the real "Authorization" scene against a
// real accounts service on loopback, sign-up, the main menu's training button (the offline
// training battle; "В БОЙ!" matchmakes online, see tests/lobby) through its rounds to its end,
// and back in the menu the battle's cups paid, shown in the lobby's result window and saved.
// The engine's clock advances with its frames.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/AuthManager.h"
#include "app/NetworkSession.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "battle/TrainingRange.h"
#include "hangar/BattleLauncher.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Text.h"
#include "tests/account/GameAccountTest.h"

namespace {

using account_testing::GameAccountTest;
using account_testing::Json;

constexpr float FRAME = 0.02f;
constexpr int64_t ROUND_MS = 3000;
constexpr int LOSE_CUPS = 7;  // positive here, so that a defeat would show beside a draw's none

class FirstBattleTest : public GameAccountTest {
protected:
    void SetUp() override {
        GameAccountTest::SetUp();
        // The service `make run` starts inside the game: the player's own, so it pays the
        // battles the game reports (the offline drill has no room service to report it).
        accounts::AccountServerOptions own = accounts::testing::FastOptions(dir_.Path());
        own.acceptClientBattleResults = true;
        StartService(own);
        // Short rounds, and cups for a lost battle, so the whole battle is quick and its pay
        // shows whatever the outcome.
        Json config = admin_->Get("/v1/config").body;
        ASSERT_TRUE(config.is_object());
        config["battleDuration"] = ROUND_MS;
        config["loseCupsCount"] = LOSE_CUPS;
        ASSERT_EQ(admin_->Put("/v1/admin/config", config, account_testing::ADMIN_TOKEN).status, 200);

        engine::EngineOptions options;
        options.headless = true;
        options.clock = clock_;
        options.randomSeed = 7;
        engine_ = std::make_unique<engine::Engine>(options);
        RegisterBattleScenes(*engine_);
        network_ = std::make_unique<app::NetworkSession>(*engine_);
        app::NetworkOptions offline;
        offline.nickName = "Игрок 1234";
        std::string error;
        ASSERT_TRUE(network_->Start(offline, error)) << error;
        engine_->AddSceneLoadedListener([](engine::Scene& scene) {
            // The targets stand parked: every round then runs out of time, so the battle's
            // length is known.
            if (auto* range = scene.FindObjectOfType<TrainingRange>()) range->targetsAreBots = false;
        });
    }

    void TearDown() override {
        engine_->UnloadScene();
        network_.reset();
        GameAccountTest::TearDown();
    }

    void Frame() {
        clock_->Advance(static_cast<int64_t>(FRAME * 1000));
        engine_->RunFrame(FRAME);
    }
    // Frames of game time until `done`; false when it takes more than `seconds` of it.
    bool FramesUntil(const std::function<bool()>& done, float seconds) {
        for (int n = 0; n < static_cast<int>(seconds / FRAME); ++n) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    engine::Button* ButtonAt(const std::string& path) {
        engine::GameObject* o = engine().scene().Find(path);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<app::NetworkSession> network_;
};

TEST_F(FirstBattleTest, SignUpPlayTheTrainingBattleToItsEndAndGetPaid) {
    // The login screen leaves the room service, as it does for a player back from the menu.
    ASSERT_TRUE(engine().LoadSceneNow("Authorization"));
    auto* auth = engine().scene().FindObjectOfType<AuthManager>();
    ASSERT_TRUE(auth);
    auth->sessionFile = (dir_.Path() / "session.json").string();
    Frame();
    auth->NickNameNew->text = "Новичок";
    auth->PasswordFirst->text = "secret-1";
    auth->PasswordSecond->text = "secret-1";
    ASSERT_TRUE(ButtonAt("Canvas/Desktop/SignUp/SignUpButton")->Click());
    ASSERT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }, 10, FRAME));
    ASSERT_TRUE(AppState::Of(engine()).currentUser);
    const int cupsBefore = AppState::Of(engine()).currentUser->Cups();

    ASSERT_TRUE(ButtonAt("Canvas/Lobby/TrainingButton")->Click());
    ASSERT_TRUE(FramesUntil([&] { return engine().scene().name() == "training"; }, 1));
    Frame();
    Playground* playground = engine().scene().FindObjectOfType<Playground>();
    ASSERT_TRUE(playground);
    // The player is the master of the offline room, on blue, against the red targets.
    EXPECT_TRUE(playground->IsMaster());
    EXPECT_EQ(playground->MyTeam(), Team::blue);
    ASSERT_TRUE(playground->roster);
    std::shared_ptr<TeamRoster> roster = playground->roster;

    // Nobody fires: every round runs out with both sides unhurt and scores for nobody, until the
    // most rounds a battle of three wins can take (five) are played: 0 : 0, a draw. Every round
    // reloads the map; the roster stays.
    ASSERT_TRUE(FramesUntil([&] { return engine().scene().name() == "MainMenu"; },
                            5 * (ROUND_MS / 1000.0f + Playground::ROUND_END_PAUSE) + 10));
    EXPECT_EQ(roster->myTeamScore, 0);
    EXPECT_EQ(roster->otherTeamScore, 0);

    // The menu paid the battle once: a draw brings no cups (a defeat here would bring some).
    Frame();
    EXPECT_TRUE(roster->accepted);
    EXPECT_FALSE(TeamRoster::Last(engine()));
    EXPECT_EQ(AppState::Of(engine()).currentUser->Cups(), cupsBefore);
    LobbyManager* lobby = engine().scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(lobby->resultWindow->activeSelf());
    EXPECT_EQ(lobby->winLoseText->text, "Ничья");
    EXPECT_EQ(lobby->rewardText->text, "0");
    EXPECT_EQ(lobby->rewardCupsText->text, "0");

    // The game's own service paid the battle the menu reported, once, as a draw: the stored
    // cups and the player's agree, and leaving the menu (which saves the profile) changes neither.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(StoredUser("Новичок").value("_cups", -1), cupsBefore);
    engine().UnloadScene();
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_EQ(AppState::Of(engine()).currentUser->Cups(), cupsBefore);
    EXPECT_EQ(StoredUser("Новичок").value("_cups", -1), cupsBefore);

    // A second battle starts afresh: a new roster at 0 : 0.
    ASSERT_TRUE(engine().LoadSceneNow("MainMenu"));
    ASSERT_TRUE(ButtonAt("Canvas/Lobby/TrainingButton")->Click());
    ASSERT_TRUE(FramesUntil([&] { return engine().scene().name() == "training"; }, 1));
    Frame();  // the battle starts and resets the room's score
    Frame();  // which comes back from the room
    playground = engine().scene().FindObjectOfType<Playground>();
    ASSERT_TRUE(playground && playground->roster);
    EXPECT_NE(playground->roster, roster);
    EXPECT_EQ(playground->ReadScore(true), 0);
    EXPECT_EQ(playground->ReadScore(false), 0);
}

}  // namespace
