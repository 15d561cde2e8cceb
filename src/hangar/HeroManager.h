#pragma once
// The hero way's way to the hangar: tank rewards are bought and sold through it.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class HangarManager;
class HeroWay;

class HeroManager : public engine::Component {
public:
    engine::Handle<::HeroWay> HeroWay;
    engine::Handle<HangarManager> Manager;

    // Builds the way, hidden or not.
    void Start() override;
    void buy(const std::string& name);
    void sell(const std::string& name);
};
