/*
 * Opens a page whose address is read from the remote configuration at each press. The hiding test
 * runs only in OnEnable, so a hidden button must be activated again to notice a newly configured
 * page.
 */
#include "hangar/OpenUrl_script.h"

#include "account/AppState.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(OpenUrl_script) {}
TANKS_OPERATIONS(OpenUrl_script) {
    ops.Add("OpenGroupPage", &OpenUrl_script::OpenGroupPage);
}

std::string OpenUrl_script::url() const {
    const auto& config = AppState::Of(engine()).RemoteConfig;
    return config ? config->groupPageUrl : std::string();
}

void OpenUrl_script::OnEnable() {
    if (url().empty()) gameObject().SetActive(false);
}

void OpenUrl_script::OpenGroupPage() {
    engine::SystemBrowser::Of(engine()).Open(url());
}
