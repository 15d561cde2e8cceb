#pragma once
// The map's capture zone: keeps the tanks whose capture-detection collider is inside its
// trigger, and after every change (and every physics step) tells the battle controller
// whether exactly one team's living tanks hold it. The battle controller owns the capture
// clock; the master client decides the capture. The highlight pulses in the capturing
// team's colour (blue when it is my team) while the capture loop sound plays.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "tank/TankTypes.h"

namespace engine {
class AudioSource;
class Collider2D;
class SpriteRenderer;
}  // namespace engine
class Playground;
class TankController;

class CapController : public engine::Component {
public:
    static constexpr float PULSE_SPEED = 3.35f;

    int CapSpeed = 0;  // kept for the scene data; the rules do not use it
    engine::Handle<engine::SpriteRenderer> CapturedSprite;
    engine::Handle<engine::AudioSource> CapSound;
    bool BaseCaptured = false;
    engine::Color CapSpriteColor = engine::Color::White();
    float lightIntensity = 0;
    float multiplier = 0;
    std::vector<engine::Handle<TankController>> enteredTanks;
    engine::Handle<Playground> playground;
    bool isCapturing = false;
    Team capturingTeam = Team::none;

    bool Contains(const TankController* tank) const;
    // Counts the living tanks inside by team and reports to the battle controller.
    void Evaluate();

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

private:
    static TankController* TankOf(engine::Collider2D& collider);
    Playground* Controller();
};
