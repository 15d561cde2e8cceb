#pragma once
// The lobby of the main menu: connects to the room service, finds or creates a room of the
// player's bracket, waits until it holds PlayersPerRoom() players (asking the service for bots
// when it waits too long), gives the sides, and has the master load one map for the room. Back
// from a battle it shows the result once and pays the roster out.
//
// Routines (connect, join, team definition) run on the engine's clock through delayed calls
// on the lobby's object; stopping one bumps its generation, so a step of a stopped routine
// does nothing. Random delays come from the engine's random generator.
//
// Bots: the master of a room that is not full asks the room service for bots once it has
// searched for botsAfterSeconds (counted from the press of the main button, not from the
// room's creation: a lone player leaves and re-creates rooms every few seconds while he
// looks); people who come meanwhile take places first, and a room with bots on their way
// does not look again.
//
// A room meant for one player (the "single" group) passes the team definition without the
// "ready" flag: the flag says a player has taken the roster of a room of two or more, and a
// lone player needs no one to wait for, so the definition asks only that he has a side.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Config.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/multiplayer/Client.h"
#include "platform/rx/DisposableGroup.h"
#include "net/LinkLoss.h"
#include "net/RejoinRecord.h"
#include "protocol/Value.h"

namespace engine {
class Text;
class Image;
}  // namespace engine
class chatMsg;
class NetworkCallbacks;
class TeamRoster;

enum class RoomState { IDLE = 0, JOIN_ATTEMPT = 1, JOIN_FAILED = 2, CREATING_ATTEMPT = 3 };

// The rows of the result window: equally long lists, one element per row; the first half of
// the rows is for my team, the second half for the other team. Kills and damage stand beside
// the silver (a scene without those columns leaves them out).
class ResultArray : public engine::Component {
public:
    std::vector<engine::Handle<engine::Text>> NameUser;
    std::vector<engine::Handle<engine::Text>> Silver;
    std::vector<engine::Handle<engine::Text>> type;
    std::vector<engine::Handle<engine::Text>> Kills;
    std::vector<engine::Handle<engine::Text>> Damage;
};

class LobbyManager : public engine::Component {
public:
    static inline const std::string MAP_PROP_KEY = "level";
    static inline const std::string DEFAULT_LEVEL = "default";
    static constexpr int DEFAULT_PLAYERS_PER_ROOM = 6;
    static constexpr int JOIN_STEPS = 20;
    static constexpr int TEAM_STEPS = 20;
    static constexpr float TEAM_STEP_SECONDS = 0.5f;
    // Used when the configuration does not say how long a room waits before bots fill it.
    static constexpr int DEFAULT_BOTS_AFTER_SECONDS = Config::DEFAULT_BOTS_AFTER_SECONDS;

    static constexpr const char* BANNED_TEXT = "Пользователь заблокирован";
    static constexpr const char* ADDRESS_LIMIT_TEXT = "Слишком много подключений с вашего адреса";
    static constexpr const char* SEARCH_BUTTON_TEXT = "В БОЙ!";
    static constexpr const char* CANCEL_BUTTON_TEXT = "ОТМЕНА";
    static constexpr const char* SEARCHING_TEXT = "Поиск игры";
    static constexpr const char* LOADING_TEXT = "Загрузка карты";
    static constexpr const char* VICTORY_TEXT = "Победа";
    static constexpr const char* DEFEAT_TEXT = "Поражение";
    static constexpr const char* DRAW_TEXT = "Ничья";
    // The result window's tint after a draw (a victory is blue, a defeat red).
    static constexpr engine::Color DRAW_COLOR{0.45f, 0.45f, 0.45f, 1};
    // Marks a bot's name in the result rows.
    static constexpr const char* BOT_MARK = " [бот]";
    static constexpr const char* REJOIN_BUTTON_TEXT = "Вернуться в бой";
    // The seat is no longer held (the hold ran out, the battle is over).
    static constexpr const char* REJOIN_GONE_TEXT = link_loss::SEAT_GONE_TEXT;

    // ---- state ----
    bool searching = false;  // read by the hangar: no tank change while it is set
    RoomState roomState = RoomState::IDLE;
    bool connectedToMaster = false;
    bool levelLoading = false;

    // ---- scene-set display objects ----
    engine::Handle<engine::Text> NickName;
    engine::Handle<engine::Text> goldText;
    engine::Handle<engine::Text> silverText;
    engine::Handle<engine::Text> cupsText;
    engine::Handle<engine::Image> rank;
    engine::Handle<engine::Text> onlineInfo;
    engine::Handle<engine::Text> connectionStateText;
    engine::Handle<engine::Text> startButton;
    engine::Handle<engine::GameObject> shopButton;
    engine::Handle<engine::GameObject> chat;
    engine::Handle<engine::GameObject> resultWindow;
    engine::Handle<engine::Text> winLoseText;
    engine::Handle<engine::Text> rewardText;
    engine::Handle<engine::Text> rewardCupsText;
    // The battle's final score, my side first ("2 : 1").
    engine::Handle<engine::Text> scoreText;
    engine::Handle<ResultArray> resultArray;
    // Shown while a battle this device dropped out of can still be rejoined.
    engine::Handle<engine::GameObject> rejoinButton;

