#pragma once
// The controller of a battle map scene. One round of a battle is one load of the map scene;
// the same scene is reloaded for every further round. It keeps the tanks of the round, the
// bonus values, spawns the local player's tank, runs the round timer (the master's clock is
// authoritative and broadcast), shows score, timer, the living tanks and the bad-connection
// icon, follows the capture zone, and carries out the rules of the battle:
//   Playground.cpp         set-up, the room's callbacks, tanks, hits and rewards, leaving
//   PlaygroundRounds.cpp   round end by time-out, destruction and capture; events; battle end
//   PlaygroundDisplay.cpp  timer, score, alive lists, round result
// The master client alone decides round ends and writes the score; the others follow its
// events and room properties. The controller listens to the client of its own engine, so
// several clients in one process (tests, tools) each run their own battle.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/multiplayer/ClientListener.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DisposableGroup.h"
#include "protocol/Value.h"
#include "net/NetworkHub.h"
#include "net/RejoinRecord.h"
#include "tank/Battlefield.h"
#include "tank/TankTypes.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
namespace mp {
class Client;
}
class TankController;
class TeamRoster;
class CapController;
class killBarController;
class chatMsg;

class Playground : public Battlefield, private mp::ClientListener {
public:
    static constexpr const char* BLUE_SCORE_KEY = "b";
    static constexpr const char* RED_SCORE_KEY = "r";
    static constexpr const char* RED_SPAWN_TAG = "RedSpawn";
    static constexpr const char* BLUE_SPAWN_TAG = "BlueSpawn";
    static constexpr int64_t CAPTURE_TIME_MS = 30000;
    static constexpr int64_t DEFAULT_TIME_LEFT_MS = 120000;
    static constexpr float DEFAULT_REWARD_RATE = 0.1f;
    static constexpr int DEFAULT_ROUNDS = 3;
    static constexpr int64_t TIME_SYNC_INTERVAL_MS = 5000;
    static constexpr float ROUND_END_PAUSE = 3.0f;
    static constexpr float SPAWN_DELAY = 1.0f;
    static constexpr float LEAVE_DELAY = 1.0f;
    static constexpr double PING_SAMPLE_SECONDS = 0.2;
    static constexpr int WIN_REWARD_FACTOR = 3;
    static constexpr const char* MAIN_MENU_SCENE = "MainMenu";
    static constexpr const char* SINGLE_GROUP = "single";
    static constexpr const char* TIME_IS_OVER_TEXT = "Время вышло!";
    static constexpr const char* BASE_CAPTURED_TEXT = "База захвачена!";
    static constexpr const char* TANKS_DEAD_TEXT = "Танки уничтожены!";
    // Shown when the battle ends at its start because one side has no player.
    static constexpr const char* NO_OPPONENTS_TEXT = "Нет соперников";
    static constexpr const char* KILL_INFO_PREFIX = NetworkHub::KILL_INFO_PREFIX;
    // The offline player's name when there is no profile and no name.
    static constexpr const char* OFFLINE_NICK_NAME = "Игрок";
    // The player property that carries the reward of one hit.
    static constexpr const char* REWARD_PROPERTY_KEY = "reward";
    // The player property that carries the damage of one hit, published with its reward.
    static constexpr const char* DAMAGE_PROPERTY_KEY = "damage";
    // The room property with the number of rounds played so far.
    static constexpr const char* ROUNDS_PLAYED_KEY = "played";

    // --- scene references (a missing one is looked up on the battle canvas by its name) ---
    std::string tankPrefab;
    engine::Handle<engine::GameObject> camera, desktopUI, androidUI, scoreText, timerText, teammatesAliveText,
        enemyAliveText, roundResult, settingPanel, roundResultScore, capController, pingIcon, killBar, ChatUI,
        ChatButton, shotInfo, linkLostText;
    // Spawn the local player's tank a second after the start (a map whose builder places the
    // tanks itself, like the training range, leaves it off).
    bool spawnMyTank = false;

