/*
 * Keeps the logged-in profile and passes its changes on to two streams. A profile reports to the
 * announcer, the announcer calls back into the state, and the state publishes the current profile.
 * Installing another profile detaches the old one first, so one profile at a time feeds the
 * streams.
 */
#include "account/AppState.h"

#include "platform/database/DeviceId.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/multiplayer/Client.h"

namespace {
constexpr const char* HARDWARE_KEY = "hardware";
}

// What a profile calls when it changes; the profile holds it weakly, so a profile that
// outlives its game (kept by a test or a late answer) announces nothing.
class AppState::Announcer : public UserListener {
public:
    explicit Announcer(AppState& state) : state_(state) {}
    void OnUserChanged() override { state_.NotifyUserChanged(); }
    void OnTankListChanged() override { state_.NotifyTankListChanged(); }

private:
    AppState& state_;
};

AppState::AppState() : announcer_(std::make_shared<Announcer>(*this)) {}
AppState::~AppState() = default;

AppState& AppState::Of(engine::Engine& engine) {
    AppState& state = engine.Context<AppState>();
    state.engine_ = &engine;
    return state;
}

std::string AppState::hardware() {
    // With no engine there are no preferences, so the id is derived on each call and not stored.
    if (!engine_) return database::DeviceId::Derive();
    engine::Preferences& preferences = engine_->preferences();
    if (!preferences.HasKey(HARDWARE_KEY)) preferences.SetString(HARDWARE_KEY, database::DeviceId::Derive());
    return preferences.GetString(HARDWARE_KEY);
}

void AppState::SetHash(std::string fingerprint) {
    hash_ = std::move(fingerprint);
    // Before a login there is no profile to announce; the hash is kept all the same.
    if (currentUser) NotifyUserChanged();
}

void AppState::NotifyUserChanged() { UserChangedSubject.OnNext(currentUser); }

void AppState::NotifyTankListChanged() {
    TankListChangedSubject.OnNext(true);
    UserChangedSubject.OnNext(currentUser);
}

void AppState::SetCurrentUser(const UserFB& record) {
    // The old profile may still be held elsewhere; once detached, its later changes no longer
    // reach these streams.
    if (currentUser) currentUser->SetListener({});
    currentUser = std::make_shared<User>(record);
    currentUser->SetListener(announcer_);
    // The name other players see in rooms.
    if (engine_) {
        if (mp::Client* client = mp::Client::Of(*engine_)) client->SetNickName(currentUser->name);
    }
    NotifyTankListChanged();
}

// Publishes nothing: subscribers are not told that the profile is gone.
void AppState::Reset() {
    if (currentUser) currentUser->SetListener({});
    currentUser.reset();
    RemoteConfig.reset();
    sessionToken.clear();
    hash_.reset();
}
