// The online client against the real room server on loopback, several clients in one
// process.

#include <gtest/gtest.h>

#include <algorithm>

#include "CallProbe.h"
#include "OnlineFixture.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/NetworkView.h"

namespace {

using protocol::Value;

// Used both as the search filter and as the properties of a created room, so a room made by one
// peer matches the search of the next.
const protocol::Table BRACKET{{"level", Value("tier-3")}};

// What the lobby does: join random on the bracket, create a room listing it on failure.
void Matchmake(Peer& p, const std::string& roomName) {
  // Holds a plain pointer to the client, so it may be called only while that client lives.
  struct Fallback : mp::ClientListener {
    mp::Client* client;
    std::string name;
    // Reacts to any failure code, not just to an empty lobby.
    void OnJoinRandomFailed(int16_t, const std::string&) override {
      mp::RoomOptions o;
      o.maxPlayers = 6;
      o.customRoomProperties = BRACKET;
      o.customRoomPropertiesForLobby = {"level"};
      client->JoinOrCreateRoom(name, o);
    }
  };
  // Each listener has its own allocation, so the address handed to the client stays valid when
  // this vector grows. The vector is static and keeps the listeners of earlier tests as well.
  static std::vector<std::unique_ptr<Fallback>> fallbacks;  // outlive the callbacks
  auto f = std::make_unique<Fallback>();
  f->client = p.client.get();
  f->name = roomName;
  // Registered before the join request goes out, so the failure cannot be reported before someone
  // is there to handle it.
  p.client->AddCallbackTarget(f.get());
  fallbacks.push_back(std::move(f));
  p.client->JoinRandomRoom(BRACKET);
}

class OnlineClientTest : public OnlineFixture {};

TEST_F(OnlineClientTest, TwoClientsMeetThroughJoinRandomOnTheBracket) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  // No room exists yet, so the random join fails and the fallback creates room-1.
  Matchmake(a, "room-1");
  ASSERT_TRUE(PumpUntil([&] { return a.client->InRoom(); }));
  EXPECT_TRUE(a.listener.Has("joinRandomFailed 4"));
  EXPECT_TRUE(a.listener.Has("createdRoom"));
  EXPECT_TRUE(a.client->IsMasterClient());

  // The name room-2 is only for the fallback. If the search works it is never used, which the
  // checks on the room's name and on "createdRoom" confirm.
  Matchmake(b, "room-2");
  // Waits for both sides: B being in the room does not mean that A has heard of it yet.
  ASSERT_TRUE(PumpUntil([&] { return b.client->InRoom() && a.client->PlayerList().size() == 2; }));
  EXPECT_EQ("room-1", b.client->CurrentRoom()->name);
  EXPECT_FALSE(b.listener.Has("createdRoom"));
  EXPECT_FALSE(b.client->IsMasterClient());
  EXPECT_EQ(a.client->LocalActor(), b.client->MasterClient()->actorNumber);
  EXPECT_TRUE(a.listener.Has("entered Bravo"));
  EXPECT_EQ(Value("tier-3"), *b.client->CurrentRoom()->customProperties.Find("level"));

  // Another bracket finds nothing.
  c.client->JoinRandomRoom({{"level", Value("tier-9")}});
  ASSERT_TRUE(PumpUntil([&] { return c.listener.Has("joinRandomFailed 4"); }));
  EXPECT_FALSE(c.client->InRoom());
  // A failed search must leave the client connected and able to try again.
  EXPECT_TRUE(c.client->IsConnectedAndReady());
}

