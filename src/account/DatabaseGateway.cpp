/*
 * Turns account actions into HTTP requests and the service's answers into outcomes, records or
 * plain true/false values. Login, sign-up, configuration and the device check run as functions on
 * the client's worker, where each maps its own status codes. Operations on the current user go
 * through Operate, which returns to the main thread and installs the answered record; SaveUser
 * ends the same way. Both depend on the currentUser and sessionToken of AppState and send nothing
 * when either is missing. OnEnable starts the automatic saving, and OnDisable writes a change
 * still waiting before it stops it.
 */
#include "account/DatabaseGateway.h"

#include <functional>
#include <stdexcept>

#include "account/AppState.h"
#include "ui/Dialogs.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/rx/MainThread.h"

TANKS_COMPONENT(DatabaseGateway) {}

namespace {

// The service's reason for refusing a sign-up's password (its "error" member).
constexpr const char* SHORT_PASSWORD_ERROR = "password too short";
// CreateUser compares both reasons letter for letter; a wording the service does not share ends as
// BadName.
constexpr const char* MIXED_SCRIPTS_ERROR = "mixed scripts";

using database::AccountsClient;
using database::HttpRequest;
using database::HttpResponse;
using Connection = AccountsClient::Connection;

// The braces fill HttpRequest in the order method, path, body, token. A GET leaves the body empty,
// and a request without a session leaves the token empty.
HttpRequest Get(std::string path, std::string token = {}) { return {"GET", std::move(path), {}, std::move(token)}; }

HttpRequest Post(std::string path, std::string body, std::string token = {}) {
    return {"POST", std::move(path), std::move(body), std::move(token)};
}

// The name is escaped so that it stays one path segment: unescaped, a name such as "a/b" would
// address a different path.
std::string UserPath(const std::string& name) { return "/v1/users/" + AccountsClient::EscapeSegment(name); }

// Built by the JSON library so that quotes or backslashes in a password cannot break the text.
std::string Credentials(const std::string& name, const std::string& password) {
    return record_json::Json{{"name", name}, {"password", password}}.dump();
}

// The service's health answer stands for the database client's dependency check.
bool ServiceAvailable(Connection& c) {
    // Asked before the real request, on the same connection, so that an unavailable service gives
    // a notice and a harmless value instead of a stream error.
    const HttpResponse r = c.Send(Get("/v1/health"));
    if (r.status != 200) return false;
    const auto body = record_json::Parse(r.body);
    // The object test comes first because value() throws on any other JSON type.
    return body && body->is_object() && body->value("status", "") == "ok";
}

// Shows "no connection" on the engine's canvas; called on the database worker thread, so the
// message goes through the engine's main-thread context (gone with the engine: then nothing).
std::function<void()> NoConnectionNotice(engine::Engine& engine) {
    // Taken while the caller still runs inside the engine. The worker touches only this weak
    // pointer; the raw pointer below is followed only inside the posted action, on the main
    // thread.
    std::weak_ptr<rx::MainThread> mainThread = engine.mainThread().weak_from_this();
    engine::Engine* target = &engine;
    return [mainThread, target] {
        if (auto context = mainThread.lock())
            context->Post([target] { Dialogs::Of(*target).ShowMessage(DatabaseGateway::NO_CONNECTION_MESSAGE); });
    };
}

// A request that did not get through: the stream's error.
[[noreturn]] void Fail(const HttpResponse& r, const char* what) {
    // Without a connection there is no status to report, so the transport's reason is used, or
    // REQUEST_FAILED when it gave none. With one, a 500 at login reads "login failed: status 500".
    if (!r.reached()) throw std::runtime_error(r.error.empty() ? DatabaseGateway::REQUEST_FAILED : r.error);
    throw std::runtime_error(std::string(what) + ": status " + std::to_string(r.status));
}

// {"token", "user"} of an accepted login or sign-up.
AccountAnswer Accepted(const HttpResponse& r) {
    const auto body = record_json::Parse(r.body);
    const record_json::Json* user = body ? record_json::Member(*body, "user") : nullptr;
    const record_json::Json* token = body ? record_json::Member(*body, "token") : nullptr;
    // Both parts are required: a record without a token could not be saved later, since SaveUser
    // sends nothing without one. A malformed body leaves both pointers null and ends here too.
    if (!user || !user->is_object() || !token || !token->is_string() || token->get<std::string>().empty()) {
        throw std::runtime_error("unreadable answer of the accounts service");
    }
    AccountAnswer answer;
    answer.outcome = AccountAnswer::Outcome::Accepted;
    answer.record = UserFB::FromJson(*user);
    answer.token = token->get<std::string>();
    return answer;
}

// For answers that bring no account: the record and the token keep their defaults, so callers
// should look at the outcome first.
AccountAnswer WithOutcome(AccountAnswer::Outcome outcome) {
    AccountAnswer answer;
    answer.outcome = outcome;
    return answer;
}

// Gives each subscriber the value and the completion at once, on the subscribing thread. It serves
// the cases where no request is made but the caller still expects a stream.
template <class T>
rx::Observable<T> Just(T value) {
    return rx::Observable<T>::Create([value](rx::Observer<T> o) -> rx::Subscription {
        o.OnNext(value);
        o.OnCompleted();
        return {};
    });
}

// Installs the stored record of an answer in the game's current user, when it is still that
// user's.
void InstallAnswer(AppState& state, const HttpResponse& r) {
    // Read when the answer arrives, not when the request was sent. If player A's answer comes
    // after B has logged in, the names differ and B's profile stays untouched.
    const std::shared_ptr<User> user = state.currentUser;
    if (!user || !r.ok()) return;
    const auto record = UserFB::Parse(r.body);
    if (record && record->name == user->name) user->InstallStored(*record);
}

// Reads the current user's record back from the service and installs it on the main thread:
// after a refusal the screen shows what the service holds, whatever the client believed.
void ReloadUser(AppState& state, const std::shared_ptr<AccountsClient>& client) {
    const std::shared_ptr<User> user = state.currentUser;
    if (!user || state.sessionToken.empty()) return;
    // Not kept: the answer is installed only while the game's state still has this user.
    client->Send(Get(UserPath(user->name), state.sessionToken))
        .ObserveOnMainThread()
        .Subscribe([&state](const HttpResponse& r) { InstallAnswer(state, r); },
                   [](rx::Error e) { engine::Log::Warning("reading the account back failed: " + rx::ErrorMessage(e)); });
}

// An economy operation of the current user: the request, then the answer installed on the
// main thread. A refusal reads the record back (see ReloadUser).
rx::Observable<bool> Operate(engine::Engine& engine, const std::shared_ptr<AccountsClient>& client,
                             const std::function<rx::Observable<HttpResponse>(AccountsClient&, const std::string& name,
                                                                              const std::string& token)>& send) {
    // The user and the token are read when the operation is called, not when its stream is
    // subscribed. The client's streams are cold, so the caller must subscribe for the request to
    // go out, and a second subscription would send the operation again.
    AppState& state = AppState::Of(engine);
    const std::shared_ptr<User> user = state.currentUser;
    // Nobody logged in: the caller gets false at once, without a request or a log line.
    if (!user || state.sessionToken.empty()) return Just(false);
    // The answer comes back on this engine's main thread, which runs only while it lives.
    return send(*client, user->name, state.sessionToken)
        .ObserveOnMainThread()
        .Select([&state, client](const HttpResponse& r) {
            if (!r.ok()) {
                engine::Log::Warning("the accounts service refused the operation: " +
                                     (r.reached() ? "status " + std::to_string(r.status) + " " + r.body : r.error));
                // Only a service that answered is asked for the record; after a failed connection
                // the client's copy simply stays as it is.
                if (r.reached()) ReloadUser(state, client);
                return false;
            }
            // Installed before true is passed on, so a subscriber reacting to the value already
            // sees the new balances and tanks.
            InstallAnswer(state, r);
            return true;
        });
}

}  // namespace

