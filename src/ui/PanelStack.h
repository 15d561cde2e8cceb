#pragma once
// What Escape does on a screen, in this order: a text field being typed into gives up the
// focus (the battle chat closes with it); else the panel or dialog opened last among those
// still open closes; else the scene answers for itself (the menu asks whether to quit, the
// battle whether to leave). A panel takes part through a ClosesOnEscape component, which
// files it here while it is open.
//
//   if (PanelStack::EscapeLeftToScene(engine())) AskToQuit();   // in the scene's Update
//
// It also tells whether any such panel is open (the battle shows the pointer for it). Each
// engine has its own.

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ui/UiEvent.h"
#include "platform/rx/BehaviorSubject.h"

namespace engine {
class Engine;
}
class ClosesOnEscape;

class PanelStack {
public:
    static PanelStack& Of(engine::Engine& engine);

    // True once, in the frame where Escape went down, when nothing on screen took it: no
    // field had the focus and no panel was open. A field or panel that takes it is answered
    // here (the field loses the focus, the panel closes). Any number of callers in a frame
    // share one answer: the press is acted on once.
    static bool EscapeLeftToScene(engine::Engine& engine);

    // The panel that Escape closes next, or null.
    ClosesOnEscape* Topmost();
    // Whether any panel that Escape closes is open.
    rx::BehaviorSubject<bool>& AnyOpenSubject() { return anyOpen_; }

    // Kept by ClosesOnEscape as it opens and closes.
    void Opened(ClosesOnEscape& panel);
    void Closed(ClosesOnEscape& panel);

private:
    std::vector<engine::Handle<ClosesOnEscape>> open_;  // in the order they opened
    rx::BehaviorSubject<bool> anyOpen_{false};
    int64_t escapeFrame_ = -1;  // the frame whose Escape was answered
    bool escapeLeftToScene_ = false;
};

// On a panel or dialog that Escape closes. `onEscape` is what closing means for it (the
// dialog's Close, the menu's MenuHide, the tree's own button); with nothing bound, the panel's
// object is hidden.
class ClosesOnEscape : public engine::Component {
public:
    engine::UiEvent onEscape;

    void Close();

    void OnEnable() override;
    void OnDisable() override;
};
