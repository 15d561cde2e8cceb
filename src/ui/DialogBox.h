#pragma once
// The message dialog made from the "Dialog" template: its text, and Close (its button).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ui/Text.h"

class DialogBox : public engine::Component {
public:
    engine::Handle<engine::Text> DialgText;  // default: the template's "Panel/Text"

    void SetText(const std::string& text);
    void Close();
    void Awake() override;
};
