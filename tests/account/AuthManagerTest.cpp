// The login scene's controller against the real accounts service: every message of the
// failure table, the version check, the registration gift, the blocked device, the name cut
// and the remembered session.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "account/AuthManager.h"
#include "account/DatabaseGateway.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

using engine::Handle;
using engine::InputField;

class AuthManagerTest : public GameAccountTest {
protected:
    void SetUp() override {
        GameAccountTest::SetUp();
        sessionFile_ = (dir_.Path() / "data" / "tanks" / "session.json").string();
        engine().RegisterSceneBuilder("LoginTest", [this](engine::Scene& scene) { Build(scene); });
        OpenLoginScene();
    }

    // A stand-in for the "Authorization" scene: the gateway and the desktop forms.
    void Build(engine::Scene& scene) {
        scene.CreateObject("DatabaseGateway").AddComponent<DatabaseGateway>();
        auto field = [&](const char* name) { return Handle<InputField>(&scene.CreateObject(name).AddComponent<InputField>()); };
        auto& auth = scene.CreateObject("AuthManager").AddComponent<AuthManager>();
        auth.NickName_desktop = field("NickName");
        auth.Password_desktop = field("Password");
        auth.NickNameNew_desktop = field("NickNameNew");
        auth.PasswordFirst_desktop = field("PasswordFirst");
        auth.PasswordSecond_desktop = field("PasswordSecond");
        for (auto* f : {&auth.Password_desktop, &auth.PasswordFirst_desktop, &auth.PasswordSecond_desktop})
            (*f)->contentType = "Password";
        auth.sessionFile = sessionFile_;
        auth_ = &auth;
    }

    void OpenLoginScene() {
        ASSERT_TRUE(engine().LoadSceneNow("LoginTest"));
        engine().RunFrame(0.02f);  // Start: fields in use, stored name and mask
        ASSERT_TRUE(auth_);
    }

    void TypeLogin(const std::string& name, const std::string& password) {
        auth_->NickName->text = name;
        auth_->Password->text = password;
    }
    void TypeSignUp(const std::string& name, const std::string& first, const std::string& second) {
        auth_->NickNameNew->text = name;
        auth_->PasswordFirst->text = first;
        auth_->PasswordSecond->text = second;
    }

    bool InMainMenu() const { return engine_->scene().name() == "MainMenu"; }

    // Runs frames until `message` was shown (true) or the chain settled without it.
    bool WaitForMessage(const std::string& message, double seconds = 5) {
        return PumpUntil([&] { return Shown(message); }, seconds);
    }

    // Lets an answer that should not come have its chance.
    void Settle() { PumpUntil([] { return false; }, 0.3); }

    std::string sessionFile_;
    Handle<AuthManager> auth_;
};

TEST_F(AuthManagerTest, SignUpGivesTheGiftRemembersTheSessionAndOpensTheMenu) {
    TypeSignUp("Новичок", "secret-pw", "secret-pw");
    auth_->SignUp();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));
    EXPECT_TRUE(Shown("Подключение..."));
    EXPECT_EQ(engine().preferences().GetString("name"), "Новичок");
    ASSERT_TRUE(state().currentUser);
    EXPECT_EQ(state().currentUser->Gold(), 500);
    // The gift was announced just before the scene changed; it is on the service at once.
    EXPECT_TRUE(PumpUntil([&] { return StoredUser("Новичок").value("_gold", 0) == 500; }));

    // The session file: only the user may read it; it holds a token, never the password.
    struct stat info {};
    ASSERT_EQ(::stat(sessionFile_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(sessionFile_);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("secret-pw"), std::string::npos);
    const auto stored = nlohmann::json::parse(text.str());
    EXPECT_EQ(stored["name"], "Новичок");
    EXPECT_GE(stored["token"].get<std::string>().size(), 22u);
    EXPECT_FALSE(stored.contains("password"));
}

