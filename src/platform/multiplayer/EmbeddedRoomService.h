#pragma once
// The room service inside the game's own process, on loopback, for `tanks` run without
// `--server HOST:PORT`: one command plays, no setup, no network. Header-only so that the
// multiplayer library itself does not depend on the server; whatever uses it links
// tanks_rooms (the application does).
//
//   mp::EmbeddedRoomService service;
//   if (!service.Start(&error)) ...;
//   client.ConnectUsingSettings(service.Settings(GAME_VERSION));

#include <memory>
#include <string>

#include "platform/multiplayer/ClientTypes.h"
#include "server/rooms/RoomServer.h"

namespace mp {

class EmbeddedRoomService {
 public:
  EmbeddedRoomService() = default;
  ~EmbeddedRoomService() { Stop(); }
  EmbeddedRoomService(const EmbeddedRoomService&) = delete;
  EmbeddedRoomService& operator=(const EmbeddedRoomService&) = delete;

  // Binds 127.0.0.1 on an ephemeral port (or the given one) and serves on a thread of its own.
  // botHostToken: the token a bot host offers (see RoomServerOptions); empty: no bots.
  bool Start(std::string* error, uint16_t port = 0, std::string botHostToken = {}) {
    if (server) return true;
    rooms::RoomServerOptions options;
    options.botHostToken = std::move(botHostToken);
    options.bind = "127.0.0.1";
    options.port = port;
    // Everyone comes from this machine (a bot host runs dozens of players): the per-address
    // caps of a public server would hold them out.
    options.maxPeersPerAddress = options.maxPeers;
    options.connectAttemptsPerAddress = options.maxPeers * 2;
    auto s = std::make_unique<rooms::RoomServer>(options);
    if (!s->Start(error)) return false;
    s->RunInThread();
    server = std::move(s);
    return true;
  }
  void Stop() {
    if (server) server->Stop();
    server.reset();
  }
  bool Running() const { return server != nullptr; }
  uint16_t Port() const { return server ? server->Port() : 0; }
  ConnectSettings Settings(const std::string& gameVersion) const {
    ConnectSettings s;
    s.host = "127.0.0.1";
    s.port = Port();
    s.gameVersion = gameVersion;
    return s;
  }

 private:
  std::unique_ptr<rooms::RoomServer> server;
};

}  // namespace mp
