/*
 * Builds the live profile from a stored record, changes it in memory and turns it back into a
 * record for saving. Changes to the balances, tanks, selection and ban end in one of two
 * notifications, which reach the listener only while something else keeps it alive. Cups change
 * silently, so a caller that needs them announced must follow with a notifying change.
 */
#include "account/User.h"

#include <limits>

#include <algorithm>

#include "account/DefaultTanks.h"

User::User(const UserFB& record)
    : groups(record.groups),
      tanks(record.tanks),
      name(record.name),
      password(record.password),
      gold_(record._gold),
      silver_(record._silver),
      cups_(record._cups),
      maxCupsCount_(record._maxCupsCount),
      selectedTank_(record._selectedTank),
      chatOn_(record.chatOn),
      isSecondControl_(record.isSecondControl) {}

void User::SetGold(int value) {
    gold_ = std::max(0, value);
    NotifyChanged();
}

void User::SetSilver(int value) {
    silver_ = std::max(0, value);
    NotifyChanged();
}

void User::SetCups(int value) { cups_ = std::max(0, value); }

// Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
// passed: 2147483000 + 1000 gives 2147483647.
int User::SaturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

std::string User::SelectedTank() const {
    if (!selectedTank_.empty()) return selectedTank_;
    return DefaultTanks().front();
}

void User::SetSelectedTank(const std::string& tankName) {
    selectedTank_ = tankName;
    NotifyTankListChanged();
}

void User::AddTank(const std::string& tankName) {
    if (tankName.empty()) return;
    if (std::find(tanks.begin(), tanks.end(), tankName) == tanks.end()) tanks.push_back(tankName);
    NotifyTankListChanged();
}

void User::RemoveTank(const std::string& tankName) {
    tanks.erase(std::remove(tanks.begin(), tanks.end(), tankName), tanks.end());
    NotifyTankListChanged();
}

void User::Ban() {
    // A record without groups has no list at all, so one is created before the search.
    if (!groups) groups.emplace();
    if (std::find(groups->begin(), groups->end(), BANNED_GROUP) == groups->end()) groups->push_back(BANNED_GROUP);
    NotifyChanged();
}

bool User::HasGroup(const std::string& group) const {
    return groups && std::find(groups->begin(), groups->end(), group) != groups->end();
}

void User::InstallStored(const UserFB& record) {
    const bool changed = gold_ != record._gold || silver_ != record._silver || cups_ != record._cups ||
                         maxCupsCount_ != record._maxCupsCount || tanks != record.tanks ||
                         selectedTank_ != record._selectedTank;
    if (!changed) return;
    // Fields are assigned directly, not through the setters, so that a record changing several of
    // them causes one announcement, sent once all are in place.
    gold_ = std::max(0, record._gold);
    silver_ = std::max(0, record._silver);
    cups_ = std::max(0, record._cups);
    maxCupsCount_ = record._maxCupsCount;
    tanks = record.tanks;
    selectedTank_ = record._selectedTank;
    NotifyTankListChanged();
}

// The version and lastConnection are not copied from the loaded record: the UserFB constructor
// stamps this build's version and today's date.
UserFB User::ToRecord(const Security& security) const {
    UserFB r;
    r._gold = gold_;
    r._silver = silver_;
    r._cups = cups_;
    r._maxCupsCount = maxCupsCount_;
    r._selectedTank = selectedTank_;  // as stored: no fallback to a default tank
    r.chatOn = chatOn_;
    r.isSecondControl = isSecondControl_;
    r.name = name;
    r.password = password;
    r.tanks = tanks;
    r.groups = groups;
    r.security = security;
    return r;
}

void User::NotifyChanged() const {
    // The locked pointer keeps the listener alive until its callback returns.
    if (auto listener = listener_.lock()) listener->OnUserChanged();
}

void User::NotifyTankListChanged() const {
    if (auto listener = listener_.lock()) listener->OnTankListChanged();
}
