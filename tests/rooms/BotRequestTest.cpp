// The room service's bot path: who may host bots, who may ask for them, what a ticket lets a
// bot do, and that the bot mark is the service's alone.

#include <gtest/gtest.h>

#include "RoomServerFixture.h"

namespace rooms_test {
namespace {

using namespace protocol;

constexpr const char* TOKEN = "bot-host-token-for-tests";

class BotRequestTest : public RoomServerFixture {
 protected:
  void SetUp() override {
    rooms::RoomServerOptions options;
    options.botHostToken = TOKEN;
    StartServer(options);
  }

  bool IsBot(const PlayerInfo& p) {
    const Value* mark = p.properties.Find(BOT_PROPERTY);
    return mark && mark->Is<bool>() && *mark->As<bool>();
  }
};

TEST_F(BotRequestTest, TheMastersRequestReachesTheBotHostAndEachTicketSeatsOneMarkedBot) {
  TestClient& host = NewClient("host");
  host.Send(OfferBotHost{TOKEN});
  TestClient& anna = NewClient("Anna");
  Create(anna, "r", {{"level", Value("middle")}}, {"level"}, 3);
  anna.Send(RequestBots{5, "middle", Value(IntArray{3, 4})});
  // Two places are left: two tickets, whatever the master asked for.
  auto wanted = host.WaitFor<BotsWanted>();
  ASSERT_TRUE(wanted);
  EXPECT_EQ(wanted->roomName, "r");
  EXPECT_EQ(wanted->bracket, "middle");
  EXPECT_EQ(wanted->levels, Value(IntArray{3, 4}));
  ASSERT_EQ(wanted->tickets.size(), 2u);
  EXPECT_NE(wanted->tickets[0], wanted->tickets[1]);
  // Asked again while those bots are on their way: nothing more.
  anna.Send(RequestBots{1, "middle", Value()});
  host.Fence();
  EXPECT_TRUE(host.Take<BotsWanted>().empty());

  TestClient& bot = NewClient("Бот 101");
  bot.Send(JoinAsBot{wanted->tickets[0]});
  auto seated = bot.WaitFor<JoinedRoom>();
  ASSERT_TRUE(seated);
  EXPECT_EQ(seated->roomName, "r");
  auto entered = anna.WaitFor<PlayerEntered>();
  ASSERT_TRUE(entered);
  EXPECT_TRUE(IsBot(entered->player));
  // The bot may not drop its mark; a ticket seats one bot once.
  bot.Send(SetPlayerProperties{bot.actor, {{BOT_PROPERTY, Value()}}});
  auto refused = bot.WaitFor<OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);
  TestClient& again = NewClient("Бот 102");
  again.Send(JoinAsBot{wanted->tickets[0]});
  auto reused = again.WaitFor<OperationFailed>();
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->request, static_cast<uint8_t>(MessageCode::JoinAsBot));

  // The lobby's figures count Anna and her bot, not the bot host's own connection.
  anna.Send(LobbyStatsRequest{});
  auto stats = anna.WaitFor<LobbyStats>([](const LobbyStats& s) { return s.playersInRooms == 2; });
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->playersOnMaster, 1);  // Бот 102, refused, still connected
}

TEST_F(BotRequestTest, OnlyTheTokenMakesAHostOnlyTheMasterAsksAndNobodyElseIsABot) {
  TestClient& pretender = NewClient("host?");
  pretender.Send(OfferBotHost{"guess"});
  auto refused = pretender.WaitFor<OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->returnCode, ReturnCode::NotAllowed);

  TestClient& anna = NewClient("Anna");
  TestClient& boris = NewClient("Boris");
  Room({&anna, &boris});
  // Not the master, and no bot host: the requests go nowhere.
  boris.Send(RequestBots{2, "", Value()});
  anna.Send(RequestBots{2, "", Value()});
  pretender.Fence();
  EXPECT_TRUE(pretender.Take<BotsWanted>().empty());

  // A player cannot mark himself, nor walk in with a made-up ticket.
  boris.Send(SetPlayerProperties{boris.actor, {{BOT_PROPERTY, Value(true)}}});
  EXPECT_TRUE(boris.WaitFor<OperationFailed>());
  TestClient& forger = NewClient("Forger");
  forger.Send(JoinAsBot{"00000000000000000000000000000000"});
  auto forged = forger.WaitFor<OperationFailed>();
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->returnCode, ReturnCode::NotAllowed);
  EXPECT_EQ(server->Stats().botsJoined, 0u);
  EXPECT_EQ(server->Stats().botRequestsDropped, 2u);
}

}  // namespace
}  // namespace rooms_test
