// The main menu's lobby against a real room server on loopback: every player is an engine of
// its own with the real "MainMenu" scene and an online client, all driven frame by frame on
// one game clock. What is matched, who plays on which side, which map everyone loads, how long
// a lone player waits, what a second login of the same name meets, what comes back from a
// battle, and how bots fill a room that waits too long.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "account/Config.h"
#include "account/UserFB.h"
#include "app/BotHost.h"
#include "battle/BattleScenes.h"
#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "lobby/LobbyLink.h"
#include "lobby/LobbyManager.h"
#include "net/LinkLoss.h"
#include "net/NetworkHub.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/Window.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/multiplayer/Player.h"
#include "server/rooms/RoomServer.h"
#include "ui/Dialogs.h"

namespace {

constexpr float FRAME = 0.02f;
constexpr const char* VERSION = "test";
constexpr const char* BOT_TOKEN = "lobby-test-bot-host";
const std::vector<std::string> BALANCING{"low", "low", "low", "middle", "middle", "high"};

struct Options {
    int playersInRoom = 6;
    std::vector<std::string> maps{"training"};
    int botsAfterSeconds = 0;  // bots off unless a test wants them
    std::string tank = "T-50";  // level 3: "middle"
    std::vector<std::string> groups;
};

struct Window {
    std::string nick;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<mp::OnlineClient> client;
    std::vector<std::string> messages;
    std::vector<mp::DisconnectCause> disconnects;

    LobbyManager* lobby() const { return engine->scene().FindObjectOfType<LobbyManager>(); }
    const std::string& scene() const { return engine->scene().name(); }
    uint8_t TeamOf(const std::string& name) const {
        for (const mp::Player* p : client->PlayerList())
            if (p->nickName == name) return p->GetTeam();
        return 0;
    }
    std::string RoomName() const { return client->InRoom() ? client->CurrentRoom()->name : std::string(); }
    std::string State() const {
        auto* l = lobby();
        return l && l->connectionStateText ? l->connectionStateText->text : std::string();
    }
};

class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("LOBBY_TEST_LOG")) engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
        StartServer();
    }
    void TearDown() override {
        bots_.reset();
        windows_.clear();
        if (server_) server_->Stop();
    }

    // On `port`, or any free one (the first start).
    void StartServer(uint16_t port = 0, size_t maxPeersPerAddress = 128) {
        rooms::RoomServerOptions options;
        options.port = port;
        options.maxPeersPerAddress = maxPeersPerAddress;
        options.connectAttemptsPerAddress = 256;
        options.botHostToken = BOT_TOKEN;
        server_ = std::make_unique<rooms::RoomServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        port_ = server_->Port();
    }

    mp::ConnectSettings Settings() const {
        mp::ConnectSettings s;
        s.host = "127.0.0.1";
        s.port = port_;
        s.gameVersion = VERSION;
        return s;
    }

    static std::shared_ptr<Config> MakeConfig(const Options& o) {
        auto config = std::make_shared<Config>();
        config->playersInRoom = o.playersInRoom;
        config->maps = o.maps;
        config->tank_balancing = BALANCING;
        config->ranks = std::vector<int>{0, 100, 300};
        config->winCupsCount = 30;
        config->loseCupsCount = -10;
        config->botsAfterSeconds = o.botsAfterSeconds;
        return config;
    }

    Window& Open(const std::string& nick, const Options& o = {}) {
        auto w = std::make_unique<Window>();
        w->nick = nick;
        engine::EngineOptions eo;
        eo.headless = true;
        eo.clock = clock_;
        eo.randomSeed = static_cast<uint32_t>(11 + windows_.size());
        w->engine = std::make_unique<engine::Engine>(eo);
        RegisterBattleScenes(*w->engine);
        w->client = std::make_unique<mp::OnlineClient>(*w->engine);
        w->client->MakeCurrent();
        w->client->SetNickName(nick);
        LobbyLink& link = LobbyLink::Of(*w->engine);
        mp::Client* client = w->client.get();
        link.client = [client] { return client; };
        link.settings = Settings();
        AppState& state = AppState::Of(*w->engine);
        state.RemoteConfig = MakeConfig(o);
        UserFB profile;
        profile.name = nick;
        profile._selectedTank = o.tank;
        profile._silver = 100;
        profile._cups = 120;
        // The hero way's steps up to these cups were granted long ago: the silver the menu
        // adds is the battle's alone.
        profile._maxCupsCount = 120;
        if (!o.groups.empty()) profile.groups = o.groups;
        state.SetCurrentUser(profile);
        Window* raw = w.get();
        Dialogs::Of(*w->engine).Shown().Subscribe([raw](const std::string& text) { raw->messages.push_back(text); });
        NetworkHub::Of(*w->engine).OnDisconnectedSubject.Subscribe(
            [raw](const mp::DisconnectCause& cause) { raw->disconnects.push_back(cause); });
        EXPECT_TRUE(w->engine->LoadSceneNow("MainMenu"));
        // The menu's first frame starts the lobby, as it has before anyone can press a button.
        w->engine->RunFrame(FRAME);
        windows_.push_back(std::move(w));
        return *windows_.back();
    }

    app::BotHost& Bots() {
        if (!bots_) {
            bots_ = std::make_unique<app::BotHost>(Settings(), [](engine::Engine& e) { RegisterBattleScenes(e); });
            bots_->randomSeed = 101;
            bots_->clock = clock_;
        }
        return *bots_;
    }
    void ServeBots() { Bots().ServeRequests(BOT_TOKEN); }

    void Pump() {
        if (server_) server_->Service(0);
        clock_->Advance(static_cast<int64_t>(FRAME * 1000));
        for (auto& w : windows_) w->engine->RunFrame(FRAME);
        if (bots_) bots_->RunRound(FRAME);
        if (server_) server_->Service(0);
    }
    // Frames of game time until `done`; false when it takes more than `seconds` of it.
    bool PumpUntil(const std::function<bool()>& done, float seconds) {
        for (int n = 0; n < static_cast<int>(seconds / FRAME); ++n) {
            if (done()) return true;
            Pump();
        }
        return done();
    }
    void PumpSeconds(float seconds) {
        for (int n = 0; n < static_cast<int>(seconds / FRAME); ++n) Pump();
    }
    bool AllIn(const std::vector<Window*>& ws, const std::string& scene) {
        return std::all_of(ws.begin(), ws.end(), [&](Window* w) { return w->scene() == scene; });
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<rooms::RoomServer> server_;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<Window>> windows_;
    std::unique_ptr<app::BotHost> bots_;
};

