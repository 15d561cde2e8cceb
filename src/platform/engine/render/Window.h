#pragma once
// The game window: a resizable SDL window with a vsynced renderer. Each frame it turns SDL
// events into Input (keys, mouse, wheel, typed text, touches with several fingers) before the
// frame, and draws and presents the scene after it. F11 toggles full screen; closing the
// window asks the engine to quit.
// Where OpenGL would only be a software rasteriser (GlProbe.h), the window draws with SDL's
// software renderer, as screenshots do; that renderer has no vsync, so presenting then waits
// for the display's next refresh time itself. SDL_RENDER_DRIVER, when set, chooses instead.

#include <chrono>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Renderer;

class Window : public EngineSystem {
public:
    Window();
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window; false with `error` set when there is no display or no renderer.
    bool Open(const std::string& title, int width, int height, std::string& error);
    void BeginFrame(Engine& engine) override;
    void EndFrame(Engine& engine) override;

    Renderer* renderer() { return renderer_.get(); }
    // The SDL renderer's name ("opengl", "software", ...); empty before Open.
    std::string rendererName() const;
    // The title bar's text (UTF-8) as the window system has it; empty before Open.
    std::string title() const;
    void ToggleFullScreen();

private:
    void WaitForRefresh();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool vsync_ = false;
    std::chrono::steady_clock::time_point nextPresent_{};
};

// Draws frames off-screen with the software renderer into a surface (no display needed):
// screenshots, benchmarks and rendering tests.
class OffscreenView : public EngineSystem {
public:
    OffscreenView(int width, int height);
    ~OffscreenView() override;
    OffscreenView(const OffscreenView&) = delete;
    OffscreenView& operator=(const OffscreenView&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    void EndFrame(Engine& engine) override;
    // Writes the last frame as PNG; false (logged) on failure.
    bool SavePng(const std::string& file) const;
    // Pixel of the last frame as 0xAARRGGBB.
    uint32_t PixelAt(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    Renderer* renderer() { return renderer_.get(); }
    // Whether EndFrame draws (benchmarks draw by hand).
    bool drawOnEndFrame = true;

private:
    int width_, height_;
    void* surface_ = nullptr;  // SDL_Surface
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

// Maps an SDL scancode to the engine's key (Key::None for keys the game does not use).
Key KeyFromScancode(int scancode);

}  // namespace engine
