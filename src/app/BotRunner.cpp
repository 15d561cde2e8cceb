/*
 * Runs computer players in one process by one of three routes: serving a room service's bot
 * requests, matchmaking through the lobby, or joining named rooms directly. The first two hand
 * their bots to a BotHost and share one paced loop. The third gives each bot an engine, a scene
 * hook and a network session and loops over them itself. The bots' frames run on the calling
 * thread until a stop signal, the frame limit or the last bot's end. Exit code 2 means bad
 * settings, 1 a failed start.
 */
#include "app/BotRunner.h"

#include <chrono>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "account/GameVersion.h"
#include "app/BotHost.h"
#include "app/BotPilot.h"
#include "app/NetworkSession.h"
#include "app/StopSignal.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/EmbeddedRoomService.h"
#include "platform/multiplayer/ServerAddress.h"
#include "platform/rx/MainThread.h"
#include "tank/TankTypes.h"

namespace app {

namespace {

constexpr float BOT_DIFFICULTY = 0.5f;
constexpr const char* DEFAULT_SCENE = "training";

// Gives every scene the bot loads its pilot.
class BotSceneHook : public engine::EngineSystem {
public:
    void OnSceneLoaded(engine::Engine&, engine::Scene& scene) override {
        scene.CreateObject("Bot Pilot").AddComponent<BotPilot>().difficulty = BOT_DIFFICULTY;
    }
};

struct Bot {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<NetworkSession> network;
    BotSceneHook hook;
    // The engine holds a pointer to the hook, and members die in reverse order, the hook first and
    // the engine last. Without this call the engine would keep a pointer to a dead hook while the
    // network session is destroyed.
    ~Bot() {
        if (engine) engine->RemoveSystem(&hook);
    }
};

// Runs a bot host's rounds at 60 a second until stopped, out of frames or out of bots.
int RunHost(BotHost& host, const CommandLine& options, bool untilStopped) {
    const float dt = 1.0f / 60.0f;
    // A negative frame count sets no limit; 300 gives rounds 0 to 299.
    for (int n = 0; (options.frames < 0 || n < options.frames) && !StopRequested(); ++n) {
        auto start = std::chrono::steady_clock::now();
        host.RunRound(dt);
        // RunRound drops retired bots, so the count is read after it. A host that serves requests
        // starts with no bots and would end after its first round without untilStopped.
        if (!untilStopped && host.BotCount() == 0) break;
        // A round that took 10 ms sleeps about 6.7 ms; one longer than 16.667 ms doesn't sleep.
        // The start is taken afresh each round, so lost time isn't made up and the game, moving by
        // dt, runs slower.
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    return 0;
}

// `tanks --bot-host`: serves the room service's requests for bots.
int RunBotHost(const CommandLine& options, const Setup& setup) {
    mp::ConnectSettings settings;
    if (!mp::ParseServerAddress(options.server, settings)) {
        std::fprintf(stderr, "tanks: --server needs HOST:PORT, not \"%s\"\n", options.server.c_str());
        return 2;
    }
    const char* token = std::getenv("TANKS_BOT_TOKEN");
    if (!token || !*token) {
        std::fprintf(stderr, "tanks: --bot-host needs the service's bot-host token in TANKS_BOT_TOKEN\n");
        return 2;
    }
    settings.gameVersion = std::to_string(GAME_VERSION);
    BotHost host(settings, setup);
    host.ServeRequests(token);
    std::printf("tanks: bot host serving %s\n", options.server.c_str());
    std::fflush(stdout);
    return RunHost(host, options, true);
}

// `tanks --bot N --matchmake`: N bots that search through the lobby like players; without
// --server they bring up a room service here (which calls bots of this host as well).
int RunMatchmakingBots(const CommandLine& options, const Setup& setup) {
    // Declared before the host, so it is destroyed after it and outlives the bots' clients.
    mp::EmbeddedRoomService service;
    mp::ConnectSettings settings;
    std::string token;
    if (options.server.empty()) {
        std::string error;
        // The same new token goes to the service and to the host below. With --server it stays
        // empty, and this host then takes no bot requests.
        token = rooms::RoomServer::NewBotHostToken();
        if (!service.Start(&error, 0, token)) {
            std::fprintf(stderr, "tanks: cannot start a room service: %s\n", error.c_str());
            return 1;
        }
        settings = service.Settings(std::to_string(GAME_VERSION));
    } else if (!mp::ParseServerAddress(options.server, settings)) {
        std::fprintf(stderr, "tanks: --server needs HOST:PORT, not \"%s\"\n", options.server.c_str());
        return 2;
    }
    settings.gameVersion = std::to_string(GAME_VERSION);
    BotHost host(settings, setup);
    if (!token.empty()) host.ServeRequests(token);
    for (int i = 1; i <= options.bots; ++i) host.AddMatchmakingBot("Бот " + std::to_string(i));
    std::printf("tanks: %d bot%s matchmaking on %s:%u\n", options.bots, options.bots == 1 ? "" : "s",
                settings.host.c_str(), settings.port);
    std::fflush(stdout);
    return RunHost(host, options, false);
}

}  // namespace

int RunBots(const CommandLine& options, const Setup& setup) {
    InstallStopSignals();
    if (options.botHost) return RunBotHost(options, setup);
    if (options.matchmake) return RunMatchmakingBots(options, setup);
    mp::EmbeddedRoomService service;
    std::string server = options.server;
    if (server.empty()) {
        std::string error;
        if (!service.Start(&error)) {
            std::fprintf(stderr, "tanks: cannot start a room service: %s\n", error.c_str());
            return 1;
        }
        server = "127.0.0.1:" + std::to_string(service.Port());
    }
    // A room service that checks tickets lets bots in with the operators' bot credential.
    std::string credential;
    if (!options.botCredential.empty()) {
        std::ifstream in(options.botCredential);
        // Only the first line counts, with trailing whitespace such as a carriage return cut off.
        // A file that can't be opened leaves the string empty and meets the same error as a blank
        // one.
        std::getline(in, credential);
        while (!credential.empty() && std::isspace(static_cast<unsigned char>(credential.back()))) credential.pop_back();
        if (credential.empty()) {
            std::fprintf(stderr, "tanks: cannot read a bot credential from %s\n", options.botCredential.c_str());
            return 1;
        }
    }
    std::string room = options.room.empty() ? DEFAULT_SCENE : options.room;
    std::vector<std::string> botNames;
    for (int i = 1; i <= options.bots; ++i) botNames.push_back("Бот " + std::to_string(i));
    // Spread over rooms (a load test), the bots fight each other: nobody waits for a player.
    auto roomOf = [&](int i) {
        // Bots count from 1, hence the shift by one: with room "duel" and 3 rooms, bots 1, 2, 3
        // and 4 go to "duel 1", "duel 2", "duel 3" and "duel 1".
        return options.rooms > 0 ? room + " " + std::to_string((i - 1) % options.rooms + 1) : room;
    };
    std::vector<std::unique_ptr<Bot>> bots;
    for (int i = 1; i <= options.bots; ++i) {
        auto bot = std::make_unique<Bot>();
        engine::EngineOptions eo;
        eo.headless = true;
        eo.pumpMainThread = false;  // once a round, below
        bot->engine = std::make_unique<engine::Engine>(eo);
        if (setup) setup(*bot->engine);
        bot->engine->AddSystem(&bot->hook);
        bot->network = std::make_unique<NetworkSession>(*bot->engine);
        NetworkOptions net;
        net.server = server;
        net.room = roomOf(i);
        net.nickName = botNames[i - 1];
        net.scene = options.scene.empty() ? DEFAULT_SCENE : options.scene;
        net.gameVersion = std::to_string(GAME_VERSION);
        // Only bots that share one room pass on the list of bot names; spread bots have no player
        // to wait for.
        if (options.rooms == 0) net.hostPlayers = botNames;
        net.ticket = credential;
        net.rejoinAfterBattle = true;
        std::string error;
        if (!bot->network->Start(net, error)) {
            std::fprintf(stderr, "tanks: %s\n", error.c_str());
            return 1;
        }
        bots.push_back(std::move(bot));
    }
    if (options.rooms > 0)
        std::printf("tanks: %d bot%s in rooms \"%s\" to \"%s\" on %s\n", options.bots,
                    options.bots == 1 ? "" : "s", roomOf(1).c_str(), roomOf(options.rooms).c_str(),
                    server.c_str());
    else
        std::printf(
            "tanks: %d bot%s in room \"%s\" on %s (join with: tanks --server %s --room %s)\n",
            options.bots, options.bots == 1 ? "" : "s", room.c_str(), server.c_str(),
            server.c_str(), room.c_str());
    std::fflush(stdout);

    // Every engine runs its frame in turn on this thread; each bot's game reaches its room, its
    // timers, roster and ping through its own engine.
    const float dt = 1.0f / 60.0f;
    for (int n = 0; (options.frames < 0 || n < options.frames) && !StopRequested(); ++n) {
        auto start = std::chrono::steady_clock::now();
        bool running = false;
        for (auto& bot : bots) {
            // A bot that has quit keeps its engine but gets no more frames; the loop ends when
            // every engine has quit.
            if (bot->engine->quitRequested()) continue;
            running = true;
            bot->engine->RunFrame(dt);
        }
        if (!running) break;
        rx::MainThread& process = rx::MainThread::Process();
        // The engines share this process-wide context, so it moves on by one dt a round however
        // many bots there are. Pumped inside the loop over the bots, its timers would run too
        // fast.
        process.Pump(process.Timers().Now() + dt);
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    bots.clear();
    return 0;
}

}  // namespace app
