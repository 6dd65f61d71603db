// QuorbelShare: the share sheet other apps start to post a web link to the
// work feed.
//
//   QuorbelShare --home DIR --url URL [--text TEXT] [--image FILE] [--plain TEXT] [--console]
//
// The arguments are what the sharing app hands over: one input item with the
// sheet's starting text and its attachments in the order given. DIR is the
// sandbox QuorbelApp signed in on (its app-group suite holds the login and
// the scopes). With a display the sheet shows in a window; the console's
// commands (dump, tap TEXT, type TEXT, shot FILE.png, quit ...) come from
// standard input either way. The program ends when the sheet closes (after
// its post has had its answer or been left for QuorbelApp to send) or with
// its input.
#include "ShareLaunch.h"
#include "ShareViewController.h"
#include "platform/foundation/ExtensionContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/net/BackgroundUrlSession.h"
#include "platform/ui/ExtensionHostWindow.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/display/DisplayWindow.h"
#include "platform/ui/display/LineReader.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

constexpr double kLinkWaitSeconds = 5;

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    const auto launch = ShareLaunch::parse(argc, argv, error);
    if (!launch) {
        std::cerr << error << "\nusage: QuorbelShare --home DIR --url URL [--text TEXT] [--image FILE] [--plain TEXT] [--console]\n";
        return 2;
    }
    // The window system's libraries load beside the sheet being made.
    if (!launch->console)
        platform::DisplayWindow::prepare();
    platform::Sandbox::configure(argc, argv);
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();

    // The application that owns the scheme is not on this machine: opening it
    // is shown on the terminal.
    platform::UrlOpener::shared().registerHandler("shareURL-appstore.oa", [](const std::string& url) {
        std::cout << "open " << url << "\n" << std::flush;
        return true;
    });

    auto context = launch->makeContext();
    auto window = std::make_shared<platform::ExtensionHostWindow>(platform::MainScreen::bounds());
    auto sheet = std::make_shared<ShareViewController>();
    sheet->setExtensionContext(context);

    bool ending = false;
    bool closing = false;
    // The sheet has closed: the process lives on while the post is on its
    // way, as the system lets an extension's upload finish.
    const auto close = [&] {
        if (closing)
            return;
        closing = true;
        if (auto session = sheet->session())
            session->whenIdle([&] {
                ending = true;
                loop.stop();
            });
        else {
            ending = true;
            loop.stop();
        }
    };
    context->onEnd = [&](platform::ExtensionContext::Outcome outcome) {
        std::cout << (outcome == platform::ExtensionContext::Outcome::completed ? "posted" : "cancelled") << "\n"
                  << std::flush;
        close();
    };
    window->setRootViewController(sheet);
    window->makeKeyAndVisible();

    std::unique_ptr<platform::DisplayWindow> display;
    if (!launch->console && platform::DisplayWindow::isDisplayPresent()) {
        display = platform::DisplayWindow::open();
        if (display) {
            display->onClose = [&] { close(); };
            display->onFirstFrame = [] { platform::DisplayWindow::announceFirstFrame(); };
        }
    }

    platform::testing::ScreenDriver driver(window);
    driver.settle();
    // The sheet is there for the user once the shared link is (the sharing
    // app hands it over at once).
    loop.runUntil([&] { return !sheet->isFetchingLink(); }, kLinkWaitSeconds);
    driver.settle();
    if (!display)
        platform::DisplayWindow::announceFirstFrame();
    std::cout << driver.dump() << std::flush;
    platform::testing::ConsoleDriver console(driver);
    platform::LineReader input(
        STDIN_FILENO,
        [&](const std::string& line) {
            if (closing)
                return;
            if (!console.execute(line, std::cout))
                close();
        },
        [&] {
            // Without a window the sheet lives as long as its input.
            if (!display)
                close();
        });
    while (!ending)
        loop.run();
    display.reset();
    return 0;
}
