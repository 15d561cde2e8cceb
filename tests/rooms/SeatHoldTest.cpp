// Held seats: a player whose connection drops in a running battle keeps its seat for the
// hold time; a bot host's stand-in drives the seat meanwhile under the seat's actor, and the
// player's new connection takes the seat back with its proof (its token, or with room tickets
// its account's ticket). Everything else (a wrong, used or foreign proof, a room before its
// battle, a hold that ran out, a leave) gets no seat.

#include <gtest/gtest.h>

#include <atomic>

#include "RoomServerFixture.h"
#include "server/tickets/RoomTicket.h"

namespace rooms_test {
namespace {

using namespace protocol;

constexpr const char* TOKEN = "bot-host-token-for-tests";
constexpr uint32_t GRACE_MS = 60000;
constexpr const char* ROOM = "r";

class SeatHoldTest : public RoomServerFixture {
 protected:
  void SetUp() override { StartServer(Options()); }

  rooms::RoomServerOptions Options() {
    rooms::RoomServerOptions options;
    options.botHostToken = TOKEN;
    options.rejoinGraceMs = GRACE_MS;
    // The server's clock runs on from the real one plus what the test adds.
    options.clock = [this] {
      return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count()) +
             extraMs.load();
    };
    return options;
  }

  // Anna (master) and Boris in a room that plays "desert"; Anna has a tank with a state.
  struct Battle {
    TestClient* anna;
    TestClient* boris;
    JoinedRoom annaJoined;
    int32_t tankView = 0;
  };
  Battle StartBattle(bool loadScene = true) {
    Battle b;
    b.anna = &NewClient("Anna");
    b.boris = &NewClient("Boris");
    b.annaJoined = Create(*b.anna, ROOM);
    Join(*b.boris, ROOM);
    b.anna->Send(SetPlayerProperties{b.anna->actor, {{"team", Value(uint8_t{1})}, {"reward", Value(12.5f)}}});
    if (loadScene) b.anna->Send(LoadScene{"desert"});
    b.anna->Send(Instantiate{"T-50", {1, 2, 0, 0}, {0, 0, 0, 0}, 0, {}});
    auto made = b.anna->WaitFor<ObjectInstantiated>();
    EXPECT_TRUE(made);
    b.tankView = made ? made->viewId : 0;
    b.anna->Send(State{b.tankView, ByteArray{7, 7, 7}}, false);
    b.anna->Fence();
    b.boris->WaitFor<StateReceived>();
    b.boris->Fence();
    b.boris->inbox.clear();
    return b;
  }

  // Anna's link drops (no LeaveRoom).
  void Drop(Battle& b) {
    b.anna->Close();
    b.boris->Fence();
  }

  TestClient& Rejoin(const std::string& nick, const std::string& token) {
    TestClient& c = NewClient(nick);
    c.Send(RejoinRoom{ROOM, token});
    return c;
  }

  std::atomic<uint64_t> extraMs{0};
};

TEST_F(SeatHoldTest, ADroppedSeatIsDrivenByAStandInThenTakenBackByItsPlayer) {
  TestClient& host = NewClient("host");
  host.Send(OfferBotHost{TOKEN});
  host.Fence();
  Battle b = StartBattle();
  EXPECT_FALSE(b.annaJoined.rejoinToken.empty());
  EXPECT_EQ(b.annaJoined.rejoinGraceMs, static_cast<int32_t>(GRACE_MS));
  const int32_t seat = b.anna->actor;
  Drop(b);

  // The others see the seat stay: no PlayerLeft, the tank is not destroyed; the master role
  // moves to someone who is there.
  EXPECT_TRUE(b.boris->Take<PlayerLeft>().empty());
  EXPECT_TRUE(b.boris->Take<ObjectDestroyed>().empty());
  auto master = b.boris->WaitFor<MasterChanged>();
  ASSERT_TRUE(master);
  EXPECT_EQ(master->masterActor, b.boris->actor);

  // A stand-in is called, and takes the seat: the seat's actor, its properties, its tank and
  // where the tank stood, but not the player's proof.
  auto wanted = host.WaitFor<BotsWanted>();
  ASSERT_TRUE(wanted);
  ASSERT_EQ(wanted->tickets.size(), 1u);
  TestClient& standIn = NewClient("Бот 101");
  standIn.Send(JoinAsBot{wanted->tickets[0]});
  auto seated = standIn.WaitFor<JoinedRoom>();
  ASSERT_TRUE(seated);
  EXPECT_EQ(seated->localActor, seat);
  EXPECT_TRUE(seated->resumed);
  EXPECT_TRUE(seated->rejoinToken.empty());
  EXPECT_EQ(seated->sceneName, "desert");
  bool seatListed = false;
  for (const PlayerInfo& p : seated->players)
    if (p.actor == seat) {
      seatListed = true;
      EXPECT_EQ(p.nickName, "Anna");
      EXPECT_EQ(p.properties.Find("reward") ? *p.properties.Find("reward") : Value(), Value(12.5f));
    }
  EXPECT_TRUE(seatListed);
  auto tank = standIn.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(tank);
  EXPECT_EQ(tank->owner, seat);
  auto stood = standIn.WaitFor<StateReceived>();
  ASSERT_TRUE(stood);
  EXPECT_EQ(stood->data, (ByteArray{7, 7, 7}));
  auto taken = b.boris->WaitFor<SeatTaken>();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->actor, seat);
  EXPECT_TRUE(taken->byBot);

