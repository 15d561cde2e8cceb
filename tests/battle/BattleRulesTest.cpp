// The rules of a battle on one client (the offline client is the master of a room of one):
// round end by time-out, destruction and capture with the room's scores, the choice between
// the next round and the end of the battle, rewards from the reward property, and the timer.

#include "TankFixture.h"
#include "battle/CapController.h"
#include "battle/TeamRoster.h"
#include "platform/engine/physics/Collider2D.h"
#include "net/NetworkHub.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/ui/Text.h"

namespace {

class BattleRulesTest : public TankFixture {
protected:
    BattleRulesTest() {
        engine.RegisterSceneBuilder("MainMenu", [](engine::Scene&) {});
    }
    // Frames with the wall clock moving along (the capture clock reads it).
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) {
            clock->Advance(20);
            Frames(1);
        }
    }
    int Score(const char* key) {
        const protocol::Value* v = client.CurrentRoom()->customProperties.Find(key);
        return v && v->As<int32_t>() ? *v->As<int32_t>() : -1;
    }
    void Scores(int red, int blue) {
        client.SetRoomProperties({{"r", protocol::Value(int32_t{red})}, {"b", protocol::Value(int32_t{blue})}});
        Frames(1);
    }
    std::string ResultText() {
        auto* result = scene().Find("Canvas/RoundResult");
        return result && result->activeSelf() ? result->GetComponent<engine::Text>()->text : "";
    }
    // A blue and a red tank, far apart.
    void TwoTeams() {
        blue = &Spawn("T-50", {-20, 0}, 0, "Blue");
        red = &Spawn("T-50", {20, 0}, 0, "Red");
        blue->team = Team::blue;
        red->team = Team::red;
    }
    TankController* blue = nullptr;
    TankController* red = nullptr;
};

