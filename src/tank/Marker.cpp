/*
 * Copies the tank's UiColor into the sprite once, at start, so a later change of that colour is
 * not followed; a missing parent, tank or sprite changes nothing.
 */
#include "tank/Marker.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TankController.h"

TANKS_COMPONENT(Marker) {}

void Marker::Start() {
    engine::Transform* parent = transform().parent();
    TankController* tank = parent ? parent->gameObject().GetComponentInParent<TankController>() : nullptr;
    auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>();
    if (tank && sprite) sprite->color = tank->UiColor;
}
