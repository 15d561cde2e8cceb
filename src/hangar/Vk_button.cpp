/*
 * Hands the button's configured address to the engine's system browser service, looked up anew on
 * each press.
 */
#include "hangar/Vk_button.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(Vk_button) {
    fields.Add("URL", &Vk_button::URL);
}
TANKS_OPERATIONS(Vk_button) {
    ops.Add("Open", &Vk_button::Open);
}

void Vk_button::Open() {
    engine::SystemBrowser::Of(engine()).Open(URL);
}
