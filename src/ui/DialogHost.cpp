#include "ui/DialogHost.h"

#include "ui/DialogBox.h"
#include "ui/Dialogs.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

TANKS_COMPONENT(DialogHost) {}

void DialogHost::Start() {
    Dialogs::Of(engine()).RegisterCanvas(*this, [this](const std::string& text) { ShowDialog(text); });
}

void DialogHost::ShowDialog(const std::string& text) {
    if (obj) scene().Destroy(obj.Get());
    auto dialogTemplate = engine().resources().LoadTemplate(DIALOG_TEMPLATE);
    if (!dialogTemplate) return;
    engine::GameObject* dialog = scene().Instantiate(*dialogTemplate);
    if (!dialog) return;
    DialogBox* box = dialog->GetComponent<DialogBox>();
    if (!box) box = &dialog->AddComponent<DialogBox>();
    box->SetText(text);
    obj = dialog;
}