TEST_F(OnlineClientTest, PropertiesAndTeamsPropagate) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Room({&a, &b});
  a.client->SetRoomProperties({{"r", Value(int32_t{1})}, {"b", Value(int32_t{0})}});
  b.client->SetLocalPlayerProperties({{"ready", Value(true)}, {"reward", Value(12.5f)}});
  // One condition for each direction: the room's properties have to reach B, and B's own have to
  // reach A.
  ASSERT_TRUE(PumpUntil([&] {
    return b.client->CurrentRoom()->customProperties.Contains("r") && a.listener.Has("playerProps Bravo ready,reward");
  }));
  EXPECT_TRUE(b.listener.Has("roomProps r,b"));
  const mp::Player* bravoAtA = a.client->GetPlayer(b.client->LocalActor());
  ASSERT_NE(nullptr, bravoAtA);
  EXPECT_EQ(Value(12.5f), *bravoAtA->customProperties.Find("reward"));

  // The master assigns teams: its own directly, another player's through that player.
  EXPECT_TRUE(a.client->SetTeamOf(a.client->LocalActor(), 1));
  EXPECT_TRUE(a.client->SetTeamOf(b.client->LocalActor(), 2));
  // Both changes are awaited, each at the other client: Bravo's team 2 as seen by Alpha, and
  // Alpha's team 1 as seen by Bravo.
  ASSERT_TRUE(PumpUntil([&] {
    return a.client->GetPlayer(b.client->LocalActor())->GetTeam() == 2 &&
           b.client->GetPlayer(a.client->LocalActor())->GetTeam() == 1;
  }));
  EXPECT_EQ(2, b.client->LocalPlayer()->GetTeam());
  // The master pays another player's hit reward the same way: everybody sees the increment.
  EXPECT_TRUE(a.client->SetPlayerPropertiesOf(b.client->LocalActor(), {{"reward", Value(40.0f)}}));
  ASSERT_TRUE(PumpUntil([&] {
    // Find gives null for a missing key, so the pointer is tested before the comparison. The value
    // is the new total, 40 in place of 12.5, not an amount to add.
    const Value* r = a.client->GetPlayer(b.client->LocalActor())->customProperties.Find("reward");
    return r && *r == Value(40.0f);
  }));
  EXPECT_EQ(Value(40.0f), *b.client->LocalPlayer()->customProperties.Find("reward"));
  // Nor write the room's properties: refused here, and by the service when sent anyway.
  EXPECT_FALSE(b.client->SetRoomProperties({{"r", Value(int32_t{7})}}));
  EXPECT_FALSE(b.client->SetRoomFlags(false, false));
  // SendRaw skips the check that has just refused the same change, so this message reaches the
  // service and tests its own rule.
  b.client->SendRaw(protocol::SetRoomProperties{{{"r", Value(int32_t{7})}}});
  ASSERT_TRUE(PumpUntil([&] { return b.listener.Has("error the room service refused SetRoomProperties: master only"); }));
  // Still the 1 that the master set, not the 7 that was refused.
  EXPECT_EQ(Value(int32_t{1}), *a.client->CurrentRoom()->customProperties.Find("r"));
  EXPECT_TRUE(a.client->CurrentRoom()->isOpen);
  // A non-master cannot assign another player's team.
  EXPECT_FALSE(b.client->SetTeamOf(a.client->LocalActor(), 2));
  // Nor set another player's properties behind the client's back.
  b.client->SendRaw(protocol::SetPlayerProperties{a.client->LocalActor(), {{"team", Value(uint8_t{2})}}});
  // A change that must not happen gives nothing to wait for, so the clients are given time in
  // which a wrongly accepted one would show.
  Settle();
  EXPECT_EQ(1, a.client->LocalPlayer()->GetTeam());
  EXPECT_EQ(1, b.client->GetPlayer(a.client->LocalActor())->GetTeam());
}

TEST_F(OnlineClientTest, EventsReachOthersAllOrTheMaster) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  Room({&a, &b, &c});
  b.client->RaiseEvent(98, {}, {mp::Receivers::Others});
  b.client->RaiseEvent(99, {}, {mp::Receivers::All});
  b.client->RaiseEvent(105, Value(int64_t{61000}), {mp::Receivers::Master});
  b.client->RaiseEvent(55, Value("unreliable"), {mp::Receivers::All, false});
  // B sends all four. A, as master, should get every one of them, while C misses the one for the
  // master and gets three.
  ASSERT_TRUE(PumpUntil([&] { return a.listener.events.size() >= 4 && c.listener.events.size() >= 3; }));
  // The counts above are minimums; the extra rounds let any surplus event arrive before the exact
  // lists are compared.
  Settle(10);
  auto codes = [](const Peer& p) {
    std::vector<int> out;
    for (auto& e : p.listener.events) out.push_back(e.code);
    return out;
  };
  EXPECT_EQ((std::vector<int>{98, 99, 105, 55}), codes(a));
  // The sender gets back its events to all, but neither the one to the others nor the one to the
  // master, since it is not the master.
  EXPECT_EQ((std::vector<int>{99, 55}), codes(b));
  EXPECT_EQ((std::vector<int>{98, 99, 55}), codes(c));
  for (auto& e : a.listener.events) EXPECT_EQ(b.client->LocalActor(), e.sender);
  // Index 2 is event 105, the third to arrive at A.
  EXPECT_EQ(Value(int64_t{61000}), a.listener.events[2].payload);
}

