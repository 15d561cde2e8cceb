// The "Authorization" scene file: both form variants, the bindings of its buttons and fields,
// the dialog that shows the messages, and the forms driven through the engine's input as the
// window feeds it (clicks and keys within single frames) against the real accounts service.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "account/AuthManager.h"
#include "ui/DialogBox.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

class AuthorizationSceneTest : public GameAccountTest {
protected:
    AuthManager* Open(engine::Engine& e) {
        EXPECT_TRUE(e.LoadSceneNow("Authorization"));
        auto* auth = e.scene().FindObjectOfType<AuthManager>();
        EXPECT_TRUE(auth);
        if (auth) auth->sessionFile = (dir_.Path() / "session.json").string();
        e.RunFrame(0.02f);
        return auth;
    }
    engine::Button* ButtonAt(const std::string& path) {
        engine::GameObject* o = engine().scene().Find(path);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }

    // Input fed as the window feeds it; it all counts for the next frame.
    engine::Input& in() { return engine().input(); }
    void Tap(engine::GameObject& o) {
        const engine::Canvas* canvas = engine::ui::CanvasOf(o);
        ASSERT_TRUE(canvas);
        in().SetPointer(canvas->CanvasToScreen(engine::ui::RectOf(o).Center()));
        in().SetKey(engine::Key::MouseLeft, true);
        in().SetKey(engine::Key::MouseLeft, false);
    }
    void Tap(const engine::Handle<engine::InputField>& f) { Tap(f->gameObject()); }
    void Press(engine::Key k) {
        in().SetKey(k, true);
        in().SetKey(k, false);
    }
    void CloseDialog() {
        engine().RunFrame(0.02f);  // a dialog replaced by the last message leaves at a frame's end
        DialogBox* box = engine().scene().FindObjectOfType<DialogBox>();
        ASSERT_TRUE(box);
        engine::GameObject* close = box->gameObject().Find("Panel/CloseButton");
        ASSERT_TRUE(close);
        Tap(*close);
        engine().RunFrame(0.02f);
        engine().RunFrame(0.02f);  // the dialog is gone at the end of the frame
        ASSERT_FALSE(engine().scene().FindObjectOfType<DialogBox>());
    }
    long Count(const std::string& message) const { return std::count(messages.begin(), messages.end(), message); }
    // Lets an answer that should not come have its chance.
    void Settle() { PumpUntil([] { return false; }, 0.3); }
};

TEST_F(AuthorizationSceneTest, DesktopFormsAreShownAndItsButtonsLogIn) {
    AuthManager* auth = Open(engine());
    ASSERT_TRUE(auth);
    EXPECT_TRUE(auth->desktopMenu->activeInHierarchy());
    EXPECT_FALSE(auth->mobileMenu->activeInHierarchy());
    ASSERT_TRUE(auth->NickName && auth->Password && auth->NickNameNew && auth->PasswordFirst && auth->PasswordSecond);
    EXPECT_EQ(auth->NickName, auth->NickName_desktop);
    EXPECT_TRUE(auth->Password->password());
    EXPECT_TRUE(auth->PasswordFirst->password());
    EXPECT_TRUE(auth->PasswordSecond->password());

    // A refusal opens the dialog with its text.
    auth->NickName->text = "nobody";
    auth->Password->text = "secret-pw";
    engine::Button* login = ButtonAt("Canvas/Desktop/Login/LoginButton");
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->Click());
    ASSERT_TRUE(PumpUntil([&] { return Shown("Неверное имя пользователя или пароль"); }));
    engine().RunFrame(0.02f);
    const auto boxes = engine().scene().FindObjectsOfType<DialogBox>();
    ASSERT_EQ(boxes.size(), 1u);  // "Подключение..." was replaced
    ASSERT_TRUE(boxes[0]->DialgText);
    EXPECT_EQ(boxes[0]->DialgText->text, "Неверное имя пользователя или пароль");

    // The sign-up button goes all the way to the menu.
    auth->NickNameNew->text = "Гость";
    auth->PasswordFirst->text = "secret-pw-2";
    auth->PasswordSecond->text = "secret-pw-2";
    ASSERT_TRUE(ButtonAt("Canvas/Desktop/SignUp/SignUpButton")->Click());
    EXPECT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }));
    EXPECT_TRUE(engine().scene().FindObjectOfType<DatabaseGateway>());
}

