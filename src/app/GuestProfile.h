#pragma once
// For looking at the menu without an account (`--guest`, `--panel`): a local guest profile
// that is never saved (it has no session with the accounts service), and a panel of the menu
// canvas opened as the first scene loads.

#include <string>

namespace engine {
class Engine;
}

namespace app {

inline constexpr const char* GUEST_NAME = "Гость";

// Installs the guest as the engine's current user, with the configuration of the assets.
void InstallGuestProfile(engine::Engine& engine);
// The panels --panel opens: "menu" (the pop-up menu), "settings", "shop", "advertisement" (the
// shop with its advertisement button pressed), "hangar" (the menu as it starts), "tree" (the
// tank trees on the USSR's; "tree-ussr", "tree-germany", "tree-usa", "tree-france" on that
// nation's), "hero" (the hero way) and "spec" (the confirmation window with the selected
// tank's figures).
bool IsMenuPanelName(const std::string& panel);
// Opens that panel of the menu canvas once the next scene has loaded.
void OpenPanelOnLoad(engine::Engine& engine, const std::string& panel);

}  // namespace app
