#pragma once
// One shell in flight. The firing tank instantiates it from a shell template and says who fired
// it and whether it is the real shell (the shooter's) or a display-only copy; from then on the
// shell flies under physics, decides on contact with armour whether it penetrates, bounces,
// ricochets or (high explosive) damages without penetrating, and reports real damage to the
// struck tank.

#include <string>
#include <vector>

#include "tank/ShellType.h"
#include "tank/ShotReport.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Math.h"
#include "tank/TankTypes.h"

namespace engine {
class GameObject;
class Collider2D;
class SpriteRenderer;
struct Collision2D;
}  // namespace engine
class ArmorController;
class TankController;


class ShellController : public engine::Component {
public:
    static constexpr float DECAY_PER_SECOND = 200;
    static constexpr float HULL_CLEARANCE = 2;  // units flown before hull armour can be hit
    // A hit's sound outlives its shell by its own length and this much.
    static constexpr float SOUND_TAIL_SECONDS = 0.1f;

    // --- template parameters ---
    int Caliber = 0;
    ShellType shellType = ShellType::AP;
    int Damage = 0;
    int Penetration = 0;
    int Velocity = 0;
    float Lifetime = 1;
    int HullArmorLayerIndex = 0, TurretArmorLayerIndex = 0;
    int ShellHullLayerIndex = 0;
    std::string TrackTagName = "Track";
    engine::LayerMask TankPhysicsModelLayerMask;
    engine::Handle<engine::GameObject> VisualModel;
    // The struck tank (set on contact).
    engine::Handle<TankController> struckTank;
    engine::Handle<engine::GameObject> AudioHitGround, AudioRicochet, AudioBounce, AudioPenetrate, AudioTrackHit;
    engine::Handle<engine::GameObject> ParticleParent;
    std::string TrailParticles;
    std::vector<std::string> PenetrationParticles, BounceParticles, RicochetParticles, DustParticles;

    // --- run-time state ---
    float timeExisted = 0;
    bool damageGiven = false, targetHit = false, collisionDetected = false;
    bool tankHit = false;
    bool shootOnHullLayer = false;
    float distanceTraveled = 0;
    engine::Vector2 bulletTransformUp;
    int impactAngle = 0, impactArmorAngle = 0, compoundAngle = 0, impactArmor = 0;
    float effectiveArmor = 0;
    int overmatchArmor = 0, rngPen = 0;
    float rngPenF = 0;
    int rngDmg = 0;
    float rngDmgF = 0, hePenetrationRatio = 0, originalPen = 0, reducedPen = 0;
    std::string paramSide, paramWheel;
    engine::Color transparentColor;
    float pitchRandomizer = 1;
    bool stopped = false;
    ShellOutcome lastOutcome = ShellOutcome::None;

    // --- set by the firing tank before the first frame ---
    bool isFake = false;
    float lag = 0;
    Team team = Team::none;
    std::string name;

    // The report of the contact just decided (tests and tools read it too).
    ShotReport Report() const;

    void Start() override;
    void Update() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    // The armour decision for a plate struck at `normal` (pointing from the plate toward the
    // shell). Public so the rules can be checked without flying a shell.
    void HitArmor(TankController* tank, const ArmorController* plate, engine::Vector2 normal);

    void Penetrate();
    void ExplodeOnArmor();
    void Bounce();
    void Ricochet();
    void HitGround();
    void Stop();

private:
    void ReportDamage();
    void Explain();
    engine::SpriteRenderer* VisualSprite() const;
    void SpawnEffects(const std::vector<std::string>& names, std::vector<engine::Handle<engine::GameObject>>& out);
    void Play(const std::vector<engine::Handle<engine::GameObject>>& effects);
    // Plays the audio source on `holder` (if any), its pitch scaled by pitchRandomizer when asked;
    // the holder leaves the shell and is destroyed when the sound has played out.
    void PlaySound(const engine::Handle<engine::GameObject>& holder, bool randomisePitch);

    std::vector<engine::Handle<engine::GameObject>> penetrationParticles_, bounceParticles_, ricochetParticles_,
        dustParticles_;
    engine::Handle<engine::GameObject> trailParticles_;
};