// Another player may make here only what is meant to be shared: a template with a network
// view. A scene, a menu or a template without a view named over the network is refused.
TEST_F(OnlineClientTest, ARemoteInstantiationNamesOnlyANetworkedTemplate) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Room({&a, &b});
  engine::LogCapture log;
  std::vector<int32_t> views;
  // Box comes last, so its arrival at B shows that B has got through the requests before it.
  for (const char* path : {"Net/Plain", "Net/Missing", "../scenes/Lobby", "Net/Box"}) {
    engine::GameObject* made = a.client->Instantiate(path, {}, 0);
    // A path that is no template gives null and adds no entry, so views[0] is Plain and views[1]
    // is Box.
    if (made) views.push_back(made->GetComponent<mp::NetworkView>()->viewID);
  }
  ASSERT_EQ(views.size(), 2u);  // Plain (a view added here) and Box; the others are no templates
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(views[1]) != nullptr; }));
  // Some more rounds, in case Plain turns up after Box.
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(b.client->FindView(views[0]), nullptr) << "a template without its own view stays on its maker's side";
  EXPECT_TRUE(log.Contains("refused")) << log.Text();
}

TEST_F(OnlineClientTest, ACallByNameRunsOnTheRightClientsWithTheTrueSender) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  Room({&a, &b, &c});
  engine::GameObject* box = a.client->Instantiate("Net/Box", {5, 6, 0}, 30);
  ASSERT_NE(nullptr, box);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  // Both copies must exist before any call is made, because the checks and the calls below use the
  // result of FindView directly.
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(viewId) && c.client->FindView(viewId); }));
  mp::NetworkView* atB = b.client->FindView(viewId);
  EXPECT_FALSE(atB->IsMine());
  EXPECT_EQ(a.client->LocalActor(), atB->ownerActorNr);
  // B's copy must know its foreign owner already in Awake, or code there would take the object for
  // its own.
  EXPECT_FALSE(atB->gameObject().GetComponent<CallProbe>()->awakeSawMine);
  EXPECT_FLOAT_EQ(5, atB->transform().position().x);
  EXPECT_FLOAT_EQ(30, atB->transform().rotation());

  // Looks the probe up afresh each time and does not check for null, so the view must exist at
  // that client.
  auto calls = [&](Peer& p) -> std::vector<ProbeCall>& {
    return p.client->FindView(viewId)->gameObject().GetComponent<CallProbe>()->calls;
  };
  atB->RPC("Note", mp::RpcTarget::MasterClient, "hit", 17);
  c.client->FindView(viewId)->RPC("Note", mp::RpcTarget::Others, "others", 2);
  box->GetComponent<mp::NetworkView>()->RPC("Note", mp::RpcTarget::All, "all", 3);
  // The call to the master reaches A; the one to the others, sent by C, reaches A and B; the one
  // to all reaches A, B and C. That makes 3 at A, 2 at B and 1 at C.
  ASSERT_TRUE(PumpUntil([&] { return calls(a).size() == 3 && calls(b).size() == 2 && calls(c).size() == 1; }));
  Settle(10);
  // The master: its own call at once, then B's and C's in arrival order.
  ASSERT_EQ(3u, calls(a).size());
  EXPECT_EQ("all", calls(a)[0].text);
  std::vector<std::string> atMaster{calls(a)[1].text, calls(a)[2].text};
  // B and C send independently, so which of their calls arrives first is not fixed; sorting makes
  // the comparison independent of it.
  std::sort(atMaster.begin(), atMaster.end());
  EXPECT_EQ((std::vector<std::string>{"hit", "others"}), atMaster);
  // The order is open here too, so each call is recognised by its text before its sender is
  // checked.
  for (auto& call : calls(a)) {
    if (call.text == "hit") {
      EXPECT_EQ(b.client->LocalActor(), call.sender);
      EXPECT_EQ(17, call.number);
    }
    if (call.text == "others") {
      EXPECT_EQ(c.client->LocalActor(), call.sender);
    }
  }
  ASSERT_EQ(2u, calls(b).size());
  ASSERT_EQ(1u, calls(c).size());
  EXPECT_EQ("all", calls(c)[0].text);
  EXPECT_EQ(a.client->LocalActor(), calls(c)[0].sender);
  // The send time is on the service clock, which every client shares.
  EXPECT_NEAR(static_cast<double>(a.client->ServerTimestamp()), calls(c)[0].sentTimestamp, 1000.0);
  // The clients estimate the shared time separately, so a small difference is allowed.
  EXPECT_NEAR(b.client->Time(), a.client->Time(), 0.5);
}