TEST(BattleTimer, Format) {
    struct Case {
        int64_t value, limit;
        bool finished;
        const char* shown;
    } cases[] = {{545000, 600000, false, "09:05"}, {120000, 120000, false, "02:00"}, {59999, 120000, false, "00:59"},
                 {0, 120000, false, "00:00"},      {-5, 120000, false, "00:00"},     {120001, 120000, false, "00:00"},
                 {60000, 120000, true, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(Playground::FormatTime(c.value, c.limit, c.finished), c.shown) << c.value;
}

// A round that runs out goes to the side that kept the larger share of its hit points (its
// wrecks keep none); level shares, nobody scores it (never a point to both). Whether the battle goes on is decided 3 s later: first to the configured rounds (3
// without a configuration), or at the most rounds such a battle can take (5), whoever leads.
TEST_F(BattleRulesTest, TimeOutGoesToTheStrongerSideOrToNobodyAndTheBattleEndsByWinsOrRounds) {
    struct Case {
        const char* what;
        int redHp, blueHp;     // of one T-50 each (480 hit points); 0 wrecks it
        bool secondBlue;       // blue has a second, unhurt tank
        int red, blue, played; // the room's figures before the round ends
        int redAfter, blueAfter;
        bool finishes;
    } cases[] = {
        {"level: nobody", 480, 480, false, 0, 0, 0, 0, 0, false},
        {"red kept more", 480, 200, false, 0, 0, 0, 1, 0, false},
        {"blue kept more, its third win", 100, 481, false, 1, 2, 3, 1, 3, true},
        {"the share is of all the side's tanks", 480, 100, true, 0, 0, 0, 1, 0, false},
        {"a wreck keeps nothing", 480, 0, true, 0, 0, 0, 1, 0, false},
        {"level in the last round: a draw", 480, 480, false, 2, 2, 4, 2, 2, true},
        {"ahead after the last round", 480, 480, false, 2, 1, 4, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.LoadSceneNow("tank-test");
        playground = scene().FindObjectOfType<Playground>();
        TwoTeams();
        if (c.secondBlue) Spawn("T-50", {-20, 10}, 0, "Blue 2").team = Team::blue;
        red->Health = c.redHp;
        blue->Health = c.blueHp;
        Scores(c.red, c.blue);
        client.SetRoomProperties({{Playground::ROUNDS_PLAYED_KEY, protocol::Value(int32_t{c.played})}});
        Frames(1);
        playground->timeLeft = 30;
        Frames(3);
        EXPECT_EQ(Score("r"), c.redAfter);
        EXPECT_EQ(Score("b"), c.blueAfter);
        EXPECT_EQ(Score(Playground::ROUNDS_PLAYED_KEY), c.played + 1);
        EXPECT_TRUE(playground->roundIsFinished);
        EXPECT_EQ(ResultText(), "Время вышло!");
        engine::Handle<Playground> round(playground);
        Run(2.8f);
        EXPECT_TRUE(round) << "the pause lasts 3 s";
        Run(1.5f);
        if (c.finishes) {
            EXPECT_EQ(scene().name(), "MainMenu");
        } else {
            EXPECT_EQ(scene().name(), "tank-test");
            EXPECT_FALSE(round) << "the round reloads";
        }
    }
}

TEST_F(BattleRulesTest, WipedTeamGivesTheOtherTheRound) {
    TwoTeams();
    red->Health = 0;
    Frames(3);
    EXPECT_EQ(Score("b"), 1);
    EXPECT_EQ(Score("r"), 0);
    EXPECT_EQ(ResultText(), "Танки уничтожены!");
    auto* score = scene().Find("Canvas/HUD/Score")->GetComponent<engine::Text>();
    EXPECT_EQ(score->text, "1 : 0") << "my tank is the blue one";
    // A second wreck in the finished round scores nothing more.
    blue->Health = 0;
    Frames(3);
    EXPECT_EQ(Score("r"), 0);

    // The last tanks of both sides gone in one frame: the round is nobody's.
    engine.LoadSceneNow("tank-test");
    playground = scene().FindObjectOfType<Playground>();
    TwoTeams();
    red->Health = 0;
    blue->Health = 0;
    Frames(3);
    EXPECT_TRUE(playground->roundIsFinished);
    EXPECT_EQ(Score("b"), 1);
    EXPECT_EQ(Score("r"), 0);
}

TEST_F(BattleRulesTest, TanksWithoutTeamsNeverEndTheRound) {
    TankController& a = Spawn("T-50", {-20, 0});
    Spawn("T-50", {20, 0});
    a.Health = 0;
    playground->timeLeft = 10;
    Frames(5);
    EXPECT_FALSE(playground->roundIsFinished);
}

TEST_F(BattleRulesTest, CaptureAfterThirtySecondsAloneResetByAnEnemy) {
    engine::GameObject* zone = scene().Instantiate("Map/CapZone", {0, 20, 0}, 0);
    zone->transform().SetLocalScale({12, 12});
    for (auto* c : zone->GetComponents<engine::Collider2D>()) c->Refresh();
    TwoTeams();
    CapController* cap = zone->GetComponent<CapController>();
    blue->transform().SetPosition({-2, 20, 0});
    Run(0.2f);
    ASSERT_TRUE(cap->isCapturing);
    EXPECT_TRUE(playground->capturing);
    EXPECT_EQ(cap->capturingTeam, Team::blue);
    EXPECT_TRUE(cap->CapSound->isPlaying());
    const int64_t clockBefore = playground->timeLeft;
    auto* timer = scene().Find("Canvas/HUD/Timer")->GetComponent<engine::Text>();
    EXPECT_EQ(timer->text, "Захват базы: 30 с") << "the countdown says what it counts";
    Run(15);
    EXPECT_EQ(playground->timeLeft, clockBefore) << "the round clock stands still";
    EXPECT_EQ(timer->text, "Захват базы: 15 с");
    // An enemy inside stops the capture; alone again, it starts from zero.
    red->transform().SetPosition({3, 20, 0});
    Run(0.2f);
    EXPECT_FALSE(cap->isCapturing);
    EXPECT_EQ(playground->capturedStartTime, 0);
    red->transform().SetPosition({20, 0, 0});
    Run(0.2f);
    ASSERT_TRUE(cap->isCapturing) << cap->enteredTanks.size() << " blue at " << blue->transform().position().x << ","
                                  << blue->transform().position().y;
    Run(29);
    EXPECT_FALSE(playground->roundIsFinished) << "the earlier 15 s do not count";
    Run(1.5f);
    EXPECT_TRUE(playground->roundIsFinished);
    EXPECT_EQ(Score("b"), 1);
    EXPECT_EQ(Score("r"), 0);
    EXPECT_EQ(ResultText(), "База захвачена!");
}

TEST_F(BattleRulesTest, RewardsAddUpFromTheRewardProperty) {
    Frames(1);
    ASSERT_NE(TeamRoster::Last(engine), nullptr);
    for (float reward : {12.5f, 7.5f}) {
        client.SetLocalPlayerProperties({{"reward", protocol::Value(reward)}});
        Frames(2);
    }
    ASSERT_NE(TeamRoster::Last(engine)->Me(), nullptr);
    EXPECT_FLOAT_EQ(TeamRoster::Last(engine)->Me()->reward, 20);
    // The next round keeps the roster.
    engine.LoadSceneNow("tank-test");
    Frames(1);
    client.SetLocalPlayerProperties({{"reward", protocol::Value(5.0f)}});
    Frames(2);
    EXPECT_FLOAT_EQ(TeamRoster::Last(engine)->Me()->reward, 25);
}

TEST_F(BattleRulesTest, MasterSyncsTheTimeEveryFiveSeconds) {
    TwoTeams();
    playground->timeLeft = 100000;
    playground->lastTimeSync = clock->UnixMillis();
    Run(4.9f);
    // Events to the others go nowhere offline; a received sync sets the clock.
    client.RaiseEvent(NetworkHub::SYNC_TIME_EVENT_CODE, protocol::Value(int64_t{500000}), {mp::Receivers::All, true});
    Frames(2);
    EXPECT_LE(playground->timeLeft, 500000);
    EXPECT_GE(playground->timeLeft, 500000 - 40);
    auto* timer = scene().Find("Canvas/HUD/Timer")->GetComponent<engine::Text>();
    EXPECT_EQ(timer->text, "00:00") << "a value above the round length shows 00:00";
}

}  // namespace
