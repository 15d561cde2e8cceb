// The hub's ping statistics, the vector type and what it sends.

#include <gtest/gtest.h>

#include "net/NetworkCallbacks.h"
#include "net/NetworkHub.h"
#include "net/PingStatistics.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/multiplayer/OfflineClient.h"

namespace {

// Drives the ping statistics with hand-made times and round trips, and the hub's ticks, chat and
// kill messages through engines with an offline client. The fixture resets the statistics at the
// manual clock's start, so expected values count from that moment. What the hub emits is gathered
// by subscriptions into vectors and checked after frames have run.
class PingStatisticsTest : public ::testing::Test {
 protected:
  PingStatisticsTest() { stats.Reset(clock.UnixMillis()); }
  engine::ManualClock clock{1'000'000};
  PingStatistics stats;
};

TEST_F(PingStatisticsTest, ASilentLinkMakesThePingGrowByTheOverdueTime) {
  // Timestamp changes at t0, then stays: interval 500, round trip 40 → expected next receive
  // at t0 + 500 + 4 + 10.
  const int64_t t0 = clock.UnixMillis();
  EXPECT_EQ(40, stats.Update(t0, 777, 500, 40));
  // Exactly at the expected time nothing is overdue yet; the growth starts one millisecond later,
  // with 41.
  EXPECT_EQ(40, stats.Update(t0 + 514, 777, 500, 40));
  EXPECT_EQ(41, stats.Update(t0 + 515, 777, 500, 40));
  // 1000 - 514 = 486 ms overdue, added to the round trip of 40.
  EXPECT_EQ(40 + 486, stats.Update(t0 + 1000, 777, 500, 40));
  // A new receive resets the reference.
  EXPECT_EQ(40, stats.Update(t0 + 1020, 778, 500, 40));
  // Holds the local time passed with the new stamp, not the stamp 778 itself.
  EXPECT_EQ(t0 + 1020, stats.lastReceiveTimeMs);
}

TEST_F(PingStatisticsTest, TheAverageStartsFromZeroAndStepsEvery334Ms) {
  const int64_t t0 = clock.UnixMillis();
  stats.Update(t0 + 100, 1, 0, 90);  // too early: no step
  EXPECT_EQ(0, stats.averagePing1sec);
  // A new stamp for each call counts as a fresh receive, so no overdue time is mixed into the
  // round trips being averaged.
  int64_t stamp = 2;
  stats.Update(t0 + 334, stamp++, 1000, 90);
  EXPECT_EQ(30, stats.averagePing1sec);  // (90 + 0 + 0) / 3
  stats.Update(t0 + 668, stamp++, 1000, 90);
  // (90 + 90 + 0) / 3: the zeros from the reset weigh on the average until three steps have
  // replaced them.
  EXPECT_EQ(60, stats.averagePing1sec);
  stats.Update(t0 + 1002, stamp++, 1000, 100);
  EXPECT_EQ(93, stats.averagePing1sec);  // (100 + 90 + 90) / 3 truncated
  // Newest first; the oldest sample drops off the end.
  EXPECT_EQ((std::array<int64_t, 3>{100, 90, 90}), stats.lastPing);
}

TEST_F(PingStatisticsTest, TicksEvery20MsOfGameTimeAndStayAtZeroOffline) {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  // The empty deleter lends the fixture's clock to the engine without giving it ownership. The
  // clock is a fixture member and outlives this local engine.
  o.clock = std::shared_ptr<engine::Clock>(&clock, [](engine::Clock*) {});
  engine::Engine engine(o);
  mp::OfflineClient client(engine);
  client.StartOfflineRoom("Solo");
  std::vector<int64_t> ticks;
  auto sub = NetworkHub::PingTicks(engine).Subscribe([&](const int64_t& p) { ticks.push_back(p); });
  for (int i = 0; i < 10; ++i) {
    // Clock and frame advance by the same 20 ms, so ten rounds make room for ten ticks; the check
    // below allows one of them to be absent.
    clock.Advance(20);
    engine.RunFrame(0.02f);
  }
  sub.Dispose();
  EXPECT_GE(ticks.size(), 9u);
  for (int64_t p : ticks) EXPECT_EQ(0, p);
}

// Each engine has the statistics of its own link: one game's lag never slows another's tanks.
TEST_F(PingStatisticsTest, EachEngineHasItsOwnStatistics) {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  engine::Engine first(o), second(o);
  // Ping gives a reference to the engine's own statistics, so this write is seen by the next call
  // for the same engine.
  NetworkHub::Ping(first).averagePing1sec = 400;
  EXPECT_EQ(0, NetworkHub::Ping(second).averagePing1sec);
  EXPECT_EQ(400, NetworkHub::Ping(first).averagePing1sec);
}

TEST(NetworkHubVector, TypeDIsFourLittleEndianFloats) {
  ASSERT_TRUE(NetworkHub::RegisterCustomTypes());
  auto bytes = NetworkHub::SerializeVector4({1.0f, -2.0f, 0.5f, 90.0f});
  const std::array<uint8_t, 16> expected{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,
                                         0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xB4, 0x42};
  EXPECT_EQ(expected, bytes);
  EXPECT_EQ((protocol::Vector4{1.0f, -2.0f, 0.5f, 90.0f}), NetworkHub::DeserializeVector4(bytes.data()));
}

// Copies each kill it is shown, so the test can count and read them after the call.
struct FeedRecorder : KillFeedSink {
  std::vector<killInfo> lines;
  void ShowKill(const killInfo& info) override { lines.push_back(info); }
};

TEST(NetworkHubMessages, ChatAndKillsOutsideARoomStayLocal) {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  engine::Engine engine(o);
  mp::OfflineClient client(engine);
  client.SetNickName("Solo");
  // Connected but in no room: chat then goes to the local subject and a kill straight to the feed
  // passed in.
  client.ConnectUsingSettings({});
  client.Service();
  std::vector<std::pair<std::string, std::string>> chat;
  auto sub = NetworkHub::Of(engine).LocalChatSubject.Subscribe([&](const auto& line) { chat.push_back(line); });
  FeedRecorder feed;
  std::vector<mp::EventData> events;
  auto evs = NetworkHub::Of(engine).OnEventSubject.Subscribe([&](const mp::EventData& e) { events.push_back(e); });
  auto& callbacks = engine.scene().CreateObject("Callbacks").AddComponent<NetworkCallbacks>();
  (void)callbacks;

  NetworkHub::SendChat(engine, "");
  NetworkHub::SendChat(engine, "привет");
  NetworkHub::SendKillMessage(engine, &feed, "A", true, "B");
  engine.RunFrame(0.02f);
  // Two sends but one line: the empty text was dropped.
  ASSERT_EQ(1u, chat.size());
  EXPECT_EQ("Solo", chat[0].first);
  EXPECT_EQ("привет", chat[0].second);
  ASSERT_EQ(1u, feed.lines.size());
  EXPECT_EQ("A", feed.lines[0].srcTankNickName);
  EXPECT_TRUE(feed.lines[0].srcTankInMyTeam);
  EXPECT_TRUE(events.empty());

  // In a room both go out as event 55 to everybody, the sender included.
  client.JoinOrCreateRoom("r", {});
  engine.RunFrame(0.02f);
  NetworkHub::SendChat(engine, "hi");
  NetworkHub::SendKillMessage(engine, &feed, "A", true, "B");
  engine.RunFrame(0.02f);
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(NetworkHub::CHAT_MESSAGE_EVENT_CODE, events[0].code);
  EXPECT_EQ(protocol::Value("hi"), events[0].payload);
  // The payload is plain text with the two names; the `true` given for the killer's team is not in
  // it.
  EXPECT_EQ(protocol::Value("killInfo;A;B"), events[1].payload);
  // Still the one line from before the room: inside a room the sender's feed is not called
  // directly.
  EXPECT_EQ(1u, feed.lines.size());
}

}  // namespace
