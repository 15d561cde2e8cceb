// The room service end to end: a real server on loopback and several clients in one process.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>

#include "RoomServerFixture.h"
#include "protocol/Limits.h"

using namespace protocol;
using namespace rooms_test;

namespace {

template <class T>
auto From(int32_t sender) {
  return std::function<bool(const T&)>([sender](const T& m) { return m.sender == sender; });
}

template <class T>
std::function<bool(const OperationFailed&)> Refusing() {
  return [](const OperationFailed& f) { return f.request == static_cast<uint8_t>(T::CODE); };
}

}  // namespace

TEST_F(RoomServerFixture, ConnectGivesActorClockPingAndLobbyStatistics) {
  TestClient& a = NewClient("Иван");
  TestClient& b = NewClient("Пётр");
  EXPECT_GT(a.actor, 0);
  EXPECT_NE(a.actor, b.actor);

  a.Send(Ping{-42});
  auto pong = a.WaitFor<Pong>([](const Pong& p) { return p.clientTime == -42; });
  ASSERT_TRUE(pong);

  Create(a, "room-1");
  b.Send(LobbyStatsRequest{});
  auto stats = b.WaitFor<LobbyStats>([](const LobbyStats& s) { return s.rooms == 1; });
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->playersOnMaster, 1);
  EXPECT_EQ(stats->playersInRooms, 1);
}

TEST_F(RoomServerFixture, JoinRandomMatchesLobbyPropertiesAndCreatesOnFailure) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Table bracket{{"level", Value("tier-3")}};

  a.Send(JoinRandomRoom{bracket, 0});
  auto failed = a.WaitFor<OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->returnCode, ReturnCode::NoMatchFound);
  EXPECT_EQ(failed->request, static_cast<uint8_t>(MessageCode::JoinRandomRoom));

  // Created on failure, the bracket listed as lobby-visible; "secret" is not.
  Table props{{"level", Value("tier-3")}, {"secret", Value(int32_t{1})}};
  JoinedRoom created = Create(a, "room-77", props, {"level"});
  EXPECT_TRUE(created.created);
  EXPECT_EQ(created.masterActor, a.actor);

  struct Case {
    Table expected;
    bool joins;
  };
  std::vector<Case> cases = {
      {{{"level", Value("tier-2")}}, false},
      {{{"secret", Value(int32_t{1})}}, false},  // not lobby-visible: cannot be matched on
      {{{"level", Value(int32_t{3})}}, false},   // same key, other type
      {bracket, true},
  };
  for (const Case& c : cases) {
    b.Send(JoinRandomRoom{c.expected, 0});
    if (c.joins) {
      auto joined = b.WaitFor<JoinedRoom>();
      ASSERT_TRUE(joined);
      EXPECT_EQ(joined->roomName, "room-77");
      EXPECT_FALSE(joined->created);
      ASSERT_EQ(joined->players.size(), 2u);
      EXPECT_EQ(joined->players[0].nickName, "a");
      auto entered = a.WaitFor<PlayerEntered>();
      ASSERT_TRUE(entered);
      EXPECT_EQ(entered->player.actor, b.actor);
    } else {
      auto f = b.WaitFor<OperationFailed>();
      ASSERT_TRUE(f);
      EXPECT_EQ(f->returnCode, ReturnCode::NoMatchFound);
    }
  }
}

TEST_F(RoomServerFixture, ClosedInvisibleFullAndOtherVersionRoomsAreNotJoined) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  TestClient& old = NewClient("old", "0.9");
  Table bracket{{"level", Value("x")}};
  Create(a, "full", bracket, {"level"}, 1);
  b.Send(JoinRoom{"full"});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::RoomFull);

  old.Send(JoinRandomRoom{bracket, 0});
  EXPECT_EQ(old.WaitFor<OperationFailed>()->returnCode, ReturnCode::NoMatchFound);
  old.Send(JoinRoom{"full"});
  EXPECT_EQ(old.WaitFor<OperationFailed>()->returnCode, ReturnCode::RoomNotFound);

  a.Send(LeaveRoom{});
  ASSERT_TRUE(a.WaitFor<LeftRoom>());
  Create(a, "hidden", bracket, {"level"}, 6);
  a.Send(SetRoomFlags{true, false});
  ASSERT_TRUE(a.WaitFor<RoomFlagsChanged>());
  b.Send(JoinRandomRoom{bracket, 0});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::NoMatchFound);
  a.Send(SetRoomFlags{false, true});
  ASSERT_TRUE(a.WaitFor<RoomFlagsChanged>());
  b.Send(JoinRoom{"hidden"});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::RoomClosed);
}

