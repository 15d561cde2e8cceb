/*
 * Fades a bush while a locally owned tank is in its trigger, and plays a rustle for whatever
 * collider enters, moves about in or leaves it. The trigger callbacks all end in Rustle, which
 * notes the place and restarts the clock that Update advances; OnTriggerStay2D reads both to space
 * out repeats.
 */
#include "battle/bushScript.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/ui/Animator.h"
#include "tank/TankController.h"

TANKS_COMPONENT(bushScript) { fields.Add("bushPrefab", &bushScript::bushPrefab); }

// The tank component must sit on the collider's own object; parents and children are not searched.
bool bushScript::IsMyTank(engine::Collider2D& collider) {
    TankController* tank = collider.gameObject().GetComponent<TankController>();
    return tank && tank->IsLocallyOwned();
}

void bushScript::SetAlpha(float alpha) {
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>()) sprite->color = {1, 1, 1, alpha};
}

void bushScript::OnTriggerEnter2D(engine::Collider2D& other) {
    if (IsMyTank(other) && !vision) {
        SetAlpha(SEE_THROUGH_ALPHA);
        vision = true;
    }
    Rustle(other.transform().position());
    if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->Play(ANIMATOR_STATE);
}

void bushScript::OnTriggerStay2D(engine::Collider2D& other) {
    engine::Vector3 at = other.transform().position();
    // Both limits must be passed: 3 s after the last rustle but only 1.5 units away stays silent,
    // so a parked tank makes no noise. The clock and place are shared by all colliders in the
    // bush.
    if (time > RUSTLE_INTERVAL && engine::Vector2::Distance(at.xy(), LastPosition.xy()) > RUSTLE_DISTANCE) Rustle(at);
}

void bushScript::OnTriggerExit2D(engine::Collider2D& other) {
    if (IsMyTank(other) && vision) {
        SetAlpha(1);
        vision = false;
    }
    Rustle(other.transform().position());
}

void bushScript::Update() { time += DeltaTime(); }

void bushScript::Rustle(engine::Vector3 position) {
    // Noted before the early returns, so the spacing holds even when no effect can be made.
    LastPosition = position;
    time = 0;
    if (bushPrefab.empty()) return;
    engine::GameObject* effect = scene().Instantiate(bushPrefab, position, 0);
    if (!effect) return;
    if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
    if (auto* sound = effect->GetComponentInChildren<engine::AudioSource>()) {
        sound->pitch = 0.6f + engine().RandomRange(0, 0.4f);
        sound->volume = 0.95f + engine().RandomRange(0, 0.5f);
        sound->Play();
    }
    scene().Destroy(effect, RUSTLE_LIFETIME);
}
