/*
 * Runs the login and sign-up forms as one chain of asynchronous steps at a time. A button press
 * reads the fields, marks a request as running and passes the network, configuration and version
 * checks before the gateway is asked for the account. An accepted answer stores the session,
 * installs the profile and checks the device, and then the next scene loads. A successful sign-up
 * continues into the login. A step that stops the chain has to call EndRequest, or the buttons
 * stay off. The subscriptions live in `subs`, which is disposed when the component is disabled.
 */
#include "account/AuthManager.h"

#include <algorithm>

#include "account/AppState.h"
#include "account/StateLoader.h"
#include "ui/Dialogs.h"
#include "ui/MenuStreams.h"
#include "platform/database/NetworkReachability.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "platform/multiplayer/Client.h"

TANKS_COMPONENT(AuthManager) {
    fields.Add("gateway", &AuthManager::gateway);
    fields.Add("mobileMenu", &AuthManager::mobileMenu);
    fields.Add("desktopMenu", &AuthManager::desktopMenu);
    fields.Add("NickName_mobile", &AuthManager::NickName_mobile);
    fields.Add("Password_mobile", &AuthManager::Password_mobile);
    fields.Add("NickNameNew_mobile", &AuthManager::NickNameNew_mobile);
    fields.Add("PasswordFirst_mobile", &AuthManager::PasswordFirst_mobile);
    fields.Add("PasswordSecond_mobile", &AuthManager::PasswordSecond_mobile);
    fields.Add("NickName_desktop", &AuthManager::NickName_desktop);
    fields.Add("Password_desktop", &AuthManager::Password_desktop);
    fields.Add("NickNameNew_desktop", &AuthManager::NickNameNew_desktop);
    fields.Add("PasswordFirst_desktop", &AuthManager::PasswordFirst_desktop);
    fields.Add("PasswordSecond_desktop", &AuthManager::PasswordSecond_desktop);
    fields.Add("LoginButton_mobile", &AuthManager::LoginButton_mobile);
    fields.Add("SignUpButton_mobile", &AuthManager::SignUpButton_mobile);
    fields.Add("LoginButton_desktop", &AuthManager::LoginButton_desktop);
    fields.Add("SignUpButton_desktop", &AuthManager::SignUpButton_desktop);
    fields.Add("sessionFile", &AuthManager::sessionFile);
    fields.Add("nextScene", &AuthManager::nextScene);
}

TANKS_OPERATIONS(AuthManager) {
    // The casts pick the overloads without parameters; both names also have one that takes the
    // credentials.
    ops.Add("Login", static_cast<void (AuthManager::*)()>(&AuthManager::Login));
    ops.Add("SignUp", static_cast<void (AuthManager::*)()>(&AuthManager::SignUp));
}

namespace {
constexpr const char* NAME_PREF = "name";
}  // namespace

std::string AuthManager::Cut(const std::string& text) { return engine::utf8::Prefix(text, MAX_LENGTH); }

// Example: 19 letters, a space and an "x" are 21 characters; the cut to 20 leaves the space last,
// and the second trim gives the 19 letters.
std::string AuthManager::CleanName(const std::string& text) {
    // Trimmed again after the cut: a space at the cut would end the name.
    return engine::utf8::TrimSpace(Cut(engine::utf8::TrimSpace(text)));
}

const std::string& AuthManager::StoredSessionMask() {
    // Eight characters, below the 20 a field may hold, so neither the field limit nor Cut would
    // shorten it and the comparison in Login stays exact.
    static const std::string mask = "\x01\x02\x03\x04\x05\x06\x07\x08";
    return mask;
}

std::string AuthManager::TextOf(const engine::Handle<engine::InputField>& field) {
    // A field that is not set in the scene reads as an empty one.
    return field ? field->text : std::string();
}


// Each enabling gets a new group, because OnDisable has disposed the previous one.
void AuthManager::OnEnable() { subs = rx::DisposableGroup(); }

// Ends the running chain's subscriptions; their callbacks use `this` and the scene's fields.
void AuthManager::OnDisable() { subs.Dispose(); }

