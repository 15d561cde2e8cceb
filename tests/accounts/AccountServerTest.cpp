// The accounts service against a real SQLite file and a real PostgreSQL database, over HTTP
// on loopback.
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

// Expected members of a new account's record, in order: the vectors are compared element by
// element, so a moved member fails as surely as a missing one. "groups" and "security" are absent
// because a new record has neither. "tanks" sits at index 9 and "version" at 10, which the
// insertion in the dora test relies on.
const std::vector<std::string> USER_MEMBERS = {
    "_gold", "_silver", "_cups", "_maxCupsCount", "_selectedTank", "chatOn", "isSecondControl",
    "name", "password", "tanks", "version", "lastConnection"};

// Returns the keys in the order the object iterates them. Callers expect "_gold" before "_cups"
// and "tanks" before "lastConnection", which is not alphabetical, so the checks only work while
// Json keeps its members in insertion order.
std::vector<std::string> MemberNames(const Json& object) {
  std::vector<std::string> names;
  for (const auto& item : object.items()) names.push_back(item.key());
  return names;
}

// Runs each TEST_P of this fixture once per backend. AccountGuardsTest.cpp has TEST_P cases on the
// same fixture and no instantiation of its own, so they get their backends from here when both
// files are linked into one test binary. TEST_F cases are not multiplied.
INSTANTIATE_TEST_SUITE_P(Stores, AccountServiceTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// A missing or malformed file makes parse throw, which fails the calling test instead of letting
// it compare against a null value.
Json ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

TEST_P(AccountServiceTest, SignupThenLoginGivesTokenAndRecordWithoutPassword) {
  const Answer signup = client_->Signup("Борис", "pässword");
  ASSERT_EQ(signup.status, 201) << signup.raw;
  ASSERT_TRUE(signup.body["token"].is_string());
  // A base64 character carries 6 bits: 22 of them hold 132, while 21 would stop at 126.
  EXPECT_GE(signup.body["token"].get<std::string>().size(), 22u);  // >= 128 bits in base64
  const Json& user = signup.body["user"];
  EXPECT_EQ(MemberNames(user), USER_MEMBERS);
  EXPECT_EQ(user["name"], "Борис");
  EXPECT_EQ(user["password"], "");
  EXPECT_EQ(user["version"], 19);
  EXPECT_EQ(user["tanks"], Json::array());
  EXPECT_EQ(user["lastConnection"].get<std::string>().size(), 10u);
  // Encoded Argon2 hashes begin with the algorithm's name, so searching the raw text finds a
  // leaked hash under whatever member it might sit.
  EXPECT_EQ(signup.raw.find("argon"), std::string::npos);
  EXPECT_EQ(signup.raw.find("pässword"), std::string::npos);

  // The second sign-up brings another password. The login below still succeeds with the first one,
  // so the refusal also left the stored credentials alone.
  EXPECT_EQ(client_->Signup("Борис", "other-secret").status, 409);

  const Answer login = client_->Login("Борис", "pässword");
  ASSERT_EQ(login.status, 200) << login.raw;
  EXPECT_EQ(login.body["user"], user);
  // A login opens a further session and does not replace the one from sign-up; the two reads at
  // the end show that both tokens stay valid side by side.
  EXPECT_NE(login.body["token"], signup.body["token"]);
  EXPECT_EQ(login.raw.find("argon"), std::string::npos);
  // Both tokens open the record.
  const std::string path = "/v1/users/" + Client::Escape("Борис");
  EXPECT_EQ(client_->Get(path, signup.body["token"]).status, 200);
  EXPECT_EQ(client_->Get(path, login.body["token"]).status, 200);
}

TEST_P(AccountServiceTest, WrongPasswordAndUnknownUserGetTheSameRefusal) {
  NewAccount("anna", "right-secret");
  const Answer wrong = client_->Login("anna", "wrong");
  const Answer unknown = client_->Login("nobody", "wrong");
  const Answer caseDiffers = client_->Login("anna", "RIGHT");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(caseDiffers.status, 401);
  // The raw bodies are compared, not just the statuses, so any difference in wording would fail
  // here. A caller must not learn from the answer whether a name exists.
  EXPECT_EQ(wrong.raw, unknown.raw);
  EXPECT_EQ(wrong.raw, caseDiffers.raw);
  EXPECT_FALSE(wrong.body.contains("token"));
}

TEST_P(AccountServiceTest, BanIsCheckedBeforeThePassword) {
  NewAccount("bad", "secret-pw");
  EXPECT_EQ(client_->Post("/v1/admin/users/bad/ban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Login("bad", "secret-pw").status, 403);
  // This is the line that fixes the order of the checks: with the password looked at first, the
  // answer would be 401 instead of 403.
  EXPECT_EQ(client_->Login("bad", "not-the-password").status, 403);
  EXPECT_EQ(client_->Post("/v1/admin/users/bad/unban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Login("bad", "secret-pw").status, 200);
}

// Two refusals are told apart: 401 means the token belongs to no session, 403 means the session is
// real but belongs to another player.
TEST_P(AccountServiceTest, OnlyTheOwnTokenReadsAndWritesARecord) {
  const std::string alice = NewAccount("alice");
  const std::string bob = NewAccount("bob");
  const Json record = client_->Get("/v1/users/alice", alice).body;

  struct Case {
    const char* what;
    std::string token;
    int status;
  };
  // Made only of characters that are legal in base64, unlike the garbage case with its spaces, so
  // the two cover a plausible unknown token and an implausible one.
  const std::string forged = std::string(43, 'A');
  const std::vector<Case> cases = {
      {"another user's token", bob, 403},
      {"no token", "", 401},
      {"forged token", forged, 401},
      {"garbage token", "not a token at all", 401},
  };
  Json changed = record;
  // A visible change to the balance, so that a refused write which still reached the store would
  // show in the comparison after the loop.
  changed["_gold"] = 999999;
  for (const Case& c : cases) {
    EXPECT_EQ(client_->Get("/v1/users/alice", c.token).status, c.status) << c.what;
    EXPECT_EQ(client_->Put("/v1/users/alice", changed, c.token).status, c.status) << c.what;
  }
  EXPECT_EQ(client_->Get("/v1/users/alice", alice).body, record);
  // A valid session asking for a name nobody has gets 403, the same as for another player's
  // record, so players cannot use this route to find out which names exist.
  EXPECT_EQ(client_->Get("/v1/users/nobody", alice).status, 403);

  // The own token works for both (and a write leaves the balances as stored).
  changed["chatOn"] = true;
  // The record sent still holds 999999 gold. The write succeeds as a whole, chatOn changes, and
  // the balance is ignored without an error.
  EXPECT_EQ(client_->Put("/v1/users/alice", changed, alice).status, 200);
  EXPECT_EQ(client_->Get("/v1/users/alice", alice).body["chatOn"], true);
  EXPECT_EQ(client_->Get("/v1/users/alice", alice).body["_gold"], record["_gold"]);
}

TEST_P(AccountServiceTest, ClientWriteKeepsPasswordAndGroupsButMayAddBan) {
  const std::string token = NewAccount("carl", "secret-pw");
  ASSERT_EQ(client_->Send("PUT", "/v1/admin/users/carl/groups/single", "", ADMIN_TOKEN).status, 200);

  Json record = client_->Get("/v1/users/carl", token).body;
  EXPECT_EQ(record["groups"], Json::array({"single"}));
  // The client tries to drop the operator's group and to set a password through the record. Both
  // are passed over while isSecondControl, sent in the same request, is stored, so protected
  // members do not cause the write to be refused.
  record["groups"] = Json::array();
  record["password"] = "stolen-new-password";
  record["isSecondControl"] = true;
  const Answer put = client_->Put("/v1/users/carl", record, token);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(put.body["groups"], Json::array({"single"}));
  EXPECT_EQ(put.body["password"], "");
  EXPECT_EQ(put.body["isSecondControl"], true);
  // Credentials are separate from the record: its password member is never a way to change the
  // login, and it reads back as an empty string.
  EXPECT_EQ(client_->Login("carl", "stolen-new-password").status, 401);
  EXPECT_EQ(client_->Login("carl", "secret-pw").status, 200);

  // A client may ban itself (a blocked device does that) and cannot lift it again.
  record["groups"] = Json::array({"banned", "admins"});
  // Of the groups sent, only "banned" is taken over. It is added to the stored list, so ["single"]
  // becomes ["single", "banned"], while "admins" is dropped and the unsent "single" stays.
  ASSERT_EQ(client_->Put("/v1/users/carl", record, token).status, 200);
  Json stored = client_->Get("/v1/users/carl", token).body;
  EXPECT_EQ(stored["groups"], Json::array({"single", "banned"}));
  record["groups"] = nullptr;
  // The token still works after a self-made ban, unlike after a ban by the operator, which ends
  // the sessions. Only the next login meets the 403.
  ASSERT_EQ(client_->Put("/v1/users/carl", record, token).status, 200);
  EXPECT_EQ(client_->Get("/v1/users/carl", token).body["groups"], Json::array({"single", "banned"}));
  EXPECT_EQ(client_->Login("carl", "secret-pw").status, 403);
}

TEST_P(AccountServiceTest, OperatorGroupsAndBanSurviveAClientWriteWithoutGroups) {
  const std::string token = NewAccount("dora");
  // Taken before the operator adds the group, so everything later built from it is a stale copy,
  // as a client would hold that loaded its record earlier.
  Json record = client_->Get("/v1/users/dora", token).body;  // no groups member yet
  ASSERT_FALSE(record.contains("groups"));
  ASSERT_EQ(client_->Send("PUT", "/v1/admin/users/dora/groups/single", "", ADMIN_TOKEN).status, 200);
  // The client writes UserFB in its order, with security before version.
  Json sent = Json::object();
  // Copies the members one by one because the position matters: "security" has to go in just
  // before "version", and assigning it to a finished copy would put it last.
  for (const auto& item : record.items()) {
    if (item.key() == "version") sent["security"] = Json{{"hardware", "dev-1"}, {"hash", ""}};
    sent[item.key()] = item.value();
  }
  ASSERT_EQ(client_->Put("/v1/users/dora", sent, token).status, 200);
  const Json stored = client_->Get("/v1/users/dora", token).body;
  EXPECT_EQ(stored["groups"], Json::array({"single"}));
  // Put where UserFB has it: after "tanks", before "security".
  std::vector<std::string> expected = USER_MEMBERS;
  // The ten members from "_gold" to "tanks" fill indices 0 to 9, so the two new names land at 10
  // and 11 and "version" moves to 12.
  expected.insert(expected.begin() + 10, {"groups", "security"});
  EXPECT_EQ(MemberNames(stored), expected);

  // A ban ends the session, so the same stale write cannot drop it.
  ASSERT_EQ(client_->Post("/v1/admin/users/dora/ban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Put("/v1/users/dora", sent, token).status, 401);
  // Read with the admin token since the player's own no longer works. The ban is appended after
  // "single", and the refused write has removed neither.
  EXPECT_EQ(client_->Get("/v1/admin/users/dora", ADMIN_TOKEN).body["groups"],
            Json::array({"single", "banned"}));
}

TEST_P(AccountServiceTest, RecordsKeepExtraAndMissingMembersAsWritten) {
  const std::string token = NewAccount("eve");
  // Leaves out most members on purpose and adds one the service does not know, with nested values,
  // to show that unknown data is stored whole.
  Json sparse = Json::object();
  sparse["name"] = "eve";
  sparse["futureMember"] = Json{{"nested", Json::array({1, 2, 3})}, {"flag", true}};
  sparse["chatOn"] = true;
  ASSERT_EQ(client_->Put("/v1/users/eve", sparse, token).status, 200);
  // The balances, cups and tanks the client left out keep their stored values, where UserFB
  // has them; the rest is as written.
  Json expected = Json::object();
  // Built in the order the service should return, as comparing ordered objects takes the order
  // into account. Setting "_gold" again below changes its value and keeps its first place. Members
  // such as "version" and "_selectedTank" are not filled in again when the client omits them.
  for (const char* kept : {"_gold", "_silver", "_cups", "_maxCupsCount"}) expected[kept] = 0;
  expected["_gold"] = 500;  // the registration gift
  expected["name"] = "eve";
  expected["futureMember"] = sparse["futureMember"];
  expected["chatOn"] = true;
  expected["tanks"] = Json::array();
  EXPECT_EQ(client_->Get("/v1/users/eve", token).body, expected);
  // From here on the baseline is the record as stored, with the kept balances, so the check after
  // the refused rename compares like with like.
  sparse = expected;

  // A write of a different name into this record is refused and changes nothing.
  Json renamed = sparse;
  renamed["name"] = "mallory";
  EXPECT_EQ(client_->Put("/v1/users/eve", renamed, token).status, 400);
  EXPECT_EQ(client_->Get("/v1/users/eve", token).body, sparse);
}

TEST_P(AccountServiceTest, FiftyParallelSignupsOfOneNameMakeOneAccount) {
  constexpr int COUNT = 50;
  std::vector<int> statuses(COUNT);
  std::vector<std::string> tokens(COUNT);
  // Holds the threads back until all have been started, so that the sign-ups overlap as much as
  // possible instead of running one after another as threads are created.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < COUNT; ++i) {
    threads.emplace_back([&, i] {
      // Each thread has its own client, and below writes only to its own index of vectors that
      // were sized beforehand, so no lock is needed.
      Client client(server_->Port());
      while (!go) std::this_thread::yield();
      // A different password for each attempt makes it possible to tell afterwards whose sign-up
      // was really stored.
      const Answer a = client.Signup("racer", "secret-pw-" + std::to_string(i));
      statuses[i] = a.status;
      if (a.status == 201) tokens[i] = a.body["token"];
    });
  }
  go = true;
  // The results may be read only after every thread has ended; the join is what makes their writes
  // visible here.
  for (auto& t : threads) t.join();

  int created = 0, winner = -1;
  for (int i = 0; i < COUNT; ++i) {
    if (statuses[i] == 201) {
      ++created;
      winner = i;
    } else {
      EXPECT_EQ(statuses[i], 409) << "attempt " << i;
    }
  }
  // Has to stop the test: with no account created, winner would still be -1 and the lines below
  // would index with it.
  ASSERT_EQ(created, 1);
  EXPECT_EQ(client_->Login("racer", "secret-pw-" + std::to_string(winner)).status, 200);
  // The modulo keeps the neighbour in range, as a winner of 49 gives attempt 0. Its password must
  // fail, or a losing sign-up would have overwritten the winner's hash.
  EXPECT_EQ(client_->Login("racer", "secret-pw-" + std::to_string((winner + 1) % COUNT)).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/racer", tokens[winner]).status, 200);
}

TEST_P(AccountServiceTest, NamesAreCheckedAsPathKeys) {
  struct Case {
    std::string name;
    int status;
  };
  // The limit of 20 counts characters, not bytes. The name with an embedded zero byte needs its
  // explicit length of 5: built from the bare literal it would end at the zero and become the
  // valid name "nul".
  const std::vector<Case> cases = {
      {"", 400},
      {"a/b", 400},
      {"a.b", 400},
      {"a#b", 400},
      {"a$b", 400},
      {"a[b", 400},
      {"a]b", 400},
      {"tab\tname", 400},
      {std::string("nul\0x", 5), 400},
      {"\x7f", 400},
      {std::string(21, 'x'), 400},               // the client cuts to 20 before sending
      {std::string(20, 'x'), 201},
      {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", 201},            // 20 characters, 40 bytes
      {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", 400},           // 21 characters
      {"Tank Ace-1_ok", 201},
      {"   ", 400},                                // blank, or spaced at an end
      {" lead", 400},
      {"trail ", 400},
      {"\u00A0nbsp", 400},
      {"ideo\u3000", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client_->Signup(c.name, "secret-pw").status, c.status) << "name \"" << c.name << "\"";
  }
  // Broken UTF-8, in a body and in a path.
  EXPECT_EQ(client_->Send("POST", "/v1/signup", "{\"name\":\"\xc3\x28\",\"password\":\"pw\"}").status,
            400);
  // The same broken pair as in the body above: C3 announces a two-byte character, but 28 is a
  // plain "(" and cannot continue it.
  EXPECT_EQ(client_->Get("/v1/blocked/%C3%28").status, 400);
  // The token is invalid too, yet the answer is 400 and not 401, so the name in the path is
  // checked before the session.
  EXPECT_EQ(client_->Get("/v1/users/" + Client::Escape("a.b"), "x").status, 400);
}

TEST_P(AccountServiceTest, BadInputIsRefusedAndChangesNothing) {
  const std::string token = NewAccount("frank", "secret-pw");
  // Both snapshots are taken before the first bad request and compared once after the last, which
  // covers every case in the table together.
  const Json before = client_->Get("/v1/users/frank", token).body;
  const Json configBefore = client_->Get("/v1/config").body;

  // Two hundred nested arrays with matching brackets: well-formed JSON of just 400 bytes, so
  // neither syntax nor size is the reason to refuse it.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  const std::string deepRecord = R"({"name":"frank","tanks":)" + deep + "}";
  const std::string oversized = R"({"name":"frank","pad":")" + std::string(400 * 1024, 'x') + "\"}";
  // A tenth of the padding of the oversized body, and still 413 as a player's record.
  const std::string largeRecord = R"({"name":"frank","pad":")" + std::string(40 * 1024, 'x') + "\"}";

  struct Case {
    const char* method;
    std::string path;
    std::string body;
    std::string token;
    int status;
  };
  // The record writes carry a valid token, so their refusals come from the content. 99999999999 is
  // a whole number but far above 2147483647, the largest signed 32-bit value. An unsupported
  // method on a known path counts as an unknown route and gives 404.
  const std::vector<Case> cases = {
      {"POST", "/v1/signup", "{not json", "", 400},
      {"POST", "/v1/signup", R"({"name": 5, "password": "secret-pw"})", "", 400},
      {"POST", "/v1/signup", R"({"name": "x"})", "", 400},
      {"POST", "/v1/signup", R"(["frank2", "secret-pw"])", "", 400},
      {"POST", "/v1/signup", R"({"name": "empty", "password": ""})", "", 400},
      {"POST", "/v1/signup", deep, "", 400},
      {"POST", "/v1/signup", oversized, "", 413},
      {"POST", "/v1/login", "", "", 400},
      {"POST", "/v1/login", R"({"name": "frank", "password": 12})", "", 400},
      {"PUT", "/v1/users/frank", "{\"_gold\": ", token, 400},
      {"PUT", "/v1/users/frank", R"({"_gold": "lots"})", token, 400},
      {"PUT", "/v1/users/frank", R"({"_gold": 1.5})", token, 400},
      {"PUT", "/v1/users/frank", R"({"_gold": 99999999999})", token, 400},
      {"PUT", "/v1/users/frank", R"({"tanks": ["T-50", 3]})", token, 400},
      {"PUT", "/v1/users/frank", R"({"chatOn": "yes"})", token, 400},
      {"PUT", "/v1/users/frank", R"({"security": []})", token, 400},
      {"PUT", "/v1/users/frank", R"("just a string")", token, 400},
      {"PUT", "/v1/users/frank", deepRecord, token, 400},
      {"PUT", "/v1/users/frank", largeRecord, token, 413},
      {"PUT", "/v1/users/frank", oversized, token, 413},
      {"PUT", "/v1/admin/config", R"({"version": "20"})", ADMIN_TOKEN, 400},
      {"PUT", "/v1/admin/config", R"({"price": {"silver_exchange": [{"silver": "x"}]}})",
       ADMIN_TOKEN, 400},
      {"PUT", "/v1/admin/config", R"({"maps": "training"})", ADMIN_TOKEN, 400},
      {"PUT", "/v1/admin/config", R"({"groupPageUrl": 5})", ADMIN_TOKEN, 400},
      {"GET", "/v1/nothing-here", "", "", 404},
      {"GET", "/v2/config", "", "", 404},
      {"DELETE", "/v1/users/frank", "", token, 404},
      {"GET", "/v1/blocked/" + Client::Escape("dev.x"), "", "", 400},
      {"GET", "/v1/blocked/" + Client::Escape("dev/../x"), "", "", 404},
  };
  for (const Case& c : cases) {
    const Answer a = client_->Send(c.method, c.path, c.body, c.token);
    // Some bodies are hundreds of kilobytes long, so the message shows only the start.
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << " " << c.body.substr(0, 60);
    // Asserted rather than expected because the next line looks up a member by name, which is
    // valid only on an object.
    ASSERT_TRUE(a.body.is_object()) << c.path << ": " << a.raw.substr(0, 100);
    EXPECT_TRUE(a.body["error"].is_string()) << c.path << ": " << a.raw.substr(0, 100);
  }
  EXPECT_EQ(client_->Get("/v1/users/frank", token).body, before);
  EXPECT_EQ(client_->Get("/v1/config").body, configBefore);
  // This name appeared only in the sign-up sent as an array; 401 is what an unknown name gets, so
  // no account came of it.
  EXPECT_EQ(client_->Login("frank2", "secret-pw").status, 401);
  // The service must also still be answering after all of this, not merely have refused each
  // request.
  EXPECT_EQ(client_->Get("/v1/health").status, 200);
}

// A new account's password has at least 8 characters, counted as characters: "пароль1"
// is 13 bytes and still too short.
TEST_P(AccountServiceTest, SignUpRefusesAPasswordShorterThanEightCharacters) {
  // The Cyrillic pair marks the limit: six letters and one digit are 7 characters, six letters and
  // two digits are 8.
  const struct {
    const char* name;
    const char* password;
    int status;
  } cases[] = {
      {"short7", "1234567", 400},
      {"exact8", "12345678", 201},
      {"cyr7", "пароль1", 400},
      {"cyr8", "пароль12", 201},
  };
  for (const auto& c : cases) {
    const Answer a = client_->Signup(c.name, c.password);
    EXPECT_EQ(a.status, c.status) << c.name << " " << a.raw;
    if (c.status == 400) {
      // Reading with a default turns a missing member into a failed comparison instead of an
      // exception.
      EXPECT_EQ(a.body.value("error", std::string()), "password too short") << c.name;
      EXPECT_EQ(client_->Login(c.name, c.password).status, 401) << "no account was made";
    }
  }
}

TEST_P(AccountServiceTest, FreshServiceSeedsTheDefaultConfigurationOnce) {
  const Answer config = client_->Get("/v1/config");
  ASSERT_EQ(config.status, 200);
  EXPECT_EQ(config.body, ReadFile(DefaultConfigPath()));
  EXPECT_EQ(config.body["version"], 19);
  EXPECT_EQ(MemberNames(config.body),
            (std::vector<std::string>{"version", "playersInRoom", "battleDuration", "maps",
                                      "rounds", "price", "services", "reward_rate", "region",
                                      "tank_balancing", "ranks", "winCupsCount", "loseCupsCount",
                                      "max_ping", "groupPageUrl"}));

  // An operator's configuration is not overwritten by the seed at the next start.
  Json newer = config.body;
  newer["version"] = 20;
  ASSERT_EQ(client_->Put("/v1/admin/config", newer, ADMIN_TOKEN).status, 200);
  // The restart uses the same options, seed path included, over the same data. Version 20 survives
  // only if seeding is skipped once a configuration is stored.
  StartWith(Options());
  EXPECT_EQ(client_->Get("/v1/config").body["version"], 20);
  EXPECT_EQ(client_->Get("/v1/admin/config", ADMIN_TOKEN).body, newer);
}

TEST(AccountServiceStart, WithoutSeedThereIsNoConfigurationAndABadSeedStopsStart) {
  TempDir dir;
  AccountServerOptions options = FastOptions(dir.Path());
  options.seedConfigPath.clear();
  {
    // The inner scope shuts this server down before the second half of the test sets up its own.
    AccountServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Client client(server.Port());
    const Answer a = client.Get("/v1/config");
    EXPECT_EQ(a.status, 404);
    EXPECT_TRUE(a.body["error"].is_string());
  }
  // A fresh directory, so that no configuration is stored yet and the broken seed has to be used.
  TempDir other;
  options = FastOptions(other.Path());
  options.seedConfigPath = (other.Path() / "broken.json").string();
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before Start reads it. The text is valid JSON with a version of the wrong type.
  std::ofstream(options.seedConfigPath) << R"({"version": "nineteen"})";
  AccountServer server(options);
  std::string error;
  EXPECT_FALSE(server.Start(&error));
  EXPECT_NE(error.find("config"), std::string::npos) << error;
}

TEST_P(AccountServiceTest, OperatorEndpointsRefuseWithoutTheAdminToken) {
  NewAccount("gina");
  const std::string userToken = NewAccount("hank");
  struct Route {
    const char* method;
    const char* path;
  };
  const std::vector<Route> routes = {
      {"GET", "/v1/admin/config"},
      {"PUT", "/v1/admin/config"},
      {"GET", "/v1/admin/users/gina"},
      {"POST", "/v1/admin/users/gina/ban"},
      {"POST", "/v1/admin/users/gina/unban"},
      {"POST", "/v1/admin/users/gina/revoke"},
      {"PUT", "/v1/admin/users/gina/groups/single"},
      {"DELETE", "/v1/admin/users/gina/groups/single"},
      {"PUT", "/v1/admin/blocked/dev-1"},
      {"DELETE", "/v1/admin/blocked/dev-1"},
  };
  for (const Route& r : routes) {
    // No token, an ordinary player's token, and the right admin token with one character too many;
    // the last would pass a check that compares only the beginning.
    for (const std::string& token : {std::string(), userToken, ADMIN_TOKEN + "x"}) {
      const Answer a = client_->Send(r.method, r.path, "{}", token);
      EXPECT_EQ(a.status, 401) << r.method << " " << r.path;
      EXPECT_TRUE(a.body["error"].is_string());
    }
  }
  // The loop included a ban and a block. A working login and an unblocked device show that the
  // refused requests had no effect either.
  EXPECT_EQ(client_->Login("gina", "secret-pw").status, 200);
  EXPECT_FALSE(client_->Get("/v1/blocked/dev-1").body["blocked"]);

  // With no admin token configured the operator endpoints are off altogether.
  AccountServerOptions options = Options();
  options.adminToken.clear();
  StartWith(options);
  EXPECT_EQ(client_->Get("/v1/admin/config", ADMIN_TOKEN).status, 403);
  // A request without a token must not count as matching the cleared setting. The 403 here,
  // against 401 above, says that the endpoints are off and no token would help.
  EXPECT_EQ(client_->Get("/v1/admin/config").status, 403);
}

TEST_P(AccountServiceTest, OperatorShowsUsersWithoutSecrets) {
  NewAccount("ivan", "ivan-password");
  const Answer a = client_->Get("/v1/admin/users/ivan", ADMIN_TOKEN);
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body["name"], "ivan");
  EXPECT_EQ(a.body["password"], "");
  EXPECT_EQ(a.raw.find("argon"), std::string::npos);
  // The operator is told plainly that a user does not exist, whereas a player asking for an
  // unknown name gets 403.
  EXPECT_EQ(client_->Get("/v1/admin/users/nobody", ADMIN_TOKEN).status, 404);
  EXPECT_EQ(client_->Post("/v1/admin/users/nobody/ban", Json::object(), ADMIN_TOKEN).status, 404);
  // Removing a group the user has; a second removal is not an error.
  ASSERT_EQ(client_->Send("PUT", "/v1/admin/users/ivan/groups/single", "", ADMIN_TOKEN).status, 200);
  // Removing the last group leaves an empty list in the record; the member itself does not
  // disappear.
  EXPECT_EQ(client_->Send("DELETE", "/v1/admin/users/ivan/groups/single", "", ADMIN_TOKEN)
                .body["groups"],
            Json::array());
  EXPECT_EQ(client_->Send("DELETE", "/v1/admin/users/ivan/groups/single", "", ADMIN_TOKEN).status,
            200);
}

TEST_P(AccountServiceTest, DevicePresenceBlocksWhateverTheStoredValue) {
  EXPECT_EQ(client_->Get("/v1/blocked/dev-a").body, (Json{{"blocked", false}}));
  // The body is stored as the value, and values that read like "not blocked" are among them. The
  // device is blocked because an entry exists, and only the DELETE below lifts that. From the
  // second value on, each PUT replaces an existing entry.
  for (const std::string value : {"", "true", "false", "0", "null", R"({"reason":"cheat"})"}) {
    ASSERT_EQ(client_->Send("PUT", "/v1/admin/blocked/dev-a", value, ADMIN_TOKEN).status, 200)
        << value;
    EXPECT_EQ(client_->Get("/v1/blocked/dev-a").body, (Json{{"blocked", true}})) << value;
  }
  EXPECT_EQ(client_->Get("/v1/blocked/dev-b").body, (Json{{"blocked", false}}));
  ASSERT_EQ(client_->Send("DELETE", "/v1/admin/blocked/dev-a", "", ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Get("/v1/blocked/dev-a").body, (Json{{"blocked", false}}));
}

TEST_P(AccountServiceTest, SessionsSurviveRestartsAndCanBeRevoked) {
  const std::string first = NewAccount("jack", "secret-pw");
  const std::string second = client_->Login("jack", "secret-pw").body["token"];
  const std::string other = NewAccount("kate", "secret-pw");
  // The service starts anew over the same data, so the token can only be accepted if sessions are
  // stored and not just held in memory.
  StartWith(Options());
  EXPECT_EQ(client_->Get("/v1/users/jack", first).status, 200);

  // Logging out ends only that session.
  EXPECT_EQ(client_->Post("/v1/logout", Json::object(), first).status, 200);
  EXPECT_EQ(client_->Get("/v1/users/jack", first).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/jack", second).status, 200);

  const Answer revoked = client_->Post("/v1/admin/users/jack/revoke", Json::object(), ADMIN_TOKEN);
  EXPECT_EQ(revoked.status, 200);
  // Jack had two sessions, from sign-up and from login. The first was ended by logging out, so one
  // is left to revoke.
  EXPECT_EQ(revoked.body["revoked"], 1);
  EXPECT_EQ(client_->Get("/v1/users/jack", second).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/kate", other).status, 200);
  // A second restart shows that the revocation was stored as well and that the old token does not
  // come back.
  StartWith(Options());
  EXPECT_EQ(client_->Get("/v1/users/jack", second).status, 401);
  EXPECT_EQ(client_->Login("jack", "secret-pw").status, 200);
}

TEST_P(AccountServiceTest, OldestSessionsGoPastTheLimit) {
  AccountServerOptions options = Options();
  options.maxSessionsPerUser = 2;
  StartWith(options);
  // The sign-up session counts towards the limit: t1 and t2 fill the two places, and opening t3
  // pushes out t1. The service is restarted with the limit before any of them exists.
  const std::string t1 = NewAccount("lena", "secret-pw");
  const std::string t2 = client_->Login("lena", "secret-pw").body["token"];
  const std::string t3 = client_->Login("lena", "secret-pw").body["token"];
  EXPECT_EQ(client_->Get("/v1/users/lena", t1).status, 401);
  EXPECT_EQ(client_->Get("/v1/users/lena", t2).status, 200);
  EXPECT_EQ(client_->Get("/v1/users/lena", t3).status, 200);
}

TEST_P(AccountServiceTest, FailedLoginsAreThrottledPerAccountAndPerAddress) {
  AccountServerOptions options = Options();
  options.loginFailuresPerAccount = 3;
  options.loginFailuresPerAddress = 6;
  // An hour-long window, so that no failure drops out of the count while the test runs.
  options.loginFailureWindowSeconds = 3600;
  StartWith(options);
  NewAccount("mark", "secret-pw");
  NewAccount("nina", "secret-pw");
  NewAccount("olga", "secret-pw");

  for (int i = 0; i < 3; ++i) EXPECT_EQ(client_->Login("mark", "guess").status, 401);
  // The right password is refused too: after three failures the account's limit applies before the
  // password can help.
  const Answer locked = client_->Login("mark", "secret-pw");
  EXPECT_EQ(locked.status, 429);
  EXPECT_TRUE(locked.body["error"].is_string());
  EXPECT_EQ(client_->Login("nina", "secret-pw").status, 200);  // another account is unaffected

  // Failures against other names (existing or not) fill the address's allowance.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client_->Login("nina", "guess").status, 401);
  // Sixth failure from this address: three for mark, two for nina, this one. It still gets 401, so
  // mark's refused attempt was not counted. The next request meets the limit although olga has no
  // failures and the right password, so nina's successful login did not reset the address's count.
  EXPECT_EQ(client_->Login("ghost", "guess").status, 401);
  EXPECT_EQ(client_->Login("olga", "secret-pw").status, 429);
}

TEST_F(AccountServiceTest, DatabaseFileIsPrivateToTheOwner) {
  NewAccount("pavel");
  struct stat info {};
  ASSERT_EQ(::stat((dir_.Path() / "accounts.db").c_str(), &info), 0);
  // The mask 077 picks out the rights of group and others. Mode 0600 gives 0, while 0640 would
  // leave 040 and fail.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

}  // namespace
}  // namespace accounts::testing
