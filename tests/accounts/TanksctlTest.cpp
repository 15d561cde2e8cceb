// tanksctl against the real service: the operator's commands reach the records they name.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "server/RoomsJson.h"
#include "server/rooms/RoomServer.h"
#include "tests/accounts/AccountTestServer.h"
#include "tests/rooms/TestClient.h"

namespace accounts::testing {
namespace {

// The result of one tanksctl run, as Tanksctl() fills it in.
struct ToolRun {
  // Stays -1 when the shell could not be started or the command was ended by a signal. A normal
  // exit gives 0 to 255, so -1 cannot be mistaken for a code of the tool.
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Drives the tanksctl binary as a separate process against the fixture's own service. The tests
// then check its effect through client_ over HTTP, so that the tool's word alone is not enough.
class TanksctlTest : public AccountServiceTest {
 protected:
  // Without TANKSCTL_PATH each test is skipped here, before any service is started.
  void SetUp() override {
#ifndef TANKSCTL_PATH
    GTEST_SKIP() << "tanksctl is not built in this configuration";
#else
    AccountServiceTest::SetUp();
    // A skip inside the base SetUp returns only from that function, so it has to be asked for here
    // before the fixture's members are used.
    if (IsSkipped()) return;
    tokenFile_ = (dir_.Path() / "admin.token").string();
    // The temporary stream closes at the end of this statement, so the token is written before the
    // mode is narrowed to the owner. The tool refuses a file with mode 0644, as the error test
    // below shows.
    std::ofstream(tokenFile_) << ADMIN_TOKEN << "\n";
    ::chmod(tokenFile_.c_str(), 0600);
#endif
  }

  // Runs tanksctl with the given arguments (single-quoted for the shell) against the service.
  ToolRun Tanksctl(const std::vector<std::string>& args, bool withServer = true) {
#ifdef TANKSCTL_PATH
    // Both variables are removed from the environment, so a developer's own settings cannot stand
    // in for the options. Only then does withServer = false mean that the tool has neither a
    // server nor a token.
    std::string command = std::string("env -u TANKS_SERVER -u TANKS_ADMIN_TOKEN_FILE '") +
                          TANKSCTL_PATH + "'";
    if (withServer) {
      command += " --server http://127.0.0.1:" + std::to_string(server_->Port()) +
                 " --admin-token-file '" + tokenFile_ + "'";
    }
    // The quotes keep a name with a space, such as "Игрок 1", one argument. An argument must not
    // contain a single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    // popen captures standard output only; error messages reach run.output through this
    // redirection.
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // The output is read to its end before pclose, so the tool can finish writing however much it
    // prints.
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512 and
    // is unpacked to 2 here.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
#else
    (void)args;
    (void)withServer;
    // Only there to let the tests compile: SetUp has skipped them in this configuration.
    return {};
#endif
  }

