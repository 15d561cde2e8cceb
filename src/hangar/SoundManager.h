#pragma once
// Applies the device's stored levels when a scene starts: the music level (the game's volume
// is music / 100) and the transparency of the on-screen controls, both published on the
// engine's MenuStreams for the settings panel and the battle screen to follow.

#include "platform/engine/Component.h"

class SoundManager : public engine::Component {
public:
    void Start() override;
};
