#include "ChatBenchScreen.h"

#include <algorithm>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ViewRenderer.h"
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
    ScreenShellHook::shared().appWindow = [w = made.window] { return w; };
    return made;
}

void chatBenchSettle()
{
    while (platform::RunLoop::main().runOnce(0)) { }
}

void chatBenchDraw(const ChatBenchScreen& screen)
{
    platform::Canvas canvas(screen.window->bounds().size, 2);
    platform::ViewRenderer::draw(*screen.window, canvas);
}

double chatBenchMedian(std::vector<double> runs)
{
    if (runs.empty())
        return 0;
    std::sort(runs.begin(), runs.end());
    const auto n = runs.size();
    return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}
