// The figures panel's texts: armour plate by plate, mass in tonnes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hangar/specifications.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/ObjectTemplate.h"

namespace {

using Plates = std::vector<std::pair<std::string, int>>;

// Builds a holder with one child per plate. The plate's name tells ReadArmour which sides it
// covers and the component carries the thickness, so the order of the list is the order in which
// the plates are met.
engine::ObjectTemplate Armour(const std::string& name, const Plates& plates) {
    engine::ObjectTemplate holder;
    holder.name = name;
    for (const auto& [plateName, thickness] : plates) {
        engine::ObjectTemplate plate;
        plate.name = plateName;
        engine::ComponentTemplate armour;
        armour.type = engine::ComponentType::Find("ArmorController");
        armour.fields["ArmorThickness"] = thickness;
        plate.components.push_back(armour);
        holder.children.push_back(plate);
    }
    return holder;
}

TEST(SpecificationsTest, ArmourTextsArePlateByPlate) {
    // Armour stores the result of Find without checking it, so the type is checked here before any
    // plate is built.
    ASSERT_NE(engine::ComponentType::Find("ArmorController"), nullptr);
    struct Case {
        Plates hull, turret;
        std::string hullText, turretText;
    };
    // The texts read front / side / rear. In the second row SB 45 gives both side and rear, while
    // the turret's A 100 covers all three until F 120 replaces the front. In the third, SB 40 sets
    // side and rear and R 20 then replaces the side, giving 90 / 20 / 40. A side that no plate
    // covers shows as two dashes.
    const Case cases[] = {
        {{{"F", 75}, {"SB", 45}, {"B", 30}}, {{"A", 100}}, "75 / 45 / 30", "100 / 100 / 100"},
        {{{"F", 75}, {"SB", 45}}, {{"A", 100}, {"F", 120}}, "75 / 45 / 45", "120 / 100 / 100"},
        // An unconditional plate overrides, a conditional one only fills what is unknown.
        {{{"SB", 40}, {"R", 20}, {"F", 90}}, {{"F", 60}, {"M", 80}, {"FSB", 50}, {"R", 30}}, "90 / 20 / 40",
         "60 / 30 / 50"},
        {{{"RF", 35}}, {{"SB", 40}, {"B", 25}}, "-- / 35 / --", "-- / 40 / 25"},
    };
    for (const Case& c : cases) {
        engine::ObjectTemplate tank;
        tank.children.push_back(Armour("HullCollision", c.hull));
        tank.children.push_back(Armour("TurretCollision", c.turret));
        const auto armour = specifications::ReadArmour(tank);
        // An absent text becomes "none", so the comparison fails with a readable value instead of
        // reading an empty optional.
        EXPECT_EQ(armour.hull.value_or("none"), c.hullText);
        EXPECT_EQ(armour.turret.value_or("none"), c.turretText);
    }
}

TEST(SpecificationsTest, ATurretUnderAnotherChildIsReadAndNoPlatesLeaveTheTextsAlone) {
    engine::ObjectTemplate tank;
    tank.children.push_back(Armour("HullCollision", {{"F", 50}}));
    engine::ObjectTemplate turret;
    turret.name = "Turret";
    // The collision holder sits one level deeper than the hull's, so the search can't stop at the
    // tank's direct children.
    turret.children.push_back(Armour("TurretCollision", {{"A", 65}}));
    tank.children.push_back(turret);
    EXPECT_EQ(specifications::ReadArmour(tank).turret.value_or("none"), "65 / 65 / 65");

    engine::ObjectTemplate bare;
    // The plate itself is valid, but its holder has neither collision name, so both texts stay
    // unset rather than turning into dashes.
    bare.children.push_back(Armour("Body", {{"F", 50}}));
    const auto none = specifications::ReadArmour(bare);
    EXPECT_FALSE(none.hull);
    EXPECT_FALSE(none.turret);
}

TEST(SpecificationsTest, MassIsInTonnesWithTheDevicesDecimalSeparator) {
    // The input is in kilograms: 25500 / 1000 is 25.5, written with the separator passed in. A
    // whole figure such as 52000 gets neither separator nor decimals.
    EXPECT_EQ(specifications::MassText(25500, ','), "25,5t");
    EXPECT_EQ(specifications::MassText(25500, '.'), "25.5t");
    EXPECT_EQ(specifications::MassText(13800, ','), "13,8t");
    EXPECT_EQ(specifications::MassText(52000, ','), "52t");
    EXPECT_EQ(specifications::FormatNumber(2.3f, ','), "2,3");
}

}  // namespace