// This and the five operations below differ only in the client call they hand to Operate.
// Arguments are captured by value, so none of them refers to the caller's strings.
rx::Observable<bool> DatabaseGateway::BuyTank(const std::string& tank) const {
    return Operate(engine(), Client(), [tank](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.Purchase(name, token, tank);
    });
}

rx::Observable<bool> DatabaseGateway::SellTank(const std::string& tank) const {
    return Operate(engine(), Client(), [tank](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.Sale(name, token, tank);
    });
}

rx::Observable<bool> DatabaseGateway::ExchangeGold(int offer) const {
    return Operate(engine(), Client(), [offer](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.Exchange(name, token, offer);
    });
}

rx::Observable<bool> DatabaseGateway::ClaimHeroSteps() const {
    return Operate(engine(), Client(), [](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.ClaimHeroSteps(name, token);
    });
}

rx::Observable<bool> DatabaseGateway::ClaimAdReward() const {
    return Operate(engine(), Client(), [](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.ClaimAdReward(name, token);
    });
}

rx::Observable<bool> DatabaseGateway::ReportBattle(int silver, BattleOutcome outcome) const {
    return Operate(engine(), Client(), [silver, outcome](AccountsClient& c, const std::string& name, const std::string& token) {
        return c.ReportBattle(name, token, silver, outcome);
    });
}