TEST_F(RoomServerFixture, OnlyTheMasterClosesHidesOrChangesTheRoom) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  TestClient& c = NewClient("c");
  Table bracket{{"level", Value("x")}};
  Create(a, "r", bracket, {"level"});
  Join(b, "r");
  a.Fence();
  a.inbox.clear();

  // b is not the master: every change of the room is refused, nothing changes.
  b.Send(SetRoomFlags{false, false});
  EXPECT_EQ(b.WaitFor<OperationFailed>(Refusing<SetRoomFlags>())->returnCode, ReturnCode::NotMaster);
  b.Send(SetRoomProperties{{{"level", Value("y")}}});
  EXPECT_EQ(b.WaitFor<OperationFailed>(Refusing<SetRoomProperties>())->returnCode, ReturnCode::NotMaster);
  a.Fence();
  EXPECT_TRUE(a.Take<RoomFlagsChanged>().empty());
  EXPECT_TRUE(a.Take<RoomPropertiesChanged>().empty());
  c.Send(JoinRandomRoom{bracket, 0});
  JoinedRoom joined = c.WaitFor<JoinedRoom>().value_or(JoinedRoom{});
  EXPECT_EQ(joined.roomName, "r");
  EXPECT_TRUE(joined.isOpen && joined.isVisible);
  EXPECT_EQ(joined.properties, bracket);

  // The role moves, and the right with it.
  a.Send(SetMaster{b.actor});
  ASSERT_TRUE(a.WaitFor<MasterChanged>());
  a.Send(SetRoomFlags{false, false});
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<SetRoomFlags>())->returnCode, ReturnCode::NotMaster);
  b.Send(SetRoomFlags{false, true});
  auto flags = c.WaitFor<RoomFlagsChanged>();
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->sender, b.actor);
  EXPECT_FALSE(flags->isOpen);
}

TEST_F(RoomServerFixture, EmptyNameGetsAUniqueRoomAndAnEmptyRoomIsRemoved) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  a.Send(CreateRoom{"", 4, true, true, {}, {}});
  auto ra = a.WaitFor<JoinedRoom>();
  b.Send(CreateRoom{"", 4, true, true, {}, {}});
  auto rb = b.WaitFor<JoinedRoom>();
  ASSERT_TRUE(ra && rb);
  EXPECT_FALSE(ra->roomName.empty());
  EXPECT_NE(ra->roomName, rb->roomName);

  b.Send(LeaveRoom{});
  ASSERT_TRUE(b.WaitFor<LeftRoom>());
  b.Send(JoinRoom{rb->roomName});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::RoomNotFound);
}

TEST_F(RoomServerFixture, PropertiesAndTeamsPropagateAndOnlyOwnPlayerPropertiesMaySet) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});

  b.Send(SetPlayerProperties{b.actor, {{"team", Value(uint8_t{2})}}});
  for (TestClient* c : {&a, &b}) {
    auto changed = c->WaitFor<PlayerPropertiesChanged>();
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->actor, b.actor);
    EXPECT_EQ(changed->sender, b.actor);
    EXPECT_EQ(*changed->properties.Find("team"), Value(uint8_t{2}));
  }

  a.Send(SetPlayerProperties{b.actor, {{"team", Value(uint8_t{1})}}});
  auto refused = a.WaitFor<OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);
  b.Fence();
  EXPECT_TRUE(b.Take<PlayerPropertiesChanged>().empty());

  // The room's properties (the score keys among them) are the master's to write.
  b.Send(SetRoomProperties{{{"r", Value(int32_t{9})}}});
  EXPECT_EQ(b.WaitFor<OperationFailed>(Refusing<SetRoomProperties>())->returnCode, ReturnCode::NotMaster);
  a.Send(SetRoomProperties{{{"r", Value(int32_t{1})}, {"b", Value(int32_t{0})}}});
  auto roomChanged = b.WaitFor<RoomPropertiesChanged>();
  ASSERT_TRUE(roomChanged);
  EXPECT_EQ(roomChanged->sender, a.actor);
  a.Send(SetRoomProperties{{{"b", Value()}}});  // null removes
  ASSERT_TRUE(b.WaitFor<RoomPropertiesChanged>(From<RoomPropertiesChanged>(a.actor)));

  TestClient& c = NewClient("c");
  JoinedRoom late = Join(c, "r");
  EXPECT_EQ(late.properties, (Table{{"r", Value(int32_t{1})}}));
  ASSERT_EQ(late.players.size(), 3u);
  EXPECT_EQ(late.players[1].actor, b.actor);
  EXPECT_EQ(*late.players[1].properties.Find("team"), Value(uint8_t{2}));
}

