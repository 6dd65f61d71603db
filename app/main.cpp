// QuorbelApp: starts the application on the platform's main loop.
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();

    // No screen of the product is there yet: an empty white window, then the
    // console drives it from standard input until the input ends.
    auto window = std::make_shared<platform::Window>();
    auto root = std::make_shared<platform::ViewController>();
    root->view()->setBackgroundColor(platform::Color::whiteColor());
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    platform::testing::ScreenDriver driver(window);
    driver.settle();
    std::cout << driver.dump() << std::flush;
    platform::testing::ConsoleDriver console(driver);
    console.run(std::cin, std::cout);
    return 0;
}
