// `make run` for a player alone: the game starts offline, and its lobby's first search brings
// up the room service inside the game with a bot host of its own; the room that waits too long
// is filled with bots, and the battle plays through the game's own client.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "app/GuestProfile.h"
#include "app/NetworkSession.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/ui/Text.h"
#include "ui/Dialogs.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/Player.h"

namespace {

constexpr float FRAME = 0.02f;

TEST(AloneWithBots, TheGamesOwnRoomServiceBringsBotsToALonePlayer) {
    engine::EngineOptions options;
    options.headless = true;
    options.randomSeed = 5;
    engine::Engine e(options);
    RegisterBattleScenes(e);
    app::NetworkSession network(e);
    app::NetworkOptions offline;
    offline.nickName = "Anna";
    offline.gameVersion = "test";
    std::string error;
    ASSERT_TRUE(network.Start(offline, error)) << error;
    network.SetBotSetup([](engine::Engine& bot) { RegisterBattleScenes(bot); });
    network.LinkLobby();
    // Before the search the game plays offline: no room service runs yet.
    ASSERT_TRUE(mp::Client::Of(e)->IsOffline());
    EXPECT_EQ(network.EmbeddedPort(), 0);

    AppState& state = AppState::Of(e);
    auto config = std::make_shared<Config>();
    config->playersInRoom = 3;
    config->maps = {"training"};
    config->botsAfterSeconds = 2;
    state.RemoteConfig = config;
    UserFB profile;
    profile.name = "Anna";
    state.SetCurrentUser(profile);
    ASSERT_TRUE(e.LoadSceneNow("MainMenu"));
    e.RunFrame(FRAME);
    e.scene().FindObjectOfType<LobbyManager>()->OnMainButtonClicked();
    EXPECT_NE(network.EmbeddedPort(), 0);

    // The service and the bots' links run on their own threads and sockets: each frame gives
    // them a moment. Game time bounds the wait.
    for (int n = 0; n < static_cast<int>(12 / FRAME) && e.scene().name() != "training"; ++n) {
        e.RunFrame(FRAME);
        network.RunBots(FRAME);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(e.scene().name(), "training");
    mp::Client* c = mp::Client::Of(e);
    ASSERT_FALSE(c->IsOffline());
    ASSERT_TRUE(c->InRoom());
    EXPECT_EQ(c->CurrentRoom()->PlayerCount(), 3);
    int bots = 0;
    for (const mp::Player* p : c->PlayerList())
        if (const protocol::Value* mark = p->customProperties.Find(protocol::BOT_PROPERTY); mark && mark->Is<bool>())
            bots += *mark->As<bool>();
    EXPECT_EQ(bots, 2);
    e.UnloadScene();
    network.Stop();
}

// `tanks --scene training` without an account: the player leaves the training ground for the
// menu, which has his session's name and the game's maps, and "В БОЙ!" gives a battle with bots
// through the game's own room service, never a map load without a map.
TEST(AloneWithBots, AGameWithoutAnAccountPlaysOnAsAGuestFromTheTrainingGround) {
    engine::EngineOptions options;
    options.headless = true;
    options.randomSeed = 7;
    engine::Engine e(options);
    RegisterBattleScenes(e);
    app::NetworkSession network(e);
    app::NetworkOptions offline;
    offline.nickName = "Игрок 4242";
    offline.gameVersion = "test";
    offline.scene = "training";
    std::string error;
    ASSERT_TRUE(network.Start(offline, error)) << error;
    network.SetBotSetup([](engine::Engine& bot) { RegisterBattleScenes(bot); });
    network.LinkLobby();
    app::PlayAsGuestWithoutAccount(e, offline.nickName);
    std::vector<std::string> shown;
    auto watch = Dialogs::Of(e).Shown().Subscribe([&](const std::string& text) { shown.push_back(text); });

    ASSERT_TRUE(e.LoadSceneNow("training"));
    e.RunFrames(5, FRAME);
    ASSERT_FALSE(AppState::Of(e).currentUser) << "the training ground needs no account";
    Playground* range = e.scene().FindObjectOfType<Playground>();
    ASSERT_TRUE(range);
    range->LeaveBattle();
    for (int n = 0; n < 10 && e.scene().name() != "MainMenu"; ++n) e.RunFrame(FRAME);
    ASSERT_EQ(e.scene().name(), "MainMenu");
    e.RunFrame(FRAME);

    AppState& state = AppState::Of(e);
    ASSERT_TRUE(state.currentUser);
    EXPECT_EQ(state.currentUser->name, "Игрок 4242");
    ASSERT_TRUE(state.RemoteConfig);
    EXPECT_FALSE(state.RemoteConfig->maps.empty()) << "the game's own maps";
    LobbyManager* lobby = e.scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(lobby && lobby->NickName);
    EXPECT_EQ(lobby->NickName->text, "Игрок 4242");
    // A short wait for bots, so the test stays brief; the rest is the configuration of the game.
    state.RemoteConfig->playersInRoom = 2;
    state.RemoteConfig->botsAfterSeconds = 2;
    lobby->OnMainButtonClicked();

    const std::vector<std::string> maps = state.RemoteConfig->maps;
    auto inBattle = [&] { return std::find(maps.begin(), maps.end(), e.scene().name()) != maps.end(); };
    for (int n = 0; n < static_cast<int>(15 / FRAME) && !inBattle(); ++n) {
        e.RunFrame(FRAME);
        network.RunBots(FRAME);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(inBattle()) << e.scene().name();
    EXPECT_TRUE(shown.empty()) << shown.front();
    mp::Client* c = mp::Client::Of(e);
    ASSERT_TRUE(c->InRoom());
    EXPECT_EQ(c->CurrentRoom()->PlayerCount(), 2);
    watch.Dispose();
    e.UnloadScene();
    network.Stop();
}

}  // namespace
