#pragma once
// The button to the game's public group page. The address is the deployment's, set in the
// scene (`url`); it opens in the system browser only when it is an http(s) address.

#include <string>

#include "platform/engine/Component.h"

class OpenUrl_script : public engine::Component {
public:
    std::string url;

    void OpenGroupPage();
};
