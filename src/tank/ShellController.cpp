/*
 * Flies one shell and settles what its contacts come to. Start launches it, spawns its effects and
 * moves a late copy ahead; Update ages it, drains penetration after a track hit or ricochet, and
 * changes its layer once it is clear of the tank model. Armour collisions go to HitArmor, which
 * picks the outcome before Explain passes the Report on, while tracks arrive as triggers and let
 * the shell continue. These steps share the outcome and roll fields, so they must be filled before
 * Explain reads them. The stopped flag ends further contacts, but the object remains until its
 * Lifetime runs out.
 */
#include "tank/ShellController.h"

#include <algorithm>
#include <cmath>

#include "tank/Battlefield.h"

#include "tank/ArmorController.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/ClipLibrary.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TankController.h"

using engine::DEG2RAD;
using engine::RAD2DEG;

// Only the template parameters are registered; isFake, lag, team and name come from the firing
// tank's code instead.
TANKS_COMPONENT(ShellController) {
    fields.Add("Caliber", &ShellController::Caliber);
    fields.Add("shellType", &ShellController::shellType);
    fields.Add("Damage", &ShellController::Damage);
    fields.Add("Penetration", &ShellController::Penetration);
    fields.Add("Velocity", &ShellController::Velocity);
    fields.Add("Lifetime", &ShellController::Lifetime);
    fields.Add("HullArmorLayerIndex", &ShellController::HullArmorLayerIndex);
    fields.Add("TurretArmorLayerIndex", &ShellController::TurretArmorLayerIndex);
    fields.Add("ShellHullLayerIndex", &ShellController::ShellHullLayerIndex);
    fields.Add("TrackTagName", &ShellController::TrackTagName);
    fields.Add("TankPhysicsModelLayerMask", &ShellController::TankPhysicsModelLayerMask);
    fields.Add("VisualModel", &ShellController::VisualModel);
    fields.Add("AudioHitGround", &ShellController::AudioHitGround);
    fields.Add("AudioRicochet", &ShellController::AudioRicochet);
    fields.Add("AudioBounce", &ShellController::AudioBounce);
    fields.Add("AudioPenetrate", &ShellController::AudioPenetrate);
    fields.Add("AudioTrackHit", &ShellController::AudioTrackHit);
    fields.Add("ParticleParent", &ShellController::ParticleParent);
    fields.Add("TrailParticles", &ShellController::TrailParticles);
    fields.Add("PenetrationParticles", &ShellController::PenetrationParticles);
    fields.Add("BounceParticles", &ShellController::BounceParticles);
    fields.Add("RicochetParticles", &ShellController::RicochetParticles);
    fields.Add("DustParticles", &ShellController::DustParticles);
}

