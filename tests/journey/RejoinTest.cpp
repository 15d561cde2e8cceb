// A player whose link drops in the battle comes back into it: Ivan (the master) and Anna
// fight in room "duel" on a real room service on loopback with a bot host of its own. Anna's
// game loses its link; the service holds her seat and the bot host's stand-in drives her
// tank meanwhile, earning for her. Anna starts the game again: the menu offers "Вернуться в
// бой", and she is back in her own tank, with its hit points, her side and her reward so
// far; the battle pays her what the tank earned while the bot drove it. Every engine, the bot
// host and the service read one manual clock that the frames move.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "app/BotHost.h"
#include "app/NetworkSession.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "lobby/LobbyLink.h"
#include "lobby/LobbyManager.h"
#include "net/LinkLoss.h"
#include "net/NetworkHub.h"
#include "net/RejoinRecord.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/multiplayer/Player.h"
#include "server/rooms/RoomServer.h"
#include "tank/BotTankInput.h"
#include "tank/ShellController.h"
#include "tank/TankController.h"
#include "ui/Dialogs.h"

#include "SilentRelay.h"

namespace {

constexpr float FRAME = 0.02f;
constexpr const char* TOKEN = "bot-host-token-for-the-rejoin-test";
constexpr int DAMAGE = 30;

struct Game {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<app::NetworkSession> network;  // a game started into the room
    std::unique_ptr<mp::OnlineClient> lobbyClient;  // a game started into the menu
    Playground* playground() { return engine ? engine->scene().FindObjectOfType<Playground>() : nullptr; }
    TankController* myTank() {
        Playground* p = playground();
        return p ? p->myTank.Get() : nullptr;
    }
};

class RejoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        rooms::RoomServerOptions options;
        options.botHostToken = TOKEN;
        options.rejoinGraceMs = 60000;
        options.clock = [clock = clock_] { return static_cast<uint64_t>(clock->UnixMillis()); };
        options.payBattle = [this](const std::string& name, int64_t silver, protocol::BattleOutcome) {
            paid_[name] = silver;
            return 200;
        };
        // The players of this service are who they say, and the battle here is a short one.
        options.payUnverifiedNames = true;
        options.minBattleMs = 5000;
        server_ = std::make_unique<rooms::RoomServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        settings_.port = server_->Port();
        settings_.gameVersion = "test";
        bots_ = std::make_unique<app::BotHost>(settings_, [](engine::Engine& e) { RegisterBattleScenes(e); });
        bots_->clock = clock_;
        bots_->randomSeed = 11;
        bots_->pumpsProcess = false;
        bots_->ServeRequests(TOKEN);
    }
    void TearDown() override {
        games_.clear();
        bots_.reset();
        if (server_) server_->Stop();
    }

    std::unique_ptr<engine::Engine> MakeEngine(const std::string& nick) {
        engine::EngineOptions options;
        options.headless = true;
        options.randomSeed = 3;
        options.clock = clock_;
        auto e = std::make_unique<engine::Engine>(options);
        RegisterBattleScenes(*e);
        AppState& state = AppState::Of(*e);
        auto config = std::make_shared<Config>();
        config->battleDuration = 30000;
        config->rounds = 1;
        config->maps = {"training"};
        state.RemoteConfig = config;
        UserFB profile;
        profile.name = nick;
        state.SetCurrentUser(profile);
        return e;
    }
    // A game started straight into room "duel" (the duel of the README).
    Game& Start(const std::string& nick, uint16_t port = 0) {
        auto g = std::make_unique<Game>();
        g->engine = MakeEngine(nick);
        g->network = std::make_unique<app::NetworkSession>(*g->engine);
        app::NetworkOptions net;
        net.server = "127.0.0.1:" + std::to_string(port ? port : server_->Port());
        net.room = "duel";
        net.nickName = nick;
        net.scene = "training";
        net.gameVersion = "test";
        std::string error;
        EXPECT_TRUE(g->network->Start(net, error)) << error;
        games_.push_back(std::move(g));
        return *games_.back();
    }
    // The game started again into its main menu, its lobby linked to the service.
    Game& StartIntoMenu(const std::string& nick, const RejoinRecord& kept) {
        auto g = std::make_unique<Game>();
        g->engine = MakeEngine(nick);
        kept.Save(*g->engine);
        g->lobbyClient = std::make_unique<mp::OnlineClient>(*g->engine);
        g->lobbyClient->SetNickName(nick);
        g->lobbyClient->MakeCurrent();
        LobbyLink& link = LobbyLink::Of(*g->engine);
        mp::Client* c = g->lobbyClient.get();
        link.client = [c] { return c; };
        link.settings = settings_;
        EXPECT_TRUE(g->engine->LoadSceneNow("MainMenu"));
        games_.push_back(std::move(g));
        return *games_.back();
    }

    void Pump() {
        clock_->Advance(static_cast<int64_t>(FRAME * 1000));
        if (relay_) relay_->Pump();
        if (server_) server_->Service(0);
        for (auto& g : games_)
            if (g) g->engine->RunFrame(FRAME);
        bots_->RunRound(FRAME);
        if (server_) server_->Service(0);
        if (relay_) relay_->Pump();
    }
    // What the battle screen says about the link ("" when it says nothing).
    static std::string LinkLine(Game& g) {
        Playground* p = g.playground();
        engine::GameObject* banner = p ? p->linkLostText.Get() : nullptr;
        if (!banner || !banner->activeInHierarchy()) return {};
        auto* text = banner->transform().children().front()->gameObject().GetComponent<engine::Text>();
        return text ? text->text : std::string();
    }
    // The tanks on a game's map, by their players' names (a frozen one counts too).
    static std::map<std::string, int> TanksOnMap(Game& g) {
        std::map<std::string, int> count;
        for (TankController* t : g.engine->scene().FindObjectsOfType<TankController>()) ++count[t->nickName];
        return count;
    }
    static size_t ShellsInFlight(Game& g) { return g.engine->scene().FindObjectsOfType<ShellController>().size(); }
    bool PumpUntil(const std::function<bool()>& done, float maxSeconds = 10) {
        for (int frame = 0; frame < static_cast<int>(maxSeconds / FRAME); ++frame) {
            if (done()) return true;
            Pump();
        }
        return done();
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<rooms::RoomServer> server_;
    mp::ConnectSettings settings_;
    std::unique_ptr<app::BotHost> bots_;
    std::vector<std::unique_ptr<Game>> games_;
    std::map<std::string, int64_t> paid_;
    std::unique_ptr<SilentRelay> relay_;  // between a game and the service, where a test needs one
};

