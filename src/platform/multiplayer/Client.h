#pragma once
// The client of the realtime room service, as the game sees it. Two implementations:
// OnlineClient (ENet, against rooms::RoomServer) and OfflineClient (no server: the local
// client is the master of a room of one). The game code never needs to know which one runs.
//
// The client joins the engine's frame as an EngineSystem: at the start of each frame it
// receives what the transport brought and delivers every callback (main thread only); at
// the end of each frame it sends the state streams of owned views at `serializationRate`.
// Operations never call back from inside themselves: their outcomes arrive as callbacks in
// a later frame (a remote call to All or to the master on the master runs at once, as its
// own effects must be visible to the caller).
//
// Scene loads: while a scene the room asked for (LoadLevel on the master, or the room's
// scene for a joiner with automaticallySyncScene) is loading, received messages are held and
// released once the new scene has been built, so its objects exist before their calls and
// states arrive.
//
// Both sides speak protocol/ messages: the shared part here handles every message the
// service sends; an implementation supplies the transport (Transmit / ReceiveInto).

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/multiplayer/ClientListener.h"
#include "platform/multiplayer/ClientTypes.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/Room.h"
#include "protocol/Messages.h"

namespace mp {

class NetworkView;

enum class ClientState {
  Disconnected,
  Connecting,
  ConnectedToMaster,  // connected, in no room
  Joining,            // a room operation is on its way
  Joined,
  Leaving,
};

class Client : public engine::EngineSystem {
 public:
  // Joins engine's frame; leaves it on destruction.
  explicit Client(engine::Engine& engine);
  ~Client() override;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Makes this the client its engine's game plays through, where the engine has several (the
  // application switching from the offline client to an online one). Undone by destruction.
  void MakeCurrent();
  // The client of this engine (each client joins its engine's frame): the one made current,
  // else the first attached; what a game reaches its room through, so several games in one
  // process each use their own. Null without one.
  static Client* Of(engine::Engine& engine);

  engine::Engine& engine() const { return engine_; }
  // For engine::Handle<Client>: callback targets that may outlive the client hold one.
  engine::LifeToken& Life() { return life_; }
  virtual bool IsOffline() const = 0;

  // ---- connection ----
  // Starts connecting; OnConnected + OnConnectedToMaster (or OnDisconnected) follow.
  virtual bool ConnectUsingSettings(const ConnectSettings& settings) = 0;
  // Connects again with the settings of the last connection (after a drop).
  bool Reconnect() {
    const ConnectSettings last = settings_;
    return ConnectUsingSettings(last);
  }
  // Ends the connection; OnLeftRoom (when in a room) and OnDisconnected follow.
  void Disconnect() { CloseTransport(DisconnectCause::DisconnectByClientLogic); }
  ClientState State() const { return state_; }
  bool IsConnected() const { return state_ != ClientState::Disconnected && state_ != ClientState::Connecting; }
  // Connected and not in the middle of a room operation.
  bool IsConnectedAndReady() const {
    return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joined;
  }
  const std::string& NickName() const { return nickName_; }
  // Sent with the next connection; the name others see.
  void SetNickName(std::string name) { nickName_ = std::move(name); }
  const LobbyStatistics& Lobby() const { return lobby_; }
  int CountOfPlayers() const { return lobby_.playersOnMaster + lobby_.playersInRooms; }
  int CountOfRooms() const { return lobby_.rooms; }
  void RequestLobbyStatistics();

