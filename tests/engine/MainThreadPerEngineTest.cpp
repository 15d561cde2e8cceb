// Two engines on one thread (a bot host runs many): the timers their components start tick by
// their own engine's frames, once per frame each, not once per frame of every engine.

#include <memory>

#include "EngineFixture.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/rx/Rx.h"
#include "platform/rx/Sources.h"

namespace {

class TickCounter : public engine::Component {
public:
    int ticks = 0;
    void Start() override {
        subscription_ = rx::Interval(0.1).Subscribe([this](const std::int64_t&) { ++ticks; });
    }
    void OnDestroy() override { subscription_.Dispose(); }

private:
    rx::Subscription subscription_;
};

}  // namespace

TANKS_COMPONENT(TickCounter) {}

TEST_F(EngineTest, TimersOfTwoEnginesTickByTheirOwnFrames) {
    engine::Engine second(Options());
    auto& mine = scene().CreateObject("Counter").AddComponent<TickCounter>();
    auto& theirs = second.scene().CreateObject("Counter").AddComponent<TickCounter>();
    // One second of frames for this engine, half a second for the other, interleaved.
    for (int i = 0; i < 50; ++i) {
        engine_.RunFrame(0.02f);
        if (i % 2 == 0) second.RunFrame(0.02f);
    }
    EXPECT_NEAR(mine.ticks, 10, 1);
    EXPECT_NEAR(theirs.ticks, 5, 1);
}
