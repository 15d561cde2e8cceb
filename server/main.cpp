// tanks-server: the room relay (ENet/UDP) and the accounts service (HTTP/JSON over SQLite) in
// one process, for a real deployment. The game starts the same two services in-process when it
// is given no server address.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "server/accounts/AccountServer.h"
#include "server/accounts/AdminTokenFile.h"
#include "server/accounts/Economy.h"
#include "server/accounts/ForwardedFor.h"
#include "server/accounts/PostgresStore.h"
#include "server/metrics/LogLine.h"
#include "server/nodes/BackgroundNodeDirectory.h"
#include "server/nodes/PostgresNodeDirectory.h"
#include "server/ChildProcess.h"
#include "server/RoomsJson.h"
#include "protocol/Recording.h"
#include "server/rooms/RoomServer.h"
#include "server/tickets/RoomTicket.h"

namespace {

// The help text prints this same constant, so the default named there follows a change made here.
constexpr uint16_t DEFAULT_ROOMS_PORT = 5055;

// Set by the signal handler and polled by the loop at the end of main. It goes from false to true
// and is not set back, so a second signal changes nothing.
std::atomic<bool> stopRequested{false};

// One event a line on stderr (the journal under systemd), key=value, the service first. A line
// that is not an event yet is carried whole as one quoted value.
void WriteLogLine(const char* service, const std::string& line) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // starts-with test. "event=battle_paid user=x" passes unchanged, while "room closed, event=x" is
  // wrapped.
  const std::string text = line.rfind("event=", 0) == 0
                               ? line
                               : metrics::LogLine("message").Add("text", line).Text();
  // The whole line goes out in one call. The relay runs in a thread of its own, and stdio locks
  // the stream for each call, so lines written at the same moment do not mix.
  std::fprintf(stderr, "service=%s %s\n", service, text.c_str());
}
// A signal handler may do very little, so it only stores the flag and leaves the stopping itself
// to main, which runs outside the handler.
void OnSignal(int) { stopRequested = true; }

