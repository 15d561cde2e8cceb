/*
 * Writes a message into the dialog's text and destroys the dialog's object on Close; Awake finds
 * the text component that SetText needs.
 */
#include "ui/DialogBox.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"

TANKS_COMPONENT(DialogBox) { fields.Add("DialgText", &DialogBox::DialgText); }

// SetText is called from code (DialogHost); the template's button binds Close.
TANKS_OPERATIONS(DialogBox) { ops.Add("Close", &DialogBox::Close); }

void DialogBox::Awake() {
    // A text bound through the component's field wins over the lookup by path.
    if (DialgText) return;
    if (engine::GameObject* text = gameObject().Find("Panel/Text")) DialgText = text->GetComponent<engine::Text>();
}

void DialogBox::SetText(const std::string& text) {
    if (DialgText) DialgText->text = text;
}

void DialogBox::Close() { scene().Destroy(&gameObject()); }
