#pragma once

#include <sodium.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/accounts/AccountServer.h"
#include "tests/accounts/PostgresTestCluster.h"

namespace accounts::testing {

using Json = nlohmann::ordered_json;

inline const std::string ADMIN_TOKEN = "test-admin-token-0123456789abcdef";

inline std::filesystem::path DefaultConfigPath() {
  return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "assets" / "config.json";
}

// A temporary folder removed with the fixture.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "accounts-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Options for a fast service: cheapest Argon2 cost, a real SQLite file in `dir`.
inline AccountServerOptions FastOptions(const std::filesystem::path& dir) {
  AccountServerOptions options;
  options.dbPath = (dir / "accounts.db").string();
  options.adminToken = ADMIN_TOKEN;
  options.seedConfigPath = DefaultConfigPath().string();
  options.hashOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
  options.hashMemLimit = crypto_pwhash_MEMLIMIT_MIN;
  options.maxConcurrentHashes = 8;
  options.threads = 64;
  // Tests sign up many accounts from 127.0.0.1, some at once; the sign-up and connection
  // limits have tests of their own.
  options.signupsPerAddress = 0;
  options.signupsTotal = 0;
  options.maxConnectionsPerAddress = 256;
  return options;
}

struct Answer {
  int status = 0;  // 0 when the request failed to reach the service
  Json body;
  std::string raw;
};

// A plain HTTP client of the service on loopback.
class Client {
 public:
  // `from` is the loopback address the client connects from (any of 127.0.0.0/8), so that
  // tests can play clients at different addresses.
  explicit Client(int port, const std::string& from = "") : http_("127.0.0.1", port) {
    http_.set_connection_timeout(5);
    http_.set_read_timeout(10);
    if (!from.empty()) http_.set_interface(from);
  }

  Answer Send(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "") {
    httplib::Headers headers = extraHeaders_;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result result = [&] {
      if (method == "POST") return http_.Post(path, headers, body, "application/json");
      if (method == "PUT") return http_.Put(path, headers, body, "application/json");
      if (method == "DELETE") return http_.Delete(path, headers, body, "application/json");
      return http_.Get(path, headers);
    }();
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.raw = result->body;
    answer.body = Json::parse(result->body, nullptr, false);
    return answer;
  }
  Answer Get(const std::string& path, const std::string& token = "") {
    return Send("GET", path, "", token);
  }
  Answer Post(const std::string& path, const Json& body, const std::string& token = "") {
    return Send("POST", path, body.dump(), token);
  }
  Answer Put(const std::string& path, const Json& body, const std::string& token = "") {
    return Send("PUT", path, body.dump(), token);
  }
  Answer Signup(const std::string& name, const std::string& password) {
    return Post("/v1/signup", Json{{"name", name}, {"password", password}});
  }
  Answer Login(const std::string& name, const std::string& password) {
    return Post("/v1/login", Json{{"name", name}, {"password", password}});
  }
  // A header sent with every later request (X-Forwarded-For, as a proxy would).
  void AddHeader(const std::string& name, const std::string& value) { extraHeaders_.emplace(name, value); }
  // Path segment escaping for names with characters outside ASCII letters and digits.
  static std::string Escape(const std::string& segment) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : segment) {
      if (std::isalnum(c) || c == '-' || c == '_') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += HEX[c >> 4];
        out += HEX[c & 15];
      }
    }
    return out;
  }

 private:
  httplib::Client http_;
  httplib::Headers extraHeaders_;
};

// The two stores the service runs on.
enum class Backend { Sqlite, Postgres };

inline void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::Sqlite ? "sqlite" : "postgresql");
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// A running service on an ephemeral loopback port with its own database. A TEST_P runs on
// both stores (see the INSTANTIATE lines); a TEST_F of it runs on SQLite. On PostgreSQL each
// test gets a fresh database of the shared test cluster; restarting the service with
// Options() keeps it.
class AccountServiceTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (StoreBackend() == Backend::Postgres) {
      std::string why;
      cluster_ = PostgresTestCluster::Shared(&why);
      if (!cluster_) GTEST_SKIP() << why;
      database_ = cluster_->NewDatabase();
    }
    StartWith(Options());
  }
  void TearDown() override {
    server_.reset();
    if (cluster_ && !database_.empty()) cluster_->DropDatabase(database_);
  }

  Backend StoreBackend() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info && info->value_param() ? GetParam() : Backend::Sqlite;
  }

  // FastOptions on this test's database.
  AccountServerOptions Options() const {
    AccountServerOptions options = FastOptions(dir_.Path());
    if (!database_.empty()) options.dbPath = database_;
    return options;
  }

  void StartWith(const AccountServerOptions& options) {
    server_.reset();
    server_ = std::make_unique<AccountServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    client_ = std::make_unique<Client>(server_->Port());
  }

  // Signs up and returns the session token.
  std::string NewAccount(const std::string& name, const std::string& password = "secret-pw") {
    const Answer a = client_->Signup(name, password);
    EXPECT_EQ(a.status, 201) << a.raw;
    return a.body.value("token", std::string());
  }

  TempDir dir_;
  PostgresTestCluster* cluster_ = nullptr;
  std::string database_;  // the PostgreSQL database's address; empty on SQLite
  std::unique_ptr<AccountServer> server_;
  std::unique_ptr<Client> client_;
};

}  // namespace accounts::testing
