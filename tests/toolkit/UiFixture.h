#pragma once
// An engine with a screen canvas and helpers that build widgets in code and press on them
// with synthetic pointer and touch events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Text.h"

class UiTest : public ::testing::Test {
protected:
    UiTest() : engine_(Options()) {
        canvasObject_ = &scene().CreateObject("Canvas");
        canvas_ = &canvasObject_->AddComponent<engine::Canvas>();
    }
    static engine::EngineOptions Options() {
        engine::EngineOptions o;
        o.assetDir = TANKS_TEST_DATA_DIR;
        o.headless = true;
        o.randomSeed = 3;
        return o;
    }
    engine::Scene& scene() { return engine_.scene(); }
    engine::Input& input() { return engine_.input(); }
    void Frame() { engine_.RunFrame(0.02f); }

    // A widget object under `parent` (default: the canvas) centred at canvas (x, y).
    engine::GameObject& Widget(const std::string& name, float x, float y, float w, float h,
                               engine::GameObject* parent = nullptr) {
        engine::GameObject& o = scene().CreateObject(name, &(parent ? *parent : *canvasObject_).transform());
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        if (parent) rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
        rt.anchoredPosition = {x, y};
        rt.sizeDelta = {w, h};
        o.AddComponent<engine::Image>();
        return o;
    }
    // Screen pixel at the centre of an object's rectangle.
    engine::Vector2 ScreenCentre(engine::GameObject& o) {
        return canvas_->CanvasToScreen(engine::ui::RectOf(o).Center());
    }
    void MouseDown(engine::Vector2 p) {
        input().SetPointer(p);
        input().SetKey(engine::Key::MouseLeft, true);
        Frame();
    }
    void MouseUp(engine::Vector2 p) {
        input().SetPointer(p);
        input().SetKey(engine::Key::MouseLeft, false);
        Frame();
    }
    void Click(engine::GameObject& o) {
        MouseDown(ScreenCentre(o));
        MouseUp(ScreenCentre(o));
    }

    engine::Engine engine_;
    engine::GameObject* canvasObject_;
    engine::Canvas* canvas_;
};
