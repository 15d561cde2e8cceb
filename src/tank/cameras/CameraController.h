#pragma once
// Keeps the battle camera over a target object (the local tank, or whoever the battle points it
// at). When the target is destroyed the camera stays where it is.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

class CameraController : public engine::Component {
public:
    engine::Handle<engine::GameObject> target;
    engine::Vector3 tempVector;

    void Update() override;
};
