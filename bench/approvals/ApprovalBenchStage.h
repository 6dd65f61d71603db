#pragma once
// What the approval benchmarks set up alike: a screen pushed on a navigation
// stack in a window of the main screen's size, and the milliseconds a step
// took.
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <memory>

namespace approvalbench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stage {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> stack;
};

// Pushes the screen, unanimated, over an empty root and lays the window out.
inline Stage pushInWindow(const std::shared_ptr<platform::ViewController>& screen)
{
    Stage made;
    made.window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    made.stack = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    made.window->setRootViewController(made.stack);
    made.window->makeKeyAndVisible();
    made.stack->pushViewController(screen, false);
    made.window->layoutIfNeeded();
    return made;
}

} // namespace approvalbench
