#pragma once
// Playing without an account (`--guest`, or a game started past the login that reaches the
// menu): a local guest profile that is never saved (it has no session with the accounts
// service); and, for looking at the menu (`--panel`), a panel of the menu canvas opened as the
// first scene loads.

#include <string>

namespace engine {
class Engine;
}

namespace app {

inline constexpr const char* GUEST_NAME = "Гость";

// Installs a guest as the engine's current user, with the configuration of the assets.
void InstallGuestProfile(engine::Engine& engine, const std::string& name = GUEST_NAME);
// A game without an account (started into a map, a duel window, a spectator) that reaches the
// main menu plays on there as a guest under its session's name: the menu has a name, the
// configuration's maps and a working search, and nothing of it is saved.
void PlayAsGuestWithoutAccount(engine::Engine& engine, const std::string& name);
// The panels --panel opens: "menu" (the pop-up menu), "settings", "shop", "advertisement" (the
// shop with its advertisement button pressed), "hangar" (the menu as it starts), "tree" (the
// tank trees on the USSR's; "tree-ussr", "tree-germany", "tree-usa", "tree-france" on that
// nation's), "hero" (the hero way) and "spec" (the confirmation window with the selected
// tank's figures).
bool IsMenuPanelName(const std::string& panel);
// Opens that panel of the menu canvas once the next scene has loaded.
void OpenPanelOnLoad(engine::Engine& engine, const std::string& panel);

}  // namespace app
