#pragma once
// The controller of the "Authorization" scene: the login form (name, password) and the
// sign-up form (name, password twice), each in a desktop and a touch variant. A press of a
// button starts one chain of asynchronous steps that ends in a message or in loading
// "MainMenu": network check, configuration and version check, the account, the ban and the
// device check, then the profile is installed in AppState.
//
// Names are taken without white space at either end; a blank one counts as empty. Each field
// takes at most MAX_LENGTH characters (characters, not bytes: 20 Cyrillic letters fit as 20
// Latin ones do). A new account's password has at least MIN_PASSWORD_LENGTH characters: a
// shorter one is refused here before any request (and by the service too). Return in a field submits its form (bound in the scene),
// and while one chain runs the submit buttons are not interactable and a second press (or
// Return) starts nothing; they come back when the chain ends in a message, and stay off while
// "MainMenu" loads.
//
// The service checks the password: the login sends name and password once and gets the
// record and a session token back. The token (never the password) is remembered in a file
// only the user can read; while one is remembered for the name in the form, the password
// field holds a mask and a login with the untouched mask uses the token. A player who asked to
// switch players (AppState::switchingPlayer) finds the session ended and the password empty.

#include <functional>
#include <optional>
#include <string>

#include "account/AccountAnswer.h"
#include "account/DatabaseGateway.h"
#include "account/GameVersion.h"
#include "account/RememberedSession.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/rx/DisposableGroup.h"

class AuthManager : public engine::Component {
public:
    static constexpr int MAX_LENGTH = 20;
    static constexpr int gameVersion = GAME_VERSION;

    static inline const std::string FILL_FIELDS = "Заполните поля";
    static inline const std::string NO_INTERNET = "Отсутствует интернет подключение";
    static inline const std::string SERVER_DATA_ERROR = "Ошибка получения данных сервера";
    static inline const std::string OUTDATED = "Версия игры устарела, скачайте обновление";
    static inline const std::string PASSWORDS_DIFFER = "Пароли не совпадают";
    static inline const std::string ALREADY_REGISTERED = "Пользователь уже зарегистрирован";
    static inline const std::string BANNED = "Пользователь заблокирован";
    static inline const std::string WRONG_LOGIN = "Неверное имя пользователя или пароль";
    static inline const std::string CONNECTING = "Подключение...";
    static constexpr int MIN_PASSWORD_LENGTH = 8;  // characters, at sign-up
    static inline const std::string SHORT_PASSWORD = "Пароль должен быть не короче 8 символов";
    // A name whose letters come from two alphabets could imitate another player's.
    static inline const std::string MIXED_SCRIPTS = "Имя должно быть написано буквами одного алфавита";

    // Scene-set.
    engine::Handle<DatabaseGateway> gateway;  // default: the scene's gateway
    engine::Handle<engine::GameObject> mobileMenu, desktopMenu;
    engine::Handle<engine::InputField> NickName_mobile, Password_mobile, NickNameNew_mobile, PasswordFirst_mobile,
        PasswordSecond_mobile;
    engine::Handle<engine::InputField> NickName_desktop, Password_desktop, NickNameNew_desktop,
        PasswordFirst_desktop, PasswordSecond_desktop;
    // The submit buttons of both variants, not interactable while a chain runs.
    engine::Handle<engine::Button> LoginButton_mobile, SignUpButton_mobile, LoginButton_desktop, SignUpButton_desktop;
    std::string sessionFile;             // empty: RememberedSession::DefaultFile()
    std::string nextScene = "MainMenu";  // loaded after a login

    // The fields in use, taken at start from the shown variant.
    engine::Handle<engine::InputField> NickName, Password, NickNameNew, PasswordFirst, PasswordSecond;

    // Set from code (tests, other platforms): whether a network is reachable. Default: the
    // platform's answer for the accounts service's host.
    std::function<bool()> networkReachable;

    rx::DisposableGroup subs;

    // Bound to the buttons.
    void Login();
    void SignUp();
    // The login proper; goldReward is added after a successful login (registration gift).
    void Login(const std::string& name, const std::string& password, int goldReward);
    void SignUp(const std::string& name, const std::string& password1, const std::string& password2);

    // Whether a login or sign-up chain is running (its buttons are not interactable).
    bool requestInFlight() const { return requestInFlight_; }

    // The first MAX_LENGTH characters (not bytes) of a text.
    static std::string Cut(const std::string& text);
    // A typed name as kept: without white space at either end, cut to MAX_LENGTH characters.
    static std::string CleanName(const std::string& text);
    // What the password field holds while a remembered session stands for the password:
    // characters typing never produces, shown as the mask.
    static const std::string& StoredSessionMask();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    DatabaseGateway* Gateway();
    RememberedSession Sessions() const { return RememberedSession(sessionFile); }
    bool NetworkReachable() const;
    // Network, configuration and version; then `proceed`.
    void RunPreChecks(std::function<void()> proceed);
    void OnAccountAnswer(const AccountAnswer& answer, bool withSession, int goldReward);
    void AcceptLogin(const UserFB& record, const std::string& token, int goldReward);
    void FillLoginFields();
    // Ends the remembered and the current session (the player switches players).
    void ForgetSession();
    // A chain starts (the buttons go off) or ends in a message (they come back).
    void BeginRequest();
    void EndRequest();
    void SetButtonsInteractable(bool on);
    bool requestInFlight_ = false;
    static std::string TextOf(const engine::Handle<engine::InputField>& field);
};
