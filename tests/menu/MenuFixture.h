#pragma once
// A headless game on the real scenes and assets: the main menu and the training battle, with
// a profile installed as a login would, the offline room client, the engine's manual clock,
// and taps and drags fed through the engine's input as a player's pointer or finger.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "battle/BattleScenes.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/multiplayer/OfflineClient.h"

class MenuFixture : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    // A fresh device (no stored preferences) of the desktop or the touch build.
    void Boot(bool touch = false) {
        // The client belongs to its engine: it goes first.
        client_.reset();
        engine_.reset();
        engine::EngineOptions o;
        o.headless = true;
        o.touch = touch;
        o.randomSeed = 11;
        o.clock = clock_;
        engine_ = std::make_unique<engine::Engine>(o);
        RegisterBattleScenes(*engine_);
        client_ = std::make_unique<mp::OfflineClient>(*engine_);
        client_->MakeCurrent();
    }
    // The profile a login installs; chat and control flags as given.
    std::shared_ptr<User> LogIn(bool chatOn = false, bool isSecondControl = false) {
        UserFB record;
        record.name = "Игрок";
        record._gold = 120;
        record._silver = 4500;
        record._cups = 30;
        record.chatOn = chatOn;
        record.isSecondControl = isSecondControl;
        AppState::Of(*engine_).SetCurrentUser(record);
        return AppState::Of(*engine_).currentUser;
    }
    void Load(const std::string& scene) {
        ASSERT_TRUE(engine_->LoadSceneNow(scene)) << scene;
        Frames(2);
    }
    void Frames(int n) { engine_->RunFrames(n, DT); }

    engine::Engine& engine() { return *engine_; }
    engine::Scene& scene() { return engine_->scene(); }
    engine::GameObject& At(const std::string& path) {
        engine::GameObject* o = scene().Find(path);
        if (!o) ADD_FAILURE() << "no " << path;
        return *o;
    }
    bool Shown(const std::string& path) {
        engine::GameObject* o = scene().Find(path);
        return o && o->activeInHierarchy();
    }

    // A screen point at a fraction of an element's rectangle ((0.5, 0.5): its centre).
    engine::Vector2 ScreenPoint(engine::GameObject& o, float fx = 0.5f, float fy = 0.5f) {
        engine::Canvas* canvas = engine::ui::CanvasOf(o);
        EXPECT_NE(canvas, nullptr) << o.Path();
        engine::UiRect r = engine::ui::RectOf(o);
        return canvas->CanvasToScreen({r.x + r.w * fx, r.y + r.h * fy});
    }
    // A mouse click: press and release over the point within one frame.
    void Click(engine::Vector2 p) {
        engine_->input().SetPointer(p);
        engine_->input().SetKey(engine::Key::MouseLeft, true);
        engine_->input().SetKey(engine::Key::MouseLeft, false);
        Frames(1);
    }
    void Click(const std::string& path) { Click(ScreenPoint(At(path))); }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<mp::OfflineClient> client_;
};
