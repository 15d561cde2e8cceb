#pragma once
// Whether a window's OpenGL would be drawn by a graphics card. Under an X server that offers
// neither direct rendering (DRI3, DRI2) nor a vendor's own GL (NVIDIA), such as Xvfb, a VNC
// server or a forwarded display, OpenGL falls back to a software rasteriser inside this
// process: it costs a JIT compiler and its driver (about 100 MB resident) and a thread per
// core, and draws no faster than SDL's own software renderer, which this engine's drawing is
// made for (it keeps pictures at their drawn size, see ScaledTextures).

struct SDL_Window;

namespace engine {

// False only when the window is on an X server known to lack hardware OpenGL; true elsewhere
// (other video drivers, or when the server cannot be asked).
bool HasHardwareGl(SDL_Window* window);

}  // namespace engine
