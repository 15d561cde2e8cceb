#pragma once
// The thickness and slope of one armour collider of a tank (hull plate, turret plate, track).

#include "platform/engine/Component.h"

class ArmorController : public engine::Component {
public:
    int ArmorThickness = 0;  // armour units, the scale of a shell's Penetration
    int ArmorAngle = 0;      // degrees out of the play plane; 0 = an upright plate
};
