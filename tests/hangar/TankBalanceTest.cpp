// The tank templates side by side: within a tier every gun can hurt every tank somewhere,
// hit points stay within a band, and prices and hit points climb with the tier.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"
#include "account/DefaultTanks.h"
#include "lobby/LobbyManager.h"

namespace {

struct Tank {
    std::string name;
    int id = 0, level = 0, hp = 0, silver = 0, gold = 0, caliber = 0, penetration = 0, shellType = 0;
    std::vector<double> plates;  // effective thickness of each hull and turret plate, head-on
};

// Returns the fields of the first component of that type, or null if there is none. The pointer
// goes into the template itself, so it must not outlive the template.
const nlohmann::json* Fields(const engine::ObjectTemplate& o, const std::string& type) {
    for (const auto& c : o.components)
        if (c.type->Name() == type) return &c.fields;
    return nullptr;
}

// Walks the tree depth first. Once a collision holder has been passed, underArmour stays true for
// everything beneath it, so plates count at any depth there. The object passed in is not looked at
// itself, only its descendants.
void CollectPlates(const engine::ObjectTemplate& o, bool underArmour, std::vector<double>& out) {
    for (const auto& child : o.children) {
        const bool armour = underArmour || child.name == "HullCollision" || child.name == "TurretCollision";
        if (const nlohmann::json* a = Fields(child, "ArmorController"); a && armour) {
            // The angle is in degrees and the sloped thickness is thickness / cos(angle): 100 at
            // 60 degrees counts as 200, and a plate without an angle keeps its own thickness.
            const double angle = a->value("ArmorAngle", 0) * M_PI / 180;
            out.push_back(a->value("ArmorThickness", 0) / std::cos(angle));
        }
        CollectPlates(child, armour, out);
    }
}

class TankBalanceTest : public ::testing::Test {
protected:
    // Runs before each test and fills tanks afresh. A fatal failure in here makes googletest skip
    // the test body, so the tests can count on a complete list.
    void SetUp() override {
        // The iterator doesn't enter subfolders and gives files in no fixed order, so the tests
        // must not depend on the order of tanks.
        for (const auto& entry : std::filesystem::directory_iterator(e.resources().resourceDir())) {
            if (entry.path().extension() != ".json") continue;
            auto t = e.resources().TryLoadTemplate(entry.path().stem().string());
            // Templates that don't load and templates without a TankController are both passed
            // over; what remains is taken to be a tank.
            const nlohmann::json* f = t ? Fields(t->root(), "TankController") : nullptr;
            if (!f) continue;
            Tank tank;
            tank.name = entry.path().stem().string();
            tank.id = f->value("tankID", 0);
            tank.level = f->value("level", 0);
            tank.hp = f->value("MaxHealth", 0);
            tank.silver = f->value("silver", 0);
            tank.gold = f->value("gold", 0);
            auto shell = e.resources().TryLoadTemplate("2D Tank Controller/" + f->value("ShellPath", std::string()));
            ASSERT_TRUE(shell) << tank.name;
            const nlohmann::json* s = Fields(shell->root(), "ShellController");
            ASSERT_TRUE(s) << tank.name;
            tank.caliber = s->value("Caliber", 0);
            tank.penetration = s->value("Penetration", 0);
            tank.shellType = s->value("shellType", 0);
            CollectPlates(t->root(), false, tank.plates);
            // A tank must have exactly eight armour plates, hull and turret together. That also
            // guarantees that the search for the weakest plate never meets an empty list.
            ASSERT_EQ(tank.plates.size(), 8u) << tank.name;
            tanks.push_back(tank);
        }
        // Without a minimum the loops in the tests would pass on an empty list, for instance if
        // the directory held no tanks.
        ASSERT_GE(tanks.size(), 25u);
    }
    engine::Engine e;
    std::vector<Tank> tanks;
};

TEST_F(TankBalanceTest, EveryGunCanHurtEveryTankOfItsTierSomewhere) {
    for (const auto& gun : tanks) {
        if (gun.shellType == 1) continue;  // high explosive hurts through any plate it does not pierce
        for (const auto& target : tanks) {
            if (target.level != gun.level) continue;
            const double weakest = *std::min_element(target.plates.begin(), target.plates.end());
            // Both operands are integers, so a calibre of 76 gives 25 and the weakest plate has to
            // be thinner than 25 to be overmatched.
            const bool overmatched = weakest < gun.caliber / 3;
            // The gun gets ten percent above its nominal penetration, cut to a whole number, and
            // must strictly exceed the plate. A penetration of 75 gives 82.5, cut to 82, which
            // beats a plate of 81 but not one of 82.
            EXPECT_TRUE(overmatched || std::trunc(gun.penetration * 1.1) > weakest)
                << gun.name << " (" << gun.penetration << ") cannot hurt " << target.name << " (weakest " << weakest << ")";
        }
    }
}

TEST_F(TankBalanceTest, HitPointsStayInABandAndClimbWithPricesByTier) {
    // The map is ordered by level, which the comparisons with the previous tier need. It holds
    // pointers into tanks, so that vector must not change while they are in use.
    std::map<int, std::vector<const Tank*>> tiers;
    std::set<int> ids;
    std::ifstream in(std::string(TANKS_DEFAULT_ASSET_DIR) + "/config.json");
    std::stringstream text;
    text << in.rdbuf();
    // The balancing list has one entry per level, so its size is the highest level a tank may
    // have.
    const size_t brackets = nlohmann::json::parse(text.str()).at("tank_balancing").size();
    for (const auto& t : tanks) {
        tiers[t.level].push_back(&t);
        EXPECT_TRUE(ids.insert(t.id).second) << t.name << ": tankID " << t.id << " taken";
        EXPECT_TRUE(t.level >= 1 && t.level <= static_cast<int>(brackets)) << t.name;
        EXPECT_GT(t.silver, 0) << t.name;
    }
    // With zeros as the start, the lowest tier only has to have positive hit points and prices.
    int previousMinHp = 0, previousMaxSilver = 0;
    for (const auto& [level, list] : tiers) {
        int minHp = 1 << 30, maxHp = 0, minSilver = 1 << 30, maxSilver = 0;
        for (const Tank* t : list) {
            minHp = std::min(minHp, t->hp);
            maxHp = std::max(maxHp, t->hp);
            // The skip comes after the hit points are taken, so gold tanks are still held to the
            // tier's band.
            if (t->gold > 0) continue;  // a gold tank's silver is only its refund
            minSilver = std::min(minSilver, t->silver);
            maxSilver = std::max(maxSilver, t->silver);
        }
        // The toughest tank may have at most 1.8 times the hit points of the weakest, so a minimum
        // of 1000 allows up to 1800.
        EXPECT_LE(maxHp, minHp * 1.8) << "tier " << level;
        EXPECT_GT(minHp, previousMinHp) << "tier " << level;
        // Prices of neighbouring tiers can't overlap: the cheapest silver tank must cost more than
        // the dearest one a tier below. For hit points only the minimums are compared, so those
        // ranges may overlap.
        EXPECT_GT(minSilver, previousMaxSilver) << "tier " << level;
        previousMinHp = minHp;
        previousMaxSilver = maxSilver;
    }
}

// The lobby matches players by the bracket of their tank's level in the shipped balancing: a
// tank meets tanks at most one tier from its own, and a new player's tanks (the defaults) are
// in the lowest bracket that holds any tank.
TEST_F(TankBalanceTest, BracketsHoldNeighbouringTiersAndTheDefaultTanksStartInTheLowest) {
    std::ifstream in(std::string(TANKS_DEFAULT_ASSET_DIR) + "/config.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto balancing = nlohmann::json::parse(text.str()).at("tank_balancing").get<std::vector<std::string>>();
    // Filled in one pass: tiersOf gathers the levels that actually have tanks in each bracket, and
    // bracketOf remembers each tank's bracket for the default tanks below.
    std::map<std::string, std::set<int>> tiersOf;
    std::map<std::string, std::string> bracketOf;
    for (const auto& t : tanks) {
        bracketOf[t.name] = LobbyManager::BracketOf(t.level, balancing);
        tiersOf[bracketOf[t.name]].insert(t.level);
    }
    for (const auto& [bracket, tiers] : tiersOf)
        EXPECT_LE(*tiers.rbegin() - *tiers.begin(), 1) << "bracket " << bracket << " mixes tiers " << *tiers.begin()
                                                       << " to " << *tiers.rbegin();
    // The lowest bracket with tanks: the one of the lowest tier.
    const int lowestTier = std::min_element(tanks.begin(), tanks.end(), [](const Tank& a, const Tank& b) {
                               return a.level < b.level;
                           })->level;
    const std::string lowest = LobbyManager::BracketOf(lowestTier, balancing);
    for (const std::string& name : DefaultTanks()) {
        // Checked before the lookup because operator[] would quietly insert an empty bracket for
        // an unknown name.
        ASSERT_TRUE(bracketOf.count(name)) << name;
        EXPECT_EQ(bracketOf[name], lowest) << name;
    }
    // A room of a bracket calls bots of exactly its tiers.
    for (const auto& [bracket, tiers] : tiersOf) {
        // LevelsOf goes the opposite way to BracketOf, so each tier that was sorted into a bracket
        // must come back from it. A listed level that has no tank is not checked.
        const std::vector<int32_t> levels = LobbyManager::LevelsOf(bracket, balancing);
        for (int tier : tiers)
            EXPECT_NE(std::find(levels.begin(), levels.end(), tier), levels.end()) << bracket << " tier " << tier;
    }
}

}  // namespace
