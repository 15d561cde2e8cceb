#include "account/AppState.h"

#include "platform/database/DeviceId.h"
#include "platform/engine/Preferences.h"
#include "platform/multiplayer/Client.h"

namespace {
constexpr const char* HARDWARE_KEY = "hardware";
}

std::string AppState::hardware() {
    if (!preferences_) return database::DeviceId::Derive();
    if (!preferences_->HasKey(HARDWARE_KEY)) preferences_->SetString(HARDWARE_KEY, database::DeviceId::Derive());
    return preferences_->GetString(HARDWARE_KEY);
}

void AppState::SetHash(std::string fingerprint) {
    hash_ = std::move(fingerprint);
    if (currentUser) NotifyUserChanged();
}

void AppState::NotifyUserChanged() { UserChangedSubject.OnNext(currentUser); }

void AppState::NotifyTankListChanged() {
    TankListChangedSubject.OnNext(true);
    UserChangedSubject.OnNext(currentUser);
}

void AppState::SetCurrentUser(const UserFB& record) {
    currentUser = std::make_shared<User>(record);
    // The name other players see in rooms.
    if (mp::Client* client = mp::Client::Current()) client->SetNickName(currentUser->name);
    NotifyTankListChanged();
}

void AppState::Reset() {
    currentUser.reset();
    RemoteConfig.reset();
    sessionToken.clear();
    hash_.reset();
}