TEST_F(RoomServerFixture, EventsReachOthersAllOrMasterStampedWithTheSender) {
  TestClient& master = NewClient("m");
  TestClient& b = NewClient("b");
  TestClient& c = NewClient("c");
  Room({&master, &b, &c});
  struct Case {
    Receivers receivers;
    std::vector<TestClient*> reached;
  };
  std::vector<Case> cases = {
      {Receivers::Others, {&master, &c}},
      {Receivers::All, {&master, &b, &c}},
      {Receivers::Master, {&master}},
  };
  uint8_t code = 98;
  for (const Case& test : cases) {
    ++code;
    b.Send(RaiseEvent{code, test.receivers, Value(int64_t{5000})});
    for (TestClient* r : test.reached) {
      auto got = r->WaitFor<EventReceived>([code](const EventReceived& e) { return e.code == code; });
      ASSERT_TRUE(got) << int(code);
      EXPECT_EQ(got->sender, b.actor);
      EXPECT_EQ(got->payload, Value(int64_t{5000}));
    }
    for (TestClient* x : {&master, &b, &c}) {
      x->Fence();
      EXPECT_TRUE(x->Take<EventReceived>().empty()) << "event " << int(code) << " reached an extra client";
    }
  }
  // Unreliable events travel on channel 1 and arrive as well on loopback.
  b.Send(RaiseEvent{50, Receivers::Others, Value("u")}, false);
  EXPECT_TRUE(c.WaitFor<EventReceived>([](const EventReceived& e) { return e.code == 50; }));
}

TEST_F(RoomServerFixture, CallsByNameReachTheTargetsWithTheTrueSender) {
  TestClient& master = NewClient("m");
  TestClient& b = NewClient("b");
  TestClient& c = NewClient("c");
  Room({&master, &b, &c});
  c.Send(Instantiate{"T-50", {1, 2, 0, 0}, {0, 0, 0, 1}, 0, {}});
  auto made = c.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->owner, c.actor);
  EXPECT_EQ(made->viewId / 1000, c.actor);
  int32_t view = made->viewId;

  ValueArray args{Value("b"), Value("c"), Value(int32_t{40})};
  b.Send(Rpc{view, "RegisterHit", Receivers::Master, args});
  auto hit = master.WaitFor<RpcReceived>();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->method, "RegisterHit");
  EXPECT_EQ(hit->sender, b.actor);
  EXPECT_EQ(hit->viewId, view);
  EXPECT_EQ(hit->args, args);

  master.Send(Rpc{view, "SetHpFromMaster", Receivers::Others, {Value(IntArray{60, 40})}});
  for (TestClient* r : {&b, &c}) {
    auto hp = r->WaitFor<RpcReceived>();
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->method, "SetHpFromMaster");
    EXPECT_EQ(hp->sender, master.actor);
  }
  for (TestClient* x : {&master, &b, &c}) {
    x->Fence();
    EXPECT_TRUE(x->Take<RpcReceived>().empty());
  }

  // A call for a view that does not exist is dropped and counted.
  uint64_t before = server->Stats().unroutableMessages;
  b.Send(Rpc{view + 500, "RegisterHit", Receivers::All, {}});
  b.Fence();
  EXPECT_EQ(server->Stats().unroutableMessages, before + 1);
  for (TestClient* x : {&master, &c}) {
    x->Fence();
    EXPECT_TRUE(x->Take<RpcReceived>().empty());
  }
}

TEST_F(RoomServerFixture, StateStreamGoesToOthersOnlyFromTheOwner) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  a.Send(Instantiate{"T-50", {}, {}, a.actor * 1000 + 7, {}});
  auto made = b.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->viewId, a.actor * 1000 + 7);

  ByteArray state{0, 0, 0x48, 0x41, 0, 0, 0x50, 0xC0, 0x67, 0x01, 0xA6, 0xFF, 0xFC, 0xFF};
  a.Send(State{made->viewId, state}, false);
  auto got = b.WaitFor<StateReceived>();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sender, a.actor);
  EXPECT_EQ(got->data, state);

  // b cannot stream a's tank, nor take a view id of a's range.
  uint64_t before = server->Stats().unroutableMessages;
  b.Send(State{made->viewId, ByteArray(14, 0)}, false);
  b.Send(Instantiate{"T-50", {}, {}, a.actor * 1000 + 8, {}});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::NotAllowed);
  a.Poll(50);
  EXPECT_TRUE(a.Take<StateReceived>().empty());
  EXPECT_EQ(server->Stats().unroutableMessages, before + 1);
}

