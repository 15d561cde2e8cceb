// Every tank template spawns, starts and stands without complaints, carries its armour and
// fires its own shell into a tank in front of it.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "TankFixture.h"
#include "tank/ArmorController.h"
#include "tank/ShellController.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/physics/PhysicsSettings.h"

namespace {

// Every template at the resource root whose object carries a tank component: the default
// tanks, the research lines of the four nations and the gold tanks.
std::vector<std::string> AllTankTemplates() {
    engine::PhysicsSettings physics;
    const std::filesystem::path assets(TANKS_DEFAULT_ASSET_DIR);
    std::string error;
    std::ifstream in(assets / "physics.json");
    std::stringstream text;
    text << in.rdbuf();
    physics.Parse(text.str(), "physics.json", error);
    engine::Resources resources(assets, physics);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(resources.resourceDir())) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        auto t = resources.TryLoadTemplate(name);
        if (!t) continue;
        for (const auto& c : t->root().components)
            if (c.type->Name() == "TankController") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TankSmokeTest : public TankFixture, public ::testing::WithParamInterface<std::string> {};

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

TEST_P(TankSmokeTest, CarriesHullAndTurretArmourAndFiresItsShellIntoATankAhead) {
    TankController& tank = Spawn(GetParam(), {0, 0});
    engine::GameObject& object = tank.gameObject();
    // The plates the hangar's figures panel and the shells read: front, two sides and rear of the
    // hull and of the turret, each with a thickness; four tracks.
    for (const char* collision : {"HullCollision", "Turret/TurretCollision"}) {
        engine::GameObject* plates = object.Find(collision);
        ASSERT_NE(plates, nullptr) << collision;
        std::multiset<std::string> names;
        for (engine::Transform* p : plates->transform().children()) {
            names.insert(p->gameObject().name);
            ArmorController* armour = p->gameObject().GetComponent<ArmorController>();
            ASSERT_NE(armour, nullptr) << collision << "/" << p->gameObject().name;
            EXPECT_GT(armour->ArmorThickness, 0);
            EXPECT_TRUE(armour->ArmorAngle >= 0 && armour->ArmorAngle < 70) << "a plate every shell ricochets off";
        }
        EXPECT_EQ(names, (std::multiset<std::string>{"F", "SB", "SB", "B"})) << collision;
    }
    for (const char* track : {"TrackFL", "TrackFR", "TrackRL", "TrackRR"})
        EXPECT_NE(object.Find(track)->GetComponent<ArmorController>(), nullptr) << track;
    EXPECT_GT(tank.level, 0);
    EXPECT_GT(tank.silver, 0);

    // A thin-skinned target broadside ahead: any gun goes through its side.
    TankController& target = Spawn("SU-76M", {0, 12}, 90, "Target");
    tank.nickName = "Player";
    tank.team = Team::blue;
    target.team = Team::red;
    Frames(1);
    tank.TryFire();
    Frames(1);
    std::vector<ShellController*> shells = scene().FindObjectsOfType<ShellController>();
    ASSERT_EQ(shells.size(), 1u);
    auto shellTemplate = engine.resources().TryLoadTemplate("2D Tank Controller/" + tank.ShellPath);
    ASSERT_NE(shellTemplate, nullptr) << tank.ShellPath;
    EXPECT_EQ(shells[0]->gameObject().name, shellTemplate->root().name);
    Seconds(1);
    EXPECT_LT(target.Health, target.MaxHealth) << GetParam() << " missed or did no damage";
}

INSTANTIATE_TEST_SUITE_P(Templates, TankSmokeTest, ::testing::ValuesIn(AllTankTemplates()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The table above must hold the tanks that came first and the four lines.
TEST(TankTemplatesTest, EveryNationHasItsLine) {
    const auto names = AllTankTemplates();
    for (const char* expected : {"T-50", "Panzer III", "M24", "AMX_40", "SU-76M", "IS-2", "Tiger I", "T29", "AMX M4 45"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_GE(names.size(), 5u + 4 * 5);
}

}  // namespace
