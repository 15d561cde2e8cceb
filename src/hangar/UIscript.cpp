/*
 * Switches the menu's panels by activating one and deactivating the others, with two flags
 * remembering whether the tree and the hero way were opened by their buttons. MenuOverlay feeds
 * the shop's opening and closing back into ShopShown, which resets those flags. Start connects the
 * canvas to the engine-wide services: dialogs, sticks, the current user and the menu stream.
 */
#include "hangar/UIscript.h"

#include "account/AppState.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "tank/Joysticks.h"
#include "tank/TouchStick.h"
#include "ui/DialogHost.h"
#include "ui/Dialogs.h"
#include "ui/MenuStreams.h"

// `obj` is not registered because it is run-time state: the dialog currently on screen.
TANKS_COMPONENT(UIscript) {
    fields.Add("NickName", &UIscript::NickName);
    fields.Add("Hangar", &UIscript::Hangar);
    fields.Add("Tank_tree", &UIscript::Tank_tree);
    fields.Add("Result", &UIscript::Result);
    fields.Add("Hero_way", &UIscript::Hero_way);
    fields.Add("MenuPanel", &UIscript::MenuPanel);
    fields.Add("JoyStickLeft", &UIscript::JoyStickLeft);
    fields.Add("JoyStickRight", &UIscript::JoyStickRight);
    fields.Add("Hangar_tree", &UIscript::Hangar_tree);
    fields.Add("Hangar_Hero", &UIscript::Hangar_Hero);
    fields.Add("Settings", &UIscript::Settings);
    fields.Add("Shop", &UIscript::Shop);
}

TANKS_COMPONENT(MenuOverlay) {
    fields.Add("menu", &MenuOverlay::menu);
}

TANKS_OPERATIONS(UIscript) {
    ops.Add("Rank_Button_Click", &UIscript::Rank_Button_Click);
    ops.Add("Shop_Button_Click", &UIscript::Shop_Button_Click);
    ops.Add("OpenSettings", &UIscript::OpenSettings);
    ops.Add("ShowResult", &UIscript::ShowResult);
    ops.Add("ShowDialog", &UIscript::ShowDialog);
    ops.Add("ChangeUser", &UIscript::ChangeUser);
    ops.Add("MenuShow", &UIscript::MenuShow);
    ops.Add("MenuHide", &UIscript::MenuHide);
}

namespace {

// An empty handle is ignored, which lets a canvas without some of the panels share the same code.
void Show(engine::Handle<engine::GameObject>& panel, bool visible) {
    if (panel) panel->SetActive(visible);
}

TouchStick* StickOn(engine::Handle<engine::GameObject>& object) {
    return object ? object->GetComponent<TouchStick>() : nullptr;
}

}  // namespace

void UIscript::Start() {
    Dialogs::Of(engine()).RegisterCanvas(*this,
                                         [this](const std::string& text) { ShowDialog(text); });
    // Both control schemes read the same two sticks.
    Joysticks& sticks = Joysticks::Of(engine());
    if (TouchStick* left = StickOn(JoyStickLeft)) sticks.RegisterLeft(left);
    if (TouchStick* right = StickOn(JoyStickRight)) sticks.RegisterRight(right);
    if (NickName)
        if (const auto& user = AppState::Of(engine()).currentUser) NickName->text = user->name;
    // The stream follows this scene's menu, whatever the last scene left open.
    SetMenuVisible(MenuPanel && MenuPanel->activeSelf());
}

void UIscript::OnDestroy() {
    // The dialog sits at the top level of the scene, not under this canvas, so it has to be
    // destroyed explicitly.
    if (obj) scene().Destroy(obj.Get());
}

void UIscript::Rank_Button_Click() {
    if (!Hangar || !Hero_way) return;
    // Closing the shop can call ShopShown(false), which shows the hangar. It therefore comes
    // first, so that the lines below decide what stays visible; done last, it could bring the
    // hangar back beside the hero way.
    Show(Shop, false);
    const bool open = !Hangar_Hero;
    Show(Hangar, !open);
    Show(Result, false);
    Show(Tank_tree, false);
    Show(Hero_way, open);
    Hangar_Hero = open;
}

// Toggles the tank tree; the Shop panel is only closed here. The order matters for the same reason
// as in Rank_Button_Click.
void UIscript::Shop_Button_Click() {
    if (!Hangar || !Tank_tree) return;
    Show(Shop, false);
    const bool open = !Hangar_tree;
    Show(Hangar, !open);
    Show(Result, false);
    Show(Hero_way, false);
    Show(Tank_tree, open);
    Hangar_tree = open;
}

void UIscript::OpenSettings() {
    Show(Settings, true);
}

void UIscript::ShowResult() {
    // Without a result panel the hangar stays, rather than being hidden with nothing in its place.
    if (!Result) return;
    Show(Result, true);
    Show(Hangar, false);
    Show(Tank_tree, false);
}

void UIscript::ShowDialog(const std::string& text) {
    DialogHost::Replace(*this, obj, text);
}

void UIscript::ChangeUser() {
    // Set before the scene change is requested, so the login scene finds it already raised.
    AppState::Of(engine()).switchingPlayer = true;
    engine().LoadScene(AUTHORIZATION_SCENE);
}

void UIscript::MenuShow() {
    SetMenuVisible(true);
}
void UIscript::MenuHide() {
    SetMenuVisible(false);
}

// The one place that switches the menu panel, so the panel and the stream stay in step. The value
// is published even when it has not changed.
void UIscript::SetMenuVisible(bool visible) {
    Show(MenuPanel, visible);
    MenuStreams::Of(engine()).menuVisibleSubject.OnNext(visible);
}

void UIscript::ShopShown(bool shown) {
    if (shown) {
        Show(Tank_tree, false);
        Show(Hero_way, false);
        // Both panels are now closed, so the next press of either button must open its panel
        // instead of returning to the hangar.
        Hangar_tree = Hangar_Hero = false;
    }
    Show(Hangar, !shown);
}

void MenuOverlay::OnEnable() {
    if (UIscript* canvas = menu.Get()) canvas->ShopShown(true);
}

void MenuOverlay::OnDisable() {
    if (UIscript* canvas = menu.Get()) canvas->ShopShown(false);
}
