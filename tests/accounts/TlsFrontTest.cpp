// The accounts service over HTTPS under clients that never send a TLS hello, never finish a
// handshake or a request, hang up mid-answer or open too many connections: raw sockets and
// OpenSSL clients on loopback against the real service with a certificate made for the run.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tests/accounts/AccountTestServer.h"
#include "tests/accounts/RawConnection.h"
#include "tests/accounts/TestCertificate.h"

namespace accounts::testing {
namespace {

// A TLS connection from a chosen loopback address that trusts only the run's certificate.
// Like RawConnection, every read gives up after five quiet seconds.
class TlsConnection {
 public:
  TlsConnection(int port, const std::string& from, const std::string& caFile) : raw_(port, from) {
    context_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(context_);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), "127.0.0.1");
    SSL_set_fd(ssl_, raw_.Fd());
    handshaken_ = raw_.Connected() && SSL_connect(ssl_) == 1;
  }
  ~TlsConnection() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool Handshaken() const { return handshaken_; }
  bool Send(const std::string& text) {
    return handshaken_ && SSL_write(ssl_, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
  }
  // Everything until the service ends the connection (`closed`), or five quiet seconds.
  std::string ReadToEnd(bool* closed = nullptr) {
    std::string all;
    char buffer[4096];
    for (;;) {
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n > 0) {
        all.append(buffer, static_cast<size_t>(n));
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      if (closed) *closed = error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno != EAGAIN);
      return all;
    }
  }
  // One response: its head and a Content-Length body.
  std::string ReadResponse() {
    std::string all;
    char c = 0;
    while (all.find("\r\n\r\n") == std::string::npos && SSL_read(ssl_, &c, 1) == 1) all += c;
    const auto at = all.find("Content-Length: ");
    size_t length = at == std::string::npos ? 0 : std::stoul(all.substr(at + 16));
    while (length > 0 && SSL_read(ssl_, &c, 1) == 1) {
      all += c;
      --length;
    }
    return all;
  }
  // Hangs up with a reset, whatever the service is still sending.
  void Reset() {
    linger now{1, 0};
    ::setsockopt(raw_.Fd(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::shutdown(raw_.Fd(), SHUT_RDWR);
  }

 private:
  RawConnection raw_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  bool handshaken_ = false;
};

// The first bytes of a TLS ClientHello: a handshake record that promises more than it sends.
const std::string PARTIAL_HELLO("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);

class HttpsFrontTest : public AccountServiceTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeCertificate(dir_.Path()));
    AccountServiceTest::SetUp();
  }
  AccountServerOptions HttpsOptions() const {
    AccountServerOptions options = FastOptions(dir_.Path());
    options.tlsCertFile = CertFile();
    options.tlsKeyFile = (dir_.Path() / "key.pem").string();
    return options;
  }
  std::string CertFile() const { return (dir_.Path() / "cert.pem").string(); }
  // A /v1/health probe on a fresh HTTPS connection; its status, 0 when unanswered.
  int Probe(int readTimeoutSeconds = 5) {
    httplib::SSLClient probe("127.0.0.1", server_->Port());
    probe.set_ca_cert_path(CertFile().c_str());
    probe.enable_server_certificate_verification(true);
    probe.set_connection_timeout(readTimeoutSeconds);
    probe.set_read_timeout(readTimeoutSeconds);
    const auto health = probe.Get("/v1/health");
    return health ? health->status : 0;
  }
  std::unique_ptr<TlsConnection> Connect(const std::string& from) {
    return std::make_unique<TlsConnection>(server_->Port(), from, CertFile());
  }
};

// The loopback address of attacking client i (spread, so that the per-address cap stays out
// of it).
std::string AttackerAddress(int i) { return "127.0.3." + std::to_string(1 + i); }

TEST_F(HttpsFrontTest, HealthIsAnsweredWhileClientsHoldConnectionsBeforeAndAfterTheirHandshakes) {
  AccountServerOptions options = HttpsOptions();
  options.threads = 2;
  options.headerTimeoutMs = 60000;  // none of them times out during the test
  options.keepAliveTimeoutMs = 60000;
  StartWith(options);

  constexpr int SILENT = 50, HALF_HELLO = 10, SLOW = 10;
  std::vector<std::unique_ptr<RawConnection>> raw;
  for (int i = 0; i < SILENT + HALF_HELLO; ++i) {
    raw.push_back(std::make_unique<RawConnection>(server_->Port(), AttackerAddress(i)));
    ASSERT_TRUE(raw.back()->Connected());
    if (i >= SILENT) {
      ASSERT_TRUE(raw.back()->Send(PARTIAL_HELLO));
    }
  }
  // Slowloris after a finished handshake: a request line and one header, the rest "later".
  std::vector<std::unique_ptr<TlsConnection>> slow;
  for (int i = 0; i < SLOW; ++i) {
    slow.push_back(Connect(AttackerAddress(SILENT + HALF_HELLO + i)));
    ASSERT_TRUE(slow.back()->Handshaken());
    ASSERT_TRUE(slow.back()->Send("GET /v1/health HTTP/1.1\r\nHost: accounts\r\n"));
  }

  for (int i = 0; i < 5; ++i) EXPECT_EQ(Probe(2), 200) << "probe " << i;  // 2 s: well below any timeout
  // A slow client that finally finishes its request is served too.
  ASSERT_TRUE(slow.front()->Send("\r\n"));
  EXPECT_EQ(StatusOf(slow.front()->ReadResponse()), 200);
}