// A pass's datagrams leave together (many to a system call), or each on its own with the
// batching off; the players see the same either way. A batching count of zero with it on
// would mean ENet's sends no longer reach the batch (the link order changed).
TEST_F(RoomServerFixture, APassesDatagramsLeaveTogetherAndEitherWayEveryStateArrives) {
  for (bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "batched" : "one call each");
    clients.clear();
    server->Stop();
    rooms::RoomServerOptions options;
    options.batchDatagrams = batch;
    StartServer(options);
    TestClient& a = NewClient("a");
    TestClient& b = NewClient("b");
    TestClient& c = NewClient("c");
    Room({&a, &b, &c});
    a.Send(Instantiate{"T-50", {}, {}, a.actor * 1000 + 1, {}});
    ASSERT_TRUE(b.WaitFor<ObjectInstantiated>());
    ASSERT_TRUE(c.WaitFor<ObjectInstantiated>());
    constexpr int STATES = 20;
    for (uint8_t i = 0; i < STATES; ++i) a.Send(State{a.actor * 1000 + 1, {i, 1, 2}}, false);
    for (TestClient* x : {&b, &c}) {
      int got = 0;
      for (int tries = 0; tries < 50 && got < STATES; ++tries) {
        x->Poll(20);
        got += static_cast<int>(x->Take<StateReceived>().size());
      }
      EXPECT_EQ(got, STATES);
    }
    const rooms::RoomServerStats stats = server->Stats();
    if (batch) {
      EXPECT_GT(stats.sendCalls, 0u);
      EXPECT_LE(stats.sendCalls, stats.sentDatagrams);
    } else {
      EXPECT_EQ(stats.sentDatagrams, 0u);
    }
  }
}

TEST_F(RoomServerFixture, LateJoinerGetsTheSceneAndEarlierObjectsAndOwnersTakeTheirsAlong) {
  // Seats are not held here: a dropped owner is gone at once (SeatHoldTest holds them).
  server->Stop();
  rooms::RoomServerOptions noHold;
  noHold.rejoinGraceMs = 0;
  StartServer(noHold);
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  b.Send(LoadScene{"Desert"});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::NotMaster);

  a.Send(LoadScene{"Desert"});
  auto load = b.WaitFor<SceneLoadRequested>();
  ASSERT_TRUE(load);
  EXPECT_EQ(load->sceneName, "Desert");
  EXPECT_EQ(load->sender, a.actor);
  a.Send(Instantiate{"T-50", {1, 1, 0, 0}, {}, 0, {Value("extra")}});
  b.Send(Instantiate{"M24", {2, 2, 0, 0}, {}, 0, {}});
  auto va = a.WaitFor<ObjectInstantiated>(std::function<bool(const ObjectInstantiated&)>(
      [&](const ObjectInstantiated& o) { return o.owner == a.actor; }));
  auto vb = a.WaitFor<ObjectInstantiated>(std::function<bool(const ObjectInstantiated&)>(
      [&](const ObjectInstantiated& o) { return o.owner == b.actor; }));
  ASSERT_TRUE(va && vb);

  TestClient& c = NewClient("c");
  JoinedRoom joined = Join(c, "r");
  EXPECT_EQ(joined.sceneName, "Desert");
  EXPECT_EQ(joined.sceneLoadId, load->sceneLoadId);
  auto first = c.WaitFor<ObjectInstantiated>();
  auto second = c.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *va);
  EXPECT_EQ(*second, *vb);

  b.Close();
  auto left = c.WaitFor<PlayerLeft>(nullptr, 5000);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->actor, b.actor);
  auto gone = c.WaitFor<ObjectDestroyed>();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->viewId, vb->viewId);

  TestClient& d = NewClient("d");
  Join(d, "r");
  auto only = d.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(only);
  EXPECT_EQ(only->viewId, va->viewId);
  d.Fence();
  EXPECT_TRUE(d.Take<ObjectInstantiated>().empty());

  // A new scene load forgets the objects of the old scene.
  a.Send(LoadScene{"Desert"});
  ASSERT_TRUE(d.WaitFor<SceneLoadRequested>());
  TestClient& e = NewClient("e");
  EXPECT_EQ(Join(e, "r").sceneLoadId, load->sceneLoadId + 1);
  e.Fence();
  EXPECT_TRUE(e.Take<ObjectInstantiated>().empty());
}

