// The game window on a real X server without hardware OpenGL (the test runs under Xvfb): it
// must draw with SDL's software renderer, as screenshots do, and show the scene; and its
// close (the window manager's) quits the game without a question, while Escape asks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "account/AppState.h"
#include "account/UserFB.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Scene.h"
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

TEST(WindowTest, ClosingTheWindowQuitsAtOnceWhileEscapeAsksFirst) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    EngineOptions o;
    o.headless = true;
    Engine engine(o);
    UserFB record;
    record.name = "Игрок";
    AppState::Of(engine).SetCurrentUser(record);
    Window window;
    std::string error;
    ASSERT_TRUE(window.Open("window test", 640, 360, error)) << error;
    engine.AddSystem(&window);
    ASSERT_TRUE(engine.LoadSceneNow("MainMenu"));
    engine.RunFrames(3, 1.0f / 60);

    // Escape, as the keyboard gives it to the window: the game's own question, no quitting.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event key{};
        key.type = type;
        key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    }
    engine.RunFrames(2, 1.0f / 60);
    EXPECT_NE(engine.scene().Find("ConfirmDialog"), nullptr);
    EXPECT_FALSE(engine.quitRequested());

    // The window's close: quitting, without waiting for an answer.
    SDL_Event close{};
    close.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();
    engine.RunFrame(1.0f / 60);
    EXPECT_TRUE(engine.quitRequested());
    engine.UnloadScene();
    engine.RemoveSystem(&window);
}
