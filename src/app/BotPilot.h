#pragma once
// Put into every scene a bot player loads: hands the player's own tank to the computer
// (BotTankInput) once the tank has started with its usual keyboard input.

#include "platform/engine/Component.h"

class BotPilot : public engine::Component {
public:
    float difficulty = 0.5f;

    void Update() override;
};
