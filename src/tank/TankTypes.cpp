/*
 * Turns a tank class into a short display string, with a fallback for values outside the enum.
 */
#include "tank/TankTypes.h"

std::string TankClassGlyph(TankClass type) {
    switch (type) {
        case TankClass::LT: return "◇";
        case TankClass::MT: return "◆";
        case TankClass::HT: return "◈";
        case TankClass::TD: return "▼";
    }
    return "?";
}
