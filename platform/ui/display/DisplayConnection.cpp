/*
 * Asks SDL for the native handles behind a window and reads the event descriptor or the screen
 * density from them. Each method branches on the window system SDL reports, with X11 and Wayland
 * code compiled in only where SDL's headers offer it, and falls back to -1 or 0 when the window is
 * null or the lookup fails.
 */
#include "platform/ui/display/DisplayConnection.h"

#include "platform/ui/display/SdlLibrary.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

namespace platform {

int DisplayConnection::fileDescriptor(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of info, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!window || !sdlLibrary().GetWindowWMInfo(window, &info))
        return -1;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
        return info.info.x11.display ? ConnectionNumber(info.info.x11.display) : -1;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: {
        // SDL loads the Wayland client library itself; its function is
        // taken from there rather than linked.
        using GetFd = int (*)(struct wl_display*);
        // Loaded once per process; a failed load stays null, and later calls return -1 too.
        static void* library = sdlLibrary().LoadObject("libwayland-client.so.0");
        auto getFd = library ? reinterpret_cast<GetFd>(sdlLibrary().LoadFunction(library, "wl_display_get_fd")) : nullptr;
        return getFd && info.info.wl.display ? getFd(info.info.wl.display) : -1;
    }
#endif
    default:
        return -1;
    }
}

double DisplayConnection::dotsPerInch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !sdlLibrary().GetWindowWMInfo(window, &info))
        return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        Display* display = info.info.x11.display;
        // The desktop's resources: scaled desktops say Xft.dpi: 192 there.
        // SDL loads the client library itself; the function is taken from it.
        using Resources = char* (*)(Display*);
        static void* library = sdlLibrary().LoadObject("libX11.so.6");
        auto resources = library ? reinterpret_cast<Resources>(sdlLibrary().LoadFunction(library, "XResourceManagerString")) : nullptr;
        if (const char* text = resources ? resources(display) : nullptr) {
            for (const char* line = text; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
                if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
                    // strtod skips the blanks after the colon; text without a number gives 0 and
                    // the search goes on.
                    double dpi = std::strtod(line + 8, nullptr);
                    if (dpi > 0)
                        return dpi;
                }
            }
        }
        int screen = DefaultScreen(display);
        int millimetres = DisplayWidthMM(display, screen);
        // An inch is 25.4 mm: 1920 pixels across 508 mm give 96. A width of 0 mm is turned away
        // before the division.
        return millimetres > 0 ? DisplayWidth(display, screen) * 25.4 / millimetres : 0;
    }
#endif
    return 0;
}

} // namespace platform
