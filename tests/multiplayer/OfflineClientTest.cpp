// The offline client: the local player is the master of a room of one.

#include <gtest/gtest.h>

#include "CallProbe.h"
#include "Recording.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/OfflineClient.h"

namespace {

// The seed is fixed and the clock is moved by hand, so a run does not depend on real time.
engine::EngineOptions TestEngineOptions() {
  engine::EngineOptions o;
  o.assetDir = TANKS_TEST_DATA_DIR;
  o.headless = true;
  o.randomSeed = 3;
  // The service clock of the room of one is the engine's: it stands still between frames.
  o.clock = std::make_shared<engine::ManualClock>();
  return o;
}

class OfflineClientTest : public ::testing::Test {
 protected:
  OfflineClientTest() : engine(TestEngineOptions()), client(engine) {
    // Added before the room starts, because the first test expects the callbacks from "connected"
    // onwards.
    client.AddCallbackTarget(&listener);
    client.StartOfflineRoom("Solo");
  }
  void Frame() { engine.RunFrame(0.02f); }

  // Declared before the client, which is built on it and must be destroyed first.
  engine::Engine engine;
  mp::OfflineClient client;
  RecordingListener listener;
};

TEST_F(OfflineClientTest, LocalPlayerIsMasterOfARoomOfOne) {
  // Compares the whole list, so a missing, extra or reordered callback fails.
  EXPECT_EQ((std::vector<std::string>{"connected", "connectedToMaster", "lobbyStats", "createdRoom", "joinedRoom"}),
            listener.lines);
  ASSERT_TRUE(client.InRoom());
  EXPECT_TRUE(client.IsMasterClient());
  EXPECT_TRUE(client.IsConnectedAndReady());
  ASSERT_EQ(1u, client.PlayerList().size());
  EXPECT_EQ("Solo", client.LocalPlayer()->nickName);
  EXPECT_TRUE(client.LocalPlayer()->isLocal);
  EXPECT_TRUE(client.PlayerListOthers().empty());
  EXPECT_EQ(client.LocalPlayer(), client.MasterClient());
}

TEST_F(OfflineClientTest, RemoteCallsToMasterAndAllRunHereAndToOthersNowhere) {
  engine::GameObject* box = client.Instantiate("Net/Box", {1, 2, 0}, 90);
  ASSERT_NE(nullptr, box);
  auto* probe = box->GetComponent<CallProbe>();
  mp::NetworkView* view = probe->view();

  // The text goes as a std::string here and as a literal below; both must match the handler's
  // string parameter.
  view->RPC("Note", mp::RpcTarget::MasterClient, std::string("to master"), 1);
  view->RPC("Note", mp::RpcTarget::All, "to all", 2);
  view->RPC("Note", mp::RpcTarget::Others, "to others", 3);
  // At once: their effects are visible to the caller.
  ASSERT_EQ(2u, probe->calls.size());
  EXPECT_EQ("to master", probe->calls[0].text);
  EXPECT_EQ(1, probe->calls[0].number);
  EXPECT_EQ("to all", probe->calls[1].text);
  EXPECT_EQ(client.LocalActor(), probe->calls[1].sender);
  // Exact equality works because no frame runs between the call and this check, so the clock has
  // not moved.
  EXPECT_EQ(client.ServerTimestamp(), probe->calls[1].sentTimestamp);
}

TEST_F(OfflineClientTest, CallsWithWrongArgumentsAreDroppedWithALogLine) {
  engine::GameObject* box = client.Instantiate("Net/Box", {}, 0);
  auto* probe = box->GetComponent<CallProbe>();
  // Starts after the object is made, so the lines looked for below come from the four calls.
  engine::LogCapture log;
  probe->view()->RPC("Note", mp::RpcTarget::All, 5, "swapped");        // wrong types
  probe->view()->RPC("Note", mp::RpcTarget::All, "too few");           // wrong count
  probe->view()->RPC("Note", mp::RpcTarget::All, "f", 2.5f);           // float for int32
  probe->view()->RPC("Missing", mp::RpcTarget::All);                   // no handler
  EXPECT_TRUE(probe->calls.empty());
  // Names both signatures, the registered one first, in the order of the arguments: 5 and
  // "swapped" read as (int32, string).
  EXPECT_TRUE(log.Contains("remote call Note dropped: expected (string, int32), got (int32, string)"));
  EXPECT_TRUE(log.Contains("got (string)"));
  EXPECT_TRUE(log.Contains("got (string, float)"));
  EXPECT_TRUE(log.Contains("remote call Missing dropped: no handler"));
}

TEST_F(OfflineClientTest, EventsToAllAndMasterComeBackNextFrameAndToOthersNever) {
  // Drops the lines that joining the room left in the listener.
  listener.lines.clear();
  client.RaiseEvent(99, {}, {mp::Receivers::All});
  client.RaiseEvent(105, protocol::Value(int64_t{42000}), {mp::Receivers::Master});
  client.RaiseEvent(55, "hidden", {mp::Receivers::Others});
  EXPECT_TRUE(listener.events.empty());  // never from inside the operation
  Frame();
  // Three were raised and two arrive, in the order they were raised: in a room of one, nobody
  // counts as another player.
  ASSERT_EQ(2u, listener.events.size());
  EXPECT_EQ(99, listener.events[0].code);
  EXPECT_EQ(105, listener.events[1].code);
  EXPECT_EQ(protocol::Value(int64_t{42000}), listener.events[1].payload);
  EXPECT_EQ(client.LocalActor(), listener.events[1].sender);
}

TEST_F(OfflineClientTest, PropertiesChangeWithTheirCallbacks) {
  listener.lines.clear();
  client.SetRoomProperties({{"r", protocol::Value(int32_t{1})}, {"b", protocol::Value(int32_t{2})}});
  client.SetLocalPlayerProperties({{"ready", protocol::Value(true)}});
  // The team is kept as a player property too, so this change is reported under the key "team".
  client.SetTeamOf(client.LocalActor(), 2);
  Frame();
  // The keys are listed in the order they were given, r before b, not sorted.
  EXPECT_TRUE(listener.Has("roomProps r,b"));
  EXPECT_TRUE(listener.Has("playerProps Solo ready"));
  EXPECT_TRUE(listener.Has("playerProps Solo team"));
  EXPECT_EQ(protocol::Value(int32_t{2}), *client.CurrentRoom()->customProperties.Find("b"));
  EXPECT_EQ(2, client.LocalPlayer()->GetTeam());
  // A null removes the key.
  client.SetRoomProperties({{"r", protocol::Value()}});
  Frame();
  EXPECT_FALSE(client.CurrentRoom()->customProperties.Contains("r"));
}

TEST_F(OfflineClientTest, InstantiatedObjectsGetAViewIdAndOwnerBeforeTheirAwake) {
  engine::GameObject* a = client.Instantiate("Net/Box", {3, 4, 0}, 45, {protocol::Value("data")});
  // The probe's template brings its own view; this one gets its view from the client while it is
  // being made.
  engine::GameObject* b = client.Instantiate("Net/Plain", {}, 0);  // no view in the template
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  auto* va = a->GetComponent<mp::NetworkView>();
  auto* vb = b->GetComponent<mp::NetworkView>();
  ASSERT_NE(nullptr, vb);
  // Ids follow the order of instantiation, starting at 1001 for the first object in the room.
  EXPECT_EQ(1001, va->viewID);
  EXPECT_EQ(1002, vb->viewID);
  EXPECT_EQ(client.LocalActor(), va->ownerActorNr);
  EXPECT_TRUE(va->IsMine());
  // The probe took these two flags inside Awake, so they fail if id or owner were filled in only
  // afterwards.
  EXPECT_TRUE(a->GetComponent<CallProbe>()->awakeSawView);
  EXPECT_TRUE(a->GetComponent<CallProbe>()->awakeSawMine);
  EXPECT_EQ(protocol::ValueArray{protocol::Value("data")}, va->instantiationData);
  EXPECT_FLOAT_EQ(3, a->transform().position().x);
  EXPECT_EQ(va, client.FindView(1001));

  EXPECT_TRUE(client.Destroy(*a));
  // The view and the object are looked up only after a frame has passed since the destroy call.
  Frame();
  EXPECT_EQ(nullptr, client.FindView(1001));
  EXPECT_EQ(nullptr, engine.scene().Find("Box"));
}

TEST_F(OfflineClientTest, InstantiateOutsideARoomFails) {
  // The fixture has already joined a room, so it has to be left first.
  client.LeaveRoom();
  Frame();
  EXPECT_TRUE(listener.Has("leftRoom"));
  engine::LogCapture log;
  // The refusal is a null result plus a log line, so callers must check the pointer.
  EXPECT_EQ(nullptr, client.Instantiate("Net/Box", {}, 0));
  EXPECT_TRUE(log.Contains("outside a room"));
}

TEST_F(OfflineClientTest, MasterLoadsLevelsForTheRoom) {
  client.automaticallySyncScene = true;
  client.LoadLevel("Field");
  Frame();
  EXPECT_EQ("Field", engine.scene().name());
  // The message queue must be running again once the level has loaded.
  EXPECT_TRUE(client.IsMessageQueueRunning());
}

TEST_F(OfflineClientTest, PingStatisticsNeverSeeASilentLink) {
  EXPECT_EQ(0, client.RoundTripTime());
  // With no link to fall silent, the last receive time equals the engine's present time, so the
  // silence computed from the two is 0.
  EXPECT_EQ(engine.UnixMillis(), client.LastReceiveTimestamp());
}

// Here the object is made by the scene itself and no client exists. The view must still count as
// its own and run calls meant for the master, so game code works the same without any networking.
TEST(NetworkViewWithoutClient, CountsAsMasterOfARoomOfOne) {
  engine::Engine engine(TestEngineOptions());
  engine::GameObject* box = engine.scene().Instantiate("Net/Box", {}, 0);
  ASSERT_NE(nullptr, box);
  auto* probe = box->GetComponent<CallProbe>();
  EXPECT_TRUE(probe->view()->IsMine());
  probe->view()->RPC("Ping", mp::RpcTarget::MasterClient);
  probe->view()->RPC("Ping", mp::RpcTarget::Others);
  // One of the two pings ran: the one to the master. The one to the others had no receiver.
  EXPECT_EQ(1u, probe->calls.size());
}

}  // namespace
