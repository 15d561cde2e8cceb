// The hero way reader: which steps a damaged way keeps, and the way as shipped, along the
// configured rank thresholds.

#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hangar/HeroWaySteps.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"

namespace {

// The way comes from the test data directory rather than the shipped assets. The log capture is
// opened before LoadHeroWay, because the reasons checked further down are written to the log
// during that call.
TEST(HeroWayTest, LeavesOutEveryStepThatCannotBeShownOrGrantedWithItsLinks) {
    engine::PhysicsSettings physics;
    engine::Resources resources(std::filesystem::path(TANKS_TEST_DATA_DIR), physics);
    engine::LogCapture log;
    auto way = LoadHeroWay(resources);
    ASSERT_TRUE(way) << log.Text();
    std::vector<std::string> kept;
    for (const auto& s : way->steps) kept.push_back(s.templateName);
    // The vectors are compared in order, so the surviving steps must also keep their sequence. The
    // indexed checks below rely on Silver, TankStep and Rank being at 0, 1 and 2.
    EXPECT_EQ(kept, (std::vector<std::string>{"Steps/Silver", "Steps/TankStep", "Steps/Rank"}));
    ASSERT_EQ(way->graph.DialogNodeData.size(), way->steps.size());
    // Three steps in one path need two links. The assertion is fatal because the next lines index
    // both of them.
    ASSERT_EQ(way->graph.NodeLinks.size(), 2u);  // silver -> tank -> rank
    EXPECT_EQ(way->graph.NodeLinks[0].TargetNodeGuid, "tank");
    EXPECT_EQ(way->graph.NodeLinks[1].TargetNodeGuid, "rank");

    const HeroStep& silver = way->steps[0];
    EXPECT_EQ(silver.Reward(), StepReward::Silver);
    EXPECT_EQ(silver.Count, 10);
    EXPECT_EQ(silver.GoldOrSilverCount, 500);
    EXPECT_EQ(silver.Title, "Серебро");
    EXPECT_EQ(way->steps[1].Reward(), StepReward::Tank);
    EXPECT_EQ(way->steps[1].Tank, "Tiny");
    EXPECT_EQ(way->steps[2].Reward(), StepReward::Rank);
    EXPECT_EQ(way->steps[2].image, "Ranks\\Ранг-3");

    // One line for each step left out, naming what is wrong with it.
    for (const char* why : {"FractionalCount", "TextCount", "HugeCount\": Count 4294967396 is outside",
                            "NoFlag\": no reward flag", "NoAmount\": a gold or silver step of no amount",
                            "tank \"Maus\" is not a tank template", "Absent\" is missing", "Tiny\": no StepController"})
        EXPECT_NE(log.Text().find(why), std::string::npos) << why << "\n" << log.Text();
    // Steps refused for their content must be logged below Error, or this exact count breaks. The
    // huge Count above is 2^32 + 100, so a reader that narrowed it to 32 bits before checking
    // would see a plausible 100.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2) << "the two templates that do not load";
}

TEST(HeroWayTest, ReadsTheFirstFlagAsTheRewardAndChecksCountsItself) {
    engine::PhysicsSettings physics;
    engine::Resources resources(std::filesystem::path(TANKS_TEST_DATA_DIR), physics);
    // The fields text goes inside a StepController object. The reward is compared only when ok is
    // true, so None in the refused rows is just a filler.
    struct Case {
        const char* fields;
        bool ok;
        StepReward reward;
    };
    // The rows with two flags fix the precedence: gold before silver, silver before tank, tank
    // before rank. 300.0 passes as a whole number, and 2147483647 is the largest 32-bit int, so
    // one more must be refused. The other refusals are a negative or absent Count, a tank step
    // without a tank and a negative amount.
    const Case cases[] = {
        {R"("Count": 5, "IsGold": true, "IsSilver": true, "GoldOrSilverCount": 3)", true, StepReward::Gold},
        {R"("Count": 5, "IsSilver": true, "IsTank": true, "GoldOrSilverCount": 3)", true, StepReward::Silver},
        {R"("Count": 5, "IsTank": true, "IsRank": true, "Tank": "Tiny")", true, StepReward::Tank},
        {R"("Count": 300.0, "IsRank": true)", true, StepReward::Rank},
        {R"("Count": 2147483647, "IsRank": true)", true, StepReward::Rank},
        {R"("Count": 2147483648, "IsRank": true)", false, StepReward::None},
        {R"("Count": -1, "IsRank": true)", false, StepReward::None},
        {R"("IsRank": true)", false, StepReward::None},
        {R"("Count": 5, "IsTank": true)", false, StepReward::None},
        {R"("Count": 5, "IsSilver": true, "GoldOrSilverCount": -100)", false, StepReward::None},
    };
    for (const auto& c : cases) {
        // The opening part ends in a comma and the closing text ends the component, the array and
        // the template, so a row must supply at least one field and no trailing comma.
        const std::string text =
            std::string(R"({"name": "S", "components": [{"type": "StepController", )") + c.fields + "}]}";
        std::string error, why;
        // Even the bad rows have to parse, which shows that the refusal comes from ReadStep and
        // not from the template parser.
        auto t = resources.ParseTemplateText(text, "step.json", error);
        ASSERT_TRUE(t) << error;
        auto step = ReadStep(*t, why);
        EXPECT_EQ(step.has_value(), c.ok) << c.fields << ": " << why;
        if (step) {
            EXPECT_EQ(step->Reward(), c.reward) << c.fields;
        } else {
            // A refusal has to give a reason, since the caller gets no step to inspect.
            EXPECT_FALSE(why.empty()) << c.fields;
        }
    }
}

TEST(HeroWayTest, TheShippedWayStepsThroughEveryRankThreshold) {
    engine::Engine e;
    engine::LogCapture log;
    auto way = LoadHeroWay(e.resources());
    ASSERT_TRUE(way);
    // The reader logs a line for each step it leaves out, so no warnings and no errors means the
    // shipped way was kept whole.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0) << log.Text();
    // Being fatal, this also keeps the size() - 1 below from wrapping around on an empty way.
    ASSERT_GE(way->steps.size(), 12u);
    EXPECT_EQ(way->graph.NodeLinks.size(), way->steps.size() - 1) << "one path, each step leading to the next";

    std::ifstream in(std::string(TANKS_DEFAULT_ASSET_DIR) + "/config.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto config = nlohmann::json::parse(text.str());
    std::set<int> ranks;
    std::set<StepReward> kinds;
    // Starting at -1 lets the first step have a Count of 0. After that each Count must be strictly
    // greater, so two steps can't share a threshold.
    int previous = -1;
    for (const auto& s : way->steps) {
        EXPECT_GT(s.Count, previous) << s.templateName << ": the way climbs";
        previous = s.Count;
        kinds.insert(s.Reward());
        if (s.Reward() == StepReward::Rank) {
            ranks.insert(s.Count);
            EXPECT_TRUE(e.resources().Exists(s.image, {".svg"})) << s.image;
        }
        if (s.Reward() == StepReward::Tank) {
            auto tank = e.resources().TryLoadTemplate(s.Tank);
            // The check is fatal because the loop below goes through the loaded template.
            ASSERT_TRUE(tank) << s.Tank;
            for (const auto& c : tank->root().components) {
                if (c.type->Name() == "TankController") {
                    EXPECT_EQ(c.fields.value("gold", 0), 0) << s.Tank << ": a reward tank costs silver only";
                }
            }
        }
    }
    // This looks up each configured threshold among the rank steps. It doesn't look the other way,
    // so a rank step at a Count outside the config would pass here.
    for (int threshold : config.at("ranks")) EXPECT_TRUE(ranks.count(threshold)) << "no rank step at " << threshold;
    // The sets must be equal: each of the four rewards occurs at least once and None doesn't
    // occur.
    EXPECT_EQ(kinds, (std::set<StepReward>{StepReward::Gold, StepReward::Silver, StepReward::Tank, StepReward::Rank}));
}

}  // namespace