  // The stand-in drives the seat's tank and writes the seat's reward: as the seat.
  standIn.Send(State{b.tankView, ByteArray{8, 8}}, false);
  standIn.Send(SetPlayerProperties{seat, {{"reward", Value(3.0f)}}});
  auto moved = b.boris->WaitFor<StateReceived>();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->sender, seat);
  auto paid = b.boris->WaitFor<PlayerPropertiesChanged>();
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->actor, seat);

  // Anna comes back with her token: the same seat; the stand-in is let go.
  TestClient& back = Rejoin("Anna", b.annaJoined.rejoinToken);
  auto rejoined = back.WaitFor<JoinedRoom>();
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(rejoined->localActor, seat);
  EXPECT_TRUE(rejoined->resumed);
  EXPECT_FALSE(rejoined->rejoinToken.empty());
  EXPECT_NE(rejoined->rejoinToken, b.annaJoined.rejoinToken);
  auto mine = back.WaitFor<ObjectInstantiated>();
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->viewId, b.tankView);
  auto where = back.WaitFor<StateReceived>();
  ASSERT_TRUE(where);
  EXPECT_EQ(where->data, (ByteArray{8, 8}));
  EXPECT_TRUE(standIn.WaitDisconnected());
  EXPECT_EQ(standIn.disconnectReason, static_cast<uint32_t>(DisconnectReason::SeatReturned));
  auto returned = b.boris->WaitFor<SeatTaken>();
  ASSERT_TRUE(returned);
  EXPECT_FALSE(returned->byBot);
  b.boris->Fence();
  EXPECT_TRUE(b.boris->Take<PlayerLeft>().empty());

  // Back in the seat, Anna drives her tank as before.
  back.Send(State{b.tankView, ByteArray{9}}, false);
  auto driven = b.boris->WaitFor<StateReceived>();
  ASSERT_TRUE(driven);
  EXPECT_EQ(driven->sender, seat);
  const auto listing = server->Rooms();
  ASSERT_EQ(listing.size(), 1u);
  for (const auto& member : listing[0].players) EXPECT_FALSE(member.away) << member.name;
}

TEST_F(SeatHoldTest, NoSeatForAWrongUsedOrForeignProof) {
  Battle b = StartBattle();
  const std::string token = b.annaJoined.rejoinToken;
  Drop(b);
  struct Case {
    const char* what;
    std::string nick;
    std::string token;
  };
  const Case cases[] = {
      {"no token", "Anna", ""},
      {"another token", "Anna", std::string(token.size(), 'f')},
      {"Anna's token under another name", "Mallory", token},
      {"another player's seat", "Boris", token},
  };
  for (const Case& c : cases) {
    TestClient& impostor = Rejoin(c.nick, c.token);
    auto refused = impostor.WaitFor<OperationFailed>();
    ASSERT_TRUE(refused) << c.what;
    EXPECT_EQ(refused->request, static_cast<uint8_t>(MessageCode::RejoinRoom)) << c.what;
    EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed) << c.what;
  }
  // The real one still gets it, once: its token is used up then.
  TestClient& back = Rejoin("Anna", token);
  ASSERT_TRUE(back.WaitFor<JoinedRoom>());
  back.Close();
  b.boris->Fence();
  TestClient& again = Rejoin("Anna", token);
  auto stale = again.WaitFor<OperationFailed>();
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->returnCode, ReturnCode::NotAllowed);
}

