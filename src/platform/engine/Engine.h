#pragma once
// The running engine: the current scene and scene loading, resources, input, time, the wall
// clock, preferences, physics settings, and the hooks through which the window, renderer and
// audio layers join the frame. Headless by default; the window layer adds itself as a system.
//
// One frame (RunFrame):
//   input → systems' BeginFrame → Start (new components) → Update → routines (delayed calls)
//   → physics steps (FixedUpdate, step, contacts) → LateUpdate → destroys → main-thread queue
//   (rx) → systems' EndFrame (render, audio) → a pending scene load.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Input.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/physics/PhysicsSettings.h"

namespace rx {
class MainThread;
}

namespace engine {

class Engine;

// A platform layer that joins the frame loop (window and events, renderer, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame(Engine&) {}  // poll events into Input
    virtual void EndFrame(Engine&) {}    // render, mix
    virtual void OnSceneLoaded(Engine&, Scene&) {}
};

struct EngineOptions {
    std::filesystem::path assetDir;  // empty: $TANKS_ASSETS, else the source tree's assets/
    bool headless = true;
    bool touch = false;                       // the phone build's controls
    std::shared_ptr<Clock> clock;             // default: the system clock
    std::filesystem::path preferencesFile;    // empty: in memory only
    uint32_t randomSeed = 0;                  // 0: seeded from the clock
    int screenWidth = 1280, screenHeight = 720;
    // Each frame pumps the engine's own main-thread context and the process's (what was started
    // outside any engine). A host running several engines in turn pumps the process's itself,
    // once a round, so its timers keep the pace of the frames rather than running once more
    // for every engine.
    bool pumpMainThread = true;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static std::filesystem::path DefaultAssetDir();

    Scene& scene() { return *scene_; }
    Resources& resources() { return *resources_; }
    Input& input() { return input_; }
    const Time& time() const { return time_; }
    Clock& clock() { return *clock_; }
    int64_t UnixMillis() const { return clock_->UnixMillis(); }
    Preferences& preferences() { return *preferences_; }
    // This engine's main-thread context: its timers and the work posted to it.
    rx::MainThread& mainThread() { return *mainThread_; }
    // State of the layers above that belongs to this engine alone (the game's battle roster,
    // say): one object of each type, made on first use, kept for the engine's life.
    template <class T>
    T& Context() {
        std::shared_ptr<void>& slot = contexts_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    const PhysicsSettings& physicsSettings() const { return physicsSettings_; }
    PhysicsSettings& mutablePhysicsSettings() { return physicsSettings_; }
    std::mt19937& random() { return random_; }
    // Uniform in [min, max].
    float RandomRange(float min, float max);
    const EngineOptions& options() const { return options_; }

    bool headless() const { return options_.headless; }
    bool touch() const { return options_.touch; }
    // "Android" in the touch build, "Linux" otherwise.
    std::string PlatformName() const { return options_.touch ? "Android" : "Linux"; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void SetScreenSize(int w, int h) { screenWidth_ = w; screenHeight_ = h; }

    // A scene by name: its file assets/scenes/<name>.json (if any) is instantiated, then the
    // builder registered under that name (if any) runs. Loading happens at the end of the
    // current frame; LoadSceneNow switches at once (start-up, tests).
    void RegisterSceneBuilder(const std::string& name, std::function<void(Scene&)> builder);
    bool HasScene(const std::string& name);
    void LoadScene(const std::string& name);
    bool LoadSceneNow(const std::string& name);
    const std::string& pendingScene() const { return pendingScene_; }
    // Destroys the current scene's objects now and leaves an empty scene (quitting: components
    // release and save what they hold while the services they talk to still run).
    void UnloadScene();
    // Called after each scene load (the multiplayer client releases held messages here).
    void AddSceneLoadedListener(std::function<void(Scene&)> listener);

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The systems that joined the frame (a game part finds the multiplayer client of this engine).
    const std::vector<EngineSystem*>& systems() const { return systems_; }

    // One frame of `dt` seconds.
    void RunFrame(float dt);
    void RunFrames(int count, float dt) {
        for (int i = 0; i < count; ++i) RunFrame(dt);
    }
    bool quitRequested() const { return quit_; }
    void Quit() { quit_ = true; }

    // The UI element that has keyboard focus (an input field), or null.
    Handle<GameObject> selectedUiElement;
    // Whether the system's mouse cursor shows over the window (the window applies it).
    bool cursorVisible = true;

private:
    friend class Scene;  // advances time_ through the physics steps
    EngineOptions options_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Preferences> preferences_;
    PhysicsSettings physicsSettings_;
    std::unique_ptr<Resources> resources_;
    Input input_;
    Time time_;
    std::mt19937 random_;
    // Declared before the scene: components dispose their timers and reach their context
    // while the scene goes.
    std::map<std::type_index, std::shared_ptr<void>> contexts_;
    std::shared_ptr<rx::MainThread> mainThread_;
    std::unique_ptr<Scene> scene_;
    std::map<std::string, std::function<void(Scene&)>> builders_;
    std::vector<std::function<void(Scene&)>> sceneLoadedListeners_;
    std::vector<EngineSystem*> systems_;
    std::string pendingScene_;
    int screenWidth_, screenHeight_;
    bool quit_ = false;
};

}  // namespace engine