TEST_F(RoomServerFixture, MasterLeavesAndExactlyOneNewMasterIsNamed) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  TestClient& c = NewClient("c");
  Room({&a, &b, &c});

  a.Send(LeaveRoom{});
  ASSERT_TRUE(a.WaitFor<LeftRoom>());
  for (TestClient* x : {&b, &c}) {
    auto m = x->WaitFor<MasterChanged>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->masterActor, b.actor);  // the lowest actor number present
    x->Fence();
    EXPECT_TRUE(x->Take<MasterChanged>().empty());
  }

  c.Send(SetMaster{c.actor});
  EXPECT_EQ(c.WaitFor<OperationFailed>()->returnCode, ReturnCode::NotMaster);
  b.Send(SetMaster{c.actor});
  for (TestClient* x : {&b, &c}) EXPECT_EQ(x->WaitFor<MasterChanged>()->masterActor, c.actor);
  Join(a, "r");  // a has a lower actor number but does not take over a living master
  b.Fence();
  EXPECT_TRUE(b.Take<MasterChanged>().empty());
}

TEST_F(RoomServerFixture, OnlyTheMasterClosesAnotherConnection) {
  TestClient& master = NewClient("m");
  TestClient& b = NewClient("same");
  TestClient& c = NewClient("same");
  Room({&master, &b, &c});

  b.Send(CloseConnection{master.actor});
  EXPECT_EQ(b.WaitFor<OperationFailed>()->returnCode, ReturnCode::NotMaster);
  master.Fence();
  EXPECT_FALSE(master.disconnected);
  EXPECT_TRUE(master.Take<PlayerLeft>().empty());

  master.Send(CloseConnection{c.actor});
  ASSERT_TRUE(c.WaitDisconnected());
  EXPECT_EQ(c.disconnectReason, static_cast<uint32_t>(DisconnectReason::ClosedByMaster));
  for (TestClient* x : {&master, &b}) EXPECT_EQ(x->WaitFor<PlayerLeft>()->actor, c.actor);
  EXPECT_EQ(server->Stats().closedByMaster, 1u);
}

TEST_F(RoomServerFixture, ASenderCannotBeForged) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});
  uint64_t malformed = server->Stats().malformedMessages;
  // A server-to-client message naming another sender is refused, not relayed.
  b.Send(EventReceived{a.actor, 55, Value("я — это a")});
  b.Send(RpcReceived{a.actor, 1, "RegisterHit", {}});
  b.Fence();
  EXPECT_EQ(server->Stats().malformedMessages, malformed + 2);
  b.Send(RaiseEvent{55, Receivers::Others, Value("hi")});
  auto e = a.WaitFor<EventReceived>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->sender, b.actor);
  EXPECT_EQ(e->payload, Value("hi"));
  a.Fence();
  EXPECT_TRUE(a.Take<EventReceived>().empty());
  EXPECT_TRUE(a.Take<RpcReceived>().empty());
}

TEST_F(RoomServerFixture, NothingButHelloBeforeHelloAndVersionIsChecked) {
  server->Stop();
  rooms::RoomServerOptions options;
  options.requiredGameVersion = "2.0";
  StartServer(options);
  TestClient raw;
  ASSERT_TRUE(raw.Connect(server->Port()));
  raw.Send(CreateRoom{"x", 2, true, true, {}, {}});
  EXPECT_EQ(raw.WaitFor<OperationFailed>()->returnCode, ReturnCode::NotConnected);
  raw.Send(Hello{"1.0", "old"});
  EXPECT_EQ(raw.WaitFor<OperationFailed>()->returnCode, ReturnCode::BadVersion);
  // A Hello of an older wire format (the code it had, its bytes as they were) is told why.
  raw.SendRaw({0x01, 3, 0, '2', '.', '0', 3, 0, 'o', 'l', 'd', 0, 0});
  auto old = raw.WaitFor<OperationFailed>();
  ASSERT_TRUE(old);
  EXPECT_EQ(old->request, 0x01);
  EXPECT_EQ(old->returnCode, ReturnCode::BadVersion);
  raw.Send(Hello{"2.0", "new"});
  EXPECT_TRUE(raw.WaitFor<Welcome>());
}