TEST_F(RejoinTest, ADroppedPlayerComesBackToItsTankAndRewardWhileABotDroveIt) {
    // Anna runs the room: her drop hands the battle to Ivan, who carries the seat on.
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return anna.network->client()->InRoom(); }));
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    mp::Client* first = anna.network->client();
    ASSERT_TRUE(first->IsMasterClient());
    const int32_t seat = first->LocalActor();
    const int32_t view = anna.myTank()->networkView()->viewID;
    const Team side = anna.playground()->MyTeam();
    const int fullHealth = anna.myTank()->MaxHealth;

    // The master takes hit points off her own tank and pays her for a hit.
    anna.myTank()->ApplyDamage(DAMAGE, false);
    first->SetPlayerPropertiesOf(seat, {{Playground::REWARD_PROPERTY_KEY, protocol::Value(12.5f)}});
    ASSERT_TRUE(PumpUntil([&] {
        const RosterEntry* a = ivan.playground()->roster->Find("Anna");
        return ivan.playground()->FindTank("Anna")->Health == fullHealth - DAMAGE && a && a->reward == 12.5f;
    }));

    // Anna's game keeps what it needs to come back; then its link drops.
    std::optional<RejoinRecord> kept = RejoinRecord::Load(*anna.engine);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->room, "duel");
    EXPECT_EQ(kept->nickName, "Anna");
    EXPECT_FALSE(kept->automatic);
    first->Disconnect();
    Pump();
    kept = RejoinRecord::Load(*anna.engine);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->automatic) << "a drop, not a leave: the menu would go back by itself";
    games_.erase(games_.begin());  // that phone is gone

    // Ivan runs the battle now. The seat stays in the room; a stand-in bot drives Anna's tank
    // with its hit points.
    mp::Client* master = ivan.network->client();
    ASSERT_TRUE(PumpUntil([&] { return master->IsMasterClient() && bots_->BotsInBattle() == 1; }));
    TankController* seatTank = ivan.playground()->FindTank("Anna");
    ASSERT_TRUE(seatTank);
    EXPECT_FALSE(seatTank->IsExploded);
    EXPECT_EQ(seatTank->Health, fullHealth - DAMAGE);
    EXPECT_EQ(seatTank->networkView()->viewID, view);
    ASSERT_TRUE(master->GetPlayer(seat));
    EXPECT_EQ(master->GetPlayer(seat)->nickName, "Anna");
    // The stand-in hunts: the tank moves on Ivan's screen.
    const engine::Vector3 parked = seatTank->transform().position();
    for (int i = 0; i < static_cast<int>(5 / FRAME); ++i) Pump();
    EXPECT_GT((seatTank->transform().position() - parked).xy().Length(), 0.5f) << "nobody drives the seat's tank";
    // What the tank earns meanwhile is Anna's: the master pays the seat, the stand-in publishes it.
    master->SetPlayerPropertiesOf(seat, {{Playground::REWARD_PROPERTY_KEY, protocol::Value(7.0f)}});
    ASSERT_TRUE(PumpUntil([&] { return ivan.playground()->roster->Find("Anna")->reward >= 19.5f; }));

    // Anna's game is back in its menu with the link up again: it goes back into the battle
    // by itself.
    Game& back = StartIntoMenu("Anna", *kept);
    ASSERT_TRUE(PumpUntil([&] { return back.myTank() != nullptr; }));
    TankController* mine = back.myTank();
    EXPECT_EQ(mine->networkView()->viewID, view) << "her own tank, not a new one";
    EXPECT_EQ(back.lobbyClient->LocalActor(), seat);
    EXPECT_EQ(mine->nickName, "Anna");
    EXPECT_EQ(back.playground()->MyTeam(), side);
    EXPECT_FALSE(back.lobbyClient->IsMasterClient());
    // Where the stand-in left it, not back at the spawn point.
    for (int i = 0; i < 5; ++i) Pump();
    EXPECT_LT((mine->transform().position() - seatTank->transform().position()).xy().Length(), 2.0f);
    ASSERT_TRUE(PumpUntil([&] {
        const RosterEntry* me = back.playground()->roster ? back.playground()->roster->Me() : nullptr;
        return mine->Health == fullHealth - DAMAGE && me && me->reward >= 19.5f;
    }));
    // The stand-in has handed the tank back; the master saw no one leave.
    ASSERT_TRUE(PumpUntil([&] { return bots_->BotsInBattle() == 0; }));
    EXPECT_EQ(ivan.playground()->FindTank("Anna"), seatTank);
    EXPECT_FALSE(seatTank->IsExploded);

    // The battle runs out; the service pays Anna what her tank earned, the stand-in's part too.
    ASSERT_TRUE(PumpUntil([&] { return paid_.count("Anna") > 0; }, 40));
    EXPECT_GE(paid_["Anna"], 19);
    EXPECT_EQ(paid_.size(), 2u) << "Anna and Ivan; never the stand-in";
}

