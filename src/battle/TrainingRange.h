#pragma once
// The training map's drill: the player's tank against the map's target tanks. The targets
// belong to the client that placed them (the room's master, or this client alone), so the
// drill gives them their own names and the other team; they fight as computer-driven tanks
// (or stand parked when `targetsAreBots` is off). In a room every tank marked as a target
// (TARGET_MARK in its instantiation data) is a target on every client; other players' tanks
// keep their owner's name and take the team their owner chose (red when none).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class Playground;
class TankController;

class TrainingRange : public engine::Component {
public:
    static constexpr const char* TARGET_MARK = "target";

    // Name prefix of the targets ("Цель 1", "Цель 2", ...).
    std::string targetPrefix = "Цель ";
    // Targets drive and shoot by themselves; off, they stand parked.
    bool targetsAreBots = true;
    // How well the target bots play, from 0 to 1.
    float botDifficulty = 0.4f;
    engine::Handle<TankController> playerTank;

    void Update() override;

    // A tank of the map's targets: marked so, or (placed without a room) any tank but the
    // player's that no other player owns.
    bool IsTarget(const TankController& tank) const;

private:
    void Configure(TankController& tank, int index);
    int TargetNumber(const TankController& tank, int index) const;
    int configured_ = 0;
};
