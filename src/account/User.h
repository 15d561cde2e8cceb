#pragma once
// The profile of the logged-in player (AppState::currentUser). Every change that must be
// saved or shown goes through an operation here, which announces it on AppState's streams;
// the database gateway saves the profile from those announcements.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/UserFB.h"

// Who hears a profile's changes (the game state that installed it).
class UserListener {
public:
    virtual ~UserListener() = default;
    virtual void OnUserChanged() = 0;
    virtual void OnTankListChanged() = 0;
};

class User {
public:
    static inline const std::string BANNED_GROUP = "banned";
    static inline const std::string SINGLE_GROUP = "single";

    // Copies the record; RankNumber starts at 0.
    explicit User(const UserFB& record);

    // Held weakly: once the listener is gone the profile's changes reach nobody.
    void SetListener(std::weak_ptr<UserListener> listener) { listener_ = std::move(listener); }

    int Gold() const { return gold_; }
    void SetGold(int value);  // clamped at 0; notifies
    int Silver() const { return silver_; }
    void SetSilver(int value);  // clamped at 0; notifies
    int Cups() const { return cups_; }
    void SetCups(int value);  // clamped at 0; no notification
    int MaxCupsCount() const { return maxCupsCount_; }
    void SetMaxCupsCount(int value) { maxCupsCount_ = value; }  // as given; no notification
    // Balances saturate instead of wrapping round.
    void AddGold(int n) { SetGold(SaturatingAdd(gold_, n)); }
    void AddSilver(int n) { SetSilver(SaturatingAdd(silver_, n)); }
    static int SaturatingAdd(int a, int b);

    // The stored name, or the first default tank of the hangar when none is stored.
    std::string SelectedTank() const;
    void SetSelectedTank(const std::string& tankName);  // notifies the tank list
    // Appends a name not yet owned; an empty name changes and announces nothing.
    void AddTank(const std::string& tankName);
    // Removes every entry equal to the name; announces also when none was there.
    void RemoveTank(const std::string& tankName);

    bool ChatOn() const { return chatOn_; }
    void SetChatOn(bool value) { chatOn_ = value; }
    bool IsSecondControl() const { return isSecondControl_; }
    void SetIsSecondControl(bool value) { isSecondControl_ = value; }

    void Ban();  // adds "banned" unless present; notifies
    bool IsBanned() const { return HasGroup(BANNED_GROUP); }
    bool IsSingle() const { return HasGroup(SINGLE_GROUP); }

    // Takes the balances, cups, owned tanks and selection of a record the accounts service
    // answered with; announces the tank list (and so the user) only when something changed.
    void InstallStored(const UserFB& record);

    // A new stored record of this profile, with a fresh Security taken from AppState.
    // The record to store, carrying the device and build that save it.
    UserFB ToRecord(const Security& security = {}) const;

    std::optional<std::vector<std::string>> groups;  // none for a record without groups
    std::vector<std::string> tanks;                  // bought tanks (default tanks not listed)
    std::string name;
    std::string password;  // always empty on this client: the service checks passwords
    int RankNumber = 0;    // set by the lobby; never stored

private:
    bool HasGroup(const std::string& group) const;
    void NotifyChanged() const;
    void NotifyTankListChanged() const;

    std::weak_ptr<UserListener> listener_;

    int gold_ = 0;
    int silver_ = 0;
    int cups_ = 0;
    int maxCupsCount_ = 0;
    std::string selectedTank_;
    bool chatOn_ = false;
    bool isSecondControl_ = false;
};
