/*
 * Shows, hides or toggles one object through operations that UI events can bind; all three let
 * Target choose the object, so they act on the same one.
 */
#include "ui/PanelSwitch.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(PanelSwitch) {
    fields.Add("target", &PanelSwitch::target);
}
TANKS_OPERATIONS(PanelSwitch) {
    ops.Add("Show", &PanelSwitch::Show);
    ops.Add("Hide", &PanelSwitch::Hide);
    ops.Add("Toggle", &PanelSwitch::Toggle);
}

namespace {
// With no target, or once its handle is empty, the switch acts on its own object.
engine::GameObject& Target(PanelSwitch& s) {
    return s.target ? *s.target.Get() : s.gameObject();
}
}  // namespace

void PanelSwitch::Show() {
    Target(*this).SetActive(true);
}
void PanelSwitch::Hide() {
    Target(*this).SetActive(false);
}
void PanelSwitch::Toggle() {
    engine::GameObject& t = Target(*this);
    t.SetActive(!t.activeSelf());
}