// The five format arguments at the end must stay in the order of their placeholders: rooms port,
// HTTP port, advertisement rewards, paid battles and minimum battle seconds. Those defaults follow
// the code, the last one divided by 1000 because the option is kept in milliseconds. Other
// defaults, such as the 512 of --max-peers, are plain text and have to be changed here by hand.
void PrintHelp() {
    std::printf(
        "Usage: tanks-server [options]\n"
        "Runs the room relay (UDP) and the accounts service (HTTP) of the tank game.\n\n"
        "  --bind ADDRESS          address both services listen on (default 127.0.0.1;\n"
        "                          give 0.0.0.0 or the host's address for a public server)\n"
        "  --rooms-port PORT       UDP port of the room relay (default %u; 0: any free port,\n"
        "                          named in the start line)\n"
        "  --http-port PORT        TCP port of the accounts service (default %d; 0 as above)\n"
        "  --max-peers N           simultaneous relay connections (default 512)\n"
        "  --peers-per-address N   connected players from one IP address (default 16); a bot\n"
        "                          host runs all its bots from one address: allow them here\n"
        "  --connects-per-address N  new connection requests one IP address may make in a\n"
        "                          burst (default 32), refilled at that many per 10 seconds\n"
        "  --half-open-timeout MS  how long a connection request that was answered but never\n"
        "                          acknowledged (as forged ones are) holds its slot (default 3000)\n"
        "  --rejoin-grace SECONDS  how long a player who dropped out of a running battle keeps\n"
        "                          its seat, a bot driving its tank meanwhile (default 60; 0:\n"
        "                          released at once)\n"
        "  --player-object-bytes N  bytes of networked objects the relay keeps for one player\n"
        "                          (default 262144); past it instantiations are refused\n"
        "  --room-object-bytes N   the same for one room (default 2097152)\n"
        "  --server-object-bytes N the same for the whole relay (default 268435456)\n"
        "  --record-dir DIR        record every room's battle into DIR, one file a battle\n"
        "                          (battle-<time>-<n>-<random>.tanksreplay; play one back with\n"
        "                          'tanks --replay FILE'); the folder must exist and be writable\n"
        "  --record-max-bytes N    the largest recording; past it the battle's recording stops\n"
        "                          with a log line (default 16777216, at most 67108864)\n"
        "  --record-dir-max-bytes N  all recordings of the folder together (default 1073741824);\n"
        "                          past it the oldest are removed, or recording stops\n"
        "  --record-min-free-bytes N  free bytes kept on the folder's disk, for the accounts'\n"
        "                          database too (default 268435456); the same when it runs low\n"
        "  --record-max-concurrent N  recordings written at once (default 32; 2 of rooms\n"
        "                          started from one address)\n"
        "  --http-connections-per-address N  open HTTP connections one IP address may hold\n"
        "                          (default 32); raise it behind a proxy that hides addresses\n"
        "  --db PATH               SQLite database of the accounts (default ./tanks-accounts.db;\n"
        "                          created with mode 0600, narrowed to it when wider)\n"
        "  --db postgresql://USER@HOST/DBNAME  the accounts in PostgreSQL instead, shared by\n"
        "                          any number of tanks-server processes (tables are created on\n"
        "                          first start; the password goes in ~/.pgpass or PGPASSWORD,\n"
        "                          not on the command line). Unreachable at start: exit 1;\n"
        "                          lost while running: requests get 503 until it is back\n"
        "  --node-directory postgresql://USER@HOST/DBNAME  run the relay as one room node of\n"
        "                          several behind one lobby: nodes register in this database\n"
        "                          (it may be the one of --db) with heartbeats, and a player\n"
        "                          connected to any node is matched into the rooms of all; a\n"
        "                          new room goes to the least loaded node. A node silent for 5\n"
        "                          seconds is dropped with its rooms. Without it (the default)\n"
        "                          the relay is alone\n"
        "  --advertise HOST        the host players reach this node at (default: --bind, or\n"
        "                          127.0.0.1 for 0.0.0.0); another live node with the same\n"
        "                          HOST:ROOMS-PORT is refused at start\n"
        "  --node-capacity N       players this node takes, for the load (default --max-peers)\n"
        "  --config FILE           configuration seeded into a fresh database\n"
        "                          (default: the game's assets/config.json)\n"
        "  --admin-token-file F    file (chmod 600) holding the operators' token; without it the\n"
        "                          operator endpoints (and tanksctl) are disabled\n"
        "  --metrics-token-file F  file (chmod 600) holding the scrapers' token: GET /metrics on\n"
        "                          the accounts port (both services' figures, Prometheus text\n"
        "                          format) answers this machine freely and other addresses only\n"
        "                          with 'Authorization: Bearer <token>'; without it only this\n"
        "                          machine may scrape\n"
        "  --ticket-key-file F     file (chmod 600) holding the key of the room tickets (64 hex\n"
        "                          digits; created with a fresh key when missing). With it the\n"
        "                          accounts service issues tickets (POST /v1/tickets) and bot\n"
        "                          credentials (tanksctl bot-credential), and the room relay\n"
        "                          admits only players with a valid ticket, under the ticket's\n"
        "                          name, and bots with a credential. Without it anyone joins the\n"
        "                          relay under any name: a server bound to any address but\n"
        "                          loopback refuses to start without it\n"
        "  --names-unchecked       start a public server without --ticket-key-file all the same:\n"
        "                          anyone joins its rooms under any name\n"
        "  --trusted-proxy ADDRESS the reverse proxy in front of the accounts service: from it\n"
        "                          the client's address is taken from X-Forwarded-For (for the\n"
        "                          login and sign-up limits); from any other peer it is ignored\n"
        "  --tls-cert FILE         PEM certificate (chain) of the accounts service; with\n"
        "  --tls-key FILE          its PEM private key the service speaks only HTTPS\n"
        "  --assets DIR            the game's assets, read for the tank prices and the hero way\n"
        "                          (default: the folder of --config)\n"
        "  --ad-rewards-per-day N  advertisement rewards paid per account and day (default %d)\n"
        "  --battles-per-day N     battles paid per account and day (default %d)\n"
        "  --min-battle-seconds N  a battle is paid only after its map was played with both\n"
        "                          sides on it this long (default %u)\n"
        "  --check                 read the configuration, assets, files and ports as a start\n"
        "                          would, say what is wrong (exit 1) or \"configuration ok\"\n"
        "  --bots MODE             who brings bots to rooms that wait too long (the game's\n"
        "                          botsAfterSeconds): 'here' (default) runs a bot host beside\n"
        "                          the relay (the game's 'tanks --bot-host', found beside\n"
        "                          tanks-server or given by --tanks); its bots connect from\n"
        "                          127.0.0.1 and count against --peers-per-address; 'elsewhere'\n"
        "                          waits for a bot host on another machine that offers the\n"
        "                          token of --bot-token-file; 'off': no bots\n"
        "  --bot-token-file F      file (chmod 600) holding the bot-host token ('elsewhere'); the\n"
        "                          remote host runs: TANKS_BOT_TOKEN=... tanks --bot-host\n"
        "                          --server THIS-HOST:ROOMS-PORT\n"
        "  --tanks PATH            the game program the 'here' bot host runs\n"
        "  --help                  this text\n\n"
        "Stop with Ctrl+C (SIGINT) or SIGTERM.\n",
        DEFAULT_ROOMS_PORT, accounts::DEFAULT_HTTP_PORT, accounts::AccountServerOptions{}.adRewardsPerDay,
        accounts::AccountServerOptions{}.battlesPaidPerDay, rooms::RoomServerOptions{}.minBattleMs / 1000);
}

