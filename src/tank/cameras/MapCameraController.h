#pragma once
// The minimap camera: disabled so it never draws by itself, it renders one image into its
// texture at start and then about once a second.

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"

class MapCameraController : public engine::Component {
public:
    int fps = 20;  // kept for the scene data; the minimap does not need more than 1 image/s
    float elapsed = 0;
    engine::Handle<engine::Camera> cam;

    void Start() override;
    void Update() override;
};
