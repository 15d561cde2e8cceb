/*
 * Runs the two places where frames are drawn, a desktop window and an off-screen surface, each
 * handing an SDL renderer it owns to an engine Renderer that does the drawing. The window must be
 * opened first; after that BeginFrame feeds pending SDL events into Input, and EndFrame draws,
 * paces and presents. Pointer and touch positions are converted to output pixels, the same units
 * passed to SetScreenSize. The off-screen view takes no input and presents nothing: its finished
 * pixels stay in the surface to be read or saved. Both tear down in reverse order of creation.
 */
#include "platform/engine/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/render/GlProbe.h"
#include "platform/engine/render/Renderer.h"

namespace engine {

// Scancodes name physical key positions, so the result does not follow the keyboard layout.
// Letters and digits are mapped by offset, which needs Key::A to Key::Z and Key::Num1 to Key::Num9
// to stay consecutive and in order: SDL_SCANCODE_D is 3 past A and gives Key::A + 3.
Key KeyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    // SDL places 0 after 9, outside the run of 1 to 9, so it needs its own case. Both Enter keys
    // map to Key::Return.
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_F1: return Key::F1;
        case SDL_SCANCODE_F11: return Key::F11;
        case SDL_SCANCODE_F12: return Key::F12;
        default: return Key::None;
    }
}

Window::Window() = default;

// The Renderer goes first because it works on sdlRenderer_, and the SDL renderer goes before the
// window it draws to. When Open never got a window, both pointers are null and the video subsystem
// is not released here, since Open has already done so or never started it.
Window::~Window() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || sdlRenderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(const std::string& title, int width, int height, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    // Must be set before textures are created, as SDL reads the scale quality at texture creation.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The error text is taken before the subsystem is shut down, while it still describes the
        // failed window.
        error = std::string("the window cannot open (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // SDL_GetHint also sees the SDL_RENDER_DRIVER environment variable, so a driver chosen there
    // skips the probe and goes straight to the accelerated attempt below.
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HasHardwareGl(window_)) {
        // Without this SDL would still present the software renderer's frames through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // The attempts form a chain in which each runs only while there is no renderer: accelerated
    // with vsync, then software. If all fail, window_ stays set and the destructor releases it.
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        error = std::string("no renderer for the window (") + SDL_GetError() + ")";
        return false;
    }
    // If the query fails, vsync_ stays false and EndFrame paces frames by the clock.
    SDL_RendererInfo info{};
    // SDL's software renderer may report vsync for a window, but presenting does not wait.
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0)
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    Log::Info("Window renderer: " + rendererName() + (vsync_ ? " (vsync)" : ""));
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    // Typed characters arrive as SDL_TEXTINPUT events only while text input is on.
    SDL_StartTextInput();
    return true;
}

std::string Window::title() const {
    return window_ ? SDL_GetWindowTitle(window_) : std::string();
}

std::string Window::rendererName() const {
    SDL_RendererInfo info{};
    if (!sdlRenderer_ || SDL_GetRendererInfo(sdlRenderer_, &info) != 0 || !info.name) return {};
    return info.name;
}

// Sleeps until the next beat of the display's refresh rate, or of 60 Hz when the rate is unknown.
// At 60 Hz the period is about 16.7 ms; a frame 5 ms late is presented at once and the next is due
// 11.7 ms later. The initial zero time point normally counts as late, so the first frame starts
// the beat.
void Window::WaitForRefresh() {
    SDL_DisplayMode mode{};
    int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / hz));
    auto now = std::chrono::steady_clock::now();
    // A frame that ran late starts the beat again rather than hurrying the next ones.
    if (nextPresent_ < now - period) nextPresent_ = now;
    else std::this_thread::sleep_until(nextPresent_);
    // Steps from the planned time, not from now, so small oversleeps do not add up.
    nextPresent_ += period;
}

