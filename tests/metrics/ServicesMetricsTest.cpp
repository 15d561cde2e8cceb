// /metrics on the real services on loopback, as tanks-server runs them (the relay's figures
// on the accounts port): a scrape parses, operations move the figures they should, no name a
// player or client chose appears in it, and the services log one key=value event a line.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "MetricsText.h"
#include "server/accounts/AccountServer.h"
#include "server/rooms/RoomServer.h"
#include "tests/accounts/AccountTestServer.h"
#include "tests/rooms/TestClient.h"

namespace {

using namespace accounts::testing;
using metrics_test::Parse;
using metrics_test::Scrape;
using protocol::Receivers;

// Runs a relay and an accounts service per test and gathers the log lines of both in one list.
// Tests scrape before and after some operations and compare the difference, so a figure's starting
// value doesn't matter.
class ServicesMetrics : public ::testing::Test {
 protected:
  // The relay comes first because the accounts service's scrape calls into rooms_.
  void SetUp() override {
    rooms::RoomServerOptions roomOptions;
    roomOptions.log = [this](const std::string& line) { Keep(line); };
    rooms_ = std::make_unique<rooms::RoomServer>(roomOptions);
    std::string error;
    ASSERT_TRUE(rooms_->Start(&error)) << error;
    rooms_->RunInThread();
    StartAccounts(FastOptions(dir_.Path()));
  }
  // The accounts service as tanks-server wires it: the relay's figures on its scrape.
  void StartAccounts(accounts::AccountServerOptions options) {
    // The running instance is destroyed before its successor is built, since tests call this again
    // with options for the same directory. The client is then rebuilt with the port that the new
    // instance reports.
    accounts_.reset();
    options.log = [this](const std::string& line) { Keep(line); };
    options.extraMetrics = [this] { return rooms_->MetricsText(); };
    accounts_ = std::make_unique<accounts::AccountServer>(options);
    std::string error;
    ASSERT_TRUE(accounts_->Start(&error)) << error;
    client_ = std::make_unique<Client>(accounts_->Port());
  }
  // Accounts goes before the relay because its extraMetrics callback reads rooms_. The relay is
  // stopped here, not left to the destructor: linesMutex_ and lines_ are declared after rooms_ and
  // so are destroyed before it, and a log call arriving then would touch dead members.
  void TearDown() override {
    players_.clear();
    accounts_.reset();
    if (rooms_) rooms_->Stop();
  }

  // Fetches /metrics, keeps the raw body in lastText_ and returns the parsed form. With no answer
  // it returns a scrape whose errors hold "no answer", which a caller sees only by checking
  // errors. The checks are EXPECT because gtest's ASSERT macros can't be used in a function that
  // returns a value.
  Scrape ScrapeNow() {
    httplib::Client http("127.0.0.1", accounts_->Port());
    // Binds the client's source address, so a test can scrape from another loopback address than
    // the one its other requests use.
    http.set_interface(scrapeFrom_);
    auto result = http.Get("/metrics");
    Scrape scrape;
    if (!result) {
      scrape.errors.push_back("no answer");
      return scrape;
    }
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    lastText_ = result->body;
    scrape = Parse(result->body);
    EXPECT_TRUE(scrape.errors.empty()) << scrape.errors.front() << "\n" << result->body;
    return scrape;
  }

  // Joins a new client to the relay under the given nick. The clients are held by pointer so that
  // the returned reference stays valid when players_ grows; it ends at TearDown.
  rooms_test::TestClient& Player(const std::string& nick) {
    players_.push_back(std::make_unique<rooms_test::TestClient>());
    EXPECT_TRUE(players_.back()->Join(rooms_->Port(), nick)) << nick;
    return *players_.back();
  }

  // Both services log through this, and the relay runs in a thread of its own, hence the lock.
  void Keep(const std::string& line) {
    std::lock_guard lock(linesMutex_);
    lines_.push_back(line);
  }
  // Returns a copy taken under the lock, so a test can walk it while the services go on logging.
  std::vector<std::string> Lines() {
    std::lock_guard lock(linesMutex_);
    return lines_;
  }

