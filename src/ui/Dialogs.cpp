/*
 * Routes messages and yes/no questions to the canvas registered last. ShowMessage goes through
 * that canvas's callback, while Confirm builds the dialog itself in the canvas's scene and keeps a
 * handle that OpenConfirm reads.
 */
#include "ui/Dialogs.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "ui/ConfirmBox.h"

namespace {
const char* const CONFIRM_TEMPLATE = "ConfirmDialog";
}  // namespace

Dialogs& Dialogs::Of(engine::Engine& engine) { return engine.Context<Dialogs>(); }

void Dialogs::RegisterCanvas(engine::Component& canvas, ShowFn show) {
    canvas_ = &canvas;
    show_ = std::move(show);
}

// The stored callback stays set when its canvas is destroyed, so the handle has to be tested too.
bool Dialogs::HasCanvas() const { return canvas_ && show_; }

void Dialogs::ShowMessage(const std::string& text) {
    engine::Log::Debug("message: " + text);
    if (HasCanvas()) show_(text);
    shown_.OnNext(text);
}

void Dialogs::Confirm(const std::string& text, std::function<void()> onYes) {
    engine::Log::Debug("question: " + text);
    // The old question is closed before the canvas check, so it goes away even when the new one
    // cannot be shown.
    if (ConfirmBox* open = OpenConfirm()) open->No();
    confirm_ = nullptr;
    engine::Component* canvas = canvas_.Get();
    if (!canvas) return;
    auto confirmTemplate = canvas->engine().resources().TryLoadTemplate(CONFIRM_TEMPLATE);
    engine::GameObject* dialog = confirmTemplate ? canvas->scene().Instantiate(*confirmTemplate) : nullptr;
    if (!dialog) {
        engine::Log::Warning(std::string("no ") + CONFIRM_TEMPLATE + " template: the question is not asked");
        return;
    }
    ConfirmBox* box = dialog->GetComponent<ConfirmBox>();
    if (!box) box = &dialog->AddComponent<ConfirmBox>();
    box->SetText(text);
    box->onYes = std::move(onYes);
    confirm_ = dialog;
}

ConfirmBox* Dialogs::OpenConfirm() const {
    engine::GameObject* dialog = confirm_.Get();
    // A closing box is deactivated at once but destroyed later, so an inactive one does not count
    // as open.
    return dialog && dialog->activeSelf() ? dialog->GetComponent<ConfirmBox>() : nullptr;
}
