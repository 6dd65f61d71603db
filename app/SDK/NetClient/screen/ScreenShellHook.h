#pragma once
#include <functional>
#include <memory>

namespace platform {
class Window;
}

// What the screen functions need of the app shell, which sits above the UI
// kit. The shell fills these at start-up; until then (and in tests that leave
// them empty) the screen functions use the key window and skip the rest.
// Main thread only.
class ScreenShellHook {
public:
    static ScreenShellHook& shared();

    ScreenShellHook() = default;
    ScreenShellHook(const ScreenShellHook&) = delete;
    ScreenShellHook& operator=(const ScreenShellHook&) = delete;

    // The application delegate's window.
    std::function<std::shared_ptr<platform::Window>()> appWindow;
    // The application delegate's window when the shell gives one, else the
    // key window; nothing when there is neither.
    std::shared_ptr<platform::Window> window() const;
    // Asks the application delegate to update its navigation bar.
    std::function<void()> updateNaviBar;
};
