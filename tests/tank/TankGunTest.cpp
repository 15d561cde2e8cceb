// Reload and clip, the spawn depth of a shot, the fake shell's head start, and bad templates.

#include <cmath>
#include <vector>

#include "TankFixture.h"
#include "tank/ShellController.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/NetworkView.h"

namespace {

class TankGunTest : public TankFixture {
protected:
    std::vector<ShellController*> Shells() { return scene().FindObjectsOfType<ShellController>(); }
};

// Shots are read from the shell count after each frame: a drop is a shot, a rise is a reload.
TEST_F(TankGunTest, ClipOfThreeFiresAt0_2_4ThenAfterTheFullReloadAt12) {
    TankController& tank = Spawn("AMX_40", {0, 0});  // 3 shells, 2 s between, 8 s full reload
    ASSERT_EQ(tank.ShellCount, 3);
    Script(tank).fire = true;
    std::vector<double> shots;
    std::vector<int> clip{tank.actualShellsCount};
    int last = tank.actualShellsCount;
    double start = engine.time().time;
    // Thirteen seconds are 650 frames, enough for the fourth shot at about 12 s but too short for
    // a fifth at 14.
    for (int i = 0; i < static_cast<int>(13.0 / DT); ++i) {
        Frames(1);
        if (tank.actualShellsCount != last) {
            if (tank.actualShellsCount < last) shots.push_back(engine.time().time - start);
            last = tank.actualShellsCount;
            clip.push_back(last);
        }
    }
    ASSERT_EQ(shots.size(), 4u);
    const double expected[] = {0, 2, 4, 12};
    // The reload completes after the frame's input was read, so each reload costs up to two
    // frames more than its length.
    for (int i = 0; i < 4; ++i) {
        // Times are taken relative to the first shot. The allowance grows with the reloads passed:
        // the fourth shot may come between 12 and 12.12 s.
        EXPECT_GE(shots[i] - shots[0], expected[i] - 1e-6) << "shot " << i;
        EXPECT_LE(shots[i] - shots[0], expected[i] + 2 * i * DT + 1e-6) << "shot " << i;
    }
    // After 0 the count jumps straight to 3, so the full reload fills the whole clip at once, and
    // the last 2 is the fourth shot.
    EXPECT_EQ(clip, (std::vector<int>{3, 2, 1, 0, 3, 2}));
}

TEST_F(TankGunTest, SingleShotGunWaitsTheFullReloadEveryTime) {
    TankController& tank = Spawn("T-50", {0, 0});
    tank.TryFire();
    EXPECT_FALSE(tank.reloaded);
    EXPECT_FLOAT_EQ(tank.actualReloadTime, tank.ReloadTime);
    // The extra 0.1 s is five frames, which covers rounding and the frame in which the reload
    // completes.
    Seconds(tank.ReloadTime + 0.1f);
    EXPECT_TRUE(tank.reloaded);
    EXPECT_EQ(tank.actualShellsCount, 1);
}

TEST_F(TankGunTest, ExplodedOrDisabledTankDoesNotFire) {
    TankController& tank = Spawn("T-50", {0, 0});
    tank.InputEnabled = false;
    tank.TryFire();
    // Firing clears reloaded, so a gun that is still loaded means no shot was made.
    EXPECT_TRUE(tank.reloaded);
    // Input is switched back on so that the second attempt is stopped by ownership alone.
    tank.InputEnabled = true;
    MakeRemote(tank);
    tank.TryFire();
    EXPECT_TRUE(tank.reloaded);
}

// A wall right in front of the muzzle: a hull-level shot (one unit deeper) unless a turret
// stands beyond the wall, which a turret-level shot flies over the wall to reach.
TEST_F(TankGunTest, SpawnDepthFollowsTheTwoAimingRays) {
    TankController& tank = Spawn("T-50", {0, 0});
    float muzzleZ = tank.ShellOrigin->transform().position().z;
    ASSERT_EQ(muzzleZ, -1);
    // Without spread the shots go straight up the y axis, where the wall and the second tank are
    // placed.
    tank.DispersionAngle = 0;
    tank.TryFire();
    // Depth grows with z: the muzzle is at -1, so one unit deeper is 0.
    EXPECT_EQ(tank.shellPosition.z, 0);  // open field: hull level
    EXPECT_FALSE(tank.hullTargetBlocked);

    engine::GameObject* wall = scene().Instantiate("Map/Wall", {0, 5, 0}, 0);
    wall->transform().SetLocalScale({6, 1});
    // Lets the scaled wall take its place in the scene before the next shot looks for it.
    Frames(1);
    Seconds(tank.ReloadTime + 0.1f);
    tank.TryFire();
    EXPECT_TRUE(tank.hullTargetBlocked);
    EXPECT_FALSE(tank.turretTargetAvailable);
    // The wall blocks the hull-level path, but with no turret behind it there is nothing to gain
    // from shooting higher, so the shot stays at 0.
    EXPECT_EQ(tank.shellPosition.z, 0);

    // At y 14 this tank stands beyond the wall at y 5, which gives the turret-level ray something
    // to hit.
    Spawn("Panzer III", {0, 14}, 180);
    Seconds(tank.ReloadTime + 0.1f);
    tank.TryFire();
    EXPECT_TRUE(tank.hullTargetBlocked);
    EXPECT_TRUE(tank.turretTargetAvailable);
    // Now the shot keeps the muzzle's own depth of -1.
    EXPECT_EQ(tank.shellPosition.z, muzzleZ);
}

TEST_F(TankGunTest, NoDispersionShootsAlongTheTurretAndRecoilPushesBack) {
    TankController& tank = Spawn("T-50", {0, 0}, 0);
    tank.DispersionAngle = 0;
    tank.TryFire();
    auto shells = Shells();
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_NEAR(engine::math::DeltaAngle(shells[0]->transform().rotation(), tank.Turret->transform().rotation()), 0, 1e-3);
    EXPECT_FALSE(shells[0]->isFake);
    // An impulse of half the mass gives the same 0.5 units/s whatever the tank weighs. The tank
    // faces up, so the push shows as negative y.
    EXPECT_LT(tank.Rigidbody()->velocity().y, -0.4f);  // half the mass as an impulse: -0.5 units/s
}

TEST_F(TankGunTest, FakeShellReceived120msLateStartsFurtherAlong) {
    TankController& shooter = Spawn("T-50", {0, 0});
    MakeRemote(shooter);  // another player's tank as seen here
    mp::MessageInfo info;
    info.view = shooter.networkView();
    // Matches the owner number MakeRemote sets by default, so the call comes from the tank's
    // owner.
    info.senderActor = 99;
    // Server timestamps are in milliseconds; 120 of them become the shell's lag of 0.12 s.
    info.sentServerTimestamp = client.ServerTimestamp() - 120;
    shooter.networkView()->DispatchRpc("InitFakeShell", {protocol::Value(protocol::Vector4{0, 5, 0, 0})}, info);
    shooter.SpawnShell(10, 5, 0, 0, true, 0);  // a reference shot from the same spot, 10 units aside
    auto shells = Shells();
    ASSERT_EQ(shells.size(), 2u);
    // The order in which the scene lists the shells is not relied on.
    ShellController* fake = shells[0]->isFake ? shells[0] : shells[1];
    ShellController* real = shells[0]->isFake ? shells[1] : shells[0];
    ASSERT_TRUE(fake->isFake);
    EXPECT_NEAR(fake->lag, 0.12f, 0.002f);
    Frames(2);
    // Both shells fly for the same two frames, so the gap between them is the head start alone: at
    // 100 units/s it would be 12 units.
    float ahead = fake->transform().position().y - real->transform().position().y;
    EXPECT_NEAR(ahead, fake->Velocity * 0.12f, 0.3f);
    EXPECT_NEAR(fake->distanceTraveled - real->distanceTraveled, fake->Velocity * 0.12f, 0.3f);
}

TEST_F(TankGunTest, RemoteCallWithWrongArgumentsIsDroppedWithALogLine) {
    TankController& tank = Spawn("T-50", {0, 0});
    engine::LogCapture log;
    mp::MessageInfo info;
    info.view = tank.networkView();
    // One call carries an integer where a vector is expected, the next carries no arguments at
    // all. Neither may spawn a shell or change the health.
    tank.networkView()->DispatchRpc("InitFakeShell", {protocol::Value(int32_t{3})}, info);
    tank.networkView()->DispatchRpc("SetHpFromMaster", {}, info);
    EXPECT_TRUE(Shells().empty());
    EXPECT_EQ(tank.Health, tank.MaxHealth);
    EXPECT_TRUE(log.Contains("InitFakeShell")) << log.Text();
    EXPECT_TRUE(log.Contains("SetHpFromMaster")) << log.Text();
}

// Bad templates are reported once, by name, and the tank still spawns.
TEST_F(TankGunTest, BadTemplatesAreReportedOnceAndStillSpawn) {
    // Each text overrides part of the T-50 template, and expected is the piece of the log line
    // that must point to the fault.
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"missing shell",
         R"({"template": "T-50", "name": "Broken Shell", "components": [{"type": "TankController", "ShellPath": "Shells/Nope"}]})",
         "Shells/Nope"},
        {"bare armour",
         R"({"template": "T-50", "name": "Bare Plate", "children": [{"name": "HullCollision", "children": [
             {"name": "X", "layer": "HullArmor", "components": [{"type": "BoxCollider2D"}]}]}]})",
         "without ArmorController"},
        {"missing child",
         R"({"template": "T-50", "name": "No Origin", "components": [{"type": "TankController", "ShellOrigin": ""}]})",
         "ShellOrigin"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto t = engine.resources().ParseTemplateText(c.text, c.what, error);
        // Parsing succeeds for all three; the faults are reported only later.
        ASSERT_TRUE(t) << error;
        // Capturing starts after the parse, so the count below covers spawning and running only.
        engine::LogCapture log;
        engine::GameObject* object = scene().Instantiate(*t, {20, 20, 0}, 0);
        ASSERT_NE(object, nullptr);
        TankController* tank = object->GetComponent<TankController>();
        Frames(1);
        tank->SetInput(std::make_unique<ScriptedTankInput>(*tank));
        Script(*tank).fire = true;
        // Fire is held for six seconds, so an error repeated on each attempt would push the count
        // above one.
        Seconds(6);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << c.what << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(object->name)) << c.what << "\n" << log.Text();
        EXPECT_TRUE(log.Contains(c.expected)) << c.what << "\n" << log.Text();
        EXPECT_EQ(tank->Health, tank->MaxHealth);
        // The tank is removed, and a frame run, before the next case spawns at the same spot.
        scene().Destroy(object);
        Frames(1);
    }
}

}  // namespace
