// One size rule from end to end, against the real server: a message a client may send is
// relayed (never a stalled channel), what a room keeps has byte budgets checked before it is
// stored, every refusal is answered, and a joiner always gets its JoinedRoom, even from the
// fullest room the budgets allow.

#include "RoomServerFixture.h"
#include "protocol/Limits.h"

using namespace protocol;
using namespace rooms_test;

namespace {

// A table of one string property whose footprint is exactly `bytes` (at least 8).
Table PropertiesOf(size_t bytes, const std::string& key = "k") {
  // count (2), key (2 + length), 's' and the string's length (3), the string
  return Table{{key, Value(std::string(bytes - 2 - (2 + key.size()) - 3, 'p'))}};
}

template <class T>
std::function<bool(const OperationFailed&)> Refusing() {
  return [](const OperationFailed& f) { return f.request == static_cast<uint8_t>(T::CODE); };
}

}  // namespace

TEST_F(RoomServerFixture, AMessageAsLargeAsAClientMaySendIsRelayed) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  // Of the largest size, 16 KiB less the relay's headroom: past the 8 KiB that used to stall.
  // Four strings: a header of 3 bytes, the array's 3 and each string's 3 besides.
  const size_t chars = MAX_CLIENT_MESSAGE_BYTES - 3 - 3 - 4 * 3;
  ValueArray both;
  for (size_t i = 0; i < 4; ++i) both.push_back(Value(std::string(chars / 4 + (i < chars % 4 ? 1 : 0), 'a' + i)));
  std::vector<uint8_t> bytes = Encode(RaiseEvent{5, Receivers::Others, Value(both)});
  ASSERT_EQ(bytes.size(), MAX_CLIENT_MESSAGE_BYTES);
  a.SendRaw(bytes);
  auto got = b.WaitFor<EventReceived>([](const EventReceived& e) { return e.code == 5; });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->payload, Value(both));
  EXPECT_TRUE(a.Fence());  // the sender's channel goes on
  EXPECT_FALSE(a.disconnected);
}

TEST_F(RoomServerFixture, AMessageOverTheSizeRuleIsAnsweredAndDroppedAndTheChannelGoesOn) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  struct Case {
    const char* what;
    size_t bytes;
  };
  const Case cases[] = {
      {"one byte over what a client may send", MAX_CLIENT_MESSAGE_BYTES + 1},
      {"past the largest message the server sends", MAX_MESSAGE_BYTES + 1},
      {"several times the rule, past the reassembly bound", 100 * 1024},
  };
  int code = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++code;
    // From a client that bypasses the codec, which refuses to encode it. The size alone
    // refuses it, before anything past the message's code is read.
    std::vector<uint8_t> raw(c.bytes, 'x');
    raw[0] = static_cast<uint8_t>(MessageCode::RaiseEvent);
    a.SendRaw(raw);
    // Answered, and what the sender sends next goes through.
    a.Send(RaiseEvent{code + 100, Receivers::Others, Value("next")});
    auto refused = a.WaitFor<OperationFailed>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->request, static_cast<uint8_t>(MessageCode::RaiseEvent));
    EXPECT_EQ(refused->returnCode, ReturnCode::LimitReached);
    auto next = b.WaitFor<EventReceived>();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->code, code + 100);  // the oversized one was never relayed
    EXPECT_TRUE(a.Fence());
    EXPECT_FALSE(a.disconnected);
  }
  b.Fence();
  EXPECT_TRUE(b.Take<EventReceived>().empty());
}

