#pragma once
// The hero way: the cups progression path, built once from "Kestrelworks/HeroWay.asset" laid
// out as a tank tree is (TankTree.h), one step card per node. RefreshSteps shows every step
// the current cups or the recorded maximum (User::MaxCupsCount) reach as reached, and grants
// the reward of each step that the current cups reach for the first time: the maximum is read
// once and raised before any grant, so every such step of one refresh is granted, and none is
// ever granted twice (also not by the refresh a tank reward's purchase runs inside this one).
// The accounts service grants the same steps from its own copy of the way when the refresh
// asks it to (DatabaseGateway::ClaimHeroSteps); its answer is then installed as the truth.
// The way refreshes whenever the user's cups change (a battle paid out in the menu), so a step
// is granted as the battle that reached it ends, and the player is told what it brought.

#include <optional>
#include <string>
#include <vector>

#include "hangar/HeroWaySteps.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/rx/DisposableGroup.h"

class AngarTanks;
class HeroPanel;

class HeroWay : public engine::Component {
public:
    std::string FileName = HERO_WAY_FILE;
    std::string panelTemplate = "UI/StepCard";
    std::string lineUpTemplate = "UI/LineUp";
    std::string lineDownTemplate = "UI/LineDown";
    std::optional<DialogContainer> _cotainerCache;
    std::vector<engine::Handle<HeroPanel>> allPanelTanks;
    engine::Handle<AngarTanks> AngarPanel;
    engine::Vector2 pos{0, 0};
    int maxCupsCount = 0;  // the cups of the last refresh
    int claimsSent = 0;    // grants reported to the service

    void Start() override;
    void OnDestroy() override;
    // Builds the way unless it is built (at its start, or earlier by its HeroManager).
    void Build();
    bool built() const { return built_; }

    void RefreshSteps();
    engine::Vector2 MapPosition(engine::Vector2 p) const;
    // "Путь героя: получено 5000 серебра" for a granted step; empty for one that brings nothing.
    static std::string GrantLine(const HeroStep& step);

private:
    bool built_ = false;
    bool refreshing_ = false;
    rx::DisposableGroup subs_;
};
