// The accounts service over HTTPS, and the game's client that speaks plain HTTP only to
// loopback. A self-signed certificate for 127.0.0.1 is made for each run.
#include <future>

#include <gtest/gtest.h>

#include "platform/database/AccountsClient.h"
#include "tests/accounts/AccountTestServer.h"
#include "tests/accounts/TestCertificate.h"

namespace {

using database::AccountsClient;
using database::AccountsEndpoint;
using database::HttpResponse;

HttpResponse Exchange(const AccountsClient& client, database::HttpRequest request) {
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    auto future = promise->get_future();
    client.Send(std::move(request)).Subscribe([promise](const HttpResponse& r) { promise->set_value(r); },
                                              [promise](rx::Error e) { promise->set_exception(e); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
}

HttpResponse Health(const AccountsEndpoint& endpoint) {
    AccountsClient client(endpoint);
    return Exchange(client, {"GET", "/v1/health", "", ""});
}

TEST(AccountsOverHttps, TheServiceSpeaksOnlyHttpsAndTheClientChecksItsCertificate) {
    accounts::testing::TempDir dir;
    ASSERT_TRUE(accounts::testing::MakeCertificate(dir.Path()));
    auto options = accounts::testing::FastOptions(dir.Path());
    options.tlsCertFile = (dir.Path() / "cert.pem").string();
    options.tlsKeyFile = (dir.Path() / "key.pem").string();
    accounts::AccountServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    AccountsEndpoint endpoint;
    endpoint.port = server.Port();
    endpoint.https = true;
    endpoint.caFile = options.tlsCertFile;
    const HttpResponse trusted = Health(endpoint);
    EXPECT_EQ(trusted.status, 200) << trusted.error;
    {
        // A player's requests one after another on the client's kept-alive connection: bodies
        // both ways, a refusal, and the whole record.
        AccountsClient client(endpoint);
        const HttpResponse signup =
            Exchange(client, {"POST", "/v1/signup", R"({"name":"Casey","password":"secret-pw-1"})", ""});
        ASSERT_EQ(signup.status, 201) << signup.error << signup.body;
        const std::string token = nlohmann::json::parse(signup.body).at("token");
        EXPECT_EQ(Exchange(client, {"POST", "/v1/login", R"({"name":"Casey","password":"wrong-pw-1"})", ""}).status, 401);
        const HttpResponse record = Exchange(client, {"GET", "/v1/users/Casey", "", token});
        EXPECT_EQ(record.status, 200) << record.error;
        EXPECT_EQ(nlohmann::json::parse(record.body, nullptr, false).value("name", ""), "Casey") << record.body;
        const HttpResponse config = Exchange(client, {"GET", "/v1/config", "", ""});
        EXPECT_EQ(config.status, 200) << config.error;
        EXPECT_FALSE(config.body.empty());
    }

    // The same certificate checked against the system's authorities only: not trusted.
    endpoint.caFile.clear();
    EXPECT_FALSE(Health(endpoint).reached());
    // Plain HTTP to an HTTPS service: no answer either.
    endpoint.https = false;
    EXPECT_FALSE(Health(endpoint).reached());
    server.Stop();

    // A key without its certificate does not start.
    options.tlsCertFile.clear();
    accounts::AccountServer half(options);
    EXPECT_FALSE(half.Start(&error));
}

TEST(AccountsOverHttps, PlainHttpGoesToLoopbackOnly) {
    for (const char* host : {"127.0.0.1", "localhost", "::1"}) EXPECT_TRUE(AccountsClient::IsLoopbackHost(host)) << host;
    for (const char* host : {"192.0.2.7", "example.org", "128.0.0.1", "localhost.example.org"}) {
        EXPECT_FALSE(AccountsClient::IsLoopbackHost(host)) << host;
    }
    // Refused before anything is sent (192.0.2.0/24 is reserved for documentation).
    AccountsEndpoint remote;
    remote.host = "192.0.2.7";
    const HttpResponse refused = Health(remote);
    EXPECT_FALSE(refused.reached());
    EXPECT_NE(refused.error.find("plain HTTP to 192.0.2.7 refused"), std::string::npos) << refused.error;
}

}  // namespace
