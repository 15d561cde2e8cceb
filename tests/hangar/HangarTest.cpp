// The hangar on the real main menu: the owned list and its cards, prices and refunds, the
// selection, the trees' card states and the hero way's grants.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "HangarFixture.h"
#include "account/Config.h"
#include "battle/TeamRoster.h"
#include "hangar/HeroManager.h"
#include "hangar/HeroPanel.h"
#include "hangar/HeroWaySteps.h"
#include "hangar/NationTabs.h"
#include "hangar/TankSnapper.h"
#include "hangar/UIscript.h"
#include "hangar/specifications.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"

namespace {

using Names = std::vector<std::string>;

class HangarTest : public HangarFixture {};

TEST_F(HangarTest, OwnedTanksAreTheUsersInOrderThenTheDefaultsOnceEachWithACardForEveryTemplate) {
    struct Case {
        Names tanks, owned, cards;
    };
    // The user's own tanks keep their order and the defaults follow, minus those already listed.
    // With M24 and T-34 owned, M24 stays first and is not repeated among the defaults.
    const Case cases[] = {
        {{}, {"T-50", "Panzer III", "M24", "AMX_40"}, {"T-50", "Panzer III", "M24", "AMX_40"}},
        {{"M24", "T-34"}, {"M24", "T-34", "T-50", "Panzer III", "AMX_40"}, {"M24", "T-34", "T-50", "Panzer III", "AMX_40"}},
        // A name without a template is owned but gets no card.
        {{"Nowhere", "KV-1"}, {"Nowhere", "KV-1", "T-50", "Panzer III", "M24", "AMX_40"},
         {"KV-1", "T-50", "Panzer III", "M24", "AMX_40"}},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once; calling it again is allowed because it
        // begins by tearing down the previous engine.
        SetUp();
        Open(0, 0, c.tanks);
        EXPECT_EQ(hangar().OwnedTanks(), c.owned);
        EXPECT_EQ(CardNames(), c.cards);
        // The selection is T-50 in every case, even where another tank leads the list.
        EXPECT_EQ(user().SelectedTank(), "T-50");
        for (auto& card : list().tanksPanel)
            EXPECT_EQ(card->goldactiv->activeSelf(), card->gameObject().name == "T-50") << card->gameObject().name;
        TearDown();
    }
}

TEST_F(HangarTest, PurchasesPayTheTemplatePriceInOneCurrencyAndSalesRefundHalfTheSilver) {
    struct Case {
        std::string tank;
        int gold, silver;
        bool bought;
        int goldAfter, silverAfter, refund;
        Names messages;  // a purchase the purse cannot pay says what is missing
    };
    // A refund is half the silver price whatever currency was paid: 15000 / 2 = 7500 for the
    // SU-76M, and 60000 for the KV-2 although it cost 1800 gold. The shortfall is price minus
    // purse, 15000 - 3000 = 12000, written with a no-break space between the thousands.
    const Case cases[] = {
        {"SU-76M", 0, 15000, true, 0, 0, 7500, {}},                                  // exactly the price
        {"SU-76M", 900, 14999, false, 900, 14999, 0, {"Не хватает 1 серебра"}},      // a silver short
        {"SU-76M", 0, 3000, false, 0, 3000, 0, {"Не хватает 12\u00A0000 серебра"}},
        {"KV-2", 1800, 0, true, 0, 0, 60000, {}},  // gold tank: gold only, refund silver / 2
        {"KV-2", 1799, 500000, false, 1799, 500000, 0, {"Не хватает 1 золота"}},  // silver does not buy it
    };
    for (const Case& c : cases) {
        SetUp();
        Open(c.gold, c.silver);
        hangar().BuyTank(c.tank);
        Frames(1);
        EXPECT_EQ(user().Gold(), c.goldAfter) << c.tank;
        EXPECT_EQ(user().Silver(), c.silverAfter) << c.tank;
        // Exactly one entry counts as owned, so a purchase that added the tank twice would fail
        // here as well.
        const bool owned = std::count(user().tanks.begin(), user().tanks.end(), c.tank) == 1;
        EXPECT_EQ(owned, c.bought) << c.tank;
        // A successful purchase also selects the tank; a refused one leaves the default selection
        // alone.
        EXPECT_EQ(user().SelectedTank(), c.bought ? c.tank : "T-50");
        if (c.bought) {
            EXPECT_EQ(CardNames().front(), c.tank) << "the bought tank leads the list";
            // Selling the selected tank: the first default tank is selected, the tank is gone.
            hangar().SellTank(c.tank);
            Frames(1);
            EXPECT_EQ(user().Silver(), c.silverAfter + c.refund);
            EXPECT_EQ(user().SelectedTank(), "T-50");
            // Default tanks are never written into the user's own list, so selling the one bought
            // tank empties it while the cards still show four.
            EXPECT_TRUE(user().tanks.empty());
            EXPECT_EQ(CardNames(), (Names{"T-50", "Panzer III", "M24", "AMX_40"}));
        }
        EXPECT_EQ(messages, c.messages);
        TearDown();
    }
}

TEST_F(HangarTest, AnOwnedTankIsNotBoughtAgain) {
    Open(0, 100000, {"T-34"});
    // T-34 is owned through the profile and T-50 as a default, and both ways must block the
    // purchase. Neither call charges silver, and the first does not select T-34 either.
    hangar().BuyTank("T-34");
    hangar().BuyTank("T-50");
    EXPECT_EQ(user().Silver(), 100000);
    EXPECT_EQ(user().SelectedTank(), "T-50");
}

TEST_F(HangarTest, ADefaultTankCannotBeSold) {
    Open(0, 100, {"T-34"});
    for (const std::string& name : HangarManager::defaultTanks()) hangar().SellTank(name);
    // One refusal for each of the four defaults. The five owned tanks counted below are those four
    // plus T-34.
    EXPECT_EQ(messages, Names(4, "Базовый танк нельзя продать"));
    EXPECT_EQ(user().Silver(), 100);
    EXPECT_EQ(hangar().OwnedTanks().size(), 5u);
}

// While the lobby searches, the tank it searches with stays selected whatever the player
// presses: a room of that tank's bracket must not get a tank of another.
TEST_F(HangarTest, NextAndPreviousWrapAndTheSearchKeepsItsTank) {
    Open(0, 0, {"T-34"});  // T-34, T-50, Panzer III, M24, AMX_40; T-50 selected
    engine::ScrollRect& scroll = *list().scrollRect;
    // From index 1 to index 0, the left end of the scroll range. The next step back wraps to index
    // 4, AMX_40, at the right end, and PickNext from there wraps to index 0 again.
    hangar().PickPrev();
    EXPECT_EQ(user().SelectedTank(), "T-34");
    EXPECT_FLOAT_EQ(scroll.horizontalNormalizedPosition, 0.0f);
    hangar().PickPrev();
    EXPECT_EQ(user().SelectedTank(), "AMX_40");
    Frames(1);
    list().ScrollToSelected();
    EXPECT_FLOAT_EQ(scroll.horizontalNormalizedPosition, 1.0f);
    hangar().PickNext();
    EXPECT_EQ(user().SelectedTank(), "T-34");

    LobbyManager& lobby = *scene().FindObjectOfType<LobbyManager>();
    // The flag is set directly, so no real room search runs; the hangar only looks at whether the
    // lobby is searching.
    lobby.searching = true;
    // Puts silver in the purse for the purchase attempt below. The balance is read after this, and
    // the messages are cleared, so the later comparisons cover only the refused actions.
    user().AddSilver(100000);
    const int silver = user().Silver();
    messages.clear();
    hangar().SelectTank("M24");
    list().ActiveTank("M24");
    hangar().PickNext();
    hangar().PickPrev();
    hangar().BuyTank("KV-1");
    hangar().SellTank("T-34");
    EXPECT_EQ(user().SelectedTank(), "T-34");
    EXPECT_EQ(user().Silver(), silver);
    EXPECT_EQ(hangar().OwnedTanks().size(), 5u);
    // The first four calls try to change the selection and the last two to change the garage, each
    // with its own text. The messages are the real proof for PickNext and PickPrev: had both been
    // allowed, they would have cancelled out and left the selection unchanged.
    std::vector<std::string> told = Names(4, HangarManager::TANK_KEPT_WHILE_SEARCHING);
    told.push_back(HangarManager::GARAGE_KEPT_WHILE_SEARCHING);
    told.push_back(HangarManager::GARAGE_KEPT_WHILE_SEARCHING);
    EXPECT_EQ(messages, told);
    lobby.searching = false;
    list().ActiveTank("M24");
    EXPECT_EQ(user().SelectedTank(), "M24");
    Frames(1);
    // Index 3 is M24 in the order T-34, T-50, Panzer III, M24, AMX_40.
    EXPECT_TRUE(list().tanksPanel[3]->goldactiv->activeSelf()) << "the list shows the new selection";
}

TEST_F(HangarTest, TreeCardsSitWhereTheLayoutPutsThemAndOpenAlongTheirChains) {
    Open(0, 40000);
    TankTree& ussr = tree("USSR");
    ASSERT_TRUE(ussr._cotainerCache);
    const DialogContainer& graph = *ussr._cotainerCache;
    // Cards and graph nodes are parallel lists: the card at index i belongs to node i, which the
    // loop below relies on.
    ASSERT_EQ(ussr.allPanelTanks.size(), graph.DialogNodeData.size());
    for (size_t i = 0; i < graph.DialogNodeData.size(); ++i) {
        auto* rt = ussr.allPanelTanks[i]->gameObject().GetComponent<engine::RectTransform>();
        EXPECT_EQ(rt->anchoredPosition, ussr.MapPosition(graph.DialogNodeData[i].Position)) << i;
    }
    EXPECT_EQ(Card(ussr, "T-50")->gameObject().GetComponent<engine::RectTransform>()->anchoredPosition,
              (engine::Vector2{0, 0}));

    using S = TankPanelState;
    // Reads the states afresh on each call, so the same chain can be compared before and after a
    // purchase. The names must exist in the tree, because the card found is dereferenced
    // unchecked.
    auto states = [&](const Names& tanks) {
        std::vector<S> out;
        for (const auto& t : tanks) out.push_back(Card(ussr, t)->state());
        return out;
    };
    const Names chain{"T-50", "T-34", "KV-1", "KV-2", "T-34-85", "SU-76M"};
    // Only T-50 is owned, so its direct successors T-34 and SU-76M can be bought and everything
    // behind them is locked.
    EXPECT_EQ(states(chain), (std::vector<S>{S::activ, S::buy, S::passiv, S::passiv, S::passiv, S::buy}));

    // Bought through the card and its confirmation.
    TankPanel* t34 = Card(ussr, "T-34");
    // The card's button only opens the confirmation; the purchase happens on the click in that
    // dialog.
    t34->buy();
    specifications* confirm = specifications::SpecMenu(engine());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->btn_OK->text, "Купить");
    confirm->panelClick();
    // 40000 - 32000 for the T-34.
    EXPECT_EQ(user().Silver(), 8000);
    // Owning the T-34 opens KV-1 and T-34-85, but KV-2 still waits for KV-1. SU-76M stays
    // purchasable although 8000 no longer covers its 15000: the state follows the chain, not the
    // purse.
    EXPECT_EQ(states(chain), (std::vector<S>{S::activ, S::activ, S::buy, S::passiv, S::buy, S::buy}));
    EXPECT_TRUE(t34->activ->activeSelf());
    EXPECT_FALSE(t34->noActiv->activeSelf());
    // The gold mark shows the selected tank in the hangar's list; here on the tree card it stays
    // off.
    EXPECT_FALSE(t34->goldactiv->activeSelf());

