/*
 * Runs the client side of a connection to a room service: it sends requests, applies the messages
 * that come back to the room, its players and its networked objects, and tells the listeners. A
 * room request is refused unless the state allows it, and the state moves on once Transmit has
 * accepted the message. Incoming messages queue in inbound_; Service, run by BeginFrame, receives
 * them and Dispatch hands them on in order, while EndFrame samples the state streams and flushes.
 * A scene load for the room stops the queue until OnSceneLoaded, so messages about the new scene's
 * objects find that scene in place.
 */
#include "platform/multiplayer/Client.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Resources.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/Stream.h"
#include "protocol/MessageCodec.h"

namespace mp {
namespace {

using engine::Log;

// The engine's current client, kept with the engine.
struct CurrentClient {
  mp::Client* client = nullptr;
};

// The object being spawned by Client::Spawn (main thread only; set only for the duration of
// one Scene::Instantiate call).
struct SpawnContext {
  Client* client;
  int32_t viewId;
  int32_t owner;
  const protocol::ValueArray* data;
  // Filled by BindIfSpawning with the first view that has no parent. It stays null when the
  // template brings no such view, and Spawn then finds or adds one itself.
  NetworkView* bound = nullptr;
};
SpawnContext* spawning = nullptr;

using protocol::VIEWS_PER_ACTOR;

// Joins several lambdas into one callable, so that std::visit in Handle picks one by message type.
// An exact parameter type beats the generic const auto& lambda, which therefore catches just the
// messages without a handler of their own.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduces F from the lambdas in the braces; an aggregate with base classes needs this guide in
// C++17.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Returns string literals, so the pointer stays valid for the life of the program. The switch has
// no default, which lets a compiler warn when a new cause is left out; a value outside the enum
// falls through to "Unknown".
const char* DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case DisconnectCause::ClosedByMaster: return "ClosedByMaster";
    case DisconnectCause::Flooding: return "Flooding";
    case DisconnectCause::ServerFull: return "ServerFull";
    case DisconnectCause::ServerStopping: return "ServerStopping";
    case DisconnectCause::BadVersion: return "BadVersion";
    case DisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case DisconnectCause::ClientTimeout: return "ClientTimeout";
    case DisconnectCause::SeatTaken: return "SeatTaken";
    case DisconnectCause::AddressLimit: return "AddressLimit";
  }
  return "Unknown";
}

// Registers a raw pointer with the engine, which the destructor takes back. Registration also lets
// Of find a client that was never made current.
Client::Client(engine::Engine& engine) : engine_(engine) { engine_.AddSystem(this); }

// Bound views live in the scene and can outlast the client, so each live one is unbound here and
// does not go on referring to it. The current slot is cleared only if it names this client:
// another one made current in the meantime keeps its place.
Client::~Client() {
  engine_.RemoveSystem(this);
  for (auto& [id, view] : views_)
    if (view) view->Unbind();
  if (CurrentClient& current = engine_.Context<CurrentClient>(); current.client == this) current.client = nullptr;
}

void Client::MakeCurrent() { engine_.Context<CurrentClient>().client = this; }

// Prefers the client chosen with MakeCurrent. Without one it takes the first Client among the
// engine's systems, and null when there is none.
Client* Client::Of(engine::Engine& engine) {
  if (Client* current = engine.Context<CurrentClient>().client) return current;
  for (engine::EngineSystem* system : engine.systems())
    if (auto* client = dynamic_cast<Client*>(system)) return client;
  return nullptr;
}

// ---- rooms ----------------------------------------------------------------------------------

void Client::RequestLobbyStatistics() {
  if (IsConnected()) Transmit(protocol::LobbyStatsRequest{}, true);
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& o) {
  // A room operation starts from ConnectedToMaster alone, so a second request while one is
  // Joining, or while the client is in a room or leaving it, is refused here before anything is
  // sent.
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("CreateRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::CreateRoom{name, o.maxPlayers, o.isOpen, o.isVisible, o.customRoomProperties,
                                     o.customRoomPropertiesForLobby},
                true))
    return false;
  // Set after Transmit succeeded: a request that could not be sent leaves the client in
  // ConnectedToMaster, free to try again.
  state_ = ClientState::Joining;
  // The whole request is kept, options included, because the service may answer with a Redirect.
  // OnWelcome then repeats the operation on the room's node from this copy.
  sentOperation_ = RoomOperation{static_cast<uint8_t>(protocol::MessageCode::CreateRoom), name, o};
  return true;
}

bool Client::JoinRoom(const std::string& name) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("JoinRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::JoinRoom{name}, true)) return false;
  state_ = ClientState::Joining;
  sentOperation_ = RoomOperation{static_cast<uint8_t>(protocol::MessageCode::JoinRoom), name, {}};
  return true;
}

bool Client::SpectateRoom(const std::string& name) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("SpectateRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::SpectateRoom{name}, true)) return false;
  // Nothing is kept to repeat elsewhere, and an older operation must not be taken for this one:
  // OnRedirect drops a redirect when sentOperation_ is empty.
  sentOperation_.reset();
  // Marked as soon as the request is out, before the room is entered; OnOperationFailed takes the
  // mark back if the service refuses.
  spectating_ = true;
  state_ = ClientState::Joining;
  return true;
}

bool Client::RejoinRoom(const std::string& name, const std::string& token) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("RejoinRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::RejoinRoom{name, token}, true)) return false;
  // Cleared as for a spectator, so no redirect can be matched to an earlier operation.
  sentOperation_.reset();
  state_ = ClientState::Joining;
  return true;
}

// A question that leaves state_ alone, so a room operation may follow at once. The answer reaches
// the listeners through OnSeatHeld.
bool Client::AskSeatHeld(const std::string& name, const std::string& token) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("AskSeatHeld refused: not connected or in a room");
    return false;
  }
  return Transmit(protocol::SeatHeldQuery{name, token}, true);
}

bool Client::ReportBattle(const protocol::Table& results) {
  if (!room_ || !IsMasterClient()) {
    Log::Warning("ReportBattle refused: only the room's master reports its battle");
    return false;
  }
  return Transmit(protocol::BattleReport{results}, true);
}

bool Client::JoinOrCreateRoom(const std::string& name, const RoomOptions& o) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("JoinOrCreateRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::JoinOrCreateRoom{name, o.maxPlayers, o.isOpen, o.isVisible, o.customRoomProperties,
                                           o.customRoomPropertiesForLobby},
                true))
    return false;
  state_ = ClientState::Joining;
  // The request code is stored with the name because both OnRedirect and the choice of failure
  // callback go by it.
  sentOperation_ = RoomOperation{static_cast<uint8_t>(protocol::MessageCode::JoinOrCreateRoom), name, o};
  return true;
}

