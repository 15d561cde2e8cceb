// Several accounts services on one PostgreSQL database keep every rule, and a service whose
// database goes away answers 503 and recovers when it is back.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "server/accounts/PostgresStore.h"
#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

TEST(ReconnectBackoff, TriesAtOnceThenWaitsDoublingUpToTheCapAndStartsAfreshAfterASuccess) {
  using namespace std::chrono_literals;
  ReconnectBackoff backoff(100ms, 400ms);
  const auto t0 = ReconnectBackoff::Clock::time_point{} + 1h;
  EXPECT_TRUE(backoff.MayTry(t0));
  struct Step {
    std::chrono::milliseconds failedAt;
    std::chrono::milliseconds wait;
  };
  for (const Step& step : {Step{0ms, 100ms}, Step{100ms, 200ms}, Step{300ms, 400ms}, Step{700ms, 400ms}}) {
    backoff.Failed(t0 + step.failedAt);
    EXPECT_EQ(backoff.Wait(), step.wait);
    EXPECT_FALSE(backoff.MayTry(t0 + step.failedAt + step.wait - 1ms));
    EXPECT_TRUE(backoff.MayTry(t0 + step.failedAt + step.wait));
  }
  backoff.Succeeded();
  EXPECT_TRUE(backoff.MayTry(t0 + 700ms));
  backoff.Failed(t0 + 800ms);
  EXPECT_EQ(backoff.Wait(), 100ms);
}

TEST(PostgresStore, MessagesNeverShowThePassword) {
  struct Case {
    const char* location;
    const char* shown;
  };
  for (const Case& c : {
           Case{"postgresql://tanks:s3cret@db.example/tanks", "postgresql://tanks:***@db.example/tanks"},
           Case{"postgresql://tanks@db.example/tanks?password=s3cret&sslmode=require",
                "postgresql://tanks@db.example/tanks?password=***&sslmode=require"},
           Case{"postgresql:///tanks?host=/run/postgresql", "postgresql:///tanks?host=/run/postgresql"},
       }) {
    EXPECT_EQ(PostgresStore::Redacted(c.location), c.shown);
  }
}

// Two services on one database of the shared test cluster, each with its own client.
class SharedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    cluster_ = PostgresTestCluster::Shared(&why);
    if (!cluster_) GTEST_SKIP() << why;
    database_ = cluster_->NewDatabase();
  }
  void TearDown() override {
    servers_.clear();
    if (cluster_ && !database_.empty()) cluster_->DropDatabase(database_);
  }

  AccountServerOptions Options() const {
    AccountServerOptions options = FastOptions(dir_.Path());
    options.dbPath = database_;
    return options;
  }
  // Starts both services with the same options.
  void StartBoth(const AccountServerOptions& options) {
    servers_.clear();
    for (int i = 0; i < 2; ++i) {
      servers_.push_back(std::make_unique<AccountServer>(options));
      std::string error;
      ASSERT_TRUE(servers_.back()->Start(&error)) << error;
    }
  }
  int Port(int i) const { return servers_[i]->Port(); }

  TempDir dir_;
  PostgresTestCluster* cluster_ = nullptr;
  std::string database_;
  std::vector<std::unique_ptr<AccountServer>> servers_;
};

// Runs `attempt(i)` on `count` threads released at once.
template <class F>
void Race(int count, F attempt) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      attempt(i);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
}

