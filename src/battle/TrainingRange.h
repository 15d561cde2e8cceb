#pragma once
// The training map's drill: the player's tank against parked target tanks. Every tank here
// belongs to the local player, so the drill gives the targets their own names and the other
// team, and parks them (they never read the player's controls).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class Playground;
class TankController;

class TrainingRange : public engine::Component {
public:
    // Name prefix of the targets ("Target 1", "Target 2", ...).
    std::string targetPrefix = "Target ";
    engine::Handle<TankController> playerTank;

    void Update() override;

private:
    int configured_ = 0;
};
