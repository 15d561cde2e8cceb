#pragma once
// The tank on show in the hangar: an instance of the selected tank's template at this object's
// place, built as a showcase (isPlaygroundTank false: it only sets up its state; no input,
// display, sounds or movement). It is replaced when the selection changes.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class HangarShowcase : public engine::Component {
public:
    // Shown when there is no profile (or its tank has no template).
    std::string fallbackTank = "T-50";
    float rotation = 0;  // degrees
    // Shows the class glyph and the name of the tank on show.
    engine::Handle<engine::Text> tankNameText;

    engine::Handle<engine::GameObject> shown;
    const std::string& shownTank() const { return shownTank_; }

    void Start() override;
    void OnDestroy() override;
    // Shows the selected tank, unless it is already on show.
    void Refresh();

private:
    rx::DisposableGroup subs_;
    std::string shownTank_;
};
