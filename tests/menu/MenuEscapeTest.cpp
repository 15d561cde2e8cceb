// Escape in the main menu, pressed through the engine's input on the real "MainMenu" scene:
// it closes the topmost panel or dialog first and keeps the game running; typing in the
// menu's chat it only stops the typing; with nothing open it asks "Выйти из игры?", which
// "Нет" and Escape answer by staying and "Да" by quitting.

#include <functional>
#include <string>

#include "MenuFixture.h"
#include "platform/engine/ui/InputField.h"
#include "ui/ConfirmBox.h"
#include "ui/Dialogs.h"

namespace {

using engine::Key;

class MenuEscapeTest : public MenuFixture {
protected:
    void SetUp() override {
        Boot();
        LogIn();
        Load("MainMenu");
    }
    void Escape() {
        engine().input().SetKey(Key::Escape, true);
        engine().input().SetKey(Key::Escape, false);
        Frames(1);
    }
    std::string Question() {
        ConfirmBox* open = Dialogs::Of(engine()).OpenConfirm();
        return open ? open->Text() : std::string();
    }
    bool MessageShown() { return scene().Find("Dialog") != nullptr; }
};

TEST_F(MenuEscapeTest, EscapeClosesEachPanelAndKeepsTheGameRunning) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"shop", [&] { Click("Canvas/BottomBar/ShopButton"); }, [&] { return Shown("Canvas/Shop"); }},
        {"settings", [&] { Click("Canvas/TopBar/SettingsButton"); }, [&] { return Shown("Canvas/Settings"); }},
        {"pop-up menu", [&] { Click("Canvas/TopBar/MenuButton"); }, [&] { return Shown("Canvas/MenuPanel"); }},
        {"tank tree", [&] { Click("Canvas/BottomBar/TreeButton"); }, [&] { return Shown("TreeCanvas"); }},
        {"hero way", [&] { Click("Canvas/BottomBar/HeroWayButton"); }, [&] { return Shown("HeroCanvas"); }},
        {"message", [&] { Dialogs::Of(engine()).ShowMessage("Недостаточно серебра"); Frames(1); },
         [&] { return MessageShown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(c.isOpen());
        Escape();
        Frames(1);
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(Shown("Canvas/Hangar")) << "the hangar is back";
        EXPECT_EQ(Question(), "") << "closing a panel asks nothing";
        EXPECT_FALSE(engine().quitRequested());
    }
}

TEST_F(MenuEscapeTest, EscapeClosesTheLastOpenedFirst) {
    // The settings, then a message over them: the message goes first, then the settings.
    Click("Canvas/TopBar/SettingsButton");
    Dialogs::Of(engine()).ShowMessage("Что-то пошло не так");
    Frames(1);
    Escape();
    Frames(1);
    EXPECT_FALSE(MessageShown());
    EXPECT_TRUE(Shown("Canvas/Settings"));
    Escape();
    EXPECT_FALSE(Shown("Canvas/Settings"));
    EXPECT_EQ(Question(), "");
    Escape();
    EXPECT_EQ(Question(), "Выйти из игры?");
}

TEST_F(MenuEscapeTest, TypingInTheMenusChatEscapeOnlyStopsTheTyping) {
    At("Canvas/Chat").SetActive(true);  // as the lobby shows it with other players online
    Frames(1);
    Click("Canvas/Chat/ChatInput");
    ASSERT_NE(engine::FocusedInputField(engine()), nullptr);
    engine().input().AddText("привет");
    Frames(1);
    Escape();
    EXPECT_EQ(engine::FocusedInputField(engine()), nullptr);
    EXPECT_EQ(Question(), "");
    EXPECT_EQ(At("Canvas/Chat/ChatInput").GetComponent<engine::InputField>()->text, "привет")
        << "the menu's chat keeps its line";
}

TEST_F(MenuEscapeTest, NothingOpenEscapeAsksWhetherToQuit) {
    struct Answer {
        const char* name;
        std::string press;  // "" : Escape
        bool quits;
    };
    const Answer answers[] = {
        {"Escape on the question", "", false},
        {"Нет", "ConfirmDialog/Panel/NoButton", false},
        {"Да", "ConfirmDialog/Panel/YesButton", true},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        Escape();
        ASSERT_EQ(Question(), "Выйти из игры?");
        // Some time with the question open: nothing quits by itself.
        Frames(200);
        EXPECT_FALSE(engine().quitRequested());
        if (a.press.empty())
            Escape();
        else
            Click(a.press);
        Frames(1);
        EXPECT_EQ(engine().quitRequested(), a.quits);
        if (!a.quits) EXPECT_EQ(Question(), "");
    }
}

TEST_F(MenuEscapeTest, TheExitButtonAsksTheSameQuestion) {
    Click("Canvas/ExitButton");
    EXPECT_EQ(Question(), "Выйти из игры?");
    EXPECT_FALSE(engine().quitRequested());
    Click("ConfirmDialog/Panel/YesButton");
    EXPECT_TRUE(engine().quitRequested()) << "the desktop has no interstitial to show";
}

}  // namespace
