// Recorded battles: a room service with recording on writes a battle of two online clients on
// loopback to a file; a replay client plays the file back as a spectator of the room would
// have seen it, on the engine's clock alone, and ends on the same scores; it jumps to any time
// of the battle with the state playing through makes. Files of another
// version, cut short or damaged are refused with the reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "battle/Playground.h"
#include "battle/ReplayControls.h"
#include "battle/SpectatorView.h"
#include "net/NetworkHub.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/multiplayer/ClientListener.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/multiplayer/ReplayClient.h"
#include "protocol/MessageCodec.h"
#include "protocol/Recording.h"
#include "server/rooms/RecordingFolder.h"
#include "server/rooms/RoomServer.h"
#include "tank/ArmorController.h"
#include "tank/ScriptedTankInput.h"
#include "tank/ShellController.h"
#include "tank/TankController.h"
#include "tank/TankTypes.h"
#include "platform/engine/ui/Text.h"
#include "tests/battle/BattleEngines.h"

namespace {

namespace fs = std::filesystem;

using battle_test::BATTLE_SCENE;
using battle_test::DT;
using battle_test::EventLog;
constexpr const char* GAME_VERSION_OF_TEST = "test";

struct Peer {
    std::string nick;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<mp::Client> client;
    EventLog events;
    ScriptedTankInput* script = nullptr;  // what drives its tank
    Playground* Battle() const { return engine->scene().FindObjectOfType<Playground>(); }
};

int Score(const mp::Client& c, bool blue) {
    const mp::Room* room = c.CurrentRoom();
    return room ? Playground::ReadScore(&room->customProperties, blue) : -1;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ReplayTest : public battle_test::LoopbackBattle<Peer> {
protected:
    ReplayTest() : LoopbackBattle(6) {}

    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("replays-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        peers.clear();
        if (server) server->Stop();
        fs::remove_all(dir);
    }

    void StartServer(size_t maxBytes = 64 * 1024 * 1024,
                     const std::function<void(rooms::RoomServerOptions&)>& configure = {}) {
        rooms::RoomServerOptions o;
        o.recordDir = dir.string();
        o.recordMaxBytes = maxBytes;
        // The disk's free space as the test says (the real disk's is nobody's to arrange).
        o.recordFreeSpace = [this](const std::string&) { return diskFree; };
        if (configure) configure(o);
        o.log = [this](const std::string& line) { serverLog.push_back(line); };
        // The service runs on the test's clock, so the recording's times are the battle's.
        o.clock = [c = clock] { return static_cast<uint64_t>(c->UnixMillis()); };
        server = std::make_unique<rooms::RoomServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    bool ServerLogged(const std::string& part) const {
        for (const std::string& line : serverLog)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<Peer> MakePeer(const std::string& nick, std::shared_ptr<engine::Clock> peerClock) {
        auto p = std::make_unique<Peer>();
        p->nick = nick;
        p->engine = battle_test::MakeBattleEngine(std::move(peerClock));
        return p;
    }

    // A player of the battle, synchronised with the room's scene as the game's players are.
    Peer& Connect(const std::string& nick, Team team) {
        auto p = MakePeer(nick, clock);
        auto client = std::make_unique<mp::OnlineClient>(*p->engine);
        client->AddCallbackTarget(&p->events);
        client->SetNickName(nick);
        client->automaticallySyncScene = true;
        client->SetLocalPlayerProperties({{mp::TEAM_PROPERTY_KEY, protocol::Value(static_cast<int32_t>(team))}});
        p->client = std::move(client);
        return Join(std::move(p), GAME_VERSION_OF_TEST);
    }

    // Red master "A" and blue "B" in room `name`; the master loads the battle for the room (the
    // recording starts there) and each spawns a parked tank the other sees.
    void StartBattle(const std::string& name) {
        master = &Connect("A", Team::red);
        other = &Connect("B", Team::blue);
        ASSERT_NO_FATAL_FAILURE(MeetInRoom(*master, *other, name));
        master->client->LoadLevel(BATTLE_SCENE);
        ASSERT_TRUE(PumpUntil([&] { return master->Battle() && other->Battle(); }));
        PumpSeconds(0.1f);
        for (auto [p, at] : {std::pair{master, engine::Vector2{0, -10}}, std::pair{other, engine::Vector2{0, 10}}}) {
            engine::GameObject* tank = p->client->Instantiate("T-50", {at, 0}, 0);
            ASSERT_NE(tank, nullptr);
            p->engine->RunFrame(DT);
            // Parked, until the test drives it: a headless engine's keyboard reads nothing.
            auto* controller = tank->GetComponent<TankController>();
            auto input = std::make_unique<ScriptedTankInput>(*controller);
            p->script = input.get();
            controller->SetInput(std::move(input));
        }
        ASSERT_TRUE(PumpUntil([&] {
            for (Peer* p : {master, other})
                if (!p->Battle()->FindTank("A") || !p->Battle()->FindTank("B")) return false;
            return true;
        }));
    }

    // The master ends the battle: it gives red two rounds, then its clock runs out (both
    // sides take that round, 3 : 1); the battle ends and both players leave, which ends the
    // room and its recording. The scores both players saw at the end are returned.
    std::pair<int, int> FinishBattle() {
        // Red leads 2 : 0 after four rounds; the fifth, the last a battle of three wins takes,
        // runs out.
        master->client->SetRoomProperties({{Playground::RED_SCORE_KEY, protocol::Value(int32_t{2})},
                                           {Playground::BLUE_SCORE_KEY, protocol::Value(int32_t{0})},
                                           {Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{4})}});
        EXPECT_TRUE(PumpUntil([&] { return Score(*other->client, false) == 2; }));
        master->Battle()->timeLeft = 10;
        EXPECT_TRUE(PumpUntil([&] {
            return master->events.Has(NetworkHub::FINISH_BATTLE_EVENT_CODE) &&
                   other->events.Has(NetworkHub::FINISH_BATTLE_EVENT_CODE);
        }));
        std::pair<int, int> scores{Score(*other->client, false), Score(*other->client, true)};
        if (TankController* b = master->Battle() ? master->Battle()->FindTank("B") : nullptr)
            bSeenAtTheEnd = b->transform().position();
        EXPECT_EQ(scores, std::pair(Score(*master->client, false), Score(*master->client, true)));
        EXPECT_TRUE(PumpUntil([&] { return !master->client->InRoom() && !other->client->InRoom(); }));
        PumpSeconds(0.1f);
        EXPECT_TRUE(ServerLogged("finished") || ServerLogged("stopped")) << "the room's end ends its recording";
        return scores;
    }

    std::vector<fs::path> Recordings() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (rooms::RecordingFolder::IsRecordingName(entry.path().filename().string()) && !entry.is_symlink())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // A replay viewer of `recording`, on a clock of its own, in the room's spectator seat.
    std::unique_ptr<Peer> Viewer(std::shared_ptr<const mp::ReplayRecording> recording) {
        auto viewer = MakePeer("viewer", std::make_shared<engine::ManualClock>());
        auto client = std::make_unique<mp::ReplayClient>(*viewer->engine, recording);
        client->AddCallbackTarget(&viewer->events);
        client->automaticallySyncScene = true;
        EXPECT_TRUE(client->ConnectUsingSettings({}));
        viewer->engine->RunFrame(DT);
        EXPECT_EQ(client->State(), mp::ClientState::ConnectedToMaster);
        EXPECT_TRUE(client->SpectateRoom("whatever the name"));
        viewer->client = std::move(client);
        return viewer;
    }

    fs::path dir;
    uint64_t diskFree = uint64_t{1} << 40;
    std::vector<std::string> serverLog;
    Peer* master = nullptr;
    Peer* other = nullptr;
    engine::Vector3 bSeenAtTheEnd{};  // where A saw B when the battle ended
};

// A battle with a drive, a hit and three rounds to one, recorded; its replay shows both tanks
// where the players saw them, the hit points the master gave, and the same final scores,
// with the spectator's camera and the replay's own controls; the viewer is nobody's player.
// The file is the service's: in its folder, under a name it made.
TEST_F(ReplayTest, ARecordedBattleReplaysToTheSameFinalScores) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // A room's name is the players' to choose; the file's name never is.
    ASSERT_NO_FATAL_FAILURE(StartBattle("../../recorded"));

    // B drives forward for a second and stops.
    ScriptedTankInput* script = other->script;
    ASSERT_NE(script, nullptr);
    script->vertical = 1;
    PumpSeconds(1);
    script->vertical = 0;
    PumpSeconds(1);
    const engine::Vector3 stopped = master->Battle()->FindTank("B")->transform().position();
    ASSERT_GT(engine::Vector2(stopped.x, stopped.y - 10).Length(), 1.0f) << "B moved as A saw it";

    // B's shell penetrates A; the master applies the damage.
    TankController* victimOnOther = other->Battle()->FindTank("A");
    const int full = victimOnOther->MaxHealth;
    engine::GameObject* shellObject = other->engine->scene().Instantiate("2D Tank Controller/Shells/AP45", {0, -50, 0}, 0);
    ASSERT_NE(shellObject, nullptr);
    ShellController& shell = *shellObject->GetComponent<ShellController>();
    shell.shellType = ShellType::AP;
    shell.Caliber = 90;
    shell.Penetration = 200;
    shell.Damage = 100;
    shell.name = "B";
    shell.team = Team::blue;
    other->engine->RunFrame(DT);
    ArmorController plate;
    plate.ArmorThickness = 10;
    shell.HitArmor(victimOnOther, &plate, -shell.bulletTransformUp);
    const int damage = shell.rngDmg;
    ASSERT_GT(damage, 0);
    ASSERT_TRUE(PumpUntil([&] { return master->Battle()->FindTank("A")->Health == full - damage; }));
    PumpSeconds(0.5f);

    const std::pair<int, int> live = FinishBattle();
    EXPECT_EQ(live, std::pair(2, 1)) << "the last round goes to blue, whose tank kept all its hit points";
    const engine::Vector3 drivenTo = bSeenAtTheEnd;

    const std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u) << "one file a battle, in the recording folder";
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(battle-\d{8}-\d{6}-\d+-[0-9a-f]{8}\.tanksreplay)")))
        << files[0].filename();
    const mp::ReplayLoad load = mp::ReplayClient::Load(files[0].string(), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;
    EXPECT_EQ(load.recording->header.roomName, "../../recorded");

    std::unique_ptr<Peer> viewer = Viewer(load.recording);
    auto* replay = static_cast<mp::ReplayClient*>(viewer->client.get());
    int lowestHealthOfA = full + 1;
    bool sawBoth = false;
    std::pair<int, int> replayed{-1, -1};
    // The playback runs on the viewer's frames alone: ten times the test's frame, no waiting.
    for (int frame = 0; frame < 3000 && !replay->LeaveRequested(); ++frame) {
        viewer->engine->RunFrame(10 * DT);
        Playground* battle = viewer->Battle();
        if (!battle) continue;
        TankController* a = battle->FindTank("A");
        sawBoth = sawBoth || (a && battle->FindTank("B"));
        if (a) lowestHealthOfA = std::min(lowestHealthOfA, a->Health);
        if (viewer->events.Has(NetworkHub::FINISH_BATTLE_EVENT_CODE) && replayed.first < 0) {
            replayed = {Score(*replay, false), Score(*replay, true)};
            // The last picture of the battle: B stands where the players saw it.
            if (TankController* b = battle->FindTank("B")) {
                const engine::Vector3 at = b->transform().position();
                EXPECT_LT(engine::Vector2(at.x - drivenTo.x, at.y - drivenTo.y).Length(), 0.5f)
                    << "B at " << at.x << "," << at.y << ", the players saw " << drivenTo.x << "," << drivenTo.y;
            }
            EXPECT_TRUE(battle->gameObject().GetComponent<SpectatorView>());
            EXPECT_TRUE(battle->gameObject().GetComponent<ReplayControls>());
            EXPECT_FALSE(battle->myTank);
        }
    }
    EXPECT_TRUE(replay->LeaveRequested()) << "the battle's end leaves the room, as a spectator's does";
    EXPECT_TRUE(sawBoth);
    EXPECT_EQ(replayed, live);
    EXPECT_EQ(lowestHealthOfA, full - damage);
    EXPECT_TRUE(replay->IsSpectator());
    EXPECT_FALSE(replay->IsMasterClient());
    for (const mp::Player* p : replay->PlayerList()) EXPECT_NE(p->actorNumber, replay->LocalActor());
}

// The viewer's controls: a paused playback takes no game time and delivers nothing, the
// speed multiplies the frames the host runs; every part of the clock it reports follows the
// recording's, not the engine's.
TEST_F(ReplayTest, PauseAndSpeedAreTheHostsFramesAndTheClockIsTheRecordings) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartBattle("paced"));
    PumpSeconds(1);
    FinishBattle();
    const std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    const mp::ReplayLoad load = mp::ReplayClient::Load(files[0].string(), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;

    std::unique_ptr<Peer> viewer = Viewer(load.recording);
    auto* replay = static_cast<mp::ReplayClient*>(viewer->client.get());
    viewer->engine->RunFrames(50, DT);
    const uint32_t at = replay->PositionMs();
    EXPECT_NEAR(static_cast<double>(at), 50 * DT * 1000, 2 * DT * 1000);
    // The reported service clock is the recording's at that point.
    // The reported service clock is the recording's at that point (as of the frame's start).
    EXPECT_NEAR(static_cast<uint32_t>(replay->ServerTimestamp()) -
                    static_cast<uint32_t>(load.recording->header.serviceClockAtStart),
                static_cast<double>(at), DT * 1000 + 1);

    replay->SetPaused(true);
    EXPECT_EQ(replay->TimeScale(), 0.0f);
    for (int i = 0; i < 50; ++i) viewer->engine->RunFrame(DT * replay->TimeScale());
    EXPECT_EQ(replay->PositionMs(), at) << "paused: the host runs frames of no time";
    replay->SetPaused(false);
    replay->SetSpeed(4);
    for (int i = 0; i < 10; ++i) viewer->engine->RunFrame(DT * replay->TimeScale());
    EXPECT_NEAR(static_cast<double>(replay->PositionMs() - at), 4 * 10 * DT * 1000, 2 * DT * 1000);
    replay->SetSpeed(1000);
    EXPECT_EQ(replay->Speed(), mp::ReplayClient::MAX_SPEED);

    Playground* battle = viewer->Battle();
    ASSERT_TRUE(battle);
    auto* controls = battle->gameObject().GetComponent<ReplayControls>();
    ASSERT_TRUE(controls);
    replay->SetSpeed(2);
    EXPECT_NE(controls->Caption().find("×2"), std::string::npos) << controls->Caption();
    replay->SetPaused(true);
    EXPECT_NE(controls->Caption().find(ReplayControls::PAUSED_TEXT), std::string::npos) << controls->Caption();
}

// The recording's cap: past it the recording stops with a log line and what was written
// before is a whole recording that plays (the battle itself goes on).
TEST_F(ReplayTest, ARecordingStopsAtItsCapAndWhatItHoldsStillPlays) {
    constexpr size_t CAP = 600;
    ASSERT_NO_FATAL_FAILURE(StartServer(CAP));
    ASSERT_NO_FATAL_FAILURE(StartBattle("capped"));
    PumpSeconds(2);
    EXPECT_TRUE(ServerLogged("stopped (its cap of 600 bytes is reached)"));
    FinishBattle();
    const std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_LE(fs::file_size(files[0]), CAP);
    const mp::ReplayLoad load = mp::ReplayClient::Load(files[0].string(), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;
    std::unique_ptr<Peer> viewer = Viewer(load.recording);
    auto* replay = static_cast<mp::ReplayClient*>(viewer->client.get());
    for (int i = 0; i < 200 && !replay->Finished(); ++i) viewer->engine->RunFrame(10 * DT);
    viewer->engine->RunFrames(5, DT);
    EXPECT_TRUE(replay->Finished());
    ASSERT_TRUE(viewer->Battle());
    EXPECT_TRUE(viewer->Battle()->FindTank("A"));
}

// What a viewer sees of the battle at one moment of the recording.
struct Moment {
    uint32_t at = 0;
    bool bothTanks = false;
    engine::Vector3 b{};
    int healthOfA = 0;
    std::pair<int, int> score{-1, -1};  // red, blue
};

Moment Look(Peer& viewer) {
    Moment m;
    auto* replay = static_cast<mp::ReplayClient*>(viewer.client.get());
    m.at = replay->PositionMs();
    m.score = {Score(*replay, false), Score(*replay, true)};
    Playground* battle = viewer.Battle();
    TankController* a = battle ? battle->FindTank("A") : nullptr;
    TankController* b = battle ? battle->FindTank("B") : nullptr;
    m.bothTanks = a && b;
    if (a) m.healthOfA = a->Health;
    if (b) m.b = b->transform().position();
    return m;
}

void ExpectSameMoment(const Moment& seen, const Moment& played, const char* how) {
    EXPECT_NEAR(static_cast<double>(seen.at), static_cast<double>(played.at), 1.0) << how << ": the time sought";
    EXPECT_TRUE(seen.bothTanks) << how;
    EXPECT_EQ(seen.healthOfA, played.healthOfA) << how;
    EXPECT_EQ(seen.score, played.score) << how;
    EXPECT_LT(engine::Vector2(seen.b.x - played.b.x, seen.b.y - played.b.y).Length(), 0.3f)
        << how << ": B at " << seen.b.x << "," << seen.b.y << ", playing through " << played.b.x << "," << played.b.y;
}

// A viewer sees each side in its own colour (blue's tanks blue, red's red, both marked), as a
// player of blue would; at the end the battle's result and final score stay on the screen. A
// jump forward and a jump back (even from the end) land on the time sought with the battle as
// playing through to it makes it, the viewer's choice of view kept; the end shows again.
TEST_F(ReplayTest, AReplayShowsTheSidesInTheirColoursEndsOnItsResultAndSeeks) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartBattle("seeking"));
    // B drives for a second and a half, A is hit, then both wait.
    other->script->vertical = 1;
    PumpSeconds(1.5f);
    other->script->vertical = 0;
    TankController* victim = other->Battle()->FindTank("A");
    const int full = victim->MaxHealth;
    ShellController* shell = nullptr;
    if (engine::GameObject* o = other->engine->scene().Instantiate("2D Tank Controller/Shells/AP45", {0, -50, 0}, 0))
        shell = o->GetComponent<ShellController>();
    ASSERT_NE(shell, nullptr);
    shell->shellType = ShellType::AP;
    shell->Caliber = 90;
    shell->Penetration = 200;
    shell->Damage = 100;
    shell->name = "B";
    shell->team = Team::blue;
    other->engine->RunFrame(DT);
    ArmorController plate;
    plate.ArmorThickness = 10;
    shell->HitArmor(victim, &plate, -shell->bulletTransformUp);
    ASSERT_TRUE(PumpUntil([&] { return master->Battle()->FindTank("A")->Health < full; }));
    PumpSeconds(3);
    const std::pair<int, int> live = FinishBattle();
    const std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    const mp::ReplayLoad load = mp::ReplayClient::Load(files[0].string(), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;
    const uint32_t length = load.recording->lengthMs;
    // A moment after the drive and the hit, before the last round's end (its clock ran out
    // some 4 s before the recording's end: the pause after the round, the battle's end).
    const uint32_t sought = length - 5000;
    ASSERT_GT(sought, 2500u);

    // Playing through to it, in the frames of a player's window.
    std::unique_ptr<Peer> through = Viewer(load.recording);
    auto* throughReplay = static_cast<mp::ReplayClient*>(through->client.get());
    while (throughReplay->PositionMs() < sought) through->engine->RunFrame(std::min(DT, (sought - throughReplay->PositionMs()) / 1000.0f));
    const Moment played = Look(*through);
    ASSERT_TRUE(played.bothTanks);
    ASSERT_LT(played.healthOfA, full) << "the moment sought is after the hit";
    {
        Playground* battle = through->Battle();
        TankController* a = battle->FindTank("A");
        TankController* b = battle->FindTank("B");
        const auto colour = [](const float (&c)[4]) { return engine::Color{c[0], c[1], c[2], c[3]}; };
        EXPECT_EQ(a->UiColor, colour(TeamColors::enemy)) << "red's tank in red";
        EXPECT_EQ(b->UiColor, colour(TeamColors::ally)) << "blue's tank in blue";
        EXPECT_FALSE(a->IsAlly);
        EXPECT_TRUE(b->IsAlly);
        EXPECT_TRUE(a->marker && b->marker) << "a spectator sees every side's tanks marked";
        EXPECT_EQ(battle->MyTeam(), Team::blue);
    }

    // A jump forward from near the start.
    std::unique_ptr<Peer> ahead = Viewer(load.recording);
    auto* aheadReplay = static_cast<mp::ReplayClient*>(ahead->client.get());
    ahead->engine->RunFrames(30, DT);
    ReplayControls* aheadControls = ahead->Battle()->gameObject().GetComponent<ReplayControls>();
    ASSERT_NE(aheadControls, nullptr);
    aheadControls->Seek(sought);
    EXPECT_TRUE(aheadReplay->SeekPending());
    aheadReplay->CatchUp(mp::ReplayClient::CATCH_UP_FRAME);
    EXPECT_EQ(aheadReplay->Restarts(), 0) << "ahead: the playback goes on";
    ExpectSameMoment(Look(*ahead), played, "a jump forward");

    // Played to the end: the result stays; then a jump back to the moment, from there.
    std::unique_ptr<Peer> back = Viewer(load.recording);
    auto* backReplay = static_cast<mp::ReplayClient*>(back->client.get());
    for (int frame = 0; frame < 3000 && !backReplay->LeaveRequested(); ++frame) back->engine->RunFrame(10 * DT);
    back->engine->RunFrames(60, DT);
    ReplayControls* controls = back->Battle()->gameObject().GetComponent<ReplayControls>();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->AtTheEnd());
    EXPECT_FALSE(back->engine->quitRequested()) << "the battle's end keeps its last picture";
    const std::string result = ReplayControls::ResultText(live.second, live.first);
    auto resultText = [&] {
        Playground* battle = back->Battle();
        engine::GameObject* shown = battle ? battle->roundResult.Get() : nullptr;
        if (!shown || !shown->activeInHierarchy()) return std::string();
        engine::Text* text = shown->GetComponent<engine::Text>();
        return text ? text->text : std::string();
    };
    EXPECT_EQ(resultText(), result);
    EXPECT_NE(controls->Caption().find(result), std::string::npos) << controls->Caption();
    EXPECT_NE(controls->Caption().find(std::to_string(live.second) + " : " + std::to_string(live.first)),
              std::string::npos)
        << "blue's score first, as the spectator sees the battle from blue's side: " << controls->Caption();

