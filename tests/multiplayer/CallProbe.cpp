/*
 * Records what reaches a networked object, for tests to read back. Awake hooks two remote calls
 * and a state stream onto the object's view, and their handlers append to public vectors that the
 * tests compare.
 */
#include "CallProbe.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"

TANKS_COMPONENT(CallProbe) {}

void CallProbe::Awake() {
  mp::NetworkView* v = view();
  if (!v) return;
  // Sampled during Awake, to show whether id and owner were set before it ran.
  awakeSawView = v->viewID != 0;
  awakeSawMine = v->IsMine();
  v->RegisterRpc<std::string, int32_t>(*this, "Note",
                                       [this](const std::string& text, int32_t n, const mp::MessageInfo& info) {
                                         calls.push_back({"Note", text, n, info.senderActor, info.sentServerTimestamp});
                                       });
  v->AddStreamHandler(*this, [this](mp::Stream& stream, const mp::MessageInfo& info) {
    if (stream.IsWriting()) {
      for (auto& item : streamOut) stream.SendNext(item);
      return;
    }
    std::vector<protocol::Value> got;
    while (stream.HasMore()) got.push_back(stream.ReceiveNext());
    // One entry per update received, so the size counts updates.
    streamIn.push_back(got);
    streamSender = info.senderActor;
  });
  v->RegisterRpc<>(*this, "Ping", [this](const mp::MessageInfo& info) {
    calls.push_back({"Ping", "", 0, info.senderActor, info.sentServerTimestamp});
  });
}