    // Owning a tank past a purchasable one changes neither.
    hangar().BuyDonatTank("KV-2");
    EXPECT_EQ(states(chain), (std::vector<S>{S::activ, S::activ, S::buy, S::activ, S::buy, S::buy}));

    // A gold tank's card: its gold price in the gold colour, the refund half its silver.
    TankPanel* kv2 = Card(ussr, "KV-2");
    EXPECT_EQ(kv2->buytxt->text, "1800");
    EXPECT_EQ(kv2->buytxt->color, TankPanel::GOLD_COLOR);
    EXPECT_EQ(kv2->money->color, TankPanel::GOLD_COLOR);
    EXPECT_EQ(kv2->selltxt->text, "60000");
    EXPECT_EQ(kv2->Type->text, "◈");
    EXPECT_EQ(Card(ussr, "T-34")->buytxt->text, "32000");
    EXPECT_NE(Card(ussr, "T-34")->buytxt->color, TankPanel::GOLD_COLOR);
}

TEST_F(HangarTest, EveryTreeHasACardPerNodeAndOneConnectorPerLink) {
    Open(0, 0);
    for (const char* nation : {"USSR", "Germany", "USA", "France"}) {
        TankTree& t = tree(nation);
        ASSERT_TRUE(t._cotainerCache) << nation;
        EXPECT_EQ(t.allPanelTanks.size(), t._cotainerCache->DialogNodeData.size()) << nation;
        // Repeats the tree's own layout computation from the same nodes. Without the scene's
        // spacing set as the scale, the expected positions would not match the ones drawn.
        TreeLayout layout = TreeLayout::Of(t._cotainerCache->DialogNodeData);
        layout.scale = t.cardSpacing;  // the spacing the scene gives the tree
        const auto placed = PlaceConnectors(*t._cotainerCache, layout);
        std::vector<engine::RectTransform*> lines;
        // Whatever child has no TankPanel is taken for a connector, so any other kind of object
        // placed under a tree would upset the count. Child order must also equal the order in
        // which PlaceConnectors returns its results.
        for (engine::Transform* child : t.transform().children())
            if (!child->gameObject().GetComponent<TankPanel>())
                lines.push_back(child->gameObject().GetComponent<engine::RectTransform>());
        ASSERT_EQ(lines.size(), placed.size()) << nation;
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(lines[i]->sizeDelta, placed[i].placement.size) << nation << " " << i;
            EXPECT_EQ(lines[i]->anchoredPosition, placed[i].placement.localPosition) << nation << " " << i;
        }
        // Connectors first: cards draw above them.
        EXPECT_TRUE(t.transform().children().back()->gameObject().GetComponent<TankPanel>()) << nation;
    }
}

