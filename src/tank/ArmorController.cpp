/*
 * Registers the armour component and exposes its two values by name.
 */
#include "tank/ArmorController.h"

#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(ArmorController) {
    fields.Add("ArmorThickness", &ArmorController::ArmorThickness);
    fields.Add("ArmorAngle", &ArmorController::ArmorAngle);
}
