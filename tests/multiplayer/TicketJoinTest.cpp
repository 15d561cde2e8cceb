// The online client carries its room ticket in the connection's Hello: a room service that
// checks tickets shows everybody the ticket's name, and a bot credential's player as a bot.
#include <sodium.h>

#include "OnlineFixture.h"
#include "server/tickets/RoomTicket.h"

namespace {

// Runs a room server whose options carry a random ticket key, issues tickets with that same key,
// and connects clients with and without one. SetUp has to finish before Ticket or Connect is used,
// as they depend on the key and the server made there. One test compares the player list each
// client sees, the other pumps until a refusal reaches the client.
class TicketJoinTest : public OnlineFixture {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    // Filled before it is assigned to the options, so the server and Ticket work with the same
    // bytes.
    randombytes_buf(key.data(), key.size());
    rooms::RoomServerOptions options;
    options.ticketKey = key;
    server = std::make_unique<rooms::RoomServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
  }
  std::string Ticket(tickets::Kind kind, const std::string& name) {
    return tickets::Issue(key, {kind, name, INT64_MAX});
  }
  tickets::Key key{};
};

TEST_F(TicketJoinTest, EveryoneSeesTheTicketsNameAndWhoIsABot) {
  Peer& player = Connect("Читер", true, 0, Ticket(tickets::Kind::Player, "Анна"));
  Peer& bot = Connect("Бот 1", true, 0, Ticket(tickets::Kind::Bot, "bot-host"));
  Room({&player, &bot});
  for (Peer* seer : {&player, &bot}) {
    std::map<std::string, bool> seen;
    for (const mp::Player* p : seer->client->PlayerList()) seen[p->nickName] = p->isBot;
    // The player's chosen "Читер" gives way to the ticket's "Анна", while the bot keeps "Бот 1"
    // rather than its ticket's "bot-host".
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"Анна", false}, {"Бот 1", true}}));
  }
}

TEST_F(TicketJoinTest, WithoutATicketTheClientIsRefusedAndDisconnected) {
  auto p = std::make_unique<Peer>();
  p->engine = std::make_unique<engine::Engine>(EngineOptions());
  p->client = std::make_unique<mp::OnlineClient>(*p->engine);
  p->client->AddCallbackTarget(&p->listener);
  p->client->SetNickName("Анна");
  mp::ConnectSettings s;
  s.port = server->Port();
  s.gameVersion = "test";
  ASSERT_TRUE(p->client->ConnectUsingSettings(s));
  peers.push_back(std::move(p));
  // Taken from peers, as p is null after the move.
  mp::Client& client = *peers.back()->client;
  EXPECT_TRUE(PumpUntil([&] { return client.State() == mp::ClientState::Disconnected; }));
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