bool Client::JoinRandomRoom(const protocol::Table& expected, uint8_t maxPlayers) {
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning("JoinRandomRoom refused: not connected or already in a room");
    return false;
  }
  if (!Transmit(protocol::JoinRandomRoom{expected, maxPlayers}, true)) return false;
  state_ = ClientState::Joining;
  // No room name is known yet, since the service picks the room; OnRedirect fills it in from the
  // redirect's roomName.
  sentOperation_ = RoomOperation{static_cast<uint8_t>(protocol::MessageCode::JoinRandomRoom), "", {}};
  return true;
}

// Only asks to leave. The room and its objects stay until the LeftRoom message arrives and
// LeaveRoomLocally removes them. In the meantime the Leaving state keeps OnViewDestroyed from
// announcing objects that go away.
bool Client::LeaveRoom() {
  if (!room_) return false;
  if (!Transmit(protocol::LeaveRoom{}, true)) return false;
  state_ = ClientState::Leaving;
  return true;
}

// Changes nothing in room_ here. The master's own copy is merged, and listeners are told, when the
// RoomPropertiesChanged message is handled, just as for the other players.
bool Client::SetRoomProperties(const protocol::Table& properties) {
  if (!room_) return false;
  if (!IsMasterClient()) {
    Log::Warning("SetRoomProperties refused: only the master client changes the room's properties");
    return false;
  }
  return Transmit(protocol::SetRoomProperties{properties}, true);
}

bool Client::SetRoomFlags(bool isOpen, bool isVisible) {
  if (!room_) return false;
  if (!IsMasterClient()) {
    Log::Warning("SetRoomFlags refused: only the master client opens, closes, shows or hides the room");
    return false;
  }
  return Transmit(protocol::SetRoomFlags{isOpen, isVisible}, true);
}

// ---- players --------------------------------------------------------------------------------

const Player* Client::LocalPlayer() const { return GetPlayer(localActor_); }

const Player* Client::GetPlayer(int32_t actor) const { return room_ ? room_->GetPlayer(actor) : nullptr; }

// The pointers lead into room_->players. They must not be kept beyond the player's leaving or the
// end of the room, and the list is empty outside a room.
std::vector<const Player*> Client::PlayerList() const {
  std::vector<const Player*> list;
  if (room_)
    for (auto& [actor, p] : room_->players) list.push_back(&p);
  return list;
}

std::vector<const Player*> Client::PlayerListOthers() const {
  std::vector<const Player*> list;
  if (room_)
    for (auto& [actor, p] : room_->players)
      if (actor != localActor_) list.push_back(&p);
  return list;
}

// Works on a merged copy, so a failed send or a set that is too large leaves localProperties_ as
// it was. What happens next depends on the connection: a spectator keeps the change here, a client
// with an actor number sends it, and one without a number checks that it can be sent later.
bool Client::SetLocalPlayerProperties(const protocol::Table& properties) {
  protocol::Table merged = localProperties_;
  merged.Merge(properties);
  if (spectating_) {
    // Nobody sees a spectator: its properties stay here (and go out with a later room).
  } else if (localActor_ != 0) {
    // Sends the changed properties alone, not the merged set; the full set goes out once per
    // connection, in OnWelcome.
    if (!Transmit(protocol::SetPlayerProperties{localActor_, properties}, true)) return false;
  } else if (!protocol::Encode(protocol::SetPlayerProperties{1, merged}, checkBuffer_)) {
    // Kept for the connection's first message of properties, which must be sendable.
    Log::Warning("SetLocalPlayerProperties refused: the properties do not fit in a message");
    return false;
  }
  localProperties_ = std::move(merged);
  // The player's entry in the room is updated at once, so LocalPlayer shows the new values before
  // the service has answered.
  if (room_) {
    auto it = room_->players.find(localActor_);
    if (it != room_->players.end()) it->second.customProperties.Merge(properties);
  }
  return true;
}

bool Client::SetTeamOf(int32_t actor, uint8_t team) {
  return SetPlayerPropertiesOf(actor, {{TEAM_PROPERTY_KEY, protocol::Value(team)}});
}

// Another player's properties are not written directly. The master sends the others an event under
// a reserved code, and the player it names applies the change through its own
// SetLocalPlayerProperties, from where it spreads like any change a player makes to itself.
bool Client::SetPlayerPropertiesOf(int32_t actor, const protocol::Table& properties) {
  if (actor == localActor_) return SetLocalPlayerProperties(properties);
  if (!IsMasterClient() || !GetPlayer(actor)) {
    Log::Warning("SetPlayerPropertiesOf refused: only the master sets another player's properties");
    return false;
  }
  protocol::Table assignment{{"actor", protocol::Value(actor)}, {"properties", protocol::Value(properties)}};
  // The event goes to the others, so the master notes its own request here; the receivers note it
  // in OnEventReceived.
  RememberMasterRequest(actor, properties);
  return Transmit(protocol::RaiseEvent{TEAM_ASSIGN_EVENT_CODE, Receivers::Others, assignment}, true);
}

// Keeps the requests in order of arrival and drops the oldest once there are more than
// MAX_MASTER_REQUESTS, so requests that no change ever answers cannot pile up.
void Client::RememberMasterRequest(int32_t actor, const protocol::Table& properties) {
  masterRequests_.push_back({actor, properties});
  while (masterRequests_.size() > MAX_MASTER_REQUESTS) masterRequests_.pop_front();
}

// Tells whether a change of one property was asked for by the master, and uses that request up.
// With a request for actor 3 of {a: 1, b: 2}, asking for actor 3, a, 1 returns true and leaves {b:
// 2}; asking the same again returns false. Asking for b, 2 then removes the whole request.
bool Client::TakeMasterRequest(int32_t actor, std::string_view key, const protocol::Value& value) {
  for (auto it = masterRequests_.begin(); it != masterRequests_.end(); ++it) {
    if (it->actor != actor) continue;
    protocol::Value* asked = it->properties.Find(key);
    // The value must match as well as the key. A different value is not what this request asked
    // for, but a later request in the queue may still fit, so the search goes on.
    if (!asked || !(*asked == value)) continue;
    // Each request answers one change.
    it->properties.Erase(key);
    // Erasing makes the iterator invalid, which is harmless only because the function returns
    // straight after.
    if (it->properties.Empty()) masterRequests_.erase(it);
    return true;
  }
  return false;
}

