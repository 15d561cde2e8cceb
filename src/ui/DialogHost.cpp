/*
 * Connects a scene component to Dialogs: the callback registered in Start leads through ShowDialog
 * to Replace, which swaps dialogs and records the new one in the caller's handle.
 */
#include "ui/DialogHost.h"

#include "ui/DialogBox.h"
#include "ui/Dialogs.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

TANKS_COMPONENT(DialogHost) {}

void DialogHost::Start() {
    // The callback captures this; Dialogs tests its canvas handle before calling it.
    Dialogs::Of(engine()).RegisterCanvas(*this, [this](const std::string& text) { ShowDialog(text); });
}

void DialogHost::ShowDialog(const std::string& text) { Replace(*this, obj, text); }

void DialogHost::Replace(engine::Component& host, engine::Handle<engine::GameObject>& shown, const std::string& text) {
    if (shown) host.scene().Destroy(shown.Get());
    // Cleared before loading, so a failed load or instantiation leaves the handle empty.
    shown = nullptr;
    auto dialogTemplate = host.engine().resources().LoadTemplate(DIALOG_TEMPLATE);
    if (!dialogTemplate) return;
    engine::GameObject* dialog = host.scene().Instantiate(*dialogTemplate);
    if (!dialog) return;
    DialogBox* box = dialog->GetComponent<DialogBox>();
    if (!box) box = &dialog->AddComponent<DialogBox>();
    box->SetText(text);
    shown = dialog;
}
