#pragma once
// The chat box (in battle and in the lobby): the last chat lines, a name and a text each, gone
// after 7 s, at most 3 shown; and the input whose enter action sends the typed line.
// Registers itself in ChatBox while it lives.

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

    // `name` may carry colour tags (the sender's team colour); `text` is shown as typed.
    void AddMessage(const std::string& name, const std::string& text);
    // The input's enter action: sends the field's text and clears the field.
    void SendInput();
    // The sender's name as a chat line shows it: the nick in the team colour.
    static std::string ColouredName(const std::string& nick, bool inMyTeam);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    rx::DisposableGroup subs_;
    int endEditListener_ = 0;
};
