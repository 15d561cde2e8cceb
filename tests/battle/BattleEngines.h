#pragma once

// What the battle tests on loopback share: an engine that plays the battle map the room's
// master loads, and a listener that keeps the codes of the events a client received.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/Playground.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/ClientListener.h"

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

}  // namespace battle_test
