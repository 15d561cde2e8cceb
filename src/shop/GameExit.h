#pragma once
// The main menu's way out: the button "Выход" and Escape (once no field, panel or dialog takes
// it) ask "Выйти из игры?" in the game's own dialog; "Да" leaves through the shop's exit
// (in the touch build the interstitial advertisement first, then the game quits), "Нет" or
// Escape stays. The interstitial is asked for when the menu opens, so that it can be ready by
// the time the player leaves, whether or not the shop was ever opened.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class ShopManager;

class GameExit : public engine::Component {
public:
    static constexpr const char* QUESTION = "Выйти из игры?";

    // The shop panel whose exit shows the interstitial (it may be closed); none: quit at once.
    engine::Handle<ShopManager> shop;

    // The button "Выход".
    void AskToQuit();
    // "Да": the shop's exit, or quitting at once without a shop.
    void Quit();

    void Start() override;
    void Update() override;
};