    back->Battle()->gameObject().GetComponent<SpectatorView>()->ShowWholeMap(true);
    controls->Seek(sought);
    back->engine->RunFrame(DT);  // the frame whose end builds the battle's scene afresh
    EXPECT_TRUE(backReplay->SeekPending());
    backReplay->CatchUp(1.0f / 30);  // coarser than the game's: the same battle still
    EXPECT_EQ(backReplay->Restarts(), 1);
    ExpectSameMoment(Look(*back), played, "a jump back from the end");
    back->engine->RunFrame(DT);
    controls = back->Battle()->gameObject().GetComponent<ReplayControls>();
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->AtTheEnd());
    EXPECT_EQ(resultText(), "") << "no result before the end";
    EXPECT_TRUE(back->Battle()->gameObject().GetComponent<SpectatorView>()->wholeMap) << "the viewer's view is kept";
    // And on to the end again, with the same result.
    for (int frame = 0; frame < 3000 && !backReplay->LeaveRequested(); ++frame) back->engine->RunFrame(10 * DT);
    back->engine->RunFrames(60, DT);
    EXPECT_EQ(resultText(), result);
    EXPECT_EQ(std::pair(Score(*backReplay, false), Score(*backReplay, true)), live);

    // Leaving a recording closes it.
    back->Battle()->LeaveBattle();
    back->engine->RunFrames(2, DT);
    EXPECT_TRUE(back->engine->quitRequested());
}

