#pragma once
// Options of the `tanks` program.
//   --scene NAME        start scene ("Authorization" when the game has it, else "gallery")
//   --headless          no window, no sound device; the scenes still run
//   --touch             the phone controls (on-screen sticks) on the desktop
//   --screenshot FILE   draw off-screen with the software renderer and write a PNG
//   --record-audio FILE mix without a sound card at fixed frame times, write the mix as WAV
//   --frames N          run N frames and stop (with --screenshot: the picture is the last one)
//   --guest             play as a local guest profile that is never saved (a look at the menu)
//   --panel NAME        open a panel of the menu canvas at the start: menu, settings, shop,
//                       advertisement (the shop's advertisement button pressed), hangar, tree
//                       (tree-ussr, tree-germany, tree-usa, tree-france: that nation's), hero
//                       or spec
//   --size WxH          the window's or the picture's size in pixels (1280x720; 720x1280 shows
//                       a phone held upright)
//   --server HOST:PORT  the room service to play through (default: one inside this process)
//   --room NAME         join or create this room and play the start scene there
//   --spectate NAME     watch the battle of the room NAME
//   --replay FILE       play back a recorded battle (pause, speed, the spectator's camera)
//   --name NICK         the name other players see
//   --accounts [https://]HOST:PORT the accounts service (default: the --server host, else one
//                        inside this process); plain HTTP goes to loopback only
//   --insecure          allow plain HTTP to an accounts service off loopback
//   --bot-credential FILE  the bot credential bots join a ticket-checking room service with
//   --bot N             N computer players without window in the room (see BotRunner.h)
//   --matchmake         with --bot N: the bots go through the lobby like players
//   --bot-host          serve the --server room service's requests for bots
//   --rooms N           with --bot: the bots spread over N rooms and fight each other at once
//   --log LEVEL         debug, info (default), warning or error
//   --help

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr int MAX_BOTS = 11;                   // per room: a room holds 12 players
inline constexpr int MAX_HOSTED_BOTS = 64;            // matchmaking bots of one host
inline constexpr int MAX_BOT_ROOMS = 64;              // --rooms
inline constexpr int MIN_SIZE = 64, MAX_SIZE = 8192;  // --size, pixels per side

struct CommandLine {
    std::string scene;  // empty: the default
    bool headless = false;
    bool touch = false;
    std::string screenshot;
    std::string recordAudio;  // --record-audio FILE
    int frames = -1;  // -1: until quit
    int width = 1280, height = 720;  // --size
    bool guest = false;
    // --panel: "menu", "settings", "shop", "advertisement", "hangar", "tree", "hero", "spec";
    // empty: none
    std::string panel;
    bool help = false;
    std::string server;
    std::string room;
    bool spectate = false;  // --spectate ROOM: watch the room instead of playing in it
    std::string replay;     // --replay FILE: play a recorded battle back
    std::string nickName;
    std::string accounts;
    bool insecure = false;       // --insecure
    std::string botCredential;   // --bot-credential FILE
    int bots = 0;  // --bot N
    bool matchmake = false;  // --matchmake
    bool botHost = false;    // --bot-host
    int rooms = 0;         // --rooms N; 0: every bot in --room, waiting for a player
    std::string logLevel;  // empty: the default
};

// Parses argv; on a mistake returns nullopt and sets `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

}  // namespace app
