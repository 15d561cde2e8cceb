// Load program of the lobby, in real time against a room service on loopback:
//   lobby_load matchmake [N]  N bots (default 12) press "В БОЙ!" at once; prints the seconds
//                             until every one of them is in a running battle, and the rooms
//                             those battles run in (goal: 12 bots, two rooms of six, 20 s).
//   lobby_load alone          one player presses "В БОЙ!" with nobody else around and bots on;
//                             prints the seconds until the battle scene (goal: the room's bot
//                             wait, botsAfterSeconds of the game's configuration, + 3 s).
// Frames run at 60 a second on the wall clock, as the game and the bot host run them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "account/AppState.h"
#include "account/ConfigFB.h"
#include "account/GameVersion.h"
#include "account/UserFB.h"
#include "app/BotHost.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "lobby/LobbyLink.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/rx/MainThread.h"
#include "server/rooms/RoomServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float FRAME = 1.0f / 60.0f;
constexpr double GIVE_UP_SECONDS = 60;

struct Service {
    std::unique_ptr<rooms::RoomServer> server;
    std::string token = rooms::RoomServer::NewBotHostToken();
    mp::ConnectSettings settings;

    bool Start() {
        rooms::RoomServerOptions options;
        options.maxPeersPerAddress = options.maxPeers;
        options.connectAttemptsPerAddress = options.maxPeers * 2;
        options.botHostToken = token;
        server = std::make_unique<rooms::RoomServer>(options);
        std::string error;
        if (!server->Start(&error)) {
            std::fprintf(stderr, "lobby_load: %s\n", error.c_str());
            return false;
        }
        server->RunInThread();
        settings.host = "127.0.0.1";
        settings.port = server->Port();
        settings.gameVersion = std::to_string(GAME_VERSION);
        return true;
    }
};

void Setup(engine::Engine& e) { RegisterBattleScenes(e); }

// Runs `round` at 60 a second until `done`; the seconds it took, or a negative number.
template <class Round, class Done>
double RunUntil(Round round, Done done) {
    const auto start = Clock::now();
    for (;;) {
        const auto frameStart = Clock::now();
        const double elapsed = std::chrono::duration<double>(frameStart - start).count();
        if (done()) return elapsed;
        if (elapsed > GIVE_UP_SECONDS) return -1;
        round();
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
    }
}

int Matchmake(int count) {
    Service service;
    if (!service.Start()) return 1;
    app::BotHost host(service.settings, Setup);
    host.ServeRequests(service.token);
    for (int i = 1; i <= count; ++i) host.AddMatchmakingBot("Бот " + std::to_string(i));
    const bool trace = std::getenv("LOBBY_LOAD_TRACE") != nullptr;
    int frames = 0;
    const double seconds = RunUntil(
        [&] {
            host.RunRound(FRAME);
            if (trace && ++frames % 30 == 0) {
                std::printf("%5.1f s:", frames / 60.0);
                for (const auto& room : service.server->Rooms())
                    std::printf("  %s %zu%s", room.name.c_str(), room.players.size(), room.state == "playing" ? "P" : "");
                std::printf("\n");
            }
        },
        [&] { return host.BotsInBattle(true) == static_cast<size_t>(count); });
    std::set<std::string> rooms;
    size_t bots = 0;
    for (const auto& room : service.server->Rooms()) {
        if (room.state != "playing") continue;
        rooms.insert(room.name);
        for (const auto& member : room.players) bots += member.bot ? 1 : 0;
    }
    std::printf("lobby matchmake: %d bots in battle after %.2f s, in %zu rooms (%zu bots called in by rooms)\n",
                count, seconds, rooms.size(), bots);
    for (const auto& room : service.server->Rooms())
        std::printf("  room %s: %zu players, %s\n", room.name.c_str(), room.players.size(), room.state.c_str());
    return seconds < 0 ? 1 : 0;
}

int Alone() {
    Service service;
    if (!service.Start()) return 1;
    app::BotHost host(service.settings, Setup);
    host.ServeRequests(service.token);

    engine::EngineOptions eo;
    eo.headless = true;
    eo.pumpMainThread = false;
    engine::Engine player(eo);
    Setup(player);
    mp::OnlineClient client(player);
    client.MakeCurrent();
    LobbyLink& link = LobbyLink::Of(player);
    link.client = [&client] { return &client; };
    link.settings = service.settings;
    AppState& state = AppState::Of(player);
    auto text = player.resources().ReadAssetText("config.json");
    auto record = text ? ConfigFB::Parse(*text) : std::nullopt;
    if (!record) {
        std::fprintf(stderr, "lobby_load: no config.json among the assets\n");
        return 1;
    }
    auto config = std::make_shared<Config>(*record);
    config->maps = {"training"};
    state.RemoteConfig = config;
    UserFB profile;
    profile.name = "Игрок";
    state.SetCurrentUser(profile);
    player.LoadSceneNow("MainMenu");
    player.RunFrame(FRAME);
    player.scene().FindObjectOfType<LobbyManager>()->OnMainButtonClicked();
    auto round = [&] {
        player.RunFrame(FRAME);
        host.RunRound(FRAME);
    };
    const double seconds = RunUntil(round, [&] { return player.scene().name() == "training"; });
    std::printf("lobby alone: battle scene %.2f s after \"В БОЙ!\" (bots after %d s, goal <= %d s)\n", seconds,
                config->botsAfterSeconds, config->botsAfterSeconds + 3);
    return seconds < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetMinimumLevel(std::getenv("LOBBY_LOAD_LOG") ? engine::LogLevel::Debug : engine::LogLevel::Warning);
    const std::string mode = argc > 1 ? argv[1] : "matchmake";
    if (mode == "matchmake") return Matchmake(argc > 2 ? std::atoi(argv[2]) : 12);
    if (mode == "alone") return Alone();
    std::fprintf(stderr, "usage: lobby_load matchmake [N] | alone\n");
    return 2;
}