// Refusals, each with its reason and never a crash: another game version, another format,
// any cut of the file, a damaged record, a file that is no recording at all.
TEST_F(ReplayTest, FilesOfAnotherVersionCutShortOrDamagedAreRefused) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(StartBattle("refusals"));
    PumpSeconds(0.5f);
    for (auto& p : peers) p->client->LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return !master->client->InRoom() && !other->client->InRoom(); }));
    PumpSeconds(0.1f);
    const std::vector<fs::path> files = Recordings();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<uint8_t> whole = ReadFile(files[0]);
    ASSERT_TRUE(mp::ReplayClient::Parse(whole, GAME_VERSION_OF_TEST).recording);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* version;
        mp::ReplayProblem problem;
    };
    std::vector<Case> cases;
    cases.push_back({"another game version", whole, "999", mp::ReplayProblem::OtherVersion});
    std::vector<uint8_t> otherFormat = whole;
    otherFormat[sizeof protocol::RECORDING_MAGIC] = protocol::RECORDING_FORMAT_VERSION + 1;
    cases.push_back({"another format", otherFormat, GAME_VERSION_OF_TEST, mp::ReplayProblem::OtherVersion});
    std::vector<uint8_t> notOne = whole;
    notOne[0] = 'X';
    cases.push_back({"no magic", notOne, GAME_VERSION_OF_TEST, mp::ReplayProblem::NotARecording});
    // The first record's message code made a client's (Hello).
    const protocol::RecordingReadResult read = protocol::ReadRecording(whole);
    std::vector<uint8_t> header;
    protocol::WriteRecordingHeader(read.header, header);
    std::vector<uint8_t> damaged = whole;
    damaged[header.size() + protocol::RECORD_HEADER_BYTES] = static_cast<uint8_t>(protocol::MessageCode::Hello);
    cases.push_back({"a client's message", damaged, GAME_VERSION_OF_TEST, mp::ReplayProblem::Damaged});
    std::vector<uint8_t> badSize = whole;
    badSize[header.size() + 5] = 0xFF;
    badSize[header.size() + 6] = 0xFF;
    cases.push_back({"a record's size past any message", badSize, GAME_VERSION_OF_TEST, mp::ReplayProblem::Damaged});
    cases.push_back({"only the header", header, GAME_VERSION_OF_TEST, mp::ReplayProblem::Damaged});
    for (const Case& c : cases) {
        const mp::ReplayLoad load = mp::ReplayClient::Parse(c.bytes, c.version);
        EXPECT_FALSE(load.recording) << c.what;
        EXPECT_EQ(load.problem, c.problem) << c.what << ": " << load.detail;
        EXPECT_FALSE(load.detail.empty()) << c.what;
    }
    // Every cut inside the header or a record is told apart from a whole file.
    size_t refused = 0;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const protocol::RecordingReadResult r = protocol::ReadRecording(part);
        if (r.Ok()) continue;  // a cut between two records is a shorter recording
        ++refused;
        EXPECT_TRUE(r.messages.empty());
        EXPECT_TRUE(r.error == protocol::RecordingError::Truncated || r.error == protocol::RecordingError::NotARecording)
            << "cut at " << cut << ": " << protocol::RecordingErrorName(r.error);
        EXPECT_FALSE(mp::ReplayClient::Parse(part, GAME_VERSION_OF_TEST).recording);
    }
    EXPECT_GT(refused, whole.size() * 3 / 4);
    // Not a file at all.
    const mp::ReplayLoad missing = mp::ReplayClient::Load((dir / "nothing-here").string(), GAME_VERSION_OF_TEST);
    EXPECT_EQ(missing.problem, mp::ReplayProblem::Unreadable);
}

