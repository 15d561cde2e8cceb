#pragma once
// Computer players, many to a process, each an ordinary client of the room service: an engine
// of its own without window or sound, its own online client, the game's scenes, and a
// BotTankInput at the wheel. They go through the main menu's lobby like players:
//   - matchmaking bots (`tanks --bot N --matchmake`) press "В БОЙ!" and find rooms as people
//     do, and search again after each battle;
//   - called bots: the host offers itself to the room service with the service's bot-host
//     token; when a room's master asks for bots, the service sends the host one ticket per bot,
//     and each bot enters that room with its ticket, plays the battle and is gone.
// A called bot's tank is one whose level is in the room's bracket, so it meets its players'
// tanks as an equal.
//
// The host runs every bot's frame in turn on the calling thread (RunRound).

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/multiplayer/ClientListener.h"
#include "platform/multiplayer/ClientTypes.h"

namespace engine {
class Clock;
class Engine;
}
namespace mp {
class OnlineClient;
}

namespace app {

class BotHost : private mp::ClientListener {
public:
    // `settings`: the room service; `setup` registers the game's scenes in each bot's engine.
    BotHost(mp::ConnectSettings settings, Setup setup);
    ~BotHost() override;
    BotHost(const BotHost&) = delete;
    BotHost& operator=(const BotHost&) = delete;

    // Serves the service's bot requests from now on (reconnecting when the link drops).
    void ServeRequests(const std::string& token);
    // Adds a bot that matchmakes through the lobby under this name.
    void AddMatchmakingBot(const std::string& nickName);

    // One frame of every bot and of the host's own link; retired bots leave. A host of its
    // own process pumps the process's main-thread context too, once a round; one inside the
    // game's loop leaves that to the game's engine (pumpsProcess false).
    void RunRound(float dt);
    bool pumpsProcess = true;
    // Called bots beyond this many at a time are not brought (their tickets lapse): what one
    // host's process can run, whoever asks.
    size_t maxCalledBots = 120;
    // Seeds of the bots' engines count up from this one; 0: each seeded from the clock.
    uint32_t randomSeed = 0;
    // The clock the bots' engines read (tests); null: the system clock.
    std::shared_ptr<engine::Clock> clock;
    size_t BotCount() const { return bots_.size(); }
    // Bots whose battle scene is running (only those that matchmake, when asked).
    size_t BotsInBattle(bool matchmakingOnly = false) const;

    // The tanks (resource names) whose level is one of `levels`; every tank when none is.
    static std::vector<std::string> TanksOfLevels(engine::Engine& engine, const std::vector<int32_t>& levels);

    struct Bot;

private:
    void OnConnectedToMaster() override;
    void OnDisconnected(mp::DisconnectCause cause) override;
    void OnBotsWanted(const protocol::BotsWanted& wanted) override;
    Bot& MakeBot(const std::string& nickName, const std::string& tank);
    std::string NextName();

    mp::ConnectSettings settings_;
    Setup setup_;
    std::string token_;
    std::unique_ptr<engine::Engine> controlEngine_;
    std::unique_ptr<mp::OnlineClient> control_;
    double reconnectAt_ = 0;
    std::vector<std::unique_ptr<Bot>> bots_;
    int namesGiven_ = 0;
    std::random_device seeds_;
};

}  // namespace app