    // ---- derived values ----
    int PlayersPerRoom();
    bool IsReadyToMatch();
    std::string MatchBracket();
    // The bracket of a tank level in a balancing list: the entry at the level, the last one
    // past the end, DEFAULT_LEVEL without a list.
    static std::string BracketOf(int level, const std::vector<std::string>& balancing);
    // The tank levels whose bracket is `bracket` (BracketOf read backwards, levels up to the
    // list's end): the levels of the tanks a room of that bracket may be given as bots.
    static std::vector<int32_t> LevelsOf(const std::string& bracket, const std::vector<std::string>& balancing);
    // Seconds a room waits for people before bots fill it; 0: never.
    int BotsAfterSeconds();

    // ---- operations ----
    void OnMainButtonClicked();
    // Back into the battle of the rejoin offer: connects and asks for the held seat. Pressed by
    // the player, or at once when the link dropped during the battle.
    void OnRejoinClicked();
    // The battle the menu offers to go back into, if any.
    const std::optional<RejoinRecord>& RejoinOffer() const { return rejoinOffer_; }
    // The service holds the offer's seat: "Вернуться в бой" shows.
    void ShowRejoinOffer();
    bool Rejoining() const { return rejoining_; }
    void OnExitClicked();
    void CloseResult();
    void StartSearch();
    void CancelSearch();
    void Connect();
    void RetryIfAlone();
    void CreateRoom();
    void AssignTeams();
    template <class F>
    void DefineTeams(F&& then) {
        DefineTeamsThen(std::function<void()>(std::forward<F>(then)));
    }
    void CheckTeamsReady();
    void StartBattle();
    void ShowBattleResult();
    void ShowCups(int cups);
    void ShowSearchState(int n);
    void ClearPlayerProperties();
    // A bot the room service called in: connects and enters the room its ticket names, then
    // goes through the team definition like anyone there. It never looks for another room:
    // when it cannot get in, its search ends (Retired()).
    void JoinWithTicket(const std::string& ticket);
    bool Retired() const { return retired_; }
    // The rank for a cup count with ascending thresholds, and the cups it shows as the target.
    struct RankAndTarget {
        int rank = 0;
        int target = 0;
    };
    static RankAndTarget RankFor(int cups, const std::vector<int>& thresholds);
    // "Игроков онлайн: {0}\nИгр онлайн: {1}"; exactly one room counts as none.
    static std::string OnlineText(int players, int rooms);

    // The client the lobby matchmakes with (the link's, else the engine's current one).
    mp::Client* client();
    // When the join routine last scheduled RetryIfAlone: the delay it chose, in seconds.
    std::optional<float> lastRetryDelay;
    // The engine time the player pressed the main button (kept across internal restarts).
    std::optional<double> searchStartedAt;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void DefineTeamsThen(std::function<void()> then);
    void ConnectStep(uint64_t generation, int attempt);
    // The link to the room service ended: a search running connects again by itself.
    void OnLinkDropped(mp::DisconnectCause cause);
    // A new or cancelled search starts with no lost link behind it: no attempts, no pause.
    void ForgetLinkLoss();
    // The service refused the connection for its address's limits: connecting again at once
    // would only be refused again, so the search stops and the player is told why.
    void RefusedForAddress();
    void StartJoinRoutine();
    void JoinStep(uint64_t generation, int step);
    mp::ConnectSettings LobbyConnectSettings();
    void TeamStep(uint64_t generation, int step, std::function<void()> then);
    void StopRoutines();
    void BindClient();
    void OnCreatedRoom();
    void OnPlayerEntered(const mp::Player& player);
    void OnRoomEvent(const mp::EventData& event);
    void AskForBotsWhenWaitedLongEnough();
    bool AllPlayersReady(const mp::Client& c);
    void PublishRank(int rankNumber);
    void LeaveRoom();

    rx::DisposableGroup subs;
    uint64_t connectGeneration_ = 0;
    uint64_t joinGeneration_ = 0;
    uint64_t teamGeneration_ = 0;
    bool connectRunning_ = false;
    // Connection attempts since the service last answered; the link was lost (or never came)
    // and the player is being told; when the next attempt may go.
    int connectAttempts_ = 0;
    bool linkLost_ = false;
    double nextConnectAt_ = 0;
    bool joinRunning_ = false;
    engine::Handle<mp::Client> bound_;
    engine::Handle<NetworkCallbacks> callbacks_;
    // The room bots were asked for (they take a moment to come); empty: none.
    std::string botsAskedFor_;
    std::string botTicket_;
    bool botOfRoom_ = false;
    bool retired_ = false;
    int rankNumber_ = 0;
    std::optional<RejoinRecord> rejoinOffer_;
    bool rejoining_ = false;
    double rejoinStartedAt_ = 0;
    // A rejoin that has not reached its room in this long, and whose seat's hold has run out
    // meanwhile (no service, no answer), gives up.
    static constexpr double REJOIN_PATIENCE_SECONDS = 15;
    static constexpr double REJOIN_RETRY_SECONDS = 2;
    double rejoinRetryAt_ = 0;
    bool rejoinSent_ = false;
    void RejoinStep();
    // The offer shows only once the service says it holds the seat: asked when the menu opens
    // with a record (ConnectUsingSettings, then AskSeatHeld), again further apart while the
    // service cannot be reached. "Not held" drops the record.
    void SeatCheckStep();
    void OnSeatAnswer(const mp::SeatHeld& answer);
    void ForgetOffer();
    bool seatAsked_ = false;
    bool seatHeld_ = false;
    int seatCheckAttempts_ = 0;
    double seatCheckAt_ = 0;
    // Gives the offer up; a rejoin that was asked for says why.
    void RejoinRefused(const char* why = REJOIN_GONE_TEXT);
    int rejoinAttempts_ = 0;
};
