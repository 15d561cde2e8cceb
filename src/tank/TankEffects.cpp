// Dust from the four track pieces and exhaust smoke, created when a battle tank starts and
// shaped every frame by speed and throttle.

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/ParticleSystem.h"
#include "tank/TankController.h"

namespace {

constexpr float DUST_OFFSET = 1.5f;
constexpr float DUST_TURNING_SIZE = 5;

// Gives null for an empty handle or an effect without a particle system, so callers must check the
// result.
engine::ParticleSystem* ParticlesOf(const engine::Handle<engine::GameObject>& effect) {
    return effect ? effect->GetComponentInChildren<engine::ParticleSystem>() : nullptr;
}

}  // namespace

void TankController::CreateParticles() {
    engine::Transform* parent = ParticleParent ? &ParticleParent->transform() : &transform();
    if (!DustParticles.empty()) {
        // Front pieces dust 1.5 behind their first child, rear pieces 1.5 ahead of it; the
        // child's place is taken in the tank's frame (below the particle parent).
        struct Piece {
            const engine::Handle<engine::GameObject>* track;
            float dy;
        };
        for (Piece piece : {Piece{&TrackFL, -DUST_OFFSET}, Piece{&TrackFR, -DUST_OFFSET}, Piece{&TrackRL, DUST_OFFSET},
                            Piece{&TrackRR, DUST_OFFSET}}) {
            engine::GameObject* track = piece.track->Get();
            if (!track) continue;
            // A track piece without children falls back to its own position.
            engine::Transform* first = track->transform().GetChild(0);
            // Working in the parent's frame makes the offset run along the tank's length whichever
            // way it faces.
            engine::Vector2 local = parent->InverseTransformPoint((first ? first : &track->transform())->position().xy());
            engine::GameObject* dust =
                scene().Instantiate(RESOURCE_FOLDER + DustParticles, transform().position(), transform().rotation(), parent);
            if (!dust) break;  // the missing template is logged once by the resources
            // The dust is created at the tank's centre and only then moved, because the offset is
            // known in local coordinates.
            dust->transform().SetLocalPosition({local.x, local.y + piece.dy, 0});
            dustEffects_.emplace_back(dust);
            if (auto* p = ParticlesOf(dust)) p->Play();
        }
    }
    if (!ExhaustParticles.empty()) {
        // At most two exhausts are made, even if more positions are listed. An empty position is
        // skipped without ending the loop.
        for (size_t i = 0; i < ExhaustParticlePosition.size() && i < 2; ++i) {
            engine::GameObject* at = ExhaustParticlePosition[i].Get();
            if (!at) continue;
            engine::GameObject* exhaust = scene().Instantiate(RESOURCE_FOLDER + ExhaustParticles, at->transform().position(),
                                                              transform().rotation(), parent);
            // Both exhausts use the same template, so one failed creation ends the loop.
            if (!exhaust) break;
            exhaustEffects_.emplace_back(exhaust);
            if (auto* p = ParticlesOf(exhaust)) p->Play();
        }
    }
}

// Takes the throttle input for the smoke, but reads speed and the driving and rotating flags for
// the dust, so it should follow the driving update of the frame.
void TankController::UpdateEngineParticles(float input) {
    if (!networkView()) return;
    for (auto& exhaust : exhaustEffects_) {
        engine::ParticleSystem* p = ParticlesOf(exhaust);
        if (!p) continue;
        // The lower bounds keep the smoke idling at zero or negative input, with speed 0.7, size
        // 0.7 and start speed 2. Input 0.5 gives 0.7, 1.0 and 2, and full input gives 1, 1.2 and
        // 3.
        p->simulationSpeed = std::clamp(input, 0.7f, 1.0f);
        p->startSize = std::clamp(2 * input, 0.7f, 1.2f);
        p->startSpeed = std::clamp(4 * input, 2.0f, 3.0f);
    }
    if (DustParticles.empty()) return;
    float size = 0;
    if (isDriving || currentSpeed > 0.1f) {
        int top = EffectiveTopSpeed();
        // Dust grows with the share of top speed: a currentSpeed of 10 with a top of 50 gives 8.
        // The floor of 2 shows some dust as soon as the tank is driven from rest, and also covers
        // a top speed of zero.
        size = std::clamp(top > 0 ? std::fabs(currentSpeed) * 40 / top : 0.0f, 2.0f, 12.0f);
    } else if (isRotating) {
        // Turning without driving has no speed to scale by, so a fixed size is used. A tank that
        // does neither keeps size 0.
        size = DUST_TURNING_SIZE;
    }
    for (auto& dust : dustEffects_)
        if (engine::ParticleSystem* p = ParticlesOf(dust)) p->startSize = size;
}