  // Declared first and therefore destroyed last, after the services that were given its path.
  TempDir dir_;
  std::unique_ptr<rooms::RoomServer> rooms_;
  std::unique_ptr<accounts::AccountServer> accounts_;
  std::unique_ptr<Client> client_;
  std::vector<std::unique_ptr<rooms_test::TestClient>> players_;
  std::string lastText_;
  std::string scrapeFrom_ = "127.0.0.1";
  std::mutex linesMutex_;
  std::vector<std::string> lines_;
};

TEST_F(ServicesMetrics, OperationsMoveTheirFiguresAndNoNameShowsInTheScrape) {
  const Scrape before = ScrapeNow();
  ASSERT_TRUE(before.errors.empty());
  // Present at zero before anything happened, so that a rate is defined from the start.
  EXPECT_EQ(before.Value("tanks_accounts_logins_refused_total", {{"reason", "wrong_credentials"}}), 0);
  // Comparing with 0 also proves that the series is present, because Value gives NaN for an absent
  // one.
  EXPECT_EQ(before.Value("tanks_rooms_rooms"), 0);

  // Accounts: a sign-up, a save, two refused logins, an accepted one, an unknown path.
  const Answer signup = client_->Signup("olga_m", "secret-pw-1");
  ASSERT_EQ(signup.status, 201) << signup.raw;
  const std::string token = signup.body.value("token", "");
  // The record is read so that the PUT below can send back a body the service itself produced.
  const Answer record = client_->Get("/v1/users/olga_m", token);
  ASSERT_EQ(record.status, 200);
  EXPECT_EQ(client_->Put("/v1/users/olga_m", record.body, token).status, 200);
  EXPECT_EQ(client_->Login("olga_m", "wrong-pw-2").status, 401);
  // An unknown account gets the same 401 as a wrong password, and both count under
  // wrong_credentials, which is why that figure moves by 2.
  EXPECT_EQ(client_->Login("nobody_x", "wrong-pw-3").status, 401);
  EXPECT_EQ(client_->Login("olga_m", "secret-pw-1").status, 200);
  EXPECT_EQ(client_->Get("/v1/nothing/olga_m").status, 404);

  // Rooms: two players meet in a room and one raises an event; a malformed message is dropped.
  rooms_test::TestClient& anna = Player("anna_k");
  rooms_test::TestClient& ivan = Player("ivan_p");
  anna.Send(protocol::JoinOrCreateRoom{"duel two", 4, true, true, {}, {}});
  // The room must exist before the second player joins it by name, so the first join is awaited.
  ASSERT_TRUE(anna.WaitFor<protocol::JoinedRoom>());
  ivan.Send(protocol::JoinRoom{"duel two"});
  ASSERT_TRUE(ivan.WaitFor<protocol::JoinedRoom>());
  anna.Send(protocol::RaiseEvent{42, Receivers::Others, protocol::Value(int64_t{7})});
  // Waiting for the event on the other client ensures that it was delivered before the scrape
  // looks at the delivery figures.
  ASSERT_TRUE(ivan.WaitFor<protocol::EventReceived>([](const protocol::EventReceived& e) { return e.code == 42; }));
  ivan.SendRaw({0xff, 0x01, 0x02});
  ASSERT_TRUE(ivan.Fence());  // the ping is answered after the malformed message was handled

  // This also replaces lastText_, which the search for names below reads, so no other scrape may
  // come between them.
  const Scrape after = ScrapeNow();
  ASSERT_TRUE(after.errors.empty());
  // Sums over the series that carry the given labels, so a case may leave some out. A series that
  // first appears after the operations counts as 0 before, where Value would give NaN and spoil
  // the difference.
  auto moved = [&](const std::string& name, std::map<std::string, std::string> labels = {}) {
    return after.Sum(name, labels) - before.Sum(name, labels);
  };
  // The login duration count is 3 because refused logins are timed too: two refused and one
  // accepted. /metrics moves by 1 whether or not a scrape counts itself, as one request separates
  // the two renderings. The dropped messages are checked with and without the reason, so a drop
  // counted under another reason would show.
  const std::vector<std::tuple<std::string, std::map<std::string, std::string>, double>> exact = {
      {"tanks_accounts_signups_total", {}, 1},
      {"tanks_accounts_logins_total", {}, 1},
      {"tanks_accounts_logins_refused_total", {{"reason", "wrong_credentials"}}, 2},
      {"tanks_accounts_saves_total", {{"kind", "save_user"}}, 1},
      {"tanks_accounts_http_requests_total", {{"method", "POST"}, {"route", "/v1/signup"}, {"code", "201"}}, 1},
      {"tanks_accounts_http_requests_total", {{"method", "POST"}, {"route", "/v1/login"}, {"code", "401"}}, 2},
      {"tanks_accounts_http_requests_total", {{"method", "PUT"}, {"route", "/v1/users/{name}"}, {"code", "200"}}, 1},
      {"tanks_accounts_http_requests_total", {{"route", "unmatched"}, {"code", "404"}}, 1},
      {"tanks_accounts_http_requests_total", {{"route", "/metrics"}, {"code", "200"}}, 1},
      {"tanks_accounts_operation_duration_seconds_count", {{"operation", "login"}}, 3},
      {"tanks_rooms_rooms_created_total", {}, 1},
      {"tanks_rooms_connections_total", {}, 2},
      {"tanks_rooms_dropped_messages_total", {{"reason", "malformed"}}, 1},
      {"tanks_rooms_dropped_messages_total", {}, 1},
  };
  for (const auto& [name, labels, delta] : exact)
    EXPECT_EQ(moved(name, labels), delta) << name << " " << metrics_test::Scrape::Key(name, labels);
  // Gauges are compared as they stand: one room, with both players still in it.
  EXPECT_EQ(after.Value("tanks_rooms_rooms"), 1);
  EXPECT_EQ(after.Value("tanks_rooms_players"), 2);
  // These are only required to grow, since their amounts depend on message sizes and on traffic
  // such as the ping of Fence.
  for (const char* grows :
       {"tanks_rooms_messages_received_total", "tanks_rooms_messages_delivered_total", "tanks_rooms_received_bytes_total",
        "tanks_rooms_delivered_bytes_total", "tanks_rooms_udp_received_bytes_total", "tanks_rooms_udp_sent_bytes_total",
        "tanks_rooms_message_handling_seconds_count"})
    EXPECT_GT(moved(grows), 0) << grows;
  EXPECT_GT(moved("tanks_accounts_database_duration_seconds_count", {{"kind", "write"}}), 0);
  // The record read after the sign-up (and the save's read) come from the service's memory.
  EXPECT_GT(moved("tanks_accounts_memory_reads_total", {{"result", "hit"}}), 0);
  // Bounded labels only: no user, room or nick name, no password or token.
  for (const std::string& secret : std::vector<std::string>{"olga_m", "nobody_x", "anna_k", "ivan_p", "duel", "secret-pw", token})
    EXPECT_EQ(lastText_.find(secret), std::string::npos) << secret;

  // The relay's gauges follow the players out and the room closing.
  for (rooms_test::TestClient* p : {&ivan, &anna}) {
    // Each departure is confirmed before the next step. Once the second player is out the room is
    // empty, and the scrape below expects it to be gone and counted as closed once.
    p->Send(protocol::LeaveRoom{});
    ASSERT_TRUE(p->WaitFor<protocol::LeftRoom>());
  }
  const Scrape left = ScrapeNow();
  EXPECT_EQ(left.Value("tanks_rooms_rooms"), 0);
  EXPECT_EQ(left.Value("tanks_rooms_rooms_closed_total") - before.Value("tanks_rooms_rooms_closed_total"), 1);
}

// Checks the collected lines in two ways: a few expected events are found by their opening text,
// then every line is held to the one-event form and searched for the typed secrets.
TEST_F(ServicesMetrics, EventsAreLoggedOneALineWithThePeerAndRoom) {
  ASSERT_EQ(client_->Signup("olga_m", "secret-pw-1").status, 201);
  EXPECT_EQ(client_->Login("olga_m", "wrong-pw-2").status, 401);
  EXPECT_EQ(client_->Login("secret-typed-as-name", "x").status, 401);
  rooms_test::TestClient& anna = Player("anna_k");
  anna.Send(protocol::JoinOrCreateRoom{"duel two", 4, true, true, {}, {}});
  // The join has to be confirmed before the lines are copied, or the room's events might not be
  // logged yet.
  ASSERT_TRUE(anna.WaitFor<protocol::JoinedRoom>());

  const std::vector<std::string> lines = Lines();
  // Returns the first line that begins with the given text, or an empty string. Comparing the
  // whole line with its expected text then also shows that nothing follows, as with
  // unknown_account, where no user field may appear.
  auto find = [&](const std::string& start) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    return it == lines.end() ? std::string() : *it;
  };
  EXPECT_EQ(find("event=login_refused peer=127.0.0.1 reason=wrong_password"),
            "event=login_refused peer=127.0.0.1 reason=wrong_password user=olga_m");
  // An unknown account's name is not kept: it may be a password typed in the wrong field.
  EXPECT_EQ(find("event=login_refused peer=127.0.0.1 reason=unknown_account"),
            "event=login_refused peer=127.0.0.1 reason=unknown_account");
  // The text stops at the colon because the client's port follows it and differs from run to run.
  const std::string created = find("event=room_created room=\"duel two\" peer=127.0.0.1:");
  EXPECT_FALSE(created.empty());
  EXPECT_NE(find("event=player_joined room=\"duel two\" peer=127.0.0.1:"), "");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("event=", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    for (const char* secret : {"secret-pw-1", "wrong-pw-2", "secret-typed-as-name"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

// Drives each kind of refusal once and checks that it lands in its own counter, without leaking
// into the wrong password count.
TEST_F(ServicesMetrics, ThrottledAndBannedAreToldApartFromWrongPasswords) {
  accounts::AccountServerOptions options = FastOptions(dir_.Path());
  options.loginFailuresPerAccount = 1;  // the second wrong attempt in a row waits
  // Ten minutes, far longer than the test runs, so the wait can't expire before the second
  // attempt.
  options.loginBackoffBaseSeconds = 600;
  options.signupsPerAddress = 2;
  StartAccounts(options);
  // Taken after the restart, because both scrapes must come from the same instance for their
  // difference to mean anything.
  const Scrape before = ScrapeNow();
  ASSERT_EQ(client_->Signup("olga_m", "secret-pw-1").status, 201);
  ASSERT_EQ(client_->Signup("petr_s", "secret-pw-1").status, 201);
  // The third sign-up from one address, against a limit of 2.
  EXPECT_EQ(client_->Signup("vera_t", "secret-pw-1").status, 429);
  EXPECT_EQ(client_->Login("olga_m", "wrong-pw-2").status, 401);
  // The same wrong password now gives 429 instead of 401: it counts as throttled, so
  // wrong_credentials stays at 1.
  EXPECT_EQ(client_->Login("olga_m", "wrong-pw-2").status, 429);
  EXPECT_EQ(client_->Post("/v1/admin/users/petr_s/ban", Json::object(), ADMIN_TOKEN).status, 200);
  // The password is right, so the 403 comes from the ban alone. No login is accepted in this test,
  // and logins_total must not move.
  EXPECT_EQ(client_->Login("petr_s", "secret-pw-1").status, 403);

  const Scrape after = ScrapeNow();
  const std::vector<std::tuple<std::string, std::map<std::string, std::string>, double>> exact = {
      {"tanks_accounts_signups_total", {}, 2},
      {"tanks_accounts_throttled_total", {{"operation", "signup"}}, 1},
      {"tanks_accounts_throttled_total", {{"operation", "login"}}, 1},
      {"tanks_accounts_logins_refused_total", {{"reason", "wrong_credentials"}}, 1},
      {"tanks_accounts_logins_refused_total", {{"reason", "banned"}}, 1},
      {"tanks_accounts_logins_total", {}, 0},
      {"tanks_accounts_http_requests_total", {{"route", "/v1/login"}, {"code", "429"}}, 1},
      {"tanks_accounts_http_requests_total", {{"route", "/v1/admin/users/{name}/ban"}, {"code", "200"}}, 1},
  };
  for (const auto& [name, labels, delta] : exact)
    EXPECT_EQ(after.Sum(name, labels) - before.Sum(name, labels), delta) << Scrape::Key(name, labels);
  // The retry time varies, so each line is cut before that field; a line without it is kept whole,
  // as find then returns npos. The comparison below fixes the order, sign-up first, and shows that
  // no user name precedes the cut.
  std::vector<std::string> throttled;
  for (const std::string& line : Lines())
    if (line.rfind("event=login_throttled ", 0) == 0 || line.rfind("event=signup_throttled ", 0) == 0)
      throttled.push_back(line.substr(0, line.find(" retry_after_s=")));
  EXPECT_EQ(throttled, (std::vector<std::string>{"event=signup_throttled peer=127.0.0.1",
                                                 "event=login_throttled peer=127.0.0.1"}));
}

// A request refused for its address's connection cap must still show in the request figures, under
// the route "unmatched" although its path is a known one.
TEST_F(ServicesMetrics, RefusalsOfTheFrontAreCountedAsUnmatched) {
  accounts::AccountServerOptions options = FastOptions(dir_.Path());
  options.maxConnectionsPerAddress = 1;
  StartAccounts(options);
  scrapeFrom_ = "127.0.0.9";  // an address of its own, under its own cap
  const Scrape before = ScrapeNow();
  // Neither client sets a source address, so both count against the same cap of 1.
  httplib::Client first("127.0.0.1", accounts_->Port()), second("127.0.0.1", accounts_->Port());
  first.set_keep_alive(true);  // holds the address's one connection
  ASSERT_EQ(first.Get("/v1/health")->status, 200);
  auto refused = second.Get("/v1/health");
  // The client over the cap must get a proper HTTP answer, not just a closed connection.
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  const Scrape after = ScrapeNow();
  const std::map<std::string, std::string> labels = {{"route", "unmatched"}, {"code", "429"}};
  EXPECT_EQ(after.Sum("tanks_accounts_http_requests_total", labels) - before.Sum("tanks_accounts_http_requests_total", labels), 1);
  // Just the first client's request counts under the real route; the refused one must not appear
  // there as well.
  EXPECT_EQ(after.Sum("tanks_accounts_http_requests_total", {{"route", "/v1/health"}, {"code", "200"}}), 1);
}

// Tests the access rule as a plain function, since requests over loopback can't show how an
// outside address is treated.
TEST(MetricsAccess, LoopbackScrapesFreelyOthersNeedTheScrapersToken) {
  const std::string token = "scraper-token-0123456789abcdef";
  struct Case {
    const char* address;
    std::string authorization;
    std::string configured;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "", "", true},
      {"127.3.4.5", "", token, true},
      {"::1", "", "", true},
      {"::ffff:127.0.0.1", "", "", true},
      {"203.0.113.9", "", "", false},
      {"203.0.113.9", "Bearer " + token, "", false},  // no token set: nobody from outside
      {"203.0.113.9", "Bearer " + token, token, true},
      {"203.0.113.9", "Bearer " + token + "x", token, false},
      {"203.0.113.9", "Bearer ", token, false},
      {"203.0.113.9", token, token, false},  // not a bearer header
      {"::ffff:203.0.113.9", "", token, false},
      {"1127.0.0.1", "", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(accounts::MayScrapeMetrics(c.address, c.authorization, c.configured), c.allowed)
        << c.address << " [" << c.authorization << "] token set: " << !c.configured.empty();
}

}  // namespace
