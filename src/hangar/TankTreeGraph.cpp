/*
 * Turns a graph asset into checked nodes and links, and computes where cards and connector lines
 * go. LoadGraphAsset reads the file, ParseDialogContainer checks its shape and ValidateGraph drops
 * what cannot be used; a bad entry costs only itself and a log line, while a bad document yields
 * no graph. TreeLayout then maps graph positions to local ones, and PlaceConnectors and
 * CardConnections resolve links through Guids. Node order is kept throughout, because
 * CardConnections returns node indices that the tree uses for its cards.
 */
#include "hangar/TankTreeGraph.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/engine/BoundedJson.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "tank/TankController.h"

namespace {

using Json = nlohmann::json;

// Our graphs hold tens of nodes; anything far beyond is not a graph an editor wrote.
constexpr std::size_t MAX_NODES = 4096;
// Both counts are tested before the first entry is read, so an oversized file is refused as a
// whole.
constexpr std::size_t MAX_LINKS = 8192;
// Graph-editor coordinates stay well inside this, so the layout's arithmetic stays finite.
constexpr double MAX_COORDINATE = 1e6;
// The data needs far less: the outer object, a list, a node and its Position make four levels.
constexpr int MAX_DEPTH = 16;

// A string member, or "" when absent or null; false when present with another type.
bool OptionalString(const Json& object, const char* key, std::string& out) {
    // `out` is left untouched when the member is absent or null, so the caller's empty default
    // stands.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Accepts integers and fractions from -1000000 to 1000000 inclusive; `out` is written only on
// success.
bool Coordinate(const Json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > MAX_COORDINATE) return false;
    out = static_cast<float>(d);
    return true;
}

bool ReadPosition(const Json& v, engine::Vector2& out) {
    // An array must hold exactly two numbers, as in [100, 200]; the object form needs "x" and "y"
    // and ignores other members.
    if (v.is_array()) return v.size() == 2 && Coordinate(v[0], out.x) && Coordinate(v[1], out.y);
    if (v.is_object()) {
        auto x = v.find("x"), y = v.find("y");
        return x != v.end() && y != v.end() && Coordinate(*x, out.x) && Coordinate(*y, out.y);
    }
    return false;
}

// The index is the position in the list being checked; the Guid is added once it is known, as in
// "node 3 (abc)".
std::string NodeName(std::size_t i, const DialogNodeData& node) {
    return "node " + std::to_string(i) + (node.Guid.empty() ? "" : " (" + node.Guid + ")");
}

}  // namespace

// `error` is set only when nothing is returned. Faulty entries go to `problems` and the rest of
// the graph is kept, so a non-empty `problems` does not mean failure.
std::optional<DialogContainer> ParseDialogContainer(std::string_view text, std::string& error,
                                                    std::vector<std::string>& problems) {
    // The parser reports bad text through a discarded value, which is tested next, before any
    // member is looked up.
    const Json json = engine::ParseBoundedJson(std::string(text), MAX_DEPTH);
    if (json.is_discarded() || !json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    auto links = json.find("NodeLinks"), nodes = json.find("DialogNodeData");
    if (links == json.end() || !links->is_array() || nodes == json.end() || !nodes->is_array()) {
        error = "needs the lists \"NodeLinks\" and \"DialogNodeData\"";
        return std::nullopt;
    }
    if (links->size() > MAX_LINKS || nodes->size() > MAX_NODES) {
        error = "more than " + std::to_string(MAX_NODES) + " nodes or " + std::to_string(MAX_LINKS) + " links";
        return std::nullopt;
    }
    DialogContainer graph;
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const Json& j = (*nodes)[i];
        DialogNodeData node;
        auto position = j.is_object() ? j.find("Position") : j.end();
        // The order matters: the object test guards the lookups after it, and Guid is read first
        // so that the message can name the node when a later member is wrong. An absent string
        // passes here and is judged by ValidateGraph.
        if (!j.is_object() || !OptionalString(j, "Guid", node.Guid) || !OptionalString(j, "DialogText", node.DialogText) ||
            !OptionalString(j, "TankPrefab", node.TankPrefab) || position == j.end() ||
            !ReadPosition(*position, node.Position)) {
            problems.push_back(NodeName(i, node) + ": needs a string Guid, TankPrefab and DialogText and a "
                               "Position of two numbers");
            continue;
        }
        graph.DialogNodeData.push_back(std::move(node));
    }
    for (std::size_t i = 0; i < links->size(); ++i) {
        const Json& j = (*links)[i];
        NodeLinkData link;
        if (!j.is_object() || !OptionalString(j, "BaseNodeGuid", link.BaseNodeGuid) ||
            !OptionalString(j, "PortName", link.PortName) || !OptionalString(j, "TargetNodeGuid", link.TargetNodeGuid)) {
            problems.push_back("link " + std::to_string(i) + ": BaseNodeGuid, PortName and TargetNodeGuid must be strings");
            continue;
        }
        graph.NodeLinks.push_back(std::move(link));
    }
    return graph;
}

