/*
 * Holds the one shared hook; an unset appWindow and one returning null both fall back to the key
 * window.
 */
#include "SDK/NetClient/screen/ScreenShellHook.h"

#include "platform/ui/Window.h"

ScreenShellHook& ScreenShellHook::shared()
{
    static ScreenShellHook hook;
    return hook;
}

std::shared_ptr<platform::Window> ScreenShellHook::window() const
{
    if (appWindow)
        if (auto window = appWindow())
            return window;
    return platform::Window::keyWindow();
}
