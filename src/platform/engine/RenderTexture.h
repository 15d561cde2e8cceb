#pragma once
// An off-screen image a camera can draw into and a UI image can show. The renderer keeps the
// pixels; headless, it is only a size.

#include <memory>

namespace engine {

struct RenderTexture {
    int width = 256, height = 256;
    // Renderer-owned data (an SDL texture), opaque to the game.
    std::shared_ptr<void> native;
};

}  // namespace engine