// The recording folder's budget: a new recording makes room by removing the oldest finished
// recordings (only regular files named as the service names them: nothing else in the folder,
// no link and no file a link points at), and a recording the budget has no room left for stops
// with a log line, what it wrote still a whole recording.
TEST_F(ReplayTest, TheFolderBudgetRemovesTheOldestRecordingsAndTouchesNothingElse) {
    constexpr uint64_t OLD_BYTES = 600;
    const fs::path outside = fs::path(::testing::TempDir()) / ("kept-" + std::to_string(::getpid()) + ".tanksreplay");
    struct Old {
        std::string name;
        int ageSeconds;
    };
    // Oldest first by time, not by name.
    const std::vector<Old> olds = {{"battle-20240301-120000-7-0000000a.tanksreplay", 3000},
                                   {"battle-20240101-120000-1-0000000b.tanksreplay", 2000},
                                   {"battle-20240201-120000-3-0000000c.tanksreplay", 1000}};
    const std::vector<std::string> strangers = {"notes.txt", "battle-backup.tanksreplay", "battle-1-0a.tanksreplay.bak",
                                                "Battle-20200101-000000-1-00000000.tanksreplay"};
    auto fill = [&](const fs::path& path, uint64_t bytes) {
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    };
    for (const Old& old : olds) {
        fill(dir / old.name, OLD_BYTES);
        fs::last_write_time(dir / old.name, fs::file_time_type::clock::now() - std::chrono::seconds(old.ageSeconds));
    }
    for (const std::string& name : strangers) {
        fill(dir / name, OLD_BYTES);
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(100));
    }
    // A link named as a recording, to a file outside the folder, older than all.
    fill(outside, OLD_BYTES);
    const std::string link = "battle-20000101-000000-1-00000001.tanksreplay";
    fs::create_symlink(outside, dir / link);
    fs::create_directory(dir / "battle-20000101-000000-2-00000002.tanksreplay");

    // Room for two old recordings and a little: the oldest goes when the battle's starts.
    constexpr uint64_t BUDGET = 2 * OLD_BYTES + 400;
    ASSERT_NO_FATAL_FAILURE(StartServer(64 * 1024 * 1024, [&](rooms::RoomServerOptions& o) { o.recordDirMaxBytes = BUDGET; }));
    ASSERT_NO_FATAL_FAILURE(StartBattle("budget"));
    EXPECT_FALSE(fs::exists(dir / olds[0].name)) << "the oldest recording makes room";
    EXPECT_TRUE(ServerLogged("removed the old recording " + olds[0].name));
    EXPECT_TRUE(fs::exists(dir / olds[1].name));
    EXPECT_TRUE(fs::exists(dir / olds[2].name));
    // The battle writes on past the budget: the older ones go, then the recording stops.
    PumpSeconds(6);
    EXPECT_FALSE(fs::exists(dir / olds[1].name));
    EXPECT_FALSE(fs::exists(dir / olds[2].name));
    EXPECT_TRUE(ServerLogged("stopped (the recording folder is full"));
    std::vector<size_t> removedAt;
    for (const Old& old : olds)
        removedAt.push_back(static_cast<size_t>(
            std::find_if(serverLog.begin(), serverLog.end(),
                         [&](const std::string& line) { return line.find("removed the old recording " + old.name) != std::string::npos; }) -
            serverLog.begin()));
    EXPECT_TRUE(std::is_sorted(removedAt.begin(), removedAt.end())) << "oldest first, by time";
    FinishBattle();
    for (const std::string& name : strangers) EXPECT_TRUE(fs::exists(dir / name)) << name << " is not a recording";
    EXPECT_TRUE(fs::is_symlink(dir / link)) << "a link is not the service's file";
    EXPECT_EQ(fs::file_size(outside), OLD_BYTES) << "nor is what it points at";
    EXPECT_TRUE(fs::is_directory(dir / "battle-20000101-000000-2-00000002.tanksreplay"));
    fs::remove(outside);

    // What the budget holds: the battle's recording, whole as far as it goes.
    std::vector<fs::path> files = Recordings();
    files.erase(std::remove_if(files.begin(), files.end(), [&](const fs::path& f) { return fs::is_directory(f); }),
                files.end());
    ASSERT_EQ(files.size(), 1u);
    const fs::path battle = files[0];
    EXPECT_LE(fs::file_size(battle), BUDGET);
    const mp::ReplayLoad load = mp::ReplayClient::Load(battle.string(), GAME_VERSION_OF_TEST);
    EXPECT_TRUE(load.recording) << load.detail;
}

