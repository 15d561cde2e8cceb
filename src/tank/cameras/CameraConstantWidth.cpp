#include "tank/cameras/CameraConstantWidth.h"

#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"

TANKS_COMPONENT(CameraConstantWidth) {
    fields.Add("DefaultResolution", &CameraConstantWidth::DefaultResolution);
    fields.Add("WidthOrHeight", &CameraConstantWidth::WidthOrHeight);
}

namespace {
// The cameras of this game are orthographic; a vertical field of view is kept for the formula
// and is the usual 60 degrees.
constexpr float DEFAULT_FOV = 60.0f;
}  // namespace

float CameraConstantWidth::VerticalFov(float fovDegrees, float aspect) {
    return 2.0f * std::atan(std::tan(fovDegrees * 0.0174533f * 0.5f) / aspect) * 57.2958f;
}

void CameraConstantWidth::Start() {
    camera_ = gameObject().GetComponent<engine::Camera>();
    if (!camera_) return;
    initialSize = camera_->orthographicSize;
    targetAspect = DefaultResolution.x / DefaultResolution.y;
    initialFov = DEFAULT_FOV;
    horizontalFov = VerticalFov(initialFov, 1.0f / targetAspect);
}

void CameraConstantWidth::Update() {
    if (!camera_) return;
    float aspect = camera_->Aspect();
    if (aspect <= 0) return;
    camera_->orthographicSize =
        engine::math::LerpUnclamped(initialSize * targetAspect / aspect, initialSize, WidthOrHeight);
}
