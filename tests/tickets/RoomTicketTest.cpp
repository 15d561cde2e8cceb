// Room tickets from the accounts service to the room service: the ticket's name is the nick
// name, bots with a credential are marked, and forged, expired, foreign or missing tickets
// keep a client out. Both services are real, on loopback.
#include <sodium.h>

#include "server/rooms/RoomServer.h"
#include "server/tickets/RoomTicket.h"
#include "tests/accounts/AccountTestServer.h"
#include "tests/rooms/TestClient.h"

namespace {

using accounts::testing::ADMIN_TOKEN;
using accounts::testing::Json;
using rooms_test::TestClient;

// Draws the key from libsodium's random generator, so sodium_init has to have run before it; SetUp
// sees to that.
tickets::Key RandomKey() {
  tickets::Key key{};
  randombytes_buf(key.data(), key.size());
  return key;
}

// Runs an accounts service and a room server that share one key: the first signs tickets with it,
// the second checks them. A test gets a ticket with TicketOf, presents it with HelloWith, and may
// then ask SeenInRoom how the server shows that client.
class RoomTicketTest : public accounts::testing::AccountServiceTest {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    // The key has to exist before either service is built, since each gets it through its options.
    // Two different keys here would make the room server refuse the tickets the accounts service
    // issues.
    key_ = RandomKey();
    auto options = accounts::testing::FastOptions(dir_.Path());
    options.ticketKey = key_;
    StartWith(options);
    rooms::RoomServerOptions roomOptions;
    roomOptions.ticketKey = key_;
    rooms_ = std::make_unique<rooms::RoomServer>(roomOptions);
    std::string error;
    ASSERT_TRUE(rooms_->Start(&error)) << error;
    rooms_->RunInThread();
  }
  void TearDown() override {
    // Clients close while the server still runs, and the server stops before the base class takes
    // down the accounts service. The null check covers a SetUp that failed before rooms_ was made,
    // because TearDown runs then too.
    clients_.clear();
    if (rooms_) rooms_->Stop();
    AccountServiceTest::TearDown();
  }

  // Gets a room ticket for the session token. An answer without one fails the status check at most
  // and gives an empty string, which callers can test for.
  std::string TicketOf(const std::string& token) {
    const auto a = client_->Post("/v1/tickets", Json::object(), token);
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.body.value("ticket", std::string());
  }

  // Connects and says Hello with the ticket: the Welcome's actor, or 0 when refused (the
  // refusal's text in `why`).
  int HelloWith(const std::string& nick, const std::string& ticket, std::string* why = nullptr) {
    // The client stays in clients_ after the return, so its connection remains open and SeenInRoom
    // can go on with it.
    clients_.push_back(std::make_unique<TestClient>());
    TestClient& c = *clients_.back();
    EXPECT_TRUE(c.Connect(rooms_->Port()));
    c.Send(protocol::Hello{"1.0", nick, ticket});
    // The number of polls is bounded, so a server that stays silent fails the test instead of
    // hanging it. A refusal is looked for before a Welcome, and wins if both have arrived.
    for (int i = 0; i < 400; ++i) {
      c.Poll(5);
      if (auto failed = c.Take<protocol::OperationFailed>(); !failed.empty()) {
        if (why) *why = failed.front().message;
        return 0;
      }
      if (auto welcome = c.Take<protocol::Welcome>(); !welcome.empty()) return welcome.front().actor;
    }
    ADD_FAILURE() << "no answer to Hello";
    return 0;
  }

  // How the room's players see the last client.
  protocol::PlayerInfo SeenInRoom(const std::string& room) {
    TestClient& c = *clients_.back();
    // The room must be new to the server: with exactly one player in it, that player is the client
    // itself. If joining fails, a default PlayerInfo comes back and the caller's checks fail
    // without a crash.
    c.Send(protocol::JoinOrCreateRoom{room, 4, true, true, {}, {}});
    const auto joined = c.WaitFor<protocol::JoinedRoom>();
    EXPECT_TRUE(joined && joined->players.size() == 1);
    return joined && !joined->players.empty() ? joined->players.back() : protocol::PlayerInfo{};
  }

  tickets::Key key_{};
  std::unique_ptr<rooms::RoomServer> rooms_;
  std::vector<std::unique_ptr<TestClient>> clients_;
};

TEST_F(RoomTicketTest, ThePlayerIsWhoTheTicketNamesWhateverNickItSends) {
  const std::string token = NewAccount("Анна");
  const std::string ticket = TicketOf(token);
  ASSERT_FALSE(ticket.empty());
  // The Hello sends another nick than the account's, so the name seen in the room shows which of
  // the two the server took.
  ASSERT_GT(HelloWith("Иван", ticket), 0);
  const protocol::PlayerInfo me = SeenInRoom("duel");
  EXPECT_EQ(me.nickName, "Анна");
  EXPECT_FALSE(me.isBot);

  // The ticket lasts about a minute.
  const auto a = client_->Post("/v1/tickets", Json::object(), token);
  std::string why;
  // Verify takes the current time as an argument, so the edge of the lifetime is tested without
  // waiting: one unit before expiresAt the ticket holds, at expiresAt itself it has expired.
  const auto parsed = tickets::Verify(key_, a.body["ticket"].get<std::string>(), a.body["expiresAt"].get<int64_t>() - 1, &why);
  ASSERT_TRUE(parsed) << why;
  EXPECT_EQ(parsed->name, "Анна");
  EXPECT_FALSE(tickets::Verify(key_, a.body["ticket"].get<std::string>(), a.body["expiresAt"].get<int64_t>(), &why));
  EXPECT_EQ(why, "expired");
}

