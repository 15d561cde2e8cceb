#include "battle/TrainingRange.h"

#include "battle/Playground.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"

TANKS_COMPONENT(TrainingRange) { fields.Add("targetPrefix", &TrainingRange::targetPrefix); }

// Runs before the tanks' own frame (the drill object is made first), once their start-up
// registered them with the battle controller.
void TrainingRange::Update() {
    Playground* playground = scene().FindObjectOfType<Playground>();
    if (!playground) return;
    int index = 0;
    for (auto& handle : playground->tanks) {
        TankController* tank = handle.Get();
        if (!tank) continue;
        ++index;
        if (index <= configured_) continue;
        configured_ = index;
        if (tank == playerTank.Get()) {
            tank->team = Team::blue;
            if (tank->nickName.empty()) tank->nickName = "Player";
            continue;
        }
        tank->team = Team::red;
        tank->nickName = targetPrefix + std::to_string(index);
        tank->SetInput(std::make_unique<ScriptedTankInput>(*tank));
    }
}
