#pragma once
// Options of the `tanks` program.
//   --scene NAME        start scene ("Authorization" when the game has it, else "gallery")
//   --headless          no window, no sound device; the scenes still run
//   --touch             the phone controls (on-screen sticks) on the desktop
//   --screenshot FILE   draw off-screen with the software renderer and write a PNG
//   --frames N          run N frames and stop (with --screenshot: the picture is the last one)
//   --size WxH          the window's or the picture's size in pixels (1280x720; 720x1280 shows
//                       a phone held upright)
//   --server HOST:PORT  the room service to play through (default: one inside this process)
//   --room NAME         join or create this room and play the start scene there
//   --name NICK         the name other players see
//   --accounts HOST:PORT the accounts service (default: the --server host, else one inside
//                        this process)
//   --bot N             N computer players without window in the room (see BotRunner.h)
//   --rooms N           with --bot: the bots spread over N rooms and fight each other at once
//   --log LEVEL         debug, info (default), warning or error
//   --help

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr int MAX_BOTS = 11;                   // per room: a room holds 12 players
inline constexpr int MAX_BOT_ROOMS = 64;              // --rooms
inline constexpr int MIN_SIZE = 64, MAX_SIZE = 8192;  // --size, pixels per side

struct CommandLine {
    std::string scene;  // empty: the default
    bool headless = false;
    bool touch = false;
    std::string screenshot;
    int frames = -1;  // -1: until quit
    int width = 1280, height = 720;  // --size
    bool help = false;
    std::string server;
    std::string room;
    std::string nickName;
    std::string accounts;
    int bots = 0;  // --bot N
    int rooms = 0;         // --rooms N; 0: every bot in --room, waiting for a player
    std::string logLevel;  // empty: the default
};

// Parses argv; on a mistake returns nullopt and sets `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

}  // namespace app