// The free-space floor of the folder's disk (which the accounts' database may share): a
// recording stops with a log line once the disk runs low, and no new one starts while it is;
// the battle itself goes on. With room again, the next battle is recorded.
TEST_F(ReplayTest, AFreeSpaceFloorStopsRecordingBeforeTheDiskFills) {
    constexpr uint64_t FLOOR = 100 * 1024 * 1024;
    diskFree = FLOOR + 10 * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(StartServer(64 * 1024 * 1024, [&](rooms::RoomServerOptions& o) { o.recordMinFreeBytes = FLOOR; }));
    ASSERT_NO_FATAL_FAILURE(StartBattle("floor"));
    PumpSeconds(1);
    ASSERT_TRUE(ServerLogged("recording room floor"));
    // Something else filled the disk, past what removing recordings would give back: they stay.
    diskFree = FLOOR - 1024 * 1024;
    PumpSeconds(2);
    EXPECT_TRUE(ServerLogged("stopped (the recording folder's disk has " + std::to_string(FLOOR - 1024 * 1024) +
                             " bytes free, and " + std::to_string(FLOOR) + " are kept free)"));
    const std::pair<int, int> live = FinishBattle();
    EXPECT_EQ(live.first, 2) << "the battle went on unrecorded";
    ASSERT_EQ(Recordings().size(), 1u);
    EXPECT_TRUE(mp::ReplayClient::Load(Recordings()[0].string(), GAME_VERSION_OF_TEST).recording);

    // A new battle while the disk is low: not recorded, and said so.
    Peer& c = Connect("C", Team::red);
    Peer& d = Connect("D", Team::blue);
    ASSERT_NO_FATAL_FAILURE(MeetInRoom(c, d, "floor-2"));
    c.client->LoadLevel(BATTLE_SCENE);
    ASSERT_TRUE(PumpUntil([&] { return ServerLogged("room floor-2 not recorded: the recording folder's disk has"); }));
    EXPECT_EQ(Recordings().size(), 1u);
}