// The way's own figures, read from its step templates.
struct WayFigures {
    int gold = 0, silver = 0;
};
// Totals the gold and silver of all steps whose threshold is at or below the given cups; a step at
// exactly that number is included. Steps with other rewards add nothing. If the way cannot be
// loaded the totals are zero, which is why callers assert positive figures before relying on them.
WayFigures GrantsUpTo(engine::Resources& resources, int cups) {
    WayFigures f;
    const std::optional<HeroWayAsset> way = LoadHeroWay(resources);
    if (!way) return f;
    for (const HeroStep& s : way->steps) {
        if (s.Count > cups) continue;
        if (s.Reward() == StepReward::Gold) f.gold += s.GoldOrSilverCount;
        if (s.Reward() == StepReward::Silver) f.silver += s.GoldOrSilverCount;
    }
    return f;
}

TEST_F(HangarTest, HeroWayGrantsEachStepOnceWhenTheCupsFirstReachIt) {
    // 250 cups now against a recorded maximum of 0, so loading the menu finds all the steps up to
    // 250 unpaid.
    Open(0, 0, {}, 250, 0);
    ASSERT_TRUE(hangar().heroManager && hangar().heroManager->HeroWay);
    HeroWay& way = *hangar().heroManager->HeroWay;
    ASSERT_FALSE(way.allPanelTanks.empty());
    const WayFigures upTo250 = GrantsUpTo(engine().resources(), 250);
    ASSERT_GT(upTo250.gold, 0);
    ASSERT_GT(upTo250.silver, 0);
    auto reached = [&] {
        int n = 0;
        for (auto& c : way.allPanelTanks) n += c->state() == HeroPanelState::activ;
        return n;
    };
    // Every step up to 250 at once (the maximum is read once), the rest locked.
    EXPECT_EQ(user().Gold(), upTo250.gold);
    EXPECT_EQ(user().Silver(), upTo250.silver);
    EXPECT_EQ(user().MaxCupsCount(), 250);
    const int reachedAt250 = reached();
    EXPECT_EQ(reachedAt250, 4);  // 0, 50, 100, 200
    // Four steps were reached together but went out as one claim.
    EXPECT_EQ(way.claimsSent, 1);

    // Cups lost: what was reached stays reached, nothing is granted again.
    user().SetCups(5);
    hangar().RefreshProgress();
    hangar().RefreshProgress();
    EXPECT_EQ(user().Gold(), upTo250.gold);
    EXPECT_EQ(user().Silver(), upTo250.silver);
    EXPECT_EQ(reached(), reachedAt250);
    // Despite its name, this member follows the current cups, 5; the reached steps do not depend
    // on it.
    EXPECT_EQ(way.maxCupsCount, 5);
    EXPECT_EQ(way.claimsSent, 1);

    // Up to 460: the rank at 300 and the SU-76M at 450, which costs the player nothing.
    user().SetCups(460);
    hangar().RefreshProgress();
    Frames(1);
    EXPECT_EQ(user().Gold(), upTo250.gold);
    EXPECT_EQ(user().Silver(), upTo250.silver);
    // A tank given by the way arrives like a purchase, owned and selected, but gold and silver are
    // unchanged.
    EXPECT_EQ(user().tanks, Names{"SU-76M"});
    EXPECT_EQ(user().SelectedTank(), "SU-76M");
    EXPECT_EQ(reached(), reachedAt250 + 2);
    // One more claim for both new steps; the repeated refresh below finds nothing unpaid and sends
    // none.
    EXPECT_EQ(way.claimsSent, 2);
    hangar().RefreshProgress();
    EXPECT_EQ(user().tanks, Names{"SU-76M"});
    EXPECT_EQ(way.claimsSent, 2);
}

