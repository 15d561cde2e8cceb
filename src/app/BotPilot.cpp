/*
 * Each frame, finds the player's tank through the scene's playground and, once it is alive and has
 * an input, replaces that input with a BotTankInput.
 */
#include "app/BotPilot.h"

#include <memory>

#include "battle/Playground.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"
#include "tank/BotTankInput.h"
#include "tank/TankController.h"

TANKS_COMPONENT(BotPilot) { fields.Add("difficulty", &BotPilot::difficulty); }

void BotPilot::Update() {
    Playground* playground = scene().FindObjectOfType<Playground>();
    TankController* tank = playground ? playground->myTank.Get() : nullptr;
    if (!tank || tank->IsExploded || !tank->tankInput()) return;
    // Swaps once per tank, not every frame.
    if (!dynamic_cast<BotTankInput*>(tank->tankInput()))
        tank->SetInput(std::make_unique<BotTankInput>(*tank, difficulty));
}
