#pragma once
// A bush: half see-through while the local player's own tank is inside it (so the player can
// see the tank under the foliage), and a rustle (particles and sound) where tanks move
// through it. What it shows changes only for the local player.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {
class Collider2D;
}
class TankController;

class bushScript : public engine::Component {
public:
    static constexpr float SEE_THROUGH_ALPHA = 0.5f;
    static constexpr float RUSTLE_INTERVAL = 2.0f;
    static constexpr float RUSTLE_DISTANCE = 2.0f;
    static constexpr float RUSTLE_LIFETIME = 5.0f;
    static constexpr const char* ANIMATOR_STATE = "New State";

    bool vision = false;
    float time = 0;
    // Template of the rustle: a particle system with a sound.
    std::string bushPrefab;
    engine::Vector3 LastPosition;

    void Rustle(engine::Vector3 position);

    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

private:
    static bool IsMyTank(engine::Collider2D& collider);
    void SetAlpha(float alpha);
};
