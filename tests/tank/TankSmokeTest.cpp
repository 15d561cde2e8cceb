// Every tank template spawns, starts and stands without complaints.

#include "TankFixture.h"
#include "platform/engine/Log.h"

namespace {

class TankSmokeTest : public TankFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(TankSmokeTest, SpawnsAndStartsCleanly) {
    engine::LogCapture log;
    TankController& tank = Spawn(GetParam(), {0, 0});
    Frames(50);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << log.Text();
    EXPECT_EQ(tank.Health, tank.MaxHealth);
    EXPECT_EQ(tank.actualShellsCount, tank.ShellCount);
    EXPECT_TRUE(tank.IsLocallyOwned());
    ASSERT_EQ(playground->tanks.size(), 1u);
    EXPECT_EQ(playground->myTank.Get(), &tank);
    EXPECT_NE(tank.Rigidbody(), nullptr);
    EXPECT_NE(tank.TurretRigidbody(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Templates, TankSmokeTest,
                         ::testing::Values("T-50", "Panzer III", "M24", "AMX_40", "SU-76M"));

}  // namespace