// Actor number 0 stands for no number yet, so a client without one is not taken for the master
// even if the room's masterClientId were 0 too.
bool Client::IsMasterClient() const { return room_ && room_->masterClientId == localActor_ && localActor_ != 0; }

const Player* Client::MasterClient() const { return room_ ? room_->GetPlayer(room_->masterClientId) : nullptr; }

// Handing the role to oneself succeeds without a message. Otherwise masterClientId stays as it is
// until MasterChanged arrives, so this client still acts as master in between.
bool Client::SetMasterClient(const Player& player) {
  if (!IsMasterClient() || !GetPlayer(player.actorNumber)) return false;
  if (player.actorNumber == localActor_) return true;
  return Transmit(protocol::SetMaster{player.actorNumber}, true);
}

bool Client::CloseConnection(const Player& player) {
  if (!IsMasterClient()) {
    Log::Warning("CloseConnection refused: only the master client may close a connection");
    return false;
  }
  // The master cannot close its own connection this way; LeaveRoom is the way out of a room.
  if (player.actorNumber == localActor_ || !GetPlayer(player.actorNumber)) return false;
  return Transmit(protocol::CloseConnection{player.actorNumber}, true);
}

// ---- bots -----------------------------------------------------------------------------------

bool Client::RequestBots(uint8_t count, const std::string& bracket, std::vector<int32_t> levels) {
  if (!room_ || !IsMasterClient() || count == 0) return false;
  return Transmit(protocol::RequestBots{count, bracket, protocol::Value(protocol::IntArray(std::move(levels)))}, true);
}

bool Client::OfferBotHost(const std::string& token) {
  if (!IsConnected()) return false;
  return Transmit(protocol::OfferBotHost{token}, true);
}

bool Client::JoinAsBot(const std::string& ticket) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  if (!Transmit(protocol::JoinAsBot{ticket}, true)) return false;
  sentOperation_.reset();
  state_ = ClientState::Joining;
  return true;
}

// ---- events ---------------------------------------------------------------------------------

bool Client::RaiseEvent(uint8_t code, const protocol::Value& payload, RaiseEventOptions options) {
  if (!room_) {
    Log::Warning("RaiseEvent " + std::to_string(code) + " outside a room dropped");
    return false;
  }
  // Receivers treat this code as a property assignment and do not pass it to OnEvent, so a game
  // event sent under it would not reach the listeners.
  if (code == TEAM_ASSIGN_EVENT_CODE) {
    Log::Warning("RaiseEvent: code " + std::to_string(code) + " is reserved by the client");
    return false;
  }
  return Transmit(protocol::RaiseEvent{code, options.receivers, payload}, options.reliable);
}

// ---- networked objects ----------------------------------------------------------------------

int32_t Client::AllocateViewId() {
  // An actor's ids are its number times VIEWS_PER_ACTOR plus 1 up to VIEWS_PER_ACTOR - 1, which
  // keeps the ranges of two actors apart. If the constant were 1000, actor 2 would own 2001 to
  // 2999. The loop tries each number once before giving up.
  for (int i = 0; i < VIEWS_PER_ACTOR - 1; ++i) {
    int32_t n = nextViewNumber_;
    // Steps through 1 to VIEWS_PER_ACTOR - 1 and wraps without touching 0. With 1000 as the
    // constant, 998 is followed by 999, and 999 by 999 % 999 + 1 = 1.
    nextViewNumber_ = nextViewNumber_ % (VIEWS_PER_ACTOR - 1) + 1;
    int32_t id = localActor_ * VIEWS_PER_ACTOR + n;
    auto it = views_.find(id);
    // An entry whose view no longer exists counts as free; Spawn overwrites it.
    if (it == views_.end() || !it->second) return id;
  }
  // Zero means that every number is in use. It cannot be mistaken for an id, since n is at least
  // 1.
  return 0;
}

// Gives a view its id, owner and data while the scene is still building the object, before Spawn
// has it in hand. It acts during a Spawn alone, and just for the first view without a parent, so
// views on child objects do not take the id.
void Client::BindIfSpawning(NetworkView& view) {
  if (!spawning || spawning->bound || view.transform().parent()) return;
  view.Bind(spawning->client, spawning->viewId, spawning->owner);
  view.instantiationData = *spawning->data;
  spawning->bound = &view;
}

engine::GameObject* Client::Spawn(const std::string& templatePath, engine::Vector3 position, float rotation,
                                  int32_t viewId, int32_t owner, const protocol::ValueArray& data) {
  SpawnContext context{this, viewId, owner, &data};
  // Building an object may itself spawn another one. The outer context is put back afterwards, so
  // the rest of the outer object does not bind with the inner one's id.
  SpawnContext* outer = spawning;
  spawning = &context;
  engine::GameObject* object = engine_.scene().Instantiate(templatePath, position, rotation);
  spawning = outer;
  if (!object) return nullptr;  // the scene logged the missing template
  NetworkView* view = context.bound;
  // No view was bound during the build, so the object's own view is used, or a new one is added.
  // Either way the object ends up networked with the same id, owner and data.
  if (!view) {
    view = object->GetComponent<NetworkView>();
    if (!view) view = &object->AddComponent<NetworkView>();
    view->Bind(this, viewId, owner);
    view->instantiationData = data;
  }
  // Entered after the scene has returned the object, so FindView does not know the id while the
  // object is being built.
  views_[viewId] = engine::Handle<NetworkView>(view);
  return object;
}

engine::GameObject* Client::Instantiate(const std::string& templatePath, engine::Vector3 position, float rotation,
                                        protocol::ValueArray data) {
  if (!room_) {
    Log::Error("Instantiate of \"" + templatePath + "\" outside a room");
    return nullptr;
  }
  if (spectating_) {
    Log::Warning("Instantiate of \"" + templatePath + "\" refused: a spectator only watches");
    return nullptr;
  }
  int32_t viewId = AllocateViewId();
  if (viewId == 0) {
    Log::Error("Instantiate of \"" + templatePath + "\": no free view id");
    return nullptr;
  }
  // The object is made here first. If the template is missing, the function returns before
  // anything is announced to the other players.
  engine::GameObject* object = Spawn(templatePath, position, rotation, viewId, localActor_, data);
  if (!object) return nullptr;
  // The angle travels as the z of the second vector, where OnObjectInstantiated reads it. The data
  // can be moved out now because Spawn has already given the view its copy.
  Transmit(protocol::Instantiate{templatePath,
                                 {position.x, position.y, position.z, 0},
                                 {0, 0, rotation, 0},
                                 viewId,
                                 std::move(data)},
           true);
  return object;
}

