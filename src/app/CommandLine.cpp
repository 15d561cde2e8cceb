/*
 * Turns the program's arguments into a CommandLine, or into nothing and an error text, and
 * supplies the help text. Parsing goes once through the arguments from left to right: each option
 * stores its value and checks what can be judged on its own, while rules that join several options
 * wait until the loop is over, so the order of options doesn't matter to them. The first broken
 * rule ends the parse. When an option is repeated, its last value stands. The help text repeats
 * option names, defaults and limits, so a change to the parser may need a matching change there.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>

#include "app/GuestProfile.h"
#include "platform/engine/Log.h"

namespace app {

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop doesn't
        // read it as an option. An argument that begins with two dashes isn't taken: "--scene
        // --headless" fails with "--scene needs a value" rather than naming a scene "--headless".
        // One dash passes, so "--frames -5" gets as far as the number check.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a later unknown option or broken rule still returns an error
            // instead of the help request.
            cl.help = true;
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--touch") {
            cl.touch = true;
        } else if (a == "--guest") {
            cl.guest = true;
        } else if (a == "--panel") {
            if (!value(cl.panel)) return std::nullopt;
            // A misspelt name is refused already at parse time. The list in the message is written
            // out by hand, apart from the names IsMenuPanelName accepts, so a new panel has to be
            // added in both.
            if (!IsMenuPanelName(cl.panel)) {
                error = "--panel needs menu, settings, shop, advertisement, rejoin, result, hangar, tree (or"
                        " tree-ussr, tree-germany, tree-usa, tree-france), hero, spec, quit, leave or"
                        " chat, not \"" +
                        cl.panel + "\"";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(cl.scene)) return std::nullopt;
        } else if (a == "--server") {
            if (!value(cl.server)) return std::nullopt;
        } else if (a == "--room") {
            if (!value(cl.room)) return std::nullopt;
        } else if (a == "--spectate") {
            // Shares cl.room with --room, so whichever of the two comes last names the room, and
            // the rule on cl.room below covers --spectate too.
            if (!value(cl.room)) return std::nullopt;
            cl.spectate = true;
        } else if (a == "--replay") {
            if (!value(cl.replay)) return std::nullopt;
        } else if (a == "--accounts") {
            if (!value(cl.accounts)) return std::nullopt;
        } else if (a == "--insecure") {
            cl.insecure = true;
        } else if (a == "--bot-credential") {
            if (!value(cl.botCredential)) return std::nullopt;
        } else if (a == "--name") {
            if (!value(cl.nickName)) return std::nullopt;
        } else if (a == "--log") {
            if (!value(cl.logLevel)) return std::nullopt;
            // Used only to test the word; the command line keeps the text itself.
            engine::LogLevel level;
            if (!engine::Log::ParseLevel(cl.logLevel, level)) {
                error = "--log needs debug, info, warning or error, not \"" + cl.logLevel + "\"";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(cl.screenshot)) return std::nullopt;
        } else if (a == "--record-audio") {
            if (!value(cl.recordAudio)) return std::nullopt;
        } else if (a == "--frames") {
            std::string n;
            if (!value(n)) return std::nullopt;
            int frames = 0;
            // from_chars takes no leading space or plus sign and stops at the first character that
            // isn't a digit, so "12x" leaves end short of the string's end and is refused. A
            // number too large for an int sets ec and leaves frames at 0.
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), frames);
            if (ec != std::errc() || end != n.data() + n.size() || frames < 1) {
                error = "--frames needs a positive whole number, not \"" + n + "\"";
                return std::nullopt;
            }
            // At least 1 here, which leaves a negative count free to mean "no limit", as the bot
            // loops read it.
            cl.frames = frames;
        } else if (a == "--size") {
            std::string v;
            if (!value(v)) return std::nullopt;
            // True only if the whole range is one number. "1280x720" splits into "1280" and "720";
            // "1280x720x2" fails because its second half, "720x2", stops at the x.
            auto whole = [](const char* from, const char* to, int& out) {
                auto [end, ec] = std::from_chars(from, to, out);
                return ec == std::errc() && end == to && from != to;
            };
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // The order of the tests matters: without an x, find gives npos, and pointers built
            // from it would lie outside the string.
            const bool ok = x != std::string::npos && whole(v.data(), v.data() + x, w) &&
                            whole(v.data() + x + 1, v.data() + v.size(), h);
            if (!ok || w < MIN_SIZE || h < MIN_SIZE || w > MAX_SIZE || h > MAX_SIZE) {
                error = "--size needs WIDTHxHEIGHT in pixels, each from " + std::to_string(MIN_SIZE) + " to " +
                        std::to_string(MAX_SIZE) + ", not \"" + v + "\"";
                return std::nullopt;
            }
            cl.width = w;
            cl.height = h;
        } else if (a == "--bot") {
            std::string n;
            if (!value(n)) return std::nullopt;
            int bots = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), bots);
            // The bound depends on --rooms, which may come later: checked below.
            if (ec != std::errc() || end != n.data() + n.size() || bots < 1) {
                error = "--bot needs a positive number of bots, not \"" + n + "\"";
                return std::nullopt;
            }
            // Stored counts are at least 1, which lets 0 mean "not given" for cl.bots and cl.rooms
            // in the rules below.
            cl.bots = bots;
        } else if (a == "--rooms") {
            std::string n;
            if (!value(n)) return std::nullopt;
            int rooms = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), rooms);
            if (ec != std::errc() || end != n.data() + n.size() || rooms < 1 ||
                rooms > MAX_BOT_ROOMS) {
                error = "--rooms needs a number of rooms from 1 to " +
                        std::to_string(MAX_BOT_ROOMS) + ", not \"" + n + "\"";
                return std::nullopt;
            }
            cl.rooms = rooms;
        } else if (a == "--matchmake") {
            cl.matchmake = true;
        } else if (a == "--bot-host") {
            cl.botHost = true;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    // All options are known from here on. The order of these rules decides only which error is
    // shown when several are broken.
    if (cl.rooms > 0 && cl.bots == 0) {
        error = "--rooms spreads bots over rooms; it needs --bot N";
        return std::nullopt;
    }
    if (cl.matchmake && cl.bots == 0) {
        error = "--matchmake needs --bot N";
        return std::nullopt;
    }
    // --matchmake sets the limit by itself, whatever --rooms says. Otherwise the limit is MAX_BOTS
    // for each room: --rooms 4 allows 4 * MAX_BOTS, and without --rooms, where cl.rooms is 0, max
    // makes it one room's worth instead of 0. RunBots deals the bots out in turn, so no room gets
    // more than MAX_BOTS.
    if (const int most = cl.matchmake ? MAX_HOSTED_BOTS : MAX_BOTS * std::max(cl.rooms, 1); cl.bots > most) {
        // The message is pieced together from the options given: the rooms are named only with
        // --rooms, and the hint at larger limits is left out once --matchmake is set.
        error = "--bot needs a number of bots from 1 to " + std::to_string(most) +
                (cl.rooms > 0 ? " in " + std::to_string(cl.rooms) + " rooms" : "") +
                (cl.matchmake ? "" : " (more need --matchmake or --rooms)") + ", not " + std::to_string(cl.bots);
        return std::nullopt;
    }
    // RunBots looks at botHost first and would never read the bot count, so the pair is refused
    // here instead of one half being ignored. This also rules out --matchmake with --bot-host,
    // since --matchmake has to come with --bot.
    if (cl.botHost && (cl.server.empty() || cl.bots > 0)) {
        error = "--bot-host serves the room service of --server HOST:PORT and takes no --bot";
        return std::nullopt;
    }
    // Each bot's engine is made headless, so there would be no picture to write.
    if (cl.bots > 0 && !cl.screenshot.empty()) {
        error = "--bot runs players without a window; it cannot be combined with --screenshot";
        return std::nullopt;
    }
    if (!cl.screenshot.empty() && cl.headless) {
        error = "--screenshot draws a picture; it cannot be combined with --headless";
        return std::nullopt;
    }
    // A --spectate is caught by the test of cl.room, which it fills in. --screenshot is left out
    // of the rule because a replay can be drawn to a picture, as the help text describes.
    if (!cl.replay.empty() && (cl.bots > 0 || cl.botHost || !cl.room.empty() || !cl.server.empty())) {
        error = "--replay plays a recorded battle back on its own; it takes no --bot, --room, --spectate or --server";
        return std::nullopt;
    }
    if (!cl.recordAudio.empty() && cl.bots > 0) {
        error = "--record-audio records this program's own game; it cannot be combined with --bot";
        return std::nullopt;
    }
    // On success error is left as the caller passed it, so the result is told by the optional, not
    // by the text.
    return cl;
}

std::string UsageText() {
    // MAX_HOSTED_BOTS is the only figure filled in from a constant. The other defaults and limits,
    // such as 1280x720 or 300 frames, are plain text and don't follow when the value in the code
    // changes.
    return std::string("Usage: tanks [options]\n"
           "  --scene NAME        scene to start with (default: Authorization, or gallery)\n"
           "  --headless          run without a window and without sound\n"
           "  --touch             use the touch controls (on-screen sticks)\n"
           "  --screenshot FILE   render off-screen and write the last frame as PNG, then exit\n"
           "  --record-audio FILE mix the sound without a sound card, at a fixed 60 frames a\n"
           "                      second as fast as the machine runs, and write it as a WAV\n"
           "                      file at the end (at most 120 s), e.g.\n"
           "                        tanks --scene training-drill --headless --frames 300\n"
           "                              --record-audio battle.wav\n"
           "  --frames N          run N frames, then exit (default with --screenshot: 3, with\n"
           "                      --record-audio: 300)\n"
           "  --guest             play as a local guest profile that is never saved\n"
           "  --panel NAME        open a panel of the main menu at the start: the pop-up menu\n"
           "                      (menu), settings, shop, hangar, tree (the USSR's tank tree;\n"
           "                      tree-germany, tree-usa, tree-france another nation's), hero\n"
           "                      (the hero way) or spec (the confirmation window with the\n"
           "                      selected tank's figures), e.g. tanks --scene MainMenu --guest\n"
           "                      --panel tree-germany --screenshot tree.png --frames 5;\n"
           "                      advertisement opens the shop and presses its advertisement\n"
           "                      button (with --touch the advertisement screen shows once it\n"
           "                      has loaded); rejoin shows the offer of a battle to go back\n"
           "                      into; result the result window of a sample battle; quit asks\n"
           "                      \"Выйти из игры?\" as Escape in the menu does; in a battle\n"
           "                      (--scene training) leave asks \"Покинуть бой?\" and chat opens\n"
           "                      the battle chat\n"
           "  --size WxH          window or picture size in pixels (default 1280x720; 720x1280\n"
           "                      is a phone held upright)\n"
           "  --server HOST:PORT  play through this room service (default: one started inside\n"
           "                      this program on loopback); the remembered login of the\n"
           "                      Authorization screen gets the room ticket it may ask for\n"
           "  --room NAME         join or create the room NAME and play the start scene there\n"
           "                      (e.g. two windows: tanks --scene training --room duel)\n"
           "  --spectate NAME     watch the battle of the room NAME on --server: Tab (or a\n"
           "                      click) follows the next tank, M shows the whole map\n"
           "  --replay FILE       play back a battle recorded by a room service (tanks-server\n"
           "                      --record-dir): Space pauses, 1 / 2 / 4 set the speed, Tab\n"
           "                      follows the next tank, M shows the whole map; with\n"
           "                      --screenshot FILE --frames N a picture of frame N\n"
           "  --name NICK         the name other players see\n"
           "  --accounts [https://]HOST:PORT  the accounts service (default: port 8080 of the\n"
           "                      --server host, over HTTPS unless that host is this machine;\n"
           "                      else one started inside this program)\n"
           "  --insecure          allow plain HTTP (passwords and sessions in the clear) to an\n"
           "                      accounts service that is not on this machine\n"
           "  --bot-credential FILE  the bot credential of the operators (tanksctl\n"
           "                      bot-credential) that lets --bot players into a room service\n"
           "                      which checks tickets\n"
           "  --bot N             run N computer players (\"Бот 1\", ...) without a window in the\n"
           "                      room --room (default: training) on --server; without --server\n"
           "                      they start a room service here and print its address. The\n"
           "                      room gives sides by nick-name order and the bots start\n"
           "                      once a player joins, e.g.\n"
           "                        tanks --bot 3 --room duel    (prints --server 127.0.0.1:PORT)\n"
           "                        tanks --server 127.0.0.1:PORT --room duel --scene training\n"
           "  --matchmake         with --bot N (up to " + std::to_string(MAX_HOSTED_BOTS) + "): the bots press \"В БОЙ!\" and go\n"
           "                      through the lobby like players, finding each other's rooms\n"
           "  --bot-host          serve --server's requests for bots (rooms that waited too\n"
           "                      long); the service's bot-host token is read from the\n"
           "                      environment variable TANKS_BOT_TOKEN\n"
           "  --rooms N           with --bot: spread the bots over the N rooms \"ROOM 1\" to\n"
           "                      \"ROOM N\" (ROOM from --room), where they fight each other\n"
           "                      at once without waiting for a player (a load test), e.g.\n"
           "                        tanks --bot 64 --rooms 8 --server 127.0.0.1:5055\n"
           "  --log LEVEL         what the log shows: debug (the rules step by step), info\n"
           "                      (default), warning or error\n"
           "  --help              show this text\n");
}

}  // namespace app
