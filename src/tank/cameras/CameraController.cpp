#include "tank/cameras/CameraController.h"

#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(CameraController) { fields.Add("target", &CameraController::target); }

void CameraController::Update() {
    engine::GameObject* t = target.Get();
    if (!t) return;
    engine::Vector3 p = t->transform().position();
    tempVector = {p.x, p.y, transform().position().z};
    transform().SetPosition(tempVector);
}