// Nodes are settled before links, because a link is kept only if both its ends survived.
// Afterwards every Guid is non-empty and unique, and every link has a base and a target node.
void ValidateGraph(DialogContainer& graph, const std::function<bool(const std::string&)>& usable,
                   std::vector<std::string>& problems) {
    std::vector<DialogNodeData> kept;
    std::set<std::string> guids;
    for (std::size_t i = 0; i < graph.DialogNodeData.size(); ++i) {
        DialogNodeData& node = graph.DialogNodeData[i];
        if (node.Guid.empty()) {
            problems.push_back(NodeName(i, node) + ": no Guid; left out");
        } else if (guids.count(node.Guid)) {
            problems.push_back(NodeName(i, node) + ": a second node with this Guid; left out");
        } else if (node.TankPrefab.empty()) {
            // Tested before `usable`, so that the predicate is never asked about an empty name.
            problems.push_back(NodeName(i, node) + ": no template; left out");
        } else if (!usable(node.TankPrefab)) {
            problems.push_back(NodeName(i, node) + ": template \"" + node.TankPrefab + "\" cannot be shown; left out");
        } else {
            // Only a kept node claims its Guid: if the first of two nodes sharing one has an
            // unusable template, the second can still be kept. The Guid is copied here before the
            // node is moved away.
            guids.insert(node.Guid);
            kept.push_back(std::move(node));
        }
    }
    graph.DialogNodeData = std::move(kept);
    std::vector<NodeLinkData> links;
    for (std::size_t i = 0; i < graph.NodeLinks.size(); ++i) {
        NodeLinkData& link = graph.NodeLinks[i];
        // `guids` now holds just the kept nodes, so a link to a dropped node goes with it. If both
        // ends are missing, the message names the base.
        const bool base = guids.count(link.BaseNodeGuid) > 0, target = guids.count(link.TargetNodeGuid) > 0;
        if (!base || !target) {
            problems.push_back("link " + std::to_string(i) + " from \"" + link.BaseNodeGuid + "\" to \"" +
                               link.TargetNodeGuid + "\": no " + (base ? "target" : "base") + " node; left out");
            continue;
        }
        links.push_back(std::move(link));
    }
    graph.NodeLinks = std::move(links);
}

// Returns nothing when the file is missing, cannot be opened or is not a graph. Entries that were
// left out are logged as warnings, and the remaining graph, possibly empty, is returned.
std::optional<DialogContainer> LoadGraphAsset(engine::Resources& resources, const std::string& fileName,
                                              const std::function<bool(const std::string&)>& usable) {
    const std::string path = std::string(GRAPH_FOLDER) + fileName;
    auto file = resources.FindFile(path, {GRAPH_EXTENSION});
    std::ifstream in;
    if (file) in.open(*file, std::ios::binary);
    if (!file || !in.is_open()) {
        engine::Log::Warning("Файл не найден: $Assets / Resources /Kestrelworks/" + fileName + ".asset ");
        return std::nullopt;
    }
    std::string error;
    std::vector<std::string> problems;
    std::ostringstream text;
    text << in.rdbuf();
    auto graph = ParseDialogContainer(text.str(), error, problems);
    if (!graph) {
        engine::Log::Error("graph " + path + GRAPH_EXTENSION + ": " + error);
        return std::nullopt;
    }
    ValidateGraph(*graph, usable, problems);
    for (const auto& line : problems) engine::Log::Warning("graph " + path + GRAPH_EXTENSION + ": " + line);
    return graph;
}

bool IsTankTemplate(engine::Resources& resources, const std::string& name) {
    auto t = resources.TryLoadTemplate(name);
    if (!t) return false;
    // Only the root object's components are searched, so a TankController on a child does not
    // count. The null test keeps an unknown component from matching a failed Find.
    for (const auto& c : t->root().components)
        if (c.type && c.type == engine::ComponentType::Find(typeid(TankController))) return true;
    return false;
}

