/*
 * Plays a short timed script on a battle scene. Start holds the drive axes and spawns an ally near
 * the player's tank; Update then advances a clock and runs three steps, each guarded by its own
 * flag so that it happens once. With the default times the shots come at 0.4 s, the track loss at
 * 1.0 s and the damage at 1.6 s.
 */
#include "tank/DisplayDrill.h"

#include "tank/Battlefield.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/Client.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"

TANKS_COMPONENT(DisplayDrill) {
    fields.Add("allyTank", &DisplayDrill::allyTank);
    fields.Add("fireAt", &DisplayDrill::fireAt);
    fields.Add("hitAt", &DisplayDrill::hitAt);
    fields.Add("trackAt", &DisplayDrill::trackAt);
    fields.Add("damage", &DisplayDrill::damage);
}

void DisplayDrill::Start() {
    engine().input().SetAxisOverride("Vertical", 1);
    engine().input().SetAxisOverride("Horizontal", 0.35f);
    Battlefield* playground = scene().FindObjectOfType<Battlefield>();
    TankController* me = playground ? playground->myTank.Get() : nullptr;
    // The player's tank must be registered by now: the ally is placed relative to it, and Update
    // does not try the spawn again.
    if (!me) return;
    engine::Vector3 at = me->transform().position() + engine::Vector3{7, 9, 0};
    mp::Client* client = mp::Client::Of(engine());
    float rotation = me->transform().rotation() - 90;
    engine::GameObject* ally = client && client->InRoom() ? client->Instantiate(allyTank, at, rotation)
                                                          : scene().Instantiate(allyTank, at, rotation);
    if (ally) ally_ = ally->GetComponent<TankController>();
}

void DisplayDrill::Update() {
    elapsed_ += DeltaTime();
    Battlefield* playground = scene().FindObjectOfType<Battlefield>();
    if (!playground) return;
    TankController* me = playground->myTank.Get();
    // Rebuilt every frame in the order the tanks started, so indexes 0 and 1 below follow that
    // order.
    std::vector<TankController*> targets;
    for (auto& handle : playground->tanks)
        if (TankController* t = handle.Get(); t && t != me && t != ally_.Get()) targets.push_back(t);
    // Waits until the ally has a nick name; turning it blue then makes this condition false, so
    // the block runs once.
    if (TankController* ally = ally_.Get(); ally && ally->team != Team::blue && !ally->nickName.empty()) {
        // The range made every other tank a target; this one fights on the player's side.
        ally->team = Team::blue;
        ally->nickName = "Союзник";
        if (!ally->marker)
            ally->marker = scene().Instantiate("Marker", ally->transform().position(), ally->transform().rotation(),
                                               &ally->transform());
    }
    if (!fired_ && elapsed_ >= fireAt) {
        fired_ = true;
        if (me) me->TryFire();
        if (TankController* ally = ally_.Get()) ally->TryFire();
    }
    // Needs a second target, leaving the first for the damage step; until there is one the flag
    // stays false and the step waits.
    if (!tracked_ && elapsed_ >= trackAt && targets.size() > 1) {
        tracked_ = true;
        targets[1]->SetTrackRPC("l", "fl", true);
    }
    if (!hit_ && elapsed_ >= hitAt && !targets.empty()) {
        hit_ = true;
        targets[0]->ApplyDamage(damage, false);
    }
}
