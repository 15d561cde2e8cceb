/*
 * Runs a button's onClick with the button's own object, and refuses while it is inactive, disabled
 * or not interactable.
 */
#include "platform/engine/ui/Button.h"

#include "platform/engine/ComponentType.h"

namespace engine {

TANKS_COMPONENT(Button) {
    Selectable::AddSharedFields(fields);
    fields.Add("onClick", &Button::onClick);
}

bool Button::Click() {
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    onClick.Invoke(gameObject());
    return true;
}

}  // namespace engine