// "Сменить игрока" in the main menu: the login form comes back with the name and an empty
// password, the remembered session is gone from the device and ended on the service.
TEST_F(AuthorizationSceneTest, SwitchingPlayersEndsTheRememberedSessionAndEmptiesThePassword) {
    // The session is remembered where a player's would be: the data folder, here a temporary one.
    const std::filesystem::path data = dir_.Path() / "xdg";
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    const std::filesystem::path sessionFile = data / "tanks" / "session.json";
    SignUpDirectly("vera", "secret-pw");
    ASSERT_TRUE(engine().LoadSceneNow("Authorization"));
    engine().RunFrame(0.02f);
    AuthManager* auth = engine().scene().FindObjectOfType<AuthManager>();
    ASSERT_TRUE(auth);
    auth->NickName->text = "vera";
    auth->Password->text = "secret-pw";
    ASSERT_TRUE(ButtonAt("Canvas/Desktop/Login/LoginButton")->Click());
    ASSERT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }));
    ASSERT_TRUE(std::filesystem::exists(sessionFile));
    const std::string token = state().sessionToken;
    ASSERT_EQ(admin_->Get("/v1/users/vera", token).status, 200);

    ASSERT_TRUE(ButtonAt("Canvas/TopBar/MenuButton")->Click());
    engine().RunFrame(0.02f);
    ASSERT_TRUE(ButtonAt("Canvas/MenuPanel/Panel/ChangeUserButton")->Click());
    ASSERT_TRUE(PumpUntil([&] { return engine().scene().name() == "Authorization"; }));
    engine().RunFrame(0.02f);
    auth = engine().scene().FindObjectOfType<AuthManager>();
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->NickName->text, "vera");
    EXPECT_EQ(auth->Password->text, "") << "the password is asked again";
    EXPECT_FALSE(std::filesystem::exists(sessionFile));
    EXPECT_TRUE(PumpUntil([&] { return admin_->Get("/v1/users/vera", token).status == 401; }))
        << "the session is ended on the service too";
    ::unsetenv("XDG_DATA_HOME");
}

// Every field of the forms keeps 20 characters whatever their script (a Cyrillic letter is two
// bytes, an emoji four), and typing cut at the limit shows in the field's colour for a moment.
TEST_F(AuthorizationSceneTest, FieldsKeepTwentyCharactersOfAnyScriptAndShowWhereTypingWasCut) {
    const struct {
        const char* what;
        std::string typed, kept;
        bool cut;
    } cases[] = {
        {"20 Latin", "Konstantin Konstanti", "Konstantin Konstanti", false},
        {"20 Cyrillic", "Константин Константи", "Константин Константи", false},
        {"25 Cyrillic", "Константин Константинов", "Константин Константи", true},
        {"21 Latin", "Konstantin Konstantin", "Konstantin Konstanti", true},
        {"emoji", "Танк🙂Танк🙂Танк🙂Танк🙂🙂🙂", "Танк🙂Танк🙂Танк🙂Танк🙂", true},
    };
    AuthManager* auth = Open(engine());
    ASSERT_TRUE(auth);
    engine::InputField& field = *auth->NickNameNew;
    const engine::Color textColour = field.textComponent->color;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        field.text.clear();
        Tap(field.gameObject());
        in().AddText(c.typed);
        engine().RunFrame(0.02f);
        EXPECT_EQ(field.text, c.kept);
        EXPECT_EQ(field.textComponent->text, c.kept) << "the whole kept text is shown";
        EXPECT_EQ(field.cutShown(), c.cut);
        EXPECT_EQ(field.textComponent->color == field.cutColor, c.cut);
        for (int i = 0; i < 50; ++i) engine().RunFrame(0.02f);  // a second later
        EXPECT_FALSE(field.cutShown());
        EXPECT_TRUE(field.textComponent->color == textColour) << "the text's own colour is back";
    }
}

