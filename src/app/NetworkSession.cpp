#include "app/NetworkSession.h"

#include "platform/engine/Log.h"
#include "platform/multiplayer/OfflineClient.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/multiplayer/Player.h"
#include "platform/multiplayer/ServerAddress.h"

namespace app {

namespace {
// A room of the drill holds this many players at most.
constexpr uint8_t ROOM_MAX_PLAYERS = 12;
}  // namespace

NetworkSession::NetworkSession(engine::Engine& engine) : engine_(engine) {}

NetworkSession::~NetworkSession() {
    if (client_) {
        client_->RemoveCallbackTarget(this);
        if (mp::Client::Current() == client_.get()) mp::Client::SetCurrent(nullptr);
        client_->Disconnect();
    }
    client_.reset();
    service_.Stop();
}

bool NetworkSession::Start(const NetworkOptions& options, std::string& error) {
    options_ = options;
    if (options.room.empty() && options.server.empty()) {
        auto offline = std::make_unique<mp::OfflineClient>(engine_);
        offline->StartOfflineRoom(options.nickName);
        client_ = std::move(offline);
        mp::Client::SetCurrent(client_.get());
        return true;
    }
    if (options_.room.empty()) options_.room = "training";
    mp::ConnectSettings settings;
    if (!options.server.empty()) {
        if (!mp::ParseServerAddress(options.server, settings)) {
            error = "--server needs HOST:PORT, not \"" + options.server + "\"";
            return false;
        }
        settings.gameVersion = options.gameVersion;
    } else {
        if (!service_.Start(&error)) return false;
        settings = service_.Settings(options.gameVersion);
        engine::Log::Info("room service on 127.0.0.1:" + std::to_string(service_.Port()));
    }
    client_ = std::make_unique<mp::OnlineClient>(engine_);
    client_->SetNickName(options.nickName);
    client_->automaticallySyncScene = true;
    client_->AddCallbackTarget(this);
    mp::Client::SetCurrent(client_.get());
    if (!client_->ConnectUsingSettings(settings)) {
        error = "cannot connect to the room service at " + settings.host + ":" + std::to_string(settings.port);
        return false;
    }
    return true;
}

void NetworkSession::OnConnectedToMaster() {
    mp::RoomOptions room;
    room.maxPlayers = ROOM_MAX_PLAYERS;
    client_->JoinOrCreateRoom(options_.room, room);
}

void NetworkSession::OnJoinedRoom() {
    engine::Log::Info("joined room \"" + options_.room + "\" as " + client_->NickName() +
                      (client_->IsMasterClient() ? " (master)" : ""));
    if (options_.team != 0) client_->SetTeamOf(client_->LocalActor(), options_.team);
    sceneLoaded_ = false;
    LoadSceneWhenReady();
}

void NetworkSession::OnPlayerPropertiesUpdate(const mp::Player&, const protocol::Table&) { LoadSceneWhenReady(); }

void NetworkSession::LoadSceneWhenReady() {
    // The master picks the scene for the room; the others follow it.
    if (sceneLoaded_ || !client_->InRoom() || !client_->IsMasterClient()) return;
    if (options_.waitForTeam != 0) {
        bool present = false;
        for (const mp::Player* p : client_->PlayerList()) present = present || p->GetTeam() == options_.waitForTeam;
        if (!present) return;
    }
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
}

}  // namespace app
