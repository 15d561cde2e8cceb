#pragma once
// The game's link to the room service for one run of `tanks`:
//   - no --room: an offline client (the local player is the master of a room of one) and the
//     start scene loads at once; the lobby's online client (LobbyClient) goes to --server, or
//     to a room service started inside this process when the player first searches;
//   - --room NAME: an online client, to --server HOST:PORT or else to a room service started
//     inside this process on loopback; it joins or creates the room. The room's master gives
//     the sides as the lobby does (players in nick-name order: red, blue, red, ...) and loads
//     the start scene for everybody once both sides have a player (players who join later get
//     the smaller side and load the room's scene).
//   - a replay: a replay client watches the recorded room as its spectator.

#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/EmbeddedRoomService.h"
#include "platform/multiplayer/ReplayClient.h"
#include "protocol/Recording.h"

namespace app {

struct NetworkOptions {
    std::string server;    // "HOST:PORT"; empty: the embedded service
    std::string room;      // empty: offline
    std::string nickName;  // the name others see
    std::string scene;     // what the room plays
    std::string gameVersion;
    std::string ticket;    // a room ticket or a bot credential for a service that checks them
    // Players started by the same host (a bot host's bots): as master, the battle waits for a
    // player who is not one of them, so bots never fight a battle nobody came to.
    std::vector<std::string> hostPlayers;
    // Watch the room's battle instead of playing in it.
    bool spectate = false;
    // A recorded battle to watch instead of a room on a service (tanks --replay): played back
    // by a replay client as the spectator of its room.
    std::shared_ptr<const mp::ReplayRecording> replay;
    // A bot host's bots: when a battle is over and the room left, back into the room for the
    // next battle (the master loads the scene anew).
    bool rejoinAfterBattle = false;
};

class NetworkSession : private mp::ClientListener {
public:
    explicit NetworkSession(engine::Engine& engine);
    ~NetworkSession() override;
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // Sets up the client (and the embedded service when needed). False with `error` when the
    // service cannot start or the address is invalid. On success the client is the game's
    // current client; `LoadsSceneItself()` says whether the caller should load the scene.
    bool Start(const NetworkOptions& options, std::string& error);
    bool LoadsSceneItself() const { return !options_.room.empty(); }
    // Leaves the room and the service now (the destructor does it otherwise): the client
    // says goodbye and waits briefly for the service to confirm, so the room sees the player
    // go at once. Then the embedded service, if any, stops.
    void Stop();
    mp::Client* client() const { return client_.get(); }
    // The lobby's client, made on first use: an online client to --server, else to the room
    // service inside this process, started then with a bot host of its own (bots fill the
    // rooms that wait too long). It becomes the engine's current client, so the battle the
    // lobby starts plays through it. Null when the service cannot start.
    mp::Client* LobbyClient();
    const mp::ConnectSettings& LobbySettings() const { return lobbySettings_; }
    // Makes LobbyClient the engine's lobby link (games started without a room).
    void LinkLobby();
    // How the in-process bot host sets up each bot's engine (the game's scenes).
    void SetBotSetup(Setup setup) { botSetup_ = std::move(setup); }
    // One frame of the in-process bot host's bots, if any.
    void RunBots(float dt);
    uint16_t EmbeddedPort() const { return service_.Port(); }

private:
    void OnConnectedToMaster() override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnJoinRoomFailed(int16_t code, const std::string& message) override;
    void OnCreateRoomFailed(int16_t code, const std::string& message) override;
    void OnDisconnected(mp::DisconnectCause cause) override;
    void OnPlayerPropertiesUpdate(const mp::Player& player, const protocol::Table& changed) override;
    void OnPlayerEnteredRoom(const mp::Player& player) override;
    void OnPlayerLeftRoom(const mp::Player& player) override;
    void OnMasterClientSwitched(const mp::Player& newMaster) override;
    // The master's side-keeping: before the battle every player in nick-name order, red then
    // blue; once it runs, a newcomer without a side joins the smaller one.
    void AssignTeams();
    // The master loads the room's scene when the room is ready for it.
    void LoadSceneWhenReady();
    bool BattleRunning() const;

    engine::Engine& engine_;
    NetworkOptions options_;
    mp::EmbeddedRoomService service_;
    // The in-process service's bot-host token (its menu's searches may call bots).
    std::string botHostToken_ = rooms::RoomServer::NewBotHostToken();
    std::unique_ptr<mp::Client> client_;
    std::unique_ptr<mp::Client> lobbyClient_;
    mp::ConnectSettings lobbySettings_;
    Setup botSetup_;
    std::unique_ptr<class BotHost> botHost_;
    mp::ConnectSettings settings_;
    bool sceneLoaded_ = false;
    // The scene still loaded is a battle whose room was left; any scene load clears it. Shared
    // with the engine's scene-load listener and posted work, which may outlive this session.
    std::shared_ptr<bool> battleLeft_ = std::make_shared<bool>(false);
};

}  // namespace app
