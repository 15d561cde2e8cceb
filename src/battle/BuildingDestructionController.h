#pragma once
// A building or fence that falls at the first contact (a tank or a shell) and is worn down by
// tanks pushing against it: it stops colliding, plays its collapse sound and leaves a ruin
// (or nothing) that tanks and shells pass over.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class AudioSource;
class SpriteRenderer;
struct Collision2D;
}  // namespace engine
class Playground;

class BuildingDestructionController : public engine::Component {
public:
    static constexpr float DAMAGED_SHARE = 0.33f;
    static constexpr float DEFAULT_PUSH = 50.0f;
    static constexpr const char* RESOURCE_FOLDER = "2D Tank Controller/";
    static constexpr const char* RUIN_SORTING_LAYER = "Background";

    int Strength = 100;
    std::string TankTagName = "Tank";
    float HP = 0;
    // Name of a particle template under the resource folder; empty for none.
    std::string Particles;
    engine::Handle<engine::GameObject> particles;
    engine::Handle<engine::SpriteRenderer> DamagedSprite;
    // Name of the ruin's sprite under the resource folder; empty hides the building instead.
    std::string DestroyedSprite;
    engine::Handle<engine::AudioSource> DestroySound;
    engine::Handle<Playground> playground;

    bool isDestroyed() const { return destroyed_; }
    void DestroyBuilding();

    void Start() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;

private:
    bool destroyed_ = false;
};