TEST_F(HttpsFrontTest, HandshakesAndRequestsThatNeverFinishEnd) {
  AccountServerOptions options = HttpsOptions();
  options.headerTimeoutMs = 200;
  options.bodyTimeoutMs = 200;
  options.keepAliveTimeoutMs = 200;
  StartWith(options);

  // Before a handshake ends nothing can be said: the connection just closes.
  struct Raw {
    const char* what;
    std::string sent;
  };
  for (const Raw& c : std::vector<Raw>{{"no hello", ""},
                                       {"half a hello", PARTIAL_HELLO},
                                       {"plain HTTP", HEALTH}}) {
    RawConnection connection(server_->Port(), "127.0.0.2");
    if (!c.sent.empty()) {
      ASSERT_TRUE(connection.Send(c.sent));
    }
    bool closed = false;
    const std::string answer = connection.ReadToEnd(&closed);
    EXPECT_TRUE(closed) << c.what;
    EXPECT_EQ(answer.find("HTTP/1.1"), std::string::npos) << c.what << ": " << answer;
  }

  // After it, as over HTTP: unfinished headers or body hear 408, an idle connection ends.
  struct Tls {
    const char* what;
    std::string sent;
    int status;  // 0: closed without an answer
  };
  for (const Tls& c : std::vector<Tls>{
           {"no request", "", 0},
           {"unfinished headers", "POST /v1/login HTTP/1.1\r\nHost: accounts\r\n", 408},
           {"unfinished body", "POST /v1/login HTTP/1.1\r\nHost: accounts\r\nContent-Length: 50\r\n\r\n{", 408},
       }) {
    auto connection = Connect("127.0.0.3");
    ASSERT_TRUE(connection->Handshaken()) << c.what;
    if (!c.sent.empty()) {
      ASSERT_TRUE(connection->Send(c.sent));
    }
    bool closed = false;
    const std::string answer = connection->ReadToEnd(&closed);
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer;
    EXPECT_TRUE(closed) << c.what;
  }
  EXPECT_EQ(Probe(), 200);
}

TEST_F(HttpsFrontTest, RequestsOverTlsKeepTheRulesOfHttp) {
  AccountServerOptions options = HttpsOptions();
  options.keepAliveMaxRequests = 3;
  StartWith(options);

  // Pipelined requests past the allowance: three answers, the last says close, then the end.
  auto greedy = Connect("127.0.0.2");
  ASSERT_TRUE(greedy->Handshaken());
  ASSERT_TRUE(greedy->Send(HEALTH + HEALTH + HEALTH + HEALTH + HEALTH));
  std::string last;
  for (int i = 0; i < 3; ++i) {
    last = greedy->ReadResponse();
    EXPECT_EQ(StatusOf(last), 200) << i;
  }
  EXPECT_NE(last.find("Connection: close"), std::string::npos) << last;
  bool closed = false;
  EXPECT_EQ(greedy->ReadToEnd(&closed), "");
  EXPECT_TRUE(closed);

  // Oversized headers are refused; a body of many TLS records arrives whole.
  struct Case {
    std::string request;
    int status;
  };
  const std::string big = R"({"name":"ghost","password":")" + std::string(200 * 1024, 'p') + R"("})";
  for (const Case& c : std::vector<Case>{
           {"GET /v1/health HTTP/1.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n", 431},
           {"POST /v1/login HTTP/1.1\r\nContent-Length: " + std::to_string(big.size()) +
                "\r\nConnection: close\r\n\r\n" + big, 400},
       }) {
    auto connection = Connect("127.0.0.2");
    ASSERT_TRUE(connection->Handshaken());
    ASSERT_TRUE(connection->Send(c.request));
    const std::string answer = connection->ReadToEnd(&closed);
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer.substr(0, 200);
    EXPECT_TRUE(closed);
  }

  // A client waiting to send its body hears "100 Continue" once, over TLS too.
  const std::string body = R"({"name":"ghost","password":"secret-pw"})";
  auto waiting = Connect("127.0.0.2");
  ASSERT_TRUE(waiting->Handshaken());
  ASSERT_TRUE(waiting->Send("POST /v1/login HTTP/1.1\r\nHost: accounts\r\nExpect: 100-continue\r\n"
                            "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(waiting->ReadResponse(), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(waiting->Send(body));
  const std::string rest = waiting->ReadToEnd();
  EXPECT_EQ(StatusOf(rest), 401) << rest;
  EXPECT_EQ(rest.find("100 Continue"), std::string::npos) << rest;
}

TEST_F(HttpsFrontTest, ClientsThatHangUpMidAnswerLeaveTheServiceServing) {
  StartWith(HttpsOptions());
  // Each asks, then resets the connection while its answer (and the closing alert) may be
  // on the way: the service drops each and goes on serving.
  for (int i = 0; i < 20; ++i) {
    auto connection = Connect("127.0.0.2");
    ASSERT_TRUE(connection->Handshaken());
    ASSERT_TRUE(connection->Send("GET /v1/config HTTP/1.1\r\nHost: accounts\r\nConnection: close\r\n\r\n"));
    connection->Reset();
  }
  EXPECT_EQ(Probe(), 200);
}

TEST_F(HttpsFrontTest, ConnectionsPerAddressAreCapped) {
  AccountServerOptions options = HttpsOptions();
  options.maxConnectionsPerAddress = 4;
  StartWith(options);
  // A finished handshake means the service has taken the connection and counted it.
  std::vector<std::unique_ptr<TlsConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(Connect("127.0.0.5"));
    ASSERT_TRUE(held.back()->Handshaken()) << i;
  }
  // The fifth is closed before its handshake.
  EXPECT_FALSE(Connect("127.0.0.5")->Handshaken());
  // Other addresses are served.
  EXPECT_EQ(Probe(), 200);
}

}  // namespace
}  // namespace accounts::testing
