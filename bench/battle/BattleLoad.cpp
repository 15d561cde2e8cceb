// A headless 6-against-6 battle on the training map: every tank drives, turns and fires by a
// simple script. The tanks are local objects without a room (this process is the master of a
// room of one and owns all twelve), so every hit goes the whole way to the hit points. Prints the
// real-time factor (simulated seconds per wall second) and the CPU time per frame.
//
//   battle_load [simulated seconds, default 60]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"

namespace {

constexpr float DT = 1.0f / 60;
const char* TANKS[] = {"T-50", "Panzer III", "M24", "AMX_40", "SU-76M", "T-50"};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    engine::EngineOptions options;
    options.headless = true;
    options.randomSeed = 11;
    engine::Engine engine(options);
    engine.RegisterSceneBuilder("battle-bench", [&](engine::Scene& scene) {
        if (!BuildBattleMap(scene, "training")) return;
        auto spawn = [&](const char* tag, int i) {
            auto points = scene.FindGameObjectsWithTag(tag);
            engine::GameObject* at = points[i % points.size()];
            return scene.Instantiate(TANKS[i], at->transform().position(), at->transform().rotation());
        };
        for (int i = 0; i < 6; ++i) {
            spawn(Playground::BLUE_SPAWN_TAG, i);
            spawn(Playground::RED_SPAWN_TAG, i);
        }
    });
    if (!engine.LoadSceneNow("battle-bench")) return 1;
    engine.RunFrame(DT);  // the tanks start and register
    Playground* playground = engine.scene().FindObjectOfType<Playground>();
    std::vector<std::pair<TankController*, ScriptedTankInput*>> tanks;
    int n = 0;
    for (auto& handle : playground->tanks) {
        TankController* tank = handle.Get();
        tank->team = n % 2 == 0 ? Team::blue : Team::red;
        tank->nickName = "Bot " + std::to_string(n++);
        auto input = std::make_unique<ScriptedTankInput>(*tank);
        tanks.emplace_back(tank, input.get());
        tank->SetInput(std::move(input));
    }

    const int frames = static_cast<int>(seconds / DT);
    auto wall0 = std::chrono::steady_clock::now();
    double cpu0 = CpuSeconds();
    for (int f = 0; f < frames; ++f) {
        double t = f * DT;
        int i = 0;
        for (auto& [tank, script] : tanks) {
            if (!tank || tank->destroyed() || tank->IsExploded) continue;
            // Weave across the map, turret swinging, firing whenever loaded.
            script->vertical = std::sin(t * 0.5 + i) > -0.3 ? 1.0f : -0.6f;
            script->horizontal = std::sin(t * 0.9 + i * 1.7) > 0.4 ? 1.0f : (std::sin(t * 0.7 + i) < -0.6 ? -1.0f : 0.0f);
            script->turretAngle = static_cast<float>(std::fmod(t * 40 + i * 30, 360.0));
            script->fire = true;
            ++i;
        }
        engine.RunFrame(DT);
        // A controller of an exploded tank goes after 1 s; forget it first.
        for (auto& entry : tanks) {
            if (entry.first && entry.first->IsExploded) entry.first = nullptr;
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    double cpu = CpuSeconds() - cpu0;
    int alive = 0, damaged = 0;
    for (auto& handle : playground->tanks)
        if (handle && !handle->IsExploded) {
            ++alive;
            if (handle->Health < handle->MaxHealth) ++damaged;
        }
    std::printf("battle_load: 12 tanks, %.0f simulated s in %d frames of %.4f s\n", seconds, frames, DT);
    std::printf("  wall %.3f s, real-time factor %.1fx (goal >= 100x)\n", wall, seconds / wall);
    std::printf("  CPU %.1f us per frame, %zu objects at the end, %d tanks alive (%d of them damaged)\n",
                cpu / frames * 1e6, engine.scene().ObjectCount(), alive, damaged);
    return 0;
}
