#pragma once
// The marker over an allied tank: its sprite takes the team colour of the tank it is parented
// to. The tank removes it when it explodes.

#include "platform/engine/Component.h"

class Marker : public engine::Component {
public:
    void Start() override;
};