// Only this machine reaches a service bound here.
bool IsLoopbackBind(const std::string& bind) {
    // "localhost" is a name and not an address, so it is compared by itself before the address
    // test. The answer decides whether main demands a ticket key and whether it prints the
    // warnings for a public server.
    return bind == "localhost" || accounts::IsLoopbackAddress(bind);
}

// --check: what start-up would read, read without starting; every problem on its own line.
int CheckConfiguration(const rooms::RoomServerOptions& rooms, const accounts::AccountServerOptions& accounts) {
    int problems = 0;
    // Reports and counts instead of returning, so one run of --check shows the operator everything
    // that is wrong and not just the first problem.
    auto problem = [&problems](const std::string& what) {
        std::fprintf(stderr, "tanks-server: %s\n", what.c_str());
        ++problems;
    };
    if (!accounts.seedConfigPath.empty()) {
        std::ifstream in(accounts.seedConfigPath);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, text that is not JSON gives a discarded value, which is not
        // an object, so the test below also covers syntax errors.
        const auto config = nlohmann::json::parse(text.str(), nullptr, false);
        // The stream is tested before the parsed value: an unreadable file gives empty text, which
        // would otherwise be reported as bad JSON and hide the real cause.
        if (!in) problem("cannot read the configuration " + accounts.seedConfigPath);
        else if (!config.is_object()) problem("the configuration " + accounts.seedConfigPath + " is not a JSON object");
    }
    std::filesystem::path assets = accounts.assetDir;
    // Without --assets the folder of the configuration is used: "assets/config.json" gives
    // "assets". A bare "config.json" has no parent folder, so the path stays empty and the asset
    // check is skipped.
    if (assets.empty() && !accounts.seedConfigPath.empty()) assets = std::filesystem::path(accounts.seedConfigPath).parent_path();
    if (!assets.empty()) {
        accounts::economy::Catalog catalog;
        std::string error;
        // A folder that loads without an error may still hold no tank at all, so an empty catalog
        // is reported as a problem of its own.
        if (!catalog.Load(assets, &error)) problem("the game's assets in " + assets.string() + ": " + error);
        else if (catalog.TankCount() == 0) problem("no tank templates in " + assets.string() + "/resources");
    }
    // A PostgreSQL location can only be judged by contacting the database. For SQLite it is the
    // folder that counts, since the database file may not exist yet and is then created there.
    if (accounts::IsPostgresLocation(accounts.dbPath)) {
        std::string error;
        if (!accounts::PostgresStore::Probe(accounts.dbPath, &error)) problem(error);
    } else {
        const std::filesystem::path db(accounts.dbPath);
        // The default "tanks-accounts.db" has no folder part, and access() on an empty path would
        // fail, so the current folder "." stands in.
        const std::filesystem::path folder = db.has_parent_path() ? db.parent_path() : std::filesystem::path(".");
        if (access(folder.c_str(), W_OK) != 0) problem("the database folder " + folder.string() + " is not writable");
    }
    // The two sides differ exactly when one file is given without the other; both set or both
    // missing passes.
    if (accounts.tlsCertFile.empty() != accounts.tlsKeyFile.empty()) problem("HTTPS needs both --tls-cert and --tls-key");
    for (const std::string& file : {accounts.tlsCertFile, accounts.tlsKeyFile})
        if (!file.empty() && access(file.c_str(), R_OK) != 0) problem("cannot read " + file);
    // Creating files in a folder takes search permission as well as write permission, hence X_OK
    // beside W_OK. Start-up in main makes the same test, so the two should change together.
    if (!rooms.recordDir.empty() &&
        (!std::filesystem::is_directory(rooms.recordDir) || access(rooms.recordDir.c_str(), W_OK | X_OK) != 0))
        problem("the recording folder " + rooms.recordDir + " is not a writable folder");
    // Port 0 is left out of the comparison: when both services ask for any free port, each gets
    // one of its own.
    if (rooms.port != 0 && rooms.port == accounts.port) problem("the relay and the accounts service cannot share port " + std::to_string(rooms.port));
    if (problems == 0) std::printf("tanks-server: configuration ok\n");
    // The exit code lets a script or a service manager act on the result without reading the text.
    return problems == 0 ? 0 : 1;
}

