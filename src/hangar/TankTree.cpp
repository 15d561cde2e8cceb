/*
 * Builds one research tree and marks which of its tanks are owned. Build loads the checked graph,
 * derives the layout, creates the lines and the cards, joins the cards by the graph's links and
 * finally applies the owned list. `allPanelTanks` runs parallel to the graph's nodes, and the
 * joining step relies on that. ApplyOwnedTanks may come before or after Build: the list is
 * remembered in `tempListTank`, so an early one takes effect once the cards exist.
 */
#include "hangar/TankTree.h"

#include "hangar/AngarTanks.h"
#include "hangar/TankPanel.h"
#include "hangar/TreeManager.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/RectTransform.h"

TANKS_COMPONENT(TankTree) {
    fields.Add("FileName", &TankTree::FileName);
    fields.Add("panelTemplate", &TankTree::panelTemplate);
    fields.Add("lineUpTemplate", &TankTree::lineUpTemplate);
    fields.Add("lineDownTemplate", &TankTree::lineDownTemplate);
    fields.Add("AngarPanel", &TankTree::AngarPanel);
    fields.Add("cardSpacing", &TankTree::cardSpacing);
}

// Both anchors go to the parent's centre, so `anchoredPosition` is measured from there; an object
// without a RectTransform gets a plain local position instead.
void PlaceCard(engine::GameObject& card, engine::Vector2 local) {
    if (auto* rt = card.GetComponent<engine::RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->anchoredPosition = local;
    } else {
        card.transform().SetLocalPosition({local.x, local.y, 0});
    }
}

std::vector<engine::GameObject*> BuildConnectors(engine::Scene& scene, engine::Transform& parent,
                                                 const DialogContainer& graph, const TreeLayout& layout,
                                                 const std::string& lineUpTemplate,
                                                 const std::string& lineDownTemplate) {
    std::vector<engine::GameObject*> lines;
    auto up = scene.engine().resources().TryLoadTemplate(lineUpTemplate);
    auto down = scene.engine().resources().TryLoadTemplate(lineDownTemplate);
    for (const PlacedConnector& c : PlaceConnectors(graph, layout)) {
        const auto& t = c.placement.down ? down : up;
        // A missing template drops only the lines of its own direction; the rest of the tree is
        // still built.
        if (!t) continue;
        engine::GameObject* line = scene.Instantiate(*t, &parent);
        if (!line) continue;
        if (auto* rt = line->GetComponent<engine::RectTransform>()) {
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->sizeDelta = c.placement.size;
            rt->anchoredPosition = c.placement.localPosition;
        }
        lines.push_back(line);
    }
    return lines;
}

void TankTree::Start() {
    Build();
}

// Rebuilds the layout from the `pos` that Build saved, so the result matches the cards' places
// only after Build has loaded a graph.
engine::Vector2 TankTree::MapPosition(engine::Vector2 p) const {
    TreeLayout layout;
    layout.pos = pos;
    layout.scale = cardSpacing;
    return layout.MapPosition(p);
}

void TankTree::Build() {
    if (built_) return;
    // Set before loading, so a graph that fails to load is not tried again by a second call.
    built_ = true;
    engine::Log::Debug("height = " + std::to_string(engine().screenHeight()) +
                       " width = " + std::to_string(engine().screenWidth()));
    engine::Resources& resources = engine().resources();
    // Unusable nodes and their links are removed during the load, so from here on each node stands
    // for a tank that can be shown.
    _cotainerCache = LoadGraphAsset(resources, FileName,
                                    [&resources](const std::string& name) { return IsTankTemplate(resources, name); });
    if (!_cotainerCache) return;
    const DialogContainer& graph = *_cotainerCache;
    TreeLayout layout = TreeLayout::Of(graph.DialogNodeData);
    layout.scale = cardSpacing;
    pos = layout.pos;
    // The lines are created before the cards, as earlier children of the same parent, so that the
    // cards lie above them.
    BuildConnectors(scene(), transform(), graph, layout, lineUpTemplate, lineDownTemplate);

    // The trees' manager sits on the tree's parent, or elsewhere in the menu (looked up once).
    TreeManager* manager = nullptr;
    if (engine::Transform* parent = transform().parent()) manager = parent->gameObject().GetComponent<TreeManager>();
    if (!manager) manager = scene().FindObjectOfType<TreeManager>();
    auto cardTemplate = resources.TryLoadTemplate(panelTemplate);
    for (const DialogNodeData& node : graph.DialogNodeData) {
        engine::GameObject* card = cardTemplate ? scene().Instantiate(*cardTemplate, &transform()) : nullptr;
        TankPanel* panel = card ? card->GetComponent<TankPanel>() : nullptr;
        if (!panel) {
            engine::Log::Warning("tank tree " + FileName + ": the card template \"" + panelTemplate +
                                 "\" has no TankPanel");
            if (card) scene().Destroy(card);
            // Stops before any card is joined, since the indices used below need one card for
            // every node.
            return;
        }
        PlaceCard(*card, layout.MapPosition(node.Position));
        panel->InitTreeCard(resources.TryLoadTemplate(node.TankPrefab));
        // ApplyOwnedTanks finds cards by this object name, so it must equal the tank name used in
        // the owned list.
        card->name = node.TankPrefab;
        panel->treeManager = manager;
        panel->_angarTanks = AngarPanel;
        allPanelTanks.emplace_back(panel);
    }
    // The pairs are node indices, which are also indices into `allPanelTanks`.
    for (auto [from, to] : CardConnections(graph))
        if (allPanelTanks[from] && allPanelTanks[to]) allPanelTanks[from]->AddConnection(allPanelTanks[to].Get());
    // Applies the list that arrived before the build, or an empty one, which leaves the whole tree
    // locked. `value_or` passes a copy, so the assignment to `tempListTank` inside does not touch
    // its own argument.
    ApplyOwnedTanks(tempListTank.value_or(std::vector<std::string>{}));
}

void TankTree::ApplyOwnedTanks(const std::vector<std::string>& list) {
    // Everything is locked first, because an owned card ignores `buy` and would otherwise stay
    // owned after leaving the list.
    for (auto& card : allPanelTanks)
        if (card) card->SetState(TankPanelState::passiv);
    for (const std::string& name : list)
        for (auto& card : allPanelTanks)
            if (card && card->gameObject().name == name) {
                card->SetState(TankPanelState::activ);
                // Only the first card of a tank is marked, the same one that CardConnections
                // joins.
                break;
            }
    tempListTank = list;
}
