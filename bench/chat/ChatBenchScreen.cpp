/*
 * Prepares what the chat benchmarks share: the sandbox and current user, then a key window whose
 * stack takes the pushed screens. Settling empties the main loop between steps, and drawing stands
 * in for the display's frame.
 */
#include "ChatBenchScreen.h"

#include "BenchDisplay.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

void chatBenchSignIn(const std::string& home, const std::string& userId, const std::string& organizationId)
{
    platform::Sandbox::setHome(home);
    QZUser::currentUser().setUserId(userId);
    QZUser::currentUser().setOrganizationId(organizationId);
}

ChatBenchScreen makeChatBenchScreen()
{
    ChatBenchScreen made;
    made.window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    made.stack = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    made.window->setRootViewController(made.stack);
    made.window->makeKeyAndVisible();
    // The closure keeps its own shared_ptr, so the hook holds the window even after the returned
    // struct is gone.
    ScreenShellHook::shared().appWindow = [w = made.window] { return w; };
    return made;
}

void chatBenchSettle()
{
    while (platform::RunLoop::main().runOnce(0)) { }
}

void chatBenchDraw(const ChatBenchScreen& screen)
{
    benchDrawFrame(*screen.window);
}
