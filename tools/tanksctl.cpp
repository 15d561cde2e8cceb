// tanksctl: the operators' tool for the accounts service (and, through it, the room service
// beside it). Every command is one request to the service's operator endpoints, authorised by
// the admin token read from a private file.
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../server/accounts/AccountServerOptions.h"
#include "../server/accounts/AdminTokenFile.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int EXIT_REFUSED = 1;  // the service refused or could not be reached
constexpr int EXIT_USAGE = 2;    // the command line or a local file is wrong

// The text spells out port 8080, while main builds its default address from
// accounts::DEFAULT_HTTP_PORT, so the two have to change together.
const char* USAGE = R"(Usage: tanksctl [--server URL] [--admin-token-file FILE] COMMAND

Operator commands for the tank game's accounts service.

Options:
  --server URL             service address (default http://127.0.0.1:8080, or $TANKS_SERVER)
  --admin-token-file FILE  file holding the admin token, mode 600
                           (default $TANKS_ADMIN_TOKEN_FILE); the same file tanks-server
                           reads with --admin-token-file
  --help                   this text

Commands:
  config show              print the game configuration
  config set FILE.json     replace the game configuration with the JSON object in FILE
  user show NAME           print a user record (passwords are never shown)
  ban NAME                 add NAME to the group "banned": the next login is refused
  unban NAME               remove NAME from the group "banned"
  group add NAME GROUP     add NAME to GROUP (for example "single")
  group remove NAME GROUP  remove NAME from GROUP
  block DEVICE             block a device id: logins from it are refused
  unblock DEVICE           lift the block of a device id
  revoke NAME              end every session of NAME (saved logins must sign in again)
  grant NAME gold|silver N give NAME N gold or silver (logged as an operation)
  take NAME gold|silver N  take N gold or silver from NAME (never below 0; logged)
  operations NAME          the latest purchases, sales, exchanges, rewards and grants of NAME
  bot-credential NAME [DAYS]  a credential (valid DAYS days, default 365) that lets a bot
                           host's bots into a room service checking tickets: store it in a
                           file only the bot host can read and pass it to
                           tanks --bot N --bot-credential FILE
  rooms [--json]           list the rooms of the room service beside the accounts service:
                           players (bots marked), bracket, state and age; --json prints a
                           JSON array of {"name", "players": [{"name", "bot"}], "properties",
                           "state", "age"} (age in seconds)

Exit status: 0 done, 1 refused by the service or no connection, 2 bad command line or file.
)";

// What BuildRequest hands to main: method picks the client call, path already has its
// user-supplied parts escaped, and body goes out as JSON for PUT, POST and DELETE but is not sent
// with GET. roomTable comes last so that an initializer with three values leaves it false.
struct Request {
  std::string method;
  std::string path;
  std::string body;
  bool roomTable = false;  // print the answer as the rooms table
};

// Makes one path segment out of a word typed by the operator. A slash becomes %2F, so a name
// cannot add a segment of its own, and each byte of a UTF-8 name is written separately: "a/Я"
// gives "a%2F%D0%AF".
std::string EscapeSegment(const std::string& segment) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would be an invalid argument to isalnum and would
  // give a negative index into HEX.
  for (const unsigned char c : segment) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

// Returns the exit status as well as printing, so that main can report and leave in one statement.
int Usage(const std::string& problem) {
  std::cerr << "tanksctl: " << problem << "\nRun 'tanksctl --help' for the commands.\n";
  return EXIT_USAGE;
}

