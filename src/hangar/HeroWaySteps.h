#pragma once
// The hero way's steps: the graph asset "Kestrelworks/HeroWay.asset" (the tank trees' format,
// see TankTreeGraph.h) whose nodes name step templates ("HeroWay/Step 01", ...). Each step
// template's root object carries a StepController:
//
//   { "name": "Step 02", "components": [ { "type": "StepController", "Title": "Серебро",
//     "Count": 50, "IsGold": false, "IsSilver": true, "IsTank": false, "IsRank": false,
//     "image": "UI/Sprites/Silver", "GoldOrSilverCount": 5000, "Tank": "" } ] }
//
// A step that cannot be shown or granted is logged and left out with its links: a template
// that does not load (a Count that is not an integer makes it invalid), no StepController, a
// Count or amount outside 0..2^31-1, no reward flag, a gold or silver step of no amount, a
// tank step whose tank is not a tank template.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hangar/TankTreeGraph.h"

namespace engine {
class Resources;
struct Template;
}  // namespace engine

inline constexpr const char* HERO_WAY_FILE = "HeroWay";

// What a step gives: the first of its flags set, in this order.
enum class StepReward { Gold, Silver, Tank, Rank, None };

struct HeroStep {
    std::string templateName;  // the node's step template
    std::string Title;
    int32_t Count = 0;
    bool IsGold = false, IsSilver = false, IsTank = false, IsRank = false;
    std::string image;
    int32_t GoldOrSilverCount = 0;
    std::string Tank;

    StepReward Reward() const;
};

// The step of a step template; null, with `why` set, when the template's root carries no
// StepController or its figures make no step (the tank of a tank step is not checked here).
std::optional<HeroStep> ReadStep(const engine::Template& stepTemplate, std::string& why);

// The way's graph with one step per kept node: steps[i] is the step of graph.DialogNodeData[i].
struct HeroWayAsset {
    DialogContainer graph;
    std::vector<HeroStep> steps;
};

// Loads the way's graph and its steps, logging every step left out. Null when the graph asset
// is missing or unreadable (logged): no cards, no rewards.
std::optional<HeroWayAsset> LoadHeroWay(engine::Resources& resources, const std::string& fileName = HERO_WAY_FILE);
