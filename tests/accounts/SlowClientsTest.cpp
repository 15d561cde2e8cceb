// The accounts service under slow, idle and greedy HTTP clients: raw sockets on loopback that
// do exactly what such clients do, against the real service.
#include "tests/accounts/AccountTestServer.h"
#include "tests/accounts/RawConnection.h"

namespace accounts::testing {
namespace {

// The loopback address of slow client i (spread, so that the per-address cap stays out of it).
std::string SlowAddress(int i) { return "127.0.1." + std::to_string(1 + i); }

TEST_F(AccountServiceTest, HealthIsAnsweredWhileSlowAndIdleClientsHoldConnections) {
  AccountServerOptions options = FastOptions(dir_.Path());
  options.threads = 2;
  options.headerTimeoutMs = 60000;  // none of them times out during the test
  options.keepAliveTimeoutMs = 60000;
  StartWith(options);

  constexpr int SLOW = 40, IDLE = 10;
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < SLOW + IDLE; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->Port(), SlowAddress(i)));
    ASSERT_TRUE(held.back()->Connected());
    // Slowloris: a request line and one header, the rest "later".
    if (i < SLOW) {
      ASSERT_TRUE(held.back()->Send("GET /v1/health HTTP/1.1\r\nHost: accounts\r\n"));
    }
  }

  httplib::Client probe("127.0.0.1", server_->Port());
  probe.set_read_timeout(2);  // well below any timeout that would free a worker
  for (int i = 0; i < 5; ++i) {
    const auto health = probe.Get("/v1/health");
    ASSERT_TRUE(health) << "probe " << i << " not answered";
    EXPECT_EQ(health->status, 200);
  }
  // A slow client that finally finishes its request is served too.
  ASSERT_TRUE(held.front()->Send("\r\n"));
  EXPECT_EQ(StatusOf(held.front()->ReadResponse()), 200);
}

TEST_F(AccountServiceTest, UnfinishedIdleAndLongLivedConnectionsEnd) {
  AccountServerOptions options = FastOptions(dir_.Path());
  options.headerTimeoutMs = 200;
  options.bodyTimeoutMs = 200;
  options.keepAliveTimeoutMs = 200;
  options.keepAliveMaxRequests = 3;
  StartWith(options);
  bool closed = false;

  // A request that never finishes its headers hears 408 and the connection ends.
  RawConnection slow(server_->Port(), "127.0.0.2");
  ASSERT_TRUE(slow.Send("POST /v1/login HTTP/1.1\r\nHost: accounts\r\n"));
  const std::string timedOut = slow.ReadToEnd(&closed);
  EXPECT_EQ(StatusOf(timedOut), 408) << timedOut;
  EXPECT_TRUE(closed);

  // So does a body that never arrives.
  RawConnection noBody(server_->Port(), "127.0.0.2");
  ASSERT_TRUE(noBody.Send("POST /v1/login HTTP/1.1\r\nHost: accounts\r\nContent-Length: 50\r\n\r\n{"));
  EXPECT_EQ(StatusOf(noBody.ReadToEnd(&closed)), 408);
  EXPECT_TRUE(closed);

  // An idle keep-alive connection is closed after its request was answered.
  RawConnection idle(server_->Port(), "127.0.0.3");
  ASSERT_TRUE(idle.Send(HEALTH));
  const std::string answered = idle.ReadToEnd(&closed);
  EXPECT_EQ(StatusOf(answered), 200);
  EXPECT_TRUE(closed);

  // Pipelined requests past the allowance: three answers, the last says close, then the end.
  RawConnection greedy(server_->Port(), "127.0.0.4");
  ASSERT_TRUE(greedy.Send(HEALTH + HEALTH + HEALTH + HEALTH + HEALTH));
  std::vector<int> statuses;
  std::string last;
  for (int i = 0; i < 3; ++i) {
    last = greedy.ReadResponse();
    statuses.push_back(StatusOf(last));
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
  EXPECT_NE(last.find("Connection: close"), std::string::npos) << last;
  EXPECT_EQ(greedy.ReadToEnd(&closed), "");
  EXPECT_TRUE(closed);
}

TEST_F(AccountServiceTest, OversizedRequestsAreRefusedBeforeTheyArrive) {
  struct Case {
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"GET /v1/health HTTP/1.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"POST /v1/login HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", 413},
      {"POST /v1/login HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {"POST /v1/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
  };
  for (const Case& c : cases) {
    RawConnection connection(server_->Port(), "127.0.0.2");
    ASSERT_TRUE(connection.Send(c.request));
    bool closed = false;
    const std::string answer = connection.ReadToEnd(&closed);
    EXPECT_EQ(StatusOf(answer), c.status) << answer;
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer;
    EXPECT_TRUE(closed);
  }
}

TEST_F(AccountServiceTest, AClientWaitingToSendItsBodyHearsContinueOnce) {
  const std::string body = R"({"name":"ghost","password":"secret-pw"})";
  RawConnection connection(server_->Port(), "127.0.0.2");
  ASSERT_TRUE(connection.Send("POST /v1/login HTTP/1.1\r\nHost: accounts\r\nExpect: 100-continue\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(connection.ReadResponse(), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(connection.Send(body));
  const std::string rest = connection.ReadToEnd();
  EXPECT_EQ(StatusOf(rest), 401) << rest;
  EXPECT_EQ(rest.find("100 Continue"), std::string::npos) << rest;
}

TEST_F(AccountServiceTest, ConnectionsPerAddressAreCapped) {
  AccountServerOptions options = FastOptions(dir_.Path());
  options.maxConnectionsPerAddress = 4;
  StartWith(options);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->Port(), "127.0.0.5"));
    ASSERT_TRUE(held.back()->Connected());
  }
  // The fourth is counted once the service answers on it.
  ASSERT_TRUE(held.back()->Send(HEALTH));
  EXPECT_EQ(StatusOf(held.back()->ReadResponse()), 200);

  RawConnection fifth(server_->Port(), "127.0.0.5");
  bool closed = false;
  const std::string refused = fifth.ReadToEnd(&closed);
  EXPECT_EQ(StatusOf(refused), 429) << refused;
  EXPECT_TRUE(closed);
  // Other addresses are served.
  Client other(server_->Port(), "127.0.0.6");
  EXPECT_EQ(other.Get("/v1/health").status, 200);
}

}  // namespace
}  // namespace accounts::testing
