#include "platform/engine/Engine.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/rx/MainThread.h"

namespace engine {

std::filesystem::path Engine::DefaultAssetDir() {
    if (const char* env = std::getenv("TANKS_ASSETS"); env && *env) return env;
#ifdef TANKS_DEFAULT_ASSET_DIR
    return TANKS_DEFAULT_ASSET_DIR;
#else
    return "assets";
#endif
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      screenWidth_(options_.screenWidth),
      screenHeight_(options_.screenHeight) {
    mainThread_ = std::make_shared<rx::MainThread>();
    if (options_.assetDir.empty()) options_.assetDir = DefaultAssetDir();
    clock_ = options_.clock ? options_.clock : std::make_shared<SystemClock>();
    preferences_ = std::make_unique<Preferences>(options_.preferencesFile);
    random_.seed(options_.randomSeed ? options_.randomSeed : static_cast<uint32_t>(clock_->UnixMillis()));

    std::filesystem::path physicsFile = options_.assetDir / "physics.json";
    resources_ = std::make_unique<Resources>(options_.assetDir, physicsSettings_);
    if (auto text = resources_->ReadAssetText("physics.json")) {
        std::string error;
        if (!physicsSettings_.Parse(*text, physicsFile.string(), error)) {
            Log::Error("invalid physics settings: " + error);
        }
    } else {
        Log::Warning("no physics settings at " + physicsFile.string() + "; every layer collides");
    }
    scene_ = std::make_unique<Scene>(*this, "Empty");
}

Engine::~Engine() {
    rx::MainThread::Scope scope(*mainThread_);
    scene_.reset();  // components may still call into the engine while they are destroyed
}

float Engine::RandomRange(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(random_);
}

void Engine::RegisterSceneBuilder(const std::string& name, std::function<void(Scene&)> builder) {
    builders_[name] = std::move(builder);
}

bool Engine::HasScene(const std::string& name) {
    return builders_.count(name) || resources_->ReadAssetText(std::filesystem::path("scenes") / (name + ".json"));
}

void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

void Engine::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    sceneLoadedListeners_.push_back(std::move(listener));
}

bool Engine::LoadSceneNow(const std::string& name) {
    auto file = resources_->LoadSceneFile(name);
    auto builder = builders_.find(name);
    if (!file && builder == builders_.end()) {
        Log::Error("scene not found: \"" + name + "\"");
        return false;
    }
    rx::MainThread::Scope scope(*mainThread_);
    selectedUiElement = nullptr;
    scene_.reset();  // the old scene's objects go first, as on a real scene switch
    scene_ = std::make_unique<Scene>(*this, name);
    if (file) scene_->InstantiateAll(*file);
    if (builder != builders_.end()) builder->second(*scene_);
    for (EngineSystem* s : systems_) s->OnSceneLoaded(*this, *scene_);
    for (auto& listener : sceneLoadedListeners_) listener(*scene_);
    return true;
}

void Engine::UnloadScene() {
    rx::MainThread::Scope scope(*mainThread_);
    selectedUiElement = nullptr;
    scene_.reset();
    scene_ = std::make_unique<Scene>(*this, "Empty");
}

void Engine::AddSystem(EngineSystem* system) { systems_.push_back(system); }

void Engine::RemoveSystem(EngineSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::RunFrame(float dt) {
    // A long stall (a debugger, a slow disk) must not make physics catch up for seconds.
    dt = std::clamp(dt, 0.0f, 1.0f / 3.0f);
    // Whatever this frame starts (timers, main-thread work) belongs to this engine.
    rx::MainThread::Scope scope(*mainThread_);
    for (EngineSystem* s : systems_) s->BeginFrame(*this);
    time_.deltaTime = dt;
    time_.time += dt;
    input_.BeginFrame(dt);

    Scene& scene = *scene_;
    scene.StartPhase();
    scene.UpdatePhase();
    scene.RoutinePhase();
    scene.FixedPhase(dt);
    scene.LatePhase();
    scene.DestroyPhase();
    // Timers advance by this frame's time (they never run backwards, whatever the clock does):
    // this engine's once per its frame, and the process's, which hold what was started
    // outside any engine, unless the host pumps that itself (a bot host, once a round).
    mainThread_->Pump(mainThread_->Timers().Now() + dt);
    if (options_.pumpMainThread) {
        rx::MainThread& process = rx::MainThread::Process();
        process.Pump(process.Timers().Now() + dt);
    }

    for (EngineSystem* s : systems_) s->EndFrame(*this);
    ++time_.frameCount;
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        LoadSceneNow(name);
    }
}

}  // namespace engine
