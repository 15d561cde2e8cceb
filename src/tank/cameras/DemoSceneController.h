#pragma once
// A few keys for the demo and training scenes: the right mouse button over a tank switches
// its controls on or off, Escape goes back to the first scene, Left Alt shows or hides the
// mouse cursor.

#include <string>

#include "platform/engine/Component.h"

class DemoSceneController : public engine::Component {
public:
    // The game's first scene (where Escape leads).
    static constexpr const char* FIRST_SCENE = "Authorization";

    void Update() override;
};