bool Client::Destroy(engine::GameObject& object) {
  NetworkView* view = object.GetComponent<NetworkView>();
  // An object without a view, or with one that is not bound to this client, concerns nobody else
  // and is removed without a message.
  if (!view || view->client() != this) {
    engine_.scene().Destroy(&object);
    return true;
  }
  if (!view->IsMine() && !IsMasterClient()) {
    Log::Warning("Destroy refused: view " + std::to_string(view->viewID) + " belongs to another player");
    return false;
  }
  // The id is read while the view is still bound, as it is needed for the message after Unbind.
  int32_t id = view->viewID;
  // The entry and the binding go before the object does, so its removal from the scene is not
  // reported a second time through OnViewDestroyed.
  views_.erase(id);
  view->Unbind();
  if (room_) Transmit(protocol::Destroy{id}, true);
  engine_.scene().Destroy(&object);
  return true;
}

// Takes the object out of this client's network bookkeeping without telling the other players. The
// object itself stays in the scene.
void Client::LocalCleanView(NetworkView& view) {
  if (view.client() != this) return;
  views_.erase(view.viewID);
  view.Unbind();
}

NetworkView* Client::FindView(int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.Get();
}

void Client::OnViewDestroyed(NetworkView& view) {
  auto it = views_.find(view.viewID);
  // The id may have been given to a newer view by now, so the entry is removed only if it still
  // refers to the view being destroyed.
  if (it != views_.end() && it->second.Get() == &view) views_.erase(it);
  // An owned object destroyed by the game: gone for everybody (later joiners too). Not when
  // the whole scene goes for a room's scene load: the service has dropped those already.
  if (room_ && view.ownerActorNr == localActor_ && !unloadingForNetwork_ && state_ == ClientState::Joined)
    Transmit(protocol::Destroy{view.viewID}, true);
}

// ---- remote calls ---------------------------------------------------------------------------

MessageInfo Client::InfoFor(int32_t sender, int32_t timestamp, NetworkView* view) const {
  MessageInfo info;
  info.senderActor = sender;
  // Null when the sender is not in the room's list, for example after leaving; senderActor holds
  // the number all the same.
  info.sender = GetPlayer(sender);
  info.sentServerTimestamp = timestamp;
  info.view = view;
  return info;
}

// All runs the call here and sends it to the others. MasterClient runs it here if this client is
// the master or there is no room, and otherwise sends it to the master alone. Any other target is
// only sent to the others, so outside a room it does nothing.
void Client::SendRpc(NetworkView& view, const std::string& method, RpcTarget target, protocol::ValueArray args) {
  // Read once, so the local run and the remote ones report the same send time.
  const int32_t now = ServerTimestamp();
  bool runHere = target == RpcTarget::All || (target == RpcTarget::MasterClient && (IsMasterClient() || !room_));
  protocol::Receivers remote = Receivers::Others;
  bool sendRemote = room_.has_value();
  if (target == RpcTarget::MasterClient) {
    remote = Receivers::Master;
    sendRemote = sendRemote && !IsMasterClient();
  }
  if (sendRemote) {
    // The send time is added to a copy as the last argument: {5, "x"} travels as {5, "x", now}.
    // OnRpcReceived takes it off again, so the method sees the same arguments on both sides.
    protocol::ValueArray wire = args;
    wire.emplace_back(now);
    Transmit(protocol::Rpc{view.viewID, method, remote, std::move(wire)}, true);
  }
  // Runs after the message has been handed over, so that calls made by the method itself go out
  // behind this one.
  if (runHere) view.DispatchRpc(method, args, InfoFor(localActor_, now, &view));
}

void Client::OnRpcReceived(const protocol::RpcReceived& m) {
  NetworkView* view = FindView(m.viewId);
  if (!view) {
    Log::Warning("remote call " + m.method + " for unknown view " + std::to_string(m.viewId) + " dropped");
    return;
  }
  // The last argument must be the int32_t time that SendRpc adds. Without it, taking off the last
  // element would cost the method a real argument.
  if (m.args.empty() || !m.args.back().Is<int32_t>()) {
    Log::Warning("remote call " + m.method + " without its send time dropped");
    return;
  }
  protocol::ValueArray args(m.args.begin(), m.args.end() - 1);
  view->DispatchRpc(m.method, args, InfoFor(m.sender, *m.args.back().As<int32_t>(), view));
}

// ---- state streams --------------------------------------------------------------------------

void Client::SendStreams() {
  if (!room_ || room_->PlayerCount() < 2 || IsOffline()) return;
  std::vector<uint8_t> bytes;
  for (auto& [id, handle] : views_) {
    NetworkView* view = handle.Get();
    if (!view || !view->IsMine() || !view->HasStreamHandlers()) continue;
    // A new stream is there to be written: RunStream lets the view's handlers put their values in.
    // OnStateReceived uses the same RunStream with a stream already filled with the received
    // values.
    Stream stream;
    view->RunStream(stream, InfoFor(localActor_, ServerTimestamp(), view));
    // Handlers that wrote nothing this time cost no message.
    if (stream.Count() == 0) continue;
    if (!Stream::Encode(stream.Items(), bytes)) {
      Log::Warning("state of view " + std::to_string(id) + " cannot be sent");
      continue;
    }
    // Sent without the reliable flag: a lost state is made up for by a later sample, while sending
    // it again would deliver old values.
    Transmit(protocol::State{id, bytes}, false);
  }
}

void Client::OnStateReceived(const protocol::StateReceived& m) {
  NetworkView* view = FindView(m.viewId);
  if (!view || view->ownerActorNr != m.sender) return;  // a late state of a destroyed object
  std::vector<protocol::Value> items;
  if (!Stream::Decode(m.data, items)) {
    Log::Warning("malformed state for view " + std::to_string(m.viewId) + " dropped");
    return;
  }
  Stream stream(std::move(items));
  // A state carries no send time, unlike a remote call, so the handlers get the server time at
  // which it is processed here.
  view->RunStream(stream, InfoFor(m.sender, ServerTimestamp(), view));
}

// ---- scenes ---------------------------------------------------------------------------------