// A recording of a battle held by the file alone: a header, the room, then `messages`.
std::vector<uint8_t> CraftRecording(const std::vector<protocol::Message>& messages, size_t repeatLast = 1) {
    protocol::RecordingHeader header;
    header.gameVersion = GAME_VERSION_OF_TEST;
    header.roomName = "crafted";
    std::vector<uint8_t> out;
    protocol::WriteRecordingHeader(header, out);
    protocol::JoinedRoom room;
    room.roomName = "crafted";
    room.maxPlayers = 8;
    room.masterActor = 1;
    room.players = {protocol::PlayerInfo{1, "A", {{mp::TEAM_PROPERTY_KEY, protocol::Value(int32_t{0})}}, false}};
    room.sceneName = BATTLE_SCENE;
    room.sceneLoadId = 1;
    std::vector<uint8_t> encoded;
    EXPECT_TRUE(protocol::Encode(room, encoded));
    protocol::WriteRecord(0, true, encoded, out);
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_TRUE(protocol::Encode(messages[i], encoded));
        const size_t times = i + 1 == messages.size() ? repeatLast : 1;
        for (size_t n = 0; n < times; ++n) protocol::WriteRecord(100, true, encoded, out);
    }
    return out;
}

// A file of millions of one-byte messages opens through a buffer of a fixed size, whatever
// its length; a file past the largest recording is refused with its size.
TEST_F(ReplayTest, MillionsOfTinyMessagesOpenInAFixedBufferAndAnOversizedFileIsRefused) {
    constexpr size_t TINY = 2'000'000;
    const std::vector<uint8_t> bytes = CraftRecording({protocol::LeftRoom{}}, TINY);
    const fs::path file = dir / "tiny.tanksreplay";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const mp::ReplayLoad load = mp::ReplayClient::Load(file.string(), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;
    EXPECT_EQ(load.recording->messages, TINY + 1);
    EXPECT_TRUE(load.recording->bytes == nullptr) << "the file is read again when it plays, not kept";
    // Read as the playback reads it: one buffer, a record at a time.
    auto source = load.recording->Open();
    ASSERT_TRUE(source);
    protocol::RecordingReader reader(*source);
    ASSERT_TRUE(reader.ReadHeader());
    protocol::RecordedMessage m;
    size_t read = 0;
    size_t mostBuffered = 0;
    while (reader.Next(m)) {
        ++read;
        mostBuffered = std::max(mostBuffered, reader.BufferedBytes());
    }
    EXPECT_EQ(read, TINY + 1);
    EXPECT_EQ(mostBuffered, protocol::RecordingReader::BUFFER_BYTES);
    ASSERT_TRUE(reader.Rewind());
    ASSERT_TRUE(reader.Next(m));
    EXPECT_TRUE(std::holds_alternative<protocol::JoinedRoom>(m.message)) << "a rewind starts from the room again";

    // One byte past the largest recording.
    fs::resize_file(file, protocol::MAX_RECORDING_BYTES + 1);
    const mp::ReplayLoad tooLarge = mp::ReplayClient::Load(file.string(), GAME_VERSION_OF_TEST);
    EXPECT_FALSE(tooLarge.recording);
    EXPECT_EQ(tooLarge.problem, mp::ReplayProblem::Damaged);
    EXPECT_NE(tooLarge.detail.find("larger than any recording (" + std::to_string(protocol::MAX_RECORDING_BYTES)),
              std::string::npos)
        << tooLarge.detail;
}

// A file with 5,000 tanks at once plays with the live room's cap of 512 objects: the rest are
// left out (with a log line), a destroyed one makes room for the next; a frame gets at most
// its share of the messages.
TEST_F(ReplayTest, AReplayHoldsTheLiveRoomsObjectCap) {
    constexpr int32_t SPAWNS = 5000;
    std::vector<protocol::Message> messages;
    for (int32_t n = 0; n < SPAWNS; ++n) {
        protocol::ObjectInstantiated made;
        made.owner = 1;
        made.viewId = 1000 + n + 1;
        made.templateName = "T-50";
        made.position = {static_cast<float>(n % 70), static_cast<float>(n / 70), 0, 0};
        made.rotation = {0, 0, 0, 1};
        messages.push_back(made);
    }
    messages.push_back(protocol::ObjectDestroyed{1, 1001});
    protocol::ObjectInstantiated late;
    late.owner = 1;
    late.viewId = 9999;
    late.templateName = "T-50";
    late.rotation = {0, 0, 0, 1};
    messages.push_back(late);
    const mp::ReplayLoad load = mp::ReplayClient::Parse(CraftRecording(messages), GAME_VERSION_OF_TEST);
    ASSERT_TRUE(load.recording) << load.detail;

    engine::LogCapture log;
    std::unique_ptr<Peer> viewer = Viewer(load.recording);
    auto* replay = static_cast<mp::ReplayClient*>(viewer->client.get());
    viewer->engine->RunFrame(1.0f);  // every message is due
    EXPECT_LE(replay->Delivered(), mp::ReplayClient::MAX_MESSAGES_PER_FRAME);
    for (int i = 0; i < 10 && !replay->Finished(); ++i) viewer->engine->RunFrame(DT);
    ASSERT_TRUE(replay->Finished());
    EXPECT_EQ(replay->LiveObjects(), mp::ReplayClient::MAX_OBJECTS);
    EXPECT_EQ(replay->SkippedObjects(), static_cast<size_t>(SPAWNS) - mp::ReplayClient::MAX_OBJECTS);
    const size_t tanks = viewer->engine->scene().FindObjectsOfType<TankController>().size();
    EXPECT_LE(tanks, mp::ReplayClient::MAX_OBJECTS);
    const std::string& text = log.Text();
    const size_t said = text.find("objects at once");
    EXPECT_NE(said, std::string::npos) << "left out with a log line";
    EXPECT_EQ(text.find("objects at once", said + 1), std::string::npos) << "once, not a line an object";
}

}  // namespace