// ---- the lobby's rules on their own ------------------------------------------------------------

TEST(LobbyRules, BracketRankAndOnlineLine) {
    // The bracket of a tank level: past the list the last bracket, no list the default.
    EXPECT_EQ(LobbyManager::BracketOf(0, BALANCING), "low");
    EXPECT_EQ(LobbyManager::BracketOf(3, BALANCING), "middle");
    EXPECT_EQ(LobbyManager::BracketOf(9, BALANCING), "high");
    EXPECT_EQ(LobbyManager::BracketOf(3, {}), LobbyManager::DEFAULT_LEVEL);

    struct Case {
        int cups, rank, target;
    };
    for (Case c : {Case{0, 0, 100}, Case{50, 0, 100}, Case{100, 0, 100}, Case{101, 1, 300}, Case{400, 2, 300}}) {
        LobbyManager::RankAndTarget r = LobbyManager::RankFor(c.cups, {0, 100, 300});
        EXPECT_EQ(r.rank, c.rank) << c.cups << " cups";
        EXPECT_EQ(r.target, c.target) << c.cups << " cups";
    }

    // One room is no game yet; two are two.
    EXPECT_EQ(LobbyManager::OnlineText(3, 1), "Игроков онлайн: 3\nИгр онлайн: 0");
    EXPECT_EQ(LobbyManager::OnlineText(7, 2), "Игроков онлайн: 7\nИгр онлайн: 2");
}

// ---- matchmaking ---------------------------------------------------------------------------------

