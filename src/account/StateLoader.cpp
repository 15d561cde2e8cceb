#include "account/StateLoader.h"

#include "account/AppState.h"

void StateLoader::LoadUser(const UserFB& record) { AppState::SetCurrentUser(record); }

void StateLoader::LoadConfig(const ConfigFB& record) { AppState::RemoteConfig = std::make_shared<Config>(record); }
