/*
 * Binds the keys that a template's JSON can set on a Recorder to its members; reads by name use
 * the same keys.
 */
#include "Recorder.h"

#include "platform/engine/ComponentType.h"

TANKS_COMPONENT(Recorder) {
    fields.Add("label", &Recorder::label);
    fields.Add("speed", &Recorder::speed);
    fields.Add("turret", &Recorder::turret);
    fields.Add("muzzle", &Recorder::muzzle);
    fields.Add("targets", &Recorder::targets);
    fields.Add("tint", &Recorder::tint);
    fields.Add("mask", &Recorder::mask);
    fields.Add("destroySelfOnUpdate", &Recorder::destroySelfOnUpdate);
}
