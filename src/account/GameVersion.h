#pragma once
// The version number of this build: compared with the configuration's `version` at login
// (AuthManager::gameVersion) and written into every stored user record.
constexpr int GAME_VERSION = 19;
