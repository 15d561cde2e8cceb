#pragma once
// A push button: a click (press and release over it) runs `onClick` when interactable.
// Template fields: those of Selectable, and onClick (see UiEvent.h):
//   {"type": "Button", "onClick": {"target": "Canvas/Hangar", "component": "HangarManager",
//                                  "operation": "BuyTank"}}

#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable {
public:
    UiEvent onClick;
    // Runs onClick as a click would; nothing when not interactable. True when it ran.
    bool Click();
};

}  // namespace engine
