#pragma once

struct SDL_Window;

namespace platform {

// The connection to the display server behind an SDL window. Its own file,
// built alone: the window system's headers define words (None, Window,
// Status) that other files use.
class DisplayConnection {
public:
    // The descriptor that becomes readable when the window has events, for
    // the main loop to sleep on; -1 when the video driver gives none.
    static int fileDescriptor(SDL_Window* window);
    // The density the desktop asks for (its Xft.dpi setting), else the
    // screen's own; 0 when the window system tells neither.
    static double dotsPerInch(SDL_Window* window);
};

} // namespace platform