TEST_F(RoomTicketTest, ForgedExpiredForeignAndMissingTicketsAreRefused) {
  const std::string token = NewAccount("boris");
  std::string good = TicketOf(token);
  std::string flipped = good;
  // Changes the third character after the dot. An 'A' becomes 'B' and anything else becomes 'A',
  // so the result differs from the good ticket whatever was there.
  flipped[good.find('.') + 3] = flipped[good.find('.') + 3] == 'A' ? 'B' : 'A';
  // The payload renamed under the old MAC: another name than the one signed.
  std::string renamed = tickets::Issue(key_, {tickets::Kind::Player, "admin", INT64_MAX});
  // Takes the text before the dot from the admin ticket, and the dot with what follows from the
  // good one. Both halves are genuine; only their pairing is wrong.
  renamed = renamed.substr(0, renamed.find('.')) + good.substr(good.find('.'));

  struct Case {
    const char* what;
    std::string ticket;
    const char* reason;
  };
  // Tickets issued here for other reasons than age expire at INT64_MAX, so their refusal can't
  // come from the clock. The expired one has the right key and a time of 1, which leaves its age
  // as the sole reason.
  const std::vector<Case> cases = {
      {"no ticket", "", "a room ticket is required"},
      {"a changed MAC", flipped, "the room ticket is not valid"},
      {"another name under the MAC of this one", renamed, "the room ticket is not valid"},
      {"signed with another key", tickets::Issue(RandomKey(), {tickets::Kind::Player, "boris", INT64_MAX}),
       "the room ticket is not valid"},
      {"expired", tickets::Issue(key_, {tickets::Kind::Player, "boris", 1}), "the room ticket has expired"},
      {"the session token itself", token, "the room ticket is not valid"},
      {"garbage", std::string(200, '.'), "the room ticket is not valid"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(HelloWith("boris", c.ticket, &why), 0) << c.what;
    EXPECT_EQ(why, c.reason) << c.what;
  }
  // Nobody without a session gets a ticket; a banned account gets none either (its ban ended
  // its sessions).
  EXPECT_EQ(client_->Post("/v1/tickets", Json::object()).status, 401);
  // A room ticket doesn't stand in for a session token, just as the session token was refused as a
  // ticket above.
  EXPECT_EQ(client_->Post("/v1/tickets", Json::object(), good).status, 401);
  ASSERT_EQ(client_->Post("/v1/admin/users/boris/ban", Json::object(), ADMIN_TOKEN).status, 200);
  EXPECT_EQ(client_->Post("/v1/tickets", Json::object(), token).status, 401);
}

TEST_F(RoomTicketTest, BotsJoinWithAnOperatorsCredentialAndAreMarked) {
  const auto issued = client_->Post("/v1/admin/bot-credentials", Json{{"name", "bot-host-1"}}, ADMIN_TOKEN);
  ASSERT_EQ(issued.status, 200) << issued.raw;
  EXPECT_EQ(client_->Post("/v1/admin/bot-credentials", Json{{"name", "x"}}).status, 401);
  // The first request left "days" out and succeeded, so it is optional, but zero is refused when
  // given.
  EXPECT_EQ(client_->Post("/v1/admin/bot-credentials", Json{{"name", "x"}, {"days", 0}}, ADMIN_TOKEN).status, 400);
  const std::string credential = issued.body["credential"];
  // The credential travels in the same Hello field as a player's ticket. The nick sent is kept
  // here: the room shows it and not the credential's name, bot-host-1.
  ASSERT_GT(HelloWith("Бот 3", credential), 0);
  const protocol::PlayerInfo bot = SeenInRoom("bots");
  EXPECT_EQ(bot.nickName, "Бот 3");
  EXPECT_TRUE(bot.isBot);
}

TEST(RoomTicketKeyFile, IsCreatedPrivateAndRefusedWhenOthersCanRead) {
  accounts::testing::TempDir dir;
  const auto file = dir.Path() / "ticket.key";
  tickets::Key created{}, read{};
  std::string error;
  ASSERT_TRUE(tickets::LoadOrCreateKeyFile(file, &created, &error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for the others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(tickets::LoadOrCreateKeyFile(file, &read, &error)) << error;
  EXPECT_EQ(read, created) << "the second run reads the same key";
  ::chmod(file.c_str(), 0644);
  // The contents are the same as in the successful read before, so the wider mode alone causes the
  // refusal.
  EXPECT_FALSE(tickets::ReadKeyFile(file, &read, &error));
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
}

}  // namespace
