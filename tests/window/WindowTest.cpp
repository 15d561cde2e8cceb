// The game window on a real X server without hardware OpenGL (the test runs under Xvfb): it
// must draw with SDL's software renderer, as screenshots do, and show the scene.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/render/Window.h"

using namespace engine;

TEST(WindowTest, WithoutHardwareGlTheWindowDrawsWithTheSoftwareRenderer) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    EngineOptions o;
    o.assetDir = TANKS_TEST_DATA_DIR;
    o.headless = true;
    Engine engine(o);
    GameObject& camObject = engine.scene().CreateObject("Main Camera");
    camObject.tag = "MainCamera";
    camObject.AddComponent<Camera>().backgroundColor = Color::Black();
    auto& box = engine.scene().CreateObject("Box").AddComponent<SpriteRenderer>();
    box.sprite = "Square";
    box.color = {0, 0, 1, 1};

    Window window;
    std::string error;
    ASSERT_TRUE(window.Open("window test", 320, 240, error)) << error;
    EXPECT_EQ(window.rendererName(), "software") << "Xvfb offers no DRI3, DRI2 or NV-GLX";
    engine.AddSystem(&window);
    engine.RunFrame(1.0f / 60);
    // What the last frame drew, read back from the window's renderer.
    Uint32 centre = 0;
    SDL_Rect px{160, 120, 1, 1};
    ASSERT_EQ(
        SDL_RenderReadPixels(window.renderer()->sdl(), &px, SDL_PIXELFORMAT_ARGB8888, &centre, 4),
        0)
        << SDL_GetError();
    EXPECT_EQ(centre & 0xFFFFFF, 0x0000FFu) << std::hex << centre;
    engine.RemoveSystem(&window);
}

// The game's window is titled with its Russian name: the title reaches the window system as
// UTF-8, not as bytes of another code page.
TEST(WindowTest, TheTitleReachesTheWindowSystemInUtf8) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    Window window;
    std::string error;
    ASSERT_TRUE(window.Open("Танковый бой", 320, 240, error)) << error;
    EXPECT_EQ(window.title(), "Танковый бой");
}