engine::SpriteRenderer* ShellController::VisualSprite() const {
    return VisualModel ? VisualModel->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void ShellController::Start() {
    // Counts the distance a late copy has already covered: a lag of 0.1 at Velocity 50 starts it
    // at 5 units.
    distanceTraveled = lag * Velocity;
    float z = transform().position().z;
    // The starting depth selects the mode: 0 means the hull layer, -1 does not, and another depth
    // leaves the flag as it was.
    if (z == 0) shootOnHullLayer = true;
    else if (z == -1) shootOnHullLayer = false;
    // Launch direction, kept for the impact angle in HitArmor; later turns of the shell do not
    // alter it.
    bulletTransformUp = transform().up();
    engine::Rigidbody2D* body = gameObject().GetComponent<engine::Rigidbody2D>();
    // An impulse of mass times Velocity changes the speed by Velocity whatever the body's mass is.
    if (body) body->AddRelativeForce({0, body->Mass() * Velocity}, engine::ForceMode::Impulse);
    collisionDetected = false;
    damageGiven = false;
    originalPen = static_cast<float>(Penetration);
    if (auto* sprite = VisualSprite()) transparentColor = sprite->color;
    SpawnEffects(PenetrationParticles, penetrationParticles_);
    SpawnEffects(BounceParticles, bounceParticles_);
    SpawnEffects(RicochetParticles, ricochetParticles_);
    SpawnEffects(DustParticles, dustParticles_);
    // The trail is a single name, so it is wrapped in a list to reuse SpawnEffects; the handle is
    // kept so that Stop can end it.
    if (!TrailParticles.empty()) {
        std::vector<engine::Handle<engine::GameObject>> trail;
        SpawnEffects({TrailParticles}, trail);
        if (!trail.empty()) trailParticles_ = trail.front();
    }
    // A copy that starts late (the remote shot's travel time) starts further along its path.
    if (body && lag > 0) {
        // Uses the velocity given by the impulse above, so this must stay after it. The depth is
        // carried over unchanged.
        engine::Vector3 p = transform().position();
        transform().SetPosition({p.xy() + body->velocity() * lag, p.z});
    }
}

void ShellController::SpawnEffects(const std::vector<std::string>& names,
                                   std::vector<engine::Handle<engine::GameObject>>& out) {
    if (names.empty()) return;
    engine::Transform* parent = ParticleParent ? &ParticleParent->transform() : &transform();
    for (const std::string& effect : names) {
        engine::GameObject* made = scene().Instantiate(std::string(TankController::RESOURCE_FOLDER) + effect,
                                                       parent->position(), parent->rotation(), parent);
        // An effect that could not be made is left out, so the list may be shorter than the names.
        if (made) out.push_back(made);
    }
}

void ShellController::Play(const std::vector<engine::Handle<engine::GameObject>>& effects) {
    for (auto& effect : effects) {
        if (!effect) continue;
        if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
    }
}

void ShellController::PlaySound(const engine::Handle<engine::GameObject>& holder, bool randomisePitch) {
    if (!holder) return;
    auto* source = holder->GetComponent<engine::AudioSource>();
    if (!source) return;
    // Each sound of a shell plays once at most (the outcome stops the shell, a ricochet happens
    // once), so scaling its pitch in place never drifts.
    if (randomisePitch) source->pitch *= pitchRandomizer;
    source->Play();
    // The sound leaves the shell, which may reach its lifetime before the sound ends, and goes
    // once it has played out.
    if (!source->isPlaying()) return;
    auto clip = engine::ClipLibrary::Of(engine()).Find(source->clip);
    // Playing time depends on pitch: a 2 second clip at pitch 0.8 takes 2.5 seconds, so its holder
    // is destroyed after 2.6. A missing clip or a pitch of zero or less counts as no length,
    // leaving just the tail.
    float seconds = clip && source->pitch > 0 ? clip->length() / source->pitch : 0.0f;
    holder->transform().SetParent(nullptr, true);
    scene().Destroy(holder.Get(), seconds + SOUND_TAIL_SECONDS);
}

void ShellController::Update() {
    float dt = DeltaTime();
    timeExisted += dt;
    if (timeExisted >= Lifetime) {
        scene().Destroy(&gameObject());
        return;
    }
    if (targetHit) {
        if (Penetration <= 0) {
            Stop();
        } else {
            // A shell that went through a track or ricocheted loses penetration and fades out.
            reducedPen += dt * DECAY_PER_SECOND;
            // Penetration is a whole number, so small losses gather here first: at 4 ms a frame
            // adds 0.8, and the second frame's 1.6 takes one point.
            if (reducedPen > 1) {
                Penetration -= static_cast<int>(reducedPen);
                reducedPen = 0;
                // Opacity follows the share of penetration left: 50 of an original 100 gives 0.5.
                // The test avoids dividing by zero.
                transparentColor.a = originalPen > 0 ? Penetration / originalPen : 0.0f;
                if (auto* sprite = VisualSprite()) sprite->color = transparentColor;
            }
        }
    }
    distanceTraveled += dt * Velocity;
    if (shootOnHullLayer && !stopped) {
        // Probes 0.2 units behind the shell's position, so the tail must have left the tank model
        // too.
        engine::Vector2 behind = transform().position().xy() - transform().up() * 0.2f;
        tankHit = scene().physics().OverlapPoint(behind, TankPhysicsModelLayerMask) != nullptr;
        // Both conditions are needed: no tank model at the tail and more than HULL_CLEARANCE
        // flown. The layer comparison avoids setting it again every frame.
        if (!tankHit && distanceTraveled > HULL_CLEARANCE && gameObject().layer != ShellHullLayerIndex)
            gameObject().SetLayer(ShellHullLayerIndex);
    }
}

void ShellController::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (stopped) return;
    pitchRandomizer = engine().RandomRange(0.9f, 1.1f);
    engine::Collider2D* other = collision.collider;
    if (!other) return;
    engine::GameObject& struck = other->gameObject();
    // The layer decides before the tag, so a piece on an armour layer counts as armour even if it
    // is tagged as a track.
    bool armour = struck.layer == HullArmorLayerIndex || struck.layer == TurretArmorLayerIndex;
    if (!armour && struck.tag == TrackTagName) {
        collisionDetected = true;  // tracks are handled as triggers
        return;
    }
    if (!armour) {
        HitGround();
        return;
    }
    // Without contact points the hit is taken as head-on: the reversed launch direction lies 180
    // degrees from it, giving an impact angle of 1.
    engine::Vector2 normal = collision.contacts.empty() ? -bulletTransformUp : collision.contacts.back().normal;
    HitArmor(struck.GetComponentInParent<TankController>(), struck.GetComponent<ArmorController>(), normal);
}

