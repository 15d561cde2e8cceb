#pragma once
// The button to the game's public group page. The address is the deployment's: the
// configuration's `groupPageUrl` (assets/config.json seeds it, operators change it with the
// rest of the configuration). It opens in the system browser only when it is an http(s)
// address; while the configuration names no page the button is hidden.

#include <string>

#include "platform/engine/Component.h"

class OpenUrl_script : public engine::Component {
public:
    // The address the button opens now; empty without a configuration or a page in it.
    std::string url() const;

    void OnEnable() override;
    void OpenGroupPage();
};
