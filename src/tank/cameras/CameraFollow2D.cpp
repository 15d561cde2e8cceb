/*
 * Eases the camera towards a point beside the tagged object. Start has to find that object, since
 * Update does nothing without it. Both take the destination from Target, whose side depends on
 * faceLeft.
 */
#include "tank/cameras/CameraFollow2D.h"

#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

TANKS_COMPONENT(CameraFollow2D) {
    fields.Add("damping", &CameraFollow2D::damping);
    fields.Add("offset", &CameraFollow2D::offset);
    fields.Add("faceLeft", &CameraFollow2D::faceLeft);
}

namespace {
// Nearest integer, halves to even.
int RoundHalfEven(float x) { return static_cast<int>(std::nearbyint(x)); }
}  // namespace

engine::Vector3 CameraFollow2D::Target() const {
    engine::Vector3 p = player->transform().position();
    float x = faceLeft ? p.x - offset.x : p.x + offset.x;
    return {x, p.y + offset.y, transform().position().z};
}

void CameraFollow2D::Start() {
    // Target applies the sign through faceLeft, so the x offset must not be negative itself.
    offset = {std::fabs(offset.x), offset.y};
    player = scene().FindWithTag("Player");
    if (!player) {
        engine::Log::Error("CameraFollow2D on " + gameObject().name + ": no object tagged \"Player\" to follow");
        return;
    }
    lastX = RoundHalfEven(player->transform().position().x);
    transform().SetPosition(Target());
}

void CameraFollow2D::Update() {
    if (!player) return;
    int r = RoundHalfEven(player->transform().position().x);
    // Whole units hide small jitter: moving from 3.2 to 3.4 stays at 3, while 3.6 rounds to 4 and
    // turns faceLeft off.
    if (r != lastX) {
        faceLeft = lastX >= r;  // it moved left
        lastX = r;
    }
    engine::Vector3 target = Target();
    float t = damping * DeltaTime();
    // With damping 1.5 and a 0.02 s frame, t is 0.03; the clamp keeps a long frame from
    // overshooting.
    transform().SetPosition(engine::Vector3::Lerp(transform().position(), target, engine::math::Clamp01(t)));
}
