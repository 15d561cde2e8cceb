/*
 * Turns the stick's axes into a capped strength and an angle; adding a full turn before fmod makes
 * left, -90, read 270.
 */
#include "tank/StickReader.h"

#include <algorithm>
#include <cmath>

float StickReader::Magnitude() const {
    if (!stick) return 0.0f;
    return std::min(std::fabs(stick->Horizontal()) + std::fabs(stick->Vertical()), 1.0f);
}

float StickReader::Angle() const {
    if (!stick) return 0.0f;
    float a = (std::atan2(stick->Horizontal(), stick->Vertical()) + 6.2831855f) * 180.0f / 3.1415927f;
    return std::fmod(a, 360.0f);
}