// The menu a won battle comes back to pays its cups; a hero-way step they reach is granted at
// once, with a line that says what it brought, not later at the next purchase.
TEST_F(HangarTest, AStepTheBattleReachedIsPaidAsTheMenuComesBackAndSaysSo) {
    auto config = std::make_shared<Config>();
    // The win adds 30, taking 180 cups to 210 and past the step at 200. The configuration and the
    // battle's roster must both be in place before Open, because the cups are paid while the menu
    // loads.
    config->winCupsCount = 30;
    AppState::Of(engine()).RemoteConfig = config;
    auto roster = std::make_shared<TeamRoster>();
    // Must equal the name Open gives the profile, and the player's entry below, for the result to
    // be counted as theirs.
    roster->localNickName = "Игрок";
    roster->players = {{Team::red, TankClass::MT, "Игрок", 0, 0, false}, {Team::blue, TankClass::MT, "Враг", 0, 0, false}};
    // 3 to 1 makes this a win for the local player's team.
    roster->myTeamScore = 3;
    roster->otherTeamScore = 1;
    TeamRoster::Last(engine()) = roster;
    Open(0, 0, {}, 180, 180);  // every step up to 180 cups granted before
    const WayFigures before = GrantsUpTo(engine().resources(), 180), after = GrantsUpTo(engine().resources(), 210);
    // Guards the test itself: without a paying step in between, both differences would be 0 and
    // the checks below would pass without proving anything.
    ASSERT_GT(after.gold + after.silver, before.gold + before.silver) << "a paying step between 180 and 210 cups";
    EXPECT_EQ(user().Cups(), 210);
    EXPECT_EQ(user().Gold(), after.gold - before.gold);
    EXPECT_EQ(user().Silver(), after.silver - before.silver);
    EXPECT_EQ(user().MaxCupsCount(), 210);
    ASSERT_EQ(messages.size(), 1u);
    // Searching back from position 0 can only match at the start, so this is a prefix check; the
    // rest of the line depends on the reward.
    EXPECT_EQ(messages[0].rfind("Путь героя: получено ", 0), 0u) << messages[0];
    // Nothing more at the next refresh.
    hangar().RefreshProgress();
    EXPECT_EQ(user().Gold(), after.gold - before.gold);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(HangarTest, TheConfirmationRunsItsActionOnceAndTheFiguresAreTheTanks) {
    Open(0, 0);
    specifications& confirm = *specifications::SpecMenu(engine());
    auto kv1 = engine().resources().LoadTemplate("KV-1");
    int runs = 0;
    // The last argument chooses the wording: false gives the selling button. The counter is
    // captured by reference and so must outlive the dialog's action.
    confirm.OpenWithAction(*kv1, [&runs] { ++runs; }, false);
    EXPECT_TRUE(confirm.IsOpen());
    EXPECT_EQ(confirm.btn_OK->text, "Продать");
    EXPECT_EQ(confirm.NameTank->text, "KV-1");
    // The separator depends on the device, so the expected text is built from it: "47.5t" or
    // "47,5t".
    const char sep = specifications::DeviceDecimalSeparator();
    EXPECT_EQ(confirm.mass->text, std::string("47") + sep + "5t");
    confirm.panelClick();
    // The second click lands on a dialog that has already closed, and must not run the action
    // again.
    confirm.panelClick();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(confirm.IsOpen());
}

}  // namespace

