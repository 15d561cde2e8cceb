/*
 * Decides who answers an Escape press and tracks the open panels. ClosesOnEscape files itself when
 * enabled and withdraws when disabled, so hiding a panel also updates the list and the any-open
 * stream. EscapeLeftToScene asks that list for its newest active panel.
 */
#include "ui/PanelStack.h"

#include <algorithm>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/InputField.h"

TANKS_COMPONENT(ClosesOnEscape) { fields.Add("onEscape", &ClosesOnEscape::onEscape); }

PanelStack& PanelStack::Of(engine::Engine& engine) { return engine.Context<PanelStack>(); }

bool PanelStack::EscapeLeftToScene(engine::Engine& engine) {
    if (!engine.input().GetKeyDown(engine::Key::Escape)) return false;
    PanelStack& self = Of(engine);
    const int64_t frame = engine.time().frameCount;
    if (self.escapeFrame_ == frame) return false;
    // Marked before anyone answers, so a second caller in the same frame gets false even if the
    // first got true.
    self.escapeFrame_ = frame;
    if (engine::InputField* field = engine::FocusedInputField(engine)) {
        field->Deselect();
        return false;
    }
    if (ClosesOnEscape* panel = self.Topmost()) {
        panel->Close();
        return false;
    }
    return true;
}

ClosesOnEscape* PanelStack::Topmost() {
    // Newest first; entries that are gone or inactive are skipped, not removed.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (ClosesOnEscape* panel = it->Get(); panel && panel->isActiveAndEnabled()) return panel;
    return nullptr;
}

void PanelStack::Opened(ClosesOnEscape& panel) {
    // Removing first keeps a panel in the list only once and moves a reopened one to the top.
    Closed(panel);
    open_.emplace_back(&panel);
    if (!anyOpen_.Value()) anyOpen_.OnNext(true);
}

void PanelStack::Closed(ClosesOnEscape& panel) {
    // Empty handles are dropped as well, so they cannot keep the list from counting as empty.
    std::erase_if(open_, [&panel](const engine::Handle<ClosesOnEscape>& h) { return !h || h.Get() == &panel; });
    if (open_.empty() && anyOpen_.Value()) anyOpen_.OnNext(false);
}

void ClosesOnEscape::Close() {
    if (onEscape.actions.empty())
        gameObject().SetActive(false);
    else
        onEscape.Invoke(gameObject());
}

void ClosesOnEscape::OnEnable() { PanelStack::Of(engine()).Opened(*this); }
void ClosesOnEscape::OnDisable() { PanelStack::Of(engine()).Closed(*this); }