TEST_F(RejoinTest, TheBattleScreenSaysTheLinkIsLostAndGoesBackIntoTheSeatByItself) {
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    ASSERT_TRUE(PumpUntil([&] { return RejoinRecord::Load(*anna.engine).has_value(); }));
    EXPECT_EQ(LinkLine(anna), "");
    const int32_t seat = anna.network->client()->LocalActor();
    const int32_t view = anna.myTank()->networkView()->viewID;
    auto loads = std::make_shared<int>(0);
    anna.engine->AddSceneLoadedListener([loads](engine::Scene&) { ++*loads; });

    // Her link drops: the battle screen stays, says so and counts its way back.
    anna.network->client()->Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return LinkLine(anna) == link_loss::Text(1); }, 2));
    EXPECT_EQ(*loads, 0) << "still the battle, not the menu";
    // The service still holds her seat: she is back in it, in her own tank, the line gone.
    ASSERT_TRUE(PumpUntil([&] { return *loads == 1 && anna.myTank(); }, 10)) << *loads;
    EXPECT_EQ(anna.network->client()->LocalActor(), seat);
    EXPECT_EQ(anna.myTank()->networkView()->viewID, view);
    EXPECT_EQ(LinkLine(anna), "");
    EXPECT_EQ(anna.engine->scene().name(), "training");
}