    // --- state ---
    int64_t capturedStartTime = 0;
    Team lastCaptureTeam = Team::none;
    bool capturing = false;
    Team capturedTeam = Team::none;
    rx::BehaviorSubject<bool> myTankAliveSubject{false};
    int64_t timeLeft = DEFAULT_TIME_LEFT_MS;
    rx::DisposableGroup subs;
    bool roundIsFinished = false;
    int64_t lastTimeSync = 0;
    engine::Color tempColor = engine::Color::Black();
    // The explanations of the latest hits on or by the player, shown for a few seconds.
    static constexpr size_t SHOT_LINES_SHOWN = 2;
    static constexpr double SHOT_LINE_SECONDS = 5.0;
    std::vector<std::string> shotLines;
    double shotLinesUntil = 0;
    // The roster of this battle (the engine's TeamRoster::Last when the scene started).
    std::shared_ptr<TeamRoster> roster;

    // The round length, reward rate and round count of the engine's configuration, else the
    // defaults.
    int64_t TIME_LEFT_MS() const;
    float RewardRate() const;
    int Rounds() const;
    // "mm:ss" of a timer value; "00:00" when it is not above 0, above `limit` or the round is over.
    static std::string FormatTime(int64_t value, int64_t limit, bool finished);
    // What the timer shows while a base is being captured: "Захват базы: 12 с".
    static constexpr const char* CAPTURE_COUNTDOWN_TEXT = "Захват базы: ";
    static std::string CaptureCountdown(int64_t leftMs);
    // The round wins of blue or red in the room's properties; 0 without a room or the key.
    int ReadScore(bool isBlue) const;
    // The rounds played so far in the room's properties (every finished round counts).
    int ReadRoundsPlayed() const;
    // One side's figures when a round runs out.
    struct TimeOutSide {
        Team team = Team::none;
        int64_t health = 0, maxHealth = 0;
    };
    // Who wins a round that ran out: the side that kept the larger share of its hit points;
    // none when both kept as much.
    static Team TimeOutWinner(const std::vector<TimeOutSide>& sides);
    // Whether a battle with these round wins and rounds played is over.
    static bool BattleIsOver(int red, int blue, int played, int rounds);
    static int ReadScore(const protocol::Table* roomProperties, bool isBlue);
    // The battle's end has come (the master's finish): its result is final.
    bool BattleIsOver() const { return battleFinished_; }

    // The client of this engine (the game's current one when it belongs here); null without.
    mp::Client* client() const;
    bool InRoom() const;
    // The master decides; without a room this client is the master of nothing to decide.
    bool IsMaster() const;
    // The local player's team: the roster's, else (a room without teams, the training range)
    // the team of my tank. A spectator (and a recording's viewer) has none of its own and sees
    // the battle from blue's side, so that each side shows in its own colour.
    Team MyTeam() const override;

    // The battlefield as the tanks see it.
    void RegisterTank(TankController* tank) override;
    void ResetCaptureIfInside(TankController* tank) override;
    void HitRegistered(const std::string& srcName, const std::string& dstName, int damage, int64_t time) override;
    void TankDestroyed(TankController* tank) override;
    void RamKilled(TankController& rammer, TankController& rammed) override;
    TankController* FindTank(const std::string& nick) const override;
    Team TeamOfPlayer(const std::string& nick) const override;
    // Explains a hit on or by the player's tank on screen and keeps the player's own shots in
    // the roster; passes a hit decided here on to the struck player.
    void ShotResolved(const ShotReport& report, bool told) override;
    // The capture zone's report after each change.
    void CaptureProgress(bool isCapturing, Team team);
    // Places the local player's tank at its spawn point and points the follow camera at it.
    engine::GameObject* SpawnMyTank();
    // The on-screen sticks' alpha from the transparency level (0..100): 1 - level / 100.
    void ApplyStickTransparency(float level);
    // Buttons.
    void LeaveBattle();
    void OnExitClicked();
    // Escape and the menu's "Покинуть бой": a player asks "Покинуть бой?" first (leaving gives
    // up the battle and its pay); a spectator or a replay's viewer leaves at once.
    void AskToLeave();
    static constexpr const char* LEAVE_QUESTION = "Покинуть бой?";

