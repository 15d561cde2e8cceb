#pragma once
// The menu canvas: it switches the main menu between the hangar, the tank tree, the hero way
// and the battle result, opens the pop-up menu and the settings, and shows the game's message
// dialogs (it is the scene's Dialogs canvas). The battle canvas carries it too, with the two
// on-screen sticks, which it registers with the engine's stick registry when it starts; there
// the panels are absent and their buttons do nothing.
//
// The tree and hero-way buttons each remember only their own panel (Hangar_tree, Hangar_Hero):
// after opening the tree and then the hero way, the tree button's first press returns to the
// hangar.
//
// The shop (`Shop`, switched by its own button) takes the hangar's place too: while it is open
// the hangar, the tree and the hero way are closed, and opening the tree or the hero way
// closes it (a MenuOverlay on the shop reports it opening and closing).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class UIscript : public engine::Component {
public:
    static constexpr const char* AUTHORIZATION_SCENE = "Authorization";

    engine::Handle<engine::Text> NickName;
    engine::Handle<engine::GameObject> Hangar, Tank_tree, Result, Hero_way;
    engine::Handle<engine::GameObject> MenuPanel;
    engine::Handle<engine::GameObject> JoyStickLeft, JoyStickRight;  // battle only
    engine::Handle<engine::GameObject> obj;                          // the dialog shown now
    bool Hangar_tree = false;
    bool Hangar_Hero = false;
    engine::Handle<engine::GameObject> Settings;
    engine::Handle<engine::GameObject> Shop;

    void Rank_Button_Click();
    void Shop_Button_Click();
    void OpenSettings();
    void ShowResult();
    // Closes the dialog shown (if any) and opens the text in a new one from the "Dialog"
    // template, at the top level of the scene: one dialog at a time.
    void ShowDialog(const std::string& text);
    // Back to the login scene, to play as another player: the remembered session is ended
    // there, so the password is asked again.
    void ChangeUser();
    void MenuShow();
    void MenuHide();
    // The shop has opened (closes the hangar, the tree and the hero way) or closed (the
    // hangar is back).
    void ShopShown(bool shown);

    void Start() override;
    void OnDestroy() override;

private:
    void SetMenuVisible(bool visible);
};

// Tells the menu canvas when this panel opens and closes (UIscript::ShopShown).
class MenuOverlay : public engine::Component {
public:
    engine::Handle<UIscript> menu;

    void OnEnable() override;
    void OnDisable() override;
};
