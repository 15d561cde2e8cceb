#pragma once
// What a tank needs of the battle it fights in: the other tanks, the local player's tank, the
// bonus values, the roster's teams, and where to report what happens to it. The battle
// controller of a map scene implements it; a tank outside a battle (a showcase, a test rig)
// finds none and keeps to itself. Tanks depend on this seam only, never on the battle itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "tank/ShotReport.h"
#include "tank/TankTypes.h"

class TankController;

class Battlefield : public engine::Component {
public:
    // Template of the effect played where a bonus is taken.
    std::string bonusEffect;
    // Bonus values read by the tanks.
    int medicalBonusMiniDeltaHealth = 0;
    int medicalBonusBigDeltaHealth = 0;
    int shieldTime = 0;

    // The tanks of the round, in the order they started.
    std::vector<engine::Handle<TankController>> tanks;
    engine::Handle<TankController> myTank;

    // Called by each battle tank when it starts.
    virtual void RegisterTank(TankController* tank) = 0;
    // A tank took damage: a capture it was part of starts over.
    virtual void ResetCaptureIfInside(TankController* tank) = 0;
    // Master only: a hit the shooter's client reported (the victim's RegisterHit handler).
    virtual void HitRegistered(const std::string& srcName, const std::string& dstName, int damage, int64_t time) = 0;
    // A tank exploded.
    virtual void TankDestroyed(TankController* tank) = 0;
    // Master only: a ram it decided took the rammed tank's last hit points.
    virtual void RamKilled(TankController& /*rammer*/, TankController& /*rammed*/) {}
    // The tank of a player of this battle, by nick name; null when none.
    virtual TankController* FindTank(const std::string& nick) const = 0;
    // The player's team in this battle's roster; none for a player it does not list.
    virtual Team TeamOfPlayer(const std::string& nick) const = 0;
    // The side this client sees the battle from, the one shown in the allies' colour.
    virtual Team MyTeam() const = 0;
    // A shell's contact with a tank was decided here (by the shooter's own shell), or the
    // struck player was told of one (`told`, already checked to come from the shooter).
    virtual void ShotResolved(const ShotReport& report, bool told) = 0;
};
