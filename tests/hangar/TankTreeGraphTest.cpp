// The tree graph reader and the tree layout: the worked layouts of a tree, what the reader
// leaves out of a damaged graph, and the four nations' graphs as shipped.

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "hangar/TankTreeGraph.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"

namespace {

// The empty second field is the dialogue text, which these layouts don't use.
DialogNodeData Node(const std::string& guid, const std::string& prefab, float x, float y) {
    return {guid, "", prefab, {x, y}};
}

// Each pair is a base guid and a target guid. Nothing is validated here, so a test can pass links
// to nodes that don't exist.
DialogContainer Graph(std::vector<DialogNodeData> nodes, std::vector<std::pair<std::string, std::string>> links) {
    DialogContainer g;
    g.DialogNodeData = std::move(nodes);
    for (auto& [from, to] : links) g.NodeLinks.push_back({from, "Next", to});
    return g;
}

// The layout scales floats, so positions are compared within a thousandth instead of exactly.
void ExpectNear(engine::Vector2 actual, engine::Vector2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

TEST(TreeLayoutTest, PlacesCardsAndConnectorsOfTheWorkedTrees) {
    // The cards are listed in node order and the connectors in link order, because both are
    // compared by index.
    struct Case {
        const char* name;
        DialogContainer graph;
        std::vector<engine::Vector2> cards;
        std::vector<ConnectorPlacement> connectors;
    };
    // Offsets from the origin are scaled by 1.3 across and -0.9 up: a node 200 to the right and
    // 100 lower lands at (260, -90). A connector is 2 wider than the distance between the cards,
    // so 260 gives 262. A down line is as tall as the drop and starts at 4, while a level or up
    // line is 4 taller and starts at 0, so a rise of 90 gives 94.
    const Case cases[] = {
        {"one node", Graph({Node("a", "T-50", 100, 50)}, {}), {{0, 0}}, {}},
        {"same row", Graph({Node("a", "T-50", 100, 50), Node("b", "T-34", 300, 50)}, {{"a", "b"}}),
         {{0, 0}, {260, 0}}, {{false, {262, 4}, {0, 0}}}},
        {"lower target", Graph({Node("a", "T-50", 100, 50), Node("b", "T-34", 300, 150)}, {{"a", "b"}}),
         {{0, 0}, {260, -90}}, {{true, {262, 90}, {0, 4}}}},
        // An up line starts at its base card and grows by the offset in height.
        {"higher target", Graph({Node("a", "T-50", 100, 150), Node("b", "T-34", 300, 50)}, {{"a", "b"}}),
         {{0, 0}, {260, 90}}, {{false, {262, 94}, {0, 0}}}},
        // The origin is the first of the leftmost nodes, wherever it stands in the list.
        {"origin not first", Graph({Node("b", "T-34", 300, 200), Node("a", "T-50", 100, 50), Node("c", "KV-1", 100, 400)},
                                   {{"a", "b"}, {"a", "c"}}),
         {{260, -135}, {0, 0}, {0, -315}}, {{true, {262, 135}, {0, 4}}, {true, {2, 315}, {0, 4}}}},
    };
    for (const auto& c : cases) {
        TreeLayout layout = TreeLayout::Of(c.graph.DialogNodeData);
        // A row with a missing card would otherwise leave a node unchecked, or index past the end
        // of the nodes.
        ASSERT_EQ(c.graph.DialogNodeData.size(), c.cards.size());
        for (size_t i = 0; i < c.cards.size(); ++i)
            ExpectNear(layout.MapPosition(c.graph.DialogNodeData[i].Position), c.cards[i],
                       std::string(c.name) + " card " + std::to_string(i));
        // It takes the same layout as the cards, so both are measured from one origin.
        auto placed = PlaceConnectors(c.graph, layout);
        ASSERT_EQ(placed.size(), c.connectors.size()) << c.name;
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].placement.down, c.connectors[i].down) << c.name;
            ExpectNear(placed[i].placement.size, c.connectors[i].size, std::string(c.name) + " size");
            ExpectNear(placed[i].placement.localPosition, c.connectors[i].localPosition, std::string(c.name) + " place");
        }
    }
}

