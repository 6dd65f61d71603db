#pragma once
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

class InputTranslator;

// The phone's screen on a desktop: a window the size of the phone's screen,
// drawn at 2x on a high-density display, that shows what the app's windows
// draw, stacked by level, and turns the mouse, the wheel and the keyboard
// into the phone's input (InputTranslator). Its events are read on the main loop,
// which sleeps on the display connection; it draws when the loop has run
// something and is about to sleep, at most once a frame after a frame that
// changed the screen (FramePacing), and sends the screen only the rectangles
// that changed. Main thread only; one at a time.
class DisplayWindow {
public:
    static constexpr const char* kTitle = "Quorbel";
    static constexpr double kFrameInterval = 1.0 / 60;

    // Whether there is a display to open a window on (DISPLAY or
    // WAYLAND_DISPLAY is set). Touches nothing of the window system.
    static bool isDisplayPresent();
    // A launch timed from outside names a descriptor in this variable: at
    // the program's first frame on the screen (or, without a window, its
    // first screen made) one line, "first frame", goes there, once, and the
    // descriptor is closed. Nothing without the variable.
    static constexpr const char* kFirstFrameFdVariable = "QUORBEL_FIRST_FRAME_FD";
    static void announceFirstFrame();
    // Starts loading the window system's libraries on a thread of their
    // own, so that the launch goes on meanwhile and open() finds them ready.
    // First thing in main, before any other thread: without a session bus
    // it sets the environment so that open() starts none (see the .cpp).
    static void prepare();
    // Opens the window over the main screen's size; nullptr, with the reason
    // logged, when the window system refuses.
    static std::unique_ptr<DisplayWindow> open();

    ~DisplayWindow();
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    // Pixels per point.
    double scale() const;
    Size pixelSize() const;
    InputTranslator& input();

    // Runs when the user closes the window.
    std::function<void()> onClose;
    // Runs once, when the first frame with a window in it has been sent to
    // the screen.
    std::function<void()> onFirstFrame;
    // Runs after every frame drawn, once what it changed is sent (whether
    // or not it changed anything).
    std::function<void()> onFrameDrawn;

    // Draws the windows now and sends what changed to the screen; the
    // number of rectangles sent (0: the screen already showed it).
    std::size_t drawFrame();
    // Reads the window's events that are waiting and hands them on; how many
    // of them may have changed the screen.
    int pumpEvents();

private:
    struct Impl;
    explicit DisplayWindow(std::unique_ptr<Impl> impl);
    void frameDue();

    std::unique_ptr<Impl> d_;
};

} // namespace platform
