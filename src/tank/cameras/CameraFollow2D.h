#pragma once
// A damped follow camera for the object tagged "Player", leading it by `offset` in the
// direction it last moved.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

class CameraFollow2D : public engine::Component {
public:
    float damping = 1.5f;
    engine::Vector2 offset{2, 1};
    bool faceLeft = false;
    engine::Handle<engine::GameObject> player;
    int lastX = 0;

    void Start() override;
    void Update() override;

private:
    engine::Vector3 Target() const;
};
