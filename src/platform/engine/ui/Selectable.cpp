/*
 * Works out one state from the flags each frame and writes its colour to the target graphic's
 * stateTint.
 */
#include "platform/engine/ui/Selectable.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableOf(gameObject()); }

// The order of the tests is the priority: a disabled control shows as disabled even while pressed,
// and a pressed one as pressed even while hovered.
Selectable::State Selectable::state() const {
    if (!IsInteractable()) return State::Disabled;
    if (pressed) return State::Pressed;
    if (hovered) return State::Highlighted;
    return State::Normal;
}

Graphic* Selectable::graphic() const {
    if (targetGraphic) return targetGraphic.Get();
    return gameObject().GetComponent<Graphic>();
}

void Selectable::LateUpdate() {
    Graphic* g = graphic();
    if (!g) return;
    switch (state()) {
        case State::Normal: g->stateTint = normalColor; break;
        case State::Highlighted: g->stateTint = highlightedColor; break;
        case State::Pressed: g->stateTint = pressedColor; break;
        case State::Disabled: g->stateTint = disabledColor; break;
    }
}

// Without this a control enabled again would still show the old hover or press.
void Selectable::OnDisable() {
    hovered = pressed = false;
}

}  // namespace engine