TEST_F(LobbyTest, SixPlayersOfABracketShareARoomSidesGoByNickAndEveryoneLoadsOneMap) {
    const std::vector<std::string> nicks{"Fedor", "Anna", "Egor", "Boris", "Dima", "Vera"};
    std::vector<Window*> ws;
    for (const std::string& n : nicks) ws.push_back(&Open(n));
    // Someone of another bracket is matched elsewhere.
    Options heavy;
    heavy.tank = "NoSuchTank";  // no template: the default bracket
    Window& other = Open("Zoya", heavy);
    EXPECT_EQ(ws[0]->lobby()->MatchBracket(), "middle");
    EXPECT_EQ(other.lobby()->MatchBracket(), LobbyManager::DEFAULT_LEVEL);

    for (Window* w : ws) w->lobby()->OnMainButtonClicked();
    other.lobby()->OnMainButtonClicked();
    EXPECT_EQ(ws[0]->lobby()->startButton->text, LobbyManager::CANCEL_BUTTON_TEXT);

    ASSERT_TRUE(PumpUntil([&] { return AllIn(ws, "training"); }, 60)) << ws[0]->State();
    const std::string room = ws[0]->RoomName();
    const std::vector<std::string> byNick{"Anna", "Boris", "Dima", "Egor", "Fedor", "Vera"};
    for (Window* w : ws) {
        EXPECT_EQ(w->RoomName(), room) << w->nick;
        for (size_t i = 0; i < byNick.size(); ++i)
            EXPECT_EQ(w->TeamOf(byNick[i]), i % 2 == 0 ? 1 : 2) << w->nick << " sees " << byNick[i];
        // Each one's roster is the room's, taken once every side was known.
        const auto& roster = TeamRoster::Last(*w->engine);
        ASSERT_TRUE(roster) << w->nick;
        EXPECT_EQ(roster->players.size(), 6u);
    }
    EXPECT_NE(other.RoomName(), room);
    EXPECT_NE(other.scene(), "training");
    // The room is closed to everyone else once the map loads.
    const auto listed = server_->Rooms();
    auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& r) { return r.name == room; });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->state, "playing");
}

TEST_F(LobbyTest, FivePlayerRoomsPlayThreeAgainstTwo) {
    Options five;
    five.playersInRoom = 5;
    std::vector<Window*> ws;
    for (const char* n : {"Anna", "Boris", "Dima", "Egor", "Fedor"}) ws.push_back(&Open(n, five));
    for (Window* w : ws) w->lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return AllIn(ws, "training"); }, 60));
    int red = 0, blue = 0;
    for (const mp::Player* p : ws[0]->client->PlayerList()) (p->GetTeam() == 1 ? red : blue) += 1;
    EXPECT_EQ(red, 3);
    EXPECT_EQ(blue, 2);
}

TEST_F(LobbyTest, ASinglePlayerGetsARoomOfOneAndItsBattleAtOnce) {
    Options single;
    single.groups = {"single"};
    Window& solo = Open("Solo", single);
    EXPECT_EQ(solo.lobby()->PlayersPerRoom(), 1);
    solo.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return solo.scene() == "training"; }, 10)) << solo.State();
    EXPECT_EQ(solo.client->CurrentRoom()->PlayerCount(), 1);
    EXPECT_EQ(solo.client->CurrentRoom()->maxPlayers, 1);
    EXPECT_NE(solo.TeamOf("Solo"), 0);
}

TEST_F(LobbyTest, ALonePlayerLooksAgainAfterThreeToFiveSecondsAPairAfterTenToTwelve) {
    Window& anna = Open("Anna");
    anna.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom() && anna.lobby()->lastRetryDelay; }, 10));
    EXPECT_EQ(anna.State(), LobbyManager::SEARCHING_TEXT);
    EXPECT_GE(*anna.lobby()->lastRetryDelay, 3);
    EXPECT_LE(*anna.lobby()->lastRetryDelay, 5);
    // Alone and not ready, she leaves her room and looks again when the delay is over.
    const std::string first = anna.RoomName();
    ASSERT_TRUE(PumpUntil([&] { return anna.RoomName() != first; }, 7));

    Window& boris = Open("Boris");
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return boris.client->InRoom() && boris.RoomName() == anna.RoomName(); }, 20));
    // Paired, they stay together and look again only after ten to twelve seconds.
    const std::string pair = anna.RoomName();
    anna.lobby()->lastRetryDelay.reset();
    boris.lobby()->lastRetryDelay.reset();
    ASSERT_TRUE(PumpUntil([&] { return anna.lobby()->lastRetryDelay || boris.lobby()->lastRetryDelay; }, 7));
    const float delay = anna.lobby()->lastRetryDelay ? *anna.lobby()->lastRetryDelay : *boris.lobby()->lastRetryDelay;
    EXPECT_GE(delay, 10);
    EXPECT_LE(delay, 12);
    PumpSeconds(1);
    EXPECT_EQ(anna.RoomName(), pair);
    EXPECT_EQ(boris.RoomName(), pair);
    EXPECT_EQ(boris.State(), "Ожидание игроков 2/6");
    // Two players wait for the others together; the chat shows while they do.
    EXPECT_TRUE(boris.lobby()->chat->activeSelf());
}

