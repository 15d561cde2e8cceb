/*
 * Builds a complete engine for each test and gives access to the menu's objects by type or name. A
 * test calls Open first, which installs the user and loads the scene; the accessors below
 * dereference what they find, so they need that step done. Dialog texts are gathered in messages
 * through a subscription, and time moves only when a test runs frames.
 */
#pragma once
// The real main menu, headless, with a profile installed as a login would (no session: the
// accounts service is not asked), the offline room client and the engine's manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "battle/BattleScenes.h"
#include "hangar/AngarTanks.h"
#include "hangar/HangarManager.h"
#include "hangar/HeroWay.h"
#include "hangar/TankPanel.h"
#include "hangar/TankTree.h"
#include "hangar/TreeManager.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/OfflineClient.h"
#include "ui/Dialogs.h"

class HangarFixture : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    void SetUp() override {
        // A case of a table starts afresh: the last case's client goes before its engine.
        TearDown();
        messages.clear();
        engine::EngineOptions o;
        o.headless = true;
        // A fixed seed makes the engine's random draws repeat from run to run.
        o.randomSeed = 5;
        o.clock = clock_;
        engine_ = std::make_unique<engine::Engine>(o);
        RegisterBattleScenes(*engine_);
        client_ = std::make_unique<mp::OfflineClient>(*engine_);
        client_->MakeCurrent();
        messagesSub_ = Dialogs::Of(*engine_).Shown().Subscribe([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override {
        // The order matters: the subscription's callback writes into this fixture, and the client
        // was built on the engine, so both go before the engine does. Calling this twice, or
        // before any SetUp, finds only empty members.
        messagesSub_.Dispose();
        client_.reset();
        engine_.reset();
    }

    // A profile with these figures; then the main menu.
    User& Open(int gold, int silver, std::vector<std::string> tanks = {}, int cups = 0, int maxCups = 0) {
        UserFB record;
        record.name = "Игрок";
        record._gold = gold;
        record._silver = silver;
        record._cups = cups;
        record._maxCupsCount = maxCups;
        record.tanks = std::move(tanks);
        // The user has to be in place before the scene loads, since the menu's objects read the
        // profile as they start.
        AppState::Of(*engine_).SetCurrentUser(record);
        EXPECT_TRUE(engine_->LoadSceneNow("MainMenu"));
        Frames(2);
        // Refers to the live user, not to the record above, so later changes made by the hangar
        // show through it.
        return *AppState::Of(*engine_).currentUser;
    }
    void Frames(int n) { engine_->RunFrames(n, DT); }

    engine::Engine& engine() { return *engine_; }
    engine::Scene& scene() { return engine_->scene(); }
    User& user() { return *AppState::Of(*engine_).currentUser; }
    HangarManager& hangar() { return *scene().FindObjectOfType<HangarManager>(); }
    AngarTanks& list() { return *hangar().angarTanks; }
    TankTree& tree(const std::string& nation) {
        TreeManager* m = scene().FindObjectOfType<TreeManager>();
        // Walks pointers to the manager's members, so no handle is copied. An unknown nation fails
        // the test but still returns a tree, because a reference must refer to something.
        for (auto* t : {&m->USSR, &m->Germany, &m->USA, &m->France})
            if ((*t)->FileName == nation) return **t;
        ADD_FAILURE() << "no tree " << nation;
        return *m->USSR;
    }
    TankPanel* Card(TankTree& t, const std::string& tank) {
        // Handles whose card is gone are skipped; a name without a card gives nullptr, which
        // callers must check or rule out.
        for (auto& c : t.allPanelTanks)
            if (c && c->gameObject().name == tank) return c.Get();
        return nullptr;
    }
    std::vector<std::string> CardNames() {
        std::vector<std::string> names;
        for (auto& c : list().tanksPanel)
            if (c) names.push_back(c->gameObject().name);
        return names;
    }

    std::vector<std::string> messages;

private:
    // One clock is shared by all engines this fixture builds, and SetUp does not reset it between
    // the cases of a table.
    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<mp::OfflineClient> client_;
    rx::Subscription messagesSub_;
};