TEST(TreeLayoutTest, NodesFromTheSearchStartNeverBecomeTheOrigin) {
    // The running minimum starts at 9999: a graph drawn that far right keeps the origin (0, 0).
    TreeLayout layout = TreeLayout::Of({Node("a", "T-50", 10000, 20), Node("b", "T-34", 12000, 20)});
    // Neither 10000 nor 12000 is below 9999, so no node replaces the starting origin. The first
    // card is then placed from (0, 0): 10000 * 1.3 is 13000 and 20 * -0.9 is -18.
    ExpectNear(layout.pos, {0, 0}, "origin");
    ExpectNear(layout.MapPosition({10000, 20}), {13000, -18}, "first card");
    // With no nodes there is nothing to search, and the origin is again (0, 0).
    ExpectNear(TreeLayout::Of({}).pos, {0, 0}, "empty graph");
}

TEST(TreeLayoutTest, ConnectionsGoToTheFirstCardOfATemplate) {
    // Cards are named after their templates: a second "T-34" node is reached through the first
    // T-34 card, and a link from the second T-34 node starts at that card too.
    DialogContainer g = Graph({Node("a", "T-50", 0, 0), Node("b", "T-34", 100, 0), Node("c", "T-34", 100, 100),
                               Node("d", "KV-1", 200, 0)},
                              {{"a", "c"}, {"c", "d"}, {"a", "b"}, {"a", "missing"}});
    using Pairs = std::vector<std::pair<size_t, size_t>>;
    // The indices are those of the nodes: a 0, b 1, c 2, d 3. The link a to c becomes {0, 1}
    // because b is the first T-34, and c to d becomes {1, 3} for the same reason. The link a to b
    // then repeats {0, 1} and is kept, while the link to the missing node gives no pair.
    EXPECT_EQ(CardConnections(g), (Pairs{{0, 1}, {1, 3}, {0, 1}}));
    // The repeated pair gets a connector of its own, so there are three for four links.
    EXPECT_EQ(PlaceConnectors(g, TreeLayout::Of(g.DialogNodeData)).size(), 3u);
}

TEST(TankTreeGraphTest, ReadsBothPositionFormsAndRefusesWhatIsNoGraph) {
    std::string error;
    std::vector<std::string> problems;
    // The first position is an array and the second an object with x and y. A null DialogText is
    // accepted like an empty one and must not be reported as a problem.
    auto g = ParseDialogContainer(R"({"NodeLinks": [{"BaseNodeGuid": "a", "PortName": "Next", "TargetNodeGuid": "b"}],
        "DialogNodeData": [{"Guid": "a", "DialogText": "", "TankPrefab": "T-50", "Position": [100, 50]},
                           {"Guid": "b", "DialogText": null, "TankPrefab": "T-34", "Position": {"x": 300.5, "y": -2}}]})",
                                  error, problems);
    ASSERT_TRUE(g) << error;
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(g->DialogNodeData.size(), 2u);
    // An exact comparison works here because 300.5 and -2 have exact float values.
    EXPECT_EQ(g->DialogNodeData[1].Position, (engine::Vector2{300.5f, -2}));
    ASSERT_EQ(g->NodeLinks.size(), 1u);
    EXPECT_EQ(g->NodeLinks[0].TargetNodeGuid, "b");

    // In turn: no text, an array as the root, no DialogNodeData, NodeLinks as an object instead of
    // an array, and nesting far deeper than a graph needs. Each refuses the text as a whole,
    // unlike a single bad node or link, which is only left out.
    for (const char* text : {"", "[]", "{\"NodeLinks\": []}", "{\"NodeLinks\": {}, \"DialogNodeData\": []}",
                             "{\"NodeLinks\": [], \"DialogNodeData\": [[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]}"}) {
        // The error is cleared for each text, so a message left over from the previous one can't
        // satisfy the check.
        error.clear();
        EXPECT_FALSE(ParseDialogContainer(text, error, problems)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(TankTreeGraphTest, LeavesOutWhatNoCardCanShowAndTheLinksToIt) {
    std::string error;
    std::vector<std::string> problems;
    // The link from b to a has no PortName and still survives to the end, so that field is
    // optional. It also closes a loop with the link from a to b, which is no reason to drop
    // either.
    auto g = ParseDialogContainer(R"({"NodeLinks": [
            {"BaseNodeGuid": "a", "PortName": "Next", "TargetNodeGuid": "b"},
            {"BaseNodeGuid": "a", "PortName": "Next", "TargetNodeGuid": "ghost"},
            {"BaseNodeGuid": "a", "PortName": "Next", "TargetNodeGuid": "no-template"},
            {"BaseNodeGuid": 7, "PortName": "Next", "TargetNodeGuid": "b"},
            "not a link",
            {"BaseNodeGuid": "b", "TargetNodeGuid": "a"}],
        "DialogNodeData": [
            {"Guid": "a", "TankPrefab": "T-50", "Position": [0, 0]},
            {"Guid": "b", "TankPrefab": "T-34", "Position": [200, 0]},
            {"Guid": "a", "TankPrefab": "KV-1", "Position": [400, 0]},
            {"Guid": "ghost", "TankPrefab": "Maus", "Position": [400, 100]},
            {"Guid": "no-template", "TankPrefab": null, "Position": [400, 200]},
            {"Guid": "", "TankPrefab": "T-34", "Position": [400, 300]},
            {"Guid": "far", "TankPrefab": "T-34", "Position": [1e30, 0]},
            {"Guid": "nan", "TankPrefab": "T-34", "Position": ["x", 0]},
            {"Guid": 12, "TankPrefab": "T-34", "Position": [0, 0]}]})",
                                  error, problems);
    ASSERT_TRUE(g) << error;
    // The clean-up has two stages. Parsing cuts nine nodes to six and six links to four, with one
    // problem for each of the five; ValidateGraph then brings both down to two.
    EXPECT_EQ(g->DialogNodeData.size(), 6u);  // the three ill-formed nodes are gone already
    EXPECT_EQ(g->NodeLinks.size(), 4u);
    EXPECT_EQ(problems.size(), 5u);
    // Maus is not in the set, so the ghost node is dropped although it is well formed, and the
    // link to it goes too.
    const std::set<std::string> known{"T-50", "T-34", "KV-1"};
    ValidateGraph(*g, [&](const std::string& name) { return known.count(name) > 0; }, problems);
    ASSERT_EQ(g->DialogNodeData.size(), 2u);
    // Two nodes share the guid a. The first one wins, so T-50 stays and KV-1 goes.
    EXPECT_EQ(g->DialogNodeData[0].TankPrefab, "T-50");
    EXPECT_EQ(g->DialogNodeData[1].TankPrefab, "T-34");
    // Links have to be checked after the nodes: the ones to ghost and no-template are well formed
    // and only lose their targets during validation.
    ASSERT_EQ(g->NodeLinks.size(), 2u);
    EXPECT_EQ(g->NodeLinks[0].TargetNodeGuid, "b");
    EXPECT_EQ(g->NodeLinks[1].BaseNodeGuid, "b");
    // Every node and link left out has its own line.
    EXPECT_EQ(problems.size(), 5u + 4 + 2) << ::testing::PrintToString(problems);
}

