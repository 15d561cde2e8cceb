/*
 * Registers the row's three text fields under the names scene data uses.
 */
#include "hangar/ResultArray.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(ResultArray) {
    fields.Add("type", &ResultArray::type);
    fields.Add("NameUser", &ResultArray::NameUser);
    fields.Add("Silver", &ResultArray::Silver);
}
