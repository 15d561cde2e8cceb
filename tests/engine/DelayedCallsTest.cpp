/*
 * Runs one-shot delays and repeated condition checks against the engine's game clock, stepping
 * frames of 0.02 s so that due times can be counted in frames. The host object owns each routine:
 * destroying it drops what is pending. Callbacks capture the test's locals by reference and run
 * inside RunFrames or, for a condition already true, inside WaitUntil itself.
 */
#include "EngineFixture.h"
#include "platform/engine/DelayedCalls.h"

using engine::DelayedCalls;

TEST_F(EngineTest, DelayedCallRunsOnceAfterItsGameTime) {
    auto& host = scene().CreateObject("Host");
    int calls = 0;
    double when = -1;
    DelayedCalls::DelayedCall(host, 1.0f, [&] {
        ++calls;
        when = engine_.time().time;
    });
    // 49 frames make 0.98 s, still short of the delay; the ten after them reach 1.18 s.
    engine_.RunFrames(49, 0.02f);
    EXPECT_EQ(calls, 0);
    engine_.RunFrames(10, 0.02f);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(when, 1.0, 0.021);
}

TEST_F(EngineTest, RoutinesStopWhenTheHostIsDestroyed) {
    auto& host = scene().CreateObject("Host");
    int calls = 0;
    DelayedCalls::DelayedCall(host, 0.5f, [&] { ++calls; });
    DelayedCalls::WaitUntil(host, [] { return false; }, [&] { ++calls; });
    scene().Destroy(&host);
    engine_.RunFrames(600, 0.02f);
    EXPECT_EQ(calls, 0);
}

TEST_F(EngineTest, WaitUntilChecksTenTimesOneSecondApartThenActsAnyway) {
    auto& host = scene().CreateObject("Host");
    std::vector<double> checks;
    double actedAt = -1;
    DelayedCalls::WaitUntil(
        host, [&] { checks.push_back(engine_.time().time); return false; }, [&] { actedAt = engine_.time().time; });
    engine_.RunFrames(600, 0.02f);  // 12 s
    ASSERT_EQ(checks.size(), 10u) << "the condition is asked exactly ten times";
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_NEAR(checks[i], static_cast<double>(i), 0.021) << i;
    EXPECT_NEAR(actedAt, 10.0, 0.021) << "one more second after the tenth failed check";
}

TEST_F(EngineTest, WaitUntilActsAtTheFirstTrueCheck) {
    auto& host = scene().CreateObject("Host");
    bool ready = false;
    int acted = 0, asked = 0;
    DelayedCalls::WaitUntil(host, [&] { ++asked; return ready; }, [&] { ++acted; });
    EXPECT_EQ(asked, 1) << "checked at once";
    engine_.RunFrames(100, 0.02f);  // 2 s: checked at 1 and 2
    ready = true;
    // The checks at 0, 1 and 2 s failed; these 60 frames reach 3.2 s, so the fourth check, at 3 s,
    // is the one that succeeds.
    engine_.RunFrames(60, 0.02f);
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(asked, 4);
    engine_.RunFrames(600, 0.02f);
    EXPECT_EQ(acted, 1) << "and never again";

    int immediate = 0;
    DelayedCalls::WaitUntil(host, [] { return true; }, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1) << "a condition already true acts without waiting";
}

TEST_F(EngineTest, RoutineCancelledByAnotherDueInTheSameFrameDoesNotRun) {
    auto& host = scene().CreateObject("Host");
    int second = 0;
    int secondId = 0;
    // Both fall due in the same frame; the earlier one cancels the later one.
    scene().ScheduleRoutine(&host, 0.501, [&] { scene().CancelRoutine(secondId); });
    // Frame times step from 0.50 to 0.52 s, so 0.501 and 0.505 share a frame; the first callback
    // reads secondId by reference, after this assignment.
    secondId = scene().ScheduleRoutine(&host, 0.505, [&] { ++second; });
    engine_.RunFrames(60, 0.02f);
    EXPECT_EQ(second, 0);
}