TEST_F(AuthorizationSceneTest, TheSignUpFormWorksFromTheKeyboardAndTakesOnlyAKeptName) {
    AuthManager* auth = Open(engine());
    ASSERT_TRUE(auth);
    // All within one frame: a click on the name, a blank name, Tab to each password, Return.
    Tap(auth->NickNameNew);
    in().AddText("   ");
    Press(engine::Key::Tab);
    in().AddText("secret-pw-2");
    Press(engine::Key::Tab);
    in().AddText("secret-pw-2");
    Press(engine::Key::Return);
    engine().RunFrame(0.02f);
    EXPECT_EQ(auth->NickNameNew->text, "   ");
    EXPECT_EQ(auth->PasswordFirst->text, "secret-pw-2") << "Tab moved on: the password is not in the name";
    EXPECT_EQ(auth->PasswordSecond->text, "secret-pw-2");
    EXPECT_EQ(messages, std::vector<std::string>{"Заполните поля"}) << "a blank name is no name; Return submitted";
    Settle();
    EXPECT_EQ(admin_->Get("/v1/admin/users/%20%20%20", ADMIN_TOKEN).status, 404);

    // A name typed far past the field's length stops at it; Shift+Tab back from the password.
    CloseDialog();
    Tap(auth->PasswordFirst);
    in().SetKey(engine::Key::LeftShift, true);
    Press(engine::Key::Tab);
    in().SetKey(engine::Key::LeftShift, false);
    for (int i = 0; i < 3; ++i) Press(engine::Key::Backspace);
    for (int i = 0; i < 40; ++i) in().AddText("Гость");  // 200 characters
    engine().RunFrame(0.02f);
    const std::string twenty = "ГостьГостьГостьГость";
    EXPECT_EQ(auth->NickNameNew->text, twenty);
    EXPECT_EQ(auth->PasswordFirst->text, "secret-pw-2");
    EXPECT_EQ(auth->NickNameNew->characterLimit, AuthManager::MAX_LENGTH);
    for (auto* f : {&auth->NickName, &auth->Password, &auth->PasswordFirst, &auth->PasswordSecond})
        EXPECT_EQ((*f)->characterLimit, AuthManager::MAX_LENGTH);
    // Return in the name field submits the sign-up, all the way to the menu.
    Press(engine::Key::Return);
    ASSERT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }));
    EXPECT_EQ(StoredUser(twenty).value("name", std::string()), twenty);
}

TEST_F(AuthorizationSceneTest, ASecondPressWhileTheFirstRunsSendsNothing) {
    SignUpDirectly("anna", "right-secret");
    AuthManager* auth = Open(engine());
    ASSERT_TRUE(auth);
    engine::Button* login = ButtonAt("Canvas/Desktop/Login/LoginButton");
    ASSERT_TRUE(login);
    Tap(auth->NickName);
    in().AddText("anna");
    Press(engine::Key::Tab);
    in().AddText("wrong");
    // Two clicks and a Return within one frame, before any answer: one login.
    Tap(login->gameObject());
    Tap(login->gameObject());
    Tap(auth->Password);
    Press(engine::Key::Return);
    engine().RunFrame(0.02f);
    EXPECT_TRUE(auth->requestInFlight());
    EXPECT_FALSE(login->IsInteractable());
    EXPECT_FALSE(ButtonAt("Canvas/Desktop/SignUp/SignUpButton")->IsInteractable());
    ASSERT_TRUE(PumpUntil([&] { return Shown("Неверное имя пользователя или пароль"); }));
    Settle();
    EXPECT_EQ(Count("Неверное имя пользователя или пароль"), 1);
    EXPECT_EQ(Count("Подключение..."), 1);
    // The answer came: the button works again.
    EXPECT_FALSE(auth->requestInFlight());
    EXPECT_TRUE(login->IsInteractable());
    CloseDialog();
    Tap(login->gameObject());
    engine().RunFrame(0.02f);
    ASSERT_TRUE(PumpUntil([&] { return Count("Неверное имя пользователя или пароль") == 2; }));

    // A double click on the sign-up button signs up once: no "already registered" on the way.
    CloseDialog();
    auth->NickNameNew->text = "Двойной";
    auth->PasswordFirst->text = auth->PasswordSecond->text = "secret-pw-2";
    engine::Button* signUp = ButtonAt("Canvas/Desktop/SignUp/SignUpButton");
    Tap(signUp->gameObject());
    Tap(signUp->gameObject());
    engine().RunFrame(0.02f);
    EXPECT_FALSE(signUp->IsInteractable());
    ASSERT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }));
    EXPECT_FALSE(Shown("Пользователь уже зарегистрирован"));
}

