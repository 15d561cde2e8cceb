// Three computer tanks against three on each battle map, headless with a fixed frame time: the
// bots find each other round the map's rocks, walls and houses and fight the round to its
// end (a side destroyed, the base captured or the time run out), as a room of bots would.

#include <cstdio>
#include <string>

#include "TankFixture.h"
#include "battle/BattleScenes.h"
#include "platform/engine/Log.h"
#include "tank/BotTankInput.h"

namespace {

class BotBattleMapsTest : public TankFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // Game time with the engine's clock going along, as the capture clock reads it.
    void Play(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) {
            clock->Advance(static_cast<int64_t>(DT * 1000));
            engine.RunFrame(DT);
        }
    }
};

TEST_P(BotBattleMapsTest, ThreeBotsASideFightTheRoundToItsEnd) {
    const std::string name = GetParam();
    engine::LogCapture log;
    RegisterBattleScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(name));
    Play(1.5f);  // the player's tank comes after a second
    Playground* pg = scene().FindObjectOfType<Playground>();
    ASSERT_NE(pg, nullptr);
    TankController* me = pg->myTank.Get();
    ASSERT_NE(me, nullptr);
    me->nickName = "Бот 1";
    auto blue = scene().FindGameObjectsWithTag(Playground::BLUE_SPAWN_TAG);
    auto red = scene().FindGameObjectsWithTag(Playground::RED_SPAWN_TAG);
    ASSERT_GE(blue.size(), 3u);
    ASSERT_GE(red.size(), 3u);
    const char* models[] = {"T-50", "M24", "Panzer III"};
    std::vector<TankController*> tanks{me};
    for (int i = 1; i < 3; ++i) {
        engine::GameObject* at = blue[i];
        tanks.push_back(&Spawn(models[i], at->transform().position().xy(), at->transform().rotation(),
                               "Бот " + std::to_string(i + 1)));
        tanks.back()->team = Team::blue;
    }
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* at = red[i];
        tanks.push_back(&Spawn(models[i], at->transform().position().xy(), at->transform().rotation(),
                               "Бот " + std::to_string(i + 4)));
        tanks.back()->team = Team::red;
    }
    for (TankController* t : tanks) t->SetInput(std::make_unique<BotTankInput>(*t, 0.5f));

    // The round lasts two minutes; a capture stops its clock meanwhile (half a minute, longer
    // when hits on the capturing tanks start it over).
    const int limit = 300;
    int seconds = 0;
    while (!pg->roundIsFinished && seconds < limit) {
        Play(1);
        ++seconds;
    }
    ASSERT_TRUE(pg->roundIsFinished) << name << ": the round did not end in " << seconds << " s";
    // A wreck's controller is gone a second after it exploded.
    int alive[3] = {0, 0, 0}, hurt = 0;
    for (auto& handle : pg->tanks) {
        const TankController* t = handle.Get();
        if (t && !t->IsExploded && t->Health > 0) ++alive[static_cast<int>(t->team)];
        hurt += !t || t->Health < t->MaxHealth;
    }
    const char* end = pg->capturedTeam != Team::none             ? "base captured"
                      : alive[1] == 0 || alive[2] == 0            ? "a side destroyed"
                                                                  : "time out";
    std::printf("[ %s ] round over after %d s: %s; alive blue %d, red %d; %d tanks hit\n", name.c_str(), seconds,
                end, alive[2], alive[1], hurt);
    // The sides met: somebody was hit before the end.
    EXPECT_GT(hurt, 0) << name;
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Maps, BotBattleMapsTest, ::testing::Values("desert", "city"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
