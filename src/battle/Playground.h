#pragma once
// The controller of a battle map scene: the tanks of the round, the bonus values, the hits the
// master applies and pays for, and (with the battle rules) the timer, score and round end.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DisposableGroup.h"
#include "tank/TankTypes.h"

namespace engine {
class GameObject;
}
class TankController;

class Playground : public engine::Component {
public:
    static constexpr const char* BLUE_SCORE_KEY = "b";
    static constexpr const char* RED_SCORE_KEY = "r";
    static constexpr const char* RED_SPAWN_TAG = "RedSpawn";
    static constexpr const char* BLUE_SPAWN_TAG = "BlueSpawn";
    static constexpr int64_t CAPTURE_TIME_MS = 30000;
    static constexpr int64_t DEFAULT_TIME_LEFT_MS = 120000;
    static constexpr float DEFAULT_REWARD_RATE = 0.1f;
    // The player property that carries the reward of one hit.
    static constexpr const char* REWARD_PROPERTY_KEY = "reward";

    // --- scene references ---
    std::string tankPrefab;
    engine::Handle<engine::GameObject> camera, desktopUI, androidUI, scoreText, timerText, teammatesAliveText,
        enemyAliveText, roundResult, settingPanel, roundResultScore, capController, pingIcon, killBar, ChatUI,
        ChatButton;
    // Template of the effect played where a bonus is taken.
    std::string bonusEffect;
    // Bonus values read by the tanks.
    int medicalBonusMiniDeltaHealth = 0;
    int medicalBonusBigDeltaHealth = 0;
    int shieldTime = 0;

    // --- state ---
    int64_t capturedStartTime = 0;
    Team lastCaptureTeam = Team::none;
    bool capturing = false;
    Team capturedTeam = Team::none;
    rx::BehaviorSubject<bool> myTankAliveSubject{false};
    int64_t timeLeft = DEFAULT_TIME_LEFT_MS;
    std::vector<engine::Handle<TankController>> tanks;
    engine::Handle<TankController> myTank;
    rx::DisposableGroup subs;
    bool roundIsFinished = false;
    int64_t lastTimeSync = 0;
    engine::Color tempColor = engine::Color::Black();

    static int64_t TIME_LEFT_MS();
    static float RewardRate();

    // Called by each battle tank when it starts.
    void RegisterTank(TankController* tank);
    // A tank took damage: a capture it was part of starts over.
    void ResetCaptureIfInside(TankController* tank);
    // Master only: a hit the shooter's client reported (the victim's RegisterHit handler).
    void HitRegistered(const std::string& srcName, const std::string& dstName, int damage, int64_t time);
    // A tank exploded.
    void TankDestroyed(TankController* tank);

    TankController* FindTank(const std::string& nick) const;

    void Awake() override;
    void OnDestroy() override;

private:
    void RefreshAliveLists();
    // Publishes the shooter's reward for one hit (the "reward" player property).
    void PayReward(TankController& shooter, float increment);
};
