#pragma once
// One step card of the hero way: its picture, caption, cups threshold and (for gold and
// silver) the amount. It is reached (`activ`) once the cups reach its threshold, which opens
// the steps it leads to (`buy`); otherwise it is locked (`passiv`). `buy` grants the step's
// reward, once per step as the way's refresh decides.
//
// The template's children: `noActiv`, `activ` (switched by the state), `rank` (the picture),
// `title`, `count`, `goldOrSilverCount` (an object with a Text showing the amount), `money`.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hangar/HeroWaySteps.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
class Image;
class Text;
struct Template;
}  // namespace engine
class AngarTanks;
class HeroManager;

enum class HeroPanelState { activ = 0, passiv = 1, buy = 2 };

class HeroPanel : public engine::Component {
public:
    std::shared_ptr<const engine::Template> inputObject;
    std::optional<HeroStep> step;  // what inputObject's StepController says
    engine::Handle<AngarTanks> _angarTanks;
    engine::Handle<engine::Image> body, turret, money, rank;
    engine::Handle<engine::GameObject> noActiv, activ, goldOrSilverCount;
    std::vector<engine::Handle<HeroPanel>> connection;
    engine::Handle<HeroManager> heroManager;
    engine::Handle<engine::Text> title, count;
    HeroPanelState _stateTank = HeroPanelState::passiv;

    void InitStepCard(std::shared_ptr<const engine::Template> stepTemplate);
    void SetState(HeroPanelState s);
    void AddConnection(HeroPanel* card);
    HeroPanelState state() const { return _stateTank; }
    // Grants the step's reward to the current user.
    void buy();
    void sell();
    void ActiveTank();
    void ConfirmSell();
};
