#pragma once
// Predicates on a tank (TankController): dead, alive, blue, red. Templates, so the roster
// records do not pull in the tank component.

#include "tank/TankTypes.h"

struct TankStatus {
  template <class Tank>
  static bool IsDead(const Tank& tank) {
    return tank.Health <= 0;
  }
  template <class Tank>
  static bool IsAlive(const Tank& tank) {
    return !IsDead(tank);
  }
  template <class Tank>
  static bool IsBlue(const Tank& tank) {
    return tank.team == Team::blue;
  }
  template <class Tank>
  static bool IsRed(const Tank& tank) {
    return tank.team == Team::red;
  }
};
