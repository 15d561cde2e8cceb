#include "battle/chatMsg.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

#include "battle/ChatBox.h"
#include "battle/StackedLines.h"
#include "battle/TeamRoster.h"
#include "net/NetworkHub.h"
#include "ui/PanelStack.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(chatMsg) {
    fields.Add("prefMessage", &chatMsg::prefMessage);
    fields.Add("inputFieldText", &chatMsg::inputFieldText);
    fields.Add("opensOnEnter", &chatMsg::opensOnEnter);
    fields.Add("openButton", &chatMsg::openButton);
}
TANKS_OPERATIONS(chatMsg) {
    ops.Add("Open", &chatMsg::Open);
    ops.Add("CloseInput", &chatMsg::CloseInput);
}

namespace {

std::string HexRGBA(engine::Color c) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buffer;
}

}  // namespace

std::string chatMsg::ColouredName(const std::string& nick, bool inMyTeam) {
    const engine::Color colour = inMyTeam ? TeamRoster::blueColor : TeamRoster::redColor;
    return "<color=#" + HexRGBA(colour) + ">" + engine::ui::EscapeRichText(nick) + "</color>";
}

void chatMsg::Awake() {
    // Outside a room a sent line is shown here at once, under the local nick name.
    engine::Handle<chatMsg> self(this);
    subs_.Add(NetworkHub::Of(engine()).LocalChatSubject.Subscribe([self](const std::pair<std::string, std::string>& line) {
        if (chatMsg* box = self.Get()) box->AddMessage(ColouredName(line.first, true), line.second);
    }));
}

void chatMsg::Start() {
    ChatBox::Of(engine()).MSGbox = this;
    if (engine::InputField* field = inputFieldText.Get()) {
        engine::Handle<chatMsg> self(this);
        endEditListener_ = field->onEndEdit.AddListener([self](const nlohmann::json&) {
            if (chatMsg* box = self.Get()) box->SendInput();
        });
    }
    if (opensOnEnter) ShowInput(false);
}

void chatMsg::Update() {
    if (!opensOnEnter) return;
    engine::InputField* field = inputFieldText.Get();
    if (open_) {
        // Escape or a click elsewhere took the focus: the keys are the tank's again.
        if (!field || !field->isFocused()) CloseInput();
        return;
    }
    // Enter opens the chat, unless it just sent a line, another field is being typed into, or
    // a panel or dialog is on top.
    if (!input().GetKeyDown(engine::Key::Return) || sentFrame_ == time().frameCount) return;
    if (engine::FocusedInputField(engine()) || PanelStack::Of(engine()).Topmost()) return;
    Open();
}

void chatMsg::Open() {
    engine::InputField* field = inputFieldText.Get();
    if (!field) return;
    ShowInput(true);
    // Only what is typed from now on: the Enter that opened it stays out of it.
    field->Select();
}

void chatMsg::CloseInput() {
    if (!opensOnEnter) return;
    if (engine::InputField* field = inputFieldText.Get()) {
        field->text.clear();
        field->Deselect();
    }
    ShowInput(false);
}

void chatMsg::ShowInput(bool open) {
    open_ = open;
    if (engine::InputField* field = inputFieldText.Get()) field->gameObject().SetActive(open);
    if (engine::GameObject* button = openButton.Get()) button->SetActive(!open);
}

void chatMsg::OnDisable() {
    // The chat switched off (or the battle over) while typing: nothing stays open for later.
    if (open_) CloseInput();
}

void chatMsg::OnDestroy() {
    subs_.Dispose();
    if (ChatBox::Of(engine()).MSGbox.Get() == this || !ChatBox::Of(engine()).MSGbox) ChatBox::Of(engine()).MSGbox.Reset();
    if (engine::InputField* field = inputFieldText.Get()) field->onEndEdit.RemoveListener(endEditListener_);
}

void chatMsg::AddMessage(const std::string& name, const std::string& text) {
    engine::GameObject* line = StackedLines::Add(scene(), prefMessage, gameObject(), MsgList);
    if (line) {
        if (engine::Text* t = StackedLines::TextAt(*line, 0)) t->text = name;
        // What a player typed is shown as typed.
        if (engine::Text* t = StackedLines::TextAt(*line, 1)) t->text = engine::ui::EscapeRichText(text);
    }
    StackedLines::Trim(scene(), MsgList, MAX_LINES);
}

void chatMsg::SendInput() {
    engine::InputField* field = inputFieldText.Get();
    if (!field) return;
    const std::string text = field->text;
    field->text.clear();
    // A line of spaces is not a message.
    if (!engine::utf8::TrimSpace(text).empty()) NetworkHub::SendChat(engine(), text);
    if (opensOnEnter) {
        sentFrame_ = time().frameCount;
        CloseInput();
    }
}