TEST_F(RoomServerFixture, AFloodDisconnectsTheOffenderWhileOthersKeepPlaying) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  TestClient& flooder = NewClient("f");
  Room({&a, &b, &flooder});
  for (int i = 0; i < 3000 && !flooder.disconnected; ++i) {
    flooder.Send(RaiseEvent{1, Receivers::Others, Value(int32_t{i})}, false);
    if (i % 100 == 0) flooder.Poll(0);
  }
  ASSERT_TRUE(flooder.WaitDisconnected(3000));
  EXPECT_EQ(flooder.disconnectReason, static_cast<uint32_t>(DisconnectReason::Flooding));
  EXPECT_GE(server->Stats().disconnectedOffenders, 1u);
  EXPECT_GT(server->Stats().floodDroppedMessages, 0u);
  EXPECT_EQ(a.WaitFor<PlayerLeft>(nullptr, 3000)->actor, flooder.actor);

  b.Send(RaiseEvent{55, Receivers::Others, Value("still here")});
  auto e = a.WaitFor<EventReceived>([](const EventReceived& m) { return m.code == 55; });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->sender, b.actor);
}

TEST_F(RoomServerFixture, MalformedMessagesAreDroppedAndPersistenceDisconnects) {
  TestClient& a = NewClient("a");
  TestClient& bad = NewClient("bad");
  Room({&a, &bad});
  bad.SendRaw({0x0C, 1, 1, '?'});  // unknown value type
  bad.Fence();
  EXPECT_EQ(server->Stats().malformedMessages, 1u);
  EXPECT_FALSE(bad.disconnected);
  std::mt19937 rng(7);
  for (int i = 0; i < 40 && !bad.disconnected; ++i) {
    std::vector<uint8_t> junk(1 + rng() % 40);
    for (auto& byte : junk) byte = static_cast<uint8_t>(rng());
    junk[0] = 0x0C;
    bad.SendRaw(junk);
  }
  ASSERT_TRUE(bad.WaitDisconnected());
  EXPECT_EQ(bad.disconnectReason, static_cast<uint32_t>(DisconnectReason::Flooding));
  EXPECT_TRUE(a.Fence());
}

TEST_F(RoomServerFixture, GarbageDatagramsAreDroppedAndOversizedPacketsAnswered) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  Room({&a, &b});

  int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::mt19937 rng(99);
  std::vector<std::vector<uint8_t>> datagrams = {
      {0x00},                                                    // shorter than a header
      {0x8F, 0xFF, 0x00, 0x00},                                  // a header and no command
      {0x4F, 0xFF, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x01},          // compressed
      {0x0F, 0xFF, 0x0D, 0x00, 0x00, 0x00},                      // unknown command 13
      // A fragment claiming fragment 5 of 2, offset past its 16 MiB total length.
      {0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02,
       0x00, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4},
  };
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> junk(1 + rng() % 100);
    for (auto& byte : junk) byte = static_cast<uint8_t>(rng());
    datagrams.push_back(junk);
  }
  for (const auto& d : datagrams)
    sendto(sock, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  close(sock);

  // An unreliable packet beyond the server's packet bound (from a client that bypasses the
  // codec, which refuses to encode it) is fragmented by ENet, refused and answered.
  std::vector<uint8_t> big = {0x0C, 7, 0, 'z', 5, 0};  // RaiseEvent 7 to others: 5 strings
  for (int i = 0; i < 5; ++i) {
    big.insert(big.end(), {'s', 0xA0, 0x0F});  // 4000 bytes each: 20 KB, above 16 KiB
    big.resize(big.size() + 4000, 's');
  }
  ASSERT_GT(big.size(), MAX_MESSAGE_BYTES);
  a.SendRaw(big, false);
  a.Poll(100);

  b.Send(RaiseEvent{55, Receivers::Others, Value("ok")});
  auto e = a.WaitFor<EventReceived>([](const EventReceived& m) { return m.code == 55; });
  ASSERT_TRUE(e);
  auto refused = a.WaitFor<OperationFailed>([](const OperationFailed& f) { return f.request == 0x0C; });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::LimitReached);
  EXPECT_GE(server->Stats().garbageDatagrams, datagrams.size() - 10);  // a random one may pass as ENet
  b.Fence();
  EXPECT_TRUE(b.Take<EventReceived>().empty());
}

