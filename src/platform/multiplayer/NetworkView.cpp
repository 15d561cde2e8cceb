/*
 * Keeps one object's tables of named call handlers and stream handlers, and decides where a call
 * goes. With a bound client RpcValues hands the call to SendRpc; without one it goes straight to
 * DispatchRpc, which runs the matching handlers whose components still live. Bind and OnDestroy
 * mark the span in which the client is used.
 */
#include "platform/multiplayer/NetworkView.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"

namespace mp {

TANKS_COMPONENT(NetworkView) {}

bool NetworkView::IsMine() const {
  if (!client_) return true;
  return ownerActorNr == client_->LocalActor();
}

const Player* NetworkView::Owner() const { return client_ ? client_->GetPlayer(ownerActorNr) : nullptr; }

// The client is kept as a bare pointer that the view does not own, so it has to be cleared by
// Unbind before the client goes away.
void NetworkView::Bind(Client* client, int32_t viewId, int32_t owner) {
  client_ = client;
  viewID = viewId;
  ownerActorNr = owner;
}

void NetworkView::RpcValues(const std::string& method, RpcTarget target, protocol::ValueArray args) {
  if (client_) return client_->SendRpc(*this, method, target, std::move(args));
  // Not networked: this client is the master of a room of one.
  if (target == RpcTarget::Others) return;
  // Only the view is set: handlers see MessageInfo's defaults in the other fields.
  MessageInfo info;
  info.view = this;
  DispatchRpc(method, args, info);
}

// Entries add up: a name registered twice runs both handlers, in order of registration.
void NetworkView::RegisterRpc(engine::Component& owner, const std::string& method, RpcHandler handler) {
  rpcs_.push_back({method, engine::Handle<engine::Component>(&owner), std::move(handler)});
}

bool NetworkView::HasRpc(const std::string& method) const {
  for (const RpcEntry& e : rpcs_)
    if (e.method == method && e.owner) return true;
  return false;
}

void NetworkView::AddStreamHandler(engine::Component& owner, StreamHandler handler) {
  streamHandlers_.push_back({engine::Handle<engine::Component>(&owner), std::move(handler)});
}

bool NetworkView::DispatchRpc(const std::string& method, const protocol::ValueArray& args, const MessageInfo& info) {
  // Handlers may register more or destroy their component: walk a snapshot of the indices.
  bool ran = false;
  // With two entries at the start, a third added by the first handler waits for the next call.
  const size_t count = rpcs_.size();
  for (size_t i = 0; i < count && i < rpcs_.size(); ++i) {
    if (rpcs_[i].method != method || !rpcs_[i].owner) continue;
    RpcHandler handler = rpcs_[i].handler;  // a copy: the entry may move while it runs
    handler(args, info);
    ran = true;
  }
  if (!ran) engine::Log::Warning("remote call " + method + " dropped: no handler on view " + std::to_string(viewID));
  return ran;
}

void NetworkView::RunStream(Stream& stream, const MessageInfo& info) {
  const size_t count = streamHandlers_.size();
  for (size_t i = 0; i < count && i < streamHandlers_.size(); ++i) {
    if (!streamHandlers_[i].owner) continue;
    // Copied because a handler that registers another may reallocate the vector under the running
    // function.
    StreamHandler handler = streamHandlers_[i].handler;
    handler(stream, info);
  }
}

void NetworkView::Awake() { Client::BindIfSpawning(*this); }

void NetworkView::OnDestroy() {
  if (client_) client_->OnViewDestroyed(*this);
  client_ = nullptr;
}

}  // namespace mp