TEST_F(RoomServerFixture, RoomPropertiesHaveAByteBudgetAndEveryWriteIsAnswered) {
  const size_t budget = server->Options().roomPropertiesBytes;
  TestClient& master = NewClient("m");
  TestClient& c = NewClient("c");

  // A room created over the budget is refused with a reason; its creator is free to retry.
  master.Send(CreateRoom{"r", 6, true, true, PropertiesOf(budget + 1), {}});
  auto refused = master.WaitFor<OperationFailed>(Refusing<CreateRoom>());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::LimitReached);
  Create(master, "r");

  // 4,000-byte writes: the first fits, each later one is refused; none goes unanswered.
  int changed = 0, failed = 0;
  for (int i = 0; i < 17; ++i) {
    master.Send(SetRoomProperties{{{"p" + std::to_string(i), Value(std::string(4000, 'x'))}}});
    master.Fence();
    changed += static_cast<int>(master.Take<RoomPropertiesChanged>().size());
    for (const OperationFailed& f : master.Take<OperationFailed>()) {
      EXPECT_EQ(f.request, static_cast<uint8_t>(MessageCode::SetRoomProperties));
      EXPECT_EQ(f.returnCode, ReturnCode::LimitReached);
      ++failed;
    }
  }
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(failed, 16);
  EXPECT_FALSE(master.disconnected);

  // Properties exactly at the budget (with the lobby's key list) are kept and reach a joiner.
  master.Send(SetRoomProperties{{{"p0", Value()}}});
  ASSERT_TRUE(master.WaitFor<RoomPropertiesChanged>());
  Table full = PropertiesOf(budget - 2);  // the empty lobby key list takes 2 bytes
  master.Send(SetRoomProperties{full});
  ASSERT_TRUE(master.WaitFor<RoomPropertiesChanged>());
  JoinedRoom joined = Join(c, "r");
  EXPECT_EQ(joined.properties, full);
}

TEST_F(RoomServerFixture, PlayerPropertiesHaveAByteBudgetSoEveryPlayerIsAnnounced) {
  const size_t budget = server->Options().playerPropertiesBytes;
  TestClient& a = NewClient("a");
  TestClient& heavy = NewClient("heavy");
  Create(a, "r");
  for (int i = 0; i < 20; ++i) {  // 80 KB offered in 4,000-byte values
    heavy.Send(SetPlayerProperties{heavy.actor, {{"p" + std::to_string(i), Value(std::string(4000, 'x'))}}});
    auto f = heavy.WaitFor<OperationFailed>(Refusing<SetPlayerProperties>());
    ASSERT_TRUE(f) << i;
    EXPECT_EQ(f->returnCode, ReturnCode::LimitReached);
  }
  heavy.Send(SetPlayerProperties{heavy.actor, PropertiesOf(budget)});
  heavy.Fence();
  EXPECT_TRUE(heavy.Take<OperationFailed>().empty());
  heavy.Send(SetPlayerProperties{heavy.actor, PropertiesOf(budget + 1, "k2")});
  EXPECT_TRUE(heavy.WaitFor<OperationFailed>(Refusing<SetPlayerProperties>()));

  JoinedRoom joined = Join(heavy, "r");
  ASSERT_EQ(joined.players.size(), 2u);
  EXPECT_EQ(joined.players[1].properties, PropertiesOf(budget));
  auto entered = a.WaitFor<PlayerEntered>();
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->player.properties, PropertiesOf(budget));
}

TEST_F(RoomServerFixture, TheFullestRoomTheBudgetsAllowStillFitsInAJoinersMessage) {
  // The largest player budget a room of 8 passes the options check with, and one byte more.
  rooms::RoomServerOptions options;
  options.maxPlayersPerRoom = 8;
  options.maxPeersPerAddress = 9;
  options.playerPropertiesBytes = 2;
  while (rooms::RoomServer::CheckOptions(options).empty()) ++options.playerPropertiesBytes;
  EXPECT_NE(rooms::RoomServer::CheckOptions(options).find("JoinedRoom"), std::string::npos);
  --options.playerPropertiesBytes;
  ASSERT_GT(rooms::RoomServer::LargestJoinedRoom(options), MAX_MESSAGE_BYTES - 8);
  server->Stop();
  StartServer(options);

  // Every name at its longest, every budget used up, and the eighth player joins.
  const std::string longest(MAX_NAME_BYTES, 'n');
  std::vector<TestClient*> players;
  for (int i = 0; i < 8; ++i) {
    TestClient& p = NewClient(longest);
    p.Send(SetPlayerProperties{p.actor, PropertiesOf(options.playerPropertiesBytes)});
    ASSERT_TRUE(p.Fence());
    ASSERT_TRUE(p.Take<OperationFailed>().empty());
    players.push_back(&p);
  }
  std::string room(MAX_NAME_BYTES, 'r');
  players[0]->Send(CreateRoom{room, 8, true, true, PropertiesOf(options.roomPropertiesBytes - 2), {}});
  ASSERT_TRUE(players[0]->WaitFor<JoinedRoom>());
  players[0]->Send(LoadScene{std::string(MAX_NAME_BYTES, 's')});
  for (int i = 1; i < 8; ++i) {
    JoinedRoom joined = Join(*players[i], room);
    EXPECT_EQ(joined.players.size(), static_cast<size_t>(i + 1));
  }
}
