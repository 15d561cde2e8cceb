// The main menu as a player meets it: its panels and their two independent toggles, the
// pop-up menu, the message dialogs, the settings panel with its stored levels and its
// switches, the showcase tank and the links to the browser. Everything is pressed through the
// engine's input on the real "MainMenu" scene.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "hangar/HangarShowcase.h"
#include "hangar/RankController.h"
#include "hangar/SettingPanel.h"
#include "hangar/Vk_button.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemBrowser.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"
#include "ui/DialogBox.h"
#include "ui/Dialogs.h"
#include "ui/MenuStreams.h"

namespace {

// SetUp only boots the engine; each test then calls LogIn and Load itself. That gap lets a test
// boot again, store preferences or swap the browser's opener before the menu scene starts, and
// lets one test run with no menu at all.
class MainMenuTest : public MenuFixture {
protected:
    void SetUp() override { Boot(); }
    // Goes through the real button, so the menu scene must be loaded and the settings closed. The
    // setupFinished check shows that the sliders have their levels before a test reads them. The
    // reference points into the current scene and must not be kept across a Load or Boot.
    SettingPanel& OpenSettings() {
        Click("Canvas/TopBar/SettingsButton");
        Frames(1);
        auto* panel = At("Canvas/Settings").GetComponent<SettingPanel>();
        EXPECT_TRUE(panel && panel->setupFinished);
        return *panel;
    }
    // The mixer works on a 0 to 1 scale while the sliders, streams and preferences use 0 to 100,
    // so a level of 80 is expected here as 0.8.
    float Volume() { return engine::Mixer::Of(engine()).globalVolume(); }
    MenuStreams& Streams() { return MenuStreams::Of(engine()); }
};

// The third press shows the hangar even though the hero way is on screen, because the tree's flag
// is still set from the first press. The fourth clears the hero way's flag the same way, with the
// hangar already showing, so nothing visible changes.
TEST_F(MainMenuTest, TreeAndHeroWayButtonsEachRememberOnlyTheirOwnPanel) {
    LogIn();
    Load("MainMenu");
    struct Step {
        const char* press;
        bool hangar, tree, heroWay;
    };
    // Open the tree, then the hero way over it: the tree button's next press goes back to
    // the hangar (its own flag), and the hero-way button's next press does too.
    const Step steps[] = {
        {"Canvas/BottomBar/TreeButton", false, true, false},
        {"Canvas/BottomBar/HeroWayButton", false, false, true},
        {"Canvas/BottomBar/TreeButton", true, false, false},
        {"Canvas/BottomBar/HeroWayButton", true, false, false},
        {"Canvas/TopBar/Rank", false, false, true},  // the rank badge opens the hero way too
    };
    // All steps run in one loaded scene and each starts from what the last one left, so the rows
    // can't be reordered or run alone.
    for (const Step& s : steps) {
        Click(s.press);
        EXPECT_EQ(Shown("Canvas/Hangar"), s.hangar) << s.press;
        EXPECT_EQ(Shown("Canvas/TankTree"), s.tree) << s.press;
        EXPECT_EQ(Shown("Canvas/HeroWay"), s.heroWay) << s.press;
        EXPECT_FALSE(Shown("Canvas/Result"));
    }
}

TEST_F(MainMenuTest, PopUpMenuPublishesItsVisibility) {
    LogIn();
    Load("MainMenu");
    std::vector<bool> seen;
    // Subscribing delivers the current value at once, which accounts for the leading false in the
    // expected list; the true and the last false come from the two clicks.
    auto sub = Streams().menuVisibleSubject.Subscribe([&](const bool& v) { seen.push_back(v); });
    Click("Canvas/TopBar/MenuButton");
    EXPECT_TRUE(Shown("Canvas/MenuPanel"));
    Click("Canvas/MenuPanel/Panel/CloseButton");
    EXPECT_FALSE(Shown("Canvas/MenuPanel"));
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    // The callback writes to a local vector, while the subject is reached through the fixture's
    // engine, which outlives this body.
    sub.Dispose();
}

TEST_F(MainMenuTest, TwoMessagesLeaveOnlyTheSecondDialog) {
    LogIn();
    Load("MainMenu");
    Dialogs::Of(engine()).ShowMessage("Недостаточно серебра");
    Dialogs::Of(engine()).ShowMessage("Танк куплен");
    // Both messages are requested before any frame runs, so the second has to replace the first
    // even within one frame.
    Frames(1);
    std::vector<DialogBox*> boxes = scene().FindObjectsOfType<DialogBox>();
    // An ASSERT, since boxes[0] is used right below.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->DialgText->text, "Танк куплен");
    EXPECT_EQ(boxes[0]->gameObject().transform().parent(), nullptr)
        << "a dialog lives at the top level";
    // Its button closes it.
    Click(ScreenPoint(*boxes[0]->gameObject().Find("Panel/CloseButton")));
    Frames(1);
    EXPECT_TRUE(scene().FindObjectsOfType<DialogBox>().empty());
}

TEST_F(MainMenuTest, MessageWithoutCanvasIsDropped) {
    // No scene has been loaded since Boot, so there is no menu canvas to hold a dialog. The
    // capture must exist before the call to see what it logs.
    engine::LogCapture log;
    Dialogs::Of(engine()).ShowMessage("никому");
    Frames(1);
    EXPECT_TRUE(scene().FindObjectsOfType<DialogBox>().empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
}

TEST_F(MainMenuTest, FreshDeviceStartsAtHalfAndStoresOnlyWhatThePlayerMoves) {
    LogIn();
    Load("MainMenu");
    // The streams and the volume already hold their values once the scene is loaded, before the
    // settings panel is opened.
    EXPECT_EQ(Streams().musicSubject.Value(), 50);
    EXPECT_EQ(Streams().transparentSubject.Value(), 50);
    EXPECT_FLOAT_EQ(Volume(), 0.5f);
    SettingPanel& panel = OpenSettings();
    EXPECT_EQ(panel.MusicValue(), 50);
    EXPECT_EQ(panel.TransparentValue(), 50);
    EXPECT_EQ(panel.SoundValue(), 50);
    // Loading the levels into the sliders stores nothing.
    EXPECT_FALSE(engine().preferences().HasKey("music"));
    EXPECT_FALSE(engine().preferences().HasKey("transparent"));

    // The player drags the music slider to 80.
    engine::GameObject& slider = At("Canvas/Settings/Panel/Music/Slider");
    // Press, move and release each get their own frame, so the slider sees a drag; Click would do
    // it all in one. The press lands at the middle, where a level of 50 already sits, and 0.8 of
    // the width then gives 80.
    engine().input().SetPointer(ScreenPoint(slider, 0.5f));
    engine().input().SetKey(engine::Key::MouseLeft, true);
    Frames(1);
    engine().input().SetPointer(ScreenPoint(slider, 0.8f));
    Frames(1);
    engine().input().SetKey(engine::Key::MouseLeft, false);
    Frames(1);
    EXPECT_EQ(panel.MusicValue(), 80);
    // The fallback of -1 is no valid level, so a missing key can't pass for a stored one.
    EXPECT_EQ(engine().preferences().GetFloat("music", -1), 80);
    // Moving one slider stores both levels: transparency was never touched, yet its current 50 is
    // now written.
    EXPECT_EQ(engine().preferences().GetFloat("transparent", -1), 50);
    EXPECT_FLOAT_EQ(Volume(), 0.8f);
    EXPECT_EQ(Streams().musicSubject.Value(), 80);
    // The sound slider is neither loaded nor stored.
    EXPECT_FALSE(engine().preferences().HasKey("sound"));
}

TEST_F(MainMenuTest, StoredLevelsThatAreNotLevelsGiveTheDefaults) {
    struct Case {
        const char* what;
        // A plain function pointer, so the rows can't capture anything: they take the preferences
        // as an argument, because each case boots a new engine with its own.
        void (*store)(engine::Preferences&);
        float music;
    };
    // NaN has its own row because every ordered comparison with it is false: a check written as
    // "below 0 or above 100" would let it through.
    const Case cases[] = {
        {"a word", [](engine::Preferences& p) { p.SetString("music", "громко"); }, 50},
        {"above 100", [](engine::Preferences& p) { p.SetFloat("music", 150); }, 50},
        {"below 0", [](engine::Preferences& p) { p.SetFloat("music", -5); }, 50},
        {"not a number", [](engine::Preferences& p) { p.SetFloat("music", NAN); }, 50},
        {"a level", [](engine::Preferences& p) { p.SetFloat("music", 35); }, 35},
    };
    for (const Case& c : cases) {
        // A new engine per case, so no stored level leaks into the next one.
        Boot();
        // Stored before Load, because the levels are expected in the streams as soon as the menu
        // is up.
        c.store(engine().preferences());
        // A valid level other than the default 50: it shows that a rejected music level doesn't
        // reset its neighbour.
        engine().preferences().SetFloat("transparent", 20);
        LogIn();
        Load("MainMenu");
        EXPECT_EQ(Streams().musicSubject.Value(), c.music) << c.what;
        // The stored 35 becomes a volume of 0.35, and a rejected value becomes 0.5.
        EXPECT_FLOAT_EQ(Volume(), c.music / 100) << c.what;
        EXPECT_EQ(Streams().transparentSubject.Value(), 20) << c.what;
        SettingPanel& panel = OpenSettings();
        EXPECT_EQ(panel.MusicValue(), c.music) << c.what;
        EXPECT_EQ(panel.TransparentValue(), 20) << c.what;
    }
}

TEST_F(MainMenuTest, SwitchesChangeTheProfileInPlace) {
    // This pointer is the current profile itself, not a copy, so the switches' changes can be read
    // through it without fetching the user again.
    auto user = LogIn(/*chatOn=*/false, /*isSecondControl=*/true);
    Load("MainMenu");
    int announced = 0;
    // Subscribed after LogIn, so installing the profile isn't counted. The final count of 0 also
    // relies on this subject sending nothing on subscription, unlike the menu's visibility.
    auto sub =
        AppState::Of(engine()).UserChangedSubject.Subscribe([&](const auto&) { ++announced; });
    OpenSettings();
    // Off the touch build the scheme switch is hidden, and still shows the user's scheme.
    EXPECT_FALSE(Shown("Canvas/Settings/Panel/ControlScheme"));
    auto* scheme = scene().Find("Canvas/Settings/Panel/ControlScheme");
    // The marks are read with activeSelf because their parent is hidden: Shown looks at the whole
    // hierarchy and would give false for both.
    EXPECT_TRUE(scheme->Find("Off/Mark")->activeSelf());
    EXPECT_FALSE(scheme->Find("On/Mark")->activeSelf());
    EXPECT_TRUE(user->IsSecondControl());
    EXPECT_TRUE(Shown("Canvas/Settings/Panel/Chat/Off/Mark"));

    Click("Canvas/Settings/Panel/Chat/On");
    EXPECT_TRUE(user->ChatOn());
    EXPECT_TRUE(Shown("Canvas/Settings/Panel/Chat/On/Mark"));
    EXPECT_FALSE(Shown("Canvas/Settings/Panel/Chat/Off/Mark"));
    Click("Canvas/Settings/Panel/CloseButton");
    EXPECT_FALSE(Shown("Canvas/Settings"));
    // Stored with the next save, not announced.
    EXPECT_EQ(announced, 0);
    sub.Dispose();
}

TEST_F(MainMenuTest, TouchBuildShowsTheSchemeSwitch) {
    // Replaces the desktop engine made by SetUp. It has to come before LogIn, since the profile is
    // installed into the engine's own state.
    Boot(/*touch=*/true);
    auto user = LogIn(false, false);
    Load("MainMenu");
    OpenSettings();
    EXPECT_TRUE(Shown("Canvas/Settings/Panel/ControlScheme"));
    // The switch reads inversely: Off selects the second control scheme and On the first. The user
    // starts on the first, so Off is pressed first to make a real change.
    Click("Canvas/Settings/Panel/ControlScheme/Off");
    EXPECT_TRUE(user->IsSecondControl());
    Click("Canvas/Settings/Panel/ControlScheme/On");
    EXPECT_FALSE(user->IsSecondControl());
    EXPECT_FALSE(Shown("Canvas/Hint")) << "no keyboard hint on a phone";
}

TEST_F(MainMenuTest, HangarShowsTheSelectedTankAsAShowcaseAndThePurse) {
    LogIn();
    Load("MainMenu");
    auto* showcase = scene().FindObjectOfType<HangarShowcase>();
    ASSERT_NE(showcase, nullptr);
    ASSERT_TRUE(showcase->shown);
    auto* tank = showcase->shown->GetComponent<TankController>();
    EXPECT_FALSE(tank->isPlaygroundTank);
    EXPECT_EQ(showcase->shownTank(), AppState::Of(engine()).currentUser->SelectedTank());
    EXPECT_EQ(tank->Health, tank->MaxHealth) << "the showcase still initialises its state";
    EXPECT_EQ(tank->TankUI.Get(), nullptr) << "no overhead display";
    const engine::Vector3 before = tank->transform().position();
    // 30 frames of 0.02 s are 0.6 s of game time, in which a showcase tank must not move at all.
    Frames(30);
    EXPECT_EQ(tank->transform().position(), before);
    EXPECT_EQ(At("Canvas/Hangar/TankName").GetComponent<engine::Text>()->text,
              TankClassGlyph(tank->TankType) + " " + tank->TankName);

    EXPECT_EQ(At("Canvas/TopBar/NickName").GetComponent<engine::Text>()->text, "Игрок");
    EXPECT_EQ(At("Canvas/TopBar/Gold/GoldText").GetComponent<engine::Text>()->text, "120");
    EXPECT_EQ(At("Canvas/TopBar/Silver/SilverText").GetComponent<engine::Text>()->text, "4500");
    // The lobby shows the cups against the next rank's threshold.
    EXPECT_EQ(At("Canvas/TopBar/Rank/CupsText").GetComponent<engine::Text>()->text.rfind("30/", 0), 0u);
    // 4500 + 500 = 5000: the label follows the profile after a frame, without the scene being
    // loaded again.
    AppState::Of(engine()).currentUser->AddSilver(500);
    Frames(1);
    EXPECT_EQ(At("Canvas/TopBar/Silver/SilverText").GetComponent<engine::Text>()->text, "5000");

    auto* ranks = scene().FindObjectOfType<RankController>();
    ASSERT_NE(ranks, nullptr);
    // Twelve entries make 0 to 11 the valid indexes, so 12 and -1 below are the first values
    // outside either end and give null.
    ASSERT_EQ(ranks->ranks.size(), 12u);
    EXPECT_EQ(ranks->GetRankSprite(3)->path(), "Ranks/Ранг-3");
    EXPECT_EQ(ranks->GetRankSprite(12), nullptr);
    EXPECT_EQ(ranks->GetRankSprite(-1), nullptr);
}

// While the main button searches for a battle the shop's button is away; "ОТМЕНА" brings it
// back.
TEST_F(MainMenuTest, TheShopButtonIsHiddenWhileABattleIsSearchedFor) {
    LogIn();
    Load("MainMenu");
    ASSERT_TRUE(Shown("Canvas/BottomBar/ShopButton"));
    Click("Canvas/BattleButton");
    EXPECT_EQ(At("Canvas/BattleButton/Text").GetComponent<engine::Text>()->text, "ОТМЕНА");
    EXPECT_FALSE(Shown("Canvas/BottomBar/ShopButton"));
    // The button must stay hidden over further frames, not just in the one after the click.
    Frames(5);
    EXPECT_FALSE(Shown("Canvas/BottomBar/ShopButton"));
    Click("Canvas/BattleButton");
    EXPECT_EQ(At("Canvas/BattleButton/Text").GetComponent<engine::Text>()->text, "В БОЙ!");
    EXPECT_TRUE(Shown("Canvas/BottomBar/ShopButton"));
}

TEST_F(MainMenuTest, LinksOpenOnlyWebAddressesInTheBrowser) {
    std::vector<std::string> opened;
    // Records each address and reports success, so no real browser starts during the test.
    engine::SystemBrowser::Of(engine()).SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogIn();
    // The group page is the deployment's: without one in the configuration there is no button.
    Load("MainMenu");
    Click("Canvas/TopBar/MenuButton");
    EXPECT_FALSE(Shown("Canvas/MenuPanel/Panel/GroupButton"));
    auto config = std::make_shared<Config>();
    config->groupPageUrl = "https://example.org/our-group";
    AppState::Of(engine()).RemoteConfig = config;
    // The scene is loaded again because the button's presence is checked on a menu started with
    // the new configuration.
    Load("MainMenu");
    Click("Canvas/TopBar/MenuButton");
    Click("Canvas/MenuPanel/Panel/GroupButton");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/our-group"});

    auto& vk = scene().CreateObject("Vk").AddComponent<Vk_button>();
    // Each row breaks one rule: a scheme other than http or https, an empty host, a space or line
    // break inside, an empty string, or text before the scheme.
    const char* refused[] = {"javascript:alert(1)",
                             "file:///etc/passwd",
                             "ftp://example.org/",
                             "https://",
                             "http:///path",
                             "https://example.org/a b",
                             "https://example.org/\n--help",
                             "",
                             "xdg-open https://example.org"};
    for (const char* url : refused) {
        // A capture per address, so the count of one warning belongs to that address alone.
        engine::LogCapture log;
        vk.URL = url;
        vk.Open();
        EXPECT_EQ(opened.size(), 1u) << url;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << url;
    }
    // A bare host is enough and the scheme may be in capitals; the address is handed on exactly as
    // written.
    for (const char* url : {"http://example.org", "HTTPS://example.org/group?id=1"}) {
        vk.URL = url;
        vk.Open();
        EXPECT_EQ(opened.back(), url);
    }
}

// The opener is started without a shell: an address full of shell syntax reaches it as one
// argument and runs nothing.
TEST(SystemBrowserTest, TheAddressReachesTheOpenerAsOneArgument) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tanks-browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path opener = dir / "opener", args = dir / "args", pwned = dir / "pwned";
    {
        // The inner block closes the script before it is started: its text must be flushed, and
        // Linux refuses to execute a file still open for writing.
        std::ofstream script(opener);
        // printf repeats its format for each argument, so every argument ends in "|": one argument
        // gives "url|", while a split address would show extra bars.
        script << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << args.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // If a shell evaluated this, it would create the pwned file. ${IFS} stands in for a space,
    // which the address check would refuse.
    const std::string url = "https://example.org/$(touch${IFS}" + pwned.string() + ");`id`|x&y";
    // The address passes the check, so only the way the opener is started keeps its syntax from
    // running.
    ASSERT_TRUE(engine::SystemBrowser::IsWebAddress(url));
    const int pid = engine::SystemBrowser::Spawn(opener.string(), url);
    ASSERT_GT(pid, 0);
    int status = 0;
    // The script must have finished before its output file is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(args);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, url + "|");
    EXPECT_FALSE(std::filesystem::exists(pwned));
    // A program that can't be started is reported to the caller as -1, not as the id of a child
    // that then fails.
    EXPECT_EQ(engine::SystemBrowser::Spawn((dir / "missing").string(), url), -1);
    std::filesystem::remove_all(dir);
}

}  // namespace
