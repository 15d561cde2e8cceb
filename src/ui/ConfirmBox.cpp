#include "ui/ConfirmBox.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(ConfirmBox) { fields.Add("question", &ConfirmBox::question); }

TANKS_OPERATIONS(ConfirmBox) {
    ops.Add("Yes", &ConfirmBox::Yes);
    ops.Add("No", &ConfirmBox::No);
}

void ConfirmBox::Awake() {
    if (question) return;
    if (engine::GameObject* text = gameObject().Find("Panel/Text")) question = text->GetComponent<engine::Text>();
}

void ConfirmBox::SetText(const std::string& text) {
    if (question) question->text = text;
}

const std::string& ConfirmBox::Text() const {
    static const std::string none;
    return question ? question->text : none;
}

void ConfirmBox::Yes() {
    // Handed over first: a second press before the dialog is gone finds nothing to run.
    std::function<void()> action = std::move(onYes);
    onYes = nullptr;
    Close();
    if (action) action();
}

void ConfirmBox::No() {
    onYes = nullptr;
    Close();
}

void ConfirmBox::Close() {
    gameObject().SetActive(false);  // off the screen at once; gone at the frame's end
    scene().Destroy(&gameObject());
}