// A join step that comes while the room's creation is still on its way waits for it: the
// player keeps the room it arrives in (the one its bots may be called to) instead of leaving it
// at once as if the link had been lost.
TEST_F(LobbyTest, ARoomOnItsWayIsWaitedForNotLeft) {
    StartServer();
    Window& anna = Open("Anna");
    anna.lobby()->OnMainButtonClicked();
    // Frames with the service served, until the creation of a room has been sent and not yet
    // answered (nobody else is there: the random join fails first).
    bool creating = false;
    for (int n = 0; n < static_cast<int>(10 / FRAME) && !creating; ++n) {
        server_->Service(0);
        clock_->Advance(static_cast<int64_t>(FRAME * 1000));
        anna.engine->RunFrame(FRAME);
        creating = anna.client->State() == mp::ClientState::Joining &&
                   anna.lobby()->roomState == RoomState::CREATING_ATTEMPT;
    }
    ASSERT_TRUE(creating);
    // The service is slow to answer: more than a join step passes meanwhile.
    for (int n = 0; n < static_cast<int>(1.5f / FRAME); ++n) {
        clock_->Advance(static_cast<int64_t>(FRAME * 1000));
        anna.engine->RunFrame(FRAME);
    }
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom() && anna.client->State() == mp::ClientState::Joined; }, 2));
    const std::string room = anna.client->CurrentRoom()->name;
    // Well short of a lone player's next look (three seconds at the soonest).
    PumpSeconds(2);
    ASSERT_TRUE(anna.client->InRoom());
    EXPECT_EQ(anna.client->CurrentRoom()->name, room);
}

TEST_F(LobbyTest, ASecondLoginOfTheSameNameIsDisconnectedByTheMaster) {
    Window& first = Open("Ivan");
    first.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return first.client->InRoom() && first.client->IsMasterClient(); }, 10));
    Window& second = Open("Ivan");
    second.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::find(second.disconnects.begin(), second.disconnects.end(), mp::DisconnectCause::ClosedByMaster) !=
                   second.disconnects.end();
        },
        20));
    int ivans = 0;
    for (const mp::Player* p : first.client->PlayerList()) ivans += p->nickName == "Ivan";
    EXPECT_EQ(ivans, 1);
}

TEST_F(LobbyTest, ChatLinesComeFromPlayersOfTheRoomOnly) {
    Window& anna = Open("Anna");
    Window& boris = Open("Boris");
    anna.lobby()->OnMainButtonClicked();
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom() && anna.RoomName() == boris.RoomName(); }, 20));
    PumpSeconds(0.2f);
    chatMsg* box = anna.engine->scene().FindObjectOfType<chatMsg>();
    ASSERT_TRUE(box);
    // A lobby event from a sender who is not in the room is ignored.
    NetworkHub::Of(*anna.engine).OnEventSubject.OnNext(
        mp::EventData{NetworkHub::CHAT_MESSAGE_EVENT_CODE, 999, protocol::Value("чужой")});
    EXPECT_TRUE(box->MsgList.empty());
    NetworkHub::SendChat(*boris.engine, "привет");
    ASSERT_TRUE(PumpUntil([&] { return !box->MsgList.empty(); }, 2));
    EXPECT_EQ(box->MsgList.size(), 1u);
}

// ---- refusals and failures ---------------------------------------------------------------------

TEST_F(LobbyTest, ABannedUserCannotSearch) {
    Options banned;
    banned.groups = {"banned"};
    Window& w = Open("Bad", banned);
    w.lobby()->OnMainButtonClicked();
    PumpSeconds(1);
    EXPECT_EQ(w.messages, std::vector<std::string>{LobbyManager::BANNED_TEXT});
    EXPECT_FALSE(w.lobby()->searching);
    EXPECT_FALSE(w.client->IsConnected());
}