  // ---- rooms (false: refused at once, no callback) ----
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
  // A random open, visible room whose lobby properties equal every expected one; maxPlayers
  // 0 accepts any size. OnJoinRandomFailed when none matches.
  bool JoinRandomRoom(const protocol::Table& expectedProperties, uint8_t maxPlayers = 0);
  bool LeaveRoom();
  // Watches the room: everything its players see arrives here too, but the players never hear
  // of this client, which may only chat and leave (OnJoinedRoom / OnJoinRoomFailed as a join).
  bool SpectateRoom(const std::string& name);
  // Master only, once a room: the battle's pay by player name, an IntArray {silver, won 0/1};
  // the service pays them to the players' accounts (an offline room pays nobody).
  bool ReportBattle(const protocol::Table& results);
  bool IsSpectator() const { return spectating_; }
  // Back into the seat the service holds for this player in the room after a drop (the same
  // tank, side and reward): OnJoinedRoom, or OnJoinRoomFailed when no seat of this player's
  // is held there (token: RejoinToken() of that room; a service with room tickets knows the
  // player by its ticket).
  bool RejoinRoom(const std::string& name, const std::string& token);
  // The room's proof of this player's seat and how long the service holds the seat after a
  // drop (0: it does not); empty outside a room.
  const std::string& RejoinToken() const { return rejoinToken_; }
  // Connected, in no room: asks whether the service still holds this player's seat in the
  // room (token: the seat's RejoinToken()); OnSeatHeld follows. Nothing changes on the service.
  bool AskSeatHeld(const std::string& name, const std::string& token);
  int32_t RejoinGraceMs() const { return rejoinGraceMs_; }
  // This connection took over a seat in the running battle (a rejoin, a stand-in bot): the
  // seat's objects are this client's own, and the scene's first round goes on without a spawn.
  // Cleared by the room's next scene load.
  bool IsResumedSeat() const { return resumed_; }
  // Why the last connection ended (already set while OnLeftRoom runs for it).
  DisconnectCause LastDisconnectCause() const { return lastDisconnectCause_; }
  bool InRoom() const { return room_.has_value(); }
  const Room* CurrentRoom() const { return room_ ? &*room_ : nullptr; }
  // Master only (the room's creator sets the first ones with the room): merged into the
  // room's properties (null removes a key); OnRoomPropertiesUpdate follows.
  bool SetRoomProperties(const protocol::Table& properties);
  // Master only.
  bool SetRoomFlags(bool isOpen, bool isVisible);

  // ---- players ----
  int32_t LocalActor() const { return localActor_; }
  const Player* LocalPlayer() const;
  const Player* GetPlayer(int32_t actor) const;
  // Players of the room ordered by actor number; empty outside a room.
  std::vector<const Player*> PlayerList() const;
  std::vector<const Player*> PlayerListOthers() const;
  // The local player's properties (merged; null removes). Outside a room they are kept and
  // carried into the next room.
  bool SetLocalPlayerProperties(const protocol::Table& properties);
  const protocol::Table& LocalPlayerProperties() const { return localProperties_; }
  // Sets a player's team ("team" property). The local player sets its own; the master sets
  // another player's by asking that player's client, which alone may change its properties.
  bool SetTeamOf(int32_t actor, uint8_t team);
  // Master only, for another player: merges `properties` into that player's properties (its
  // team, the reward of its hit). The service lets a client change only its own properties,
  // so the master asks the player's client, which checks the request came from the master.
  bool SetPlayerPropertiesOf(int32_t actor, const protocol::Table& properties);
  // True, once, when the master asked `actor` to set `key` to `value` (every client sees the
  // master's requests): a player's change of a property only the master may ask for is
  // checked against this. The last MAX_MASTER_REQUESTS requests are kept.
  bool TakeMasterRequest(int32_t actor, std::string_view key, const protocol::Value& value);
  static constexpr size_t MAX_MASTER_REQUESTS = 64;
  bool IsMasterClient() const;
  const Player* MasterClient() const;
  // Master only: hands the master role to another player of the room.
  bool SetMasterClient(const Player& player);
  // Master only: disconnects another player of the room (the service checks it too).
  bool CloseConnection(const Player& player);

  // ---- bots ----
  // Master only: asks the service to fill the room's empty places with `count` bots whose
  // tanks have one of `levels`. Nothing comes back: the bots enter as players do.
  bool RequestBots(uint8_t count, const std::string& bracket, std::vector<int32_t> levels = {});
  // This client hosts bots (token: the service's bot-host token); OnBotsWanted follows.
  bool OfferBotHost(const std::string& token);
  // Connected, in no room: enters the room a bot ticket names, as a bot.
  bool JoinAsBot(const std::string& ticket);

  // ---- events ----
  bool RaiseEvent(uint8_t code, const protocol::Value& payload, RaiseEventOptions options = {});