// Connections of one address past its cap of connected players, or past its rate of new
// connections, are refused with the reason, which the client shows.
TEST_F(RoomServerFixture, ConnectionsPastTheirAddresssLimitsAreToldWhy) {
  struct Case {
    const char* limit;
    size_t maxPeers;
    size_t attempts;
    bool closeEach;  // the players leave again: only the rate holds the next one back
  };
  for (const Case& c : {Case{"connected players", 2, 32, false}, Case{"new connections", 16, 2, true}}) {
    SCOPED_TRACE(c.limit);
    server->Stop();
    clients.clear();
    rooms::RoomServerOptions options;
    options.maxPeersPerAddress = c.maxPeers;
    options.connectAttemptsPerAddress = c.attempts;
    options.connectWindowMs = 600000;
    StartServer(options);
    for (int i = 0; i < 2; ++i) {
      TestClient& player = NewClient("c" + std::to_string(i));
      if (c.closeEach) player.Close();
    }
    TestClient extra;
    ASSERT_TRUE(extra.Connect(server->Port(), 1000));
    ASSERT_TRUE(extra.WaitDisconnected());
    EXPECT_EQ(extra.disconnectReason, static_cast<uint32_t>(DisconnectReason::AddressLimit));
    EXPECT_EQ(extra.Take<Welcome>().size(), 0u);
    EXPECT_GE(server->Stats().refusedConnections, 1u);
  }
}

// A spectator sees what the room's players see (their events, objects and states) without
// being one of them: the players never hear of it, it is never the master, and of what it
// sends only a chat line and leaving are carried out. The room ends under it when its last
// player goes.
TEST_F(RoomServerFixture, ASpectatorWatchesChatsAndChangesNothing) {
  TestClient& a = NewClient("a");
  TestClient& b = NewClient("b");
  TestClient& watcher = NewClient("w");
  Create(a, "r");
  Join(b, "r");
  a.Send(Instantiate{"T-50", {1, 2, 0, 0}, {0, 0, 0, 0}, 0, {}});
  auto made = a.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(made);
  b.Fence();
  a.inbox.clear();
  b.inbox.clear();

  watcher.Send(SpectateRoom{"r"});
  auto joined = watcher.WaitFor<JoinedRoom>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->masterActor, a.actor);
  EXPECT_EQ(joined->players.size(), 3u);  // the two players and its own entry
  ASSERT_TRUE(watcher.WaitFor<ObjectInstantiated>());  // the room's objects follow
  a.Fence();
  EXPECT_TRUE(a.Take<PlayerEntered>().empty()) << "the players are not told of a spectator";

  // It gets the room's traffic.
  a.Send(RaiseEvent{99, Receivers::All, Value(int32_t{7})});
  EXPECT_TRUE(watcher.WaitFor<EventReceived>(From<EventReceived>(a.actor)));
  a.Send(State{made->viewId, ByteArray{1, 2, 3}}, false);
  EXPECT_TRUE(watcher.WaitFor<StateReceived>());

  // Game messages from it are refused; a chat line goes through.
  watcher.Send(RaiseEvent{99, Receivers::All, Value(int32_t{1})});
  EXPECT_EQ(watcher.WaitFor<OperationFailed>(Refusing<RaiseEvent>())->returnCode, ReturnCode::NotAllowed);
  watcher.Send(Instantiate{"T-50", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, {}});
  EXPECT_EQ(watcher.WaitFor<OperationFailed>(Refusing<Instantiate>())->returnCode, ReturnCode::NotAllowed);
  watcher.Send(SetPlayerProperties{watcher.actor, {{"team", Value(int32_t{1})}}});
  EXPECT_EQ(watcher.WaitFor<OperationFailed>(Refusing<SetPlayerProperties>())->returnCode, ReturnCode::NotAllowed);
  watcher.Send(RaiseEvent{55, Receivers::All, Value(std::string("привет"))});
  auto chat = b.WaitFor<EventReceived>(From<EventReceived>(watcher.actor));
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->code, 55);
  a.Fence();
  EXPECT_TRUE(a.Take<ObjectInstantiated>().empty());
  EXPECT_TRUE(a.Take<PlayerPropertiesChanged>().empty());

  // The master's leaving makes b master, never the spectator; the last player's leaving
  // ends the room, and the spectator is told.
  a.Send(LeaveRoom{});
  auto master = watcher.WaitFor<MasterChanged>();
  ASSERT_TRUE(master);
  EXPECT_EQ(master->masterActor, b.actor);
  b.Send(LeaveRoom{});
  EXPECT_TRUE(watcher.WaitFor<LeftRoom>());
  watcher.Send(SpectateRoom{"r"});
  EXPECT_EQ(watcher.WaitFor<OperationFailed>(Refusing<SpectateRoom>())->returnCode, ReturnCode::RoomNotFound);
}

