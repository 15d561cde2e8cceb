// The database gateway against the real accounts service: every failure row, the 6-second
// save sampling (in game time) and the flush of a change made just before the scene ends.
#include <optional>

#include "account/DatabaseGateway.h"
#include "account/StateLoader.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

class DatabaseGatewayTest : public GameAccountTest {
protected:
    void SetUp() override {
        GameAccountTest::SetUp();
        gatewayObject_ = &engine().scene().CreateObject("Gateway");
        gateway_ = &gatewayObject_->AddComponent<DatabaseGateway>();
    }

    // The value of a gateway stream, delivered on the main thread.
    template <class T>
    std::optional<T> Value(const rx::Observable<T>& stream, std::string* error = nullptr) {
        std::optional<T> value;
        bool ended = false;
        auto sub = stream.ObserveOnMainThread().Subscribe(
            [&](const T& v) {
                value = v;
                ended = true;
            },
            [&](rx::Error e) {
                if (error) *error = rx::ErrorMessage(e);
                ended = true;
            });
        EXPECT_TRUE(PumpUntil([&] { return ended; }));
        sub.Dispose();
        return value;
    }

    // Logs in through the gateway and installs the user as the login scene does.
    void LogIn(const std::string& name, const std::string& password) {
        auto answer = Value(gateway_->FetchUser(name, password));
        ASSERT_TRUE(answer && answer->outcome == AccountAnswer::Outcome::Accepted);
        state().sessionToken = answer->token;
        StateLoader::LoadUser(state(), *answer->record);
    }

    engine::GameObject* gatewayObject_ = nullptr;
    DatabaseGateway* gateway_ = nullptr;
};

