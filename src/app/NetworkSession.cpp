#include "app/NetworkSession.h"

#include <algorithm>

#include "app/BotHost.h"
#include "lobby/LobbyLink.h"
#include "net/RejoinRecord.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/OfflineClient.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/ReplayClient.h"
#include "platform/multiplayer/ServerAddress.h"
#include "platform/rx/MainThread.h"
#include "tank/TankTypes.h"

namespace app {

namespace {
// A room of the drill holds this many players at most.
constexpr uint8_t ROOM_MAX_PLAYERS = 12;
}  // namespace

NetworkSession::NetworkSession(engine::Engine& engine) : engine_(engine) {}

NetworkSession::~NetworkSession() { Stop(); }

void NetworkSession::Stop() {
    botHost_.reset();
    if (lobbyClient_) lobbyClient_->Disconnect();
    lobbyClient_.reset();
    if (client_) {
        client_->RemoveCallbackTarget(this);
        client_->Disconnect();
    }
    client_.reset();
    service_.Stop();
}

mp::Client* NetworkSession::LobbyClient() {
    if (lobbyClient_) return lobbyClient_.get();
    if (!options_.server.empty()) {
        if (!mp::ParseServerAddress(options_.server, lobbySettings_)) return nullptr;
    } else {
        // The service a duel window started for its room serves its menu's searches too.
        std::string error;
        if (service_.Port() == 0 && !service_.Start(&error, 0, botHostToken_)) {
            engine::Log::Error("cannot start the room service: " + error);
            return nullptr;
        }
        lobbySettings_ = service_.Settings(options_.gameVersion);
        const std::string& token = botHostToken_;
        botHost_ = std::make_unique<BotHost>(lobbySettings_, botSetup_);
        botHost_->pumpsProcess = false;  // the game's engine pumps it every frame
        botHost_->ServeRequests(token);
    }
    lobbySettings_.gameVersion = options_.gameVersion;
    lobbyClient_ = std::make_unique<mp::OnlineClient>(engine_);
    lobbyClient_->SetNickName(client_ ? client_->NickName() : options_.nickName);
    lobbyClient_->MakeCurrent();
    return lobbyClient_.get();
}

void NetworkSession::LinkLobby() {
    LobbyLink::Of(engine_).client = [this] {
        mp::Client* c = LobbyClient();
        LobbyLink::Of(engine_).settings = lobbySettings_;
        return c;
    };
}

void NetworkSession::RunBots(float dt) {
    if (botHost_) botHost_->RunRound(dt);
}

bool NetworkSession::Start(const NetworkOptions& options, std::string& error) {
    options_ = options;
    if (options.replay) {
        // The recording's room, watched: its scene loads as the recording says.
        options_.spectate = true;
        options_.room = options.replay->header.roomName.empty() ? "replay" : options.replay->header.roomName;
        client_ = std::make_unique<mp::ReplayClient>(engine_, options.replay);
        client_->SetNickName(options.nickName);
        client_->automaticallySyncScene = true;
        client_->AddCallbackTarget(this);
        client_->MakeCurrent();
        return client_->ConnectUsingSettings(mp::ConnectSettings{});
    }
    // Without a room the game starts offline; its lobby goes online when the player searches.
    if (options.room.empty()) {
        auto offline = std::make_unique<mp::OfflineClient>(engine_);
        offline->StartOfflineRoom(options.nickName);
        client_ = std::move(offline);
        client_->MakeCurrent();
        return true;
    }
    mp::ConnectSettings settings;
    if (!options.server.empty()) {
        if (!mp::ParseServerAddress(options.server, settings)) {
            error = "--server needs HOST:PORT, not \"" + options.server + "\"";
            return false;
        }
        settings.gameVersion = options.gameVersion;
        settings.ticket = options.ticket;
    } else {
        if (!service_.Start(&error, 0, botHostToken_)) return false;
        settings = service_.Settings(options.gameVersion);
        engine::Log::Info("room service on 127.0.0.1:" + std::to_string(service_.Port()));
    }
    engine_.AddSceneLoadedListener([left = battleLeft_](engine::Scene&) { *left = false; });
    client_ = std::make_unique<mp::OnlineClient>(engine_);
    client_->SetNickName(options.nickName);
    client_->automaticallySyncScene = true;
    client_->AddCallbackTarget(this);
    client_->MakeCurrent();
    settings_ = settings;
    if (!client_->ConnectUsingSettings(settings)) {
        error = "cannot connect to the room service at " + settings.host + ":" + std::to_string(settings.port);
        return false;
    }
    return true;
}

void NetworkSession::OnConnectedToMaster() {
    // The battle whose link dropped goes back into its held seat itself (not as a newcomer).
    if (std::optional<RejoinRecord> seat = RejoinRecord::Load(engine_); seat && seat->automatic && !options_.spectate)
        return;
    if (options_.spectate) {
        client_->SpectateRoom(options_.room);
        return;
    }
    mp::RoomOptions room;
    room.maxPlayers = ROOM_MAX_PLAYERS;
    client_->JoinOrCreateRoom(options_.room, room);
}

void NetworkSession::OnJoinedRoom() {
    engine::Log::Info("joined room \"" + options_.room + "\" as " + client_->NickName() +
                      (client_->IsSpectator() ? " (watching)" : client_->IsMasterClient() ? " (master)" : ""));
    sceneLoaded_ = false;
    AssignTeams();
    LoadSceneWhenReady();
}

void NetworkSession::OnLeftRoom() {
    // The battle's scene stays until the game loads another one: not a battle to join again.
    *battleLeft_ = true;
}

void NetworkSession::OnPlayerEnteredRoom(const mp::Player&) {
    AssignTeams();
    LoadSceneWhenReady();
}

void NetworkSession::OnPlayerLeftRoom(const mp::Player&) {
    AssignTeams();
    LoadSceneWhenReady();
}

void NetworkSession::OnMasterClientSwitched(const mp::Player&) {
    AssignTeams();
    LoadSceneWhenReady();
}

void NetworkSession::OnPlayerPropertiesUpdate(const mp::Player&, const protocol::Table&) { LoadSceneWhenReady(); }

bool NetworkSession::BattleRunning() const {
    // A master that took over a running room finds the battle's scene already loaded here.
    return sceneLoaded_ || (!*battleLeft_ && engine_.scene().name() == options_.scene);
}

void NetworkSession::AssignTeams() {
    if (!client_->InRoom() || !client_->IsMasterClient()) return;
    std::vector<const mp::Player*> players = client_->PlayerList();
    std::stable_sort(players.begin(), players.end(),
                     [](const mp::Player* a, const mp::Player* b) { return a->nickName < b->nickName; });
    const auto red = static_cast<uint8_t>(Team::red), blue = static_cast<uint8_t>(Team::blue);
    if (!BattleRunning()) {
        for (size_t i = 0; i < players.size(); ++i) {
            const uint8_t team = i % 2 == 0 ? red : blue;
            if (players[i]->GetTeam() != team) client_->SetTeamOf(players[i]->actorNumber, team);
        }
        return;
    }
    int reds = 0, blues = 0;
    for (const mp::Player* p : players) {
        reds += p->GetTeam() == red;
        blues += p->GetTeam() == blue;
    }
    for (const mp::Player* p : players) {
        if (p->GetTeam() == red || p->GetTeam() == blue) continue;
        const uint8_t team = blues < reds ? blue : red;
        (team == red ? reds : blues) += 1;
        client_->SetTeamOf(p->actorNumber, team);
    }
}

void NetworkSession::LoadSceneWhenReady() {
    // The master picks the scene for the room; the others follow it.
    if (BattleRunning() || !client_->InRoom() || !client_->IsMasterClient()) return;
    // A battle needs both sides, and each player's side must have come back from the service
    // before the scene takes its roster.
    bool anyRed = false, anyBlue = false, stranger = options_.hostPlayers.empty();
    for (const mp::Player* p : client_->PlayerList()) {
        anyRed = anyRed || p->GetTeam() == static_cast<uint8_t>(Team::red);
        anyBlue = anyBlue || p->GetTeam() == static_cast<uint8_t>(Team::blue);
        if (p->GetTeam() == 0) return;
        if (std::find(options_.hostPlayers.begin(), options_.hostPlayers.end(), p->nickName) == options_.hostPlayers.end())
            stranger = true;
    }
    if (!anyRed || !anyBlue || !stranger) return;
    sceneLoaded_ = true;
    client_->LoadLevel(options_.scene);
}

void NetworkSession::OnJoinRoomFailed(int16_t code, const std::string& message) {
    engine::Log::Error("cannot join room \"" + options_.room + "\" (" + std::to_string(code) + "): " + message);
}

void NetworkSession::OnCreateRoomFailed(int16_t code, const std::string& message) {
    engine::Log::Error("cannot create room \"" + options_.room + "\" (" + std::to_string(code) + "): " + message);
}

void NetworkSession::OnDisconnected(mp::DisconnectCause cause) {
    engine::Log::Warning("disconnected from the room service (cause " + std::to_string(static_cast<int>(cause)) + ")");
    *battleLeft_ = true;
    // A finished battle sends its players out of the room and the service (back to the menu):
    // bots come back for the next battle, after the callback that told them.
    if (!options_.rejoinAfterBattle || cause != mp::DisconnectCause::DisconnectByClientLogic) return;
    engine_.mainThread().Post([this, alive = std::weak_ptr<bool>(battleLeft_)] {
        if (!alive.lock() || !client_ || client_->State() != mp::ClientState::Disconnected) return;
        if (!client_->ConnectUsingSettings(settings_)) engine::Log::Warning("cannot reconnect to the room service");
    });
}

}  // namespace app
