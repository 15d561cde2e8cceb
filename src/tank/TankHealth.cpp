// Hit points, tracks, ramming, bonuses and the explosion. The master client is the authority
// for hit points: damage goes to it, it broadcasts the new value. Track damage is counted on the
// shooter's copy; a destroyed track is announced through the master and repaired by timer.

#include <algorithm>
#include <cmath>

#include "tank/Battlefield.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/Player.h"
#include "tank/TankController.h"
#include "tank/cameras/CameraController.h"

namespace {
constexpr float RAMMING_COOLDOWN = 2.0f;
constexpr float BONUS_REACH = 6.0f;
constexpr float BONUS_EFFECT_LIFETIME = 5.0f;
const engine::Color WRECK_TINT{0.4f, 0.4f, 0.4f, 1};
}  // namespace

void TankController::ReportHit(int damage, bool isFake, Team /*shooterTeam*/, const std::string& shooterName) {
    engine::Log::Debug("ReportHit");
    if (isFake) {
        engine::Log::Debug(nickName + " was struck by the harmless copy of " + shooterName +
                           "'s shell: the shooter's own client reports the hit");
        return;
    }
    engine::Log::Debug(shooterName + "'s shell hit " + nickName + " for " + std::to_string(damage) +
                       " damage: reported to the master");
    SendRegisterHit(shooterName, nickName, damage);
}

bool TankController::ShooterOwnedBy(const std::string& shooter, const std::string& senderNick) const {
    TankController* tank = playground ? playground->FindTank(shooter) : nullptr;
    mp::NetworkView* view = tank ? tank->networkView() : nullptr;
    const mp::Player* owner = view ? view->Owner() : nullptr;
    return owner && !senderNick.empty() && owner->nickName == senderNick;
}

bool TankController::FightsAgainst(const std::string& senderNick) const {
    if (!playground || senderNick.empty()) return false;
    // A side as the battle's roster has it (a tank's own team is set only once it started).
    auto sideOf = [this](const TankController& tank) {
        const Team listed = playground->TeamOfPlayer(tank.nickName);
        return listed != Team::none ? listed : tank.team;
    };
    const Team mine = sideOf(*this);
    // The sender's own tank, or a tank it drives (the bots of a bot host), on the other side.
    for (const engine::Handle<TankController>& handle : playground->tanks) {
        const TankController* tank = handle.Get();
        if (!tank || tank == this) continue;
        const Team side = sideOf(*tank);
        if (side == Team::none || side == mine) continue;
        mp::NetworkView* view = tank->networkView();
        const mp::Player* owner = view ? view->Owner() : nullptr;
        if (tank->nickName == senderNick || (owner && owner->nickName == senderNick)) return true;
    }
    return false;
}

void TankController::RegisterHit(const std::string& src, const std::string& dst, int damage,
                                 const std::string& senderNick) {
    if (!IsMasterClient()) return;
    // A client reports only its own hits: a hit in somebody else's name is forged. The tanks a
    // client drives itself without being their player (the training targets, which fight as
    // bots) shoot in its name: their hits count when the sender owns the shooting tank.
    if (src != senderNick && !ShooterOwnedBy(src, senderNick)) {
        engine::Log::Warning("RegisterHit dropped: shooter \"" + src + "\" sent by \"" + senderNick + "\"");
        return;
    }
    if (!DamageIsValid(damage)) {
        engine::Log::Warning("RegisterHit dropped: negative damage " + std::to_string(damage));
        return;
    }
    damage = BoundedDamage(damage);
    int64_t now = engine().UnixMillis();
    engine::Log::Debug("HIt ok True");
    engine::Log::Debug("the master takes " + src + "'s hit on " + dst + " for " + std::to_string(damage) + " damage");
    if (playground) playground->HitRegistered(src, dst, damage, now);
}

void TankController::ApplyDamage(int damage, bool skip) {
    if (skip) return;
    // Only the master takes hit points away: a ram or a hit is decided in its world once. Any
    // other client's damage would be its own say over somebody else's tank.
    if (!IsMasterClient()) {
        engine::Log::Warning("damage " + std::to_string(damage) + " to " + nickName +
                             " not applied: only the master decides hit points");
        return;
    }
    previousHp = Health;
    OnHpChanged(damage);
}

