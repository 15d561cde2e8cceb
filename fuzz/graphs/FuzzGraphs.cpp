// Fuzz entry: the hangar's graph assets. The same bytes go to the node-graph reader (then the
// validation against a fixed set of known templates, and the tree layout of what is kept) and,
// as a step template, to the hero way's step reader. Each must give a value or an error; what
// it keeps must hold up to what the tree and the way do with it next.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "hangar/HeroWaySteps.h"
#include "hangar/TankTreeGraph.h"
#include "platform/engine/ObjectTemplate.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Finite(engine::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void Graph(const std::string& text) {
    std::string error;
    std::vector<std::string> problems;
    auto graph = ParseDialogContainer(text, error, problems);
    if (!graph) {
        Check(!error.empty());
        return;
    }
    const std::set<std::string> known{"T-50", "T-34", "KV-1", "HeroWay/Step 01"};
    ValidateGraph(*graph, [&](const std::string& name) { return known.count(name) > 0; }, problems);
    std::set<std::string> guids;
    for (const auto& node : graph->DialogNodeData) {
        Check(known.count(node.TankPrefab) == 1);
        Check(guids.insert(node.Guid).second);
        Check(Finite(node.Position));
    }
    for (const auto& link : graph->NodeLinks) Check(guids.count(link.BaseNodeGuid) && guids.count(link.TargetNodeGuid));
    TreeLayout layout = TreeLayout::Of(graph->DialogNodeData);
    for (const auto& node : graph->DialogNodeData) Check(Finite(layout.MapPosition(node.Position)));
    auto connectors = PlaceConnectors(*graph, layout);
    Check(connectors.size() == graph->NodeLinks.size());
    for (const auto& c : connectors) {
        Check(Finite(c.placement.size) && Finite(c.placement.localPosition));
        Check(c.placement.size.x >= CONNECTOR_EXTRA_WIDTH && c.placement.size.y >= 0);
    }
    for (const auto& [from, to] : CardConnections(*graph))
        Check(from < graph->DialogNodeData.size() && to < graph->DialogNodeData.size());
}

void Step(const std::string& text) {
    static const engine::TemplateParser parser({[](const std::string&) { return -1; },
                                                [](const std::string&) { return nullptr; }});
    std::string error;
    auto t = parser.ParseObject(text, "step.json", error);
    if (!t) {
        Check(!error.empty());
        return;
    }
    std::string why;
    if (auto step = ReadStep(*t, why)) {
        Check(step->Count >= 0 && step->GoldOrSilverCount >= 0);
        Check(step->Reward() != StepReward::None);
        if (step->Reward() == StepReward::Gold || step->Reward() == StepReward::Silver) Check(step->GoldOrSilverCount > 0);
        if (step->Reward() == StepReward::Tank) Check(!step->Tank.empty());
    } else {
        Check(!why.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Graph(text);
    Step(text);
    return 0;
}
