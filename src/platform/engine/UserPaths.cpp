/*
 * Picks the user's folders from the environment and only builds the paths, without creating
 * anything.
 */
#include "platform/engine/UserPaths.h"

#include <cstdlib>

namespace engine {
namespace {

std::filesystem::path Base(const char* variable, const char* homeRelative) {
    // An empty variable counts as unset, and so does an empty HOME below.
    if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / homeRelative;
    return std::filesystem::temp_directory_path();
}

}  // namespace

std::filesystem::path UserConfigDir() { return Base("XDG_CONFIG_HOME", ".config") / "tanks"; }
std::filesystem::path UserDataDir() { return Base("XDG_DATA_HOME", ".local/share") / "tanks"; }

}  // namespace engine