TEST_F(OnlineClientTest, ALateJoinerLoadsTheRoomsSceneAndSeesEarlierObjects) {
  Peer& a = Connect("Alpha");
  ASSERT_TRUE(a.client->CreateRoom("r", {}));
  ASSERT_TRUE(PumpUntil([&] { return a.client->InRoom(); }));
  a.client->LoadLevel("Field");
  // The object has to be made after the switch, so that it belongs to Field and not to the scene
  // before it.
  ASSERT_TRUE(PumpUntil([&] { return a.engine->scene().name() == "Field"; }));
  engine::GameObject* box = a.client->Instantiate("Net/Box", {1, 1, 0}, 0);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  // A call raised before the joiner arrives is not replayed; one after it is.
  Settle(5);

  // Connects only now, when the level is loaded and the object exists, so all of it has to come
  // from what the room has kept.
  Peer& late = Connect("Late");
  late.client->JoinRoom("r");
  // The view appearing is the last thing awaited; by then the scene must already be the right one,
  // as the next check shows.
  ASSERT_TRUE(PumpUntil([&] { return late.client->FindView(viewId) != nullptr; }));
  EXPECT_EQ("Field", late.engine->scene().name());
  // The object lives in the loaded scene, not in the lobby the joiner came from.
  EXPECT_NE(nullptr, late.engine->scene().Find("FieldMarker"));
  EXPECT_NE(nullptr, late.engine->scene().Find("Box"));
  EXPECT_TRUE(late.client->IsMessageQueueRunning());
}

TEST_F(OnlineClientTest, CallsForObjectsOfANewSceneWaitUntilItIsLoaded) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Room({&a, &b});
  a.client->LoadLevel("Field");
  engine::GameObject* box = nullptr;
  // Right after the load the master spawns and calls at once; B gets the load request, the
  // object and the call in one go and must build the scene before the object and the call.
  ASSERT_TRUE(PumpUntil([&] { return a.engine->scene().name() == "Field"; }));
  box = a.client->Instantiate("Net/Box", {}, 0);
  // Sent with no pump after the instantiation, so the call follows close behind the object it is
  // meant for.
  box->GetComponent<mp::NetworkView>()->RPC("Note", mp::RpcTarget::Others, "after load", 1);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(viewId) != nullptr; }));
  EXPECT_EQ("Field", b.engine->scene().name());
  // A second wait, since the object can be there before its call has run. The lookup is not
  // checked for null because the wait above has already found the view.
  ASSERT_TRUE(PumpUntil([&] { return !b.client->FindView(viewId)->gameObject().GetComponent<CallProbe>()->calls.empty(); }));
  EXPECT_EQ("after load", b.client->FindView(viewId)->gameObject().GetComponent<CallProbe>()->calls[0].text);
}

