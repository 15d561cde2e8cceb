#pragma once
// A headless battle for one test: a real engine with the game's assets, real physics, the
// offline multiplayer client (this client is the master of a room of one) and an empty field
// with a battle controller. Tanks are spawned through the client as in a battle.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "battle/Playground.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/OfflineClient.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"

class TankFixture : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    TankFixture();
    ~TankFixture() override;

    // A tank of the template, started (one frame run) and driven by a script.
    TankController& Spawn(const std::string& templateName, engine::Vector2 position, float rotation = 0,
                          const std::string& nick = "");
    ScriptedTankInput& Script(TankController& tank);
    // Makes the tank a copy owned by another player of the room.
    static void MakeRemote(TankController& tank, int32_t ownerActor = 99);
    void Frames(int n) { engine.RunFrames(n, DT); }
    void Seconds(float s) { Frames(static_cast<int>(s / DT + 0.5f)); }
    engine::Scene& scene() { return engine.scene(); }

    std::shared_ptr<engine::ManualClock> clock;
    engine::Engine engine;
    mp::OfflineClient client;
    Playground* playground = nullptr;
};
