/*
 * Hands loaded records to AppState: the configuration as a freshly built shared Config, the user
 * through SetCurrentUser.
 */
#include "account/StateLoader.h"

#include "account/AppState.h"

void StateLoader::LoadUser(AppState& state, const UserFB& record) { state.SetCurrentUser(record); }

void StateLoader::LoadConfig(AppState& state, const ConfigFB& record) {
    state.RemoteConfig = std::make_shared<Config>(record);
}