TEST_F(OnlineClientTest, WhenTheMasterLeavesExactlyOneNewMasterIsNamed) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  Room({&a, &b, &c});
  engine::GameObject* box = a.client->Instantiate("Net/Box", {}, 0);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(viewId) && c.client->FindView(viewId); }));

  // A is both the master and the owner of the box, so this one step tests the handover and the
  // removal of its objects.
  a.client->LeaveRoom();
  ASSERT_TRUE(PumpUntil([&] { return b.client->PlayerList().size() == 2 && c.client->PlayerList().size() == 2; }));
  // Extra rounds, so that a second announcement of a master would arrive before the counting
  // below.
  Settle(10);
  EXPECT_TRUE(a.listener.Has("leftRoom"));
  EXPECT_TRUE(b.listener.Has("left Alpha"));
  // Each client is asked about itself. A sum of 0 would mean that nobody took over, and 2 that
  // both believe they did.
  int masters = (b.client->IsMasterClient() ? 1 : 0) + (c.client->IsMasterClient() ? 1 : 0);
  EXPECT_EQ(1, masters);
  EXPECT_EQ(b.client->MasterClient()->actorNumber, c.client->MasterClient()->actorNumber);
  const std::string newMaster = b.client->MasterClient()->nickName;
  // Counts the announcements instead of only looking for one, so a repeated callback fails too.
  EXPECT_EQ(1, b.listener.CountOf("master " + newMaster));
  EXPECT_EQ(1, c.listener.CountOf("master " + newMaster));
  // The leaver's objects went with it.
  EXPECT_EQ(nullptr, b.client->FindView(viewId));
  EXPECT_EQ(nullptr, c.client->FindView(viewId));
}

TEST_F(OnlineClientTest, OnlyTheMasterClosesAnotherConnection) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  Room({&a, &b, &c});
  // A copy, not a pointer into B's player list, so the actor number stays usable whatever happens
  // to the list.
  const mp::Player charlie = *b.client->GetPlayer(c.client->LocalActor());
  // False means that the client itself turned it down.
  EXPECT_FALSE(b.client->CloseConnection(charlie));
  // Even bypassing the client's check, the service refuses.
  b.client->SendRaw(protocol::CloseConnection{charlie.actorNumber});
  Settle();
  EXPECT_TRUE(c.client->InRoom());
  EXPECT_EQ(3u, a.client->PlayerList().size());
  // The refused request must not cost B its own connection.
  EXPECT_TRUE(b.client->IsConnected());

  // True only says that the request went out; the effect is awaited at C and then in A's player
  // list.
  EXPECT_TRUE(a.client->CloseConnection(*a.client->GetPlayer(charlie.actorNumber)));
  ASSERT_TRUE(PumpUntil([&] { return c.client->State() == mp::ClientState::Disconnected; }));
  EXPECT_TRUE(c.listener.Has("leftRoom"));
  EXPECT_TRUE(c.listener.Has("disconnected ClosedByMaster"));
  ASSERT_TRUE(PumpUntil([&] { return a.client->PlayerList().size() == 2; }));
}

TEST_F(OnlineClientTest, WhatDoesNotFitIsRefusedAtTheSenderAndWhatTheServiceRefusesIsTold) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Room({&a, &b});
  // Builds a payload of count times length characters: 3 of 4000 make 12000, which has to fit into
  // a message, and 5 make 20000, which must not.
  auto strings = [](size_t count, size_t length) {
    return Value(protocol::ValueArray(count, Value(std::string(length, 's'))));
  };
  // Near the bound it goes through; beyond it is never sent, and the link goes on.
  EXPECT_TRUE(a.client->RaiseEvent(7, strings(3, 4000)));
  EXPECT_FALSE(a.client->RaiseEvent(8, strings(5, 4000)));
  ASSERT_TRUE(PumpUntil([&] { return b.listener.Has("event 7"); }));
  // Time for event 8 to arrive after all, before its absence is checked.
  Settle(5);
  EXPECT_FALSE(b.listener.Has("event 8"));
  EXPECT_TRUE(a.client->IsConnectedAndReady());

  // Properties that could never be sent are not kept either.
  EXPECT_FALSE(a.client->SetLocalPlayerProperties({{"big", strings(5, 4000)}}));
  EXPECT_FALSE(a.client->LocalPlayerProperties().Contains("big"));

  // Within a message but over the room's byte budget: the service's refusal reaches the game.
  EXPECT_TRUE(a.client->SetRoomProperties({{"big", strings(2, 4000)}}));
  // Two strings of 4000 fit a message, so the call above returned true. The refusal comes later,
  // as an error callback, and callers cannot rely on the return value alone.
  ASSERT_TRUE(PumpUntil([&] {
    return a.listener.Has("error the room service refused SetRoomProperties: room properties over their byte budget");
  }));
  Settle(5);
  EXPECT_FALSE(b.client->CurrentRoom()->customProperties.Contains("big"));
}

