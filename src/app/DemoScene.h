#pragma once

namespace engine {
class Engine;
}

// A headless demonstration scene "demo": a tank-sized body drives into a wall and fires a
// scout through a trigger zone; its components print what happens.
void RegisterDemoScene(engine::Engine& engine);
