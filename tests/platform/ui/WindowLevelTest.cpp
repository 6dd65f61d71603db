/*
 * Stacks windows at different levels over the fixture's own and checks, through `driver`, which
 * one takes a tap, what the dump and the screenshot contain, and which controllers hear a memory
 * warning. Taps are counted by buttons holding references to the test's counters, and warnings by
 * controllers that count their own calls. Both counts only grow within a test, so the later
 * expectations build on the earlier ones.
 */
#include "ScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/testing/ConsoleDriver.h"

#include <filesystem>
#include <sstream>

using namespace platform;

namespace {

class WindowLevels : public ScreenFixture { };

class WarnedController : public ViewController {
public:
    int warnings = 0;
    void didReceiveMemoryWarning() override { ++warnings; }
};

// The handler keeps a reference to `taps`, so the counter has to live as long as the button can
// still be tapped.
std::shared_ptr<Button> levelButton(const std::string& title, Rect frame, int& taps)
{
    auto button = std::make_shared<Button>(frame);
    button->setTitle(title);
    button->addTarget(ControlEvent::TouchUpInside, [&taps](Control&) { ++taps; });
    return button;
}

} // namespace

TEST_F(WindowLevels, AHigherWindowCoversTakesTheTouchesAndShowsInDumpsAndScreenshots)
{
    auto below = std::make_shared<ViewController>();
    below->view()->setBackgroundColor(Color::rgb(0, 0, 255));
    int belowTaps = 0, aboveTaps = 0;
    below->view()->addSubview(levelButton("下面", Rect(100, 300, 100, 40), belowTaps));
    show(below);

    // Shown later but at a lower level, then a status-bar one above both.
    auto low = std::make_shared<Window>(Rect(0, 0, 375, 100));
    low->setWindowLevel(-1);
    low->setBackgroundColor(Color::rgb(0, 255, 0));
    low->makeVisible();
    auto overlay = std::make_shared<Window>(Rect(0, 0, 375, 200));
    overlay->setWindowLevel(Window::kLevelStatusBar + 1);
    auto top = std::make_shared<ViewController>();
    top->view()->setBackgroundColor(Color::rgb(255, 0, 0));
    top->view()->addSubview(levelButton("上面", Rect(100, 50, 100, 40), aboveTaps));
    overlay->setBackgroundColor(Color::clear());
    overlay->setRootViewController(top);
    overlay->makeVisible();

    // The list runs from the lowest level to the highest, not in order of showing: `low` comes
    // first though it was made visible after the fixture's window.
    const auto shown = Window::visibleWindows();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), low);
    EXPECT_EQ(shown.back(), overlay);
    EXPECT_EQ(Window::keyWindow(), window);  // showing is not taking the key
    // `low` is visible too but lies beneath the driven window, so it isn't listed.
    EXPECT_EQ(driver.windowsAbove(), std::vector<std::shared_ptr<Window>> { overlay });

    ASSERT_TRUE(driver.tap("上面"));
    EXPECT_EQ(aboveTaps, 1);
    // Below the overlay's area the driven window takes the touch; inside it
    // the overlay does, even where it shows nothing of its own.
    ASSERT_TRUE(driver.tap("下面"));
    EXPECT_EQ(belowTaps, 1);
    // The button ends at y 90 and the overlay at y 200, so y 120 hits the overlay but no button,
    // and neither counter moves.
    ASSERT_TRUE(driver.tapAt({ 150, 120 }));
    EXPECT_EQ(aboveTaps, 1);
    EXPECT_EQ(belowTaps, 1);
    EXPECT_NE(driver.dump().find("上面"), std::string::npos);

    const std::string path = (std::filesystem::current_path() / "platform-window-levels.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto screen = Image::fromFile(path);
    ASSERT_TRUE(screen);
    // Pixels per point: an image 750 pixels wide for a 375-point window gives 2, and the point
    // (10, 400) is then read at pixel (20, 800).
    const double scale = screen->pixelWidth() / window->bounds().width();
    EXPECT_EQ(screen->colorAt(int(10 * scale), int(10 * scale)), Color::rgb(255, 0, 0));
    EXPECT_EQ(screen->colorAt(int(10 * scale), int(400 * scale)), Color::rgb(0, 0, 255));

    overlay->setHidden(true);
    EXPECT_TRUE(driver.windowsAbove().empty());
    EXPECT_FALSE(driver.isShown("上面"));
}

TEST_F(WindowLevels, AMemoryWarningReachesEveryControllerOnScreenAfterTheNotice)
{
    auto root = std::make_shared<WarnedController>();
    auto child = std::make_shared<WarnedController>();
    root->addChildViewController(child);
    show(root);
    auto presented = std::make_shared<WarnedController>();
    root->presentViewController(presented, false);
    auto overlay = std::make_shared<Window>();
    auto overlayRoot = std::make_shared<WarnedController>();
    overlay->setRootViewController(overlayRoot);
    overlay->makeVisible();
    auto hidden = std::make_shared<Window>();
    auto hiddenRoot = std::make_shared<WarnedController>();
    // This window gets a root controller but is never made visible, which makes it the case that
    // must hear nothing.
    hidden->setRootViewController(hiddenRoot);
    driver.settle();

    std::vector<int> seenAtNotice;
    // Records the root's count at the moment of the notice, so a 0 proves that the notice went out
    // before the controllers were told.
    NotificationCenter::defaultCenter().addObserver(this, kApplicationDidReceiveMemoryWarningNotification,
                                                    [&](const Notification&) { seenAtNotice.push_back(root->warnings); });
    MemoryWarning::simulate();
    EXPECT_EQ(seenAtNotice, std::vector<int> { 0 });
    EXPECT_EQ(root->warnings, 1);
    EXPECT_EQ(child->warnings, 1);
    EXPECT_EQ(presented->warnings, 1);
    EXPECT_EQ(overlayRoot->warnings, 1);
    EXPECT_EQ(hiddenRoot->warnings, 0);

    // Whoever tries the app by hand sends one from the console.
    std::istringstream in("memory-warning\nquit\n");
    std::ostringstream out;
    platform::testing::ConsoleDriver(driver).run(in, out);
    // The handler refers to locals of this test, so it goes before they do, but only after the
    // console's warning has been recorded.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
    // The second notice found the root still at 1, its count from the first warning.
    EXPECT_EQ(seenAtNotice, (std::vector<int> { 0, 1 }));
    for (const auto& screen : { root, child, presented, overlayRoot })
        EXPECT_EQ(screen->warnings, 2);
    EXPECT_EQ(hiddenRoot->warnings, 0);
}
