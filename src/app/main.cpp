// Until the window exists: runs the headless demo scene for four seconds of game time and
// prints what happens in it.
#include <cstdio>

#include "app/DemoScene.h"
#include "platform/engine/Engine.h"

int main() {
    engine::Engine engine({.headless = true});
    RegisterDemoScene(engine);
    if (!engine.LoadSceneNow("demo")) return 1;
    engine.RunFrames(200, 0.02f);
    std::printf("demo: done after %lld frames\n", static_cast<long long>(engine.time().frameCount));
    return 0;
}
