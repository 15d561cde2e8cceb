#include "tank/cameras/MapCameraController.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"

TANKS_COMPONENT(MapCameraController) {
    fields.Add("fps", &MapCameraController::fps);
    fields.Add("cam", &MapCameraController::cam);
}

void MapCameraController::Start() {
    if (!cam) cam = gameObject().GetComponent<engine::Camera>();
    if (!cam) return;
    cam->SetEnabled(false);
    cam->Render();  // the first image, so the minimap is not blank for its first second
}

void MapCameraController::Update() {
    elapsed += DeltaTime();
    if (elapsed > 1.0f) {
        elapsed = 0;
        if (cam) cam->Render();
    }
}
