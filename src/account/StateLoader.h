#pragma once
// Installs freshly loaded records into AppState: the configuration first, then the user.

#include "account/ConfigFB.h"
#include "account/UserFB.h"

class StateLoader {
public:
    static void LoadUser(const UserFB& record);
    static void LoadConfig(const ConfigFB& record);
};
