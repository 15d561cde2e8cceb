#include "app/GuestProfile.h"

#include <memory>

#include "account/AppState.h"
#include "account/GameVersion.h"
#include "account/UserFB.h"
#include "hangar/UIscript.h"
#include "hangar/specifications.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"

namespace app {

void InstallGuestProfile(engine::Engine& engine) {
    UserFB guest;
    guest.name = GUEST_NAME;
    guest._gold = 500;
    guest._silver = 12500;
    guest._cups = 340;
    guest._maxCupsCount = 340;  // the hero way's steps up to here were granted long ago
    guest.chatOn = true;
    guest.version = GAME_VERSION;
    AppState& state = AppState::Of(engine);
    // No session: the gateway never saves a profile without one.
    state.sessionToken.clear();
    state.SetCurrentUser(guest);
}

bool IsMenuPanelName(const std::string& panel) {
    return panel == "menu" || panel == "settings" || panel == "hangar" || panel == "tree" || panel == "hero" ||
           panel == "spec";
}

namespace {

// The confirmation window with the selected tank, as a purchase would open it (confirming does
// nothing).
void OpenConfirmation(engine::Scene& scene) {
    for (specifications* panel : scene.FindObjectsOfType<specifications>()) {
        if (!panel->btn_OK) continue;
        const auto& user = AppState::Of(scene.engine()).currentUser;
        if (auto t = scene.engine().resources().TryLoadTemplate(user ? user->SelectedTank() : "T-50"))
            panel->OpenWithAction(*t, [] {}, true);
        return;
    }
    engine::Log::Warning("--panel spec: the scene has no confirmation window");
}

}  // namespace

void OpenPanelOnLoad(engine::Engine& engine, const std::string& panel) {
    auto done = std::make_shared<bool>(false);
    engine.AddSceneLoadedListener([panel, done](engine::Scene& scene) {
        if (*done) return;
        *done = true;
        UIscript* canvas = scene.FindObjectOfType<UIscript>();
        if (!canvas) {
            engine::Log::Warning("--panel " + panel + ": the scene has no menu canvas");
            return;
        }
        if (panel == "menu")
            canvas->MenuShow();
        else if (panel == "settings")
            canvas->OpenSettings();
        else if (panel == "tree")
            canvas->Shop_Button_Click();
        else if (panel == "hero")
            canvas->Rank_Button_Click();
        else if (panel == "spec")
            OpenConfirmation(scene);
    });
}

}  // namespace app
