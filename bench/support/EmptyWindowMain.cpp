// The yardstick of the lines that time a program from its start to its
// first frame: the platform's window showing an empty screen, started the
// way the share sheet's program starts (its sandbox, its main loop, a host
// window on the display), with nothing of its own to show. It announces its
// first frame as the programs do and lives until its input ends.
//
//   bench-empty-window --home DIR
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/display/DisplayWindow.h"
#include "platform/ui/display/LineReader.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <csignal>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    platform::DisplayWindow::prepare();
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    window->setRootViewController(std::make_shared<platform::ViewController>());
    window->makeKeyAndVisible();

    bool ending = false;
    std::unique_ptr<platform::DisplayWindow> display;
    if (platform::DisplayWindow::isDisplayPresent()) {
        display = platform::DisplayWindow::open();
        if (display)
            display->onFirstFrame = [] { platform::DisplayWindow::announceFirstFrame(); };
    }
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    if (!display)
        platform::DisplayWindow::announceFirstFrame();
    platform::LineReader input(STDIN_FILENO, [](const std::string&) { }, [&] {
        ending = true;
        loop.stop();
    });
    while (!ending)
        loop.run();
    display.reset();
    return 0;
}