// A port number; 0 asks for any free port (the start line says which).
bool ParsePort(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // strtol stops at the first character it cannot use, so *end is not zero for text such as
    // "80x" and the port is refused. out is written only on success.
    if (!end || *end || v < 0 || v > 65535) return false;
    out = static_cast<int>(v);
    return true;
}

// A whole number from 1 to most.
bool ParseCount(const char* text, long most, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Text that is no number gives 0 and fails the lower bound. A number too large for long is
    // clamped by strtol to the largest long, which lies above the limits passed in here, so it is
    // refused as well and does not wrap round.
    if (!end || *end || v < 1 || v > most) return false;
    out = v;
    return true;
}

// Returns the exit code for a wrong command line, so that main can report and leave in one
// statement. The limit passed must be the one given to ParseCount, or the message names a wrong
// range.
int BadCount(const char* flag, long most) {
    std::fprintf(stderr, "tanks-server: %s needs a whole number from 1 to %ld\n", flag, most);
    return 2;
}

// The bot host beside the relay: `tanks --bot-host` with the token in its environment (not on
// its command line, where every user of the machine could read it). It dies with the server.
pid_t SpawnBotHost(const std::string& tanks, uint16_t port, const std::string& token, std::string* error) {
  const std::string server = "127.0.0.1:" + std::to_string(port);
  std::vector<std::string> env;
  // Copies this process's environment except for a TANKS_BOT_TOKEN it may have inherited. With two
  // entries of that name the child's getenv could find the old one, and the relay would not know
  // that token.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("TANKS_BOT_TOKEN=", 0) != 0) env.emplace_back(*e);
  env.push_back("TANKS_BOT_TOKEN=" + token);
  // By convention the first argument is the program itself. The caller reads a result of 0 as a
  // failed start, with the reason in error.
  return server::SpawnChild(tanks, {tanks, "--bot-host", "--server", server}, env, error);
}

std::string BesideThisProgram(const char* name) {
  std::error_code ec;
  // On Linux this link names the running executable, whatever folder the server was started from:
  // for /opt/tanks/tanks-server the result is /opt/tanks/tanks. If the link cannot be read, the
  // bare name is returned.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(name) : (self.parent_path() / name).string();
}

}  // namespace

