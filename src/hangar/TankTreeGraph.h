#pragma once
// The node-graph assets behind the tank trees and the hero way, and where their cards and
// connector lines go.
//
// An asset is a JSON file "Kestrelworks/<FileName>.asset" among the resources:
//
//   { "NodeLinks":      [ { "BaseNodeGuid": "...", "PortName": "Next", "TargetNodeGuid": "..." } ],
//     "DialogNodeData": [ { "Guid": "...", "DialogText": "...", "TankPrefab": "T-34",
//                           "Position": [x, y] } ] }
//
// `TankPrefab` names an object template (a tank for a tree, a step for the hero way);
// `Position` is in graph-editor units with y growing downward ({"x": .., "y": ..} is read too).
// Links lead from the tank that is owned to the tank it opens.
//
// Reading never fails on an entry: a node or link of the wrong shape, a node without a
// template, a node naming a template that does not load, a second node with the same Guid and
// a link whose ends are missing are each logged and left out. Only text that is not a JSON
// object with those two lists is refused as a whole.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {
class Resources;
}

// One edge: the tank that leads on (`BaseNodeGuid`) to the one it opens (`TargetNodeGuid`).
struct NodeLinkData {
    std::string BaseNodeGuid;
    std::string PortName;  // editor port; not used at run time
    std::string TargetNodeGuid;
};

// One node: a card of the tree.
struct DialogNodeData {
    std::string Guid;
    std::string DialogText;  // editor note; not used at run time
    std::string TankPrefab;  // template resource path
    engine::Vector2 Position;
};

struct DialogContainer {
    std::vector<NodeLinkData> NodeLinks;
    std::vector<::DialogNodeData> DialogNodeData;
};

// Resource folder and file extension of the graph assets.
inline constexpr const char* GRAPH_FOLDER = "Kestrelworks/";
inline constexpr const char* GRAPH_EXTENSION = ".asset";

// Reads the text of a graph asset. Null, with `error` set, when the text is not a JSON object
// holding the lists "NodeLinks" and "DialogNodeData"; entries of the wrong shape are left out
// and described in `problems`, one line each.
std::optional<DialogContainer> ParseDialogContainer(std::string_view text, std::string& error,
                                                    std::vector<std::string>& problems);

// Leaves out the nodes that no card can show and the links that no longer join two nodes:
// nodes without a template or whose template `usable` refuses, nodes with an empty or repeated
// Guid (the first one stays), links whose base or target node is gone. One line in `problems`
// for each.
void ValidateGraph(DialogContainer& graph, const std::function<bool(const std::string&)>& usable,
                   std::vector<std::string>& problems);

// Loads "Kestrelworks/<fileName>.asset", reads and validates it, logging every problem as a
// warning. A missing or unreadable asset is logged and gives null (the tree stays empty).
std::optional<DialogContainer> LoadGraphAsset(engine::Resources& resources, const std::string& fileName,
                                              const std::function<bool(const std::string&)>& usable);

// Usable tank-tree node: the template loads and has a tank component.
bool IsTankTemplate(engine::Resources& resources, const std::string& name);

// ---------------------------------------------------------------------------------------------
// Layout of a tree in the local space of its container.

// Graph units to local units.
inline constexpr float TREE_SCALE_X = 1.3f;
inline constexpr float TREE_SCALE_Y = 0.9f;
// Connector width beyond the horizontal gap, and the extra height / lift of the lines.
inline constexpr float CONNECTOR_EXTRA_WIDTH = 2;
inline constexpr float CONNECTOR_OFFSET = 4;

struct TreeLayout {
    // Position of the leftmost node (the first of several equally far left) with its y
    // negated; (0, 0) for no node. Nodes from x 9999 on never count as leftmost.
    engine::Vector2 pos;
    // Local units per graph unit across and down.
    engine::Vector2 scale{TREE_SCALE_X, TREE_SCALE_Y};

    static TreeLayout Of(const std::vector<DialogNodeData>& nodes);
    // Local position of a graph position: the origin node lands at (0, 0), graph y downward
    // becomes negative local y.
    engine::Vector2 MapPosition(engine::Vector2 p) const;
};

// A connector line between two cards: a "down" line when the target lies lower in the graph
// (greater graph y), else an "up" line; its rectangle size and local position.
struct ConnectorPlacement {
    bool down = false;
    engine::Vector2 size;
    engine::Vector2 localPosition;
};

ConnectorPlacement PlaceConnector(const TreeLayout& layout, engine::Vector2 base, engine::Vector2 target);

// One connector per link, in link order, between the first node of each end; links with a
// missing end have none.
struct PlacedConnector {
    std::size_t link = 0;
    ConnectorPlacement placement;
};
std::vector<PlacedConnector> PlaceConnectors(const DialogContainer& graph, const TreeLayout& layout);

// Follow-on cards. There is one card per node, in node order, named after its template; a
// template named by several nodes is reached through its first card. Each pair is (index of
// the card that leads on, index of the card it opens), in link order.
std::vector<std::pair<std::size_t, std::size_t>> CardConnections(const DialogContainer& graph);