void Client::HoldForSceneLoad(const std::string& sceneName) {
  // Checked before anything is held. With no scene to load, OnSceneLoaded would not come for it
  // and the queue would stay stopped.
  if (!engine_.HasScene(sceneName)) {
    Log::Error("the room's scene \"" + sceneName + "\" does not exist here");
    return;
  }
  // Both flags are set before LoadScene, so they hold from the moment the old scene goes. The
  // first keeps OnViewDestroyed from sending a Destroy for each owned object in it; the second
  // ends the Dispatch loop after the current message.
  unloadingForNetwork_ = true;
  queueRunning_ = false;
  heldScene_ = sceneName;
  engine_.LoadScene(sceneName);
}

// In a room the master tells the others and then loads the scene itself. Another player is turned
// down while automaticallySyncScene is on, as its scene follows the master's. In the remaining
// cases the scene is loaded here alone.
void Client::LoadLevel(const std::string& sceneName) {
  if (room_ && IsMasterClient()) {
    resumed_ = false;  // a new round: every tank spawns afresh
    Transmit(protocol::LoadScene{sceneName}, true);
    HoldForSceneLoad(sceneName);
    return;
  }
  if (room_ && automaticallySyncScene) {
    Log::Info("LoadLevel \"" + sceneName + "\": the room's master loads scenes for the room");
    return;
  }
  engine_.LoadScene(sceneName);
}

bool Client::OnSceneLoadRequested(const std::string& sceneName, int32_t) {
  resumed_ = false;  // a new round: every tank spawns afresh
  if (!automaticallySyncScene) return true;
  HoldForSceneLoad(sceneName);
  // False when the load now holds the queue, true when messages may go on, as after a scene that
  // does not exist here. Dispatch tests queueRunning_ itself.
  return queueRunning_;
}

void Client::OnSceneLoaded(engine::Engine&, engine::Scene&) {
  unloadingForNetwork_ = false;
  // A scene the game loaded by itself did not stop the queue, so there is nothing to resume.
  if (!queueRunning_) {
    queueRunning_ = true;
    heldScene_.clear();
    // Handles the messages that waited for the scene, in their order. If the load finished inside
    // a running Dispatch, this call returns at once and the outer loop carries on, because
    // queueRunning_ is true again.
    Dispatch();
  }
}

// ---- clock ----------------------------------------------------------------------------------

int32_t Client::ServerTimestamp() const {
  // Keeps the low 32 bits, so the time wraps and can be negative: a sum of 3000000000 comes out as
  // -1294967296. Two times should therefore be compared by their difference, not by size.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(LocalMillis() + clockOffset_)));
}

// ---- callbacks and dispatch -----------------------------------------------------------------

void Client::AddCallbackTarget(ClientListener* target) {
  // Null is ignored, and a listener added twice is still told once. The list holds raw pointers,
  // so a listener must be removed before it is destroyed.
  if (target && std::find(listeners_.begin(), listeners_.end(), target) == listeners_.end())
    listeners_.push_back(target);
}

void Client::RemoveCallbackTarget(ClientListener* target) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), target), listeners_.end());
}

void Client::BeginFrame(engine::Engine&) { Service(); }

// Flushes in each frame, whether or not a stream sample was due, so that what the game sent during
// the frame goes out now.
void Client::EndFrame(engine::Engine& e) {
  if (serializationRate > 0) {
    const double interval = 1.0 / serializationRate;
    streamAccumulator_ += e.time().deltaTime;
    if (streamAccumulator_ >= interval) {
      // Keeps the remainder, so the rate stays true over time, but sends one sample however many
      // intervals have passed. At a rate of 10 the interval is 0.1 s; after 0.25 s one sample goes
      // out and 0.05 s is carried over.
      streamAccumulator_ = std::fmod(streamAccumulator_, interval);
      SendStreams();
    }
  }
  Flush();
}

// Flushes after dispatching too, so replies made while handling messages do not wait for the end
// of the frame.
void Client::Service() {
  ReceiveInto(inbound_);
  Dispatch();
  Flush();
}

void Client::Dispatch() {
  // A listener may call back into Service or end a scene load while a message is being handled.
  // Without this guard the next message would be handled in the middle of the current one.
  if (dispatching_) return;
  dispatching_ = true;
  // Tested again before each message, since handling one may stop the queue or empty it.
  while (queueRunning_ && !inbound_.empty()) {
    // Moved out and removed before it is handled, because the handler may clear inbound_, as
    // ForgetRoomLocally and ResetSession do.
    Inbound in = std::move(inbound_.front());
    inbound_.pop_front();
    switch (in.kind) {
      case Inbound::Kind::Message: Handle(in.message); break;
      // The transport is up but no actor number has come yet; OnWelcome moves the state to
      // ConnectedToMaster.
      case Inbound::Kind::Connected: state_ = ClientState::Connecting; break;
      case Inbound::Kind::Disconnected: HandleDisconnected(in.cause); break;
    }
  }
  dispatching_ = false;
}

// Forgets what belongs to one connection, unread messages included. The state, the views and the
// local properties are left alone, and the properties are sent again with the next Welcome.
void Client::ResetSession() {
  localActor_ = 0;
  room_.reset();
  resumed_ = false;
  rejoinToken_.clear();
  rejoinGraceMs_ = 0;
  spectating_ = false;
  masterRequests_.clear();
  sentOperation_.reset();
  redirected_.reset();
  inbound_.clear();
  queueRunning_ = true;
  unloadingForNetwork_ = false;
}

void Client::HandleDisconnected(DisconnectCause cause) {
  lastDisconnectCause_ = cause;
  if (redirected_) {
    // The room's node is gone (or refused this client): the operation fails, bounded by the
    // connection timeout, and the client is disconnected as from any node.
    const uint8_t request = redirected_->request;
    // The request code is copied out and the redirect cleared before the listeners run, so they do
    // not find the failed operation still pending.
    redirected_.reset();
    sentOperation_.reset();
    state_ = ClientState::ConnectedToMaster;  // what the failure callback reports from
    NotifyRoomOperationFailed(request, static_cast<int16_t>(protocol::ReturnCode::NodeUnreachable),
                              "the room's node cannot be reached");
  }
  // Comes before localActor_ is cleared, so OnLeftRoom is reported from ConnectedToMaster while
  // the client had a number. Only then does the state become Disconnected and OnDisconnected
  // follow.
  if (room_) LeaveRoomLocally(keepObjectsOnDrop);
  localActor_ = 0;
  state_ = ClientState::Disconnected;
  Log::Info(std::string("disconnected from the room service: ") + DisconnectCauseName(cause));
  Notify([&](ClientListener& l) { l.OnDisconnected(cause); });
}