// Runs in a fixed order: read the options, refuse unworkable combinations, start the relay and
// then the accounts service, connect the two, run the bot host, and wait for a signal. The exit
// code is 2 for a wrong command line, 1 when a check or a service fails, and 0 after a normal
// stop.
int main(int argc, char** argv) {
    rooms::RoomServerOptions roomOptions;
    roomOptions.port = DEFAULT_ROOMS_PORT;
    accounts::AccountServerOptions accountOptions;
    accountOptions.port = accounts::DEFAULT_HTTP_PORT;
    accountOptions.dbPath = "tanks-accounts.db";
#ifdef TANKS_DEFAULT_CONFIG
    // The build may supply a default configuration path through this macro; without it the path
    // keeps the value AccountServerOptions gives it, until --config sets one.
    accountOptions.seedConfigPath = TANKS_DEFAULT_CONFIG;
#endif
    accountOptions.log = [](const std::string& line) { WriteLogLine("accounts", line); };
    roomOptions.log = [](const std::string& line) { WriteLogLine("rooms", line); };

    bool check = false;
    bool namesUnchecked = false;  // a public bind without tickets, on the operator's word
    // Filled in before the options are read, so --tanks simply replaces it.
    std::string botsMode = "here", botTokenFile, tanksProgram = BesideThisProgram("tanks");
    std::string nodeDirectory;  // postgresql:// of the room nodes' directory; empty: alone
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop's own step then
        // reaches the next option: for "--db x --check" it returns "x" and the loop goes on at
        // "--check". It exits the process itself because a lambda cannot return from main.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tanks-server: %s needs a value (see --help)\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        int port = 0;
        long count = 0;
        if (arg == "--check") {
            check = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        } else if (arg == "--bind") {
            // One option sets both services, so the later tests of roomOptions.bind hold for the
            // accounts service too.
            roomOptions.bind = accountOptions.bind = value("--bind");
        } else if (arg == "--rooms-port") {
            if (!ParsePort(value("--rooms-port"), port)) { std::fprintf(stderr, "tanks-server: bad --rooms-port\n"); return 2; }
            // The cast loses nothing, as ParsePort refuses values above 65535.
            roomOptions.port = static_cast<uint16_t>(port);
        } else if (arg == "--http-port") {
            if (!ParsePort(value("--http-port"), port)) { std::fprintf(stderr, "tanks-server: bad --http-port\n"); return 2; }
            accountOptions.port = port;
        } else if (arg == "--max-peers") {
            long n = std::strtol(value("--max-peers"), nullptr, 10);
            if (n < 1 || n > 4095) { std::fprintf(stderr, "tanks-server: --max-peers must be 1 to 4095\n"); return 2; }
            roomOptions.maxPeers = static_cast<size_t>(n);
        } else if (arg == "--peers-per-address") {
            if (!ParseCount(value("--peers-per-address"), 65535, count)) return BadCount("--peers-per-address", 65535);
            roomOptions.maxPeersPerAddress = static_cast<size_t>(count);
        } else if (arg == "--connects-per-address") {
            if (!ParseCount(value("--connects-per-address"), 65535, count)) return BadCount("--connects-per-address", 65535);
            roomOptions.connectAttemptsPerAddress = static_cast<size_t>(count);
        } else if (arg == "--half-open-timeout") {
            if (!ParseCount(value("--half-open-timeout"), 60000, count)) return BadCount("--half-open-timeout", 60000);
            roomOptions.halfOpenTimeoutMs = static_cast<uint32_t>(count);
        } else if (arg == "--rejoin-grace") {
            // 0 turns holding seats off.
            const std::string seconds = value("--rejoin-grace");
            // ParseCount starts at 1, so zero is handled before it is called. The largest value,
            // 3600 seconds, becomes 3600000 milliseconds, which fits 32 bits.
            if (seconds == "0") {
                roomOptions.rejoinGraceMs = 0;
            } else {
                if (!ParseCount(seconds.c_str(), 3600, count)) {
                    std::fprintf(stderr, "tanks-server: --rejoin-grace needs a whole number from 0 to 3600\n");
                    return 2;
                }
                roomOptions.rejoinGraceMs = static_cast<uint32_t>(count) * 1000;
            }
        } else if (arg == "--player-object-bytes") {
            if (!ParseCount(value("--player-object-bytes"), 1L << 30, count)) return BadCount("--player-object-bytes", 1L << 30);
            roomOptions.storedBytesPerPlayer = static_cast<size_t>(count);
        } else if (arg == "--room-object-bytes") {
            // The limits 1L << 32 and above need a long of 64 bits, as on 64-bit Linux; where long
            // has 32 bits these shifts are not defined.
            if (!ParseCount(value("--room-object-bytes"), 1L << 32, count)) return BadCount("--room-object-bytes", 1L << 32);
            roomOptions.storedBytesPerRoom = static_cast<size_t>(count);
        } else if (arg == "--server-object-bytes") {
            if (!ParseCount(value("--server-object-bytes"), 1L << 40, count)) return BadCount("--server-object-bytes", 1L << 40);
            roomOptions.storedBytesPerServer = static_cast<size_t>(count);
        } else if (arg == "--record-dir") {
            roomOptions.recordDir = value("--record-dir");
        } else if (arg == "--record-max-bytes") {
            // The limit comes from the recording format's own constant, so the option and its
            // error message follow when that changes.
            constexpr long most = static_cast<long>(protocol::MAX_RECORDING_BYTES);
            if (!ParseCount(value("--record-max-bytes"), most, count)) return BadCount("--record-max-bytes", most);
            roomOptions.recordMaxBytes = static_cast<size_t>(count);
        } else if (arg == "--record-dir-max-bytes") {
            constexpr long most = 1L << 50;
            if (!ParseCount(value("--record-dir-max-bytes"), most, count)) return BadCount("--record-dir-max-bytes", most);
            roomOptions.recordDirMaxBytes = static_cast<uint64_t>(count);
        } else if (arg == "--record-min-free-bytes") {
            constexpr long most = 1L << 50;
            if (!ParseCount(value("--record-min-free-bytes"), most, count)) return BadCount("--record-min-free-bytes", most);
            roomOptions.recordMinFreeBytes = static_cast<uint64_t>(count);
        } else if (arg == "--record-max-concurrent") {
            if (!ParseCount(value("--record-max-concurrent"), 4096, count)) return BadCount("--record-max-concurrent", 4096);
            roomOptions.recordMaxConcurrent = static_cast<size_t>(count);
        } else if (arg == "--http-connections-per-address") {
            if (!ParseCount(value("--http-connections-per-address"), 65535, count)) return BadCount("--http-connections-per-address", 65535);
            accountOptions.maxConnectionsPerAddress = static_cast<size_t>(count);
        } else if (arg == "--db") {
            accountOptions.dbPath = value("--db");
        } else if (arg == "--node-directory") {
            nodeDirectory = value("--node-directory");
            // Only the form of the address is tested here. The database is first contacted after
            // all options have been read.
            if (!accounts::IsPostgresLocation(nodeDirectory)) {
                std::fprintf(stderr, "tanks-server: --node-directory needs a postgresql:// address\n");
                return 2;
            }
        } else if (arg == "--advertise") {
            roomOptions.advertiseHost = value("--advertise");
        } else if (arg == "--node-capacity") {
            if (!ParseCount(value("--node-capacity"), 1L << 20, count)) return BadCount("--node-capacity", 1L << 20);
            roomOptions.nodeCapacity = static_cast<uint32_t>(count);
        } else if (arg == "--config") {
            accountOptions.seedConfigPath = value("--config");
        } else if (arg == "--admin-token-file") {
            std::string error;
            // The file is read while the options are parsed, so a missing or unsuitable file ends
            // the program before any service starts. The token is taken from a file because a
            // command line can be read by other users of the machine.
            if (!accounts::ReadAdminTokenFile(value("--admin-token-file"), &accountOptions.adminToken, &error)) {
                std::fprintf(stderr, "tanks-server: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--metrics-token-file") {
            std::string error;
            // Uses the same reader as the operators' token, so both files follow the same rules,
            // but the result is kept apart: the scrapers' token is stored in a field of its own.
            if (!accounts::ReadAdminTokenFile(value("--metrics-token-file"), &accountOptions.metricsToken, &error)) {
                std::fprintf(stderr, "tanks-server: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--ticket-key-file") {
            std::string error;
            tickets::Key key{};
            if (!tickets::LoadOrCreateKeyFile(value("--ticket-key-file"), &key, &error)) {
                std::fprintf(stderr, "tanks-server: %s\n", error.c_str());
                return 2;
            }
            // Both services must hold the same key, because the accounts service issues the
            // tickets that the relay checks. Setting it also satisfies the test for public
            // addresses further down.
            roomOptions.ticketKey = accountOptions.ticketKey = key;
        } else if (arg == "--names-unchecked") {
            namesUnchecked = true;
        } else if (arg == "--trusted-proxy") {
            accountOptions.trustedProxy = accounts::NormalizedAddress(value("--trusted-proxy"));
            // An empty result means that the text was not an address. It is refused here, since an
            // empty trustedProxy would look the same as the option not being given.
            if (accountOptions.trustedProxy.empty()) {
                std::fprintf(stderr, "tanks-server: --trusted-proxy needs an IP address\n");
                return 2;
            }
        } else if (arg == "--tls-cert") {
            accountOptions.tlsCertFile = value("--tls-cert");
        } else if (arg == "--tls-key") {
            accountOptions.tlsKeyFile = value("--tls-key");
        } else if (arg == "--assets") {
            accountOptions.assetDir = value("--assets");
        } else if (arg == "--ad-rewards-per-day") {
            if (!ParseCount(value("--ad-rewards-per-day"), 1000, count)) return BadCount("--ad-rewards-per-day", 1000);
            accountOptions.adRewardsPerDay = static_cast<int>(count);
        } else if (arg == "--battles-per-day") {
            if (!ParseCount(value("--battles-per-day"), 1000, count)) return BadCount("--battles-per-day", 1000);
            accountOptions.battlesPaidPerDay = static_cast<int>(count);
        } else if (arg == "--min-battle-seconds") {
            if (!ParseCount(value("--min-battle-seconds"), 3600, count)) return BadCount("--min-battle-seconds", 3600);
            // The option is in seconds and the field in milliseconds: 90 becomes 90000. The help
            // text divides by 1000 to show the default in seconds again.
            roomOptions.minBattleMs = static_cast<uint32_t>(count) * 1000;
        } else if (arg == "--bots") {
            botsMode = value("--bots");
            // Later code compares the mode only with "here" and "elsewhere", so without this test
            // a misspelt mode would quietly run the server without bots.
            if (botsMode != "here" && botsMode != "elsewhere" && botsMode != "off") {
                std::fprintf(stderr, "tanks-server: --bots needs here, elsewhere or off\n");
                return 2;
            }
        } else if (arg == "--bot-token-file") {
            botTokenFile = value("--bot-token-file");
        } else if (arg == "--tanks") {
            tanksProgram = value("--tanks");
        } else {
            // An unknown option ends the program instead of being skipped, so a typing error in an
            // option such as --ticket-key-file does not go unnoticed.
            std::fprintf(stderr, "tanks-server: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }

    if (!nodeDirectory.empty()) {
        auto directory = std::make_shared<nodes::PostgresNodeDirectory>(nodeDirectory);
        std::string error;
        // Asked on the plain directory, before it is moved into the background wrapper, so that a
        // failure is known now and ends the start. This comes before the --check branch, so
        // --check covers the node directory too.
        if (!directory->Check(&error)) {
            std::fprintf(stderr, "tanks-server: %s\n", error.c_str());
            return 1;
        }
        // The relay thread hands its heartbeats to a thread of their own: it never waits on
        // the database.
        roomOptions.directory = std::make_shared<nodes::BackgroundNodeDirectory>(std::move(directory));
    }
    // Without tickets the relay takes every player's name on trust: fine on this machine only.
    if (!IsLoopbackBind(roomOptions.bind) && !roomOptions.ticketKey && !namesUnchecked) {
        // Tested after the loop because the options may come in any order. The refusal also
        // applies to --check, which would otherwise approve a command line that the real start
        // turns down.
        std::fprintf(stderr,
                     "tanks-server: --bind %s without --ticket-key-file lets anyone join the rooms under any name: "
                     "give a ticket key, or --names-unchecked to run so all the same\n",
                     roomOptions.bind.c_str());
        return 2;
    }
    // Placed before the recording folder test below, because CheckConfiguration makes that test
    // itself and lists the result with the other problems. Nothing has been started at this point.
    if (check) return CheckConfiguration(roomOptions, accountOptions);
    if (!roomOptions.recordDir.empty() && (!std::filesystem::is_directory(roomOptions.recordDir) ||
                                           access(roomOptions.recordDir.c_str(), W_OK | X_OK) != 0)) {
        // Found out now, before any service starts, and not when the first battle is to be
        // recorded.
        std::fprintf(stderr, "tanks-server: --record-dir %s is not a writable folder\n", roomOptions.recordDir.c_str());
        return 2;
    }

    // A public server without tickets or TLS works, but the operator should know what it gives away.
    if (!IsLoopbackBind(roomOptions.bind)) {
        // Only reached with --names-unchecked: a public address without a key and without that
        // option has already ended the program above.
        if (!roomOptions.ticketKey) {
            std::fprintf(stderr, "tanks-server: warning: no --ticket-key-file: anyone may join the rooms under any name\n");
        }
        if (accountOptions.tlsCertFile.empty()) {
            std::fprintf(stderr,
                         "tanks-server: warning: no --tls-cert/--tls-key: passwords and sessions travel unencrypted "
                         "(players need --insecure)\n");
        }
    }

    std::string error;
    // The room service pays a room's battle through the accounts service of this process; the
    // relay thread starts only once both run, so the pointer is set before any report comes.
    accounts::AccountServer* payer = nullptr;
    // Holds payer by reference, because it is still null here and gets its value after the
    // accounts service has started; a copy would stay null. Until then the answer is 503, the HTTP
    // status for an unavailable service.
    roomOptions.payBattle = [&payer](const std::string& name, std::int64_t silver, protocol::BattleOutcome outcome) {
        const int status = payer ? payer->PayBattle(name, silver, outcome) : 503;
        // Each payment is logged with its status, the failed ones included. Won and draw are
        // separate fields, so a line with both false stands for any other outcome.
        WriteLogLine("rooms", metrics::LogLine("battle_paid").Add("user", name).Add("silver", static_cast<int64_t>(silver))
                             .Add("won", outcome == protocol::BattleOutcome::Won)
                             .Add("draw", outcome == protocol::BattleOutcome::Draw).Add("status", status));
        return status;
    };
    if (botsMode == "here") {
        // Made anew at each start and handed to the child through its environment. It stays the
        // same while this process runs, so a bot host that is started again presents the same
        // token.
        roomOptions.botHostToken = rooms::RoomServer::NewBotHostToken();
    } else if (botsMode == "elsewhere") {
        // The bot-host token is kept like the operators' token: a private file.
        if (botTokenFile.empty() ||
            !accounts::ReadAdminTokenFile(botTokenFile, &roomOptions.botHostToken, &error)) {
            // Without a file name the reader is not called and error stays empty, which is why the
            // message then says "none given".
            std::fprintf(stderr, "tanks-server: --bots elsewhere needs --bot-token-file: %s\n",
                         error.empty() ? "none given" : error.c_str());
            return 2;
        }
    }
    // Constructed after payBattle and the bot token have been put into the options, so both are
    // there when the relay receives them.
    rooms::RoomServer roomServer(roomOptions);
    // The callbacks refer to roomServer, which must therefore outlive the accounts service. It
    // does: accountServer is declared later, and local objects are destroyed in reverse order.
    accountOptions.roomsListing = [&roomServer] { return rooms::RoomsJson(roomServer.Rooms()); };
    // The relay speaks UDP: its figures come with the accounts service's on the same scrape.
    accountOptions.extraMetrics = [&roomServer] { return roomServer.MetricsText(); };
    // Start comes before RunInThread: a relay that cannot start ends the program here, before the
    // accounts service is created and before a thread runs.
    if (!roomServer.Start(&error)) {
        std::fprintf(stderr, "tanks-server: room relay: %s\n", error.c_str());
        return 1;
    }
    accounts::AccountServer accountServer(accountOptions);
    if (!accountServer.Start(&error)) {
        std::fprintf(stderr, "tanks-server: accounts service: %s\n", error.c_str());
        // The relay has already started by now, so it is stopped before leaving.
        roomServer.Stop();
        return 1;
    }
    // This assignment must stay before RunInThread. The relay thread reads payer without a lock,
    // and a write made before the thread starts is visible to it.
    payer = &accountServer;
    roomServer.RunInThread();
    pid_t botHost = 0;
    auto startBotHost = [&] {
        std::string why;
        // Asks the running relay for its port, because with --rooms-port 0 the option holds 0 and
        // not the port that was chosen. The relay has started by then, so the bots have something
        // to connect to.
        botHost = SpawnBotHost(tanksProgram, roomServer.Port(), roomOptions.botHostToken, &why);
        // A bot host that cannot run does not end the server; players can still use the rooms.
        // botHost stays 0, which the loop below reads as no child to watch.
        if (botHost == 0)
            std::fprintf(stderr, "tanks-server: cannot run the bot host %s (%s): rooms get no bots\n", tanksProgram.c_str(),
                         why.c_str());
    };
    if (botsMode == "here") startBotHost();
    // Caught before the start line tells a supervisor the server is up: a stop right after it
    // is still a normal stop.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Prints the ports the services report, so a start with port 0 shows where they can be
    // reached, and also says when tickets or operator endpoints are off.
    std::printf("tanks-server: rooms on udp://%s:%u%s, accounts on %s://%s:%d%s\n", roomOptions.bind.c_str(),
                roomServer.Port(), roomOptions.ticketKey ? "" : " (no tickets: any name joins)",
                accountOptions.tlsCertFile.empty() ? "http" : "https", accountOptions.bind.c_str(),
                accountServer.Port(), accountOptions.adminToken.empty() ? " (operator endpoints disabled)" : "");
    // When stdout is a pipe or a file it is buffered in blocks, so without the flush a supervisor
    // waiting for the start line might not see it for a long time.
    std::fflush(stdout);

    // A bot host that ended by itself is reaped and started again, unless it keeps ending at
    // once (a broken program: then rooms go without bots).
    auto botHostStarted = std::chrono::steady_clock::now();
    while (!stopRequested) {
        // The flag is polled, so a stop request is noticed after about 200 milliseconds at most,
        // and the same pause limits how often the child is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string how;
        // The 0 test comes first, so nothing is asked about a child when there is none: with bots
        // off or elsewhere, after a failed start, or once restarts were given up.
        if (botHost <= 0 || !server::ReapIfEnded(botHost, &how)) continue;
        // Less than ten seconds of running counts as ending at once: a host that ends after 3
        // seconds is not started again, one that ends after 3 minutes is.
        const bool quickly = std::chrono::steady_clock::now() - botHostStarted < std::chrono::seconds(10);
        WriteLogLine("rooms", metrics::LogLine("bot_host_ended").Add("how", how).Add("restarted", !quickly).Text());
        // Cleared as soon as the child is reaped, since the system may give its process number to
        // another program. If no restart follows, the 0 stops the loop from checking again and
        // keeps the shutdown from stopping a stranger's process.
        botHost = 0;
        if (!quickly) {
            startBotHost();
            // The time is taken anew for each restart, so the ten seconds are measured for the
            // latest child and not from the server's start.
            botHostStarted = std::chrono::steady_clock::now();
        }
    }
    std::printf("tanks-server: stopping\n");
    // The bot host goes first, while the relay it is connected to still runs. A botHost of 0 means
    // there is no child to stop.
    if (botHost > 0) server::StopChild(botHost);
    // The accounts service stops before the relay because its rooms listing and metrics callbacks
    // call into roomServer.
    accountServer.Stop();
    roomServer.Stop();
    return 0;
}
