/*
 * Posts the memory warning notification, then walks the controllers of the visible windows and
 * tells each one once. The walk goes depth first through children and presented controllers, with
 * one list shared by all windows.
 */
#include "platform/ui/MemoryWarning.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

void collectControllers(const std::shared_ptr<ViewController>& controller,
                        std::vector<std::shared_ptr<ViewController>>& out)
{
    // A child answers its container's presentation too: each once.
    if (!controller || std::find(out.begin(), out.end(), controller) != out.end())
        return;
    // Added before going deeper, so a controller met again further down ends the walk there.
    out.push_back(controller);
    for (const auto& child : controller->childViewControllers())
        collectControllers(child, out);
    collectControllers(controller->presentedViewController(), out);
}

} // namespace

void MemoryWarning::simulate()
{
    NotificationCenter::defaultCenter().post(kApplicationDidReceiveMemoryWarningNotification, nullptr);
    // Gathered first: a controller may drop others while it is told.
    std::vector<std::shared_ptr<ViewController>> controllers;
    // The list owns its controllers, so one dropped while another is being told stays alive and is
    // still told.
    for (const auto& window : Window::visibleWindows())
        collectControllers(window->rootViewController(), controllers);
    for (const auto& controller : controllers)
        controller->didReceiveMemoryWarning();
}

} // namespace platform
