// `tanks --scene MainMenu --guest --panel menu|settings|shop --screenshot FILE`: a look at the menu
// with a local guest profile (no session, so the gateway never saves it) and a panel open.

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "app/CommandLine.h"
#include "app/GuestProfile.h"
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
    for (const char* bad : {"Shop", "", "Settings", "tree"}) {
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

}  // namespace