TEST_F(AuthManagerTest, RememberedSessionLogsInWithTheMaskUntilRevoked) {
    SignUpDirectly("vera", "pw-of-vera");
    TypeLogin("vera", "pw-of-vera");
    auth_->Login();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));

    // Back in the login scene (a restart): the name is filled and the password is the mask.
    OpenLoginScene();
    EXPECT_EQ(auth_->NickName->text, "vera");
    EXPECT_EQ(auth_->Password->text, AuthManager::StoredSessionMask());
    EXPECT_EQ(auth_->Password->DisplayText().find_first_not_of('*'), std::string::npos);
    auth_->Login();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));

    // Operators end the sessions: the mask no longer logs in, and the file is gone.
    ASSERT_EQ(admin_->Post("/v1/admin/users/vera/revoke", Json::object(), ADMIN_TOKEN).status, 200);
    OpenLoginScene();
    messages.clear();
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Неверное имя пользователя или пароль"));
    EXPECT_FALSE(InMainMenu());
    EXPECT_FALSE(std::filesystem::exists(sessionFile_));
    EXPECT_EQ(auth_->Password->text, "");
}

TEST_F(AuthManagerTest, LongNameIsCutToTwentyCharacters) {
    const std::string twenty = "Константин Константи";  // 20 characters, 39 bytes
    SignUpDirectly(twenty, "secret-pw");
    TypeLogin(twenty + "нович", "secret-pw");  // 25 characters
    auth_->Login();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));
    EXPECT_EQ(state().currentUser->name, twenty);
    EXPECT_EQ(engine().preferences().GetString("name"), twenty);
}

TEST_F(AuthManagerTest, NamesAreKeptWithoutSpaceAtTheirEnds) {
    TypeSignUp("  Пётр\u00A0", "secret-pw-2", "secret-pw-2");
    auth_->SignUp();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));
    EXPECT_EQ(state().currentUser->name, "Пётр");
    EXPECT_EQ(StoredUser("Пётр").value("name", std::string()), "Пётр");
    EXPECT_EQ(engine().preferences().GetString("name"), "Пётр");

    // A name whose 20th character is a space ends before it.
    const std::string nineteen = "Константин Констант";
    SignUpDirectly(nineteen, "secret-pw");
    OpenLoginScene();
    TypeLogin(" " + nineteen + " и дальше", "secret-pw");
    auth_->Login();
    ASSERT_TRUE(PumpUntil([&] { return InMainMenu(); }));
    EXPECT_EQ(state().currentUser->name, nineteen);
}

TEST_F(AuthManagerTest, RefusalsOfTheLoginForm) {
    SignUpDirectly("anna", "right-secret");
    SignUpDirectly("bad", "secret-pw");
    ASSERT_EQ(admin_->Post("/v1/admin/users/bad/ban", Json::object(), ADMIN_TOKEN).status, 200);
    const struct {
        const char* name;
        const char* password;
        const char* message;
    } cases[] = {
        {"anna", "wrong", "Неверное имя пользователя или пароль"},
        {"nobody", "right-secret", "Неверное имя пользователя или пароль"},
        {"bad", "wrong", "Пользователь заблокирован"},  // the ban is tested before the password
        {" \t ", "right-secret", "Неверное имя пользователя или пароль"},  // a blank name
    };
    for (const auto& c : cases) {
        messages.clear();
        TypeLogin(c.name, c.password);
        auth_->Login();
        EXPECT_TRUE(WaitForMessage(c.message)) << c.name;
        EXPECT_FALSE(InMainMenu());
        EXPECT_FALSE(state().currentUser);
    }
}

TEST_F(AuthManagerTest, RefusalsOfTheSignUpForm) {
    SignUpDirectly("taken", "secret-pw");
    const std::string long1 = "abcdefghijklmnopqrstuvwxy";  // agree in the first 20 characters
    const std::string long2 = "abcdefghijklmnopqrstUVWXY";
    const struct {
        std::string name, first, second, message;
    } cases[] = {
        {"new", "secret-pw", "", "Заполните поля"},
        {"", "secret-pw", "secret-pw", "Заполните поля"},
        {"   ", "secret-pw", "secret-pw", "Заполните поля"},
        {"\u00A0\u3000", "secret-pw", "secret-pw", "Заполните поля"},  // no-break and ideographic spaces
        {"new", long1, long2, "Пароли не совпадают"},
        // Shorter than 8 characters: refused before the service is asked ("пароль1" is 13
        // bytes and still too short).
        {"new", "1234567", "1234567", "Пароль должен быть не короче 8 символов"},
        {"new", "пароль1", "пароль1", "Пароль должен быть не короче 8 символов"},
        {"taken", "secret-pw", "secret-pw", "Пользователь уже зарегистрирован"},
        {"\uFF54\uFF41\uFF4B\uFF45\uFF4E", "secret-pw", "secret-pw", "Пользователь уже зарегистрирован"},  // fullwidth
        {"t\u0430ken", "secret-pw", "secret-pw", "Имя должно быть написано буквами одного алфавита"},  // Cyrillic а
    };
    for (const auto& c : cases) {
        messages.clear();
        TypeSignUp(c.name, c.first, c.second);
        auth_->SignUp();
        EXPECT_TRUE(WaitForMessage(c.message)) << c.message;
        EXPECT_FALSE(InMainMenu());
    }
    EXPECT_EQ(admin_->Get("/v1/admin/users/new", ADMIN_TOKEN).status, 404);
}

