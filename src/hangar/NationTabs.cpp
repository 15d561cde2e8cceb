/*
 * Switches game objects on and off for tabbed and linked panels. ShowNation activates one tree,
 * deactivates the rest and recolours the tabs by the same index, while LinkedPanel passes its own
 * enable and disable events on to a target.
 */
#include "hangar/NationTabs.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(NationTabs) {
    fields.Add("trees", &NationTabs::trees);
    fields.Add("tabs", &NationTabs::tabs);
    fields.Add("shown", &NationTabs::shown);
}

TANKS_OPERATIONS(NationTabs) {
    ops.Add("ShowNation", &NationTabs::ShowNation);
}

TANKS_COMPONENT(LinkedPanel) {
    fields.Add("target", &LinkedPanel::target);
}

namespace {
const engine::Color TAB_LIT{0.95f, 0.76f, 0.31f, 1};
const engine::Color TAB_DIM{0.24f, 0.31f, 0.27f, 1};
}  // namespace

void NationTabs::Start() {
    ShowNation(shown);
}

void NationTabs::ShowNation(int index) {
    // An index without a tree changes nothing, so the current tree stays visible. The range comes
    // from trees alone; tabs may be shorter or have empty entries.
    if (index < 0 || index >= static_cast<int>(trees.size())) return;
    shown = index;
    for (int i = 0; i < static_cast<int>(trees.size()); ++i)
        if (trees[i]) trees[i]->SetActive(i == index);
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
        if (tabs[i]) tabs[i]->color = i == index ? TAB_LIT : TAB_DIM;
}

void LinkedPanel::Start() {
    if (target) target->SetActive(gameObject().activeInHierarchy());
}

void LinkedPanel::OnEnable() {
    if (target) target->SetActive(true);
}

void LinkedPanel::OnDisable() {
    if (target) target->SetActive(false);
}
