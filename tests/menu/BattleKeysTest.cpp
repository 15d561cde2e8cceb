// The keyboard and the mouse in a battle on the training map, fed through the engine's input
// as a player's: the battle chat takes the keys only while the player has it open (Enter or
// its button), W/A/S/D drive the tank otherwise, a click on the battlefield fires wherever the
// chat sits, and Escape stops typing, closes what is open, or asks "Покинуть бой?".

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "battle/Playground.h"
#include "battle/TrainingRange.h"
#include "battle/chatMsg.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"
#include "tank/ShellController.h"
#include "tank/TankController.h"
#include "ui/ConfirmBox.h"
#include "ui/Dialogs.h"

namespace {

using engine::Key;

class BattleKeysTest : public MenuFixture {
protected:
    void StartBattle(bool chatOn = true) {
        Boot();
        LogIn(chatOn);
        engine().AddSceneLoadedListener([](engine::Scene& s) {
            if (auto* range = s.FindObjectOfType<TrainingRange>()) range->targetsAreBots = false;
        });
        Load("training");
        Frames(60);  // the tank is in and its gun loaded
        playground = scene().FindObjectOfType<Playground>();
        ASSERT_NE(playground, nullptr);
        me = playground->myTank.Get();
        ASSERT_NE(me, nullptr);
        chat = scene().Find("Canvas/Chat") ? At("Canvas/Chat").GetComponent<chatMsg>() : nullptr;
    }

    // A key pressed and let go within a frame, as a tap of it.
    void Tap(Key key) {
        engine().input().SetKey(key, true);
        engine().input().SetKey(key, false);
        Frames(1);
    }
    // A letter typed as a keyboard gives it: the key goes down, its text comes, the key lifts.
    void Type(Key key, const std::string& letter) {
        engine().input().SetKey(key, true);
        engine().input().AddText(letter);
        Frames(1);
        engine().input().SetKey(key, false);
        Frames(1);
    }
    // W held for `frames` frames, then let go and the tank left to roll out: how far it went.
    float DriveForward(int frames) {
        const engine::Vector2 start = Position();
        engine().input().SetKey(Key::W, true);
        for (int i = 0; i < frames; ++i) {
            if (i % 3 == 0) engine().input().AddText("w");  // the window types while W is held
            Frames(1);
        }
        engine().input().SetKey(Key::W, false);
        Frames(250);
        return engine::Vector2::Distance(start, Position());
    }
    engine::Vector2 Position() { return me->transform().position().xy(); }
    int Shells() { return static_cast<int>(scene().FindObjectsOfType<ShellController>().size()); }
    engine::InputField& Field() { return *At("Canvas/ChatInput").GetComponent<engine::InputField>(); }
    bool Typing() { return engine::FocusedInputField(engine()) != nullptr; }
    std::vector<std::string> ChatLines() {
        std::vector<std::string> lines;
        for (auto& line : chat->MsgList)
            if (line) lines.push_back(line->transform().children()[1]->gameObject().GetComponent<engine::Text>()->text);
        return lines;
    }
    // The question on screen, or "" when there is none.
    std::string Question() {
        ConfirmBox* open = Dialogs::Of(engine()).OpenConfirm();
        return open ? open->Text() : std::string();
    }

