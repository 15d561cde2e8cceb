#include "app/GuestProfile.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

#include "account/AppState.h"
#include "account/Config.h"
#include "account/ConfigFB.h"
#include "account/GameVersion.h"
#include "account/User.h"
#include "account/UserFB.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "hangar/NationTabs.h"
#include "hangar/UIscript.h"
#include "hangar/specifications.h"
#include "lobby/LobbyManager.h"
#include "net/RejoinRecord.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/rx/MainThread.h"
#include "shop/GameExit.h"
#include "shop/ShopManager.h"

namespace app {

namespace {
constexpr const char* MAIN_MENU_SCENE = "MainMenu";
}  // namespace

void InstallGuestProfile(engine::Engine& engine, const std::string& name) {
    UserFB guest;
    guest.name = name.empty() ? GUEST_NAME : name;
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
    // The prices and offers of the configuration the embedded service starts with, so that
    // the shop shows what a player would see.
    std::ifstream file(engine.options().assetDir / "config.json");
    std::stringstream text;
    text << file.rdbuf();
    if (auto config = ConfigFB::Parse(text.str()))
        state.RemoteConfig = std::make_shared<Config>(*config);
    else
        engine::Log::Warning("guest: no configuration in the assets; the shop shows no offers");
}

void PlayAsGuestWithoutAccount(engine::Engine& engine, const std::string& name) {
    engine::Engine* e = &engine;
    engine.AddSceneLoadedListener([e, name](engine::Scene& scene) {
        // Before the menu's components start: the lobby shows and searches as this player.
        if (scene.name() != MAIN_MENU_SCENE || AppState::Of(*e).currentUser) return;
        engine::Log::Info("no account: " + name + " plays as a guest (nothing is saved)");
        InstallGuestProfile(*e, name);
    });
}

namespace {

// The tree panels by nation, in the order of the tree panel's tabs; "tree" is the first.
constexpr const char* TREE_PANELS[] = {"tree-ussr", "tree-germany", "tree-usa", "tree-france"};

int TreeNationOf(const std::string& panel) {
    if (panel == "tree") return 0;
    for (int i = 0; i < static_cast<int>(std::size(TREE_PANELS)); ++i)
        if (panel == TREE_PANELS[i]) return i;
    return -1;
}

// The tank tree panel open on a nation's tree, as its tab would show it.
void OpenTree(engine::Scene& scene, UIscript& canvas, int nation) {
    canvas.Shop_Button_Click();
    NationTabs* tabs = scene.FindObjectOfType<NationTabs>();
    if (!tabs) {
        engine::Log::Warning("--panel tree: the menu has no tank trees");
        return;
    }
    tabs->ShowNation(nation);
}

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

bool IsMenuPanelName(const std::string& panel) {
    return panel == "menu" || panel == "settings" || panel == "shop" || panel == "advertisement" || panel == "exchange" ||
           panel == "rejoin" || panel == "result" || panel == "hangar" || panel == "hero" || panel == "spec" ||
           panel == "quit" || panel == "leave" || panel == "chat" || TreeNationOf(panel) >= 0;
}

void OpenPanelOnLoad(engine::Engine& engine, const std::string& panel) {
    if (panel == "result") {
        // The result window of a battle of six just played (a look: the guest is never saved).
        auto roster = std::make_shared<TeamRoster>();
        roster->localNickName = GUEST_NAME;
        roster->players = {{Team::red, TankClass::MT, GUEST_NAME, 0, 412, false, 2, 1130},
                           {Team::red, TankClass::HT, "Борис", 0, 268, false, 1, 740},
                           {Team::red, TankClass::TD, "Бот 101", 0, 35, true, 0, 120},
                           {Team::blue, TankClass::LT, "Анна", 0, 190, false, 1, 560},
                           {Team::blue, TankClass::HT, "Дмитрий", 0, 88, false, 0, 310},
                           {Team::blue, TankClass::MT, "Бот 102", 0, 0, true, 0, 0}};
        roster->myTeamScore = 2;
        roster->otherTeamScore = 1;
        TeamRoster::Last(engine) = roster;
        return;
    }
    if (panel == "rejoin") {
        // The offer of a battle this device dropped out of a moment ago. Only into preferences
        // that are never written (a picture, a headless run): a look, not a seat.
        if (!engine.preferences().File().empty()) {
            engine::Log::Warning("--panel rejoin: only with --screenshot or --headless");
            return;
        }
        RejoinRecord offer;
        offer.room = "room-417";
        offer.nickName = GUEST_NAME;
        offer.seenAtMs = engine.UnixMillis();
        offer.graceMs = 60000;
        offer.Save(engine);
        // No service to ask in a picture: the offer shows as the service's "held" shows it.
        auto done = std::make_shared<bool>(false);
        engine.AddSceneLoadedListener([done](engine::Scene& scene) {
            if (std::exchange(*done, true)) return;
            engine::Engine* e = &scene.engine();
            e->mainThread().Post([e] {
                if (LobbyManager* lobby = e->scene().FindObjectOfType<LobbyManager>()) lobby->ShowRejoinOffer();
            });
        });
        return;
    }
    if (panel == "chat")
        if (const auto& user = AppState::Of(engine).currentUser) user->SetChatOn(true);
    auto done = std::make_shared<bool>(false);
    engine.AddSceneLoadedListener([panel, done](engine::Scene& scene) {
        if (*done) return;
        *done = true;
        UIscript* canvas = scene.FindObjectOfType<UIscript>();
        if (!canvas) {
            engine::Log::Warning("--panel " + panel + ": the scene has no menu canvas");
            return;
        }
        // Questions and the chat open once the scene has started (its canvas is the one
        // that asks), as the player's Escape or Enter would.
        engine::Engine* e = &scene.engine();
        if (panel == "quit" || panel == "leave" || panel == "chat") {
            e->mainThread().Post([e, panel] {
                engine::Scene& now = e->scene();
                if (panel == "quit") {
                    if (GameExit* exit = now.FindObjectOfType<GameExit>()) exit->AskToQuit();
                } else if (panel == "leave") {
                    if (Playground* battle = now.FindObjectOfType<Playground>()) battle->AskToLeave();
                } else if (chatMsg* chat = now.FindObjectOfType<chatMsg>()) {
                    chat->Open();
                }
            });
            return;
        }
        if (panel == "menu") {
            canvas->MenuShow();
        } else if (panel == "settings") {
            canvas->OpenSettings();
        } else if (const int nation = TreeNationOf(panel); nation >= 0) {
            OpenTree(scene, *canvas, nation);
        } else if (panel == "hero") {
            canvas->Rank_Button_Click();
        } else if (panel == "spec") {
            OpenConfirmation(scene);
        } else if (panel == "shop" || panel == "advertisement" || panel == "exchange") {
            engine::GameObject* shop = scene.Find("Canvas/Shop");
            ShopManager* manager = shop ? shop->GetComponent<ShopManager>() : nullptr;
            if (!manager) {
                engine::Log::Warning("--panel " + panel + ": the menu has no shop");
                return;
            }
            shop->SetActive(true);
            if (panel == "exchange") {
                // The first offer pressed: the question before any gold is spent.
                engine::Handle<ShopManager> pressed(manager);
                scene.engine().mainThread().Post([pressed] {
                    if (ShopManager* m = pressed.Get()) m->Silver0Clicked();
                });
            } else if (panel == "advertisement") {
                // Pressed once the shop has started (its start asks for the first load), as a
                // player would: the advertisement shows as soon as it has loaded.
                engine::Handle<ShopManager> pressed(manager);
                scene.engine().mainThread().Post([pressed] {
                    if (ShopManager* m = pressed.Get()) m->GoldAdsClicked();
                });
            }
        }
    });
}

}  // namespace app
