#pragma once
// The chat box (in battle and in the lobby): the last chat lines, a name and a text each, gone
// after 7 s, at most 3 shown; and the input whose enter action sends the typed line.
// Registers itself in ChatBox while it lives.
//
// The battle's chat (`opensOnEnter`) keeps its input hidden until the player opens it, with
// Enter or its button, so that W/A/S/D drive and a click on the battlefield fires: open, it
// has the keyboard (the tank stands); Enter sends the line (when there is one) and closes it,
// and Escape, or a click elsewhere, closes it with the line dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/DisposableGroup.h"

namespace engine {
class InputField;
}

class chatMsg : public engine::Component {
public:
    static constexpr size_t MAX_LINES = 3;

    // Template of a line: child 0 the name's text, child 1 the message's.
    std::string prefMessage = "Map/ChatLine";
    std::vector<engine::Handle<engine::GameObject>> MsgList;
    engine::Handle<engine::InputField> inputFieldText;
    bool opensOnEnter = false;
    engine::Handle<engine::GameObject> openButton;  // shown while the input is closed

    // `name` may carry colour tags (the sender's team colour); `text` is shown as typed.
    void AddMessage(const std::string& name, const std::string& text);
    // The input's enter action: sends the field's text and clears the field.
    void SendInput();
    // The battle's chat: shows the input with the focus (its button, Enter); hides it again.
    void Open();
    void CloseInput();
    bool isOpen() const { return open_; }
    // The sender's name as a chat line shows it: the nick in the team colour.
    static std::string ColouredName(const std::string& nick, bool inMyTeam);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ShowInput(bool open);

    rx::DisposableGroup subs_;
    int endEditListener_ = 0;
    bool open_ = false;
    int64_t sentFrame_ = -1;  // the frame whose Enter sent a line (it does not open the chat again)
};