    Playground* playground = nullptr;
    TankController* me = nullptr;
    chatMsg* chat = nullptr;
};

TEST_F(BattleKeysTest, AClickOnTheBattlefieldWhereTheChatSitsFiresAndFocusesNothing) {
    StartBattle();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(Shown("Canvas/Chat"));
    EXPECT_FALSE(Shown("Canvas/ChatInput")) << "closed until the player opens it";
    // Over the input's place, right of the chat's button.
    const engine::Vector2 where = ScreenPoint(At("Canvas/ChatInput"), 0.8f, 0.5f);
    const int before = Shells();
    Click(where);
    Frames(2);
    EXPECT_GT(Shells(), before) << "the click is a shot";
    EXPECT_FALSE(Typing());
    EXPECT_FALSE(chat->isOpen());
    EXPECT_GT(DriveForward(40), 1.0f) << "W still drives after the click";
    EXPECT_TRUE(Field().text.empty()) << "the keys never reached the chat";
}

TEST_F(BattleKeysTest, TheOpenChatTakesTheKeysAndTheClosedChatLeavesThemToTheTank) {
    StartBattle();
    ASSERT_NE(chat, nullptr);
    EXPECT_GT(DriveForward(40), 1.0f) << "closed: W drives";
    EXPECT_TRUE(Field().text.empty());

    Tap(Key::Return);
    EXPECT_TRUE(chat->isOpen());
    EXPECT_TRUE(Shown("Canvas/ChatInput"));
    EXPECT_FALSE(Shown("Canvas/ChatButton")) << "the input takes the button's place";
    EXPECT_TRUE(Typing());
    EXPECT_TRUE(Field().text.empty()) << "the Enter that opened it is not typed";
    EXPECT_LT(DriveForward(40), 0.05f) << "open: W is a letter, the tank stands";
    EXPECT_EQ(Field().text, std::string(14, 'w'));
    Type(Key::Space, " ");
    Type(Key::G, "g");
    Type(Key::G, "g");

    // Enter sends the line and closes the chat (the same Enter does not open it again).
    Tap(Key::Return);
    EXPECT_FALSE(chat->isOpen());
    EXPECT_FALSE(Shown("Canvas/ChatInput"));
    EXPECT_TRUE(Shown("Canvas/ChatButton"));
    Frames(1);
    EXPECT_EQ(ChatLines(), std::vector<std::string>{std::string(14, 'w') + " gg"});
    EXPECT_GT(DriveForward(40), 1.0f) << "closed again: W drives";

    // Enter on an empty (or blank) line sends nothing and closes.
    Tap(Key::Return);
    ASSERT_TRUE(chat->isOpen());
    Type(Key::Space, " ");
    Tap(Key::Return);
    EXPECT_FALSE(chat->isOpen());
    Frames(1);
    EXPECT_EQ(ChatLines().size(), 1u);

    // Escape while typing only closes the chat: the line is dropped, the battle goes on.
    Tap(Key::Return);
    Type(Key::H, "h");
    Type(Key::I, "i");
    Tap(Key::Escape);
    Frames(1);
    EXPECT_FALSE(chat->isOpen());
    EXPECT_FALSE(Typing());
    EXPECT_EQ(Question(), "") << "no question: Escape was the chat's";
    EXPECT_EQ(scene().name(), "training");
    EXPECT_EQ(ChatLines().size(), 1u);
    Tap(Key::Return);
    EXPECT_TRUE(Field().text.empty()) << "what was dropped does not come back";
    Tap(Key::Escape);
    EXPECT_GT(DriveForward(40), 1.0f);
}

TEST_F(BattleKeysTest, TheChatButtonOpensItAndAClickOnTheBattlefieldClosesItAndFires) {
    StartBattle();
    ASSERT_NE(chat, nullptr);
    const int before = Shells();
    Click("Canvas/ChatButton");
    EXPECT_TRUE(chat->isOpen());
    EXPECT_TRUE(Typing());
    EXPECT_EQ(Shells(), before) << "a press on a button is not a shot";
    Type(Key::A, "a");
    EXPECT_EQ(Field().text, "a");
    Click(ScreenPoint(At("Canvas/HUD"), 0.5f, -3.0f));  // the middle of the battlefield
    Frames(2);
    EXPECT_FALSE(chat->isOpen());
    EXPECT_FALSE(Typing());
    EXPECT_GT(Shells(), before);
}

TEST_F(BattleKeysTest, WithTheChatOffEnterOpensNothing) {
    StartBattle(/*chatOn=*/false);
    EXPECT_FALSE(Shown("Canvas/Chat"));
    Tap(Key::Return);
    EXPECT_FALSE(Typing());
    EXPECT_GT(DriveForward(40), 1.0f);
}

TEST_F(BattleKeysTest, EscapeClosesTheMenuFirstThenAsksBeforeLeaving) {
    StartBattle();
    EXPECT_FALSE(engine().cursorVisible);
    // The battle's menu open: Escape closes it, and the battle goes on.
    Click("Canvas/DesktopUI/MenuButton");
    ASSERT_TRUE(Shown("Canvas/MenuPanel"));
    Tap(Key::Escape);
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    EXPECT_EQ(Question(), "");

    struct Answer {
        const char* name;
        std::string press;  // "" : Escape
        bool leaves;
    };
    const Answer answers[] = {
        {"Escape on the question", "", false},
        {"Нет", "ConfirmDialog/Panel/NoButton", false},
        {"Да", "ConfirmDialog/Panel/YesButton", true},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        Tap(Key::Escape);
        ASSERT_EQ(Question(), "Покинуть бой?");
        EXPECT_TRUE(engine().cursorVisible) << "the pointer shows for the answer";
        EXPECT_EQ(scene().name(), "training") << "nothing left before the answer";
        const int shells = Shells();
        if (a.press.empty())
            Tap(Key::Escape);
        else
            Click(a.press);
        Frames(2);
        if (a.leaves) {
            EXPECT_EQ(scene().name(), "MainMenu");
        } else {
            EXPECT_EQ(Question(), "");
            EXPECT_EQ(scene().name(), "training");
            EXPECT_EQ(Shells(), shells) << "a press on the dialog is not a shot";
            EXPECT_FALSE(engine().cursorVisible);
        }
    }
}

TEST_F(BattleKeysTest, TheMenusLeaveButtonAsksToo) {
    StartBattle();
    Click("Canvas/DesktopUI/MenuButton");
    Click("Canvas/MenuPanel/Panel/LeaveButton");
    EXPECT_EQ(Question(), "Покинуть бой?");
    EXPECT_EQ(scene().name(), "training");
    // "Нет" leaves the menu as it was; Escape then closes it.
    Click("ConfirmDialog/Panel/NoButton");
    Frames(1);
    EXPECT_TRUE(Shown("Canvas/MenuPanel"));
    Tap(Key::Escape);
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    Click("Canvas/DesktopUI/MenuButton");
    Click("Canvas/MenuPanel/Panel/LeaveButton");
    Click("ConfirmDialog/Panel/YesButton");
    Frames(2);
    EXPECT_EQ(scene().name(), "MainMenu");
}

}  // namespace