namespace {

TEST_F(HangarTest, EachTankIconIsDrawnOnceForEveryCardAndEveryVisitOfTheMenu) {
    Open(0, 0, {"T-34"});
    TankIcons& icons = TankIcons::Of(engine());
    // A set, so a tank that appeared on several cards would still count once; the number of
    // drawings has to equal the number of distinct names.
    std::set<std::string> tanks;
    TreeManager* m = scene().FindObjectOfType<TreeManager>();
    for (auto* t : {&m->USSR, &m->Germany, &m->USA, &m->France})
        for (auto& c : (*t)->allPanelTanks) tanks.insert(c->gameObject().name);
    EXPECT_EQ(tanks.size(), 35u);
    EXPECT_EQ(icons.snaps, 35) << "the hangar's and the hero way's cards reuse the trees' icons";
    EXPECT_EQ(icons.size(), 35u);
    // Compares with the stored sprite itself, so a card holding its own separately drawn icon
    // would fail.
    for (auto& card : list().tanksPanel) EXPECT_EQ(card->body->ResolveSprite(), icons.Find(card->gameObject().name));
    // The temporary tanks and cameras are gone once drawn.
    Frames(2);
    // Only the menu's own camera is left.
    EXPECT_EQ(scene().FindObjectsOfType<engine::Camera>().size(), 1u);
    // The icons belong to the engine, not to the scene, so a second visit finds all of them and
    // the count stays at 35.
    ASSERT_TRUE(engine().LoadSceneNow("MainMenu"));
    Frames(2);
    EXPECT_EQ(icons.snaps, 35);
}

}  // namespace