// The menu asks before it offers to go back: the answer is "held" only for the seat's own
// name and token, tells nothing of anyone else's seat, and changes nothing.
TEST_F(SeatHoldTest, TheSeatIsSaidHeldOnlyToItsOwnProofAndTheQuestionChangesNothing) {
  Battle b = StartBattle();
  const std::string token = b.annaJoined.rejoinToken;
  ASSERT_FALSE(token.empty());
  Drop(b);
  struct Case {
    const char* what;
    std::string nick;
    std::string room;
    std::string token;
    bool held;
  };
  const Case cases[] = {
      {"its own name and token", "Anna", ROOM, token, true},
      {"no token", "Anna", ROOM, "", false},
      {"another token", "Anna", ROOM, std::string(token.size(), 'f'), false},
      {"Anna's token under another name", "Mallory", ROOM, token, false},
      {"a player who is still there", "Boris", ROOM, token, false},
      {"a room that does not exist", "Anna", "gone", token, false},
  };
  for (const Case& c : cases) {
    TestClient& asking = NewClient(c.nick);
    asking.Send(SeatHeldQuery{c.room, c.token});
    auto answer = asking.WaitFor<SeatHeldAnswer>();
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->roomName, c.room) << c.what;
    EXPECT_EQ(answer->held, c.held) << c.what;
    asking.Close();
  }
  b.boris->Fence();
  EXPECT_TRUE(b.boris->Take<SeatTaken>().empty()) << "asking takes no seat";
  EXPECT_TRUE(b.boris->Take<PlayerLeft>().empty()) << "nor gives one up";
  // The seat is still there to take, and once taken it is no longer held for that token.
  TestClient& back = Rejoin("Anna", token);
  ASSERT_TRUE(back.WaitFor<JoinedRoom>());
  TestClient& later = NewClient("Anna");
  later.Send(SeatHeldQuery{ROOM, token});
  auto used = later.WaitFor<SeatHeldAnswer>();
  ASSERT_TRUE(used);
  EXPECT_FALSE(used->held);
}

// Back quicker than the service noticed the old link die: the proof takes the seat over from
// the old connection, which is let go.
TEST_F(SeatHoldTest, APlayerBackBeforeItsOldLinkTimedOutTakesTheSeatOver) {
  Battle b = StartBattle();
  const int32_t seat = b.anna->actor;
  TestClient& other = Rejoin("Boris", b.annaJoined.rejoinToken);
  ASSERT_TRUE(other.WaitFor<OperationFailed>()) << "not with another name";
  TestClient& back = Rejoin("Anna", b.annaJoined.rejoinToken);
  auto rejoined = back.WaitFor<JoinedRoom>();
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(rejoined->localActor, seat);
  EXPECT_TRUE(b.anna->WaitDisconnected());
  EXPECT_EQ(b.anna->disconnectReason, static_cast<uint32_t>(DisconnectReason::SeatReturned));
  auto taken = b.boris->WaitFor<SeatTaken>();
  ASSERT_TRUE(taken);
  EXPECT_FALSE(taken->byBot);
  b.boris->Fence();
  EXPECT_TRUE(b.boris->Take<PlayerLeft>().empty());
}

TEST_F(SeatHoldTest, TheSeatGoesWhenTheHoldRunsOutOrThePlayerLeavesOrNoBattleRuns) {
  {
    // The hold runs out: the seat goes as a leave does, and its token with it.
    Battle b = StartBattle();
    const int32_t seat = b.anna->actor;
    Drop(b);
    extraMs += GRACE_MS - 1000;
    b.boris->Poll(300);
    b.boris->Fence();
    EXPECT_TRUE(b.boris->Take<PlayerLeft>().empty()) << "held while the hold lasts";
    extraMs += 1000;
    auto left = b.boris->WaitFor<PlayerLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->actor, seat);
    auto gone = b.boris->WaitFor<ObjectDestroyed>();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->viewId, b.tankView);
    TestClient& late = Rejoin("Anna", b.annaJoined.rejoinToken);
    auto refused = late.WaitFor<OperationFailed>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);
    b.boris->Send(LeaveRoom{});
    late.Close();
    b.boris->WaitFor<LeftRoom>();
  }
  {
    // Left on purpose: released at once.
    Battle b = StartBattle();
    b.anna->Send(LeaveRoom{});
    ASSERT_TRUE(b.boris->WaitFor<PlayerLeft>());
    b.anna->Close();
    b.boris->Send(LeaveRoom{});
    b.boris->WaitFor<LeftRoom>();
  }
  {
    // Before the battle's scene there is nothing to come back to.
    Battle b = StartBattle(false);
    Drop(b);
    ASSERT_TRUE(b.boris->WaitFor<PlayerLeft>());
  }
}

