// What keeps accounts safe from guessing, sign-up floods, look-alike names and banned players,
// against the real service on loopback.
#include <sqlite3.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "server/accounts/LoginBackoff.h"
#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

using std::chrono::seconds;

TEST(LoginBackoff, WaitDoublesFromTheFreeFailuresUpToTheCapAndIsForgotten) {
  LoginBackoff backoff(3, seconds(2), seconds(10), seconds(60));
  const auto t0 = LoginBackoff::Clock::time_point() + seconds(1000);
  // Failure count -> wait after it.
  const std::vector<std::pair<int, int>> waits = {{1, 0}, {2, 0}, {3, 2}, {4, 4}, {5, 8}, {6, 10}, {7, 10}};
  for (const auto& [failures, wait] : waits) {
    backoff.RecordFailure("a", t0);
    EXPECT_EQ(backoff.RetryAfter("a", t0), wait) << "after " << failures << " failures";
  }
  EXPECT_EQ(backoff.RetryAfter("a", t0 + seconds(10)), 0);
  EXPECT_EQ(backoff.RetryAfter("b", t0), 0);  // keys are apart
  // One more failure after a quiet minute starts afresh.
  backoff.RecordFailure("a", t0 + seconds(70));
  EXPECT_EQ(backoff.RetryAfter("a", t0 + seconds(70)), 0);
  // A success clears the count.
  backoff.RecordFailure("b", t0);
  backoff.RecordFailure("b", t0);
  backoff.RecordSuccess("b");
  backoff.RecordFailure("b", t0);
  EXPECT_EQ(backoff.RetryAfter("b", t0), 0);
}

TEST_P(AccountServiceTest, GuessesFromOneAddressNeverLockTheOwnerOutFromAnother) {
  AccountServerOptions options = Options();
  options.loginFailuresPerAccount = 3;
  options.loginBackoffBaseSeconds = 600;  // no wait ends during the test
  options.loginFailureWindowSeconds = 3600;
  StartWith(options);
  NewAccount("owner", "right-pw");

  Client attacker(server_->Port(), "127.0.0.2");
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    const Answer a = attacker.Login("owner", "guess-" + std::to_string(i));
    ASSERT_TRUE(a.status == 401 || a.status == 429) << a.status;
    refused += a.status == 429;
  }
  EXPECT_EQ(refused, 17);
  // Even the right password waits at the attacker's address...
  EXPECT_EQ(attacker.Login("owner", "right-pw").status, 429);
  // ...while the owner, elsewhere, logs in.
  Client owner(server_->Port(), "127.0.0.3");
  EXPECT_EQ(owner.Login("owner", "right-pw").status, 200);
}

TEST_P(AccountServiceTest, SignupsAreLimitedPerAddressAndOverall) {
  AccountServerOptions options = Options();
  options.signupsPerAddress = 2;
  options.signupsTotal = 3;
  StartWith(options);
  Client first(server_->Port(), "127.0.0.2");
  Client second(server_->Port(), "127.0.0.3");
  Client third(server_->Port(), "127.0.0.4");
  EXPECT_EQ(first.Signup("s1", "secret-pw").status, 201);
  EXPECT_EQ(first.Signup("s2", "secret-pw").status, 201);
  const Answer perAddress = first.Signup("s3", "secret-pw");
  EXPECT_EQ(perAddress.status, 429);
  EXPECT_TRUE(perAddress.body["error"].is_string());
  EXPECT_EQ(second.Signup("s3", "secret-pw").status, 201);
  EXPECT_EQ(third.Signup("s4", "secret-pw").status, 429);  // the service's allowance is spent
  EXPECT_EQ(second.Login("s3", "secret-pw").status, 200);   // logins are not sign-ups
}