rx::Observable<std::optional<std::string>> DatabaseGateway::FetchRoomTicket() const {
    const std::string token = AppState::Of(engine()).sessionToken;
    // The explicit optional type makes this stream match the one built below; both give none
    // instead of an error.
    if (token.empty()) return Just(std::optional<std::string>());
    return Client()->RequestTicket(token).Select([](const HttpResponse& r) -> std::optional<std::string> {
        // A refusal and an unreachable service look the same to the caller: no ticket.
        if (!r.ok()) return std::nullopt;
        const auto body = record_json::Parse(r.body);
        const record_json::Json* ticket = body ? record_json::Member(*body, "ticket") : nullptr;
        if (!ticket || !ticket->is_string()) return std::nullopt;
        return ticket->get<std::string>();
    });
}

// Looked up on every call, so a `client` assigned later serves the operations started after that.
std::shared_ptr<AccountsClient> DatabaseGateway::Client() const {
    return client ? client : AccountsClient::DefaultInstance();
}

rx::Observable<std::optional<ConfigFB>> DatabaseGateway::FetchConfig() const {
    // The notice is prepared here because engine() belongs to the component. The function captures
    // no `this`, so the worker does not depend on the gateway still existing.
    return Client()->Query<std::optional<ConfigFB>>([notice = NoConnectionNotice(engine())](Connection& c) -> std::optional<ConfigFB> {
        if (!ServiceAvailable(c)) {
            notice();
            return std::nullopt;
        }
        const HttpResponse r = c.Send(Get("/v1/config"));
        // A missing configuration is a normal answer and gives none without a message; other
        // unexpected statuses become errors.
        if (r.status == 404) return std::nullopt;
        if (r.status != 200) Fail(r, "configuration request failed");
        auto config = ConfigFB::Parse(r.body);
        // Reached only when the body is not a JSON object. Single missing or mistyped members take
        // their defaults and do not fail the read.
        if (!config) throw std::runtime_error("unreadable configuration record");
        return config;
    });
}

rx::Observable<AccountAnswer> DatabaseGateway::FetchUser(const std::string& name, const std::string& password) const {
    const std::string body = Credentials(name, password);
    return Client()->Query<AccountAnswer>([body](Connection& c) {
        const HttpResponse r = c.Send(Post("/v1/login", body));
        // Wrong credentials and a ban are outcomes the caller can show; whatever else comes back,
        // including no answer, is thrown by Fail.
        switch (r.status) {
            case 200: return Accepted(r);
            case 401: return WithOutcome(AccountAnswer::Outcome::Refused);
            case 403: return WithOutcome(AccountAnswer::Outcome::Banned);
            default: Fail(r, "login failed");
        }
    });
}

rx::Observable<AccountAnswer> DatabaseGateway::FetchUserWithSession(const std::string& name,
                                                                    const std::string& token) const {
    const std::string path = UserPath(name);
    return Client()->Query<AccountAnswer>([path, token](Connection& c) {
        const HttpResponse r = c.Send(Get(path, token));
        // An ended session, a forbidden one and a vanished account all mean that the remembered
        // login is of no use, so they share one outcome.
        if (r.status == 401 || r.status == 403 || r.status == 404) return WithOutcome(AccountAnswer::Outcome::Refused);
        if (r.status != 200) Fail(r, "reading the account failed");
        auto record = UserFB::Parse(r.body);
        if (!record) throw std::runtime_error("unreadable user record");
        AccountAnswer answer;
        answer.outcome = AccountAnswer::Outcome::Accepted;
        answer.record = std::move(record);
        // This answer's body is the bare record, unlike the login's pair of user and token, so the
        // token that was sent is handed back for later saves.
        answer.token = token;
        return answer;
    });
}

