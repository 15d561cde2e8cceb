/*
 * Reads step templates into checked HeroStep records and pairs them with the graph's nodes.
 * LoadHeroWay hands the graph loader a callback that judges each template name: it loads the
 * template, has ReadStep extract and check the figures, and verifies a tank reward against the
 * resources. Accepted steps wait in a map by name until the graph is back, then are copied out in
 * node order.
 */
#include "hangar/HeroWaySteps.h"

#include <limits>
#include <map>

#include "hangar/StepController.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"

// The order settles templates with several flags: one with both IsGold and IsTank set pays gold.
StepReward HeroStep::Reward() const {
    if (IsGold) return StepReward::Gold;
    if (IsSilver) return StepReward::Silver;
    if (IsTank) return StepReward::Tank;
    if (IsRank) return StepReward::Rank;
    return StepReward::None;
}

namespace {

using Json = nlohmann::json;

// A 32-bit count from the template's own text: the template reader takes any integer and
// would wrap one beyond 32 bits into an unrelated threshold.
bool ReadCount(const Json& fields, const char* key, int32_t& out, std::string& why) {
    auto it = fields.find(key);
    // An absent key is no error and leaves the default in place, so a caller that needs the key
    // must test for it first.
    if (it == fields.end()) return true;
    const Json& v = *it;
    // A whole number written as a float passes: 50.0 is accepted, 50.5 is not.
    const bool integral = v.is_number_integer() ||
                          (v.is_number_float() && v.get<double>() == static_cast<double>(static_cast<int64_t>(v.get<double>())));
    if (!integral) {
        why = std::string(key) + " is not an integer";
        return false;
    }
    // The range is tested as a double, which holds every 32-bit value exactly, so 2147483647
    // passes and 2147483648 is refused before the narrowing cast.
    const double d = v.is_number_unsigned() ? static_cast<double>(v.get<uint64_t>()) : v.get<double>();
    if (d < 0 || d > std::numeric_limits<int32_t>::max()) {
        why = std::string(key) + " " + v.dump() + " is outside 0.." + std::to_string(std::numeric_limits<int32_t>::max());
        return false;
    }
    out = static_cast<int32_t>(d);
    return true;
}

// A missing key or a value of another type, such as the number 1, leaves the flag as it was.
void ReadFlag(const Json& fields, const char* key, bool& out) {
    if (auto it = fields.find(key); it != fields.end() && it->is_boolean()) out = it->get<bool>();
}

void ReadText(const Json& fields, const char* key, std::string& out) {
    if (auto it = fields.find(key); it != fields.end() && it->is_string()) out = it->get<std::string>();
}

}  // namespace

// Only the root object's components are searched; a StepController on a child does not count.
std::optional<HeroStep> ReadStep(const engine::Template& stepTemplate, std::string& why) {
    const engine::ComponentType* type = engine::ComponentType::Find(typeid(StepController));
    const engine::ComponentTemplate* found = nullptr;
    if (!stepTemplate.roots.empty())
        for (const auto& c : stepTemplate.root().components)
            if (c.type == type) found = &c;  // the last one wins, as when fields are applied
    if (!found) {
        why = "no StepController";
        return std::nullopt;
    }
    const Json& f = found->fields;
    HeroStep step;
    step.templateName = stepTemplate.path;
    // ReadCount would accept a missing Count as 0, a threshold everyone reaches, so its presence
    // is required here.
    if (!f.contains("Count")) {
        why = "no Count";
        return std::nullopt;
    }
    if (!ReadCount(f, "Count", step.Count, why) || !ReadCount(f, "GoldOrSilverCount", step.GoldOrSilverCount, why))
        return std::nullopt;
    ReadFlag(f, "IsGold", step.IsGold);
    ReadFlag(f, "IsSilver", step.IsSilver);
    ReadFlag(f, "IsTank", step.IsTank);
    ReadFlag(f, "IsRank", step.IsRank);
    ReadText(f, "Title", step.Title);
    ReadText(f, "image", step.image);
    ReadText(f, "Tank", step.Tank);
    // Only the reward that will be paid is checked: a gold step may name no tank, and a tank step
    // may have no amount.
    switch (step.Reward()) {
    case StepReward::None:
        why = "no reward flag (IsGold, IsSilver, IsTank or IsRank)";
        return std::nullopt;
    case StepReward::Gold:
    case StepReward::Silver:
        if (step.GoldOrSilverCount <= 0) {
            why = "a gold or silver step of no amount";
            return std::nullopt;
        }
        break;
    case StepReward::Tank:
        if (step.Tank.empty()) {
            why = "a tank step without a Tank";
            return std::nullopt;
        }
        break;
    case StepReward::Rank:
        break;
    }
    return step;
}

std::optional<HeroWayAsset> LoadHeroWay(engine::Resources& resources, const std::string& fileName) {
    std::map<std::string, HeroStep> steps;
    auto usable = [&](const std::string& name) {
        // Nodes may share a template; once accepted, it is not loaded or checked again. Refused
        // names are not remembered, so asking for one again logs again.
        if (steps.count(name)) return true;
        auto t = resources.TryLoadTemplate(name);
        if (!t) {
            engine::Log::Warning("hero way: step template \"" + name + "\" is missing or invalid");
            return false;
        }
        std::string why;
        auto step = ReadStep(*t, why);
        if (step && step->Reward() == StepReward::Tank && !IsTankTemplate(resources, step->Tank)) {
            why = "tank \"" + step->Tank + "\" is not a tank template";
            step.reset();
        }
        if (!step) {
            engine::Log::Warning("hero way: step \"" + name + "\": " + why);
            return false;
        }
        // Replaces the path set by ReadStep with the name the node uses.
        step->templateName = name;
        steps.emplace(name, std::move(*step));
        return true;
    };
    auto graph = LoadGraphAsset(resources, fileName, usable);
    if (!graph) return std::nullopt;
    HeroWayAsset way;
    way.graph = std::move(*graph);
    // Copies rather than moves, because several nodes can use the same step. at() throws for a
    // name the callback did not accept, so this relies on the loader keeping only accepted nodes.
    for (const auto& node : way.graph.DialogNodeData) way.steps.push_back(steps.at(node.TankPrefab));
    return way;
}