TEST(TankTreeGraphTest, AMissingAssetIsLoggedAndGivesNoTree) {
    engine::Engine e;
    engine::LogCapture log;
    // The predicate accepts any name, so the refusal can only come from the asset itself.
    EXPECT_FALSE(LoadGraphAsset(e.resources(), "Atlantis", [](const std::string&) { return true; }));
    // The message is matched literally, including its uneven spaces and the one at the end, so
    // tidying the text in the loader breaks this test.
    EXPECT_NE(log.Text().find("Файл не найден: $Assets / Resources /Kestrelworks/Atlantis.asset "), std::string::npos)
        << log.Text();
}

// ---------------------------------------------------------------------------------------------
// The shipped trees.

struct TankFigures {
    // The default type -1 lies outside the classes 0 to 3, so a tank without a TankType fails the
    // class check instead of passing as class 0.
    int level = 0, silver = 0, gold = 0, type = -1;
};

// The parameter is a nation, which is also the name of its graph asset, and the template of the
// tank its tree starts from.
class NationTreeTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    // The template is used without a null check, so the name must be one that loads. The test only
    // passes names from a graph already filtered by IsTankTemplate.
    TankFigures Figures(const std::string& name) {
        TankFigures f;
        auto t = e.resources().TryLoadTemplate(name);
        for (const auto& c : t->root().components) {
            if (c.type->Name() != "TankController") continue;
            f.level = c.fields.value("level", 0);
            f.silver = c.fields.value("silver", 0);
            f.gold = c.fields.value("gold", 0);
            f.type = c.fields.value("TankType", -1);
        }
        return f;
    }
    engine::Engine e;
};

