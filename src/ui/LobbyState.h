#pragma once
// What the hangar needs to know of the lobby: whether it is searching for a battle right now.
// The lobby sets `searching` while it matchmakes; the hangar refuses a new selection meanwhile,
// since the room was joined with the tank selected when the search started. Each engine has
// its own (LobbyState::Of); main thread only.

namespace engine {
class Engine;
}

struct LobbyState {
    bool searching = false;

    static LobbyState& Of(engine::Engine& engine);
};
