// `make run` for a player alone: the game starts offline, and its lobby's first search brings
// up the room service inside the game with a bot host of its own; the room that waits too long
// is filled with bots, and the battle plays through the game's own client.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "app/NetworkSession.h"
#include "battle/BattleScenes.h"
#include "lobby/LobbyManager.h"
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

}  // namespace