TEST_F(RejoinTest, AServiceThatFallsSilentIsNoticedWithinSecondsAndTheBattleGetsBackInOnceItAnswers) {
    // Anna reaches the service through a relay that can swallow everything, as a killed
    // service or a lost network does: no goodbye, no error, just silence.
    relay_ = std::make_unique<SilentRelay>(server_->Port());
    ASSERT_NE(relay_->Port(), 0);
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna", relay_->Port());
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    ASSERT_TRUE(PumpUntil([&] { return RejoinRecord::Load(*anna.engine).has_value(); }));
    mp::Client* annas = anna.network->client();
    mp::Client* ivans = ivan.network->client();
    const int32_t seat = annas->LocalActor();
    const int32_t view = anna.myTank()->networkView()->viewID;
    auto loads = std::make_shared<int>(0);
    anna.engine->AddSceneLoadedListener([loads](engine::Scene&) { ++*loads; });
    auto drops = std::make_shared<int>(0);
    auto watchIvan = NetworkHub::Of(*ivan.engine).OnDisconnectedSubject.Subscribe([drops](mp::DisconnectCause) { ++*drops; });

    // A quiet spell shorter than the silence rule is no loss: the same link goes on.
    relay_->silent = true;
    for (int i = 0; i < static_cast<int>(2.5f / FRAME); ++i) Pump();
    relay_->silent = false;
    for (int i = 0; i < static_cast<int>(3 / FRAME); ++i) Pump();
    EXPECT_TRUE(annas->InRoom());
    EXPECT_EQ(annas->State(), mp::ClientState::Joined);
    EXPECT_EQ(LinkLine(anna), "");
    EXPECT_EQ(*loads, 0);

    // The service falls silent for good: the battle says so within seconds, stays on screen,
    // and counts its attempts to get back.
    relay_->silent = true;
    int frames = 0;
    while (LinkLine(anna) != link_loss::Text(1) && frames < static_cast<int>(10 / FRAME)) {
        Pump();
        ++frames;
    }
    ASSERT_EQ(LinkLine(anna), link_loss::Text(1));
    EXPECT_LE(frames * FRAME, 5.0f) << "noticed after " << frames * FRAME << " s";
    EXPECT_GE(frames * FRAME, 3.0f) << "a healthy link is given several keep-alives";
    // Meanwhile the map shows the battle as last seen: her tank and Ivan's stand where they
    // were, and neither fires for her (no longer networked, each would pass for her own).
    TankController* mine = anna.myTank();
    TankController* his = anna.playground()->FindTank("Ivan");
    ASSERT_TRUE(mine && his) << "the tanks vanished with the link";
    const engine::Vector3 minePlace = mine->transform().position(), hisPlace = his->transform().position();
    const size_t shells = ShellsInFlight(anna);
    mine->TryFire();
    his->TryFire();
    EXPECT_EQ(ShellsInFlight(anna), shells) << "a shot into a battle that is not there";
    ASSERT_TRUE(PumpUntil([&] { return LinkLine(anna) == link_loss::Text(2); }, 10));
    EXPECT_EQ(*loads, 0) << "still the battle, not the menu";
    EXPECT_EQ(anna.engine->scene().name(), "training");
    EXPECT_EQ(anna.myTank(), mine);
    EXPECT_EQ(anna.playground()->FindTank("Ivan"), his);
    EXPECT_EQ((std::map<std::string, int>{{"Anna", 1}, {"Ivan", 1}}), TanksOnMap(anna));
    EXPECT_LT((mine->transform().position() - minePlace).xy().Length(), 0.01f);
    EXPECT_LT((his->transform().position() - hisPlace).xy().Length(), 0.01f);

    // The service answers again: she is back in her seat and her own tank, the line gone.
    relay_->silent = false;
    ASSERT_TRUE(PumpUntil([&] { return *loads == 1 && anna.myTank(); }, 20)) << LinkLine(anna);
    EXPECT_EQ(annas->LocalActor(), seat);
    EXPECT_EQ(anna.myTank()->networkView()->viewID, view);
    EXPECT_EQ(LinkLine(anna), "");
    // The map loaded afresh holds each tank once: the frozen ones went with the old scene.
    ASSERT_TRUE(PumpUntil([&] { return anna.playground()->FindTank("Ivan") != nullptr; }, 5));
    for (int i = 0; i < static_cast<int>(1 / FRAME); ++i) Pump();
    EXPECT_EQ((std::map<std::string, int>{{"Anna", 1}, {"Ivan", 1}}), TanksOnMap(anna));
    EXPECT_EQ((std::map<std::string, int>{{"Anna", 1}, {"Ivan", 1}}), TanksOnMap(ivan));
    // Ivan, whose link was quiet but healthy all along, never lost it.
    EXPECT_EQ(*drops, 0);
    EXPECT_TRUE(ivans->InRoom());
    watchIvan.Dispose();
}

