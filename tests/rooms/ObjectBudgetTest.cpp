// The relay keeps players' networked objects within byte budgets per player, per room and for
// the whole server: a flood of instantiations is refused past them, an honest player in the
// same room goes on, and what leaves gives its bytes back.

#include <algorithm>
#include <mutex>

#include "RoomServerFixture.h"

using namespace protocol;
using namespace rooms_test;

namespace {

constexpr size_t PAYLOAD_BYTES = 8000;  // about what the heaviest game object sends

Instantiate Heavy() { return Instantiate{"T-50", {}, {}, 0, {Value(ByteArray(PAYLOAD_BYTES, 0xAB))}}; }

struct Outcome {
  std::vector<int32_t> made;         // view ids of the sender's objects
  std::vector<std::string> refusals;  // OperationFailed messages
};

// Sends `count` heavy instantiations and collects the answers.
Outcome Flood(TestClient& c, int count) {
  Outcome out;
  for (int i = 0; i < count; ++i) {
    c.Send(Heavy());
    if (i % 8 == 7) c.Poll(1);
  }
  c.Fence();
  for (const ObjectInstantiated& m : c.Take<ObjectInstantiated>())
    if (m.owner == c.actor) out.made.push_back(m.viewId);
  for (const OperationFailed& f : c.Take<OperationFailed>()) {
    EXPECT_EQ(f.returnCode, ReturnCode::LimitReached);
    out.refusals.push_back(f.message);
  }
  return out;
}

class ObjectBudgetTest : public RoomServerFixture {
 protected:
  void SetUp() override {}
  void Start(size_t perPlayer, size_t perRoom, size_t perServer) {
    rooms::RoomServerOptions options;
    options.storedBytesPerPlayer = perPlayer;
    options.storedBytesPerRoom = perRoom;
    options.storedBytesPerServer = perServer;
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    };
    StartServer(options);
  }
  // The lines of the refusal's event (joins and rooms have lines of their own).
  size_t LogLines() {
    std::lock_guard lock(logMutex);
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.rfind("event=instantiation_refused ", 0) == 0;
    }));
  }
  std::mutex logMutex;
  std::vector<std::string> log;
};

// A heavy object costs about 8 KB: four fit in 36 KB, five do not.
constexpr size_t KB = 1024;

TEST_F(ObjectBudgetTest, AFlooderIsRefusedPastItsBudgetWhileAnHonestPeerGoesOn) {
  Start(36 * KB, 1024 * KB, 1024 * KB);
  TestClient& flooder = NewClient("flooder");
  TestClient& honest = NewClient("honest");
  Room({&flooder, &honest});

  const Outcome flood = Flood(flooder, 24);
  EXPECT_EQ(flood.made.size(), 4u);
  ASSERT_EQ(flood.refusals.size(), 20u);
  EXPECT_EQ(flood.refusals.front(), "over the player's object budget");
  EXPECT_EQ(LogLines(), 1u);  // logged once, not once per refusal

  const Outcome fair = Flood(honest, 1);
  EXPECT_EQ(fair.made.size(), 1u);
  EXPECT_TRUE(fair.refusals.empty());

  // Destroying an object gives its bytes back.
  flooder.Send(Destroy{flood.made.front()});
  EXPECT_EQ(Flood(flooder, 2).made.size(), 1u);

  // A late joiner receives what was kept: 4 + 1 objects.
  TestClient& late = NewClient("late");
  Join(late, "r");
  late.Fence();
  EXPECT_EQ(late.Take<ObjectInstantiated>().size(), 5u);
}

TEST_F(ObjectBudgetTest, RoomAndServerBudgetsHoldAndLeavingOrLoadingGivesBytesBack) {
  Start(36 * KB, 60 * KB, 60 * KB);
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  EXPECT_EQ(Flood(a, 4).made.size(), 4u);
  const Outcome roomFull = Flood(b, 4);  // a seventh object passes the room's 60 KB
  EXPECT_EQ(roomFull.made.size(), 3u);
  ASSERT_EQ(roomFull.refusals.size(), 1u);
  EXPECT_EQ(roomFull.refusals.front(), "over the room's object budget");

  // a leaves: its objects go, and their bytes with them.
  a.Send(LeaveRoom{});
  ASSERT_TRUE(a.WaitFor<LeftRoom>());
  EXPECT_EQ(Flood(b, 1).made.size(), 1u);  // b holds 4

  // Another room: 4 of b and 3 of c reach the server's 60 KB.
  TestClient& c = NewClient("c");
  Create(c, "other");
  c.Fence();
  c.inbox.clear();
  const Outcome serverFull = Flood(c, 4);
  EXPECT_EQ(serverFull.made.size(), 3u);
  ASSERT_EQ(serverFull.refusals.size(), 1u);
  EXPECT_EQ(serverFull.refusals.front(), "over the server's object budget");

  // Loading a scene drops the room's objects and gives the server its bytes back.
  b.Send(LoadScene{"Map2"});
  b.Fence();
  EXPECT_EQ(Flood(c, 1).made.size(), 1u);
}

}  // namespace