// A search the service refuses for its address's limits stops, and the player is told why
// instead of watching the search try again.
TEST_F(LobbyTest, ASearchOverTheAddresssLimitIsToldWhyAndStops) {
    server_->Stop();
    StartServer(port_, 1);
    // Anna's connection, from the same address, takes the address's one place.
    Window& anna = Open("Anna");
    ASSERT_TRUE(anna.client->ConnectUsingSettings(Settings()));
    ASSERT_TRUE(PumpUntil([&] { return anna.client->IsConnected(); }, 5));
    Window& boris = Open("Boris");
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return !boris.messages.empty(); }, 10));
    EXPECT_EQ(boris.messages, std::vector<std::string>{LobbyManager::ADDRESS_LIMIT_TEXT});
    EXPECT_EQ(boris.disconnects, std::vector<mp::DisconnectCause>{mp::DisconnectCause::AddressLimit});
    EXPECT_FALSE(boris.lobby()->searching);
    EXPECT_EQ(boris.lobby()->startButton->text, LobbyManager::SEARCH_BUTTON_TEXT);
    PumpSeconds(5);
    EXPECT_EQ(boris.client->State(), mp::ClientState::Disconnected);
    EXPECT_EQ(boris.messages.size(), 1u);
    EXPECT_TRUE(anna.client->IsConnected());
}

TEST_F(LobbyTest, AMapWithoutASceneIsReportedAndTheRoomLeft) {
    Options broken;
    broken.groups = {"single"};
    broken.maps = {"atlantis"};
    Window& w = Open("Solo", broken);
    w.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return !w.messages.empty(); }, 10));
    EXPECT_EQ(w.messages.front(), "Карта 'atlantis' отсутствует, обратитесь к разработчику");
    ASSERT_TRUE(PumpUntil([&] { return !w.client->InRoom(); }, 2));
    EXPECT_EQ(w.scene(), "MainMenu");
}

TEST_F(LobbyTest, WithTheServiceGoneTheSearchKeepsTryingAndCancelStillWorks) {
    Window& w = Open("Anna");
    w.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return w.client->InRoom(); }, 10));
    server_->Stop();
    server_.reset();
    // The player is told, with each attempt counted, long past the ten tries it once gave up at.
    ASSERT_TRUE(PumpUntil([&] { return w.State() == link_loss::Text(1); }, 2));
    ASSERT_TRUE(PumpUntil([&] { return w.State() == link_loss::Text(2); }, 10));
    ASSERT_TRUE(PumpUntil([&] { return w.State() == link_loss::Text(11); }, 160));
    EXPECT_TRUE(w.lobby()->searching);
    EXPECT_FALSE(w.client->InRoom());
    EXPECT_EQ(w.lobby()->startButton->text, LobbyManager::CANCEL_BUTTON_TEXT);
    w.lobby()->OnMainButtonClicked();
    EXPECT_FALSE(w.lobby()->searching);
    EXPECT_EQ(w.lobby()->startButton->text, LobbyManager::SEARCH_BUTTON_TEXT);
    EXPECT_EQ(w.State(), " ");
    PumpSeconds(2);
    EXPECT_EQ(w.client->State(), mp::ClientState::Disconnected);
}

TEST_F(LobbyTest, ASearchGoesOnByItselfWhenTheServiceIsBackOnItsPort) {
    Options pair;
    pair.playersInRoom = 2;
    Window& anna = Open("Anna", pair);
    // Not connected yet, the menu still counts the one player it knows is online.
    ASSERT_TRUE(anna.lobby()->onlineInfo);
    EXPECT_EQ(anna.lobby()->onlineInfo->text, LobbyManager::OnlineText(1, 0));
    anna.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom(); }, 10));
    const uint16_t port = port_;
    server_->Stop();
    server_.reset();
    ASSERT_TRUE(PumpUntil([&] { return anna.State() == link_loss::Text(4); }, 60));
    // The pauses between attempts grow but stay bounded: more attempts keep coming.
    ASSERT_TRUE(PumpUntil([&] { return anna.State() == link_loss::Text(8); }, 60));

    StartServer(port);
    ASSERT_EQ(port_, port);
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom(); }, 20)) << anna.State();
    EXPECT_EQ(anna.State(), LobbyManager::SEARCHING_TEXT);
    // The search runs for real: the next player meets her and both go into the battle.
    Window& boris = Open("Boris", pair);
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return AllIn({&anna, &boris}, "training"); }, 60));
    EXPECT_EQ(anna.RoomName(), boris.RoomName());
}