rx::Observable<AccountAnswer> DatabaseGateway::CreateUser(const std::string& name, const std::string& password) const {
    const std::string body = Credentials(name, password);
    return Client()->Query<AccountAnswer>([body](Connection& c) {
        const HttpResponse r = c.Send(Post("/v1/signup", body));
        // Success is 201 here, not the 200 of a login; a 200 would go to Fail.
        switch (r.status) {
            case 201: return Accepted(r);
            case 409: return WithOutcome(AccountAnswer::Outcome::NameTaken);
            case 400: {
                // The service names the reason; a short password is the player's to mend.
                const auto body = record_json::Parse(r.body);
                const record_json::Json* error = body ? record_json::Member(*body, "error") : nullptr;
                // An unreadable body or an "error" that is not a string matches neither known
                // reason and falls through to BadName.
                const std::string reason = error && error->is_string() ? error->get<std::string>() : "";
                if (reason == SHORT_PASSWORD_ERROR) return WithOutcome(AccountAnswer::Outcome::ShortPassword);
                if (reason == MIXED_SCRIPTS_ERROR) return WithOutcome(AccountAnswer::Outcome::MixedScripts);
                return WithOutcome(AccountAnswer::Outcome::BadName);
            }
            default: Fail(r, "sign-up failed");
        }
    });
}

rx::Observable<bool> DatabaseGateway::IsDeviceBlocked(const std::string& hardware) const {
    const std::string path = "/v1/blocked/" + AccountsClient::EscapeSegment(hardware);
    return Client()->Query<bool>([path, notice = NoConnectionNotice(engine())](Connection& c) {
        if (!ServiceAvailable(c)) {
            notice();
            engine::Log::Warning(NO_CONNECTION_MESSAGE);
            return false;
        }
        const HttpResponse r = c.Send(Get(path));
        if (r.status != 200) return false;  // an unanswered check lets the login go on
        const auto body = record_json::Parse(r.body);
        const record_json::Json* value = body ? record_json::Member(*body, "blocked") : nullptr;
        // Only a JSON true blocks: a missing member, null or the text "true" counts as not
        // blocked.
        const bool blocked = value && value->is_boolean() && value->get<bool>();
        engine::Log::Debug("block value = " + std::string(blocked ? "true" : "false"));
        return blocked;
    });
}

void DatabaseGateway::EndSession(const std::string& token) const {
    if (token.empty()) return;
    // Subscribing is what sends the request. Both handlers are empty because the caller goes on
    // without the old session whatever the service says.
    Client()->Send(Post("/v1/logout", "{}", token)).Subscribe([](const HttpResponse&) {}, [](rx::Error) {});
}

void DatabaseGateway::SaveUser() {
    AppState& state = AppState::Of(engine());
    const std::shared_ptr<User> user = state.currentUser;
    if (!user || state.sessionToken.empty()) return;
    // A snapshot taken now: changes made while the request is under way are not in it and need a
    // save of their own.
    const UserFB record = user->ToRecord(Security::Of(state));
    HttpRequest put{"PUT", UserPath(record.name), record.ToJsonText(), state.sessionToken};
    // Counts attempts, so a save that fails later is included.
    ++savesSent;
    // Not kept in `subs`: a save started just before the scene ends still goes out.
    Client()
        ->Send(std::move(put))
        .ObserveOnMainThread()
        .Subscribe(
            [name = record.name, &state](const HttpResponse& r) {
                // A failed save leaves the profile in memory as it is, and nothing is installed.
                if (!r.ok()) {
                    engine::Log::Warning("saving the account " + name + " failed: " +
                                         (r.reached() ? "status " + std::to_string(r.status) : r.error));
                    return;
                }
                // The service kept its own balances, cups and tanks: they are the truth.
                InstallAnswer(state, r);
            },
            [](rx::Error e) { engine::Log::Warning("saving the account failed: " + rx::ErrorMessage(e)); });
}

void DatabaseGateway::OnEnable() {
    // A fresh group for each enabling, since OnDisable disposed the earlier one.
    subs = rx::DisposableGroup();
    changePending_ = false;
    auto changes = AppState::Of(engine()).UserChangedSubject.AsObservable();
    // Marks every change at once, while the subscription below reacts only once per period; the
    // flag covers the gap between them.
    subs.Add(changes.Subscribe([this](const std::shared_ptr<User>&) { changePending_ = true; }));
    subs.Add(changes.Sample(SAVE_SAMPLE_SECONDS).Subscribe([this](const std::shared_ptr<User>&) {
        // Cleared before the save, so that a change announced from within SaveUser would be marked
        // again and not lost.
        changePending_ = false;
        SaveUser();
    }));
}

// With a period of 6 seconds, a change at second 2 and a disabling at second 4 find the flag set
// and save here. Had the sample already fired, the flag would be clear and no second write would
// go out.
void DatabaseGateway::OnDisable() {
    // A change announced within the last period would otherwise be lost with the scene (the
    // registration gift lands just before the menu loads): write it now.
    if (changePending_) {
        changePending_ = false;
        SaveUser();
    }
    subs.Dispose();
}