TEST_P(AccountServiceTest, ABanEndsThePlayersSessions) {
  const std::string token = NewAccount("cheater", "secret-pw");
  const std::string other = client_->Login("cheater", "secret-pw").body["token"];
  const std::string bystander = NewAccount("honest", "secret-pw");
  ASSERT_EQ(client_->Post("/v1/admin/users/cheater/ban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Get("/v1/users/cheater", token).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/cheater", other).status, 401);
  EXPECT_EQ(client_->Put("/v1/users/cheater", Json{{"_gold", 1}}, token).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/honest", bystander).status, 200);
  // The group route bans as well.
  const std::string again = NewAccount("cheater2", "secret-pw");
  ASSERT_EQ(client_->Send("PUT", "/v1/admin/users/cheater2/groups/banned", "", ADMIN_TOKEN).status,
            200);
  EXPECT_EQ(client_->Get("/v1/users/cheater2", again).status, 401);
}

TEST_P(AccountServiceTest, NamesThatLookTheSameAreTakenAndInvisibleCharactersRefused) {
  NewAccount("Борис", "secret-pw");
  NewAccount("Café", "secret-pw");        // composed é
  NewAccount("Straße", "secret-pw");
  NewAccount("Casey", "secret-pw");
  NewAccount("Alioe", "secret-pw");
  NewAccount("Casiy", "secret-pw");
  NewAccount("Kopa", "secret-pw");
  NewAccount("Player0", "secret-pw");
  struct Case {
    std::string name;
    int status;
    std::string error;
  };
  const std::string TAKEN = "name taken", MIXED = "mixed scripts";
  const std::vector<Case> cases = {
      {"борис", 409, TAKEN},
      {"БОРИС", 409, TAKEN},
      {"cafe\u0301", 409, TAKEN},          // e + combining acute
      {"CAFÉ", 409, TAKEN},
      {"cafe", 409, TAKEN},                 // an accent is lost at a kill line's size
      {"STRASSE", 409, TAKEN},              // ß folds to ss
      {"\uFF23\uFF41\uFF53\uFF45\uFF59", 409, TAKEN},  // fullwidth Ｃａｓｅｙ
      {"Case\u1E8F", 409, TAKEN},          // ẏ, y with a dot above
      {"Casey\u0323", 409, TAKEN},         // a combining dot below
      {"Cas\u0131y", 409, TAKEN},          // dotless ı beside Casiy
      {"AIioe", 409, TAKEN},                // capital I for the small l
      {"PlayerO", 409, TAKEN},              // the letter O for the digit 0
      {"\u041A\u043E\u0440\u0430", 409, TAKEN},  // Кора: all Cyrillic, and it reads Kopa
      {"C\u0430sey", 400, MIXED},          // Cyrillic а among Latin letters
      {"Cas\u0435y", 400, MIXED},          // Cyrillic е
      {"Ali\u03BFe", 400, MIXED},          // Greek ο
      {"B\u043Eris", 400, MIXED},          // Cyrillic о
      {"Ivan Иван", 400, MIXED},
      {"Иван-2", 201, ""},                  // digits and separators belong to every script
      {"Casey_2", 201, ""},
      {"Касей", 201, ""},                   // one script, and it looks like no one else
      {"bo\u200Bris", 400, "bad name"},    // zero-width space
      {"bo\u200Dris", 400, "bad name"},    // zero-width joiner
      {"\uFEFFboris", 400, "bad name"},    // byte order mark
      {"bo\u00ADris", 400, "bad name"},    // soft hyphen
      {"bo\u202Eris", 400, "bad name"},    // right-to-left override
      {"bo\u2066ris", 400, "bad name"},    // left-to-right isolate
      {"bo\u2060ris", 400, "bad name"},    // word joiner
      {"bo\x01ris", 400, "bad name"},      // control character
  };
  for (const Case& c : cases) {
    const Answer a = client_->Signup(c.name, "secret-pw");
    EXPECT_EQ(a.status, c.status) << "name \"" << c.name << "\"";
    if (!c.error.empty()) {
      EXPECT_EQ(a.body["error"], c.error) << "name \"" << c.name << "\"";
    }
  }
  // Names are kept as typed: the first owner logs in with its own spelling only.
  const Answer login = client_->Login("Борис", "secret-pw");
  ASSERT_EQ(login.status, 200);
  EXPECT_EQ(login.body["user"]["name"], "Борис");
  EXPECT_EQ(client_->Login("борис", "secret-pw").status, 401);
  EXPECT_EQ(client_->Login("C\u0430sey", "secret-pw").status, 401);
  EXPECT_EQ(client_->Login("Casey", "secret-pw").status, 200);
}

// A database written before name keys existed: two accounts, one of them mixed case.
void WriteOldDatabase(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* sql = R"sql(
    CREATE TABLE documents(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
    CREATE TABLE credentials(name TEXT PRIMARY KEY, hash TEXT NOT NULL) WITHOUT ROWID;
    CREATE TABLE sessions(token_hash TEXT PRIMARY KEY, name TEXT NOT NULL, created INTEGER NOT NULL);
    INSERT INTO documents VALUES('users/Olga', '{"name":"Olga","groups":null}');
    INSERT INTO documents VALUES('users/olga', '{"name":"olga","groups":null}');
    INSERT INTO credentials VALUES('Olga', 'x');
    INSERT INTO credentials VALUES('olga', 'y');
  )sql";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(AccountServiceTest, OlderDatabasesGetNameKeysAndKeepLookAlikeAccounts) {
  server_.reset();
  const auto path = dir_.Path() / "old.db";
  WriteOldDatabase(path);
  AccountServerOptions options = Options();
  options.dbPath = path.string();
  std::vector<std::string> lines;
  std::mutex linesMutex;
  options.log = [&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  };
  StartWith(options);
  EXPECT_EQ(client_->Signup("OLGA", "secret-pw").status, 409);
  EXPECT_EQ(client_->Signup("Pavel", "secret-pw").status, 201);
  EXPECT_EQ(client_->Signup("pavel", "secret-pw").status, 409);
  bool warned = false;
  for (const std::string& line : lines) warned = warned || line.find("olga looks the same as Olga") != std::string::npos;
  EXPECT_TRUE(warned);
  // The key is a column with a unique index: a second start changes nothing.
  StartWith(options);
  EXPECT_EQ(client_->Signup("PAVEL", "secret-pw").status, 409);
}

// Accounts made before skeletons were kept, one of them a look-alike of the other: both keep
// logging in under their exact names, and the look-alike of either is taken from then on.
TEST_F(AccountServiceTest, LookAlikeAccountsFromBeforeSkeletonsKeepLoggingIn) {
  NewAccount("Casey", "casey-pw-1");
  server_.reset();
  const auto path = dir_.Path() / "accounts.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* sql = R"sql(
    DROP INDEX credentials_by_skeleton;
    ALTER TABLE credentials DROP COLUMN name_skeleton;
    INSERT INTO credentials(name, hash, name_key)
      SELECT 'C' || char(1072) || 'sey', hash, 'c' || char(1072) || 'sey' FROM credentials WHERE name = 'Casey';
    INSERT INTO documents(path, value)
      SELECT 'users/C' || char(1072) || 'sey', replace(value, '"Casey"', '"C' || char(1072) || 'sey"')
      FROM documents WHERE path = 'users/Casey';
  )sql";
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_close(db);

  AccountServerOptions options = Options();
  std::vector<std::string> lines;
  std::mutex linesMutex;
  options.log = [&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  };
  StartWith(options);
  EXPECT_EQ(client_->Login("Casey", "casey-pw-1").status, 200);
  EXPECT_EQ(client_->Login("C\u0430sey", "casey-pw-1").status, 200);
  EXPECT_EQ(client_->Signup("\uFF23\uFF41\uFF53\uFF45\uFF59", "secret-pw").status, 409);
  bool warned = false;
  for (const std::string& line : lines) warned = warned || line.find("looks like Casey") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(AccountServiceTest, AWiderDatabaseModeIsNarrowedWithAWarning) {
  NewAccount("quinn");
  server_.reset();
  const auto path = dir_.Path() / "accounts.db";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  AccountServerOptions options = Options();
  std::vector<std::string> lines;
  std::mutex linesMutex;
  options.log = [&](const std::string& line) {
    std::lock_guard lock(linesMutex);
    lines.push_back(line);
  };
  StartWith(options);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  bool warned = false;
  for (const std::string& line : lines) {
    warned = warned || (line.find("warning") != std::string::npos &&
                        line.find("0644") != std::string::npos);
  }
  EXPECT_TRUE(warned);
  EXPECT_EQ(client_->Login("quinn", "secret-pw").status, 200);
}

}  // namespace
}  // namespace accounts::testing
