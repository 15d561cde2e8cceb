#pragma once
// Keeps the battle camera over a target object (the local tank, or whoever the battle points it
// at). When the target is destroyed the camera stays where it is. With the map's rectangle set
// (`bounded`), the camera never shows what lies beyond the map's edge: at a wall the target
// leaves the middle of the screen instead, and on an axis where the map is smaller than the
// view the map sits in the middle.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"

class CameraController : public engine::Component {
public:
    engine::Handle<engine::GameObject> target;
    engine::Vector3 tempVector;
    // The map's rectangle in world units.
    bool bounded = false;
    engine::Vector2 boundsMin, boundsMax;

    void Update() override;
    // Again after every frame: a view placed by another component during the frame (the
    // spectator's whole-map view) or a zoom changed after the follow is kept inside too.
    void LateUpdate() override;
    // Moves the camera back inside the map's rectangle (nothing when not bounded).
    void KeepInsideMap();
};