namespace {

TEST_F(HangarTest, TheTreePanelShowsOneNationAtATimeAndFollowsTheMenusTreeButton) {
    Open(0, 0);
    UIscript& menu = *scene().FindObjectOfType<UIscript>();
    ASSERT_NE(scene().Find("TreeCanvas"), nullptr);
    // The lookup by name finds the canvas even while it is inactive, which the next check confirms
    // it is.
    engine::GameObject& trees = *scene().Find("TreeCanvas");
    EXPECT_FALSE(trees.activeSelf());
    menu.Shop_Button_Click();
    EXPECT_TRUE(trees.activeSelf());
    // Checked through the hierarchy, since a nation is visible only if both its own tab and the
    // canvas above it are active.
    EXPECT_TRUE(tree("USSR").gameObject().activeInHierarchy());
    EXPECT_FALSE(tree("Germany").gameObject().activeInHierarchy());
    // Tabs go by index, here 1 for Germany; USSR is the one shown on opening.
    trees.GetComponent<NationTabs>()->ShowNation(1);
    EXPECT_FALSE(tree("USSR").gameObject().activeInHierarchy());
    EXPECT_TRUE(tree("Germany").gameObject().activeInHierarchy());
    // The same button toggles: the second press closes the panel.
    menu.Shop_Button_Click();
    EXPECT_FALSE(trees.activeSelf()) << "closed with the menu's panel";
}

// The shop takes the hangar's place as the tree and the hero way do: one of them at a time, and
// the hangar back when the shop closes.
TEST_F(HangarTest, TheShopTheTreeAndTheHeroWayTakeTheHangarsPlaceOneAtATime) {
    Open(0, 0);
    UIscript& menu = *scene().FindObjectOfType<UIscript>();
    engine::GameObject& shop = *scene().Find("Canvas/Shop");
    engine::GameObject& hangarPanel = *scene().Find("Canvas/Hangar");
    engine::GameObject& trees = *scene().Find("TreeCanvas");
    engine::GameObject& way = *scene().Find("HeroCanvas");
    // Joins the names of all active panels with spaces, so two open at once would read "hangar
    // shop" and fail a comparison with a single name.
    auto shown = [&] {
        std::string s;
        for (auto [name, o] : {std::pair<const char*, engine::GameObject*>{"hangar", &hangarPanel},
                               {"shop", &shop}, {"tree", &trees}, {"hero", &way}})
            if (o->activeSelf()) s += s.empty() ? name : std::string(" ") + name;
        return s;
    };
    EXPECT_EQ(shown(), "hangar");
    menu.Shop_Button_Click();
    EXPECT_EQ(shown(), "tree");
    // Activating the object directly must be enough to close the tree, so the switch has to react
    // to the panel becoming active and not to a particular button.
    shop.SetActive(true);  // the shop's button
    EXPECT_EQ(shown(), "shop");
    // The shop had closed the tree, so this press opens it; a toggle that remembered its own
    // earlier press would close it instead and show the hangar.
    menu.Shop_Button_Click();
    EXPECT_EQ(shown(), "tree") << "the tree button opens the tree again, over nothing";
    shop.SetActive(true);
    menu.Rank_Button_Click();
    EXPECT_EQ(shown(), "hero");
    // Pressed while its own panel is open, the button closes it and the hangar returns.
    menu.Rank_Button_Click();
    EXPECT_EQ(shown(), "hangar");
    shop.SetActive(true);
    shop.SetActive(false);  // its close button
    EXPECT_EQ(shown(), "hangar");
    Frames(1);
}

}  // namespace