// With room tickets the seat is the account's: its ticket brings it back without the token;
// another account's ticket does not.
class TicketSeatHoldTest : public RoomServerFixture {
 protected:
  void SetUp() override {
    key.fill(7);
    rooms::RoomServerOptions options;
    options.ticketKey = key;
    options.rejoinGraceMs = GRACE_MS;
    StartServer(options);
  }
  // A fresh ticket of `name`: each a different one, even when issued within one millisecond.
  std::string Ticket(const std::string& name, int64_t expiresAtMs = 0) {
    const int64_t expires = expiresAtMs ? expiresAtMs : tickets::NowMs() + tickets::PLAYER_TICKET_MS + ++issued;
    return tickets::Issue(key, {tickets::Kind::Player, name, expires});
  }
  // Connected from sourceAddress with a ticket (greeted unless the ticket is refused).
  TestClient& WithTicketText(const std::string& ticket, bool expectWelcome = true, const char* sourceAddress = nullptr) {
    clients.push_back(std::make_unique<TestClient>(sourceAddress));
    TestClient& c = *clients.back();
    EXPECT_TRUE(c.Connect(server->Port()));
    c.Send(Hello{"1.0", "whatever", ticket});
    if (!expectWelcome) return c;
    if (auto welcome = c.WaitFor<Welcome>()) c.actor = welcome->actor;
    return c;
  }
  TestClient& WithTicket(const std::string& name, int64_t expiresAtMs = 0) {
    return WithTicketText(Ticket(name, expiresAtMs), expiresAtMs == 0);
  }
  tickets::Key key{};
  int64_t issued = 0;
};

TEST_F(TicketSeatHoldTest, TheAccountsTicketTakesTheSeatBackAForeignOrStaleOneDoesNot) {
  TestClient& anna = WithTicket("anna");
  TestClient& boris = WithTicket("boris");
  const std::string token = Create(anna, ROOM).rejoinToken;
  Join(boris, ROOM);
  anna.Send(LoadScene{"desert"});
  boris.WaitFor<SceneLoadRequested>();
  const int32_t seat = anna.actor;
  anna.Close();
  boris.Fence();

  TestClient& foreign = WithTicket("mallory");
  foreign.Send(RejoinRoom{ROOM, ""});
  auto refused = foreign.WaitFor<OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);
  // A ticket past its time gets no connection at all.
  TestClient& stale = WithTicket("anna", tickets::NowMs() - 1000);
  auto expired = stale.WaitFor<OperationFailed>();
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->request, static_cast<uint8_t>(MessageCode::Hello));

  // Asking whether the seat is held takes the seat's token even from its own account.
  for (const auto& [proof, held] : {std::pair{std::string(), false}, std::pair{token, true}}) {
    TestClient& asking = WithTicket("anna");
    asking.Send(SeatHeldQuery{ROOM, proof});
    auto answer = asking.WaitFor<SeatHeldAnswer>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->held, held) << (proof.empty() ? "the ticket alone" : "the ticket and the token");
    asking.Close();
  }

  TestClient& back = WithTicket("anna");
  back.Send(RejoinRoom{ROOM, ""});
  auto rejoined = back.WaitFor<JoinedRoom>();
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(rejoined->localActor, seat);
}

// A ticket opens one connection: the same ticket again, from another address too, within its
// minute, is refused, and the first connection goes on.
TEST_F(TicketSeatHoldTest, ATicketLetsInOneConnectionOnly) {
  const std::string ticket = Ticket("anna");
  TestClient& first = WithTicketText(ticket);
  EXPECT_GT(first.actor, 0);
  for (const char* source : {static_cast<const char*>(nullptr), "127.4.0.1"}) {
    TestClient& again = WithTicketText(ticket, false, source);
    auto refused = again.WaitFor<OperationFailed>();
    ASSERT_TRUE(refused) << (source ? source : "same address");
    EXPECT_EQ(refused->request, static_cast<uint8_t>(MessageCode::Hello));
    EXPECT_EQ(refused->message, "the room ticket has been used");
    EXPECT_TRUE(again.Take<Welcome>().empty());
  }
  EXPECT_TRUE(first.Fence());
  // A new ticket of the same account is a new connection's.
  EXPECT_GT(WithTicket("anna").actor, 0);
}

// A seat whose player is still connected is not taken by its account's ticket alone: the
// player stays, and nobody hears of a seat taken.
TEST_F(TicketSeatHoldTest, ARejoinWithoutTheTokenLeavesAConnectedPlayersSeatAlone) {
  TestClient& anna = WithTicket("anna");
  TestClient& boris = WithTicket("boris");
  const std::string token = Create(anna, ROOM).rejoinToken;
  Join(boris, ROOM);
  anna.Send(LoadScene{"desert"});
  boris.WaitFor<SceneLoadRequested>();
  anna.Fence();
  anna.inbox.clear();

  TestClient& intruder = WithTicket("anna");
  intruder.Send(RejoinRoom{ROOM, ""});
  auto refused = intruder.WaitFor<OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);
  EXPECT_TRUE(anna.Fence());
  EXPECT_FALSE(anna.disconnected);
  boris.Fence();
  EXPECT_TRUE(boris.Take<SeatTaken>().empty());

  // With the seat's token, the player's own new connection takes over its old one.
  TestClient& back = WithTicket("anna");
  back.Send(RejoinRoom{ROOM, token});
  ASSERT_TRUE(back.WaitFor<JoinedRoom>());
  EXPECT_TRUE(anna.WaitDisconnected());
}

}  // namespace
}  // namespace rooms_test
