#pragma once
// A few keys for the demo and training scenes: the right mouse button over a tank switches
// its controls on or off, Left Alt shows or hides the mouse cursor.

#include <string>

#include "platform/engine/Component.h"

class DemoSceneController : public engine::Component {
public:
    void Update() override;
};
