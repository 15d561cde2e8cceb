#pragma once
// A component of the test templates: registers remote calls on its object's network view
// and records what reached it.

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/multiplayer/NetworkView.h"

struct ProbeCall {
  std::string method;
  std::string text;
  int32_t number = 0;
  int32_t sender = 0;
  int32_t sentTimestamp = 0;
};

class CallProbe : public engine::Component {
 public:
  std::vector<ProbeCall> calls;
  bool awakeSawMine = false;
  bool awakeSawView = false;
  // State stream: the owner sends streamOut each update, the others keep what came.
  std::vector<protocol::Value> streamOut;
  std::vector<std::vector<protocol::Value>> streamIn;
  int32_t streamSender = 0;

  void Awake() override;
  mp::NetworkView* view() const { return gameObject().GetComponent<mp::NetworkView>(); }
};