TreeLayout TreeLayout::Of(const std::vector<DialogNodeData>& nodes) {
    TreeLayout layout;
    float minimum = 9999;
    for (const auto& node : nodes) {
        // The strict comparison keeps the first of several nodes that share the smallest x.
        if (node.Position.x < minimum) {
            layout.pos = node.Position;
            minimum = node.Position.x;
        }
    }
    // MapPosition negates y before subtracting, so the origin is stored negated too and the
    // leftmost node lands on (0, 0).
    layout.pos.y = -layout.pos.y;
    return layout;
}

engine::Vector2 TreeLayout::MapPosition(engine::Vector2 p) const {
    // With nodes at (100, 200) and (400, 300), `pos` is (100, -200). At a scale of 1.3 by 0.9 the
    // second node maps to (300 * 1.3, -100 * 0.9) = (390, -90): a larger graph y lies lower on the
    // screen.
    return {(p.x - pos.x) * scale.x, (-p.y - pos.y) * scale.y};
}

ConnectorPlacement PlaceConnector(const TreeLayout& layout, engine::Vector2 base, engine::Vector2 target) {
    const engine::Vector2 a = layout.MapPosition(base), b = layout.MapPosition(target);
    ConnectorPlacement c;
    // Compared in graph units, where y grows downwards. Two nodes on one row count as up, and
    // their line is CONNECTOR_OFFSET high.
    c.down = base.y < target.y;
    // Sizes come from mapped positions, so they follow the card spacing: the nodes (100, 200) and
    // (400, 300) at 1.3 by 0.9 give a width of 390 plus the extra and a height of 90.
    const float width = std::fabs(a.x - b.x) + CONNECTOR_EXTRA_WIDTH, height = std::fabs(a.y - b.y);
    if (c.down) {
        c.size = {width, height};
        // A line down applies the offset to its position, while a line up adds it to its height;
        // both start from the base card.
        c.localPosition = {a.x, a.y + CONNECTOR_OFFSET};
    } else {
        c.size = {width, height + CONNECTOR_OFFSET};
        c.localPosition = a;
    }
    return c;
}

namespace {
const DialogNodeData* FirstWithGuid(const DialogContainer& graph, const std::string& guid) {
    for (const auto& node : graph.DialogNodeData)
        if (node.Guid == guid) return &node;
    return nullptr;
}

// Several nodes may show the same tank; the first in node order stands for all of them.
std::optional<std::size_t> FirstCardOf(const DialogContainer& graph, const std::string& templateName) {
    for (std::size_t i = 0; i < graph.DialogNodeData.size(); ++i)
        if (graph.DialogNodeData[i].TankPrefab == templateName) return i;
    return std::nullopt;
}
}  // namespace

std::vector<PlacedConnector> PlaceConnectors(const DialogContainer& graph, const TreeLayout& layout) {
    std::vector<PlacedConnector> out;
    for (std::size_t i = 0; i < graph.NodeLinks.size(); ++i) {
        const DialogNodeData* base = FirstWithGuid(graph, graph.NodeLinks[i].BaseNodeGuid);
        const DialogNodeData* target = FirstWithGuid(graph, graph.NodeLinks[i].TargetNodeGuid);
        // A link with a missing end gives no line, so the stored index `i` tells which link a
        // connector belongs to even when some are skipped.
        if (!base || !target) continue;
        out.push_back({i, PlaceConnector(layout, base->Position, target->Position)});
    }
    return out;
}

// Resolves each link from Guid to node to tank, and then to that tank's first card. With nodes 0 =
// A, 1 = B and 2 = A again, a link from node 2 to node 1 gives the pair (0, 1), so card 0, the one
// marked when A is owned, opens B.
std::vector<std::pair<std::size_t, std::size_t>> CardConnections(const DialogContainer& graph) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& link : graph.NodeLinks) {
        const DialogNodeData* base = FirstWithGuid(graph, link.BaseNodeGuid);
        if (!base) continue;
        auto baseCard = FirstCardOf(graph, base->TankPrefab);
        if (!baseCard) continue;
        for (const auto& node : graph.DialogNodeData) {
            if (node.Guid != link.TargetNodeGuid) continue;
            // The target goes through the same first-card rule, so a link to a repeated tank opens
            // the card that can become owned. Repeated links give repeated pairs.
            if (auto card = FirstCardOf(graph, node.TankPrefab)) out.emplace_back(*baseCard, *card);
        }
    }
    return out;
}
