// The economy of the accounts service: the rules on records, and the operations against the
// real service (HTTP on loopback, a real SQLite file).
#include <sqlite3.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "server/accounts/Economy.h"
#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

using economy::HeroStep;

// ---- the rules on a record ----

Json RecordWith(int gold, int silver, Json tanks = Json::array()) {
  Json r = rules::NewUserRecord("p", 19, "2026-01-01");
  r["_gold"] = gold;
  r["_silver"] = silver;
  r["tanks"] = std::move(tanks);
  return r;
}

// Prices are given as silver, then gold. Tiger has both, which shows that the gold price decides a
// purchase and the silver price the refund. Odd costs 1001 so that the halved refund has to round.
economy::Catalog TestCatalog() {
  economy::Catalog c;
  c.SetTank("T-50", {12000, 0});
  c.SetTank("SU-76M", {1200, 0});
  c.SetTank("Tiger", {5000, 100});
  c.SetTank("Odd", {1001, 0});
  return c;
}

// Each row starts from its own record, runs one operation and compares the status and both
// balances. 409 stands for a rule that forbids the operation, 404 for a tank the catalog does not
// know, even when the record lists it as owned.
TEST(EconomyRules, PurchaseAndSaleFollowTheTemplatePrices) {
  const economy::Catalog catalog = TestCatalog();
  struct Case {
    const char* what;
    int gold, silver;
    Json owned;
    const char* op;
    const char* tank;
    int status;
    int goldAfter, silverAfter;
  };
  // Two rows worth tracing: Tiger bought with 100 gold and 10 silver leaves 0 gold and the same 10
  // silver, since its silver price of 5000 is not asked for. Odd sold gives 1001 / 2 = 500,
  // rounded down.
  const std::vector<Case> cases = {
      {"silver tank, exact price leaves zero", 0, 1200, Json::array(), "buy", "SU-76M", 200, 0, 0},
      {"silver tank, one short", 0, 1199, Json::array(), "buy", "SU-76M", 409, 0, 1199},
      {"gold tank costs gold only", 100, 10, Json::array(), "buy", "Tiger", 200, 0, 10},
      {"gold tank, rich in silver only", 99, 999999, Json::array(), "buy", "Tiger", 409, 99, 999999},
      {"owned tank is not bought twice", 0, 5000, Json::array({"SU-76M"}), "buy", "SU-76M", 409, 0, 5000},
      {"default tank is owned already", 0, 50000, Json::array(), "buy", "T-50", 409, 0, 50000},
      {"unknown tank", 0, 50000, Json::array(), "buy", "Maus", 404, 0, 50000},
      {"sale refunds silver / 2", 0, 0, Json::array({"Odd"}), "sell", "Odd", 200, 0, 500},
      {"sale of a gold tank refunds its silver / 2", 0, 0, Json::array({"Tiger"}), "sell", "Tiger", 200, 0, 2500},
      {"default tank is not sold", 0, 0, Json::array({"T-50"}), "sell", "T-50", 409, 0, 0},
      {"unowned tank is not sold", 0, 0, Json::array(), "sell", "SU-76M", 409, 0, 0},
      {"unknown tank is not sold", 0, 0, Json::array({"Maus"}), "sell", "Maus", 404, 0, 0},
  };
  for (const Case& c : cases) {
    Json record = RecordWith(c.gold, c.silver, c.owned);
    // The operations edit the record in place, so the copy has to be taken before the call.
    const Json before = record;
    // A row whose op is not "buy" runs as a sale.
    const auto outcome = std::string(c.op) == "buy" ? economy::Purchase(record, catalog, c.tank)
                                                    : economy::Sale(record, catalog, c.tank);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(record["_gold"], c.goldAfter) << c.what;
    EXPECT_EQ(record["_silver"], c.silverAfter) << c.what;
    if (!outcome.ok()) {
      EXPECT_EQ(record, before) << c.what << ": a refusal changes nothing";
    }
  }
}

// A purchase also changes the selection, so the sale that follows removes the selected tank. The
// selection must then move to a tank the player still has, and T-50 is owned without being listed
// in the tanks.
TEST(EconomyRules, BuyingSelectsAndSellingTheSelectedFallsBackToTheFirstDefault) {
  const economy::Catalog catalog = TestCatalog();
  Json record = RecordWith(0, 2000);
  ASSERT_TRUE(economy::Purchase(record, catalog, "SU-76M").ok());
  EXPECT_EQ(record["tanks"], Json::array({"SU-76M"}));
  EXPECT_EQ(record["_selectedTank"], "SU-76M");
  ASSERT_TRUE(economy::Sale(record, catalog, "SU-76M").ok());
  EXPECT_EQ(record["tanks"], Json::array());
  EXPECT_EQ(record["_selectedTank"], "T-50");
  // 2000 - 1200 leaves 800 after the purchase, and the sale returns 1200 / 2 = 600.
  EXPECT_EQ(record["_silver"], 800 + 600);
}

