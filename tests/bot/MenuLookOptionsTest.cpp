// `tanks --scene MainMenu --guest --panel menu|settings|shop|tree|hero|spec --screenshot FILE`: a look at the menu
// with a local guest profile (no session, so the gateway never saves it) and a panel open.

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "app/CommandLine.h"
#include "app/GuestProfile.h"
#include "hangar/NationTabs.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace {

TEST(MenuLookOptions, GuestAndPanelAreParsed) {
    std::string error;
    auto look =
        app::ParseCommandLine({"--scene", "MainMenu", "--guest", "--panel", "settings"}, error);
    ASSERT_TRUE(look) << error;
    EXPECT_TRUE(look->guest);
    EXPECT_EQ(look->panel, "settings");
    for (const char* bad : {"Shop", "", "Settings", "Tree", "tree-", "tree-italy", "trees"}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine({"--panel", bad}, error)) << bad;
        EXPECT_NE(error.find("--panel"), std::string::npos) << bad;
    }
    EXPECT_FALSE(app::ParseCommandLine({"--panel"}, error));
}

TEST(MenuLookOptions, GuestOpensTheMenuWithThePanelAndNoSession) {
    for (const char* panel : {"menu", "settings", "shop"}) {
        engine::EngineOptions o;
        o.headless = true;
        engine::Engine e(o);
        app::InstallGuestProfile(e);
        app::OpenPanelOnLoad(e, panel);
        ASSERT_TRUE(e.LoadSceneNow("MainMenu"));
        e.RunFrames(2, 0.02f);
        const AppState& state = AppState::Of(e);
        ASSERT_TRUE(state.currentUser);
        EXPECT_EQ(state.currentUser->name, app::GUEST_NAME);
        EXPECT_TRUE(state.sessionToken.empty());
        EXPECT_EQ(e.scene().Find("Canvas/MenuPanel")->activeSelf(), std::string(panel) == "menu")
            << panel;
        EXPECT_EQ(e.scene().Find("Canvas/Settings")->activeSelf(), std::string(panel) == "settings")
            << panel;
        EXPECT_EQ(e.scene().Find("Canvas/Shop")->activeSelf(), std::string(panel) == "shop") << panel;
        // The guest sees the offers of the configuration the embedded service starts with.
        ASSERT_TRUE(state.RemoteConfig);
        EXPECT_EQ(state.RemoteConfig->Price.silver_exchange.size(), 4u);
    }
}

// The hangar's panels: each opens alone, and a tree panel on the nation it names.
TEST(MenuLookOptions, GuestOpensTheHangarsPanels) {
    struct Case {
        const char* panel;
        const char* shown;  // the object the panel shows; null: the hangar as the menu starts
        int nation;         // the tree shown, -1: no tree panel
    };
    const Case cases[] = {{"hangar", nullptr, -1},      {"tree", "TreeCanvas", 0},
                          {"tree-ussr", "TreeCanvas", 0}, {"tree-germany", "TreeCanvas", 1},
                          {"tree-usa", "TreeCanvas", 2},  {"tree-france", "TreeCanvas", 3},
                          {"hero", "HeroCanvas", -1},     {"spec", "ConfirmCanvas/Window", -1}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(app::ParseCommandLine({"--panel", c.panel}, error)) << c.panel << ": " << error;
        engine::EngineOptions o;
        o.headless = true;
        engine::Engine e(o);
        app::InstallGuestProfile(e);
        app::OpenPanelOnLoad(e, c.panel);
        ASSERT_TRUE(e.LoadSceneNow("MainMenu"));
        e.RunFrames(2, 0.02f);
        for (const char* panel : {"TreeCanvas", "HeroCanvas", "ConfirmCanvas/Window"})
            EXPECT_EQ(e.scene().Find(panel)->activeSelf(), c.shown && std::string(c.shown) == panel)
                << c.panel << ": " << panel;
        EXPECT_EQ(e.scene().Find("Canvas/Hangar")->activeSelf(), c.nation < 0 && std::string(c.panel) != "hero")
            << c.panel;
        if (c.nation < 0) continue;
        const NationTabs* tabs = e.scene().FindObjectOfType<NationTabs>();
        ASSERT_TRUE(tabs) << c.panel;
        EXPECT_EQ(tabs->shown, c.nation) << c.panel;
        for (int i = 0; i < static_cast<int>(tabs->trees.size()); ++i)
            EXPECT_EQ(tabs->trees[i]->activeSelf(), i == c.nation) << c.panel << " tree " << i;
    }
}

}  // namespace