TEST_F(OnlineClientTest, AClosedClientLeavesItsRoomAtOnceEvenWhenItsFirstGoodbyeIsLost) {
  // What a stopped `tanks` does (Ctrl+C, SIGTERM): its session closes the client. Bravo's
  // link loses the first datagram that says goodbye.
  link = std::make_unique<LossyLink>(server->Port());
  Peer& a = Connect("Alpha");
  // Only Bravo goes through the relay, which serves a single client; Alpha talks to the server
  // directly.
  Peer& b = Connect("Bravo", true, link->Port());
  Room({&a, &b});
  // Armed only once the room is complete, so that the loss hits the goodbye and nothing earlier.
  link->LoseNextDisconnect();
  auto gone = std::find_if(peers.begin(), peers.end(), [&](auto& p) { return p.get() == &b; });
  // Removing the entry destroys the peer together with its client, and that is the goodbye under
  // test. The reference b must not be used after this.
  peers.erase(gone);
  // A few rounds, where the service's timeout would take 15 s.
  for (int i = 0; i < 20 && !a.listener.Has("left Bravo"); ++i) Pump();
  // Exactly one: the first notice was really lost, so the departure seen by Alpha came from a
  // later one.
  EXPECT_EQ(1, link->lost);
  EXPECT_TRUE(a.listener.Has("left Bravo"));
  EXPECT_EQ(1u, a.client->PlayerList().size());
}

TEST_F(OnlineClientTest, PingAndReceiveStatisticsAreReported) {
  Peer& a = Connect("Alpha");
  // The round trip time has to rise above 0 first, or the upper bound below would pass without any
  // measurement.
  ASSERT_TRUE(PumpUntil([&] { return a.client->RoundTripTime() > 0; }));
  EXPECT_LT(a.client->RoundTripTime(), 1000);
  EXPECT_EQ(100u, a.client->PingIntervalMs());
  const int64_t before = a.client->LastReceiveTimestamp();
  // A changed timestamp shows that data keeps coming in, even though the test itself sends
  // nothing.
  ASSERT_TRUE(PumpUntil([&] { return a.client->LastReceiveTimestamp() != before; }));
}

