// The tank tree's cards as a player uses them, on the real "MainMenu" scene against the real
// accounts service on loopback: a press on a card opens the confirmation with the price, too
// little silver says how much is missing, a sale asks with its refund, a default tank offers no
// sale, and a purchase the service refuses is taken back on the screen at once. Each frame
// waits for the accounts client to be answered, so nothing here waits on the wall clock.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "account/Config.h"
#include "account/ConfigFB.h"
#include "account/StateLoader.h"
#include "account/UserFB.h"
#include "battle/BattleScenes.h"
#include "hangar/TankPanel.h"
#include "hangar/specifications.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/OfflineClient.h"
#include "tests/account/GameAccountTest.h"

namespace account_testing {
namespace {

constexpr float DT = 0.02f;
const std::string TREE = "TreeCanvas/TreeView/Trees/USSR/";
const std::string CONFIRM = "ConfirmCanvas/Window/Panel/";

class TreeCardTest : public GameAccountTest {
protected:
    TreeCardTest() { engineOptions.clock = clock_; }

    void SetUp() override {
        GameAccountTest::SetUp();
        RegisterBattleScenes(engine());
        room_ = std::make_unique<mp::OfflineClient>(engine());
        room_->MakeCurrent();
    }
    void TearDown() override {
        engine().UnloadScene();
        room_.reset();
        GameAccountTest::TearDown();
    }

    // An account with `silver` silver, logged in as the login scene does; then the menu with
    // the tank tree opened by its button.
    std::shared_ptr<User> OpenTree(const std::string& name, int silver) {
        SignUpDirectly(name, "password1");
        if (silver > 0) {
            const Answer g = admin_->Post("/v1/admin/users/" + name + "/grant",
                                          Json{{"currency", "silver"}, {"amount", silver}}, ADMIN_TOKEN);
            EXPECT_EQ(g.status, 200) << g.raw;
        }
        const Answer login = admin_->Login(name, "password1");
        EXPECT_EQ(login.status, 200) << login.raw;
        state().sessionToken = login.body.value("token", std::string());
        StateLoader::LoadUser(state(), UserFB::FromJson(login.body["user"]));
        if (auto config = ConfigFB::Parse(admin_->Get("/v1/config").raw))
            state().RemoteConfig = std::make_shared<Config>(*config);
        EXPECT_TRUE(engine().LoadSceneNow("MainMenu"));
        Frames(2);
        Click("Canvas/BottomBar/TreeButton");
        EXPECT_TRUE(Shown("TreeCanvas"));
        return state().currentUser;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            database::AccountsClient::DefaultInstance()->WaitIdle(5);
            clock_->Advance(static_cast<int64_t>(DT * 1000));
            engine().RunFrame(DT);
        }
        database::AccountsClient::DefaultInstance()->WaitIdle(5);
    }

    engine::GameObject& At(const std::string& path) {
        engine::GameObject* o = engine().scene().Find(path);
        if (!o) ADD_FAILURE() << "no " << path;
        return *o;
    }
    bool Shown(const std::string& path) {
        engine::GameObject* o = engine().scene().Find(path);
        return o && o->activeInHierarchy();
    }
    std::string TextAt(const std::string& path) { return At(path).GetComponent<engine::Text>()->text; }
    TankPanel& Card(const std::string& tank) { return *At(TREE + tank).GetComponent<TankPanel>(); }
    bool ConfirmOpen() { return Shown("ConfirmCanvas/Window"); }

