/*
 * Polls input each frame: a press of mouse button 1 becomes a world point, the collider there
 * leads to a tank, and that tank's InputEnabled is flipped. Left Alt is handled independently of
 * this.
 */
#include "tank/cameras/DemoSceneController.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "tank/TankController.h"

TANKS_COMPONENT(DemoSceneController) {}

void DemoSceneController::Update() {
    engine::Input& in = input();
    if (in.GetMouseButtonDown(1)) {
        if (engine::Camera* camera = engine::Camera::main(scene())) {
            engine::Vector2 at = camera->ScreenToWorldPoint(in.pointerPosition());
            engine::Collider2D* hit = scene().physics().OverlapPoint(at);
            // The collider may sit on a child object, so the search goes up through the parents.
            TankController* tank = hit ? hit->gameObject().GetComponentInParent<TankController>() : nullptr;
            if (tank) {
                tank->InputEnabled = !tank->InputEnabled;
                // Only switching off touches the cursor; switching on leaves it as it was.
                if (!tank->InputEnabled) engine().cursorVisible = true;
            }
        }
    }
    if (in.GetKeyDown(engine::Key::LeftAlt)) engine().cursorVisible = !engine().cursorVisible;
}