TEST_F(SharedDatabaseTest, SignupsRacingOnTwoServicesMakeOneAccountPerName) {
  StartBoth(Options());
  // Each name is tried six times at once, three times on each service, in three spellings
  // that count as the same name.
  const std::vector<std::vector<std::string>> spellings = {
      {"Ivan", "ivan", "IVAN"}, {"Olga", "olga", "OLGA"}, {"Пётр", "пётр", "ПЁТР"}, {"Zed", "zed", "ZED"}};
  constexpr int TRIES = 6;
  std::mutex mutex;
  std::vector<std::vector<std::pair<std::string, std::string>>> created(spellings.size());  // name, token
  std::atomic<int> refused{0}, other{0};
  Race(static_cast<int>(spellings.size()) * TRIES, [&](int i) {
    const std::size_t which = static_cast<std::size_t>(i / TRIES);
    const std::string& name = spellings[which][static_cast<std::size_t>(i % 3)];
    Client client(Port(i % 2));
    const Answer a = client.Signup(name, "secret-pw-" + name);
    if (a.status == 201) {
      std::lock_guard lock(mutex);
      created[which].emplace_back(name, a.body["token"].get<std::string>());
    } else if (a.status == 409) {
      ++refused;
    } else {
      ++other;
    }
  });
  EXPECT_EQ(other, 0);
  EXPECT_EQ(refused, static_cast<int>(spellings.size()) * (TRIES - 1));
  for (std::size_t n = 0; n < spellings.size(); ++n) {
    ASSERT_EQ(created[n].size(), 1u) << spellings[n][0];
    const auto& [name, token] = created[n][0];
    // The account and its first session are whole on both services.
    for (int s = 0; s < 2; ++s) {
      Client client(Port(s));
      EXPECT_EQ(client.Get("/v1/users/" + Client::Escape(name), token).status, 200) << name;
      EXPECT_EQ(client.Login(name, "secret-pw-" + name).status, 200) << name;
    }
  }
}

TEST_F(SharedDatabaseTest, PurchasesGrantsAndBattlePayRacingOnTwoServicesLoseNoUpdate) {
  StartBoth(Options());
  Client a(Port(0)), b(Port(1));
  const std::string token = a.Signup("buyer", "secret-pw").body["token"];
  ASSERT_FALSE(token.empty());
  const auto grant = [&](Client& client, const char* currency, int amount) {
    return client.Post("/v1/admin/users/buyer/grant", Json{{"currency", currency}, {"amount", amount}},
                       ADMIN_TOKEN).status;
  };
  // Silver for one tank of 15000, not two: of purchases racing on both services, one wins.
  ASSERT_EQ(grant(a, "silver", 15000 + 14999), 200);
  std::atomic<int> bought{0}, poor{0};
  Race(8, [&](int i) {
    Client client(Port(i % 2));
    const int status = client.Post("/v1/users/buyer/purchase", Json{{"tank", "SU-76M"}}, token).status;
    bought += status == 200;
    poor += status == 409;
  });
  EXPECT_EQ(bought, 1);
  EXPECT_EQ(poor, 7);

  // Forty grants of one gold, half on each service: every one counts.
  std::atomic<int> granted{0};
  Race(40, [&](int i) {
    Client client(Port(i % 2));
    granted += grant(client, "gold", 1) == 200;
  });
  EXPECT_EQ(granted, 40);

  // The room service reports one battle to both services at once: it is paid once.
  int statuses[2] = {0, 0};
  Race(2, [&](int i) { statuses[i] = servers_[static_cast<std::size_t>(i)]->PayBattle("buyer", 700, protocol::BattleOutcome::Won); });
  EXPECT_EQ((statuses[0] == 200) + (statuses[1] == 200), 1) << statuses[0] << " " << statuses[1];
  EXPECT_EQ((statuses[0] == 429) + (statuses[1] == 429), 1) << statuses[0] << " " << statuses[1];

  const Json record = b.Get("/v1/users/buyer", token).body;
  EXPECT_EQ(record["_silver"], 14999 + 700);
  EXPECT_EQ(record["_gold"], 500 + 40);
  EXPECT_EQ(record["tanks"], Json::array({"SU-76M"}));
  // Every change has its entry: 2 grants before, 1 purchase, 40 grants, 1 battle.
  const Answer ops = a.Get("/v1/admin/users/buyer/operations", ADMIN_TOKEN);
  ASSERT_EQ(ops.status, 200);
  EXPECT_EQ(ops.body["operations"].size(), 1u + 1u + 40u + 1u);
}

