// CPU time of one frame through the software renderer at 1280 × 720: the gallery scene, a
// synthetic battle frame (12 tanks with turrets, 40 shells, 300 particles, 12 overhead
// displays, 30 interface widgets) and the main menu with a tank tree open (its cards, icons and
// connector lines over the hangar). Goal: well under 8 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "battle/BattleScenes.h"
#include "hangar/UIscript.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/render/Window.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"

using namespace engine;

namespace {

// The fixed seed makes random draws repeat from run to run, so the timings compare the same frame.
// Drawing goes through an OffscreenView that each benchmark creates itself.
EngineOptions Options() {
    EngineOptions o;
    o.headless = true;
    o.randomSeed = 1;
    return o;
}

// Puts both anchors on one point of the parent, so sizeDelta is the plain width and height. A
// caller that wants a stretched rectangle moves anchorMax through the returned reference.
RectTransform& Rect(GameObject& o, Vector2 anchor, Vector2 pos, Vector2 size) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

// Every position, angle and text comes from the loop indices alone, so each call builds the same
// scene. It expects a scene without a camera or canvas of its own.
void BuildBattle(Scene& scene) {
    GameObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<Camera>().orthographicSize = 9;
    const char* S = "UI/Sprites/";
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().renderMode = "ScreenSpaceCamera";
    for (int i = 0; i < 12; ++i) {
        // Degrees: twelve steps of 30 close the ring. Tank 3 has a = 90, so it stands at (0, 6) on
        // the 9 by 6 ellipse, turned to 107.
        float a = i * 30.0f;
        GameObject& tank = scene.CreateObject("Tank " + std::to_string(i));
        tank.transform().SetPosition({std::cos(a * DEG2RAD) * 9, std::sin(a * DEG2RAD) * 6, 0});
        tank.transform().SetRotation(a + 17);
        auto& hull = tank.AddComponent<SpriteRenderer>();
        hull.sprite = std::string(S) + "Hull";
        hull.sortingLayer = "Tanks";
        hull.pixelsPerUnit = 60;
        GameObject& turret = scene.CreateObject("Turret", &tank.transform());
        // Added to the hull's angle, so tank 0 has its hull at 17 and its turret at 57. With these
        // offsets no hull or turret lands on a multiple of 90, and each is drawn truly rotated.
        turret.transform().SetLocalRotation(40);
        auto& tr = turret.AddComponent<SpriteRenderer>();
        tr.sprite = std::string(S) + "Turret";
        tr.sortingLayer = "Tanks";
        tr.sortingOrder = 1;
        tr.pixelsPerUnit = 60;
        // Overhead display: a bar with its fill, a name, hit points, a reload ring.
        GameObject& ui = scene.CreateObject("TankUI", &canvas.transform());
        // The display hangs under the canvas, not under the tank, so it takes the tank's place but
        // not its rotation. One copy is enough because nothing here moves the tanks.
        ui.transform().SetPosition(tank.transform().position());
        GameObject& bar = scene.CreateObject("Slider", &ui.transform());
        Rect(bar, {0.5f, 0.5f}, {0, 70}, {150, 16});
        bar.AddComponent<Image>().color = {0.2f, 0.4f, 0.8f, 0.6f};
        GameObject& fill = scene.CreateObject("Fill", &bar.transform());
        auto& frt = Rect(fill, {0, 0}, {0, 0}, {0, 0});
        // With the lower anchor at (0, 0) and a zero sizeDelta, the anchors alone set the size:
        // 70% of the 150 wide bar, 105, at its full height of 16.
        frt.anchorMax = {0.7f, 1};
        fill.AddComponent<Image>().color = {0.2f, 0.4f, 0.8f, 1};
        GameObject& name = scene.CreateObject("TankNameText", &bar.transform());
        Rect(name, {0.5f, 1}, {0, 16}, {200, 24});
        name.AddComponent<Text>().text = "Игрок_" + std::to_string(i);
        GameObject& hp = scene.CreateObject("TankHPText", &bar.transform());
        Rect(hp, {0.5f, 0.5f}, {0, 0}, {150, 16});
        auto& hpt = hp.AddComponent<Text>();
        hpt.text = std::to_string(300 + i * 20) + "/700";
        hpt.fontSize = 13;
        GameObject& reload = scene.CreateObject("TankReloadImage", &bar.transform());
        Rect(reload, {1, 0.5f}, {22, 0}, {28, 28});
        auto& ri = reload.AddComponent<Image>();
        ri.sprite = std::string(S) + "Circle";
        ri.imageType = "Filled";
        ri.fillMethod = "Radial360";
        // Runs from 0.1 to 0.87 over the twelve tanks, so each ring is a partial sector of a
        // different angle and none is full.
        ri.fillAmount = 0.1f + i * 0.07f;
    }
    for (int i = 0; i < 40; ++i) {
        GameObject& shell = scene.CreateObject("Shell");
        shell.transform().SetPosition({-14 + i * 0.7f, std::sin(i * 0.9f) * 7, 0});
        shell.transform().SetRotation(i * 9.0f);
        auto& s = shell.AddComponent<SpriteRenderer>();
        s.sprite = std::string(S) + "Circle";
        s.size = {0.15f, 0.4f};
        s.color = {1, 0.85f, 0.3f, 1};
        s.sortingLayer = "Shells";
    }
    for (int i = 0; i < 6; ++i) {
        GameObject& fx = scene.CreateObject("Fx");
        fx.transform().SetPosition({-10 + i * 4.0f, -3, 0});
        auto& p = fx.AddComponent<ParticleSystem>();
        p.maxParticles = 50;
        p.emissionRate = 500;
        p.lifetime = 10;
        p.startSize = 0.4f;
        p.startSpeed = 0.5f;
        p.Stop(true);
        // The burst fills maxParticles exactly, and six emitters give 300 in all. The 10 s
        // lifetime outlasts the 0.05 s that WarmUp plays, and the measured loop steps no frames,
        // so the count holds.
        p.Emit(50);
    }
    // 30 widgets of a battle screen: buttons, labels, the sticks.
    for (int i = 0; i < 30; ++i) {
        GameObject& w = scene.CreateObject("Widget", &canvas.transform());
        // Ten columns and three rows hung from the top left corner, hence the negative y. The
        // integer division picks the row: widget 23 is in column 3, row 2, at (440, -160).
        Rect(w, {0, 1}, {80.0f + (i % 10) * 120, -40.0f - (i / 10) * 60}, {110, 48});
        if (i % 2 == 0) {
            auto& im = w.AddComponent<Image>();
            im.sprite = std::string(S) + "RoundedRect";
            im.color = {0.2f, 0.25f, 0.3f, 0.9f};
        } else {
            auto& t = w.AddComponent<Text>();
            // Only odd i get here; of those, the multiples of 3 (3, 9, 15, 21, 27) show the
            // symbols and the other ten the Cyrillic label.
            t.text = i % 3 ? "В БОЙ!" : "◇ ◆ ◈ ▼";
            t.fontSize = 22;
        }
    }
}

// Runs the scene a few frames and draws one, so sprites are loaded and texts laid out before
// the measured frames (a separate function so a profiler can leave it out).
__attribute__((noinline)) void WarmUp(Engine& e, OffscreenView& view) {
    e.RunFrames(3, 1.0f / 60);
    e.SetScreenSize(1280, 720);
    view.renderer()->RenderFrame(e);
}

// Times drawing alone: the scene must be complete on entry, and no game frame runs inside the
// measured loop.
void RunBench(benchmark::State& state, Engine& e, OffscreenView& view) {
    // Leaves drawing to the explicit RenderFrame calls, so the frames WarmUp runs do not draw as
    // well.
    view.drawOnEndFrame = false;
    e.AddSystem(&view);
    WarmUp(e, view);
    for (auto _ : state) {
        e.SetScreenSize(1280, 720);
        view.renderer()->RenderFrame(e);
    }
    // Set after the loop, so reading the figures costs no measured time.
    state.counters["sprites"] = view.renderer()->stats().sprites;
    state.counters["particles"] = view.renderer()->stats().particles;
    state.counters["texts"] = view.renderer()->stats().texts;
    // The callers declare the view after the engine, so it is destroyed first; the engine must not
    // still hold it then.
    e.RemoveSystem(&view);
}

void BM_GalleryFrame(benchmark::State& state) {
    Log::SetMinimumLevel(LogLevel::Error);
    Engine e(Options());
    OffscreenView view(1280, 720);
    // Returning before the measured loop reports an error instead of the time of an empty scene.
    if (!e.LoadSceneNow("gallery")) {
        state.SkipWithError("no gallery scene");
        return;
    }
    RunBench(state, e, view);
}

void BM_BattleFrame(benchmark::State& state) {
    Log::SetMinimumLevel(LogLevel::Error);
    Engine e(Options());
    OffscreenView view(1280, 720);
    BuildBattle(e.scene());
    RunBench(state, e, view);
}

void BM_TreePanelFrame(benchmark::State& state) {
    Log::SetMinimumLevel(LogLevel::Error);
    Engine e(Options());
    RegisterBattleScenes(e);
    OffscreenView view(1280, 720);
    UserFB player;
    player.name = "Игрок";
    player._silver = 50000;
    player._cups = 300;
    player._maxCupsCount = 300;
    player.tanks = {"T-34", "KV-1"};
    // The player is set before the menu loads, so the scene's objects find a user with tanks and
    // silver from their first frame.
    AppState::Of(e).SetCurrentUser(player);
    if (!e.LoadSceneNow("MainMenu")) {
        state.SkipWithError("no main menu");
        return;
    }
    // The icons are drawn on the first frames; the panel opens as its button opens it.
    view.drawOnEndFrame = false;
    e.AddSystem(&view);
    e.RunFrames(2, 1.0f / 60);
    view.renderer()->RenderFrame(e);
    // RunBench adds the view itself, so it has to come off here or it would be registered twice.
    e.RemoveSystem(&view);
    if (UIscript* menu = e.scene().FindObjectOfType<UIscript>()) menu->Shop_Button_Click();
    // WarmUp's three frames follow the click, which lets the opened panel be laid out and drawn
    // once before timing starts.
    RunBench(state, e, view);
}

}  // namespace

// Each repetition calls the function again with a new engine and scene; only the aggregates over
// the five are printed.
BENCHMARK(BM_TreePanelFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