TEST_F(RejoinTest, WithTheServiceGoneTheBattleCountsItsAttemptsAndTheMenuSaysWhyItEnded) {
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    ASSERT_TRUE(PumpUntil([&] { return RejoinRecord::Load(*anna.engine).has_value(); }));
    std::vector<std::string> shown;
    auto watch = Dialogs::Of(*anna.engine).Shown().Subscribe([&](const std::string& text) { shown.push_back(text); });

    // The service stops under the battle (its rooms and seats go with it).
    const uint16_t port = server_->Port();
    bots_.reset();
    server_->Stop();
    server_.reset();
    bots_ = std::make_unique<app::BotHost>(settings_, [](engine::Engine& e) { RegisterBattleScenes(e); });
    bots_->clock = clock_;
    bots_->pumpsProcess = false;
    ASSERT_TRUE(PumpUntil([&] { return LinkLine(anna) == link_loss::Text(1); }, 2));
    ASSERT_TRUE(PumpUntil([&] { return LinkLine(anna) == link_loss::Text(3); }, 30));
    EXPECT_EQ(anna.engine->scene().name(), "training");
    EXPECT_EQ((std::map<std::string, int>{{"Anna", 1}, {"Ivan", 1}}), TanksOnMap(anna));

    // Back on its port, the service answers; the battle it held is over, and the menu says so.
    rooms::RoomServerOptions options;
    options.port = port;
    options.rejoinGraceMs = 60000;
    options.clock = [clock = clock_] { return static_cast<uint64_t>(clock->UnixMillis()); };
    server_ = std::make_unique<rooms::RoomServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return anna.engine->scene().name() == "MainMenu"; }, 30)) << LinkLine(anna);
    EXPECT_TRUE(TanksOnMap(anna).empty()) << "the frozen battle goes with its scene";
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, 2));
    EXPECT_EQ(shown, std::vector<std::string>{link_loss::SEAT_GONE_TEXT});
    EXPECT_FALSE(RejoinRecord::Load(*anna.engine)) << "nothing to offer";
    watch.Dispose();
}

TEST_F(RejoinTest, PastTheHoldTheSeatIsGoneAndTheOfferSaysSo) {
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    std::optional<RejoinRecord> kept = RejoinRecord::Load(*anna.engine);
    ASSERT_TRUE(kept);
    anna.network->client()->Disconnect();
    Pump();
    games_.erase(games_.begin() + 1);
    ASSERT_TRUE(PumpUntil([&] { return bots_->BotsInBattle() == 1; }));

    // The hold runs out: the seat goes as a leave does, the stand-in with it.
    clock_->Advance(61000);
    ASSERT_TRUE(PumpUntil([&] {
        TankController* t = ivan.playground()->FindTank("Anna");
        return (!t || t->IsExploded) && bots_->BotsInBattle() == 0 && ivan.network->client()->PlayerList().size() == 1;
    }));

    // A game started again that still thinks it may go back asks first: the seat is gone, so
    // no offer shows and the record goes.
    kept->seenAtMs = clock_->UnixMillis();
    kept->automatic = false;
    Game& back = StartIntoMenu("Anna", *kept);
    std::vector<std::string> shown;
    auto watch = Dialogs::Of(*back.engine).Shown().Subscribe([&](const std::string& text) { shown.push_back(text); });
    Pump();
    LobbyManager* lobby = back.engine->scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(lobby->rejoinButton);
    EXPECT_FALSE(lobby->rejoinButton->activeSelf()) << "nothing is offered before the service says so";
    ASSERT_TRUE(PumpUntil([&] { return !lobby->RejoinOffer().has_value(); }));
    EXPECT_FALSE(lobby->rejoinButton->activeSelf());
    EXPECT_FALSE(RejoinRecord::Load(*back.engine));
    EXPECT_TRUE(shown.empty()) << "nothing was offered, so nothing is refused";
    EXPECT_FALSE(back.lobbyClient->InRoom());
    EXPECT_NE(back.engine->scene().name(), "training");
    watch.Dispose();
}

