#pragma once
// How the lobby of one engine reaches the room service: the client to matchmake with (made on
// first use by the application: an online client to the game's room service, made the
// engine's current client so the battle it starts plays through it) and the settings it
// connects with. Without a link (a game started straight into a named room, a test with
// clients of its own) the lobby has no client: it shows the menu and matchmakes nothing.

#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/ClientTypes.h"

struct LobbyLink {
    std::function<mp::Client*()> client;
    mp::ConnectSettings settings;
    // The client `client` made, once it has been asked for (the lobby of the next menu scene
    // takes it up without making one).
    engine::Handle<mp::Client> made;

    static LobbyLink& Of(engine::Engine& engine) { return engine.Context<LobbyLink>(); }
};
