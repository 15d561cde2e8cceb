// Track marks: two anchors under the hull at the tracks' centre lines; every 0.64 units driven
// each lays a mark on the ground, which fades by itself (TrackMarkController).

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "tank/TankController.h"

namespace {

float ColliderOffsetX(const engine::Handle<engine::GameObject>& track) {
    if (!track) return 0;
    auto* box = track->GetComponent<engine::BoxCollider2D>();
    // The piece's own place counts too: the offset is in the hull's frame for a piece that
    // sits at the hull's origin, as the track pieces of the original layout do.
    return track->transform().localPosition().x + (box ? box->offset.x : 0.0f);
}

}  // namespace

void TankController::CreateTrackMarkAnchors() {
    enableTrackMarks = UseTrackMarks ? 1 : 0;
    if (!UseTrackMarks) return;
    engine::Transform* parent = DummyObjectParent ? &DummyObjectParent->transform() : &transform();
    auto make = [&](const char* name, float x) {
        engine::GameObject& anchor = scene().CreateObject(name, parent);
        anchor.transform().SetPosition(transform().position());
        anchor.transform().SetRotation(transform().rotation());
        anchor.transform().SetLocalPosition({x, 0, 0});
        return &anchor;
    };
    leftTrackMarkPosition = make("Left Track Mark Position", ColliderOffsetX(TrackFL));
    rightTrackMarkPosition = make("Right Track Mark Position", ColliderOffsetX(TrackFR));
    leftTrackMarkDistance = rightTrackMarkDistance = 0;
}

void TankController::UpdateTrackMarks() {
    if (!UseTrackMarks || TrackMarkPath.empty()) return;
    float speed = std::fabs(currentSpeed);
    if (speed > 0.1f) {
        float step = speed * enableTrackMarks * DeltaTime();
        leftTrackMarkDistance += step;
        rightTrackMarkDistance += step;
    }
    auto lay = [&](const engine::Handle<engine::GameObject>& anchor, float& distance) {
        if (distance <= TRACK_MARK_SPACING) return;
        distance = 0;
        if (!anchor) return;
        scene().Instantiate(RESOURCE_FOLDER + TrackMarkPath, anchor->transform().position(), transform().rotation());
    };
    lay(leftTrackMarkPosition, leftTrackMarkDistance);
    lay(rightTrackMarkPosition, rightTrackMarkDistance);
}
