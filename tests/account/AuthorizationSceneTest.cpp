// The "Authorization" scene file: both form variants, the bindings of its buttons and the
// dialog that shows the messages.
#include "account/AuthManager.h"
#include "hangar/DialogBox.h"
#include "platform/engine/ui/Button.h"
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
    auth->Password->text = "pw";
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
    auth->PasswordFirst->text = "pw-pw";
    auth->PasswordSecond->text = "pw-pw";
    ASSERT_TRUE(ButtonAt("Canvas/Desktop/SignUp/SignUpButton")->Click());
    EXPECT_TRUE(PumpUntil([&] { return engine().scene().name() == "MainMenu"; }));
    EXPECT_TRUE(engine().scene().FindObjectOfType<DatabaseGateway>());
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

}  // namespace
}  // namespace account_testing