void ShellController::HitArmor(TankController* tank, const ArmorController* plate, engine::Vector2 normal) {
    struckTank = tank;
    // A plate without its armour figures (an authoring error, reported when the tank starts)
    // stops the shell harmlessly.
    if (!tank || !plate) {
        Bounce();
        collisionDetected = true;
        return;
    }
    // Angles are worked out at the first contact only. A later one, such as after a ricochet,
    // reuses them, as bulletTransformUp still holds the launch direction.
    if (!collisionDetected) {
        float theta = engine::Vector2::Angle(normal, bulletTransformUp);
        impactAngle = 181 - static_cast<int>(theta);  // 181: a head-on hit gives 1
        impactArmorAngle = plate->ArmorAngle;
        // Combines the angle in the plane with the plate's own slope by multiplying their cosines.
        // With theta 150.5 the impact angle is 31; a slope of 60 then gives about 64.6, cut to 64.
        double compound = std::acos(std::cos(impactAngle * DEG2RAD) * std::cos(impactArmorAngle * DEG2RAD)) * RAD2DEG;
        compoundAngle = static_cast<int>(compound);
    }
    impactArmor = plate->ArmorThickness;
    // Whole-number division: calibre 100 gives 33, so a 32 mm plate is overmatched and a 33 mm
    // plate is not.
    overmatchArmor = Caliber / 3;
    // Thickness along the path: 50 mm at 64 degrees becomes about 114 mm. Past 90 degrees the
    // cosine is negative and so is the result, which leads to the second branch of either shell
    // type unless overmatch penetrates first.
    effectiveArmor = static_cast<float>(plate->ArmorThickness / std::cos(compoundAngle * DEG2RAD));
    auto roll = [this] {
        // Varies penetration by up to 10 percent either way: 100 rolls between 90 and 110. The
        // fraction is kept in rngPenF for the high-explosive ratio.
        rngPenF = engine().RandomRange(0.9f, 1.1f) * Penetration;
        rngPen = static_cast<int>(rngPenF);
    };
    if (shellType == ShellType::AP) {
        // Overmatch comes first and ignores the angle. It makes no roll, so rngPen keeps its
        // earlier value, 0 on a first contact.
        if (impactArmor < overmatchArmor && !damageGiven) {
            Penetrate();
        } else if (effectiveArmor <= overmatchArmor) {
            Bounce();
        } else {
            roll();
            // Beyond 70 degrees an AP shell ricochets even if the roll would beat the plate.
            // Exactly 70 matches neither test and bounces, as does a contact after a ricochet. The
            // 114 mm plate above beats the best roll of 110 at 64 degrees, so that shell bounces.
            if (effectiveArmor < rngPen && compoundAngle < 70 && !damageGiven)
                Penetrate();
            else if (compoundAngle > 70 && !damageGiven)
                Ricochet();
            else
                Bounce();
        }
    } else {
        if (impactArmor < overmatchArmor && !damageGiven) {
            Penetrate();
        } else if (effectiveArmor <= overmatchArmor) {
            // This outcome does not call Stop, so the shell stays in flight.
            lastOutcome = ShellOutcome::FlewOn;
        } else {
            roll();
            // High explosive has no angle limit of its own; the slope counts only through
            // effectiveArmor. A roll equal to the armour neither penetrates nor explodes.
            if (effectiveArmor < rngPen && !damageGiven)
                Penetrate();
            else if (effectiveArmor > rngPen)
                ExplodeOnArmor();
            else
                lastOutcome = ShellOutcome::FlewOn;
        }
    }
    // Set after the outcome is chosen, so the next contact keeps these angles.
    collisionDetected = true;
    Explain();
}

ShotReport ShellController::Report() const {
    ShotReport report;
    report.shooter = name;
    if (const TankController* tank = struckTank.Get()) report.target = tank->nickName;
    report.outcome = lastOutcome;
    report.angle = compoundAngle;
    report.armor = impactArmor;
    // A contact at or past 90 degrees to the plate's normal (a graze along it, or the plate's
    // back face) has no finite thickness along the path: it reads as the largest figure.
    const bool finiteArmor = std::isfinite(effectiveArmor) && effectiveArmor >= 0.0f;
    // Capped before the conversion, because turning a float too large for an int into one is
    // undefined.
    report.effectiveArmor = finiteArmor ? static_cast<int>(std::min(effectiveArmor, static_cast<float>(ShotReport::ENDLESS_ARMOR)))
                                        : ShotReport::ENDLESS_ARMOR;
    // A track hit or an overmatch may come before any roll; the shell's present penetration is
    // reported then.
    report.penetration = rngPen > 0 ? rngPen : Penetration;
    // A track hit also fills rngDmg, but that damage goes to the track, so the outcome decides
    // whether the report shows any.
    const bool hurt = lastOutcome == ShellOutcome::Penetrated || lastOutcome == ShellOutcome::ExplodedOnArmor;
    report.damage = hurt ? std::max(0, rngDmg) : 0;
    return report;
}

