// The accounts service over HTTPS, and the game's client that speaks plain HTTP only to
// loopback. A self-signed certificate for 127.0.0.1 is made for each run.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <future>

#include <gtest/gtest.h>

#include "platform/database/AccountsClient.h"
#include "tests/accounts/AccountTestServer.h"

namespace {

using database::AccountsClient;
using database::AccountsEndpoint;
using database::HttpResponse;

// Writes key.pem and cert.pem (self-signed, subject alternative name IP:127.0.0.1).
void MakeCertificate(const std::filesystem::path& dir) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASSERT_EQ(X509_set_version(cert, 2), 1);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const char* ext : {"IP:127.0.0.1", "critical,CA:TRUE"}) {
        const int nid = ext[0] == 'I' ? NID_subject_alt_name : NID_basic_constraints;
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, ext);
        ASSERT_NE(e, nullptr);
        X509_add_ext(cert, e, -1);
        X509_EXTENSION_free(e);
    }
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* k = std::fopen((dir / "key.pem").c_str(), "w");
    FILE* c = std::fopen((dir / "cert.pem").c_str(), "w");
    ASSERT_TRUE(k && c);
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_X509(c, cert);
    std::fclose(k);
    std::fclose(c);
    X509_free(cert);
    EVP_PKEY_free(key);
}

HttpResponse Health(const AccountsEndpoint& endpoint) {
    AccountsClient client(endpoint);
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    auto future = promise->get_future();
    client.Send({"GET", "/v1/health", "", ""}).Subscribe([promise](const HttpResponse& r) { promise->set_value(r); },
                                                        [promise](rx::Error e) { promise->set_exception(e); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
}

TEST(AccountsOverHttps, TheServiceSpeaksOnlyHttpsAndTheClientChecksItsCertificate) {
    accounts::testing::TempDir dir;
    MakeCertificate(dir.Path());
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