// Client saves and operators' group changes of one record, racing on both services: the
// save's settings and every group arrive.
TEST_F(SharedDatabaseTest, SavesAndGroupChangesRacingOnTwoServicesKeepEachOther) {
  StartBoth(Options());
  Client a(Port(0));
  const std::string token = a.Signup("saver", "secret-pw").body["token"];
  ASSERT_FALSE(token.empty());
  Json changed = a.Get("/v1/users/saver", token).body;
  changed["chatOn"] = !changed["chatOn"].get<bool>();
  changed["isSecondControl"] = !changed["isSecondControl"].get<bool>();
  const std::vector<std::string> groups = {"vip", "tester", "moderator"};
  std::atomic<int> failed{0};
  Race(12 + static_cast<int>(groups.size()), [&](int i) {
    Client client(Port(i % 2));
    const int status = i < 12 ? client.Put("/v1/users/saver", changed, token).status
                              : client.Send("PUT", "/v1/admin/users/saver/groups/" + groups[i - 12], "",
                                            ADMIN_TOKEN).status;
    if (status != 200) ++failed;
    EXPECT_EQ(status, 200) << (i < 12 ? "save" : "group change");
  });
  EXPECT_EQ(failed, 0);
  const Answer stored = Client(Port(1)).Get("/v1/admin/users/saver", ADMIN_TOKEN);
  ASSERT_EQ(stored.status, 200) << stored.raw;
  Json record = stored.body;
  EXPECT_EQ(record["chatOn"], changed["chatOn"]);
  EXPECT_EQ(record["isSecondControl"], changed["isSecondControl"]);
  for (const std::string& group : groups) {
    EXPECT_NE(std::find(record["groups"].begin(), record["groups"].end(), group), record["groups"].end())
        << group << " in " << record["groups"].dump();
  }
}