void AuthManager::Start() {
    // 1. The variant of the forms for this platform.
    const bool touch = engine().PlatformName() == "Android";
    if (mobileMenu) mobileMenu->SetActive(touch);
    if (desktopMenu) desktopMenu->SetActive(!touch);
    // From here on the code uses these five handles and need not know which variant is shown.
    NickName = touch ? NickName_mobile : NickName_desktop;
    Password = touch ? Password_mobile : Password_desktop;
    NickNameNew = touch ? NickNameNew_mobile : NickNameNew_desktop;
    PasswordFirst = touch ? PasswordFirst_mobile : PasswordFirst_desktop;
    PasswordSecond = touch ? PasswordSecond_mobile : PasswordSecond_desktop;
    // What a field takes is what is kept: the text never runs past the kept length.
    for (auto* f : {&NickName, &Password, &NickNameNew, &PasswordFirst, &PasswordSecond})
        if (*f) (*f)->characterLimit = MAX_LENGTH;

    // 2. A player coming back from the menu leaves any room and the service.
    if (mp::Client* client = mp::Client::Of(engine()); client && client->IsConnected()) client->Disconnect();

    // 4. The stored music level.
    MenuStreams::SetMusicVolume(engine(), MenuStreams::StoredLevel(engine().preferences(), MenuStreams::MUSIC_KEY));

    // 5. The last name, and the mask when its session is remembered.
    if (AppState::Of(engine()).switchingPlayer) ForgetSession();
    // Has to follow ForgetSession: with the session file forgotten, the password comes up empty,
    // while the name is still filled in from the preferences.
    FillLoginFields();
}

void AuthManager::FillLoginFields() {
    const std::string name = engine().preferences().GetString(NAME_PREF);
    if (NickName) NickName->text = name;
    const auto remembered = Sessions().Load();
    // The mask appears only if the remembered session belongs to the very name shown; a session of
    // another name leaves the password empty.
    if (Password) Password->text = remembered && remembered->name == name ? StoredSessionMask() : std::string();
}

// Ends up to two sessions, the one in the file and the one in AppState, which are often the same.
// Without a gateway both are only dropped locally.
void AuthManager::ForgetSession() {
    AppState& state = AppState::Of(engine());
    state.switchingPlayer = false;
    // The menu's last save went out before this scene started; the client sends in order, so
    // the sessions end after it.
    DatabaseGateway* g = Gateway();
    if (const auto remembered = Sessions().Load()) {
        if (g) g->EndSession(remembered->token);
        // Both places hold the same token: clearing it here keeps the call below from ending that
        // session twice.
        if (remembered->token == state.sessionToken) state.sessionToken.clear();
    }
    if (g && !state.sessionToken.empty()) g->EndSession(state.sessionToken);
    state.sessionToken.clear();
    // Only now, since the token to end was read from this file above.
    Sessions().Forget();
}

// Looks the gateway up on first need and keeps it in the handle; null when the scene has none.
DatabaseGateway* AuthManager::Gateway() {
    if (!gateway) gateway = scene().FindObjectOfType<DatabaseGateway>();
    return gateway.Get();
}

bool AuthManager::NetworkReachable() const {
    if (networkReachable) return networkReachable();
    DatabaseGateway* g = gateway.Get();
    // Being const, this method reads the handle without the lookup in Gateway(). Before the first
    // lookup the handle may be empty, and then the default client names the host.
    const auto client = g ? g->Client() : database::AccountsClient::DefaultInstance();
    return database::NetworkReachability::IsReachable(client->endpoint().host);
}

void AuthManager::SetButtonsInteractable(bool on) {
    for (auto* b : {&LoginButton_mobile, &SignUpButton_mobile, &LoginButton_desktop, &SignUpButton_desktop})
        if (*b) (*b)->interactable = on;
}

void AuthManager::BeginRequest() {
    requestInFlight_ = true;
    SetButtonsInteractable(false);
}

void AuthManager::EndRequest() {
    // The overloads that take credentials are public and do not call BeginRequest, so a chain may
    // end here without having been marked as running.
    if (!requestInFlight_) return;
    requestInFlight_ = false;
    SetButtonsInteractable(true);
}

void AuthManager::Login() {
    if (requestInFlight_) return;  // a second press while the first runs starts nothing
    // The texts are read now and captured by value, so typing during the checks does not change
    // what is sent. A blank name is refused later, in the other overload.
    const std::string name = TextOf(NickName);
    const std::string password = TextOf(Password);
    BeginRequest();
    RunPreChecks([this, name, password] { Login(name, password, 0); });
}

void AuthManager::SignUp() {
    if (requestInFlight_) return;
    const std::string name = CleanName(TextOf(NickNameNew));
    const std::string first = TextOf(PasswordFirst);
    const std::string second = TextOf(PasswordSecond);
    // Tested on the cleaned name, so one made of spaces counts as empty. The request has not begun
    // yet, so this return needs no EndRequest.
    if (name.empty() || first.empty() || second.empty()) {
        Dialogs::Of(engine()).ShowMessage(FILL_FIELDS);
        return;
    }
    BeginRequest();
    RunPreChecks([this, name, first, second] { SignUp(name, first, second); });
}