// Returns none only when the file cannot be opened. An empty file gives an empty string, which
// BuildRequest then rejects because it does not parse as a JSON object.
std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Turns the command words into a request; on a usage error returns none and sets `problem`.
std::optional<Request> BuildRequest(const std::vector<std::string>& words, std::string* problem) {
  // True when the command has `count` words; else explains the expected form.
  const auto need = [&](std::size_t count, const char* form) {
    // The count includes the command word itself, so "ban NAME" needs 2.
    if (words.size() == count) return true;
    *problem = std::string("usage: tanksctl ") + form;
    return false;
  };
  // Needs at least one word; main turns an empty command line away before calling.
  const std::string& command = words[0];
  if (command == "config") {
    if (words.size() >= 2 && words[1] == "show" && need(2, "config show")) {
      return Request{"GET", "/v1/admin/config", ""};
    }
    if (words.size() >= 2 && words[1] == "set" && need(3, "config set FILE.json")) {
      const auto text = ReadTextFile(words[2]);
      if (!text) {
        *problem = "cannot read " + words[2];
        return std::nullopt;
      }
      // With exceptions switched off, bad JSON comes back as a discarded value, so a broken file
      // ends as a usage message and nothing is sent to the service.
      const Json config = Json::parse(*text, nullptr, false);
      if (config.is_discarded() || !config.is_object()) {
        *problem = words[2] + " does not hold a JSON object";
        return std::nullopt;
      }
      // Sends the parsed value written out again rather than the file's own text: spacing is lost,
      // but ordered_json keeps the order of the keys.
      return Request{"PUT", "/v1/admin/config", config.dump()};
    }
    // When the subcommand was right but the word count wrong, need() has already set a more exact
    // message, which must not be overwritten. This relies on the caller passing in an empty
    // problem.
    if (problem->empty()) *problem = "use 'config show' or 'config set FILE.json'";
    return std::nullopt;
  }
  if (command == "user") {
    if (words.size() >= 2 && words[1] == "show" && need(3, "user show NAME")) {
      return Request{"GET", "/v1/admin/users/" + EscapeSegment(words[2]), ""};
    }
    if (problem->empty()) *problem = "use 'user show NAME'";
    return std::nullopt;
  }
  if (command == "ban" || command == "unban" || command == "revoke") {
    if (!need(2, (command + " NAME").c_str())) return std::nullopt;
    // The command word doubles as the last path segment: "ban bob" posts to
    // /v1/admin/users/bob/ban.
    return Request{"POST", "/v1/admin/users/" + EscapeSegment(words[1]) + "/" + command, "{}"};
  }
  if (command == "group") {
    if (words.size() >= 2 && (words[1] == "add" || words[1] == "remove") &&
        need(4, (words[1] == "add" ? "group add NAME GROUP" : "group remove NAME GROUP"))) {
      // Adding and removing share one path and differ only in the method: "group add bob single"
      // is a PUT to /v1/admin/users/bob/groups/single, and "group remove" a DELETE of it.
      return Request{words[1] == "add" ? "PUT" : "DELETE",
                     "/v1/admin/users/" + EscapeSegment(words[2]) + "/groups/" +
                         EscapeSegment(words[3]),
                     ""};
    }
    if (problem->empty()) *problem = "use 'group add NAME GROUP' or 'group remove NAME GROUP'";
    return std::nullopt;
  }
  if (command == "block" || command == "unblock") {
    if (!need(2, (command + " DEVICE").c_str())) return std::nullopt;
    return Request{command == "block" ? "PUT" : "DELETE",
                   "/v1/admin/blocked/" + EscapeSegment(words[1]), ""};
  }
  if (command == "grant" || command == "take") {
    const std::string form = command + " NAME gold|silver AMOUNT";
    if (!need(4, form.c_str())) return std::nullopt;
    if (words[2] != "gold" && words[2] != "silver") {
      *problem = "the currency is gold or silver, not '" + words[2] + "'";
      return std::nullopt;
    }
    char* end = nullptr;
    const long long amount = std::strtoll(words[3].c_str(), &end, 10);
    // The end pointer catches trailing characters, as in "12x". A number too large for long long
    // is clamped by strtoll to the largest value, so the upper bound rejects it too.
    if (words[3].empty() || *end != '\0' || amount < 1 || amount > 1000000000) {
      *problem = "the amount is a whole number from 1 to 1000000000, not '" + words[3] + "'";
      return std::nullopt;
    }
    // Both commands use the grant endpoint and the sign tells them apart: "take bob gold 50" sends
    // an amount of -50. The range check above must therefore see the positive number first.
    const Json body{{"currency", words[2]}, {"amount", command == "grant" ? amount : -amount}};
    return Request{"POST", "/v1/admin/users/" + EscapeSegment(words[1]) + "/grant", body.dump()};
  }
  if (command == "operations") {
    if (!need(2, "operations NAME")) return std::nullopt;
    return Request{"GET", "/v1/admin/users/" + EscapeSegment(words[1]) + "/operations", ""};
  }
  if (command == "bot-credential") {
    // The optional DAYS allows two lengths, which need() cannot express with its single count.
    if (words.size() != 2 && words.size() != 3) {
      *problem = "usage: tanksctl bot-credential NAME [DAYS]";
      return std::nullopt;
    }
    Json body{{"name", words[1]}};
    if (words.size() == 3) {
      char* end = nullptr;
      const long days = std::strtol(words[2].c_str(), &end, 10);
      if (words[2].empty() || *end != '\0' || days < 1 || days > 3650) {
        *problem = "DAYS is a whole number from 1 to 3650, not '" + words[2] + "'";
        return std::nullopt;
      }
      // Added only when DAYS was given; otherwise the request names no duration and the choice is
      // left to the service.
      body["days"] = days;
    }
    return Request{"POST", "/v1/admin/bot-credentials", body.dump()};
  }
  if (command == "rooms") {
    // Both forms send the same request; only the flag differs, and it makes main call PrintRooms
    // instead of printing the JSON.
    if (words.size() == 1) return Request{"GET", "/v1/admin/rooms", "", true};
    if (words.size() == 2 && words[1] == "--json") return Request{"GET", "/v1/admin/rooms", ""};
    *problem = "usage: tanksctl rooms [--json]";
    return std::nullopt;
  }
  *problem = "unknown command '" + command + "'";
  return std::nullopt;
}