// One record goes through a series of claims, each building on the balances and the maximum left
// by the one before, so the order of the claims matters.
TEST(EconomyRules, HeroStepsAreGrantedOnceWhenTheCupsFirstReachThem) {
  economy::Catalog catalog = TestCatalog();
  // A step holds the cups that reach it, the kind of reward, the amount for gold and silver, and
  // the tank's name for a tank.
  catalog.SetHeroSteps({{10, HeroStep::Reward::Gold, 7, ""},
                        {20, HeroStep::Reward::Silver, 500, ""},
                        {30, HeroStep::Reward::Tank, 0, "SU-76M"},
                        {40, HeroStep::Reward::Tank, 0, "Tiger"}});
  Json record = RecordWith(0, 100);
  // Sets the cups and leaves the maximum alone. The claim itself compares the two to find the new
  // steps and then raises the maximum.
  const auto claim = [&](int cups) {
    record["_cups"] = cups;
    EXPECT_TRUE(economy::ClaimHeroSteps(record, catalog).ok());
  };
  // The steps at 10 and 20 lie below 25: 7 gold, and 100 + 500 = 600 silver.
  claim(25);  // the first two at once, the maximum becomes the cups
  EXPECT_EQ(record["_gold"], 7);
  EXPECT_EQ(record["_silver"], 600);
  EXPECT_EQ(record["_maxCupsCount"], 25);
  // The maximum stays at 25 while the cups drop to 5, so climbing back to 25 passes no new step.
  claim(5);  // losing cups grants nothing again
  claim(25);
  EXPECT_EQ(record["_gold"], 7);
  EXPECT_EQ(record["_silver"], 600);
  EXPECT_EQ(record["_maxCupsCount"], 25);
  // The silver remains 600 although SU-76M has a price of 1200, more than the record holds.
  claim(30);  // a silver tank step costs nothing and selects the tank
  EXPECT_EQ(record["_silver"], 600);
  EXPECT_EQ(record["tanks"], Json::array({"SU-76M"}));
  EXPECT_EQ(record["_selectedTank"], "SU-76M");
  // The step credits Tiger's silver price, 600 + 5000 = 5600, but 7 gold is short of its 100. The
  // claim still succeeds and the maximum still moves to 45.
  claim(45);  // a gold tank short of gold: the silver stays, the tank is not bought
  EXPECT_EQ(record["_silver"], 5600);
  EXPECT_EQ(record["tanks"], Json::array({"SU-76M"}));
  EXPECT_EQ(record["_maxCupsCount"], 45);
}

// An offer is named by its index in silver_exchange. The two offers here have indexes 0 and 1, so
// 2 and -1 are bad input (400), while a valid offer the player cannot pay for is a conflict (409).
TEST(EconomyRules, ExchangeAndAdvertisementFollowTheConfiguration) {
  const Json config = Json::parse(R"({"price": {"silver_exchange": [{"silver": 1000, "gold": 2},
      {"silver": 5000, "gold": 10}], "gold_ads": 10, "gold_registration": 500}})");
  Json record = RecordWith(10, 0);
  EXPECT_EQ(economy::Exchange(record, config, 2).status, 400);
  EXPECT_EQ(economy::Exchange(record, config, -1).status, 400);
  // Offer 1 takes all 10 gold for 5000 silver, which leaves offer 0 short of its 2 gold.
  ASSERT_TRUE(economy::Exchange(record, config, 1).ok());
  EXPECT_EQ(record["_gold"], 0);
  EXPECT_EQ(record["_silver"], 5000);
  EXPECT_EQ(economy::Exchange(record, config, 0).status, 409);
  EXPECT_EQ(record["_silver"], 5000);

  // The last two arguments are the rewards already taken and the limit: with 2 of 3 taken one more
  // is paid, with 3 of 3 the answer is 429 and the gold stays.
  EXPECT_TRUE(economy::AdReward(record, config, 2, 3).ok());
  EXPECT_EQ(record["_gold"], 10);
  EXPECT_EQ(economy::AdReward(record, config, 3, 3).status, 429);
  EXPECT_EQ(record["_gold"], 10);
  EXPECT_EQ(economy::RegistrationGift(config), 500);
  // A configuration without the price gives no gift instead of failing.
  EXPECT_EQ(economy::RegistrationGift(Json::object()), 0);
}

