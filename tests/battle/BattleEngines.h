#pragma once

// What the battle tests on loopback share: an engine that plays the battle map the room's
// master loads, and a listener that keeps the codes of the events a client received.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/Playground.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/ClientListener.h"
#include "server/rooms/RoomServer.h"

namespace battle_test {

inline constexpr float DT = 0.02f;
inline constexpr const char* BATTLE_SCENE = "online-battle";

struct EventLog : mp::ClientListener {
    std::vector<uint8_t> codes;
    void OnEvent(const mp::EventData& event) override { codes.push_back(event.code); }
    bool Has(uint8_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

// A headless engine on `clock` that knows the battle map and starts in the (empty) main menu.
inline std::unique_ptr<engine::Engine> MakeBattleEngine(std::shared_ptr<engine::Clock> clock) {
    engine::EngineOptions o;
    o.headless = true;
    o.randomSeed = 11;
    o.clock = std::move(clock);
    auto e = std::make_unique<engine::Engine>(o);
    e->RegisterSceneBuilder(BATTLE_SCENE, [](engine::Scene& s) {
        s.Instantiate("Map/BattleCanvas", {0, 0, 0}, 0);
        s.Instantiate("Map/Playground", {0, 0, 0}, 0);
    });
    e->RegisterSceneBuilder(Playground::MAIN_MENU_SCENE, [](engine::Scene&) {});
    e->LoadSceneNow(Playground::MAIN_MENU_SCENE);
    return e;
}

// Games (each `Peer` with an `engine` and a `client`) and a room server on loopback, all on one
// manual clock. Loopback delivers within a service call, so no wall time needs to pass.
template <class Peer>
class LoopbackBattle : public ::testing::Test {
protected:
    // `untilSeconds`: how much game time PumpUntil gives a condition by default.
    explicit LoopbackBattle(float untilSeconds) : untilSeconds_(untilSeconds) {}

    // One frame of every engine with the server served around it.
    void Pump() {
        clock->Advance(static_cast<int64_t>(DT * 1000));
        server->Service(0);
        for (auto& p : peers) p->engine->RunFrame(DT);
        server->Service(0);
    }
    // Frames until cond holds; false after `maxSeconds` of game time (the default when < 0).
    bool PumpUntil(const std::function<bool()>& cond, float maxSeconds = -1) {
        if (maxSeconds < 0) maxSeconds = untilSeconds_;
        for (int frame = 0; frame < static_cast<int>(maxSeconds / DT); ++frame) {
            if (cond()) return true;
            Pump();
        }
        return cond();
    }
    // Game time passes by whole frames, whatever the wall clock does.
    void PumpSeconds(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) Pump();
    }

    // Connects the peer's client to the test's server and adds the peer; returns it once the
    // client is on the master.
    Peer& Join(std::unique_ptr<Peer> p, const std::string& gameVersion) {
        mp::ConnectSettings s;
        s.host = "127.0.0.1";
        s.port = server->Port();
        s.gameVersion = gameVersion;
        s.pingIntervalMs = 100;
        EXPECT_TRUE(p->client->ConnectUsingSettings(s));
        peers.push_back(std::move(p));
        Peer& peer = *peers.back();
        EXPECT_TRUE(PumpUntil([&] { return peer.client->State() == mp::ClientState::ConnectedToMaster; })) << peer.nick;
        return peer;
    }

    // `master` makes room `name` and `other` joins it; returns once each sees both players with
    // their teams.
    void MeetInRoom(Peer& master, Peer& other, const std::string& name) {
        ASSERT_TRUE(master.client->CreateRoom(name, {}));
        ASSERT_TRUE(PumpUntil([&] { return master.client->InRoom(); }));
        ASSERT_TRUE(other.client->JoinRoom(name));
        ASSERT_TRUE(PumpUntil([&] {
            for (Peer* p : {&master, &other}) {
                auto players = p->client->PlayerList();
                if (players.size() != 2) return false;
                for (const mp::Player* player : players)
                    if (player->GetTeam() == 0) return false;
            }
            return true;
        }));
    }

    // Game time, shared by every engine, advances by whole frames.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<rooms::RoomServer> server;
    std::vector<std::unique_ptr<Peer>> peers;

private:
    float untilSeconds_;
};

}  // namespace battle_test