// Calls `proceed` only when all checks pass, with the request still marked as running; whatever
// runs there must end it. On a failure the request is ended here.
void AuthManager::RunPreChecks(std::function<void()> proceed) {
    if (!NetworkReachable()) {
        Dialogs::Of(engine()).ShowMessage(NO_INTERNET);
        EndRequest();
        return;
    }
    DatabaseGateway* g = Gateway();
    if (!g) {
        engine::Log::Error("AuthManager: no DatabaseGateway in the scene");
        EndRequest();
        return;
    }
    subs.Add(g->FetchConfig().ObserveOnMainThread().Subscribe(
        [this, proceed](const std::optional<ConfigFB>& config) {
            if (!config) {
                Dialogs::Of(engine()).ShowMessage(SERVER_DATA_ERROR);
                EndRequest();
                return;
            }
            // Must come before the version test, which dereferences RemoteConfig; that is null
            // until a configuration was loaded.
            StateLoader::LoadConfig(AppState::Of(engine()), *config);
            // The configured version is the lowest one accepted: with 7 configured, a build of 6
            // is refused, while 7 and 8 go on.
            if (gameVersion < AppState::Of(engine()).RemoteConfig->version) {
                Dialogs::Of(engine()).ShowMessage(OUTDATED);
                EndRequest();
                return;
            }
            proceed();
        },
        [this](rx::Error e) {
            engine::Log::Warning("loading the configuration failed: " + rx::ErrorMessage(e));
            Dialogs::Of(engine()).ShowMessage(SERVER_DATA_ERROR);
            EndRequest();
        }));
}

void AuthManager::Login(const std::string& name, const std::string& password, int goldReward) {
    Dialogs::Of(engine()).ShowMessage(CONNECTING);
    const std::string cutName = CleanName(name);
    if (cutName.empty()) {
        // A blank name is no account: refused as one, without asking the service.
        Dialogs::Of(engine()).ShowMessage(WRONG_LOGIN);
        EndRequest();
        return;
    }
    // Saved before the answer arrives, so even after a refused attempt the form shows this name
    // the next time.
    engine().preferences().SetString(NAME_PREF, cutName);

    DatabaseGateway* g = Gateway();
    if (!g) {
        EndRequest();
        return;
    }
    const auto remembered = Sessions().Load();
    // All three must hold: the mask is untouched, a session is remembered, and it belongs to this
    // name. If the mask was filled in for "alpha" and the name then changed to "beta", the last
    // test fails and the mask is not sent as a password.
    const bool withSession = password == StoredSessionMask() && remembered && remembered->name == cutName;
    if (password == StoredSessionMask() && !withSession) {
        // The mask stands for a session of another name: nothing to log in with.
        Dialogs::Of(engine()).ShowMessage(WRONG_LOGIN);
        EndRequest();
        return;
    }
    // A typed password is cut just as at sign-up, so one longer than 20 characters still matches
    // what was registered.
    auto answer = withSession ? g->FetchUserWithSession(cutName, remembered->token) : g->FetchUser(cutName, Cut(password));
    subs.Add(answer.ObserveOnMainThread().Subscribe(
        [this, withSession, goldReward](const AccountAnswer& a) { OnAccountAnswer(a, withSession, goldReward); },
        // A failed read ends the login silently; "Подключение..." stays, and the buttons work again.
        [this](rx::Error e) {
            engine::Log::Warning("login failed: " + rx::ErrorMessage(e));
            EndRequest();
        }));
}

void AuthManager::OnAccountAnswer(const AccountAnswer& answer, bool withSession, int goldReward) {
    switch (answer.outcome) {
        case AccountAnswer::Outcome::Banned:
            Dialogs::Of(engine()).ShowMessage(BANNED);
            EndRequest();
            return;
        case AccountAnswer::Outcome::Accepted: {
            const auto& groups = answer.record->groups;
            // An accepted record can carry the banned group too. It is tested before AcceptLogin,
            // so no session is saved and no profile installed for such an account.
            if (groups && std::find(groups->begin(), groups->end(), User::BANNED_GROUP) != groups->end()) {
                Dialogs::Of(engine()).ShowMessage(BANNED);
                EndRequest();
                return;
            }
            AcceptLogin(*answer.record, answer.token, goldReward);
            return;
        }
        default:
            if (withSession) {
                // The remembered session was revoked or has ended: the password is needed again.
                Sessions().Forget();
                // If the mask stayed, the next press would be refused without a request, as no
                // session stands behind it any more.
                if (Password) Password->text.clear();
            }
            Dialogs::Of(engine()).ShowMessage(WRONG_LOGIN);
            EndRequest();
            return;
    }
}