// Presses the main button in the frame the master starts loading the map (after the lobby's
// routines) and notes what the lobby says then.
struct PressWhileLoading : engine::Component {
    struct Seen {
        bool pressed = false;
        bool searching = false;
        bool connected = false;
    };
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    void LateUpdate() override {
        LobbyManager* lobby = scene().FindObjectOfType<LobbyManager>();
        if (seen->pressed || !lobby || !lobby->levelLoading) return;
        lobby->OnMainButtonClicked();
        seen->pressed = true;
        seen->searching = lobby->searching;
        seen->connected = lobby->client()->IsConnected();
    }
};

TEST_F(LobbyTest, CancelIsRefusedOnceTheMapLoads) {
    Options single;
    single.groups = {"single"};
    Window& w = Open("Solo", single);
    auto seen = w.engine->scene().CreateObject("Presser").AddComponent<PressWhileLoading>().seen;
    w.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return w.scene() == "training"; }, 10));
    EXPECT_TRUE(seen->pressed);
    EXPECT_TRUE(seen->searching);
    EXPECT_TRUE(seen->connected);
    EXPECT_TRUE(w.client->InRoom());
}

// ---- back from a battle ------------------------------------------------------------------------

TEST_F(LobbyTest, TheResultOfABattleIsShownAndPaidOnce) {
    Window& w = Open("Anna");
    auto roster = std::make_shared<TeamRoster>();
    roster->localNickName = "Anna";
    roster->players = {{Team::red, TankClass::MT, "Anna", 0, 57.9f, false, 2, 1130},
                       {Team::blue, TankClass::HT, "Boris", 0, 12, false, 0, 240},
                       {Team::red, TankClass::LT, "Бот 1", 0, -3, true}};
    roster->myTeamScore = 3;
    roster->otherTeamScore = 1;
    TeamRoster::Last(*w.engine) = roster;
    ASSERT_TRUE(w.engine->LoadSceneNow("MainMenu"));
    Pump();
    LobbyManager* lobby = w.lobby();
    ASSERT_TRUE(lobby->resultWindow->activeSelf());
    EXPECT_EQ(lobby->winLoseText->text, "Победа");
    EXPECT_EQ(lobby->rewardText->text, "57");
    EXPECT_EQ(lobby->rewardCupsText->text, "30");
    EXPECT_EQ(lobby->scoreText->text, "3 : 1");
    ResultArray* rows = lobby->resultArray.Get();
    ASSERT_TRUE(rows);
    const size_t half = rows->NameUser.size() / 2;
    ASSERT_EQ(rows->Kills.size(), rows->NameUser.size());
    ASSERT_EQ(rows->Damage.size(), rows->NameUser.size());
    EXPECT_EQ(rows->NameUser[0]->text, "Anna");
    EXPECT_EQ(rows->Kills[0]->text, "2");
    EXPECT_EQ(rows->Damage[0]->text, "1130");
    EXPECT_EQ(rows->Kills[2]->text, " ");
    EXPECT_EQ(rows->Damage[half]->text, "240");
    EXPECT_EQ(rows->NameUser[1]->text, std::string("Бот 1") + LobbyManager::BOT_MARK);
    EXPECT_EQ(rows->Silver[1]->text, "0");
    EXPECT_EQ(rows->type[0]->text, "◆");
    EXPECT_EQ(rows->NameUser[2]->text, " ");
    EXPECT_EQ(rows->NameUser[half]->text, "Boris");
    EXPECT_EQ(rows->type[half]->color, TeamRoster::redColor);
    // Paid out: silver and cups reach the profile, and the rank follows the cups.
    const auto& user = AppState::Of(*w.engine).currentUser;
    EXPECT_EQ(user->Silver(), 157);
    EXPECT_EQ(user->Cups(), 150);
    EXPECT_EQ(lobby->cupsText->text, "150/300");
    EXPECT_EQ(user->RankNumber, 1);
    EXPECT_FALSE(TeamRoster::Last(*w.engine));

    // A second visit shows nothing and pays nothing.
    ASSERT_TRUE(w.engine->LoadSceneNow("MainMenu"));
    PumpSeconds(0.1f);
    EXPECT_FALSE(w.lobby()->resultWindow->activeSelf());
    EXPECT_EQ(user->Silver(), 157);
    EXPECT_EQ(user->Cups(), 150);
}

