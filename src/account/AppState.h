#pragma once
// Process-wide state that outlives scenes: the logged-in profile, the remote configuration,
// the device id, the build fingerprint and the two change streams that views and the database
// gateway listen to. Main thread only (database answers are moved to the main thread first).

#include <memory>
#include <optional>
#include <string>

#include "account/Config.h"
#include "account/User.h"
#include "account/UserFB.h"
#include "platform/rx/Subject.h"

namespace engine {
class Preferences;
}

class AppState {
public:
    static inline std::shared_ptr<User> currentUser;    // null until a login succeeds
    static inline std::shared_ptr<Config> RemoteConfig;  // null until a login loaded it
    static inline rx::Subject<std::shared_ptr<User>> UserChangedSubject;
    static inline rx::Subject<bool> TankListChangedSubject;

    // The session the accounts service gave the current user at login; the gateway saves the
    // profile with it. Never written to the log.
    static inline std::string sessionToken;

    // The device id: the stored preference "hardware", stored on the first read (an id derived
    // from the machine id for this game). Without preferences attached it is derived each time.
    static std::string hardware();

    // The build fingerprint of the anti-cheat guard; none until it is computed (this build has
    // no guard, so it stays none unless SetHash is called).
    static std::optional<std::string> hash() { return hash_; }
    // Stores the fingerprint once computed and announces the profile, so the next save
    // carries it in `security.hash`.
    static void SetHash(std::string fingerprint);

    static void NotifyUserChanged();
    // TankListChangedSubject first, then UserChangedSubject.
    static void NotifyTankListChanged();
    // Installs a profile made from the record, hands its name to the networking layer as the
    // player's nick name, then announces the tank list.
    static void SetCurrentUser(const UserFB& record);

    // The engine's per-device preferences that hold "hardware". Components of the login and
    // menu scenes attach them; DetachPreferences is called before they go away.
    static void AttachPreferences(engine::Preferences* preferences) { preferences_ = preferences; }
    static void DetachPreferences(engine::Preferences* preferences) {
        if (preferences_ == preferences) preferences_ = nullptr;
    }

    // Back to the state before any login (tests).
    static void Reset();

private:
    static inline std::optional<std::string> hash_;
    static inline engine::Preferences* preferences_ = nullptr;
};