  std::string tokenFile_;
};

INSTANTIATE_TEST_SUITE_P(Stores, TanksctlTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST_P(TanksctlTest, SetsTheConfigurationFromAFile) {
  // Starting from the service's current configuration keeps the file complete and valid; only the
  // version differs. The same object is what "config show" must print later.
  Json config = client_->Get("/v1/config").body;
  config["version"] = 20;
  const std::string file = (dir_.Path() / "config.json").string();
  std::ofstream(file) << config.dump(2);

  const ToolRun set = Tanksctl({"config", "set", file});
  ASSERT_EQ(set.exitCode, 0) << set.output;
  EXPECT_EQ(client_->Get("/v1/config").body["version"], 20);

  const ToolRun show = Tanksctl({"config", "show"});
  ASSERT_EQ(show.exitCode, 0) << show.output;
  // The output includes standard error, so a stray message beside the JSON would fail this too.
  EXPECT_EQ(Json::parse(show.output), config);

  // Well-formed JSON with a version of the wrong type: the refusal comes from the service, hence
  // exit code 1 and the HTTP status in the message.
  std::ofstream(file) << R"({"version": "twenty"})";
  const ToolRun bad = Tanksctl({"config", "set", file});
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_NE(bad.output.find("HTTP 400"), std::string::npos) << bad.output;
  // The refused file left the earlier configuration in place.
  EXPECT_EQ(client_->Get("/v1/config").body["version"], 20);
}

TEST_P(TanksctlTest, BansGroupsBlocksAndRevokes) {
  const std::string banned = NewAccount("Игрок 1", "secret-pw");
  // The space and the Cyrillic letters must be escaped in a URL, so this name tests the tool's
  // handling of both.
  const std::string path = "/v1/users/" + Client::Escape("Игрок 1");

  EXPECT_EQ(Tanksctl({"ban", "Игрок 1"}).exitCode, 0);
  EXPECT_EQ(client_->Login("Игрок 1", "secret-pw").status, 403);
  EXPECT_EQ(client_->Get(path, banned).status, 401);  // the ban ended the session
  EXPECT_EQ(Tanksctl({"unban", "Игрок 1"}).exitCode, 0);
  // The ban ended the first session, so the checks below need the token of a new login.
  const Answer again = client_->Login("Игрок 1", "secret-pw");
  ASSERT_EQ(again.status, 200);
  const std::string token = again.body["token"];
  EXPECT_EQ(Tanksctl({"group", "add", "Игрок 1", "single"}).exitCode, 0);
  const ToolRun shown = Tanksctl({"user", "show", "Игрок 1"});
  ASSERT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_EQ(Json::parse(shown.output)["groups"], Json::array({"single"}));
  EXPECT_EQ(Tanksctl({"group", "remove", "Игрок 1", "single"}).exitCode, 0);
  EXPECT_EQ(client_->Get(path, token).body["groups"], Json::array());

  EXPECT_EQ(Tanksctl({"block", "device-42"}).exitCode, 0);
  EXPECT_TRUE(client_->Get("/v1/blocked/device-42").body["blocked"]);
  EXPECT_EQ(Tanksctl({"unblock", "device-42"}).exitCode, 0);
  EXPECT_FALSE(client_->Get("/v1/blocked/device-42").body["blocked"]);

  // Revoking comes last because it ends the session that the group check above reads with.
  EXPECT_EQ(Tanksctl({"revoke", "Игрок 1"}).exitCode, 0);
  EXPECT_EQ(client_->Get(path, token).status, 401);
}

TEST_P(TanksctlTest, GrantsTakesListsOperationsAndIssuesBotCredentials) {
  const std::string token = NewAccount("Игрок 2", "secret-pw");
  const std::string path = "/v1/users/" + Client::Escape("Игрок 2");
  ASSERT_EQ(Tanksctl({"grant", "Игрок 2", "silver", "3000"}).exitCode, 0);
  ASSERT_EQ(Tanksctl({"take", "Игрок 2", "gold", "100"}).exitCode, 0);
  // The account starts with 500 gold: 500 - 100 leaves 400, and a request for 1000 then takes just
  // those 400.
  const ToolRun more = Tanksctl({"take", "Игрок 2", "gold", "1000"});  // never below 0
  ASSERT_EQ(more.exitCode, 0) << more.output;
  const Json record = client_->Get(path, token).body;
  EXPECT_EQ(record["_silver"], 3000);
  EXPECT_EQ(record["_gold"], 0);

  const ToolRun ops = Tanksctl({"operations", "Игрок 2"});
  ASSERT_EQ(ops.exitCode, 0) << ops.output;
  const Json list = Json::parse(ops.output)["operations"];
  // The newest operation comes first: index 0 is the second take, index 2 the silver grant. A take
  // is listed as a grant with a negative amount.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["kind"], "grant");
  EXPECT_EQ(list[0]["detail"]["gold"], -400);  // what was taken, not what was asked
  EXPECT_EQ(list[2]["detail"]["silver"], 3000);

  // This service has no ticket key: it says so.
  const ToolRun bot = Tanksctl({"bot-credential", "bots-1"});
  // The arguments are valid, so the request is sent and the service's refusal gives 1, not the 2
  // of a usage error.
  EXPECT_EQ(bot.exitCode, 1) << bot.output;
  EXPECT_NE(bot.output.find("HTTP 503"), std::string::npos) << bot.output;

  // An unknown currency, a negative amount, a word for a number and a zero. Each row needs at
  // least three entries, since the failure message reads bad[2].
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"grant", "Игрок 2", "cups", "5"}, {"grant", "Игрок 2", "gold", "-5"},
           {"take", "Игрок 2", "gold", "many"}, {"bot-credential", "b", "0"}}) {
    EXPECT_EQ(Tanksctl(bad).exitCode, 2) << bad[0] << " " << bad[2];
  }
}

// The rooms of a real room service beside the accounts service, one of them with a bot that a
// bot host brought in, as tanksctl lists them.
TEST_P(TanksctlTest, ListsTheRoomsWithTheirPlayersBracketStateAndAge) {
  using namespace protocol;
  rooms::RoomServerOptions roomOptions;
  roomOptions.botHostToken = "bot-host-token-for-tests";
  rooms::RoomServer rooms(roomOptions);
  std::string error;
  ASSERT_TRUE(rooms.Start(&error)) << error;
  rooms.RunInThread();
  AccountServerOptions options = Options();
  // The callback refers to the local room service, so rooms may be listed only while that object
  // lives.
  options.roomsListing = [&rooms] { return rooms::RoomsJson(rooms.Rooms()); };
  StartWith(options);

  // The order matters: the host offers itself before bots are requested, Anna is in her room
  // before she asks, and the bot can join only with the ticket the host received. Waiting for its
  // JoinedRoom ensures that the listing finds two players.
  rooms_test::TestClient host, anna, bot;
  ASSERT_TRUE(host.Join(rooms.Port(), "host"));
  host.Send(OfferBotHost{roomOptions.botHostToken});
  ASSERT_TRUE(anna.Join(rooms.Port(), "Anna"));
  anna.Send(JoinOrCreateRoom{"room-7", 6, true, true, {{"level", Value("middle")}}, {"level"}});
  ASSERT_TRUE(anna.WaitFor<JoinedRoom>());
  anna.Send(RequestBots{1, "middle", Value()});
  auto wanted = host.WaitFor<BotsWanted>();
  ASSERT_TRUE(wanted && wanted->tickets.size() == 1);
  ASSERT_TRUE(bot.Join(rooms.Port(), "Бот 101"));
  bot.Send(JoinAsBot{wanted->tickets[0]});
  ASSERT_TRUE(bot.WaitFor<JoinedRoom>());

  const ToolRun table = Tanksctl({"rooms"});
  EXPECT_EQ(table.exitCode, 0) << table.output;
  // The table is matched in pieces because the age differs from run to run.
  EXPECT_NE(table.output.find("room-7  waiting"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("bracket middle  2 players: Anna, Бот 101 (bot)"), std::string::npos) << table.output;

  const ToolRun listed = Tanksctl({"rooms", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  // ordered_json keeps the keys as printed, where plain json would sort them and hide a changed
  // order. With exceptions off, bad output gives a discarded value, which fails the is_array check
  // and shows the text.
  const auto json = nlohmann::ordered_json::parse(listed.output, nullptr, false);
  ASSERT_TRUE(json.is_array() && json.size() == 1) << listed.output;
  const auto& room = json[0];
  std::vector<std::string> keys;
  for (const auto& item : room.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "players", "properties", "state", "age"}));
  EXPECT_EQ(room["name"], "room-7");
  EXPECT_EQ(room["players"][0], (nlohmann::ordered_json{{"name", "Anna"}, {"bot", false}}));
  EXPECT_EQ(room["players"][1], (nlohmann::ordered_json{{"name", "Бот 101"}, {"bot", true}}));
  EXPECT_EQ(room["properties"]["level"], "middle");
  EXPECT_EQ(room["state"], "waiting");
  EXPECT_TRUE(room["age"].is_number());
  EXPECT_GT(room["age"].get<double>(), 0);
  rooms.Stop();
}

TEST_P(TanksctlTest, ErrorsExitNonZeroWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  // Code 2 means that the tool itself rejected the arguments or a local file; 1 means that the
  // service refused. The last row gets 1 because this test's service has no rooms listing.
  const std::vector<Case> cases = {
      {{}, 2, "no command"},
      {{"launch"}, 2, "unknown command"},
      {{"ban"}, 2, "usage: tanksctl ban NAME"},
      {{"group", "add", "x"}, 2, "group add NAME GROUP"},
      {{"config", "set", "/nonexistent/config.json"}, 2, "cannot read"},
      {{"user", "show", "nobody"}, 1, "HTTP 404"},
      {{"ban", "a.b"}, 1, "HTTP 400"},
      {{"rooms", "--all"}, 2, "usage: tanksctl rooms [--json]"},
      {{"rooms"}, 1, "no room service runs beside"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tanksctl(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  const ToolRun help = Tanksctl({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("config set FILE.json"), std::string::npos);

  // Unlike --help, this command needs a token, and none is given by option or environment.
  const ToolRun noToken = Tanksctl({"config", "show"}, false);
  EXPECT_EQ(noToken.exitCode, 2);
  EXPECT_NE(noToken.output.find("admin token"), std::string::npos) << noToken.output;

  ::chmod(tokenFile_.c_str(), 0644);
  const ToolRun exposed = Tanksctl({"config", "show"});
  EXPECT_EQ(exposed.exitCode, 2);
  EXPECT_NE(exposed.output.find("chmod 600"), std::string::npos) << exposed.output;

  // Stopped last, since the checks above need a running service. The token file's mode is restored
  // as well, or the tool would exit with 2 over the file and never try to connect.
  server_->Stop();
  ::chmod(tokenFile_.c_str(), 0600);
  const ToolRun down = Tanksctl({"config", "show"});
  EXPECT_EQ(down.exitCode, 1);
  EXPECT_NE(down.output.find("cannot reach"), std::string::npos) << down.output;
}

}  // namespace
}  // namespace accounts::testing
