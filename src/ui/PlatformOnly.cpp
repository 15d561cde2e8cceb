/*
 * Switches its object off in Awake when `touch` differs from the engine's flag.
 */
#include "ui/PlatformOnly.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

TANKS_COMPONENT(PlatformOnly) {
    fields.Add("touch", &PlatformOnly::touch);
}

void PlatformOnly::Awake() {
    // A match changes nothing; this never activates an object.
    if (engine().touch() != touch) gameObject().SetActive(false);
}