void Client::LeaveRoomLocally(bool keepObjects) {
  // The room's objects leave with the room (their handles are dropped first, so destroying
  // them sends nothing), or stay as they were last seen, no longer networked.
  std::vector<engine::Handle<NetworkView>> views;
  // The handles are copied and the map emptied first, since destroying an object can call back
  // into this client and change views_ during the loop.
  for (auto& [id, v] : views_) views.push_back(v);
  views_.clear();
  for (auto& v : views) {
    // Tested at each step, as destroying one object may already have taken another with it.
    if (!v) continue;
    v->Unbind();
    if (!keepObjects) engine_.scene().Destroy(&v->gameObject());
  }
  room_.reset();
  resumed_ = false;
  rejoinToken_.clear();
  rejoinGraceMs_ = 0;
  masterRequests_.clear();
  if (!queueRunning_) queueRunning_ = true;
  // A client that still has its actor number is connected and may join again.
  state_ = localActor_ ? ClientState::ConnectedToMaster : ClientState::Disconnected;
  // Told last, when the room is gone and the state is set, so a listener can create or join the
  // next room from here.
  Notify([](ClientListener& l) { l.OnLeftRoom(); });
}

// The quiet counterpart of LeaveRoomLocally: no listener is told, the objects stay in the scene
// unbound, and unread messages are thrown away. The rejoin token and its grace time are kept,
// which LeaveRoomLocally clears.
void Client::ForgetRoomLocally() {
  for (auto& [id, v] : views_)
    if (v) v->Unbind();
  views_.clear();
  room_.reset();
  resumed_ = false;
  masterRequests_.clear();
  inbound_.clear();
  queueRunning_ = true;
  state_ = localActor_ ? ClientState::ConnectedToMaster : ClientState::Disconnected;
}

// Applies one message to the client's state and then tells the listeners. The result is false when
// a scene load has stopped the queue, which can happen after JoinedRoom and SceneLoadRequested.
bool Client::Handle(const protocol::Message& message) {
  return std::visit(
      Overloaded{
          [&](const protocol::Welcome& m) {
            OnWelcome(m);
            return true;
          },
          [&](const protocol::Pong& m) {
            int64_t now = LocalMillis();
            // Subtracted as unsigned 32-bit numbers, which gives the right span even if the clock
            // wrapped between sending and answer.
            int32_t rtt = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(m.clientTime));
            // Assumes the answer took half the round trip. Sent at 1000, received at 1100 with
            // server time 5000: the trip is 100 and the offset 5000 + 50 - 1100 = 3950, so
            // ServerTimestamp now gives 5050. Negative trips and those of a minute or more leave
            // the offset unchanged.
            if (rtt >= 0 && rtt < 60000) clockOffset_ = static_cast<int64_t>(static_cast<uint32_t>(m.serverTime)) + rtt / 2 - now;
            return true;
          },
          [&](const protocol::LobbyStats& m) {
            lobby_ = {m.playersOnMaster, m.playersInRooms, m.rooms};
            Notify([&](ClientListener& l) { l.OnLobbyStatisticsUpdate(lobby_); });
            return true;
          },
          [&](const protocol::OperationFailed& m) {
            OnOperationFailed(m);
            return true;
          },
          [&](const protocol::JoinedRoom& m) { return OnJoinedRoom(m); },
          [&](const protocol::LeftRoom&) {
            if (room_) LeaveRoomLocally();
            return true;
          },
          [&](const protocol::PlayerEntered& m) {
            if (!room_) return true;
            Player p{m.player.actor, m.player.nickName, m.player.properties, m.player.actor == localActor_, m.player.isBot};
            room_->players[p.actorNumber] = p;
            Notify([&](ClientListener& l) { l.OnPlayerEnteredRoom(p); });
            return true;
          },
          [&](const protocol::PlayerLeft& m) {
            OnPlayerLeft(m.actor);
            return true;
          },
          [&](const protocol::RoomPropertiesChanged& m) {
            if (!room_) return true;
            if (m.sender != room_->masterClientId) {  // the service lets only the master write them
              Log::Warning("room properties not from the master dropped");
              return true;
            }
            room_->customProperties.Merge(m.properties);
            Notify([&](ClientListener& l) { l.OnRoomPropertiesUpdate(m.properties); });
            return true;
          },
          [&](const protocol::RoomFlagsChanged& m) {
            if (!room_) return true;
            if (m.sender != room_->masterClientId) {
              Log::Warning("room flags not from the master dropped");
              return true;
            }
            room_->isOpen = m.isOpen;
            room_->isVisible = m.isVisible;
            return true;
          },
          [&](const protocol::PlayerPropertiesChanged& m) {
            if (!room_) return true;
            auto it = room_->players.find(m.actor);
            if (it == room_->players.end()) return true;
            it->second.customProperties.Merge(m.properties);
            // The client's own set follows as well, so a change confirmed by the service is not
            // lost when the properties are sent on a later connection.
            if (m.actor == localActor_) localProperties_.Merge(m.properties);
            // Listeners get a copy, because one of them may leave the room and so destroy the
            // entry.
            Player copy = it->second;
            Notify([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(copy, m.properties); });
            return true;
          },
          [&](const protocol::EventReceived& m) {
            OnEventReceived(m);
            return true;
          },
          [&](const protocol::ObjectInstantiated& m) {
            OnObjectInstantiated(m);
            return true;
          },
          [&](const protocol::ObjectDestroyed& m) {
            OnObjectDestroyed(m.viewId);
            return true;
          },
          [&](const protocol::RpcReceived& m) {
            OnRpcReceived(m);
            return true;
          },
          [&](const protocol::StateReceived& m) {
            OnStateReceived(m);
            return true;
          },
          [&](const protocol::SceneLoadRequested& m) {
            if (!room_ || m.sender != room_->masterClientId) return true;  // only the master loads for the room
            return OnSceneLoadRequested(m.sceneName, m.sceneLoadId);
          },
          [&](const protocol::SeatTaken& m) {
            if (!room_) return true;
            if (const Player* p = room_->GetPlayer(m.actor)) {
              Player copy = *p;
              Notify([&](ClientListener& l) { l.OnSeatTaken(copy, m.byBot); });
            }
            return true;
          },
          [&](const protocol::SeatHeldAnswer& m) {
            const SeatHeld answer{m.roomName, m.held};
            Notify([&](ClientListener& l) { l.OnSeatHeld(answer); });
            return true;
          },
          [&](const protocol::Redirect& m) {
            OnRedirect(m);
            return true;
          },
          [&](const protocol::BotsWanted& m) {
            Notify([&](ClientListener& l) { l.OnBotsWanted(m); });
            return true;
          },
          [&](const protocol::MasterChanged& m) {
            if (!room_) return true;
            // Taken over even if the new master is not in the list; the listeners are told only
            // when there is a player to name.
            room_->masterClientId = m.masterActor;
            if (const Player* p = room_->GetPlayer(m.masterActor)) {
              Player copy = *p;
              Notify([&](ClientListener& l) { l.OnMasterClientSwitched(copy); });
            }
            return true;
          },
          [&](const auto&) {
            Log::Warning(std::string("unexpected message from the room service: ") +
                         protocol::MessageName(static_cast<protocol::MessageCode>(protocol::CodeOf(message))));
            return true;
          },
      },
      message);
}

