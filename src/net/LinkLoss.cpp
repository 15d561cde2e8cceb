/*
 * Fetches the menu notice from the engine's context, one per engine.
 */
#include "net/LinkLoss.h"

#include "platform/engine/Engine.h"

namespace link_loss {

MenuNotice& MenuNotice::Of(engine::Engine& engine) { return engine.Context<MenuNotice>(); }

}  // namespace link_loss
