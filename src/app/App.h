#pragma once
// Runs the game as the command line asks: builds the engine, joins the window (or the
// off-screen view) and the sound, loads the start scene and runs frames until quit.

#include <functional>

#include "app/CommandLine.h"

namespace engine {
class Engine;
}

namespace app {

// Called with the engine before the first scene loads: the game registers its scenes and
// systems here.
using Setup = std::function<void(engine::Engine&)>;

// The process exit code.
int RunApp(const CommandLine& options, const Setup& setup = {});

}  // namespace app
