#pragma once
// The hangar's scrolling list of the player's tank cards (HangarManager::OwnedTanks, in that
// order) and the showcase of the selected one: its figures, its full name and the tank model
// in the middle of the screen. Rebuilt whenever the owned list or the selection changes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class GameObject;
class ScrollRect;
class Text;
struct Template;
}  // namespace engine
class HangarManager;
class HangarShowcase;
class TankPanel;
class specifications;

class AngarTanks : public engine::Component {
public:
    static constexpr float SHOWCASE_ROTATION = -45;

    std::string tankAngarPanel = "UI/HangarCard";  // card template (carries a TankPanel)
    std::vector<engine::Handle<TankPanel>> tanksPanel;
    engine::Handle<engine::ScrollRect> scrollRect;
    engine::Handle<HangarManager> Manager;
    engine::Handle<specifications> specs;
    engine::Handle<engine::Text> nameTank;
    // The model on show; made by the scene's HangarShowcase when there is one (it follows the
    // selection by itself), else here.
    engine::Handle<HangarShowcase> showcase;
    engine::Handle<engine::GameObject> currentTank;
    std::map<std::string, std::shared_ptr<const engine::Template>> tankByName;

    void Start() override;
    void OnDestroy() override;

    void Rebuild();
    void ClearCards();
    void ShowTank(const engine::Template& tankTemplate);
    // Selects a card's tank (refused while the lobby searches).
    void ActiveTank(const std::string& tankName);
    void ScrollToSelected();

private:
    rx::DisposableGroup sub_;
};