TEST_F(RejoinTest, TheMenuOffersTheBattleOnlyForASeatTheServiceHoldsForItsToken) {
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    const int32_t seat = anna.network->client()->LocalActor();
    std::optional<RejoinRecord> kept = RejoinRecord::Load(*anna.engine);
    ASSERT_TRUE(kept);
    anna.network->client()->Disconnect();
    Pump();
    games_.erase(games_.begin() + 1);
    kept->automatic = false;  // the game was closed and started again: the player chooses
    kept->seenAtMs = clock_->UnixMillis();

    // A record with another token (another device's, a forged one) learns nothing of the seat.
    RejoinRecord forged = *kept;
    forged.token = std::string(kept->token.size(), 'f');
    Game& stranger = StartIntoMenu("Anna", forged);
    Pump();
    LobbyManager* strangers = stranger.engine->scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(strangers && strangers->rejoinButton);
    ASSERT_TRUE(PumpUntil([&] { return !strangers->RejoinOffer().has_value(); }));
    EXPECT_FALSE(strangers->rejoinButton->activeSelf());
    EXPECT_FALSE(RejoinRecord::Load(*stranger.engine));
    games_.pop_back();

    // Her own record: the service holds the seat, so the offer shows and takes her back.
    Game& back = StartIntoMenu("Anna", *kept);
    Pump();
    LobbyManager* lobby = back.engine->scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(lobby && lobby->rejoinButton);
    ASSERT_TRUE(PumpUntil([&] { return lobby->rejoinButton->activeSelf(); }));
    EXPECT_TRUE(RejoinRecord::Load(*back.engine));
    EXPECT_FALSE(back.lobbyClient->InRoom()) << "asking takes no seat";
    lobby->OnRejoinClicked();
    ASSERT_TRUE(PumpUntil([&] { return back.myTank() != nullptr; }));
    EXPECT_EQ(back.lobbyClient->LocalActor(), seat);
}

TEST_F(RejoinTest, AnUnreachableServiceShowsNoOfferAndKeepsTheRecordUntilAServiceStartedAfreshSaysNo) {
    Game& ivan = Start("Ivan");
    ASSERT_TRUE(PumpUntil([&] { return ivan.network->client()->InRoom(); }));
    Game& anna = Start("Anna");
    ASSERT_TRUE(PumpUntil([&] { return ivan.myTank() && anna.myTank() && ivan.playground()->FindTank("Anna"); }));
    std::optional<RejoinRecord> kept = RejoinRecord::Load(*anna.engine);
    ASSERT_TRUE(kept);
    games_.clear();
    kept->automatic = false;
    kept->seenAtMs = clock_->UnixMillis();

    // The service is down when the menu opens: no offer, but the record stays for a later try.
    const uint16_t port = server_->Port();
    bots_.reset();
    server_->Stop();
    server_.reset();
    bots_ = std::make_unique<app::BotHost>(settings_, [](engine::Engine& e) { RegisterBattleScenes(e); });
    bots_->clock = clock_;
    bots_->pumpsProcess = false;
    Game& back = StartIntoMenu("Anna", *kept);
    std::vector<std::string> shown;
    auto watch = Dialogs::Of(*back.engine).Shown().Subscribe([&](const std::string& text) { shown.push_back(text); });
    Pump();
    LobbyManager* lobby = back.engine->scene().FindObjectOfType<LobbyManager>();
    ASSERT_TRUE(lobby && lobby->rejoinButton);
    for (int i = 0; i < static_cast<int>(12 / FRAME); ++i) Pump();
    EXPECT_FALSE(lobby->rejoinButton->activeSelf());
    EXPECT_TRUE(RejoinRecord::Load(*back.engine)) << "kept while it may still be good";

    // The service is back, started afresh: it holds no seat, so the record goes, silently.
    rooms::RoomServerOptions options;
    options.port = port;
    options.rejoinGraceMs = 60000;
    options.clock = [clock = clock_] { return static_cast<uint64_t>(clock->UnixMillis()); };
    server_ = std::make_unique<rooms::RoomServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return !RejoinRecord::Load(*back.engine).has_value(); }, 20));
    EXPECT_FALSE(lobby->rejoinButton->activeSelf());
    EXPECT_FALSE(lobby->RejoinOffer().has_value());
    EXPECT_TRUE(shown.empty());
    watch.Dispose();
}

}  // namespace
