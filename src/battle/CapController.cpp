/*
 * Decides whether one side alone holds a capture zone and shows it with a pulsing sprite and a
 * sound. The trigger callbacks keep enteredTanks up to date and then call Evaluate, which counts
 * the living tanks of each side, sets isCapturing, capturingTeam and the sprite colour, and
 * reports to the Playground. Update draws from that state every frame. No capture points are kept
 * here.
 */
#include "battle/CapController.h"

#include <algorithm>
#include <cmath>

#include "battle/Playground.h"
#include "battle/TankStatus.h"
#include "battle/TeamRoster.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TankController.h"

TANKS_COMPONENT(CapController) {
    fields.Add("CapSpeed", &CapController::CapSpeed);
    fields.Add("CapturedSprite", &CapController::CapturedSprite);
    fields.Add("CapSound", &CapController::CapSound);
    fields.Add("CapSpriteColor", &CapController::CapSpriteColor);
    fields.Add("lightIntensity", &CapController::lightIntensity);
}

void CapController::Start() {
    playground = scene().FindObjectOfType<Playground>();
    BaseCaptured = false;
    if (CapturedSprite) CapturedSprite->SetEnabled(false);
}

// Searches again while the handle is empty, so a Playground that appears after Start is still
// found. The result can be null, and Evaluate checks for it.
Playground* CapController::Controller() {
    if (!playground) playground = scene().FindObjectOfType<Playground>();
    return playground.Get();
}

// Only a tank's capture-detection collider counts (its hull and tracks would count it again).
TankController* CapController::TankOf(engine::Collider2D& collider) {
    TankController* tank = collider.gameObject().GetComponentInParent<TankController>();
    if (!tank) return nullptr;
    // A tank with no CapDetection set is accepted through any of its colliders.
    if (tank->CapDetection && tank->CapDetection.Get() != &collider.gameObject()) return nullptr;
    return tank;
}

bool CapController::Contains(const TankController* tank) const {
    return std::any_of(enteredTanks.begin(), enteredTanks.end(),
                       [tank](const engine::Handle<TankController>& h) { return h.Get() == tank; });
}

void CapController::OnTriggerEnter2D(engine::Collider2D& other) {
    TankController* tank = TankOf(other);
    if (!tank) return;
    // One entry per tank, however often its collider enters.
    if (!Contains(tank)) enteredTanks.emplace_back(tank);
    // Evaluate must come before the sound check, because it sets isCapturing.
    Evaluate();
    if (isCapturing && CapSound && !CapSound->isPlaying()) CapSound->Play();
}

void CapController::OnTriggerStay2D(engine::Collider2D& other) {
    // A tank can die inside the zone without leaving it, so the count is repeated while it stays.
    if (TankOf(other)) Evaluate();
}

void CapController::OnTriggerExit2D(engine::Collider2D& other) {
    TankController* tank = TankOf(other);
    // When another collider of the tank leaves, TankOf gives null and only empty handles are
    // dropped; the tank itself stays listed.
    std::erase_if(enteredTanks, [tank](const engine::Handle<TankController>& h) { return !h || h.Get() == tank; });
    Evaluate();
}

void CapController::Evaluate() {
    // A wreck's tank component goes a second after the explosion; it counts for nobody.
    std::erase_if(enteredTanks, [](const engine::Handle<TankController>& h) { return !h; });
    int red = 0, blue = 0;
    for (auto& handle : enteredTanks) {
        const TankController& tank = *handle;
        if (!TankStatus::IsAlive(tank)) continue;
        if (TankStatus::IsRed(tank)) ++red;
        if (TankStatus::IsBlue(tank)) ++blue;
    }
    // True when exactly one side is present: 2 red and 0 blue capture, while 2 red and 1 blue, or
    // nobody, do not.
    isCapturing = (red > 0) != (blue > 0);
    // A tie gives blue, so this value means something only while isCapturing is true.
    capturingTeam = blue < red ? Team::red : Team::blue;
    Playground* controller = Controller();
    if (controller) controller->CaptureProgress(isCapturing, capturingTeam);
    if (isCapturing) {
        // The colour depends on the viewer: the player's own side shows as blue and the other as
        // red, whatever the team's name.
        const bool mine = controller && capturingTeam == controller->MyTeam();
        CapSpriteColor = mine ? TeamRoster::blueColor : TeamRoster::redColor;
    } else if (CapSound && CapSound->isPlaying()) {
        CapSound->Stop();
    }
}

void CapController::Update() {
    // A tank that left the map inside the zone (its player left) sends no exit: count again.
    if (std::any_of(enteredTanks.begin(), enteredTanks.end(), [](const engine::Handle<TankController>& h) { return !h; }))
        Evaluate();
    const float alpha = BaseCaptured ? 1.0f : std::sin(static_cast<float>(engine().time().time) * PULSE_SPEED);
    multiplier = alpha;
    if (engine::SpriteRenderer* sprite = CapturedSprite.Get()) {
        engine::Color c = CapSpriteColor;
        // The negative half of the sine is cut to 0, so the sprite stays invisible for half of
        // each pulse.
        c.a = std::max(0.0f, alpha);
        sprite->color = c;
        sprite->SetEnabled(isCapturing);
    }
    if (!isCapturing && CapSound && CapSound->isPlaying()) CapSound->Stop();
}