TEST_P(NationTreeTest, GrowsFromTheDefaultTankTierByTier) {
    const auto [nation, defaultTank] = GetParam();
    engine::LogCapture log;
    auto graph = LoadGraphAsset(e.resources(), nation,
                                [&](const std::string& name) { return IsTankTemplate(e.resources(), name); });
    ASSERT_TRUE(graph);
    // Whatever the reader leaves out is reported, so a silent log means that no shipped node or
    // link was dropped.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0) << log.Text();
    const auto& nodes = graph->DialogNodeData;
    ASSERT_GE(nodes.size(), 6u);
    // The default tank must be the first node in the list, because the search for reachable tanks
    // below starts from it.
    EXPECT_EQ(nodes.front().TankPrefab, defaultTank);
    TreeLayout layout = TreeLayout::Of(nodes);
    // Landing on (0, 0) means that the layout took this node's position as its origin, so no other
    // tank stands further left.
    ExpectNear(layout.MapPosition(nodes.front().Position), {0, 0}, "default tank");

    // The pointers go into the graph's own node list, which must stay unchanged while the map is
    // used.
    std::map<std::string, const DialogNodeData*> byGuid;
    std::set<std::string> templates, positions;
    for (const auto& n : nodes) {
        byGuid[n.Guid] = &n;
        // Connections go to the first card of a template, so a tank that appeared twice would draw
        // its links to the wrong card.
        EXPECT_TRUE(templates.insert(n.TankPrefab).second) << n.TankPrefab << " twice";
        EXPECT_TRUE(positions.insert(std::to_string(n.Position.x) + "," + std::to_string(n.Position.y)).second)
            << n.TankPrefab << " on another card";
    }
    // Each link opens a tank of the same tier (a branch) or a higher one, further right; a
    // silver tank it opens costs more.
    std::set<std::string> reached{nodes.front().Guid};
    // Links may be listed in any order, so one pass isn't enough: with c to d, b to c and a to b
    // in that order, each pass gets one node further. No path without repeats has more links than
    // there are nodes, so this many passes always suffice.
    for (int pass = 0; pass < static_cast<int>(nodes.size()); ++pass)
        for (const auto& l : graph->NodeLinks)
            if (reached.count(l.BaseNodeGuid)) reached.insert(l.TargetNodeGuid);
    for (const auto& l : graph->NodeLinks) {
        // A link to an unknown guid would make at() throw, which fails the test instead of reading
        // a null pointer.
        const auto& from = *byGuid.at(l.BaseNodeGuid);
        const auto& to = *byGuid.at(l.TargetNodeGuid);
        const TankFigures a = Figures(from.TankPrefab), b = Figures(to.TankPrefab);
        EXPECT_GE(b.level, a.level) << from.TankPrefab << " -> " << to.TankPrefab;
        // Prices are compared only between two silver tanks, because the silver figure of a gold
        // tank is not what it costs.
        if (a.gold == 0 && b.gold == 0) {
            EXPECT_GT(b.silver, a.silver) << from.TankPrefab << " -> " << to.TankPrefab;
        }
        EXPECT_GE(to.Position.x, from.Position.x) << from.TankPrefab << " -> " << to.TankPrefab;
        // A tank of the same tier may stand in the same column, but a higher tier must be strictly
        // further right.
        if (b.level > a.level) {
            EXPECT_GT(to.Position.x, from.Position.x) << from.TankPrefab << " -> " << to.TankPrefab;
        }
    }
    // The reached set holds each guid once, so equal sizes mean that no tank is cut off from the
    // start.
    EXPECT_EQ(reached.size(), nodes.size()) << "every tank is reached from " << defaultTank;
    int gold = 0;
    std::set<int> classes;
    for (const auto& n : nodes) {
        const TankFigures f = Figures(n.TankPrefab);
        // The comparison adds 1 for a gold tank and 0 for any other.
        gold += f.gold > 0;
        classes.insert(f.type);
        EXPECT_GT(f.silver, 0) << n.TankPrefab << ": a gold tank still refunds half its silver";
    }
    EXPECT_GE(gold, 1);
    // The sets must be equal, so a nation has to field all four classes and no tank may have a
    // type outside them.
    EXPECT_EQ(classes, (std::set<int>{0, 1, 2, 3})) << "light, medium, heavy and destroyer";
}

// The nation becomes the suffix of the test name. The tank's name wouldn't do, since googletest
// doesn't allow spaces there and "Panzer III" has one.
INSTANTIATE_TEST_SUITE_P(Nations, NationTreeTest,
                         ::testing::Values(std::make_pair("USSR", "T-50"), std::make_pair("Germany", "Panzer III"),
                                           std::make_pair("USA", "M24"), std::make_pair("France", "AMX_40")),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
