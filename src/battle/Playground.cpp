#include "battle/Playground.h"

#include <algorithm>

#include "account/AppState.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"
#include "tank/TankController.h"

TANKS_COMPONENT(Playground) {
    fields.Add("tankPrefab", &Playground::tankPrefab);
    fields.Add("camera", &Playground::camera);
    fields.Add("desktopUI", &Playground::desktopUI);
    fields.Add("androidUI", &Playground::androidUI);
    fields.Add("scoreText", &Playground::scoreText);
    fields.Add("timerText", &Playground::timerText);
    fields.Add("teammatesAliveText", &Playground::teammatesAliveText);
    fields.Add("enemyAliveText", &Playground::enemyAliveText);
    fields.Add("roundResult", &Playground::roundResult);
    fields.Add("settingPanel", &Playground::settingPanel);
    fields.Add("roundResultScore", &Playground::roundResultScore);
    fields.Add("bonusEffect", &Playground::bonusEffect);
    fields.Add("capController", &Playground::capController);
    fields.Add("pingIcon", &Playground::pingIcon);
    fields.Add("killBar", &Playground::killBar);
    fields.Add("ChatUI", &Playground::ChatUI);
    fields.Add("ChatButton", &Playground::ChatButton);
    fields.Add("medicalBonusMiniDeltaHealth", &Playground::medicalBonusMiniDeltaHealth);
    fields.Add("medicalBonusBigDeltaHealth", &Playground::medicalBonusBigDeltaHealth);
    fields.Add("shieldTime", &Playground::shieldTime);
}

int64_t Playground::TIME_LEFT_MS() {
    // Taken once, when the class is first used: a round keeps its length.
    static const int64_t value = AppState::RemoteConfig ? AppState::RemoteConfig->battleDuration : DEFAULT_TIME_LEFT_MS;
    return value;
}

float Playground::RewardRate() {
    return AppState::RemoteConfig ? static_cast<float>(AppState::RemoteConfig->reward_rate) : DEFAULT_REWARD_RATE;
}

void Playground::Awake() {
    timeLeft = TIME_LEFT_MS();
    lastTimeSync = engine().UnixMillis();
}

void Playground::OnDestroy() { subs.Dispose(); }

TankController* Playground::FindTank(const std::string& nick) const {
    for (auto& handle : tanks) {
        if (TankController* t = handle.Get(); t && t->nickName == nick) return t;
    }
    return nullptr;
}

void Playground::RegisterTank(TankController* tank) {
    if (!tank) return;
    tanks.emplace_back(tank);
    if (tank->IsLocallyOwned() && !myTank) {
        myTank = tank;
        myTankAliveSubject.OnNext(true);
    }
    RefreshAliveLists();
}

void Playground::ResetCaptureIfInside(TankController*) {
    // The capture zone keeps the tanks inside it; without one nothing is being captured.
}

void Playground::HitRegistered(const std::string& srcName, const std::string& dstName, int damage, int64_t) {
    engine::Log::Info("src = " + srcName);
    TankController* src = FindTank(srcName);
    TankController* dst = FindTank(dstName);
    engine::Log::Info(std::string("src tank = ") + (src ? src->gameObject().name : "null"));
    if (!dst) return;
    // No friendly damage and no reward for it.
    if (src && src->team == dst->team) return;
    engine::Log::Info(std::string("shield = ") + (dst->shield ? "True" : "False"));
    if (dst->shield) return;
    dst->ApplyDamage(damage, false);
    float increment = dst->MaxHealth > 0
                          ? dst->silver * RewardRate() * static_cast<float>(damage) / static_cast<float>(dst->MaxHealth)
                          : 0.0f;
    engine::Log::Info("add reward " + std::to_string(increment));
    if (src) PayReward(*src, increment);
    // The kill message follows with the kill feed.
}

void Playground::TankDestroyed(TankController* tank) {
    if (tank && myTank == tank) myTankAliveSubject.OnNext(false);
    // Scoring a wiped-out team is the battle rules' part.
    RefreshAliveLists();
}

void Playground::PayReward(TankController& shooter, float increment) {
    mp::Client* client = mp::Client::Current();
    if (!client || !client->InRoom()) return;
    protocol::Table properties;
    properties.Set(REWARD_PROPERTY_KEY, protocol::Value(increment));
    // The shooter's own client writes the property (the service lets a client change only its
    // own); the master asks it to.
    int32_t shooterActor = 0;
    for (const mp::Player* p : client->PlayerList()) {
        if (p->nickName == shooter.nickName) shooterActor = p->actorNumber;
    }
    if (shooterActor == 0) {
        engine::Log::Warning("reward of " + shooter.nickName + " not published: no such player in the room");
        return;
    }
    client->SetPlayerPropertiesOf(shooterActor, properties);
}

void Playground::RefreshAliveLists() {
    // The alive texts are widgets of the battle interface.
}
