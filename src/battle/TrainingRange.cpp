#include "battle/TrainingRange.h"

#include "battle/Playground.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/Player.h"
#include "tank/BotTankInput.h"
#include "tank/ScriptedTankInput.h"
#include "tank/TankController.h"

TANKS_COMPONENT(TrainingRange) {
    fields.Add("targetPrefix", &TrainingRange::targetPrefix);
    fields.Add("targetsAreBots", &TrainingRange::targetsAreBots);
    fields.Add("botDifficulty", &TrainingRange::botDifficulty);
}

namespace {

bool Marked(const TankController& tank) {
    mp::NetworkView* view = tank.networkView();
    if (!view || view->instantiationData.empty()) return false;
    const std::string* mark = view->instantiationData.front().As<std::string>();
    return mark && *mark == TrainingRange::TARGET_MARK;
}

// The team the tank's owner chose in the room; none without one.
Team OwnersTeam(const TankController& tank) {
    mp::NetworkView* view = tank.networkView();
    const mp::Player* owner = view ? view->Owner() : nullptr;
    return owner ? static_cast<Team>(owner->GetTeam()) : Team::none;
}

}  // namespace

// Every client must call a target by the same name, since hits name their victim: the
// placing client numbers marked targets in the map's order and sends the number with them.
// A target without one (placed by hand) takes its place among the tanks.
int TrainingRange::TargetNumber(const TankController& tank, int index) const {
    mp::NetworkView* view = tank.networkView();
    if (!view || view->instantiationData.size() < 2) return index;
    const int32_t* number = view->instantiationData[1].As<int32_t>();
    return number && *number > 0 ? *number : index;
}

bool TrainingRange::IsTarget(const TankController& tank) const {
    if (&tank == playerTank.Get()) return false;
    if (Marked(tank)) return true;
    mp::NetworkView* view = tank.networkView();
    return !view || view->IsMine();
}

// Runs before the tanks' own frame (the drill object is made first), once their start-up
// registered them with the battle controller.
void TrainingRange::Update() {
    Playground* playground = scene().FindObjectOfType<Playground>();
    if (!playground) return;
    // A seat taken over in the running round drives the seat's tank, made by the room rather
    // than placed here: it is the player's all the same.
    if (!playerTank && playground->myTank) playerTank = playground->myTank;
    int index = 0;
    for (auto& handle : playground->tanks) {
        TankController* tank = handle.Get();
        if (!tank) continue;
        ++index;
        if (index > configured_) {
            configured_ = index;
            Configure(*tank, index);
        }
        // A player's team may arrive after the tank did.
        if (tank != playerTank.Get() && !IsTarget(*tank)) {
            Team team = OwnersTeam(*tank);
            tank->team = team != Team::none ? team : Team::red;
        }
    }
}

void TrainingRange::Configure(TankController& tank, int index) {
    if (&tank == playerTank.Get()) {
        Team team = OwnersTeam(tank);
        tank.team = team != Team::none ? team : Team::blue;
        if (tank.nickName.empty()) tank.nickName = "Player";
        return;
    }
    if (!IsTarget(tank)) return;  // another player's tank
    tank.team = Team::red;
    tank.nickName = targetPrefix + std::to_string(TargetNumber(tank, index));
    if (targetsAreBots && tank.IsLocallyOwned())
        tank.SetInput(std::make_unique<BotTankInput>(tank, botDifficulty));
    else
        tank.SetInput(std::make_unique<ScriptedTankInput>(tank));
}