void Window::ToggleFullScreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The output size is read before the events, so a resize handled in this loop reaches the engine
// on the next frame.
void Window::BeginFrame(Engine& engine) {
    Input& in = engine.input();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    // Window coordinates may differ from pixels on high-density screens.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Pixels per window unit: a window 800 wide with 1600 pixels of output gives 2, so a mouse at
    // 100 becomes 200. A zero window size falls back to 1 to avoid dividing by zero.
    float sx = ww > 0 ? static_cast<float>(w) / ww : 1, sy = wh > 0 ? static_cast<float>(h) / wh : 1;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: engine.Quit(); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key k = KeyFromScancode(e.key.keysym.scancode);
                // Repeats are ignored, otherwise holding F11 would keep switching modes.
                if (e.type == SDL_KEYDOWN && k == Key::F11 && !e.key.repeat) ToggleFullScreen();
                // A held key repeats (a held Backspace keeps deleting, as in any text box).
                if (e.type == SDL_KEYDOWN && e.key.repeat) in.RepeatKey(k);
                else if (k != Key::None) in.SetKey(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT: in.AddText(e.text.text); break;
            case SDL_MOUSEMOTION:
                // SDL can also report a finger as a mouse; those events are dropped so one touch
                // is not counted twice.
                if (e.motion.which != SDL_TOUCH_MOUSEID) in.SetPointer({e.motion.x * sx, e.motion.y * sy});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as touches
                // The position is updated before the button, so the press lands where the click
                // happened.
                in.SetPointer({e.button.x * sx, e.button.y * sy});
                Key k = e.button.button == SDL_BUTTON_LEFT    ? Key::MouseLeft
                        : e.button.button == SDL_BUTTON_RIGHT ? Key::MouseRight
                                                              : Key::MouseMiddle;
                in.SetKey(k, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID) in.AddScroll(static_cast<float>(e.wheel.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                // Finger positions are fractions of the window, so 0.5 on a 1600-pixel output is
                // 800. The mask keeps the low 31 bits of the 64-bit finger id, giving a
                // non-negative int.
                in.SetTouch(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), {e.tfinger.x * w, e.tfinger.y * h},
                            e.type != SDL_FINGERUP);
                break;
            default: break;
        }
    }
    // A zero size is not passed on; the engine keeps the last usable one.
    if (w > 0 && h > 0) engine.SetScreenSize(w, h);
}

void Window::EndFrame(Engine& engine) {
    SDL_ShowCursor(engine.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    renderer_->RenderFrame(engine);
    // Waits after drawing and before presenting, so the drawing time counts as part of the period.
    if (!vsync_) WaitForRefresh();
    SDL_RenderPresent(sdlRenderer_);
}

// On failure renderer_ stays null, which makes ok() false and EndFrame do nothing.
OffscreenView::OffscreenView(int width, int height) : width_(width), height_(height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        Log::Error(std::string("Off-screen surface cannot be made: ") + SDL_GetError());
        return;
    }
    surface_ = s;
    sdlRenderer_ = SDL_CreateSoftwareRenderer(s);
    if (!sdlRenderer_) {
        Log::Error(std::string("Software renderer cannot start: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
}

OffscreenView::~OffscreenView() {
    renderer_.reset();
    // The software renderer draws into the surface but does not own it, so it is destroyed first
    // and the surface freed separately.
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
}

void OffscreenView::EndFrame(Engine& engine) {
    if (!renderer_ || !drawOnEndFrame) return;
    engine.SetScreenSize(width_, height_);
    renderer_->RenderFrame(engine);
    // SDL queues draw commands; flushing writes them to the surface, so that PixelAt and SavePng
    // see the finished frame.
    SDL_RenderFlush(sdlRenderer_);
}

bool OffscreenView::SavePng(const std::string& file) const {
    if (!surface_) return false;
    if (IMG_SavePNG(static_cast<SDL_Surface*>(surface_), file.c_str()) != 0) {
        Log::Error("Screenshot " + file + " cannot be written: " + IMG_GetError());
        return false;
    }
    return true;
}

uint32_t OffscreenView::PixelAt(int x, int y) const {
    auto* s = static_cast<SDL_Surface*>(surface_);
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    // The pitch is in bytes and may include padding, so the row step comes from it and not from
    // the width: with a pitch of 400, pixel (3, 2) is at index 2 * 100 + 3 = 203. Outside the
    // surface the result is 0, the same as a fully transparent black pixel.
    return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

}  // namespace engine
