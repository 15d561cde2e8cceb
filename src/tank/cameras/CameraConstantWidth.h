#pragma once
// Keeps the horizontal field of view of the camera the same on every screen shape: a phone
// narrower than the reference sees as much of the map's width, with more height.

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class CameraConstantWidth : public engine::Component {
public:
    engine::Vector2 DefaultResolution{720, 1280};
    float WidthOrHeight = 0;  // 0 keeps the width, 1 the height; between blends

    float initialSize = 0, targetAspect = 0, initialFov = 0, horizontalFov = 0;

    static float VerticalFov(float fovDegrees, float aspect);

    void Start() override;
    void Update() override;

private:
    engine::Handle<engine::Camera> camera_;
};
