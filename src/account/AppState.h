#pragma once
// State of one game that outlives its scenes: the logged-in profile, the remote configuration,
// the session, the device id, the build fingerprint and the two change streams that views and
// the database gateway listen to. Each engine has its own (AppState::Of), so several games in
// one process (a bot host) never share a player. Main thread only (database answers are moved
// to the engine's main thread first).

#include <memory>
#include <optional>
#include <string>

#include "account/Config.h"
#include "account/User.h"
#include "account/UserFB.h"
#include "platform/rx/Subject.h"

namespace engine {
class Engine;
}

class AppState {
public:
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // The engine's own state, made on first use.
    static AppState& Of(engine::Engine& engine);

    std::shared_ptr<User> currentUser;    // null until a login succeeds
    std::shared_ptr<Config> RemoteConfig;  // null until a login loaded it
    rx::Subject<std::shared_ptr<User>> UserChangedSubject;
    rx::Subject<bool> TankListChangedSubject;

    // The session the accounts service gave the current user at login; the gateway saves the
    // profile with it. Never written to the log.
    std::string sessionToken;
    // The player asked to play as another ("Сменить игрока"): the login scene ends the session
    // it remembers and shows an empty password instead of logging in with it.
    bool switchingPlayer = false;

    // The device id: the engine's stored preference "hardware", stored on the first read (an
    // id derived from the machine id for this game).
    std::string hardware();

    // The build fingerprint of the anti-cheat guard; none until it is computed (this build has
    // no guard, so it stays none unless SetHash is called).
    std::optional<std::string> hash() const { return hash_; }
    // Stores the fingerprint once computed and announces the profile, so the next save
    // carries it in `security.hash`.
    void SetHash(std::string fingerprint);

    void NotifyUserChanged();
    // TankListChangedSubject first, then UserChangedSubject.
    void NotifyTankListChanged();
    // Installs a profile made from the record (its changes are announced on this state's
    // streams), hands its name to the engine's multiplayer client as the player's nick name,
    // then announces the tank list.
    void SetCurrentUser(const UserFB& record);

    // Back to the state before any login.
    void Reset();

private:
    class Announcer;

    engine::Engine* engine_ = nullptr;  // set by Of; null for a state made alone (tests)
    std::shared_ptr<Announcer> announcer_;
    std::optional<std::string> hash_;
};
