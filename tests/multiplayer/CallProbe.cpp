#include "CallProbe.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"

TANKS_COMPONENT(CallProbe) {}

void CallProbe::Awake() {
  mp::NetworkView* v = view();
  if (!v) return;
  awakeSawView = v->viewID != 0;
  awakeSawMine = v->IsMine();
  v->RegisterRpc<std::string, int32_t>(*this, "Note",
                                       [this](const std::string& text, int32_t n, const mp::MessageInfo& info) {
                                         calls.push_back({"Note", text, n, info.senderActor, info.sentServerTimestamp});
                                       });
  v->RegisterRpc<>(*this, "Ping", [this](const mp::MessageInfo& info) {
    calls.push_back({"Ping", "", 0, info.senderActor, info.sentServerTimestamp});
  });
}
