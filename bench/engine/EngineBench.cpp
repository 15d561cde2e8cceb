// Cost of the engine's hot paths: one physics step of a battle-sized scene, and one whole
// frame of many objects with a trivial component.

#include <benchmark/benchmark.h>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody2D.h"

using namespace engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0;
    void Update() override { angle += DeltaTime(); }
};

EngineOptions Options() {
    EngineOptions o;
    o.assetDir = TANKS_BENCH_ASSETS;
    o.randomSeed = 1;
    return o;
}

// 12 tank-sized bodies with a hull and a turret collider, 60 fast bullets, 200 wall boxes.
void BuildBattle(Engine& engine) {
    Scene& scene = engine.scene();
    int tankLayer = engine.physicsSettings().LayerByName("Tank");
    int wallLayer = engine.physicsSettings().LayerByName("Wall");
    int shellLayer = engine.physicsSettings().LayerByName("Shell");
    for (int i = 0; i < 200; ++i) {
        GameObject& wall = scene.CreateObject("Wall");
        wall.layer = wallLayer;
        float x = (i % 20) * 10.0f - 100, y = (i / 20) * 10.0f - 50;
        wall.transform().SetPosition({x, y, 0});
        wall.AddComponent<BoxCollider2D>().size = {3, 1};
    }
    for (int i = 0; i < 12; ++i) {
        GameObject& tank = scene.CreateObject("Tank");
        tank.layer = tankLayer;
        tank.transform().SetPosition({(i % 6) * 12.0f - 30 + 5, (i / 6) * 40.0f - 20 + 5, 0});
        auto& body = tank.AddComponent<Rigidbody2D>();
        body.mass = 25000;
        body.linearDrag = 2;
        body.angularDrag = 5;
        GameObject& hull = scene.CreateObject("Hull", &tank.transform());
        hull.layer = tankLayer;
        hull.AddComponent<BoxCollider2D>().size = {2.6f, 4.5f};
        GameObject& turret = scene.CreateObject("Turret", &tank.transform());
        turret.layer = tankLayer;
        turret.AddComponent<CircleCollider2D>().radius = 1.1f;
        body.SetVelocity({3, 2});
    }
    for (int i = 0; i < 60; ++i) {
        GameObject& shell = scene.CreateObject("Shell");
        shell.layer = shellLayer;
        shell.transform().SetPosition({(i % 10) * 9.0f - 45, (i / 10) * 9.0f - 25, 0});
        auto& body = shell.AddComponent<Rigidbody2D>();
        body.mass = 10;
        body.isBullet = true;
        shell.AddComponent<CircleCollider2D>().radius = 0.15f;
        body.SetVelocity({60, 45});
    }
}

void BM_PhysicsStepBattleScene(benchmark::State& state) {
    Engine engine(Options());
    BuildBattle(engine);
    PhysicsWorld& world = engine.scene().physics();
    for (auto _ : state) {
        world.Step(Time::FIXED_DELTA_TIME);
        world.DeliverContacts();
    }
    state.counters["bodies"] = static_cast<double>(world.BodyCount());
}
BENCHMARK(BM_PhysicsStepBattleScene)->Unit(benchmark::kMicrosecond);

void BM_FrameOf1000Objects(benchmark::State& state) {
    Engine engine(Options());
    for (int i = 0; i < 1000; ++i) engine.scene().CreateObject("Object").AddComponent<Spinner>();
    engine.RunFrame(0.02f);
    for (auto _ : state) engine.RunFrame(0.02f);  // one physics step per frame
}
BENCHMARK(BM_FrameOf1000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