TEST_F(DatabaseGatewayTest, ConfigurationIsTheStoredRecord) {
    const auto config = Value(gateway_->FetchConfig());
    ASSERT_TRUE(config && *config);
    EXPECT_EQ((*config)->version, 19);
    EXPECT_EQ((*config)->price.silver_exchange.size(), 4u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseGatewayTest, MissingConfigurationIsNone) {
    auto options = accounts::testing::FastOptions(dir_.Path() / "fresh");
    std::filesystem::create_directories(dir_.Path() / "fresh");
    options.seedConfigPath.clear();
    StartService(options);
    const auto config = Value(gateway_->FetchConfig());
    ASSERT_TRUE(config);
    EXPECT_FALSE(*config);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DatabaseGatewayTest, ServiceDownShowsNoConnection) {
    StopService();
    engine::LogCapture log;
    // Configuration: the message, and no record.
    const auto config = Value(gateway_->FetchConfig());
    ASSERT_TRUE(config);
    EXPECT_FALSE(*config);
    EXPECT_EQ(messages, std::vector<std::string>{"Нет соединения с сервером"});
    // Device check: the message, the same text in the log, and "not blocked".
    messages.clear();
    EXPECT_EQ(Value(gateway_->IsDeviceBlocked("dev")), std::optional<bool>(false));
    EXPECT_EQ(messages, std::vector<std::string>{"Нет соединения с сервером"});
    EXPECT_TRUE(log.Contains("Нет соединения с сервером"));
    // Login and sign-up: a stream error carrying the request's reason.
    std::string error;
    EXPECT_FALSE(Value(gateway_->FetchUser("a", "b"), &error));
    EXPECT_NE(error.find("unreachable"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(Value(gateway_->CreateUser("a", "b"), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DatabaseGatewayTest, LoginOutcomes) {
    SignUpDirectly("anna", "right-secret");
    SignUpDirectly("bad", "secret-pw");
    ASSERT_EQ(admin_->Post("/v1/admin/users/bad/ban", Json::object(), ADMIN_TOKEN).status, 200);
    using Outcome = AccountAnswer::Outcome;
    const struct {
        const char* name;
        const char* password;
        Outcome outcome;
    } cases[] = {
        {"anna", "right-secret", Outcome::Accepted},
        {"anna", "wrong", Outcome::Refused},
        {"nobody", "right-secret", Outcome::Refused},
        {"bad", "secret-pw", Outcome::Banned},
        {"bad", "not-the-password", Outcome::Banned},
    };
    for (const auto& c : cases) {
        const auto answer = Value(gateway_->FetchUser(c.name, c.password));
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->outcome, c.outcome) << c.name << " / " << c.password;
        if (c.outcome == Outcome::Accepted) {
            EXPECT_EQ(answer->record->name, c.name);
            EXPECT_EQ(answer->record->password, "");
            EXPECT_FALSE(answer->token.empty());
        }
    }
}

TEST_F(DatabaseGatewayTest, SignUpIsColdAndAtomic) {
    const auto create = gateway_->CreateUser("Пётр", "secret-pw");
    const auto first = Value(create);
    const auto second = Value(create);  // a second subscription is a second request
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->outcome, AccountAnswer::Outcome::Accepted);
    EXPECT_EQ(first->record->version, 19);
    EXPECT_EQ(first->record->_gold, 500);  // the registration gift, given by the service
    EXPECT_EQ(second->outcome, AccountAnswer::Outcome::NameTaken);
    EXPECT_EQ(Value(gateway_->CreateUser("a/b", "secret-pw"))->outcome, AccountAnswer::Outcome::BadName);
}

TEST_F(DatabaseGatewayTest, RememberedSessionReadsTheRecordUntilRevoked) {
    const std::string token = SignUpDirectly("vera", "secret-pw");
    auto answer = Value(gateway_->FetchUserWithSession("vera", token));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, AccountAnswer::Outcome::Accepted);
    EXPECT_EQ(answer->record->name, "vera");
    ASSERT_EQ(admin_->Post("/v1/admin/users/vera/revoke", Json::object(), ADMIN_TOKEN).status, 200);
    EXPECT_EQ(Value(gateway_->FetchUserWithSession("vera", token))->outcome, AccountAnswer::Outcome::Refused);
    EXPECT_EQ(Value(gateway_->FetchUserWithSession("vera", "forged"))->outcome, AccountAnswer::Outcome::Refused);
}

TEST_F(DatabaseGatewayTest, BlockedDeviceIsPresenceOfTheEntry) {
    EXPECT_EQ(Value(gateway_->IsDeviceBlocked("dev-1")), std::optional<bool>(false));
    // A stored false still blocks: only presence counts.
    ASSERT_EQ(admin_->Send("PUT", "/v1/admin/blocked/dev-1", "false", ADMIN_TOKEN).status, 200);
    engine::LogCapture log;
    EXPECT_EQ(Value(gateway_->IsDeviceBlocked("dev-1")), std::optional<bool>(true));
    EXPECT_TRUE(log.Contains("block value = true"));
    // A request the service refuses lets the login go on.
    EXPECT_EQ(Value(gateway_->IsDeviceBlocked("bad/id")), std::optional<bool>(false));
}

TEST_F(DatabaseGatewayTest, SavesAreSampledEverySixSecondsOfGameTime) {
    SignUpDirectly("sam", "secret-pw");
    LogIn("sam", "secret-pw");
    // Grid starts when the gateway is enabled: its first frame.
    engine().RunFrame(0.25f);
    const int before = gateway_->savesSent;  // the login's own announcement
    User& user = *state().currentUser;
    // Two changes a second apart: one write, at the end of the 6-second period. (The service
    // keeps its own balances; the settings written with them show the write arrived.)
    user.SetChatOn(true);
    user.AddGold(10);
    engine().RunFrames(4, 0.25f);
    user.AddGold(5);
    engine().RunFrames(16, 0.25f);  // t = 5.25 s
    EXPECT_EQ(gateway_->savesSent, before);
    engine().RunFrames(4, 0.25f);  // t = 6.25 s
    EXPECT_EQ(gateway_->savesSent, before + 1);
    EXPECT_TRUE(PumpUntil([&] { return StoredUser("sam").value("chatOn", false); }));
    // The answer puts the service's balance back.
    EXPECT_TRUE(PumpUntil([&] { return user.Gold() == 500; }));
    EXPECT_EQ(StoredUser("sam").value("_gold", 0), 500);

    // A change every second for a minute: one write every 6 seconds.
    const int start = gateway_->savesSent;
    for (int second = 0; second < 60; ++second) {
        if (second == 59) user.SetIsSecondControl(true);
        state().NotifyUserChanged();
        engine().RunFrames(4, 0.25f);
        // Each write's answer is in before game time goes on, however slow the machine is.
        ASSERT_TRUE(gateway_->Client()->WaitIdle(15));
    }
    EXPECT_EQ(gateway_->savesSent - start, 10);
    EXPECT_TRUE(PumpUntil([&] { return StoredUser("sam").value("isSecondControl", false); }));
    // Cups alone announce nothing, so nothing is written (once the last save's answer is in).
    ASSERT_TRUE(gateway_->Client()->WaitIdle(5));
    engine().RunFrames(2, 0.25f);
    const int quiet = gateway_->savesSent;
    user.SetCups(40);
    engine().RunFrames(30, 0.25f);
    EXPECT_EQ(gateway_->savesSent, quiet);
}

TEST_F(DatabaseGatewayTest, ChangeJustBeforeTheSceneEndsIsStillWritten) {
    SignUpDirectly("gift", "secret-pw");
    LogIn("gift", "secret-pw");
    engine().RunFrames(30, 0.25f);  // the login's announcement is written
    state().currentUser->SetChatOn(true);
    state().NotifyUserChanged();
    engine().RunFrame(0.25f);
    engine().scene().Destroy(gatewayObject_);
    engine().RunFrame(0.02f);
    EXPECT_TRUE(PumpUntil([&] { return StoredUser("gift").value("chatOn", false); }));
}

TEST_F(DatabaseGatewayTest, EconomyRunsOnTheServiceAndItsAnswerIsInstalled) {
    SignUpDirectly("trader", "secret-pw");
    LogIn("trader", "secret-pw");
    User& user = *state().currentUser;
    int tankListChanges = 0;
    auto sub = state().TankListChangedSubject.AsObservable().Subscribe([&](bool) { ++tankListChanges; });

    // Refused (15000 silver needed, none held): false, and nothing changes.
    EXPECT_EQ(Value(gateway_->BuyTank("SU-76M")), std::optional<bool>(false));
    EXPECT_TRUE(user.tanks.empty());
    EXPECT_EQ(tankListChanges, 0);

    // 500 gold of the gift: offer 3 (25 gold for 12500 silver), then offer 1 (5 for 2500).
    EXPECT_EQ(Value(gateway_->ExchangeGold(3)), std::optional<bool>(true));
    EXPECT_EQ(Value(gateway_->ExchangeGold(1)), std::optional<bool>(true));
    EXPECT_EQ(user.Gold(), 470);
    EXPECT_EQ(user.Silver(), 15000);
    EXPECT_EQ(Value(gateway_->ExchangeGold(9)), std::optional<bool>(false));

    EXPECT_EQ(Value(gateway_->BuyTank("SU-76M")), std::optional<bool>(true));
    EXPECT_EQ(user.tanks, std::vector<std::string>{"SU-76M"});
    EXPECT_EQ(user.SelectedTank(), "SU-76M");
    EXPECT_EQ(user.Silver(), 0);
    EXPECT_GT(tankListChanges, 0);
    EXPECT_EQ(StoredUser("trader")["tanks"], Json::array({"SU-76M"}));

    EXPECT_EQ(Value(gateway_->SellTank("SU-76M")), std::optional<bool>(true));
    EXPECT_TRUE(user.tanks.empty());
    EXPECT_EQ(user.Silver(), 7500);
    EXPECT_EQ(user.SelectedTank(), "T-50");

    EXPECT_EQ(Value(gateway_->ClaimAdReward()), std::optional<bool>(true));
    EXPECT_EQ(user.Gold(), 480);
    EXPECT_EQ(Value(gateway_->ClaimHeroSteps()), std::optional<bool>(true));
    EXPECT_EQ(user.Gold(), 480);  // no cups, no steps
    sub.Dispose();
}

TEST_F(DatabaseGatewayTest, NothingIsSavedBeforeLogin) {
    state().NotifyUserChanged();
    engine().RunFrames(30, 0.25f);
    EXPECT_EQ(gateway_->savesSent, 0);
}

}  // namespace
}  // namespace account_testing
