#pragma once
// One nation's research tree, built once at start from its graph asset
// ("Kestrelworks/<FileName>.asset", see TankTreeGraph.h): connector lines first, then one card
// per node above them, each card joined to the cards its links lead to. The leftmost node sits
// at the tree's local (0, 0); graph units become local units by `cardSpacing` (1.3 across and
// 0.9 down unless the scene says otherwise).
// ApplyOwnedTanks marks the owned cards, which opens the cards they lead to for purchase.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hangar/TankTreeGraph.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace engine {
class GameObject;
class RectTransform;
class Scene;
class Transform;
}  // namespace engine
class AngarTanks;
class TankPanel;

// Connector lines of a graph under `parent`, from the two templates; returns them in link order.
std::vector<engine::GameObject*> BuildConnectors(engine::Scene& scene, engine::Transform& parent,
                                                 const DialogContainer& graph, const TreeLayout& layout,
                                                 const std::string& lineUpTemplate,
                                                 const std::string& lineDownTemplate);
// Places an interface element at a local position of its parent's centre.
void PlaceCard(engine::GameObject& card, engine::Vector2 local);

class TankTree : public engine::Component {
public:
    std::string FileName;
    std::string panelTemplate = "UI/TankCard";
    std::string lineUpTemplate = "UI/LineUp";
    std::string lineDownTemplate = "UI/LineDown";
    std::optional<DialogContainer> _cotainerCache;
    std::vector<engine::Handle<TankPanel>> allPanelTanks;
    std::optional<std::vector<std::string>> tempListTank;
    engine::Handle<AngarTanks> AngarPanel;
    engine::Vector2 pos{0, 0};
    // Local units per graph unit across and down: how far apart the cards stand (the scene
    // sets it to fit the panel).
    engine::Vector2 cardSpacing{TREE_SCALE_X, TREE_SCALE_Y};

    void Start() override;

    void ApplyOwnedTanks(const std::vector<std::string>& list);
    engine::Vector2 MapPosition(engine::Vector2 p) const;
    // Builds the tree unless it is built: at its start, or earlier by the TreeManager, so that a
    // tree whose panel is hidden is ready before it is first shown.
    void Build();
    bool built() const { return built_; }

private:
    bool built_ = false;
};