TEST_F(AuthorizationSceneTest, FormsFitTheWindowWhateverItsShape) {
    const struct {
        int w, h;
        bool touch;
    } cases[] = {{1280, 720, false}, {720, 1280, false}, {720, 1280, true},  {1080, 2400, true},
                 {400, 1280, true},  {1024, 768, false}, {2560, 1080, true}, {800, 800, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.touch ? " touch" : "");
        engine::EngineOptions options;
        options.headless = true;
        options.touch = c.touch;
        options.screenWidth = c.w;
        options.screenHeight = c.h;
        engine::Engine e(options);
        AuthManager* auth = Open(e);
        ASSERT_TRUE(auth) << what;
        Dialogs::Of(e).ShowMessage("Подключение...");
        e.RunFrame(0.02f);
        auto within = [](engine::UiRect inner, engine::UiRect outer) {
            const float eps = 0.5f;
            return inner.x >= outer.x - eps && inner.y >= outer.y - eps && inner.x + inner.w <= outer.x + outer.w + eps &&
                   inner.y + inner.h <= outer.y + outer.h + eps;
        };
        auto apart = [](engine::UiRect a, engine::UiRect b) {
            return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        };
        // Every visible element of the forms and of the dialog lies on its canvas.
        int checked = 0;
        for (engine::RectTransform* rt : e.scene().FindObjectsOfType<engine::RectTransform>()) {
            const engine::GameObject& o = rt->gameObject();
            if (!o.activeInHierarchy() || o.GetComponent<engine::Text>()) continue;  // texts: their boxes are wide on purpose
            const engine::Canvas* canvas = engine::ui::CanvasOf(o);
            ASSERT_TRUE(canvas);
            EXPECT_TRUE(within(engine::ui::RectOf(o), canvas->RootRect())) << what << ": " << o.Path();
            ++checked;
        }
        EXPECT_GT(checked, 10) << what;
        engine::GameObject* menu = c.touch ? auth->mobileMenu.Get() : auth->desktopMenu.Get();
        const engine::UiRect loginRect = engine::ui::RectOf(*menu->Find("Login"));
        const engine::UiRect signUpRect = engine::ui::RectOf(*menu->Find("SignUp"));
        const engine::UiRect titleRect = engine::ui::RectOf(*e.scene().Find("Canvas/GameTitle"));
        EXPECT_TRUE(apart(loginRect, signUpRect)) << what;
        EXPECT_TRUE(apart(loginRect, titleRect) && apart(signUpRect, titleRect)) << what;
        // A wide window keeps the forms side by side, a tall one stacks them, login on top.
        if (c.w > c.h) {
            EXPECT_GT(signUpRect.x, loginRect.x) << what;
        } else if (c.h > c.w) {
            EXPECT_GT(loginRect.y, signUpRect.y) << what;
        }
    }
}

TEST_F(AuthorizationSceneTest, TouchBuildShowsTheMobileForms) {
    engine::EngineOptions options;
    options.headless = true;
    options.touch = true;
    engine::Engine touch(options);
    AuthManager* auth = Open(touch);
    ASSERT_TRUE(auth);
    EXPECT_TRUE(auth->mobileMenu->activeInHierarchy());
    EXPECT_FALSE(auth->desktopMenu->activeInHierarchy());
    EXPECT_EQ(auth->NickName, auth->NickName_mobile);
    EXPECT_EQ(auth->PasswordSecond, auth->PasswordSecond_mobile);
    EXPECT_TRUE(auth->Password->password());
}

// The login screen sets the stored music level as the volume; a stored value that is not a
// level gives the default 50.
TEST_F(AuthorizationSceneTest, StoredMusicLevelSetsTheVolume) {
    struct Case {
        const char* what;
        nlohmann::json stored;
        float volume;
    };
    const Case cases[] = {{"a level", 30, 0.3f}, {"above 100", 400, 0.5f}, {"a word", "громко", 0.5f}, {"none", nullptr, 0.5f}};
    for (const Case& c : cases) {
        engine::EngineOptions options;
        options.headless = true;
        engine::Engine e(options);
        if (c.stored.is_number()) e.preferences().SetFloat("music", c.stored.get<float>());
        if (c.stored.is_string()) e.preferences().SetString("music", c.stored.get<std::string>());
        ASSERT_TRUE(Open(e));
        EXPECT_FLOAT_EQ(engine::Mixer::Of(e).globalVolume(), c.volume) << c.what;
    }
}

}  // namespace
}  // namespace account_testing