// Adding 100 to INT_MAX - 5 would overflow an int, so the balance stops at INT_MAX. Taking 100
// from 3 stops at 0. Both grants still count as successes; a currency other than gold or silver is
// refused.
TEST(EconomyRules, BalancesSaturateAndNeverGoBelowZero) {
  Json record = RecordWith(INT_MAX - 5, 3);
  ASSERT_TRUE(economy::Grant(record, "gold", 100).ok());
  EXPECT_EQ(record["_gold"], INT_MAX);
  ASSERT_TRUE(economy::Grant(record, "silver", -100).ok());
  EXPECT_EQ(record["_silver"], 0);
  EXPECT_EQ(economy::Grant(record, "cups", 1).status, 400);
}

// Reads the real assets folder, so a change to these prices or to the hero way has to be matched
// here.
TEST(EconomyRules, TheAssetsGivePricesAndSteps) {
  economy::Catalog catalog;
  std::string error;
  ASSERT_TRUE(catalog.Load(DefaultConfigPath().parent_path(), &error)) << error;
  // Asserted, not just expected, because the next lines dereference the pointer.
  ASSERT_NE(catalog.Tank("SU-76M"), nullptr);
  EXPECT_EQ(catalog.Tank("SU-76M")->silver, 15000);
  EXPECT_EQ(catalog.Tank("SU-76M")->gold, 0);
  ASSERT_NE(catalog.Tank("T-50"), nullptr);
  EXPECT_EQ(catalog.Tank("Shield"), nullptr) << "a template without a tank is no tank";
  // The hero way the game shows: its 19 steps, in node order.
  ASSERT_EQ(catalog.HeroSteps().size(), 19u);
  // A step's place in the list is its place on the way: index 0 is the rank at 0 cups, index 1
  // pays 5000 silver at 50 cups.
  EXPECT_EQ(catalog.HeroSteps()[0].count, 0);
  EXPECT_EQ(catalog.HeroSteps()[0].reward, HeroStep::Reward::Rank);
  EXPECT_EQ(catalog.HeroSteps()[1].count, 50);
  EXPECT_EQ(catalog.HeroSteps()[1].reward, HeroStep::Reward::Silver);
  EXPECT_EQ(catalog.HeroSteps()[1].amount, 5000);
  EXPECT_EQ(catalog.HeroSteps()[5].reward, HeroStep::Reward::Tank);
  EXPECT_EQ(catalog.HeroSteps()[5].tank, "SU-76M");
}