    // A mouse click at the centre of an element: press and release within one frame.
    void Click(const std::string& path) {
        engine::GameObject& o = At(path);
        engine::Canvas* canvas = engine::ui::CanvasOf(o);
        ASSERT_NE(canvas, nullptr) << path;
        const engine::UiRect r = engine::ui::RectOf(o);
        engine().input().SetPointer(canvas->CanvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
        engine().input().SetKey(engine::Key::MouseLeft, true);
        engine().input().SetKey(engine::Key::MouseLeft, false);
        Frames(1);
    }

    bool StoredOwns(const std::string& name, const std::string& tank) {
        const Json tanks = StoredUser(name)["tanks"];
        return tanks.is_array() && std::find(tanks.begin(), tanks.end(), tank) != tanks.end();
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<mp::OfflineClient> room_;
};

// The SU-76M costs 15000 silver and follows the T-50, which every player owns.
TEST_F(TreeCardTest, APressOnACardAsksWithThePriceAndTooLittleSilverSaysWhatIsMissing) {
    const std::shared_ptr<User> user = OpenTree("short", 3000);
    ASSERT_EQ(Card("SU-76M").state(), TankPanelState::buy);
    Click(TREE + "SU-76M");  // the card's face, not its price tag
    ASSERT_TRUE(ConfirmOpen());
    EXPECT_EQ(TextAt(CONFIRM + "Title"), "SU-76M");
    EXPECT_EQ(TextAt(CONFIRM + "OK/Text"), "Купить");
    EXPECT_EQ(TextAt(CONFIRM + "Price"), "Цена: 15\u00A0000 серебра");

    Click(CONFIRM + "OK");
    EXPECT_EQ(messages, std::vector<std::string>{"Не хватает 12\u00A0000 серебра"});
    EXPECT_FALSE(ConfirmOpen());
    EXPECT_EQ(user->Silver(), 3000);
    EXPECT_EQ(Card("SU-76M").state(), TankPanelState::buy);
    Frames(2);
    EXPECT_EQ(StoredUser("short").value("_silver", -1), 3000);
    EXPECT_FALSE(StoredOwns("short", "SU-76M"));

    // A locked card (its way not open yet) offers nothing.
    Click(TREE + "SU-85");
    EXPECT_FALSE(ConfirmOpen());
}

TEST_F(TreeCardTest, ABoughtTankIsSoldOnlyAfterTheConfirmationWithItsRefundAndADefaultTankOffersNoSale) {
    const std::shared_ptr<User> user = OpenTree("seller", 15000);
    EXPECT_FALSE(Shown(TREE + "T-50/activ/SellButton")) << "a default tank cannot be sold";
    Click(TREE + "SU-76M");
    Click(CONFIRM + "OK");
    EXPECT_EQ(user->Silver(), 0) << "the screen answers at once";
    EXPECT_EQ(Card("SU-76M").state(), TankPanelState::activ);
    Frames(2);
    EXPECT_TRUE(StoredOwns("seller", "SU-76M"));
    EXPECT_EQ(StoredUser("seller").value("_silver", -1), 0);
    ASSERT_TRUE(Shown(TREE + "SU-76M/activ/SellButton"));
    EXPECT_FALSE(Shown(TREE + "T-50/activ/SellButton"));

    // The sell tag asks first, with what the sale pays back; "Отмена" sells nothing.
    Click(TREE + "SU-76M/activ/SellButton");
    ASSERT_TRUE(ConfirmOpen());
    EXPECT_EQ(TextAt(CONFIRM + "OK/Text"), "Продать");
    EXPECT_EQ(TextAt(CONFIRM + "Price"), "Возврат: 7\u00A0500 серебра");
    Click(CONFIRM + "Cancel");
    EXPECT_FALSE(ConfirmOpen());
    Frames(2);
    EXPECT_TRUE(StoredOwns("seller", "SU-76M"));
    EXPECT_EQ(user->Silver(), 0);

    Click(TREE + "SU-76M/activ/SellButton");
    Click(CONFIRM + "OK");
    EXPECT_EQ(user->Silver(), 7500);
    Frames(2);
    EXPECT_FALSE(StoredOwns("seller", "SU-76M"));
    EXPECT_EQ(StoredUser("seller").value("_silver", -1), 7500);
    EXPECT_EQ(Card("SU-76M").state(), TankPanelState::buy);
    EXPECT_TRUE(messages.empty());
}

// The purse showed silver the service does not hold (a change made elsewhere): the purchase
// goes through on the screen, the service refuses it, and the screen goes back to what the
// service holds: no tank, the old selection, the service's silver.
TEST_F(TreeCardTest, APurchaseTheServiceRefusesIsTakenBackOnTheScreen) {
    const std::shared_ptr<User> user = OpenTree("stale", 1000);
    user->AddSilver(14000);
    Click(TREE + "SU-76M");
    Click(CONFIRM + "OK");  // the frame's purchase, the service's refusal and its record
    Frames(3);
    EXPECT_EQ(user->Silver(), 1000);
    EXPECT_TRUE(user->tanks.empty());
    EXPECT_EQ(user->SelectedTank(), "T-50");
    EXPECT_EQ(Card("SU-76M").state(), TankPanelState::buy);
    EXPECT_EQ(StoredUser("stale").value("_silver", -1), 1000);
    EXPECT_FALSE(StoredOwns("stale", "SU-76M"));
}

}  // namespace
}  // namespace account_testing
