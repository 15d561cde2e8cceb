/*
 * Copies the target's position to the camera in Update, then pulls the result back inside the map.
 * LateUpdate repeats only the clamp, without following again.
 */
#include "tank/cameras/CameraController.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(CameraController) {
    fields.Add("target", &CameraController::target);
    fields.Add("bounded", &CameraController::bounded);
    fields.Add("boundsMin", &CameraController::boundsMin);
    fields.Add("boundsMax", &CameraController::boundsMax);
}

void CameraController::Update() {
    if (engine::GameObject* t = target.Get()) {
        engine::Vector3 p = t->transform().position();
        // The camera keeps its own z, so following moves it only in x and y.
        tempVector = {p.x, p.y, transform().position().z};
        transform().SetPosition(tempVector);
    }
    KeepInsideMap();
}

void CameraController::LateUpdate() { KeepInsideMap(); }

void CameraController::KeepInsideMap() {
    if (!bounded) return;
    const engine::Camera* camera = gameObject().GetComponent<engine::Camera>();
    if (!camera) return;
    const engine::Vector3 at = transform().position();
    const engine::Vector2 kept = engine::Camera::KeepViewInside(at.xy(), camera->HalfExtents(), boundsMin, boundsMax);
    // The transform is written only when the clamp changed x or y.
    if (kept.x != at.x || kept.y != at.y) transform().SetPosition({kept.x, kept.y, at.z});
}