// Builds a graph of twelve nodes, three of them usable, with the templates served from a map. An
// unusable node is skipped and noted in leftOut, and does not fail the whole way.
TEST(EconomyRules, TheHeroWayLeavesOutWhatTheGameCannotShow) {
  // The first three templates are good. The others each lack or spoil one thing: no amount, no
  // reward flag, a count that is not whole, a count too big for a 32-bit int, a tank that isTank
  // does not know, no StepController at all.
  const std::map<std::string, std::string> templates = {
      {"S/gold", R"({"components": [{"type": "StepController", "Count": 10, "IsGold": true, "GoldOrSilverCount": 7}]})"},
      {"S/tank", R"({"components": [{"type": "StepController", "Count": 30, "IsTank": true, "Tank": "SU-76M"}]})"},
      {"S/rank", R"({"components": [{"type": "StepController", "Count": 40, "IsRank": true}]})"},
      {"S/noAmount", R"({"components": [{"type": "StepController", "Count": 5, "IsSilver": true}]})"},
      {"S/noFlag", R"({"components": [{"type": "StepController", "Count": 5}]})"},
      {"S/badCount", R"({"components": [{"type": "StepController", "Count": 2.5, "IsRank": true}]})"},
      {"S/bigCount", R"({"components": [{"type": "StepController", "Count": 3000000000, "IsRank": true}]})"},
      {"S/noTank", R"({"components": [{"type": "StepController", "Count": 5, "IsTank": true, "Tank": "Tiger"}]})"},
      {"S/noStep", R"({"components": [{"type": "SpriteRenderer"}]})"},
  };
  // Stands in for reading template files. An empty optional means there is no such template, which
  // is the case for S/missing.
  auto read = [&](const std::string& name) -> std::optional<std::string> {
    const auto it = templates.find(name);
    return it == templates.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  auto isTank = [](const std::string& name) { return name == "SU-76M"; };
  std::string graph = R"({"NodeLinks": [], "DialogNodeData": [)";
  // The second "a" repeats a Guid and the next node has an empty one, so both are left out
  // although S/rank is a good template. The four backslashes become two in the JSON text and one
  // after parsing.
  const char* nodes[][2] = {{"a", "S/gold"}, {"b", "S/noAmount"}, {"c", "S/noFlag"}, {"d", "S/badCount"},
                            {"e", "S/bigCount"}, {"f", "S/noTank"}, {"g", "S/noStep"}, {"h", "S/missing"},
                            {"a", "S/rank"}, {"", "S/rank"}, {"i", "S\\\\tank"}, {"j", "S/rank"}};
  for (const auto& n : nodes)
    graph += std::string(R"({"Guid": ")") + n[0] + R"(", "TankPrefab": ")" + n[1] + R"(", "Position": [0, 0]},)";
  // Each node is written with a comma after it. The last comma is overwritten by the bracket that
  // closes the list, which keeps the text valid JSON.
  graph.back() = ']';
  graph += "}";
  std::string error;
  std::vector<std::string> leftOut;
  const auto steps = economy::Catalog::ParseHeroWay(graph, read, isTank, &error, &leftOut);
  ASSERT_TRUE(steps) << error;
  // The nodes a (first use), i and j remain, in the order of the graph.
  ASSERT_EQ(steps->size(), 3u);
  EXPECT_EQ((*steps)[0].reward, HeroStep::Reward::Gold);
  EXPECT_EQ((*steps)[0].amount, 7);
  EXPECT_EQ((*steps)[1].tank, "SU-76M") << "a backslash in a template path is a slash";
  EXPECT_EQ((*steps)[2].reward, HeroStep::Reward::Rank);
  EXPECT_EQ((*steps)[2].count, 40);
  // Nodes b to h are seven, and the repeated and the empty Guid make nine.
  EXPECT_EQ(leftOut.size(), 9u);

  // A graph that is no object, or one with an empty node list, fails as a whole. The list of
  // left-out nodes is optional and may be null.
  EXPECT_FALSE(economy::Catalog::ParseHeroWay("[]", read, isTank, &error, nullptr));
  EXPECT_FALSE(economy::Catalog::ParseHeroWay(R"({"DialogNodeData": []})", read, isTank, &error, nullptr));
}

// ---- the operations of the service ----

class EconomyServiceTest : public AccountServiceTest {
 protected:
  // The body is sent as JSON with the player's session token. Tests that need a malformed body
  // call Send on the client instead.
  Answer Op(const std::string& name, const std::string& op, const Json& body, const std::string& token) {
    return client_->Post("/v1/users/" + Client::Escape(name) + "/" + op, body, token);
  }
  Answer Grant(const std::string& name, const char* currency, int amount) {
    return client_->Post("/v1/admin/users/" + Client::Escape(name) + "/grant",
                         Json{{"currency", currency}, {"amount", amount}}, ADMIN_TOKEN);
  }
  Json Record(const std::string& name, const std::string& token) {
    return client_->Get("/v1/users/" + Client::Escape(name), token).body;
  }
  // Stops the service and sets a member of a stored record in the database itself, as a
  // battle payout would, then starts the service again. Returns the new session token.
  std::string SetStored(const std::string& name, const std::string& member, int value) {
    // The service is stopped first so that it does not have the database open while the record is
    // changed behind its back.
    server_.reset();
    if (StoreBackend() == Backend::Sqlite) {
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open((dir_.Path() / "accounts.db").c_str(), &db), SQLITE_OK);
      // The name and the member are pasted into the SQL text and the JSON path, so callers must
      // pass plain words without quotes.
      const std::string sql = "UPDATE documents SET value = json_set(value, '$." + member + "', " +
                              std::to_string(value) + ") WHERE path = 'users/" + name + "'";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else {
      // The record's text is edited as JSON so that its member order stays as stored.
      pqxx::connection c(database_);
      pqxx::work tx(c);
      const std::string path = "users/" + name;
      // exec_params1 throws unless exactly one row comes back, so a misspelt name fails here and
      // does not pass as an update of nothing.
      const pqxx::row row = tx.exec_params1("SELECT value FROM documents WHERE path = $1", path);
      Json record = Json::parse(row[0].as<std::string>());
      // Json is the ordered kind: assigning to a member that exists keeps its place, and a new one
      // goes to the end.
      record[member] = value;
      tx.exec_params0("UPDATE documents SET value = $2 WHERE path = $1", path, record.dump());
      // Without the commit the transaction would be rolled back when tx is destroyed.
      tx.commit();
    }
    // This also makes a new client, since the restarted service may listen on another port. The
    // login works for accounts made with NewAccount's default password.
    StartWith(Options());
    return client_->Login(name, "secret-pw").body.value("token", std::string());
  }
};

// Each TEST_P below runs once for each store. The PostgreSQL runs are skipped when no cluster can
// be had.
INSTANTIATE_TEST_SUITE_P(Stores, EconomyServiceTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST_P(EconomyServiceTest, SignUpGivesTheRegistrationGiftOnce) {
  const Answer signup = client_->Signup("gift", "secret-pw");
  ASSERT_EQ(signup.status, 201);
  EXPECT_EQ(signup.body["user"]["_gold"], 500);
  const Answer login = client_->Login("gift", "secret-pw");
  EXPECT_EQ(login.body["user"]["_gold"], 500) << "a login gives nothing more";
}

// The client sends its whole record back, but a part of it belongs to the service. The test
// changes members of both kinds in one write and checks which of them take effect.
TEST_P(EconomyServiceTest, AClientWriteKeepsBalancesCupsAndTanks) {
  const std::string token = NewAccount("putter");
  Json record = Record("putter", token);
  // The record as the service gave it, against which the kept members are compared after the
  // write.
  const Json stored = record;
  record["_gold"] = 999999;
  record["_silver"] = 123456;
  record["_cups"] = 5000;
  record["_maxCupsCount"] = 5000;
  record["tanks"] = Json::array({"SU-76M"});
  record["_selectedTank"] = "SU-76M";  // not owned: the stored selection stays
  record["chatOn"] = true;
  record["isSecondControl"] = true;
  record["lastConnection"] = "2031-02-03";
  const Answer put = client_->Put("/v1/users/putter", record, token);
  ASSERT_EQ(put.status, 200) << put.raw;
  for (const char* kept : {"_gold", "_silver", "_cups", "_maxCupsCount", "tanks", "_selectedTank"}) {
    EXPECT_EQ(put.body[kept], stored[kept]) << kept;
  }
  EXPECT_EQ(put.body["chatOn"], true);
  EXPECT_EQ(put.body["isSecondControl"], true);
  EXPECT_EQ(put.body["lastConnection"], "2031-02-03");
  EXPECT_EQ(Record("putter", token), put.body) << "the answer is the stored record";

  // A write that leaves the balances out does not erase them either.
  const Json sparse = Json{{"name", "putter"}, {"_selectedTank", "M24"}, {"chatOn", false}};
  const Answer second = client_->Put("/v1/users/putter", sparse, token);
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.body["_gold"], 500);
  EXPECT_EQ(second.body["_selectedTank"], "M24") << "a default tank may be selected";
  std::vector<std::string> names;
  for (const auto& item : second.body.items()) names.push_back(item.key());
  // The members the service owns are put back even though they were not sent. isSecondControl and
  // lastConnection, set by the first write, are gone: apart from the service's own members a write
  // replaces the record and does not merge into it.
  EXPECT_EQ(names, (std::vector<std::string>{"_gold", "_silver", "_cups", "_maxCupsCount", "name",
                                             "_selectedTank", "chatOn", "tanks"}));
}

// Spends the gift, runs the refused requests against that poor record, then makes one purchase and
// one sale and reads the log of it all. The count of operations at the end depends on every
// successful step before it.
TEST_P(EconomyServiceTest, OperationsAnswerWithTheRecordAndRefuseBadInput) {
  const std::string token = NewAccount("buyer");
  const std::string other = NewAccount("other");
  ASSERT_EQ(Grant("buyer", "silver", 15000).status, 200);
  const Json before = Record("buyer", token);

  struct Case {
    const char* op;
    std::string body;
    std::string token;
    int status;
  };
  // The rows cover an unknown or already owned tank, wrong types, broken JSON, another player's
  // token and no token. The very long offer number does not fit a 64-bit integer and must be
  // refused, not cut down to some valid index.
  const std::vector<Case> refused = {
      {"purchase", R"({"tank": "Maus"})", token, 404},
      {"purchase", R"({"tank": "T-50"})", token, 409},
      {"purchase", R"({"tank": 5})", token, 400},
      {"purchase", R"({})", token, 400},
      {"purchase", "not json", token, 400},
      {"purchase", R"({"tank": "SU-76M"})", other, 403},
      {"purchase", R"({"tank": "SU-76M"})", "", 401},
      {"sale", R"({"tank": "SU-76M"})", token, 409},
      {"sale", R"({"tank": "M24"})", token, 409},
      {"sale", R"({"tank": "Maus"})", token, 404},
      {"exchange", R"({"offer": 4})", token, 400},
      {"exchange", R"({"offer": -1})", token, 400},
      {"exchange", R"({"offer": "0"})", token, 400},
      {"exchange", R"({"offer": 99999999999999999999})", token, 400},
      {"exchange", R"({"offer": 3})", token, 409},  // 25 gold, and none is left
  };
  // The gift is 500 gold; spend it first so that offer 3 (25 gold) is short.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(Op("buyer", "exchange", Json{{"offer", 2}}, token).status, 200);
  const Json poor = Record("buyer", token);
  EXPECT_EQ(poor["_gold"], 0);
  EXPECT_EQ(poor["_silver"], before["_silver"].get<int>() + 50 * 5000);
  // The silver is ample at this point, so the purchase refusals come from the tank, the body or
  // the token and not from the balance.
  for (const Case& c : refused) {
    const Answer a = client_->Send("POST", std::string("/v1/users/buyer/") + c.op, c.body, c.token);
    EXPECT_EQ(a.status, c.status) << c.op << " " << c.body;
    // A refusal still answers with a JSON object that carries an error text.
    EXPECT_TRUE(a.body.is_object() && a.body["error"].is_string()) << a.raw;
  }
  EXPECT_EQ(Record("buyer", token), poor) << "refusals change nothing";

  const Answer bought = Op("buyer", "purchase", Json{{"tank", "SU-76M"}}, token);
  ASSERT_EQ(bought.status, 200) << bought.raw;
  // The operation's answer must equal what a later read returns, so that a client can take it as
  // its new record.
  EXPECT_EQ(bought.body, Record("buyer", token));
  EXPECT_EQ(bought.body["_silver"], poor["_silver"].get<int>() - 15000);
  EXPECT_EQ(bought.body["tanks"], Json::array({"SU-76M"}));
  EXPECT_EQ(bought.body["password"], "");
  EXPECT_EQ(Op("buyer", "purchase", Json{{"tank", "SU-76M"}}, token).status, 409);
  const Answer sold = Op("buyer", "sale", Json{{"tank", "SU-76M"}}, token);
  ASSERT_EQ(sold.status, 200);
  // Half of the price of 15000 comes back.
  EXPECT_EQ(sold.body["_silver"], bought.body["_silver"].get<int>() + 7500);
  EXPECT_EQ(sold.body["_selectedTank"], "T-50");

  // Every change is in the operations table, newest first.
  const Answer ops = client_->Get("/v1/admin/users/buyer/operations", ADMIN_TOKEN);
  ASSERT_EQ(ops.status, 200);
  // One grant, fifty exchanges, one purchase and one sale make 53. The refused requests are not
  // among them.
  ASSERT_EQ(ops.body["operations"].size(), 53u);
  EXPECT_EQ(ops.body["operations"][0]["kind"], "sale");
  EXPECT_EQ(ops.body["operations"][0]["detail"]["silver"], 7500);
  EXPECT_EQ(ops.body["operations"][1]["kind"], "purchase");
  EXPECT_EQ(ops.body["operations"][52]["kind"], "grant");
  // A player's session token does not open an admin route, not even for the player's own
  // operations.
  EXPECT_EQ(client_->Get("/v1/admin/users/buyer/operations", token).status, 401);
}

// Two clients ask for the same tank at nearly the same moment. If the check and the change were
// not one step in the store, both could read the old balance and both succeed.
TEST_P(EconomyServiceTest, TwoRacingPurchasesWithSilverForOneGiveOneTank) {
  // One round may happen to run the requests one after the other, so the race is repeated, each
  // time with a fresh account.
  constexpr int ROUNDS = 5;
  for (int round = 0; round < ROUNDS; ++round) {
    const std::string name = "racer" + std::to_string(round);
    const std::string token = NewAccount(name);
    // 29999 silver pays for one tank at 15000 and is one short of two. Whichever request wins,
    // 14999 is left.
    ASSERT_EQ(Grant(name, "silver", 15000 + 14999).status, 200);
    // Holds the threads back until both have been created, so that the requests start close
    // together.
    std::atomic<bool> go{false};
    int statuses[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        // Each thread has its own connection, and writes its own element of statuses, which is
        // read after the join.
        Client own(server_->Port());
        while (!go) std::this_thread::yield();
        statuses[i] = own.Post("/v1/users/" + name + "/purchase", Json{{"tank", "SU-76M"}}, token).status;
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    // Adds the two comparisons as 0 or 1. The test does not care which thread wins.
    EXPECT_EQ((statuses[0] == 200) + (statuses[1] == 200), 1) << statuses[0] << " " << statuses[1];
    const Json record = Record(name, token);
    EXPECT_EQ(record["_silver"], 14999);
    EXPECT_EQ(record["tanks"], Json::array({"SU-76M"}));
  }
}

// Claims at 0 cups, then twice at 320, with the cups written straight into the store. The claim's
// body is empty: the cups come from the stored record and not from the client.
TEST_P(EconomyServiceTest, HeroStepsPayOnceFromTheStoredCups) {
  std::string token = NewAccount("hero");
  Answer claim = Op("hero", "hero-steps", Json::object(), token);
  ASSERT_EQ(claim.status, 200);
  EXPECT_EQ(claim.body["_gold"], 500) << "no cups, no steps";

  // Steps of the hero way past the rank at 0: 5000 silver at 50, ranks at 100 and 300, 50 gold at 200.
  token = SetStored("hero", "_cups", 320);
  claim = Op("hero", "hero-steps", Json::object(), token);
  ASSERT_EQ(claim.status, 200) << claim.raw;
  // 500 from sign-up and 50 from the step at 200 cups.
  EXPECT_EQ(claim.body["_gold"], 550);
  EXPECT_EQ(claim.body["_silver"], 5000);
  EXPECT_EQ(claim.body["_maxCupsCount"], 320);
  claim = Op("hero", "hero-steps", Json::object(), token);
  EXPECT_EQ(claim.body["_gold"], 550) << "granted once";
  EXPECT_EQ(claim.body["_silver"], 5000);
  // Only the claim that granted something is an operation.
  const Answer ops = client_->Get("/v1/admin/users/hero/operations", ADMIN_TOKEN);
  ASSERT_EQ(ops.body["operations"].size(), 1u);
  // The steps at 50, 100, 200 and 300. The rank at 0 is not among them, as a new record starts
  // there.
  EXPECT_EQ(ops.body["operations"][0]["detail"]["granted"].size(), 4u);
}

// The limit is lowered to 3 to reach it quickly. Each reward adds 10 gold to the 500 of the gift,
// so the refused fourth leaves 530.
TEST_P(EconomyServiceTest, AdvertisementRewardsStopAtTheDailyLimit) {
  AccountServerOptions options = Options();
  options.adRewardsPerDay = 3;
  StartWith(options);
  const std::string token = NewAccount("viewer");
  for (int i = 1; i <= 3; ++i) {
    const Answer a = Op("viewer", "ad-reward", Json::object(), token);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body["_gold"], 500 + 10 * i);
  }
  EXPECT_EQ(Op("viewer", "ad-reward", Json::object(), token).status, 429);
  EXPECT_EQ(Record("viewer", token)["_gold"], 530);
}

// A player's own report of its battle is paid only by the service a game runs for its one
// player; there it pays within the limits (silver capped, the configured cups, one battle at a
// time). The room service's payout uses the same rule.
TEST_P(EconomyServiceTest, BattleResultsArePaidOnlyByTheServiceThatTakesThemAndWithinLimits) {
  // This account is made on the default service, which refuses the report with 403 and pays
  // nothing.
  const std::string shared = NewAccount("shared");
  EXPECT_EQ(Op("shared", "battle-result", Json{{"silver", 500}, {"won", true}}, shared).status, 403);
  EXPECT_EQ(Record("shared", shared)["_silver"], 0);

  // Starts a second service on the same database with reports allowed, so the account above still
  // exists there.
  AccountServerOptions own = Options();
  own.acceptClientBattleResults = true;
  StartWith(own);
  // The configuration is written back whole, so it is read first and just the three values under
  // test are changed.
  Json config = client_->Get("/v1/config").body;
  config["winCupsCount"] = 30;
  config["loseCupsCount"] = -10;
  config["maxSilverPerBattle"] = 1000;
  ASSERT_EQ(client_->Put("/v1/admin/config", config, ADMIN_TOKEN).status, 200);
  const std::string token = NewAccount("player");
  // A negative silver or a missing result is refused as bad input. These refusals do not count as
  // battles, or the good report right after them would be turned away as too soon.
  EXPECT_EQ(Op("player", "battle-result", Json{{"silver", -1}, {"won", true}}, token).status, 400);
  EXPECT_EQ(Op("player", "battle-result", Json{{"silver", 5}}, token).status, 400);
  const Answer paid = Op("player", "battle-result", Json{{"silver", 1000000}, {"won", true}}, token);
  ASSERT_EQ(paid.status, 200) << paid.raw;
  // 1000000 is cut to maxSilverPerBattle, and the victory adds winCupsCount.
  EXPECT_EQ(paid.body["_silver"], 1000) << "capped";
  EXPECT_EQ(paid.body["_cups"], 30);
  EXPECT_EQ(Op("player", "battle-result", Json{{"silver", 100}, {"won", false}}, token).status, 429)
      << "a second battle a moment later";
  EXPECT_EQ(Record("player", token)["_cups"], 30);
  // A draw: the silver of its hits and no cups, neither the victory's nor the defeat's; a draw
  // that is also a victory is no report.
  const std::string drawn = NewAccount("drawn");
  EXPECT_EQ(Op("drawn", "battle-result", Json{{"silver", 5}, {"won", true}, {"draw", true}}, drawn).status, 400);
  // draw must be a boolean when it is given; a text is refused.
  EXPECT_EQ(Op("drawn", "battle-result", Json{{"silver", 5}, {"won", false}, {"draw", "yes"}}, drawn).status, 400);
  const Answer level = Op("drawn", "battle-result", Json{{"silver", 70}, {"won", false}, {"draw", true}}, drawn);
  ASSERT_EQ(level.status, 200) << level.raw;
  EXPECT_EQ(level.body["_silver"], 70);
  EXPECT_EQ(level.body["_cups"], 0);
  EXPECT_EQ(Op("shared", "battle-result", Json{{"silver", 100}, {"won", true}}, token).status, 403)
      << "another player's record";
}


// An account's battles are paid up to the day's limit, counted by the UTC day in the store:
// past it a battle is refused for good (403, no later try would be paid), another account's
// day is its own, a restart forgets nothing, and the next UTC day pays again, even a minute
// later. A refused battle is no paid battle of the new day.
TEST_P(EconomyServiceTest, BattlesPastTheDaysLimitArePaidAgainOnlyOnTheNextUtcDay) {
  constexpr std::int64_t MINUTE = 60 * 1000, DAY = 24 * 60 * MINUTE;
  // A whole number of days since the epoch is a midnight in UTC.
  const std::int64_t midnight = 20000 * DAY;  // a UTC midnight
  // Shared between the test and the clock held in the options, so both service instances read the
  // same time and the test can move it.
  auto now = std::make_shared<std::atomic<std::int64_t>>(midnight - 4 * MINUTE);
  AccountServerOptions options = Options();
  options.battlesPaidPerDay = 3;
  options.clock = [now] { return now->load(); };
  StartWith(options);
  const std::string fighter = NewAccount("fighter");
  const std::string neighbour = NewAccount("neighbour");
  // Battles half a minute apart, each past the one-battle-a-moment rule.
  auto battle = [&](const char* name) {
    // Calls the service directly, not over HTTP. The clock then moves on by half a minute after a
    // refusal as well.
    const int status = server_->PayBattle(name, 100, protocol::BattleOutcome::Won);
    *now += MINUTE / 2;
    return status;
  };
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(battle("fighter"), 200) << "battle " << i;
  EXPECT_EQ(battle("fighter"), 403) << "the fourth battle of the day";
  EXPECT_EQ(battle("neighbour"), 200);
  StartWith(options);
  // Six battles so far have moved the clock from four minutes to one minute before midnight, which
  // the next check confirms: the day has not changed yet.
  EXPECT_EQ(battle("fighter"), 403) << "after a restart";
  ASSERT_LT(now->load(), midnight);
  // Three paid battles of 100 silver each. The token from before the restart is still accepted.
  EXPECT_EQ(Record("fighter", fighter)["_silver"], 300);

  // Jumps to the first moment of the new day, from which the count starts again at zero.
  now->store(midnight);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(battle("fighter"), 200) << "the new day's battle " << i;
  EXPECT_EQ(battle("fighter"), 403) << "the new day's fourth battle";
  const Answer ops = client_->Get("/v1/admin/users/fighter/operations", ADMIN_TOKEN);
  // Three paid battles on each day. The three refused ones have left no entry.
  EXPECT_EQ(ops.body["operations"].size(), 6u) << "only paid battles are operations";
  EXPECT_EQ(Record("neighbour", neighbour)["_silver"], 100);
}

}  // namespace
}  // namespace accounts::testing