TEST_F(AuthManagerTest, NoNetworkStopsBeforeAnyRequest) {
    auth_->networkReachable = [] { return false; };
    TypeLogin("anna", "secret-pw");
    auth_->Login();
    EXPECT_EQ(messages, std::vector<std::string>{"Отсутствует интернет подключение"});
    TypeSignUp("x", "y", "y");
    auth_->SignUp();
    EXPECT_EQ(messages.back(), "Отсутствует интернет подключение");
}

TEST_F(AuthManagerTest, ServiceDownShowsNoConnectionAndKeepsRunning) {
    StopService();
    TypeLogin("anna", "secret-pw");
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Нет соединения с сервером"));
    // The configuration is then missing, which the login reports as such.
    EXPECT_TRUE(WaitForMessage("Ошибка получения данных сервера"));
    engine().RunFrames(10, 0.02f);
    EXPECT_FALSE(InMainMenu());
}

TEST_F(AuthManagerTest, MissingConfigurationStopsTheLogin) {
    auto options = accounts::testing::FastOptions(dir_.Path() / "empty");
    std::filesystem::create_directories(dir_.Path() / "empty");
    options.seedConfigPath.clear();
    StartService(options);
    TypeLogin("anna", "secret-pw");
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Ошибка получения данных сервера"));
    EXPECT_FALSE(Shown("Подключение..."));
}

TEST_F(AuthManagerTest, ConfiguredVersionAboveTheBuildRefusesTheLogin) {
    SignUpDirectly("anna", "secret-pw");
    Json config = admin_->Get("/v1/admin/config", ADMIN_TOKEN).body;
    config["version"] = 20;
    ASSERT_EQ(admin_->Put("/v1/admin/config", config, ADMIN_TOKEN).status, 200);
    TypeLogin("anna", "secret-pw");
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Версия игры устарела, скачайте обновление"));
    Settle();
    EXPECT_FALSE(Shown("Подключение..."));
    EXPECT_FALSE(InMainMenu());

    // The same version as the build passes.
    config["version"] = 19;
    ASSERT_EQ(admin_->Put("/v1/admin/config", config, ADMIN_TOKEN).status, 200);
    auth_->Login();
    EXPECT_TRUE(PumpUntil([&] { return InMainMenu(); }));
}

TEST_F(AuthManagerTest, BlockedDeviceBansTheAccountWithItsNextSave) {
    SignUpDirectly("dora", "secret-pw");
    const std::string device = state().hardware();
    ASSERT_EQ(admin_->Send("PUT", "/v1/admin/blocked/" + device, "", ADMIN_TOKEN).status, 200);
    TypeLogin("dora", "secret-pw");
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Пользователь заблокирован"));
    EXPECT_FALSE(InMainMenu());
    ASSERT_TRUE(state().currentUser);
    EXPECT_TRUE(state().currentUser->IsBanned());
    // Written with the sampled save, about 6 seconds later (game time).
    EXPECT_FALSE(StoredUser("dora").contains("groups"));
    engine().RunFrames(26, 0.25f);
    EXPECT_TRUE(PumpUntil([&] { return StoredUser("dora").contains("groups"); }));
    EXPECT_EQ(StoredUser("dora")["groups"], Json::array({"banned"}));
    // So the account is refused from any device from now on.
    ASSERT_EQ(admin_->Send("DELETE", "/v1/admin/blocked/" + device, "", ADMIN_TOKEN).status, 200);
    messages.clear();
    auth_->Password->text = "secret-pw";
    auth_->Login();
    EXPECT_TRUE(WaitForMessage("Пользователь заблокирован"));
}

}  // namespace
}  // namespace account_testing
