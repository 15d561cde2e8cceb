#pragma once
// A headless engine and a real accounts service on a loopback port with its own SQLite file;
// the game's default accounts client points at it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account/AppState.h"
#include "ui/Dialogs.h"
#include "platform/database/AccountsClient.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "tests/accounts/AccountTestServer.h"

namespace account_testing {

using accounts::testing::ADMIN_TOKEN;
using accounts::testing::Answer;
using Json = nlohmann::ordered_json;

class GameAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartService(accounts::testing::FastOptions(dir_.Path()));
        engine::EngineOptions options = engineOptions;
        options.headless = true;
        engine_ = std::make_unique<engine::Engine>(options);
        messagesSub_ = Dialogs::Of(*engine_).Shown().Subscribe([this](const std::string& m) { messages.push_back(m); });
    }

    void TearDown() override {
        messagesSub_.Dispose();
        engine_.reset();
        database::AccountsClient::SetDefaultInstance(nullptr);
        server_.reset();
    }

    void StartService(const accounts::AccountServerOptions& options) {
        server_.reset();
        server_ = std::make_unique<accounts::AccountServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        port_ = server_->Port();
        admin_ = std::make_unique<accounts::testing::Client>(port_);
        database::AccountsEndpoint endpoint;
        endpoint.port = port_;
        endpoint.connectTimeoutSeconds = 1;
        endpoint.readTimeoutSeconds = 5;
        database::AccountsClient::SetDefaultInstance(std::make_shared<database::AccountsClient>(endpoint));
    }

    void StopService() { server_->Stop(); }

    // The engine's options, for a fixture that sets them before SetUp (a manual clock, the
    // touch build); always headless.
    engine::EngineOptions engineOptions;

    engine::Engine& engine() { return *engine_; }
    AppState& state() { return AppState::Of(*engine_); }

    // Runs frames until `done` holds; false after `seconds` of wall time.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 15, float dt = 0.02f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine_->RunFrame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The stored record as the operators see it.
    Json StoredUser(const std::string& name) {
        return admin_->Get("/v1/admin/users/" + accounts::testing::Client::Escape(name), ADMIN_TOKEN).body;
    }

    std::string SignUpDirectly(const std::string& name, const std::string& password) {
        const Answer a = admin_->Signup(name, password);
        EXPECT_EQ(a.status, 201) << a.raw;
        return a.body.value("token", std::string());
    }

    bool Shown(const std::string& message) const {
        for (const auto& m : messages)
            if (m == message) return true;
        return false;
    }

    std::vector<std::string> messages;
    accounts::testing::TempDir dir_;
    std::unique_ptr<accounts::AccountServer> server_;
    std::unique_ptr<accounts::testing::Client> admin_;
    std::unique_ptr<engine::Engine> engine_;
    int port_ = 0;

private:
    rx::Subscription messagesSub_;
};

}  // namespace account_testing
