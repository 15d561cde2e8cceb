#pragma once
// Installs freshly loaded records into AppState: the configuration first, then the user.

#include "account/ConfigFB.h"
#include "account/UserFB.h"

class AppState;

class StateLoader {
public:
    static void LoadUser(AppState& state, const UserFB& record);
    static void LoadConfig(AppState& state, const ConfigFB& record);
};
