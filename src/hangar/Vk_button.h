#pragma once
// A button that opens its address (`URL`, set in the scene) in the system browser; an address
// that is not http(s) is not opened.

#include <string>

#include "platform/engine/Component.h"

class Vk_button : public engine::Component {
public:
    std::string URL;

    void Open();
};
