// The device's record of a battle to go back into: kept while the seat's hold lasts, gone
// after it, and no record at all (never a crash) when the preferences hold something else.

#include <gtest/gtest.h>

#include <memory>

#include "net/RejoinRecord.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"

namespace {

// Saves a rejoin record in an engine's preferences and loads it back as a manual clock moves to
// the end of the hold, then stores malformed texts under the same key. The engine shares the
// fixture's clock, so Advance is what ages a record.
class RejoinRecordTest : public ::testing::Test {
protected:
    RejoinRecordTest() {
        engine::EngineOptions options;
        options.headless = true;
        options.clock = clock_;
        engine_ = std::make_unique<engine::Engine>(options);
    }
    // Initialised before the constructor's body runs, which hands it to the engine's options.
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(RejoinRecordTest, KeptWhileTheHoldLastsThenGone) {
    RejoinRecord record;
    record.room = "room-17";
    record.token = "5e1f";
    record.nickName = "Анна";
    record.seenAtMs = clock_->UnixMillis();
    record.graceMs = 60000;
    record.automatic = true;
    record.Save(*engine_);
    // 59000 of the 60000 ms have passed, so the record still has a second left.
    clock_->Advance(59000);
    std::optional<RejoinRecord> kept = RejoinRecord::Load(*engine_);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->room, "room-17");
    EXPECT_EQ(kept->token, "5e1f");
    EXPECT_EQ(kept->nickName, "Анна");
    EXPECT_TRUE(kept->automatic);
    // Now exactly 60000 ms old: the end of the hold already counts as expired.
    clock_->Advance(1000);
    EXPECT_FALSE(RejoinRecord::Load(*engine_));
    // Load did the removal itself; no other call has touched the key since Save.
    EXPECT_FALSE(engine_->preferences().HasKey(RejoinRecord::PREFERENCE_KEY)) << "a stale record is removed";
}

TEST_F(RejoinRecordTest, WhatThisBuildDidNotWriteIsNoRecord) {
    // These fail at different depths: text that does not parse, an array instead of an object,
    // fields of the wrong type, then well-typed fields with a negative grace or an empty room
    // name.
    const char* stored[] = {
        "not json",
        "[1, 2]",
        R"({"room": 5, "seen": "yesterday", "grace": 60000})",
        R"({"room": "r", "seen": 1700000000000, "grace": -5})",
        R"({"room": "", "seen": 1700000000000, "grace": 60000})",
    };
    for (const char* text : stored) {
        engine_->preferences().SetString(RejoinRecord::PREFERENCE_KEY, text);
        EXPECT_FALSE(RejoinRecord::Load(*engine_)) << text;
    }
}

}  // namespace