void TankController::OnHpChanged(int damage) {
    if (!IsMasterClient()) return;
    // Damage only takes hit points away; a negative amount from a client would heal the tank.
    if (damage < 0) {
        engine::Log::Warning("OnHpChanged dropped: negative damage " + std::to_string(damage) + " for " +
                             gameObject().name);
        return;
    }
    SendSetHpFromMaster(Health - damage, damage);
}

void TankController::SetHpFromMaster(const std::vector<int>& values, bool fromMaster) {
    if (!fromMaster) {
        engine::Log::Warning("SetHpFromMaster dropped: not sent by the master client");
        return;
    }
    if (values.size() < 2) {
        engine::Log::Warning("SetHpFromMaster dropped: expected [hit points, damage]");
        return;
    }
    // Only damage travels here (a heal is the bonus's own, on every client).
    if (!DamageIsValid(values[1])) {
        engine::Log::Warning("SetHpFromMaster dropped: negative damage " + std::to_string(values[1]));
        return;
    }
    if (values[1] > 0 && playground) playground->ResetCaptureIfInside(this);
    Health = values[0];
    healthFromMaster = true;
    if (UseUI && values[1] > 0) ShowDamageText(values[1]);
}

void TankController::DamageTrack(int damage, const std::string& side, const std::string& code) {
    if (side == "l") {
        lTrackHp -= damage;
        if (lTrackHp <= 0) lTrackTracked = true;
    } else if (side == "r") {
        rTrackHp -= damage;
        if (rTrackHp <= 0) rTrackTracked = true;
    }
    if (lTrackTracked || rTrackTracked) SendOnTrackDestroyed(side, code);
}

void TankController::OnTrackDestroyedRPC(const std::string& side, const std::string& code) {
    if (!IsMasterClient()) return;
    SendSetTrack(side, code);
}

void TankController::SetTrackRPC(const std::string& side, const std::string& code, bool fromMaster) {
    if (!fromMaster) {
        engine::Log::Warning("SetTrackRPC dropped: not sent by the master client");
        return;
    }
    if (side == "l") {
        lTrackTracked = true;
        timeLTracksRepaired = 0;
        lTrackHp = 0;
    } else if (side == "r") {
        rTrackTracked = true;
        timeRTracksRepaired = 0;
        rTrackHp = 0;
    }
    if (lTrackHp < 1 || rTrackHp <= 0) {
        tracked = true;
        if (UseUI) SetTrackRepairIndicatorShown(true);
    }
    if (lTrackTracked) {
        if (code == "fl") ShowTrackDestroyed(TrackFL, true);
        if (code == "rl") ShowTrackDestroyed(TrackRL, true);
    }
    if (rTrackTracked) {
        if (code == "fr") ShowTrackDestroyed(TrackFR, true);
        if (code == "rr") ShowTrackDestroyed(TrackRR, true);
    }
}

// The destroyed-state picture is the first sprite among the track piece's children.
void TankController::ShowTrackDestroyed(const engine::Handle<engine::GameObject>& track, bool shown) {
    if (!track) return;
    for (engine::Transform* child : track->transform().children()) {
        if (auto* sprite = child->gameObject().GetComponentInChildren<engine::SpriteRenderer>(true)) {
            sprite->SetEnabled(shown);
            return;
        }
    }
}

void TankController::UpdateTrackRepair() {
    float dt = DeltaTime();
    if (tracked) {
        if (tankInput()) tankInput()->SuppressMovement();
        if (lTrackTracked) timeLTracksRepaired += dt;
        if (rTrackTracked) timeRTracksRepaired += dt;
    }
    if (timeLTracksRepaired >= TrackRepairTime && lTrackTracked) {
        lTrackTracked = false;
        timeLTracksRepaired = 0;
        lTrackHp = MaxTrackHealth;
        ShowTrackDestroyed(TrackFL, false);
        ShowTrackDestroyed(TrackRL, false);
    }
    if (timeRTracksRepaired >= TrackRepairTime && rTrackTracked) {
        rTrackTracked = false;
        timeRTracksRepaired = 0;
        rTrackHp = MaxTrackHealth;
        ShowTrackDestroyed(TrackFR, false);
        ShowTrackDestroyed(TrackRR, false);
    }
    if (!lTrackTracked && !rTrackTracked) {
        if (tracked && UseUI) SetTrackRepairIndicatorShown(false);
        tracked = false;
    }
}