TEST_F(OnlineClientTest, AnUnreachableServerEndsTheAttempt) {
  // Put together by hand, with a port of its own and a short timeout. The engine comes first
  // because the client is built on it.
  Peer p;
  p.engine = std::make_unique<engine::Engine>(EngineOptions());
  p.client = std::make_unique<mp::OnlineClient>(*p.engine);
  p.client->AddCallbackTarget(&p.listener);
  mp::ConnectSettings s;
  s.port = 1;  // nothing listens there
  s.connectTimeoutMs = 300;
  // True only means that the attempt has begun; the failure shows later in the state and in the
  // callback.
  ASSERT_TRUE(p.client->ConnectUsingSettings(s));
  // Up to 400 rounds with a sleep of 2 ms make at least 800 ms of real time, well past the timeout
  // of 300 ms.
  for (int i = 0; i < 400 && p.client->State() != mp::ClientState::Disconnected; ++i) {
    p.engine->RunFrame(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(mp::ClientState::Disconnected, p.client->State());
  EXPECT_TRUE(p.listener.Has("disconnected ExceptionOnConnect"));
}

}  // namespace

#include "platform/multiplayer/EmbeddedRoomService.h"
#include "platform/multiplayer/ServerAddress.h"

namespace {

TEST(EmbeddedRoomService, ServesAClientOnLoopback) {
  // Declared before the client, so it is destroyed after it and the client never outlives its
  // server.
  mp::EmbeddedRoomService service;
  std::string error;
  ASSERT_TRUE(service.Start(&error)) << error;
  ASSERT_NE(0, service.Port());
  engine::Engine engine(OnlineFixture::EngineOptions());
  mp::OnlineClient client(engine);
  client.SetNickName("Solo");
  ASSERT_TRUE(client.ConnectUsingSettings(service.Settings("test")));
  // Only the client's engine is driven here. The service gets no call from this loop, so it has to
  // make progress on its own. The bound is 500 sleeps of 2 ms, at least one second.
  for (int i = 0; i < 500 && client.State() != mp::ClientState::ConnectedToMaster; ++i) {
    engine.RunFrame(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(mp::ClientState::ConnectedToMaster, client.State());
}

TEST(ServerAddress, ParsesHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  };
  // The brackets of an IPv6 host are stripped, leaving ::1. A missing or empty part, port 0, a
  // port above 65535 such as 70000, and trailing characters as in 12x all have to fail.
  for (Case c : {Case{"example.org:5055", true, "example.org", 5055}, Case{"127.0.0.1:1", true, "127.0.0.1", 1},
                 Case{"[::1]:7000", true, "::1", 7000}, Case{"host", false, "", 0}, Case{":5055", false, "", 0},
                 Case{"host:", false, "", 0}, Case{"host:0", false, "", 0}, Case{"host:70000", false, "", 0},
                 Case{"host:12x", false, "", 0}}) {
    mp::ConnectSettings s;
    // A marker that shows whether a failed parse has written to the settings.
    s.host = "unchanged";
    // The text is added to the message because all cases share these lines, and a failure would
    // not tell which one it was.
    EXPECT_EQ(c.ok, mp::ParseServerAddress(c.text, s)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.host, s.host) << c.text;
      EXPECT_EQ(c.port, s.port) << c.text;
    } else {
      EXPECT_EQ("unchanged", s.host) << c.text;
    }
  }
}

}  // namespace

namespace {

class OnlineStreamTest : public OnlineFixture {};

TEST_F(OnlineStreamTest, TheOwnersStateReachesTheOthersAtTheSerializationRate) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Room({&a, &b});
  engine::GameObject* box = a.client->Instantiate("Net/Box", {}, 0);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(viewId) != nullptr; }));
  auto* mine = box->GetComponent<CallProbe>();
  // Two values of different types, so the comparison below covers their types and order as well as
  // their number.
  mine->streamOut = {protocol::Value(protocol::ByteArray{1, 2, 3}), protocol::Value(2.5f)};
  // B's copy has a handler too but is not the owner: it never writes.
  auto* copy = b.client->FindView(viewId)->gameObject().GetComponent<CallProbe>();
  // If B wrote too, this value would turn up in the owner's streamIn, which is checked to be
  // empty.
  copy->streamOut = {protocol::Value(int32_t{666})};
  ASSERT_TRUE(PumpUntil([&] { return copy->streamIn.size() >= 3; }));
  // Compares the newest update, which must hold the complete list and not a part of it.
  EXPECT_EQ(mine->streamOut, copy->streamIn.back());
  EXPECT_EQ(a.client->LocalActor(), copy->streamSender);
  EXPECT_TRUE(mine->streamIn.empty());

  // 10 updates per second of game time: 50 frames of 0.02 s give about 10.
  const size_t before = copy->streamIn.size();
  for (int i = 0; i < 50; ++i) Pump();
  Settle(5);
  const size_t got = copy->streamIn.size() - before;
  // The range of 8 to 12 leaves room for an update falling just before or after the counted
  // frames.
  EXPECT_GE(got, 8u);
  EXPECT_LE(got, 12u);
}

TEST_F(OnlineStreamTest, AStateForAnotherPlayersViewMovesNothing) {
  Peer& a = Connect("Alpha");
  Peer& b = Connect("Bravo");
  Peer& c = Connect("Charlie");
  Room({&a, &b, &c});
  engine::GameObject* box = a.client->Instantiate("Net/Box", {}, 0);
  const int32_t viewId = box->GetComponent<mp::NetworkView>()->viewID;
  ASSERT_TRUE(PumpUntil([&] { return b.client->FindView(viewId) && c.client->FindView(viewId); }));
  std::vector<uint8_t> bytes;
  // Encoded the way a real stream is, so the state cannot be dropped merely for being unreadable.
  ASSERT_TRUE(mp::Stream::Encode({protocol::Value(int32_t{1})}, bytes));
  // B pretends to stream A's object.
  b.client->SendRaw(protocol::State{viewId, bytes}, false);
  Settle();
  // A fills no streamOut in this test, so a value found at C could only be the one B sent.
  EXPECT_TRUE(c.client->FindView(viewId)->gameObject().GetComponent<CallProbe>()->streamIn.empty());
}

}  // namespace