// A battle that ends level is a draw for both sides: its own word and colour, the silver of its
// hits and no cups, neither the victory's nor the defeat's.
TEST_F(LobbyTest, ALevelBattleIsShownAsADrawAndBringsNoCups) {
    Window& w = Open("Anna");
    const auto& user = AppState::Of(*w.engine).currentUser;
    const int cups = user->Cups(), silver = user->Silver();
    auto roster = std::make_shared<TeamRoster>();
    roster->localNickName = "Anna";
    roster->players = {{Team::red, TankClass::MT, "Anna", 0, 80, false, 1, 600}, {Team::blue, TankClass::HT, "Boris", 0, 70, false, 1, 480}};
    roster->myTeamScore = 2;
    roster->otherTeamScore = 2;
    TeamRoster::Last(*w.engine) = roster;
    ASSERT_TRUE(w.engine->LoadSceneNow("MainMenu"));
    Pump();
    LobbyManager* lobby = w.lobby();
    ASSERT_TRUE(lobby->resultWindow->activeSelf());
    EXPECT_EQ(lobby->winLoseText->text, "Ничья");
    EXPECT_EQ(lobby->scoreText->text, "2 : 2");
    EXPECT_EQ(lobby->rewardText->text, "80");
    EXPECT_EQ(lobby->rewardCupsText->text, "0");
    EXPECT_EQ(lobby->resultWindow->GetComponent<engine::Image>()->color, LobbyManager::DRAW_COLOR);
    EXPECT_EQ(user->Cups(), cups);
    EXPECT_EQ(user->Silver(), silver + 80);
}

// ---- what the player sees ---------------------------------------------------------------------

// The menu drawn off-screen in three moments: searching alone, waiting with a second player,
// and the result window back from a won battle. The pictures go to $LOBBY_PICTURES when set.
TEST_F(LobbyTest, TheMenuShowsTheSearchTheWaitingCountAndTheResult) {
    Window& anna = Open("Anna");
    engine::OffscreenView view(1280, 720);
    ASSERT_TRUE(view.ok());
    anna.engine->AddSystem(&view);
    const char* dir = std::getenv("LOBBY_PICTURES");
    const std::string folder = dir ? std::string(dir) : ::testing::TempDir();
    auto picture = [&](const std::string& name) {
        Pump();
        EXPECT_TRUE(view.SavePng(folder + "/" + name + ".png"));
    };

    anna.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.client->InRoom() && anna.client->CurrentRoom()->PlayerCount() == 1; }, 10));
    EXPECT_EQ(anna.State(), "Поиск игры");
    picture("lobby-searching");

    Window& boris = Open("Boris");
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.State() == "Ожидание игроков 2/6"; }, 20));
    picture("lobby-waiting");

    auto roster = std::make_shared<TeamRoster>();
    roster->localNickName = "Anna";
    roster->players = {{Team::red, TankClass::MT, "Anna", 0, 240, false}, {Team::red, TankClass::TD, "Бот 101", 0, 35, true},
                       {Team::blue, TankClass::HT, "Boris", 0, 180, false}, {Team::blue, TankClass::LT, "Бот 102", 0, 0, true}};
    roster->myTeamScore = 3;
    roster->otherTeamScore = 2;
    TeamRoster::Last(*anna.engine) = roster;
    ASSERT_TRUE(anna.engine->LoadSceneNow("MainMenu"));
    picture("lobby-result");
    // The window's frame wears my team's colour when my team won.
    const uint32_t frame = view.PixelAt(640 - 390 + 4, 350);
    const engine::Color blue = TeamRoster::blueColor;
    EXPECT_NEAR((frame >> 16) & 0xFF, blue.r * 255, 3);
    EXPECT_NEAR((frame >> 8) & 0xFF, blue.g * 255, 3);
    EXPECT_NEAR(frame & 0xFF, blue.b * 255, 3);
    anna.engine->RemoveSystem(&view);
}

