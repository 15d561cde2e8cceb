#pragma once
// The folders where the game keeps what belongs to the user on this device, following the
// XDG base directory rules: settings in $XDG_CONFIG_HOME/tanks (~/.config/tanks), data such as
// the embedded accounts database or a remembered session in $XDG_DATA_HOME/tanks
// (~/.local/share/tanks). Without a home folder both fall back to the temporary folder.

#include <filesystem>

namespace engine {

std::filesystem::path UserConfigDir();
std::filesystem::path UserDataDir();

}  // namespace engine
