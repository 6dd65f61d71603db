#pragma once
// What the chat benchmarks share: a signed-in sandbox, a key window whose
// navigation stack the measured screens are pushed on, and the clock.
#include "BenchTime.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class NavigationController;
class Window;
}

struct ChatBenchScreen {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> stack;
};

// Points the sandbox at `home` and signs `userId` of `organizationId` in.
void chatBenchSignIn(const std::string& home, const std::string& userId, const std::string& organizationId);

// A key window over a stack with an empty root screen; the app's window for
// the screens that look it up.
ChatBenchScreen makeChatBenchScreen();

// Runs the main loop's due work until none is left.
void chatBenchSettle();

// Draws the window as the display would, without encoding an image: what
// the user waits for is the drawn screen.
void chatBenchDraw(const ChatBenchScreen& screen);

// The conversation list's figures, printed by the program's main.
void reportThreadListFigures();