// The real shell tells the battle what its contact came to; the copies others see only fly.
void ShellController::Explain() {
    if (isFake) return;
    TankController* tank = struckTank.Get();
    Battlefield* battle = tank ? tank->playground.Get() : nullptr;
    if (battle) battle->ShotResolved(Report(), false);
}

void ShellController::ReportDamage() {
    // Rolls damage within 10 percent and keeps it in rngDmg, which Report reads later; this must
    // therefore run before Explain. struckTank must already be set, or nobody receives the hit.
    rngDmgF = engine().RandomRange(0.9f, 1.1f) * Damage;
    rngDmg = static_cast<int>(rngDmgF);
    if (TankController* tank = struckTank.Get()) tank->ReportHit(rngDmg, isFake, team, name);
}

void ShellController::Penetrate() {
    lastOutcome = ShellOutcome::Penetrated;
    Play(penetrationParticles_);
    ReportDamage();
    PlaySound(AudioPenetrate, true);
    Stop();
}

void ShellController::ExplodeOnArmor() {
    lastOutcome = ShellOutcome::ExplodedOnArmor;
    Play(bounceParticles_);
    hePenetrationRatio = impactArmor != 0 ? rngPenF / impactArmor : 0.0f;
    // Half the damage, scaled by rolled penetration over plain plate thickness: a roll of 50 on
    // 100 mm with Damage 300 gives 0.5 times 150, or 75, which ReportDamage then varies to between
    // 67 and 82. On a sloped plate the ratio can exceed 1. Damage is overwritten, so Stop must
    // follow to keep another contact from using the reduced figure.
    Damage = static_cast<int>(hePenetrationRatio * static_cast<int>(Damage * 0.5f));
    ReportDamage();
    PlaySound(AudioBounce, true);
    Stop();
}

void ShellController::Bounce() {
    lastOutcome = ShellOutcome::Bounced;
    Play(bounceParticles_);
    PlaySound(AudioBounce, true);
    Stop();
}

void ShellController::Ricochet() {
    lastOutcome = ShellOutcome::Ricocheted;
    Play(ricochetParticles_);
    PlaySound(AudioRicochet, true);
    // The shell is not stopped: damageGiven bars a later penetration, while targetHit makes Update
    // drain and fade it.
    damageGiven = true;
    targetHit = true;
}

void ShellController::HitGround() {
    lastOutcome = ShellOutcome::HitGround;
    Play(dustParticles_);
    PlaySound(AudioHitGround, true);
    Stop();
}

void ShellController::Stop() {
    // Safe to repeat: Update calls this each frame while a shell that hit something has no
    // penetration left.
    if (stopped) return;
    stopped = true;
    if (VisualModel) {
        if (auto* sprite = VisualModel->GetComponent<engine::SpriteRenderer>()) sprite->SetEnabled(false);
    }
    if (engine::Rigidbody2D* body = gameObject().GetComponent<engine::Rigidbody2D>()) {
        body->SetSimulated(false);
        body->SetKinematic(true);
    }
    if (trailParticles_) {
        if (auto* particles = trailParticles_->GetComponent<engine::ParticleSystem>()) particles->Stop();
    }
}

void ShellController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (stopped) return;
    engine::GameObject& piece = other.gameObject();
    if (piece.tag != "Track") return;
    TankController* tank = piece.GetComponentInParent<TankController>();
    if (!tank) return;
    struckTank = tank;
    const ArmorController* armour = piece.GetComponent<ArmorController>();
    // The track's thickness is spent from penetration: 100 against 20 flies on with 80, while 30
    // against 40 is raised from -10 to 0 below and Update then stops the shell.
    Penetration -= armour ? armour->ArmorThickness : 0;
    targetHit = true;
    lastOutcome = ShellOutcome::TrackHit;
    Play(penetrationParticles_);
    // The pitch is left alone, since pitchRandomizer is rolled in OnCollisionEnter2D, not here.
    PlaySound(AudioTrackHit, false);
    rngDmgF = engine().RandomRange(0.9f, 1.1f) * Damage;
    rngDmg = static_cast<int>(rngDmgF);
    if (Penetration < 0) Penetration = 0;
    const std::string& n = piece.name;
    // The piece's name gives side and wheel: "TrackRL" becomes "l" and "rl". Another name leaves
    // the previous values in place.
    if (n == "TrackFL") { paramSide = "l"; paramWheel = "fl"; }
    else if (n == "TrackFR") { paramSide = "r"; paramWheel = "fr"; }
    else if (n == "TrackRL") { paramSide = "l"; paramWheel = "rl"; }
    else if (n == "TrackRR") { paramSide = "r"; paramWheel = "rr"; }
    // A display copy shows the hit but must not damage the track as well.
    if (!isFake) tank->DamageTrack(rngDmg, paramSide, paramWheel);
    Explain();
}
