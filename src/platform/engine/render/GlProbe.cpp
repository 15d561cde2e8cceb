/*
 * Asks the X server behind a window whether it offers one of three extensions taken as a sign of
 * hardware OpenGL, and answers true whenever the question cannot be put.
 */
#include "platform/engine/render/GlProbe.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <initializer_list>

namespace engine {

bool HasHardwareGl(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has loaded Xlib for its X11 driver; the engine does not link it itself.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib) return true;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(xlib, "XQueryExtension"));
    // Without the query function the loop finds nothing, so the answer has to start as true.
    bool hardware = query == nullptr;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query && query(info.info.x11.display, extension, &opcode, &event, &error))
            hardware = true;
    }
    SDL_UnloadObject(xlib);
    return hardware;
#else
    (void)window;
    return true;
#endif
}

}  // namespace engine
