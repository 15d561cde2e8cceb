#pragma once
// The yes/no dialog made from the "ConfirmDialog" template: a question and two buttons. "Да"
// runs the action it was opened with (once) and closes; "Нет" only closes. Opened through
// Dialogs::Confirm, so a question never lands on another game's screen.

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ui/Text.h"

class ConfirmBox : public engine::Component {
public:
    engine::Handle<engine::Text> question;  // default: the template's "Panel/Text"
    std::function<void()> onYes;

    void SetText(const std::string& text);
    const std::string& Text() const;
    // The buttons.
    void Yes();
    void No();
    void Awake() override;

private:
    void Close();
};