// ---- bots ----------------------------------------------------------------------------------------

TEST_F(LobbyTest, ALonePlayerGetsAFullBattleWithBotsOfHisBracket) {
    ServeBots();
    Options waiting;
    waiting.playersInRoom = 4;
    waiting.botsAfterSeconds = 3;
    Window& anna = Open("Anna", waiting);
    anna.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.scene() == "training"; }, 3 + 6)) << anna.State();
    ASSERT_EQ(anna.client->CurrentRoom()->PlayerCount(), 4);
    int bots = 0;
    for (const mp::Player* p : anna.client->PlayerList()) {
        const protocol::Value* mark = p->customProperties.Find(protocol::BOT_PROPERTY);
        const bool bot = mark && mark->Is<bool>() && *mark->As<bool>();
        bots += bot;
        EXPECT_EQ(bot, p->nickName != "Anna") << p->nickName;
        EXPECT_NE(p->GetTeam(), 0) << p->nickName;
    }
    EXPECT_EQ(bots, 3);
    ASSERT_TRUE(PumpUntil([&] { return bots_->BotsInBattle() == 3; }, 3));
    // The roster knows its bots, for the result rows.
    const auto& roster = TeamRoster::Last(*anna.engine);
    ASSERT_TRUE(roster);
    EXPECT_EQ(std::count_if(roster->players.begin(), roster->players.end(), [](const RosterEntry& e) { return e.bot; }), 3);
    const auto listed = server_->Rooms();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(std::count_if(listed[0].players.begin(), listed[0].players.end(), [](const auto& m) { return m.bot; }), 3);
}

TEST_F(LobbyTest, PeopleAreMatchedBeforeBotsAndNobodyButTheServiceMarksABot) {
    ServeBots();
    Options waiting;
    waiting.playersInRoom = 2;
    waiting.botsAfterSeconds = 20;
    Window& anna = Open("Anna", waiting);
    Window& boris = Open("Boris", waiting);
    anna.lobby()->OnMainButtonClicked();
    boris.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return anna.scene() == "training" && boris.scene() == "training"; }, 20));
    EXPECT_EQ(bots_->BotCount(), 0u);
    // A client cannot call itself a bot.
    anna.client->SetLocalPlayerProperties(protocol::Table{{protocol::BOT_PROPERTY, protocol::Value(true)}});
    PumpSeconds(0.5f);
    const protocol::Value* mark = boris.client->GetPlayer(anna.client->LocalActor())->customProperties.Find(protocol::BOT_PROPERTY);
    EXPECT_EQ(mark, nullptr);
    EXPECT_GE(server_->Stats().refusedOperations, 1u);
}

TEST_F(LobbyTest, CalledBotsThatCannotReachTheirRoomGiveUp) {
    ServeBots();
    Options waiting;
    waiting.playersInRoom = 3;
    waiting.botsAfterSeconds = 2;
    Window& anna = Open("Anna", waiting);
    anna.lobby()->OnMainButtonClicked();
    ASSERT_TRUE(PumpUntil([&] { return Bots().BotCount() > 0; }, 10));
    // The service goes before the bots reach it.
    server_->Stop();
    server_.reset();
    PumpSeconds(15);
    EXPECT_GT(Bots().BotCount(), 0u);
    PumpSeconds(10);
    EXPECT_EQ(Bots().BotCount(), 0u);
}

// `tanks --bot N --matchmake`: bots press "В БОЙ!" and go through the lobby like players, by
// the game's own configuration (rooms of six).
TEST_F(LobbyTest, MatchmakingBotsFindEachOtherAndFillRoomsOfSix) {
    ServeBots();
    for (int i = 1; i <= 6; ++i) Bots().AddMatchmakingBot("Бот " + std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { return Bots().BotsInBattle(true) == 6; }, 40));
    const auto listed = server_->Rooms();
    size_t playing = 0;
    for (const auto& room : listed) {
        if (room.state != "playing") continue;
        ++playing;
        EXPECT_EQ(room.players.size(), 6u) << room.name;
    }
    EXPECT_GE(playing, 1u);
}

}  // namespace