void Client::OnWelcome(const protocol::Welcome& m) {
  localActor_ = m.actor;
  lastDisconnectCause_ = DisconnectCause::None;
  // A first estimate that ignores the travel time, so that ServerTimestamp is usable at once. Each
  // accepted Pong replaces it with a better one.
  clockOffset_ = static_cast<int64_t>(static_cast<uint32_t>(m.serverTime)) - LocalMillis();
  state_ = ClientState::ConnectedToMaster;
  // The bot mark belongs to the service's seat in a room, not to the client.
  localProperties_.Erase(protocol::BOT_PROPERTY);
  // Sent ahead of EnterRedirected below, so the properties are already with the new node when the
  // room is entered there.
  if (!localProperties_.Empty()) Transmit(protocol::SetPlayerProperties{localActor_, localProperties_}, true);
  if (redirected_) {
    // The room's node: the operation goes on there, and the game sees its usual answer.
    const RoomOperation& op = *redirected_;
    // OnConnected and OnConnectedToMaster are skipped on this path: for the game the operation is
    // still under way, and it waits for the room's answer.
    state_ = ClientState::Joining;
    if (!Transmit(protocol::EnterRedirected{op.request, op.name, op.options.maxPlayers, op.options.isOpen,
                                            op.options.isVisible, op.options.customRoomProperties,
                                            op.options.customRoomPropertiesForLobby},
                  true)) {
      // Copied first, since op refers into redirected_ and the reset ends its life.
      const uint8_t request = op.request;
      redirected_.reset();
      state_ = ClientState::ConnectedToMaster;
      NotifyRoomOperationFailed(request, static_cast<int16_t>(protocol::ReturnCode::NodeUnreachable),
                                "the room's node cannot be reached");
    }
    return;
  }
  Notify([](ClientListener& l) { l.OnConnected(); });
  Notify([](ClientListener& l) { l.OnConnectedToMaster(); });
}

void Client::OnRedirect(const protocol::Redirect& m) {
  // Only the answer to the room operation on its way, once.
  if (state_ != ClientState::Joining || !sentOperation_ || sentOperation_->request != m.request || redirected_ ||
      m.port <= 0 || m.port > 65535) {
    Log::Warning("unexpected redirect from the room service dropped");
    return;
  }
  // From here a set redirected_ marks the move to another node. OnWelcome continues the operation
  // from it, HandleDisconnected reports it as failed, and OnJoinedRoom or OnOperationFailed ends
  // it. While it is set, a further redirect is dropped.
  redirected_ = *sentOperation_;
  // The service's name replaces the requested one, which a random join did not have.
  redirected_->name = m.roomName;
  Log::Info("the room is on the room node " + m.host + ":" + std::to_string(m.port));
  // The number belonged to the node being left; the Welcome of the next one brings a new number.
  localActor_ = 0;
  if (!SwitchNode(m.host, static_cast<uint16_t>(m.port))) {
    const uint8_t request = redirected_->request;
    redirected_.reset();
    state_ = ClientState::ConnectedToMaster;
    NotifyRoomOperationFailed(request, static_cast<int16_t>(protocol::ReturnCode::NodeUnreachable),
                              "the room's node cannot be reached");
  }
}

// Picks the callback that fits the original request, so the game cannot tell a failed move between
// nodes from a plain refusal. Joining by name and joining or creating both end in
// OnJoinRoomFailed.
void Client::NotifyRoomOperationFailed(uint8_t request, int16_t code, const std::string& message) {
  switch (static_cast<protocol::MessageCode>(request)) {
    case protocol::MessageCode::CreateRoom: Notify([&](ClientListener& l) { l.OnCreateRoomFailed(code, message); }); return;
    case protocol::MessageCode::JoinRandomRoom: Notify([&](ClientListener& l) { l.OnJoinRandomFailed(code, message); }); return;
    default: Notify([&](ClientListener& l) { l.OnJoinRoomFailed(code, message); }); return;
  }
}

void Client::OnOperationFailed(const protocol::OperationFailed& m) {
  using protocol::MessageCode;
  // The operation has had its answer, so a later disconnect must not report it as failed once
  // more.
  redirected_.reset();
  const auto code = static_cast<int16_t>(m.returnCode);
  const auto request = static_cast<MessageCode>(m.request);
  auto backToMaster = [&] {
    // Acts on Joining alone: a failure that arrives in any other state does not pull the client
    // out of it.
    if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
  };
  switch (request) {
    case MessageCode::CreateRoom:
      backToMaster();
      Notify([&](ClientListener& l) { l.OnCreateRoomFailed(code, m.message); });
      return;
    case MessageCode::SpectateRoom:
      spectating_ = false;
      backToMaster();
      Notify([&](ClientListener& l) { l.OnJoinRoomFailed(code, m.message); });
      return;
    case MessageCode::JoinRoom:
    case MessageCode::RejoinRoom:
    case MessageCode::JoinOrCreateRoom:
    case MessageCode::JoinAsBot:
      backToMaster();
      Notify([&](ClientListener& l) { l.OnJoinRoomFailed(code, m.message); });
      return;
    case MessageCode::JoinRandomRoom:
      backToMaster();
      Notify([&](ClientListener& l) { l.OnJoinRandomFailed(code, m.message); });
      return;
    // Refused at the very start, so there is no session to return to and the transport is closed.
    // A version mismatch keeps its own cause, so the game can tell it from other refusals.
    case MessageCode::Hello:
      Log::Error("the room service refused the connection: " + m.message);
      CloseTransport(m.returnCode == protocol::ReturnCode::BadVersion ? DisconnectCause::BadVersion
                                                                       : DisconnectCause::DisconnectByServerLogic);
      return;
    // Requests outside joining, such as changing a property, leave the state as it is and are
    // reported as text through OnErrorInfo.
    default: {
      std::string what = std::string("the room service refused ") + protocol::MessageName(request) + ": " + m.message;
      Log::Warning(what);
      Notify([&](ClientListener& l) { l.OnErrorInfo(what); });
      return;
    }
  }
}

