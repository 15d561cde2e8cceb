#pragma once
// The network identity of a networked object: its view id (unique in the room), its owner
// (the actor who instantiated it), remote calls by name and the state stream.
//
// Components of the object register call handlers by name (RegisterRpc) and stream
// handlers (AddStreamHandler), usually in Awake. A handler is tied to the component that
// registered it and is skipped once that component is destroyed (a wreck keeps its object
// but loses its TankController).
//
// RPC(name, target, args...): All runs the call here at once and on every other client;
// Others only remotely; MasterClient here at once when this client is the master, else on
// the master only. Without a client (a view in a unit test) this client counts as the master
// of a room of one. The wire form of a call carries the sender's service time as a trailing
// int32, which the receiver strips into MessageInfo::sentServerTimestamp.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/multiplayer/ClientTypes.h"
#include "platform/multiplayer/RpcArgs.h"
#include "platform/multiplayer/Stream.h"

namespace mp {

class Client;
struct Player;

using StreamHandler = std::function<void(Stream& stream, const MessageInfo& info)>;

class NetworkView : public engine::Component {
 public:
  int32_t viewID = 0;
  int32_t ownerActorNr = 0;
  // Data given to Client::Instantiate, available on every client.
  protocol::ValueArray instantiationData;

  // Owned by the local player (or not networked at all).
  bool IsMine() const;
  const Player* Owner() const;
  Client* client() const { return client_; }

  template <class... A>
  void RPC(const std::string& method, RpcTarget target, A&&... args) {
    RpcValues(method, target, protocol::ValueArray{ToRpcValue(std::forward<A>(args))...});
  }
  void RpcValues(const std::string& method, RpcTarget target, protocol::ValueArray args);

  void RegisterRpc(engine::Component& owner, const std::string& method, RpcHandler handler);
  // Typed form: see RpcArgs.h.
  template <class... A, class F>
  void RegisterRpc(engine::Component& owner, const std::string& method, F fn) {
    RegisterRpc(owner, method, TypedRpc<A...>(method, std::move(fn)));
  }
  bool HasRpc(const std::string& method) const;

  // Called at the client's serialization rate: writing on the owner, reading elsewhere.
  void AddStreamHandler(engine::Component& owner, StreamHandler handler);
  bool HasStreamHandlers() const { return !streamHandlers_.empty(); }

  // The client's side (Client.cpp).
  void Bind(Client* client, int32_t viewId, int32_t owner);
  void Unbind() { client_ = nullptr; }
  // Runs every live handler of method; false (logged) when there is none.
  bool DispatchRpc(const std::string& method, const protocol::ValueArray& args, const MessageInfo& info);
  // Runs the stream handlers over stream.
  void RunStream(Stream& stream, const MessageInfo& info);

  void Awake() override;
  void OnDestroy() override;

 private:
  struct RpcEntry {
    std::string method;
    engine::Handle<engine::Component> owner;
    RpcHandler handler;
  };
  struct StreamEntry {
    engine::Handle<engine::Component> owner;
    StreamHandler handler;
  };
  Client* client_ = nullptr;
  std::vector<RpcEntry> rpcs_;
  std::vector<StreamEntry> streamHandlers_;
};

}  // namespace mp
