#pragma once
// `tanks --bot N`: N computer players in this one process, each an ordinary client of the
// room service (an engine of its own without window or sound, an online client, the game's
// scenes) whose tank a BotTankInput drives. They join the room --room (default "training")
// on --server; without --server they bring up a room service here and print its address, so
// players can join them. The bots play on the red team; players who join with --room play
// on blue. With --rooms R they spread over the rooms "NAME 1" to "NAME R" instead and each
// room's bots start their battle among themselves (a load test of host and service).

#include "app/App.h"
#include "app/CommandLine.h"

namespace app {

// The process exit code.
int RunBots(const CommandLine& options, const Setup& setup);

}  // namespace app