bool Client::OnJoinedRoom(const protocol::JoinedRoom& m) {
  redirected_.reset();
  sentOperation_.reset();
  // Filled aside and moved into room_ when complete, so room_ does not hold half a room at any
  // point.
  Room room;
  room.name = m.roomName;
  room.maxPlayers = m.maxPlayers;
  room.isOpen = m.isOpen;
  room.isVisible = m.isVisible;
  room.customProperties = m.properties;
  room.propertiesListedInLobby = m.lobbyProperties;
  room.masterClientId = m.masterActor;
  // A seat taken over: this connection plays as the seat's actor, under the seat's name.
  if (m.localActor != 0) localActor_ = m.localActor;
  resumed_ = m.resumed;
  rejoinToken_ = m.rejoinToken;
  rejoinGraceMs_ = m.rejoinGraceMs;
  // A resumed seat brings its own name. This depends on localActor_ having been set to the seat's
  // number above.
  for (const protocol::PlayerInfo& p : m.players)
    if (m.resumed && p.actor == localActor_) nickName_ = p.nickName;
  for (const protocol::PlayerInfo& p : m.players)
    room.players[p.actor] = Player{p.actor, p.nickName, p.properties, p.actor == localActor_, p.isBot};
  // The room's record of this player replaces the local set, so a resumed seat carries on with the
  // properties it had.
  if (const Player* me = room.GetPlayer(localActor_)) localProperties_ = me->customProperties;
  room_ = std::move(room);
  state_ = ClientState::Joined;
  // Numbering starts over with each room; AllocateViewId steps past ids already held by live
  // views, such as objects that came with a resumed seat.
  nextViewNumber_ = 1;
  if (m.created) Notify([](ClientListener& l) { l.OnCreatedRoom(); });
  Notify([](ClientListener& l) { l.OnJoinedRoom(); });
  // Read and cleared together, so a requested reload counts for one join.
  const bool reload = std::exchange(reloadSceneOnJoin, false);
  // The listeners have just run and may have dropped the room, hence the new test of room_. A
  // scene that is already loaded is not loaded again unless a reload was asked for.
  if (room_ && automaticallySyncScene && !m.sceneName.empty() && (reload || m.sceneName != engine_.scene().name()))
    HoldForSceneLoad(m.sceneName);
  return queueRunning_;
}

void Client::OnPlayerLeft(int32_t actor) {
  if (!room_) return;
  auto it = room_->players.find(actor);
  if (it == room_->players.end()) return;
  Player copy = it->second;
  // Told while the player is still in the list, so a listener can look at the room as it was.
  Notify([&](ClientListener& l) { l.OnPlayerLeftRoom(copy); });
  // The callback may have ended the room or changed the list, so the room is tested again and the
  // entry is erased by number instead of through the old iterator.
  if (room_) room_->players.erase(actor);
}

bool Client::MadeOverTheNetwork(const std::string& templatePath) {
  // Another player may name only a template that carries its own network view (tanks, say):
  // any other path (a scene, a menu, a file elsewhere) would make here what nobody meant to
  // share.
  auto found = engine_.resources().TryLoadTemplate(templatePath);
  if (!found || found->roots.empty()) return false;
  const engine::ComponentType* view = engine::ComponentType::Find(typeid(NetworkView));
  // Looks at the root's own components alone; a view on a child does not count. This agrees with
  // BindIfSpawning, which binds only a view without a parent.
  for (const engine::ComponentTemplate& c : found->root().components)
    if (c.type && c.type == view) return true;
  return false;
}

void Client::OnEventReceived(const protocol::EventReceived& m) {
  if (!room_) return;
  if (m.code == TEAM_ASSIGN_EVENT_CODE) {
    // Only the master assigns another player's properties, and each player sets its own.
    const protocol::Table* t = m.payload.As<protocol::Table>();
    const protocol::Value* actor = t ? t->Find("actor") : nullptr;
    const protocol::Value* properties = t ? t->Find("properties") : nullptr;
    // Both fields must be present and of the expected type, because the code below reads them
    // without testing again.
    if (m.sender != room_->masterClientId || !actor || !properties || !actor->Is<int32_t>() ||
        !properties->Is<protocol::Table>()) {
      Log::Warning("property assignment not from the master dropped");
      return;
    }
    // Every receiver notes the request, not just the player it names, so TakeMasterRequest can
    // later recognise the resulting change as the master's wish.
    RememberMasterRequest(*actor->As<int32_t>(), *properties->As<protocol::Table>());
    // Only the named player applies the assignment, and its own SetLocalPlayerProperties then
    // sends the change to the service.
    if (*actor->As<int32_t>() == localActor_) SetLocalPlayerProperties(*properties->As<protocol::Table>());
    return;
  }
  EventData data{m.code, m.sender, m.payload};
  Notify([&](ClientListener& l) { l.OnEvent(data); });
}

void Client::OnObjectInstantiated(const protocol::ObjectInstantiated& m) {
  if (!room_) return;
  if (FindView(m.viewId)) return;  // our own object coming back, or a repeat
  // Ours, already destroyed here; but a seat taken over takes the seat's objects as its own.
  if (m.owner == localActor_ && !resumed_) return;
  if (!MadeOverTheNetwork(m.templateName)) {
    Log::Warning("networked object \"" + m.templateName + "\" (view " + std::to_string(m.viewId) +
                 ") refused: its template is not one that is made over the network");
    return;
  }
  if (!Spawn(m.templateName, {m.position.x, m.position.y, m.position.z}, m.rotation.z, m.viewId, m.owner, m.data))
    Log::Warning("networked object \"" + m.templateName + "\" (view " + std::to_string(m.viewId) +
                 ") could not be created");
}

void Client::OnObjectDestroyed(int32_t viewId) {
  NetworkView* view = FindView(viewId);
  // An unknown id is normal here, for instance when this client has already removed the object
  // itself.
  if (!view) return;
  // Entry and binding go first, as in Destroy, so removing an object this client owns does not
  // send a Destroy back to the service.
  views_.erase(viewId);
  view->Unbind();
  engine_.scene().Destroy(&view->gameObject());
}

}  // namespace mp