    void ShowShot(const std::string& line);
    CapController* Zone() const;
    killBarController* KillFeed() const;
    chatMsg* Chat() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // --- room callbacks ---
    void OnLeftRoom() override;
    void OnPlayerLeftRoom(const mp::Player& player) override;
    void OnRoomPropertiesUpdate(const protocol::Table& changed) override;
    void OnPlayerPropertiesUpdate(const mp::Player& player, const protocol::Table& changed) override;
    void OnEvent(const mp::EventData& event) override;
    void OnMasterClientSwitched(const mp::Player& newMaster) override;
    // The master gives a player back in its seat (or a stand-in) the tank's hit points and
    // everybody the battle's rewards so far.
    void OnSeatTaken(const mp::Player& player, bool byBot) override;
    void OnJoinRoomFailed(int16_t returnCode, const std::string& message) override;
    // --- a lost link (PlaygroundLink.cpp) ---
    // The battle screen says when the service has gone silent; once the link has dropped it
    // reconnects with growing pauses, counting the attempts on screen, and asks for the held
    // seat. The seat's hold running out, or its room refusing, ends the battle here: the menu
    // says why.
    void KeepLink(int64_t now);
    void StartReconnecting(const RejoinRecord& seat);
    void GiveUpBattle(const char* why);
    void ShowLinkText(const std::string& text);
    // The tanks still on the map once the room is gone (no longer networked, so each would
    // count as this player's own): no input, no shot, no physics.
    void FreezeTanks();
    bool reconnecting_ = false;
    std::optional<RejoinRecord> heldSeat_;  // the seat gone back into, from the drop on
    int reconnectAttempts_ = 0;
    double nextReconnectAt_ = 0;
    bool seatAsked_ = false;
    // The master's rewards so far (ROSTER_REWARDS_EVENT_CODE) replace this roster's.
    void TakeRewards(const protocol::Value& payload);

    // --- rules (PlaygroundRounds.cpp) ---
    void RoundOverByTime();
    void BaseCaptured(Team team);
    void FinishRound();
    void CheckEmptyTeam();
    void BattleFinished();
    void ReloadRound();
    void OnChatEvent(const mp::EventData& event);
    bool FromMaster(const mp::EventData& event) const;
    void SendKillMessage(const std::string& killer, bool killerInMyTeam, const std::string& victim);
    void WriteScores(int red, int blue);
    bool RaiseToAll(uint8_t code, const protocol::Value& payload = {});
    // Only a round between teams is scored: tanks without a team (a sandbox) never end it.
    bool IsTeamBattle() const;
    void RunTimer(int64_t now);

    // --- display (PlaygroundDisplay.cpp) ---
    void FindInterface();
    void RefreshScore();
    void RefreshAliveLists();
    void FadeShotLines();
    void ShowRoundResult(const std::string& text);
    void UpdateTimerDisplay(int64_t now);
    engine::Text* TextOf(const engine::Handle<engine::GameObject>& object) const;

    // Publishes the shooter's reward and damage for one hit (the "reward" and "damage" player
    // properties).
    void PayReward(TankController& shooter, float increment, int damage);
    // A kill line of the master: listed and counted once per destroyed tank of the round.
    void ListKill(const std::string& killer, bool killerInMyTeam, const std::string& victim);
    // The victims of this round already listed in the kill feed.
    std::vector<std::string> killsListed_;
    void Listen(bool on);
    void JoinOfflineRoom();
    void ScheduleNextStep();
    void ReportBattle();
    // Keeps this device's rejoin record of the running battle (RejoinRecord) fresh.
    void KeepRejoinRecord(int64_t now);
    static constexpr int64_t REJOIN_RECORD_INTERVAL_MS = 2000;
    int64_t rejoinRecordAt_ = 0;

    engine::Handle<mp::Client> client_;
    bool listening_ = false;
    bool battleFinished_ = false;
    bool emptyTeam_ = false;
    // The pause after a round end is running here / its next step has gone out.
    bool nextStepScheduled_ = false;
    bool nextStepRaised_ = false;
};
