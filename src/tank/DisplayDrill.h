#pragma once
// A few scripted seconds on the training map that bring up everything a tank shows, for
// screenshots and for a person checking the picture: the player's tank drives and turns
// (dust, exhaust, track marks), an allied tank with a clip gun fires (reload countdown, clip
// counter, marker), the player fires, one target takes a hit (rising damage text) and the
// other loses a track (repair countdown).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class TankController;

class DisplayDrill : public engine::Component {
public:
    std::string allyTank = "AMX_40";
    float fireAt = 0.4f, hitAt = 1.6f, trackAt = 1.0f;
    int damage = 120;

    void Start() override;
    void Update() override;

private:
    engine::Handle<TankController> ally_;
    float elapsed_ = 0;
    bool fired_ = false, hit_ = false, tracked_ = false;
};
