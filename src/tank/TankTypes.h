#pragma once
// Small value types shared by the tank, the battle and the hangar views.

#include <cstdint>
#include <string>

// Class of a tank model (32-bit in templates).
enum class TankClass : int32_t { LT = 0, MT = 1, HT = 2, TD = 3 };

// How the template's turret is meant to be steered. The controls do not consult it: on the
// desktop the turret always follows the pointer.
enum class TurretInput : int32_t { Keyboard = 0, Mouse = 1 };

// The multiplayer service's team values (one byte on the wire).
enum class Team : uint8_t { none = 0, red = 1, blue = 2 };

// The colours of the two sides on screen: the player's own side is always blue.
struct TeamColors {
    static constexpr float ally[4] = {0.2f, 0.5f, 0.75f, 1.0f};
    static constexpr float enemy[4] = {0.75f, 0.2f, 0.25f, 1.0f};
};

// Display glyph of a class: LT "◇", MT "◆", HT "◈", TD "▼", anything else "?".
std::string TankClassGlyph(TankClass type);
