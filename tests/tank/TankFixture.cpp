/*
 * Builds a repeatable battle for each test: a manual clock and a fixed random seed drive the
 * engine, and the offline room is opened before the scene loads. Spawn then creates tanks through
 * that client and gives them scripted input, which Script hands back for the test to write to.
 */
#include "TankFixture.h"

#include "platform/engine/Log.h"

namespace {
engine::EngineOptions Options(std::shared_ptr<engine::ManualClock> clock) {
    engine::EngineOptions o;
    o.headless = true;
    o.randomSeed = 7;
    o.clock = std::move(clock);
    return o;
}
}  // namespace

TankFixture::TankFixture()
    : clock(std::make_shared<engine::ManualClock>(1'700'000'000'000)), engine(Options(clock)), client(engine) {
    client.StartOfflineRoom("Player");
    client.MakeCurrent();
    // A battle scene holds its screen canvas (the tanks' overhead displays) and controller.
    engine.RegisterSceneBuilder("tank-test", [](engine::Scene& s) {
        s.Instantiate("Map/BattleCanvas", {0, 0, 0}, 0);
        s.Instantiate("Map/Playground", {0, 0, 0}, 0);
    });
    engine.LoadSceneNow("tank-test");
    playground = scene().FindObjectOfType<Playground>();
}

TankFixture::~TankFixture() = default;

TankController& TankFixture::Spawn(const std::string& templateName, engine::Vector2 position, float rotation,
                                   const std::string& nick) {
    engine::GameObject* object = client.Instantiate(templateName, {position, 0}, rotation);
    EXPECT_NE(object, nullptr) << templateName;
    TankController* tank = object->GetComponent<TankController>();
    // The tank has to start before its nickname and input are replaced.
    Frames(1);
    if (!nick.empty()) tank->nickName = nick;
    tank->SetInput(std::make_unique<ScriptedTankInput>(*tank));
    return *tank;
}

ScriptedTankInput& TankFixture::Script(TankController& tank) {
    // The cast is unchecked, so a test that installed another kind of input must not call Script
    // on that tank.
    return *static_cast<ScriptedTankInput*>(tank.tankInput());
}

void TankFixture::MakeRemote(TankController& tank, int32_t ownerActor) {
    tank.networkView()->ownerActorNr = ownerActor;
}