void TankController::OnCollisionEnter2D(const engine::Collision2D& collision) {
    // Only the hull's own collider rams; armour plates on the same body report here too.
    if (!collision.otherCollider || &collision.otherCollider->gameObject() != &gameObject()) return;
    float ownSpeed = std::fabs(currentSpeed);
    if (ownSpeed > 3 && ownSpeed < 7 && AudioCrashSmall)
        PlayCrashSmall();
    else if (ownSpeed > 7 && AudioCrashLarge)
        PlayCrashLarge();
    engine::GameObject* other = collision.gameObject;
    if (!other || other->layer != gameObject().layer) return;
    TankController* enemy = other->GetComponent<TankController>();
    if (!enemy || enemy == this) return;
    RammingEnemyController = enemy;
    rammingDifferentTank = lastRammingEnemyId != 0 && lastRammingEnemyId != enemy->tankID;
    lastRammingEnemyId = enemy->tankID;
    if (rammingTimeLimitRemaining <= 0 || rammingDifferentTank) {
        if (AudioCrashTank) PlayCrashTank();
        enemyMass = collision.rigidbody ? collision.rigidbody->Mass() : 0.0f;
        collisionVelocity = collision.relativeVelocity.Length();
        if (collisionVelocity > 2) {
            float ownMass = Rigidbody() ? Rigidbody()->Mass() : 0.0f;
            collisionForce = collisionVelocity * (ownMass + enemyMass) * 0.0001f;
            rammingDamage = collisionForce * enemyMass / (enemyMass + ownMass) * engine().RandomRange(0.8f, 1.2f);
            // The master's world alone decides a ram: every client sees the crash, and were each
            // to report it, a room of six would take its damage five times over. The master
            // applies each tank's share once, its own tank's too.
            if (rammingDamage > 0 && IsMasterClient()) {
                const bool wasAlive = Health > 0 && !IsExploded;
                ApplyDamage(static_cast<int>(rammingDamage), false);
                if (wasAlive && Health <= 0 && playground) playground->RamKilled(*enemy, *this);
            }
        }
    }
    rammingTimeLimitRemaining = RAMMING_COOLDOWN;
}

void TankController::OnTriggerEnter2D(engine::Collider2D& other) {
    const std::string& tag = other.gameObject().tag;
    if (tag == "MedicalBonusMini" || tag == "MedicalBonusBig" || tag == "ShieldBonus") PickUpBonus(other);
}

TankController* TankController::BonusCandidate(engine::Vector2 at) const {
    if (!playground) return nullptr;
    for (auto& handle : playground->tanks) {
        TankController* tank = handle.Get();
        if (!tank) continue;
        engine::Vector2 p = tank->transform().position().xy();
        if (std::fabs(p.x - at.x) <= BONUS_REACH && std::fabs(p.y - at.y) <= BONUS_REACH) return tank;
    }
    return nullptr;
}