  // ---- networked objects ----
  // Instantiates the template (resource path) here and on every client of the room (later
  // joiners too), with a NetworkView owned by the local player. Null outside a room or when
  // the template is missing.
  engine::GameObject* Instantiate(const std::string& templatePath, engine::Vector3 position, float rotation,
                                  protocol::ValueArray data = {});
  // Destroys a networked object everywhere (owner or master only).
  bool Destroy(engine::GameObject& object);
  // Forgets the object's network identity here only; the object stays (a wreck of a player
  // who left).
  void LocalCleanView(NetworkView& view);
  NetworkView* FindView(int32_t viewId) const;

  // ---- scenes ----
  // When set, the client loads the scene the room's master loads (and a joiner the room's
  // current scene).
  bool automaticallySyncScene = false;
  // Once: the next room joined loads its scene even when it is the one shown (a battle going
  // back into its seat from its own screen starts its scene afresh).
  bool reloadSceneOnJoin = false;
  // When set, a dropped connection (not a room left on purpose) leaves the room's objects in
  // the scene, without their network identity, for the game to show while it goes back into
  // the room: they go with the next scene load (the room's scene loaded afresh on the way
  // back, or whatever the game loads when it gives up).
  bool keepObjectsOnDrop = false;
  // The master loads the scene here and for the whole room. In a synced room a non-master
  // leaves it to the master (and logs); outside a room the scene loads locally.
  void LoadLevel(const std::string& sceneName);
  bool IsMessageQueueRunning() const { return queueRunning_; }

  // ---- clock and link quality ----
  // The service clock in milliseconds (wraps around in 49 days as an unsigned count).
  int32_t ServerTimestamp() const;
  // The service clock in seconds.
  double Time() const { return static_cast<uint32_t>(ServerTimestamp()) / 1000.0; }
  // Smoothed round trip, milliseconds.
  virtual int RoundTripTime() const = 0;
  // The transport's timestamp (ms, its own clock) of the last datagram it received.
  virtual int64_t LastReceiveTimestamp() const = 0;
  virtual uint32_t PingIntervalMs() const = 0;

  // State streams per second of every owned view.
  int serializationRate = 10;

  // ---- callbacks ----
  void AddCallbackTarget(ClientListener* target);
  void RemoveCallbackTarget(ClientListener* target);

  // ---- engine hooks ----
  void BeginFrame(engine::Engine&) override;
  void EndFrame(engine::Engine&) override;
  void OnSceneLoaded(engine::Engine&, engine::Scene&) override;

  // Receives and delivers now (tests and tools; the frame hook does the same).
  void Service();

  // Views call these (NetworkView.cpp).
  void SendRpc(NetworkView& view, const std::string& method, RpcTarget target, protocol::ValueArray args);
  void OnViewDestroyed(NetworkView& view);
  // A view awakening inside Instantiate takes its id and owner before the other components
  // of its object awake, so their Awake already sees IsMine() right.
  static void BindIfSpawning(NetworkView& view);

  // The event code the client uses for the master's property assignments (never delivered to
  // listeners).
  static constexpr uint8_t TEAM_ASSIGN_EVENT_CODE = 250;

 protected:
  struct Inbound {
    enum class Kind { Message, Connected, Disconnected } kind = Kind::Message;
    protocol::Message message;
    DisconnectCause cause = DisconnectCause::None;
  };

  // Hands a message to the service. False when it cannot be sent.
  virtual bool Transmit(const protocol::Message& message, bool reliable) = 0;
  // Moves what arrived into the inbound queue.
  virtual void ReceiveInto(std::deque<Inbound>& queue) = 0;
  // Closes the connection and queues the Disconnected notice with cause.
  virtual void CloseTransport(DisconnectCause cause) = 0;
  // Pushes out what Transmit queued.
  virtual void Flush() {}
  // Follows a lobby's Redirect: closes the connection without a notice and connects to the
  // room node at host:port (Hello follows as on any connection; a failure to reach it queues
  // the Disconnected notice). False when this client cannot.
  virtual bool SwitchNode(const std::string& /*host*/, uint16_t /*port*/) { return false; }

