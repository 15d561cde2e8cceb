// The PostgreSQL store serves sessions and records from memory, and a change made anywhere (by
// another service, by an operator's SQL, while its change feed was cut off) still reaches it.
#include <functional>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "server/accounts/PostgresStore.h"
#include "server/metrics/Metrics.h"
#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* PATH = "users/anna";
constexpr const char* TOKEN = "token-hash-of-anna";

class PostgresMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    cluster_ = PostgresTestCluster::Shared(&why);
    if (!cluster_) GTEST_SKIP() << why;
    database_ = cluster_->NewDatabase();
    PostgresSettings settings;
    settings.retryMinMs = 0;  // a lost feed listens again at once: the test needs no clock
    settings.retryMaxMs = 0;
    for (auto* store : {&here_, &there_}) {
      *store = std::make_unique<PostgresStore>(settings);
      std::string error;
      ASSERT_TRUE((*store)->Open(database_, &error)) << error;
    }
    ASSERT_TRUE(here_->CreateAccount("anna", Record(0), "hash", TOKEN, 1));
  }
  void TearDown() override {
    here_.reset();
    there_.reset();
    if (cluster_ && !database_.empty()) cluster_->DropDatabase(database_);
  }

  static std::string Record(int silver) { return "{\"name\":\"anna\",\"silver\":" + std::to_string(silver) + "}"; }

  // What `here_` serves for anna's session and record, after both stores settled.
  std::pair<std::optional<std::string>, std::optional<std::string>> SeenHere() {
    EXPECT_TRUE(there_->SettleChanges(10s));
    EXPECT_TRUE(here_->SettleChanges(10s));
    return here_->SessionAndGet(TOKEN, PATH);
  }

  // SQL on a connection of its own, as an operator's tool would run it.
  void Sql(const std::string& statement) {
    pqxx::connection c(database_);
    pqxx::nontransaction tx(c);
    tx.exec(statement);
  }

  PostgresTestCluster* cluster_ = nullptr;
  std::string database_;
  std::unique_ptr<PostgresStore> here_, there_;
};

TEST_F(PostgresMemoryTest, EveryKindOfChangeElsewhereReachesTheMemoryOfTheOther) {
  // A change that nobody announces (triggers off, as a replica applies rows) stays unseen: the
  // record really is served from memory, so the cases below show the announcements at work.
  ASSERT_EQ(SeenHere().second, Record(0));
  Sql("SET session_replication_role = replica; UPDATE documents SET value = '" + Record(1) +
      "' WHERE path = 'users/anna'");
  EXPECT_EQ(SeenHere().second, Record(0));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> record;
  };
  const std::vector<Case> cases = {
      {"a save on the other service",
       [&] { there_->Modify(PATH, [](const std::optional<std::string>&) { return Record(2); }); }, Record(2)},
      {"a purchase on the other service",
       [&] {
         there_->ModifyLogged(PATH, [](const std::optional<std::string>&, const AccountStore::OperationCount&,
                                       AccountStore::Operation* operation) -> std::optional<std::string> {
           *operation = {1, "anna", "purchase", "{}"};
           return Record(3);
         });
       },
       Record(3)},
      {"an operator's SQL", [&] { Sql("UPDATE documents SET value = '" + Record(4) + "' WHERE path = 'users/anna'"); },
       Record(4)},
      {"a write over the record on the other service", [&] { there_->Put(PATH, Record(5)); }, Record(5)},
      {"the record removed on the other service", [&] { there_->Remove(PATH); }, std::nullopt},
  };
  for (const Case& c : cases) {
    here_->SessionAndGet(TOKEN, PATH);  // into memory
    here_->SessionAndGet(TOKEN, PATH);
    c.change();
    const auto seen = SeenHere();
    EXPECT_EQ(seen.first, "anna") << c.what;
    EXPECT_EQ(seen.second, c.record) << c.what;
  }
}

TEST_F(PostgresMemoryTest, ASessionEndedElsewhereOpensNothingHere) {
  ASSERT_EQ(SeenHere().first, "anna");
  ASSERT_EQ(here_->SessionName(TOKEN), "anna");
  EXPECT_TRUE(there_->RemoveSession(TOKEN));
  EXPECT_EQ(SeenHere().first, std::nullopt);
  EXPECT_EQ(here_->SessionName(TOKEN), std::nullopt);
}

TEST_F(PostgresMemoryTest, WhatChangedWhileTheFeedWasCutOffIsNotServedFromMemory) {
  ASSERT_EQ(SeenHere().second, Record(0));
  // Only `here_` listens in this database now: ending every listening backend cuts its feed.
  there_.reset();
  Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
      "AND query LIKE 'LISTEN%' AND pid <> pg_backend_pid()");
  Sql("UPDATE documents SET value = '" + Record(7) + "' WHERE path = 'users/anna'");
  ASSERT_TRUE(here_->SettleChanges(10s));
  EXPECT_EQ(here_->SessionAndGet(TOKEN, PATH).second, Record(7));
}

TEST_F(PostgresMemoryTest, ChangesHereAreSeenHereAtOnce) {
  metrics::Counter hits, misses;
  here_->MeasureMemory(&hits, &misses);
  ASSERT_TRUE(here_->SettleChanges(10s));  // listening: what is read now stays in memory
  ASSERT_EQ(here_->SessionAndGet(TOKEN, PATH).second, Record(0));
  ASSERT_EQ(here_->SessionAndGet(TOKEN, PATH).second, Record(0));
  EXPECT_EQ(misses.Value(), 1u);
  EXPECT_EQ(hits.Value(), 1u);
  here_->Modify(PATH, [](const std::optional<std::string>&) { return Record(8); });
  EXPECT_EQ(here_->SessionAndGet(TOKEN, PATH).second, Record(8));
  here_->Put(PATH, Record(9));
  EXPECT_EQ(here_->SessionAndGet(TOKEN, PATH).second, Record(9));
  EXPECT_TRUE(here_->RemoveSession(TOKEN));
  EXPECT_EQ(here_->SessionAndGet(TOKEN, PATH).first, std::nullopt);
}

}  // namespace
}  // namespace accounts::testing
