// The game's entry point: read the command line, then run.
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/BotRunner.h"
#include "app/CommandLine.h"
#include "app/DemoScene.h"
#include "battle/BattleScenes.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::ParseCommandLine(args, error);
    // A bad command line returns 2 with the error and usage on stderr; a help request is a success
    // and prints to stdout.
    if (!options) {
        std::fprintf(stderr, "tanks: %s\n%s", error.c_str(), app::UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", app::UsageText().c_str());
        return 0;
    }
    // A level name that does not parse leaves the logger's minimum level as it was.
    if (engine::LogLevel level; engine::Log::ParseLevel(options->logLevel, level)) engine::Log::SetMinimumLevel(level);
    // Both run modes below receive this same setup, so bots and players know the same scenes.
    auto setup = [](engine::Engine& e) {
        RegisterDemoScene(e);
        RegisterBattleScenes(e);
    };
    if (options->bots > 0 || options->botHost) return app::RunBots(*options, setup);
    return app::RunApp(*options, setup);
}
