/*
 * Fetches the lobby state held in the given engine's context.
 */
#include "ui/LobbyState.h"

#include "platform/engine/Engine.h"

LobbyState& LobbyState::Of(engine::Engine& engine) {
    return engine.Context<LobbyState>();
}