void TankController::PickUpBonus(engine::Collider2D& bonusCollider) {
    engine::GameObject& bonus = bonusCollider.gameObject();
    if (bonus.pendingDestroy()) return;  // already taken this frame
    engine::Vector2 at = bonus.transform().position().xy();
    TankController* candidate = BonusCandidate(at);
    if (!candidate) return;
    const std::string& tag = bonus.tag;
    if (tag == "MedicalBonusMini") {
        PlayBonusEffect(at);
        // Up to the healed tank's own maximum: the tank that touched the bonus may not be the
        // one it heals, and a smaller tank must not be healed up to a bigger one's maximum.
        candidate->Health += std::min(playground->medicalBonusMiniDeltaHealth,
                                      std::max(0, candidate->MaxHealth - candidate->Health));
    } else if (tag == "MedicalBonusBig") {
        candidate->Health += playground->medicalBonusBigDeltaHealth;
        PlayBonusEffect(at);
    } else {
        PlayBonusEffect(at);
        TankController* mine = playground->myTank.Get();
        std::string name = mine && mine->level < 4 ? "Shield" : "BigShield";
        engine::Log::Debug(name);
        engine::Log::Debug(candidate->nickName + " takes a shield bonus: hits do it no harm for " +
                           std::to_string(playground->shieldTime) + " s (\"" + name + "\")");
        engine::GameObject* made = scene().Instantiate(name, candidate->transform().position(), 0, &candidate->transform());
        shield = made;
        if (made) scene().Destroy(made, static_cast<float>(playground->shieldTime));
    }
    scene().Destroy(&bonus);
}

void TankController::PlayBonusEffect(engine::Vector2 position) {
    if (!playground || playground->bonusEffect.empty()) return;
    engine::GameObject* effect = scene().Instantiate(playground->bonusEffect, {position, 0}, 0);
    if (!effect) return;
    if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
    scene().Destroy(effect, BONUS_EFFECT_LIFETIME);
}

void TankController::Explode() {
    if (IsExploded) return;
    IsExploded = true;
    if (marker) scene().Destroy(marker.Get());
    PlayEffects(explosionEffects_);
    PlaySound(AudioDestroyed);
    SetSpriteTint(&gameObject(), WRECK_TINT);
    if (Turret) SetSpriteTint(Turret.Get(), WRECK_TINT);
    for (auto& exhaust : exhaustEffects_)
        if (exhaust) exhaust->SetActive(false);
    if (UseUI) {
        Health = 0;
        HideOverheadDisplay();
    }
    if (CapDetection) CapDetection->transform().SetPosition({0, 0, -20});
    RemoveAfterDelay(1);
    HandCameraToTeammate();
    if (playground) playground->TankDestroyed(this);
}

void TankController::HandCameraToTeammate() {
    if (!playground || !IsLocallyOwned()) return;
    TankController* mine = playground->myTank.Get();
    if (!mine || mine->Health > 0) return;
    CameraController* camera = scene().FindObjectOfType<CameraController>();
    if (!camera) return;
    for (auto& handle : playground->tanks) {
        TankController* mate = handle.Get();
        if (!mate || mate == mine || mate->team != mine->team || mate->IsExploded) continue;
        camera->target = mate->marker ? mate->marker.Get() : &mate->gameObject();
        return;
    }
}

void TankController::RemoveAfterDelay(float seconds) {
    engine::Handle<TankController> self(this);
    scene().ScheduleRoutine(&gameObject(), seconds, [self] {
        if (TankController* tank = self.Get()) {
            if (tank->TankUI) tank->scene().Destroy(tank->TankUI.Get());
            tank->scene().Destroy(tank);
        }
    });
}

void TankController::PlayEffects(const std::vector<engine::Handle<engine::GameObject>>& effects) {
    for (auto& effect : effects) {
        if (!effect) continue;
        if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
    }
}

void TankController::SetSpriteTint(engine::GameObject* object, engine::Color color) {
    if (!object) return;
    if (auto* sprite = object->GetComponent<engine::SpriteRenderer>()) sprite->color = color;
}

void TankController::CreateShotAndExplosionEffects() {
    auto make = [this](const std::vector<std::string>& names, const engine::Handle<engine::GameObject>& parent,
                       std::vector<engine::Handle<engine::GameObject>>& out) {
        engine::Transform* at = parent ? &parent->transform() : &transform();
        for (const std::string& name : names) {
            if (engine::GameObject* made = scene().Instantiate(RESOURCE_FOLDER + name, at->position(), at->rotation(), at))
                out.emplace_back(made);
        }
    };
    make(ShootParticles, ShootParticleParent, shootEffects_);
    make(ExplosionParticles, ParticleParent, explosionEffects_);
}