// The battle's pay comes from the room's master only, once a room, only for names that played
// in the room, and only for a battle that was fought: the map loaded and both sides on it for
// the minimum time. A lone master's report, and one before the minimum time, pay nothing; a
// report with one bad line pays nobody.
TEST_F(RoomServerFixture, OnlyTheMastersFirstReportOfAFoughtBattleIsPaid) {
  struct Pay {
    std::string name;
    std::int64_t silver;
    protocol::BattleOutcome outcome;
  };
  std::vector<Pay> paid;
  std::atomic<uint64_t> now{1000000};
  rooms::RoomServerOptions options;
  options.clock = [&now] { return now.load(); };
  options.payUnverifiedNames = true;
  options.minBattleMs = 60000;
  options.payBattle = [&paid](const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
    paid.push_back({name, silver, outcome});
    return 200;
  };
  StartServer(options);
  // Time passes in steps the service's timers see one by one.
  auto pass = [&](TestClient& c, uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 1000) {
      now += 1000;
      c.Fence();
    }
  };
  TestClient& a = NewClient("alice");
  TestClient& b = NewClient("boris");
  const Table lone{{"alice", Value(IntArray{100000, 1})}};
  // Alone in a room of its own, on a loaded map, the master is paid for nothing.
  Create(a, "solo");
  a.Send(SetPlayerProperties{a.actor, {{"team", Value(int32_t{1})}}});
  a.Send(LoadScene{"Desert"});
  pass(a, 120000);
  a.Send(BattleReport{lone});
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  a.Send(LeaveRoom{});
  ASSERT_TRUE(a.WaitFor<LeftRoom>());
  a.inbox.clear();

  Create(a, "r");
  Join(b, "r");
  a.Send(SetPlayerProperties{a.actor, {{"team", Value(int32_t{1})}}});
  b.Send(SetPlayerProperties{b.actor, {{"team", Value(uint8_t{2})}}});
  b.Fence();
  // Both sides, but no map yet: the waiting does not count.
  pass(a, 120000);
  a.Send(LoadScene{"Desert"});
  pass(a, 30000);
  a.Send(BattleReport{lone});  // half the minimum time
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  pass(a, 31000);
  a.Fence();

  const Table honest{{"alice", Value(IntArray{300, 1})}, {"boris", Value(IntArray{40, 0})}};
  const Table level{{"alice", Value(IntArray{120, 2})}, {"boris", Value(IntArray{40, 2})}};
  b.Send(BattleReport{honest});
  EXPECT_EQ(b.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotMaster);
  a.Send(BattleReport{{{"alice", Value(IntArray{300, 1})}, {"mallory", Value(IntArray{900, 1})}}});
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::UnknownTarget);
  a.Send(BattleReport{{{"alice", Value(IntArray{-5, 1})}}});
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  a.Send(BattleReport{{{"alice", Value(std::string("lots"))}}});
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  a.Send(BattleReport{{{"alice", Value(IntArray{300, 3})}}});  // an outcome that is none of the three
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  a.Fence();
  EXPECT_TRUE(paid.empty());

  a.Send(BattleReport{honest});
  a.Fence();
  ASSERT_EQ(paid.size(), 2u);
  EXPECT_EQ(paid[0].name, "alice");
  EXPECT_EQ(paid[0].silver, 300);
  EXPECT_EQ(paid[0].outcome, protocol::BattleOutcome::Won);
  EXPECT_EQ(paid[1].name, "boris");
  EXPECT_EQ(paid[1].outcome, protocol::BattleOutcome::Lost);
  a.Send(BattleReport{honest});  // replayed
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  a.Send(BattleReport{level});  // another outcome of the same battle: still paid once
  EXPECT_EQ(a.WaitFor<OperationFailed>(Refusing<BattleReport>())->returnCode, ReturnCode::NotAllowed);
  EXPECT_EQ(paid.size(), 2u);
}
