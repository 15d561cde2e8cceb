#pragma once
// The only code that talks to the accounts service. One operation per question, each answered
// as a cold single-value stream (a new request per subscription) whose value arrives on the
// client's worker thread: consumers add ObserveOnMainThread before touching game state. While
// enabled it saves the current profile from its engine's UserChangedSubject, sampled every
// 6 seconds, so a burst of changes becomes one write.
//
// The service checks passwords itself, so the login is one call that sends the name and
// password and gets back the record and a session token (the profile is then saved with that
// token); a remembered session reads the record with the token instead.
//
// Failures (nothing is retried; the player presses the button again):
//   service unreachable, configuration    "Нет соединения с сервером" shown; value: none
//   service unreachable, device check     the same message, and in the log; value: false
//   request failed (config, user, signup) stream error (the request's reason or "error get user")
//   request failed (device check)         value: false
//   node missing (configuration)          value: none
//   save failed                           a log line; the next change writes the whole record

#include <memory>
#include <optional>
#include <string>

#include "protocol/BattleOutcome.h"
#include "account/AccountAnswer.h"
#include "account/ConfigFB.h"
#include "platform/database/AccountsClient.h"
#include "platform/engine/Component.h"
#include "platform/rx/DisposableGroup.h"
#include "platform/rx/Observable.h"

class DatabaseGateway : public engine::Component {
public:
    static constexpr double SAVE_SAMPLE_SECONDS = 6.0;
    static inline const std::string NO_CONNECTION_MESSAGE = "Нет соединения с сервером";
    static inline const std::string REQUEST_FAILED = "error get user";

    // The "config" record; none when the service is unreachable (the message is shown) or
    // holds no configuration.
    rx::Observable<std::optional<ConfigFB>> FetchConfig() const;
    // Logs in with a name and a password.
    rx::Observable<AccountAnswer> FetchUser(const std::string& name, const std::string& password) const;
    // Reads the record with a remembered session token; Refused when the session has ended.
    rx::Observable<AccountAnswer> FetchUserWithSession(const std::string& name, const std::string& token) const;
    // Creates the account atomically (Accepted, NameTaken, BadName or ShortPassword); completes
    // after its value.
    rx::Observable<AccountAnswer> CreateUser(const std::string& name, const std::string& password) const;
    // Whether the device is blocked; false also when the question could not be answered.
    rx::Observable<bool> IsDeviceBlocked(const std::string& hardware) const;
    // Ends a session on the service (a replaced remembered token); the answer is not needed.
    void EndSession(const std::string& token) const;
    // Writes the engine's current user with its session token; nothing before a login. The
    // service keeps balances, cups and tanks as it has them and answers with the stored
    // record, which is installed in the current user.
    void SaveUser();

    // Balances and ownership change on the service only: each operation sends its request for
    // the current user and, on the main thread, installs the record the service answers with
    // (the truth) in the engine's current user; the value, delivered on the main thread, says
    // whether the service carried it out (false: refused or unreachable, nothing changed). After
    // a refusal the gateway reads the record back and installs it once it arrives (later than
    // the value), so a caller that takes its own change back at the value ends at the truth.
    rx::Observable<bool> BuyTank(const std::string& tank) const;
    rx::Observable<bool> SellTank(const std::string& tank) const;
    rx::Observable<bool> ExchangeGold(int offer) const;
    rx::Observable<bool> ClaimHeroSteps() const;
    rx::Observable<bool> ClaimAdReward() const;
    // The battle's pay as this client counts it. A service the game runs for its one player
    // pays it; a shared one refuses (its room service pays battles) and the value is false.
    rx::Observable<bool> ReportBattle(int silver, BattleOutcome outcome) const;
    // A room ticket for the logged-in player (value on the client's worker thread); none when
    // nobody is logged in, the service issues none or cannot be reached.
    rx::Observable<std::optional<std::string>> FetchRoomTicket() const;

    // The client in use: `client` when set, else the process-wide default instance.
    std::shared_ptr<database::AccountsClient> Client() const;

    std::shared_ptr<database::AccountsClient> client;
    rx::DisposableGroup subs;
    int savesSent = 0;  // writes started by this gateway (diagnostics)

    void OnEnable() override;
    void OnDisable() override;

private:
    bool changePending_ = false;  // a change announced since the last sampled save
};