void AuthManager::AcceptLogin(const UserFB& record, const std::string& token, int goldReward) {
    const RememberedSession sessions = Sessions();
    // Read before Save replaces it; otherwise the old token would be lost and its session could
    // not be ended.
    const auto previous = sessions.Load();
    // A login with the remembered session may return the same token, which must then stay alive.
    if (previous && previous->token != token) Gateway()->EndSession(previous->token);
    sessions.Save({record.name, token});

    // Set before the profile is loaded: announcing a profile can make the gateway save it, and
    // that save needs this token.
    AppState::Of(engine()).sessionToken = token;
    StateLoader::LoadUser(AppState::Of(engine()), record);
    subs.Add(Gateway()->IsDeviceBlocked(AppState::Of(engine()).hardware()).ObserveOnMainThread().Subscribe(
        [this](bool blocked) {
            if (!blocked) {
                // The buttons stay off: this scene is on its way out.
                engine().LoadScene(nextScene);
                return;
            }
            Dialogs::Of(engine()).ShowMessage(BANNED);
            // Works on the profile installed above, which is why the device check comes after
            // LoadUser.
            if (AppState::Of(engine()).currentUser) AppState::Of(engine()).currentUser->Ban();
            EndRequest();
        },
        [this](rx::Error e) {
            // Without an answer the next scene is not loaded; the player stays here and can try
            // again.
            engine::Log::Warning("the device check failed: " + rx::ErrorMessage(e));
            EndRequest();
        }));
    // At once, without waiting for the device answer: the gift is announced and so saved.
    if (goldReward > 0) AppState::Of(engine()).currentUser->AddGold(goldReward);
}

// Reached with the request already marked as running when it comes from the button, so each
// refusal below ends it.
void AuthManager::SignUp(const std::string& name, const std::string& password1, const std::string& password2) {
    // Compared before cutting: passwords that agree only in their first 20 characters differ.
    if (password1 != password2) {
        Dialogs::Of(engine()).ShowMessage(PASSWORDS_DIFFER);
        EndRequest();
        return;
    }
    const std::string cutName = CleanName(name);
    const std::string cutPassword = Cut(password1);
    if (cutName.empty()) {
        Dialogs::Of(engine()).ShowMessage(FILL_FIELDS);
        EndRequest();
        return;
    }
    // Counts characters, not bytes: eight Cyrillic letters take 16 bytes in UTF-8 and count as 8.
    // The cut to 20 cannot push a long password below the minimum.
    if (engine::utf8::Length(cutPassword) < static_cast<size_t>(MIN_PASSWORD_LENGTH)) {
        Dialogs::Of(engine()).ShowMessage(SHORT_PASSWORD);
        EndRequest();
        return;
    }
    DatabaseGateway* g = Gateway();
    if (!g) {
        EndRequest();
        return;
    }
    // One atomic create-if-absent replaces the read-then-write of a free name.
    subs.Add(g->CreateUser(cutName, cutPassword)
                 .ObserveOnMainThread()
                 .Subscribe(
                     [this, cutName, cutPassword](const AccountAnswer& a) {
                         switch (a.outcome) {
                             case AccountAnswer::Outcome::NameTaken:
                                 Dialogs::Of(engine()).ShowMessage(ALREADY_REGISTERED);
                                 EndRequest();
                                 return;
                             case AccountAnswer::Outcome::ShortPassword:
                                 Dialogs::Of(engine()).ShowMessage(SHORT_PASSWORD);
                                 EndRequest();
                                 return;
                             case AccountAnswer::Outcome::MixedScripts:
                                 Dialogs::Of(engine()).ShowMessage(MIXED_SCRIPTS);
                                 EndRequest();
                                 return;
                             case AccountAnswer::Outcome::Accepted: {
                                 // The login below opens its own session. The registration
                                 // gift is already on the account: the service gave it.
                                 Gateway()->EndSession(a.token);
                                 // The same request goes on, so EndRequest is not called here. The
                                 // overload without parameters would return at once, because a
                                 // request is running.
                                 Login(cutName, cutPassword, 0);
                                 return;
                             }
                             default:
                                 engine::Log::Warning("sign-up refused: the name cannot be used");
                                 EndRequest();
                                 return;
                         }
                     },
                     [this](rx::Error e) {
                         engine::Log::Warning("sign-up failed: " + rx::ErrorMessage(e));
                         EndRequest();
                     }));
}
