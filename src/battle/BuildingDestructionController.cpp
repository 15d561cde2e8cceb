/*
 * Wears a building down under a pushing tank and turns it into a ruin once. A new contact goes
 * straight to DestroyBuilding whatever HP is left, while a lasting contact drains HP first and
 * gets there at zero. The destroyed_ flag is set once and never cleared here, and both the drain
 * and the collapse stop at it.
 */
#include "battle/BuildingDestructionController.h"

#include "battle/Playground.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "tank/TankController.h"

TANKS_COMPONENT(BuildingDestructionController) {
    fields.Add("Strength", &BuildingDestructionController::Strength);
    fields.Add("TankTagName", &BuildingDestructionController::TankTagName);
    fields.Add("Particles", &BuildingDestructionController::Particles);
    fields.Add("DamagedSprite", &BuildingDestructionController::DamagedSprite);
    fields.Add("DestroyedSprite", &BuildingDestructionController::DestroyedSprite);
    fields.Add("DestroySound", &BuildingDestructionController::DestroySound);
}

void BuildingDestructionController::Start() {
    playground = scene().FindObjectOfType<Playground>();
    // HP is copied from Strength once; a later change to Strength moves the damage threshold but
    // not the HP left.
    HP = static_cast<float>(Strength);
    if (DamagedSprite) DamagedSprite->SetEnabled(false);
    if (!Particles.empty())
        particles = scene().Instantiate(RESOURCE_FOLDER + Particles, transform().position(), transform().rotation(),
                                        &transform());
}

void BuildingDestructionController::OnCollisionEnter2D(const engine::Collision2D&) { DestroyBuilding(); }

void BuildingDestructionController::OnCollisionStay2D(const engine::Collision2D& collision) {
    if (destroyed_ || !collision.gameObject || collision.gameObject->tag != TankTagName) return;
    const TankController* tank = collision.gameObject->GetComponent<TankController>();
    // The drain is per unit of time, so frame rate does not matter: a PushingForce of 100 takes 50
    // HP a second, and a Strength of 100 lasts two seconds.
    HP -= DeltaTime() * (tank ? tank->PushingForce * 0.5f : DEFAULT_PUSH);
    // With a Strength of 100 the damaged look appears below 33 HP.
    if (HP < Strength * DAMAGED_SHARE && DamagedSprite) DamagedSprite->SetEnabled(true);
    if (HP <= 0) DestroyBuilding();
}

void BuildingDestructionController::DestroyBuilding() {
    // A ruin falls once: later contacts (the same crash seen again) change nothing.
    if (destroyed_) return;
    destroyed_ = true;
    if (DestroySound) DestroySound->Play();
    if (auto* box = gameObject().GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
    if (DamagedSprite) DamagedSprite->SetEnabled(false);
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>()) {
        if (!DestroyedSprite.empty()) {
            sprite->sprite = RESOURCE_FOLDER + DestroyedSprite;
            sprite->color = {1, 1, 1, 0.5f};
            sprite->sortingOrder = 1;
            sprite->sortingLayer = RUIN_SORTING_LAYER;
        } else {
            sprite->SetEnabled(false);
        }
    }
    // The effect was created in Start as a child of the building, so here it only has to be
    // played.
    if (!Particles.empty() && particles)
        if (auto* effect = particles->GetComponent<engine::ParticleSystem>()) effect->Play();
}