// One line per room: name, state, age, bracket, players (bots marked).
void PrintRooms(const Json& rooms) {
  if (!rooms.is_array() || rooms.empty()) {
    std::cout << "no rooms\n";
    return;
  }
  for (const Json& room : rooms) {
    const Json& props = room.value("properties", Json::object());
    // The contains check has to come first, because reading a missing key through a const Json is
    // undefined. A room without a text level shows "-".
    const std::string bracket = props.contains("level") && props["level"].is_string() ? props["level"].get<std::string>() : "-";
    std::ostringstream players;
    for (const Json& p : room.value("players", Json::array())) {
      // The write position is still 0 before the first player, so the comma goes only between
      // names.
      if (players.tellp() > 0) players << ", ";
      players << p.value("name", std::string("?")) << (p.value("bot", false) ? " (bot)" : "");
    }
    std::ostringstream age;
    // Fixed notation with no decimals prints whole seconds: 75.2 becomes "75s", and a large age
    // does not switch to exponent form.
    age.setf(std::ios::fixed);
    age.precision(0);
    age << room.value("age", 0.0) << "s";
    std::cout << room.value("name", std::string("?")) << "  " << room.value("state", std::string("?")) << "  "
              << age.str() << "  bracket " << bracket << "  " << room.value("players", Json::array()).size()
              << " players: " << players.str() << "\n";
  }
}

bool IsLoopback(const std::string& url) {
  for (const char* host : {"://127.", "://localhost", "://[::1]"}) {
    if (url.find(host) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Works in stages, each ending the program on failure: read the options, build the request, read
// the token, send, print. The command is checked before the token file is touched, so a mistyped
// command is reported even without a token.
int main(int argc, char** argv) {
  const char* envServer = std::getenv("TANKS_SERVER");
  const char* envToken = std::getenv("TANKS_ADMIN_TOKEN_FILE");
  // An empty TANKS_SERVER counts as unset. A --server option read later replaces either value.
  std::string server = envServer && *envServer
                           ? envServer
                           : "http://127.0.0.1:" + std::to_string(accounts::DEFAULT_HTTP_PORT);
  std::string tokenFile = envToken ? envToken : "";
  std::vector<std::string> words;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << USAGE;
      return 0;
    }
    // These options may stand before or after the command words; the value is consumed here and
    // never becomes a word. If one is repeated, the last wins.
    if (arg == "--server" || arg == "--admin-token-file") {
      if (i + 1 >= argc) return Usage(arg + " needs a value");
      (arg == "--server" ? server : tokenFile) = argv[++i];
    } else if (arg.rfind("--", 0) == 0 && (words.empty() || words[0] != "rooms")) {
      return Usage("unknown option " + arg);
    } else {
      // A word starting with "--" gets here only once "rooms" is the first word, which lets "rooms
      // --json" through while "--json rooms" is refused as an unknown option.
      words.push_back(arg);
    }
  }
  if (words.empty()) return Usage("no command given");

  std::string problem;
  const auto request = BuildRequest(words, &problem);
  if (!request) return Usage(problem);

  if (tokenFile.empty()) return Usage("no admin token: pass --admin-token-file FILE");
  std::string token, error;
  if (!accounts::ReadAdminTokenFile(tokenFile, &token, &error)) {
    std::cerr << "tanksctl: " << error << "\n";
    return EXIT_USAGE;
  }
  // This only warns; the request is still sent.
  if (server.rfind("http://", 0) == 0 && !IsLoopback(server)) {
    std::cerr << "tanksctl: warning: the admin token travels unencrypted to " << server
              << "; prefer https:// or an SSH tunnel\n";
  }

  httplib::Client client(server);
  if (!client.is_valid()) {
    std::cerr << "tanksctl: bad server address " << server << "\n";
    return EXIT_USAGE;
  }
  // Both limits are in seconds, so an unresponsive service ends in the "cannot reach" branch below
  // instead of hanging the tool.
  client.set_connection_timeout(5);
  client.set_read_timeout(15);
  const httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  const std::string& path = request->path;
  const std::string& body = request->body;
  // The lambda is called on the spot so that result can be initialised from whichever call fits;
  // any method other than the three named falls through to GET.
  httplib::Result result = [&] {
    if (request->method == "PUT") return client.Put(path, headers, body, "application/json");
    if (request->method == "POST") return client.Post(path, headers, body, "application/json");
    if (request->method == "DELETE") return client.Delete(path, headers, body, "application/json");
    return client.Get(path, headers);
  }();
  // An empty result means that no HTTP response arrived at all; an error status still gives a
  // result and is handled further down.
  if (!result) {
    std::cerr << "tanksctl: cannot reach " << server << ": " << httplib::to_string(result.error())
              << "\n";
    return EXIT_REFUSED;
  }
  // Parsed before the status is examined because both outcomes use it: a refusal looks for a text
  // "error" field, a success is printed. A body that is not JSON is discarded here, and the raw
  // text is shown instead.
  const Json answer = Json::parse(result->body, nullptr, false);
  if (result->status < 200 || result->status >= 300) {
    std::string reason = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                             ? answer["error"].get<std::string>()
                             : result->body;
    std::cerr << "tanksctl: refused (HTTP " << result->status << "): " << reason << "\n";
    return EXIT_REFUSED;
  }
  if (request->roomTable) {
    PrintRooms(answer);
  } else if (answer.is_discarded()) {
    std::cout << result->body << "\n";
  } else {
    std::cout << answer.dump(2) << "\n";
  }
  return 0;
}