TEST_F(SharedDatabaseTest, RevocationsBansAndFailedLoginsAreSeenByEveryService) {
  AccountServerOptions options = Options();
  options.loginFailuresPerAccount = 3;
  options.loginBackoffBaseSeconds = 600;  // no wait ends during the test
  options.loginFailureWindowSeconds = 3600;
  StartBoth(options);
  Client a(Port(0)), b(Port(1));
  ASSERT_EQ(a.Signup("anna", "secret-pw").status, 201);
  ASSERT_EQ(a.Signup("boris", "secret-pw").status, 201);

  // A session opened on one service is ended by the other.
  const std::string first = a.Login("anna", "secret-pw").body["token"];
  const std::string second = b.Login("anna", "secret-pw").body["token"];
  EXPECT_EQ(b.Get("/v1/users/anna", first).status, 200);
  ASSERT_EQ(b.Post("/v1/logout", Json::object(), first).status, 200);
  EXPECT_EQ(a.Get("/v1/users/anna", first).status, 401);
  EXPECT_EQ(a.Get("/v1/users/anna", second).status, 200);
  ASSERT_EQ(a.Post("/v1/admin/users/anna/ban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(b.Get("/v1/users/anna", second).status, 401);
  EXPECT_EQ(b.Login("anna", "secret-pw").status, 403);

  // Failed logins from one address count on every service.
  EXPECT_EQ(a.Login("boris", "guess-1").status, 401);
  EXPECT_EQ(b.Login("boris", "guess-2").status, 401);
  EXPECT_EQ(a.Login("boris", "guess-3").status, 401);
  EXPECT_EQ(b.Login("boris", "secret-pw").status, 429);
  EXPECT_EQ(a.Login("boris", "secret-pw").status, 429);
  Client elsewhere(Port(1), "127.0.0.2");
  EXPECT_EQ(elsewhere.Login("boris", "secret-pw").status, 200);
}

TEST(PostgresStart, AnUnreachableDatabaseStopsStartWithAClearMessage) {
  TempDir dir;
  AccountServerOptions options = FastOptions(dir.Path());
  // A socket folder where no server listens.
  options.dbPath = "postgresql://tanks:s3cret@/tanks?host=" + dir.Path().string() + "&port=5432";
  AccountServer server(options);
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  EXPECT_NE(error.find("PostgreSQL"), std::string::npos) << error;
  EXPECT_NE(error.find(dir.Path().string()), std::string::npos) << error;
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

// tanks-server given a PostgreSQL database it cannot reach: --check says so and exits 1
// (a start exits 1 with the same reason, from AccountServer::Start above).
TEST(PostgresStart, TanksServerCheckNamesTheUnreachableDatabase) {
#ifndef TANKS_SERVER_PATH
  GTEST_SKIP() << "tanks-server is not built in this configuration";
#else
  TempDir dir;
  const std::string command = std::string("'") + TANKS_SERVER_PATH + "' --db 'postgresql://tanks:s3cret@/tanks?host=" +
                              dir.Path().string() + "' --check 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  EXPECT_NE(output.find("cannot reach the PostgreSQL database"), std::string::npos) << output;
  EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
#endif
}

// The database server stops (as a crash would) and comes back: meanwhile requests that need
// it get 503 with Retry-After and change nothing; afterwards the service goes on by itself.
TEST(PostgresLoss, RequestsGet503WhileTheDatabaseIsAwayAndTheServiceRecovers) {
  std::string why;
  auto cluster = PostgresTestCluster::StartPrivate(&why);
  if (!cluster) GTEST_SKIP() << why;
  const std::string database = cluster->NewDatabase();
  TempDir dir;
  AccountServerOptions options = FastOptions(dir.Path());
  options.dbPath = database;
  options.postgres.retryMinMs = 0;  // reconnect at each request: the test needs no clock
  options.postgres.retryMaxMs = 0;
  AccountServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  Client client(server.Port());
  const std::string token = client.Signup("dora", "secret-pw").body["token"];
  ASSERT_FALSE(token.empty());
  const Json before = client.Get("/v1/users/dora", token).body;
  Json changed = before;
  changed["chatOn"] = !before["chatOn"].get<bool>();

  // A second service on the same database waits long before reconnecting: it tries once.
  std::mutex linesMutex;
  std::vector<std::string> lines;
  AccountServerOptions patient = options;
  patient.postgres.retryMinMs = 600000;
  patient.postgres.retryMaxMs = 600000;
  patient.log = [&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  };
  AccountServer other(patient);
  ASSERT_TRUE(other.Start(&error)) << error;
  Client otherClient(other.Port());

  ASSERT_TRUE(cluster->Stop());
  struct Request {
    const char* method;
    std::string path;
    std::string body;
  };
  const std::vector<Request> requests = {
      {"GET", "/v1/users/dora", ""},
      {"PUT", "/v1/users/dora", changed.dump()},
      {"POST", "/v1/users/dora/purchase", R"({"tank":"SU-76M"})"},
      {"POST", "/v1/login", R"({"name":"dora","password":"secret-pw"})"},
      {"POST", "/v1/signup", R"({"name":"erik","password":"secret-pw"})"},
      {"GET", "/v1/config", ""},
  };
  for (const Request& r : requests) {
    const Answer a = client.Send(r.method, r.path, r.body, token);
    EXPECT_EQ(a.status, 503) << r.method << " " << r.path << ": " << a.raw;
    EXPECT_TRUE(a.body["error"].is_string());
  }
  EXPECT_EQ(client.Get("/v1/health").status, 200) << "the service itself still answers";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(otherClient.Get("/v1/users/dora", token).status, 503);
  {
    std::lock_guard lock(linesMutex);
    int tries = 0;
    for (const std::string& line : lines) tries += line.rfind("event=database_unreachable", 0) == 0;
    EXPECT_EQ(tries, 1) << "the patient service waits before it tries again";
  }

  ASSERT_TRUE(cluster->Start());
  const Answer after = client.Get("/v1/users/dora", token);
  ASSERT_EQ(after.status, 200) << after.raw;
  EXPECT_EQ(after.body, before) << "nothing of the refused save was stored";
  EXPECT_EQ(client.Put("/v1/users/dora", changed, token).status, 200);
  EXPECT_EQ(client.Login("dora", "secret-pw").status, 200);
  EXPECT_EQ(client.Signup("erik", "secret-pw").status, 201);
  EXPECT_EQ(client.Get("/v1/users/dora", token).body["chatOn"], changed["chatOn"]);
  other.Stop();
  server.Stop();
  cluster->DropDatabase(database);
}

}  // namespace
}  // namespace accounts::testing