  // Forgets the room and its objects here, with no callback and no word to the service (a
  // recording played over from its start): the objects go with the next scene load.
  void ForgetRoomLocally();
  // Loads the scene afresh for the room, holding what arrives until it is built.
  void LoadSceneForRoom(const std::string& sceneName) { HoldForSceneLoad(sceneName); }
  void SetState(ClientState s) { state_ = s; }
  void Enqueue(Inbound inbound) { inbound_.push_back(std::move(inbound)); }
  void ResetSession();
  int64_t LocalMillis() const { return engine_.UnixMillis(); }
  // Service clock = local ms + offset.
  void SetClockOffset(int64_t offset) { clockOffset_ = offset; }
  ConnectSettings settings_;

 private:
  void Dispatch();
  // False: stop dispatching (the queue is held for a scene load).
  bool Handle(const protocol::Message& message);
  void HandleDisconnected(DisconnectCause cause);
  void OnWelcome(const protocol::Welcome& m);
  void OnRedirect(const protocol::Redirect& m);
  // The failure callback of a room operation by its request code.
  void NotifyRoomOperationFailed(uint8_t request, int16_t code, const std::string& message);
  void OnOperationFailed(const protocol::OperationFailed& m);
  bool OnJoinedRoom(const protocol::JoinedRoom& m);
  void OnLeftRoomMessage();
  void OnPlayerLeft(int32_t actor);
  void OnEventReceived(const protocol::EventReceived& m);
  void OnObjectInstantiated(const protocol::ObjectInstantiated& m);
  void OnObjectDestroyed(int32_t viewId);
  void OnRpcReceived(const protocol::RpcReceived& m);
  void OnStateReceived(const protocol::StateReceived& m);
  bool OnSceneLoadRequested(const std::string& sceneName, int32_t loadId);
  // keepObjects: the room's objects stay in the scene, unbound (keepObjectsOnDrop).
  void LeaveRoomLocally(bool keepObjects = false);
  void SendStreams();
  engine::GameObject* Spawn(const std::string& templatePath, engine::Vector3 position, float rotation,
                            int32_t viewId, int32_t owner, const protocol::ValueArray& data);
  void HoldForSceneLoad(const std::string& sceneName);
  int32_t AllocateViewId();
  MessageInfo InfoFor(int32_t sender, int32_t timestamp, NetworkView* view) const;

  template <class F>
  void Notify(F&& f) {
    // A copy: a callback may add or remove targets.
    std::vector<ClientListener*> targets = listeners_;
    for (ClientListener* t : targets)
      if (std::find(listeners_.begin(), listeners_.end(), t) != listeners_.end()) f(*t);
  }

  engine::Engine& engine_;
  ClientState state_ = ClientState::Disconnected;
  std::string nickName_;
  int32_t localActor_ = 0;
  protocol::Table localProperties_;
  struct MasterRequest {
    int32_t actor = 0;
    protocol::Table properties;
  };
  void RememberMasterRequest(int32_t actor, const protocol::Table& properties);
  bool MadeOverTheNetwork(const std::string& templatePath);
  std::deque<MasterRequest> masterRequests_;
  LobbyStatistics lobby_;
  std::optional<Room> room_;
  bool spectating_ = false;  // asked to watch, or watching, the room
  bool resumed_ = false;
  DisconnectCause lastDisconnectCause_ = DisconnectCause::None;
  std::string rejoinToken_;
  int32_t rejoinGraceMs_ = 0;
  std::map<int32_t, engine::Handle<NetworkView>> views_;
  std::vector<ClientListener*> listeners_;
  std::deque<Inbound> inbound_;
  bool queueRunning_ = true;
  bool dispatching_ = false;
  // Views destroyed while a network-driven scene load unloads the old scene: the service
  // already forgot the room's objects, so no Destroy is sent for them.
  bool unloadingForNetwork_ = false;
  std::string heldScene_;
  std::vector<uint8_t> checkBuffer_;  // encodings checked before they are kept
  // The room operation on its way (what a Redirect repeats on the room's node) and, while a
  // redirect is followed, the operation to send there once the node welcomes this client.
  struct RoomOperation {
    uint8_t request = 0;
    std::string name;
    RoomOptions options;
  };
  std::optional<RoomOperation> sentOperation_;
  std::optional<RoomOperation> redirected_;
  int32_t nextViewNumber_ = 1;
  int64_t clockOffset_ = 0;
  double streamAccumulator_ = 0;
  engine::LifeToken life_;
};

}  // namespace mp
