/*
 * Drives a rotating text banner on a virtual clock and checks which line, number and total it
 * shows. The delegator takes a list of texts and feeds two scrolling views, one for the line and
 * one for its position, plus a label for the total. Each line takes 1 s to slide in and then stays
 * for 3 s, so the tests step through a period of 4 s. The views have to be handed to the delegator
 * before the list is set and the rotation started, as the tests do.
 */
#include "SDK/customViews/TextScrolling/QZTextScrollingView.h"
#include "SDK/customViews/TextScrolling/TextScrollingViewDelegator.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "platform/ui/testing/TapTarget.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using platform::Rect;

namespace {

// The workbench's banner: a text line, a running number and the total.
class TextBannerTest : public apptest::AppTest {
protected:
    // Builds the banner inside a card in the window and connects the three views before any test
    // sets a list. The number's view ends at x 328, where the total begins, so "1" and "/3" read
    // as one text.
    TextBannerTest()
    {
        root->view()->setBackgroundColor(platform::Color::hex(0xF2F2F2));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto card = std::make_shared<platform::View>(Rect(0, 80, 375, 44));
        card->setBackgroundColor(platform::Color::whiteColor());
        root->view()->addSubview(card);
        content = std::make_shared<QZTextScrollingView>(Rect(15, 12, 280, 20));
        index = std::make_shared<QZTextScrollingView>(Rect(318, 12, 10, 20));
        count = std::make_shared<platform::Label>(Rect(328, 12, 30, 20));
        count->setFont(platform::Font::systemFont(14));
        count->setTextColor(platform::Color::rgb(102, 102, 102));
        for (const auto& v : std::vector<std::shared_ptr<platform::View>> { content, index, count })
            card->addSubview(v);
        banner->setContentScrollingView(content);
        banner->setIndexScrollingView(index);
        banner->setCountLabel(count);
        driver.settle();
    }

    std::string shownText() const { return content->currentLabel()->text(); }
    std::string shownIndex() const { return index->currentLabel()->text(); }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<TextScrollingViewDelegator> banner = std::make_shared<TextScrollingViewDelegator>();
    std::shared_ptr<QZTextScrollingView> content, index;
    std::shared_ptr<platform::Label> count;
};

} // namespace

TEST_F(TextBannerTest, CyclesEveryFourSecondsOnTheClock)
{
    // The total appears as soon as the list is set, before the rotation starts.
    banner->setTextList({ "五一放假通知", "年会安排", "新版考勤规则" });
    EXPECT_EQ(count->text(), "/3");
    banner->startAnimatingWithDelay(false);

    struct Step {
        const char* text;
        const char* index;
    };
    // The fourth step repeats the first line, so the loop also covers the wrap from the end of the
    // list to its start.
    const Step steps[] = { { "五一放假通知", "1" }, { "年会安排", "2" }, { "新版考勤规则", "3" }, { "五一放假通知", "1" } };
    // Moving the clock by nothing lets work that is already due run, without using up any of the
    // first second.
    clock.advance(0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        // The slide is under way: the old line still counts as current.
        clock.advance(1);
        EXPECT_EQ(shownText(), step.text);
        EXPECT_EQ(shownIndex(), step.index);
        EXPECT_EQ(content->currentLabel()->frame(), content->bounds());
        // The delegator counts from zero while the banner shows numbers from one.
        EXPECT_EQ(banner->currentIndex(), std::stoi(step.index) - 1);
        clock.advance(2.99);
        EXPECT_EQ(shownText(), step.text) << "stays 3 s after its slide";
        // Completes the period, 1 + 2.99 + 0.01 = 4 s, so the next pass begins exactly as the next
        // slide does.
        clock.advance(0.01);
    }
    EXPECT_TRUE(banner->isAnimating());

    // Starting again while rotating changes nothing.
    banner->startAnimatingWithDelay(true);
    // One second is enough for the slide already under way to finish. Had the second start call
    // taken effect, its delay would have held the line back.
    clock.advance(1);
    EXPECT_EQ(shownText(), "年会安排");
    banner->stopAnimating();
    // Ten seconds cover more than two periods, so a timer left running would have changed the
    // line.
    clock.advance(10);
    EXPECT_EQ(shownText(), "年会安排");
    EXPECT_FALSE(banner->isAnimating());
}

TEST_F(TextBannerTest, DelayedStartWaitsThreeSeconds)
{
    banner->setTextList({ "一", "二" });
    banner->startAnimatingWithDelay(true);
    clock.advance(2.99);
    EXPECT_EQ(shownText(), "");
    // 2.99 + 1.01 makes 4 s: the wait of 3 s and then the slide of 1 s.
    clock.advance(1.01);
    EXPECT_EQ(shownText(), "一");
}

TEST_F(TextBannerTest, SingleAndEmptyListsSlideOnceThenStop)
{
    struct Case {
        std::vector<std::string> list;
        const char* text;
        const char* countText;
    };
    // An empty list still slides once, with an empty line and an empty total, yet the number shows
    // "1" as it does for a single text.
    const Case cases[] = { { { "唯一的公告" }, "唯一的公告", "/1" }, { {}, "", "" } };
    for (const auto& c : cases) {
        // Fresh objects for each case keep a finished rotation from affecting the next one. These
        // views are never put in a window, and the rotation runs all the same.
        auto driverOfBanner = std::make_shared<TextScrollingViewDelegator>();
        auto line = std::make_shared<QZTextScrollingView>(Rect(0, 0, 200, 20));
        auto number = std::make_shared<QZTextScrollingView>(Rect(0, 0, 20, 20));
        auto total = std::make_shared<platform::Label>();
        driverOfBanner->setContentScrollingView(line);
        driverOfBanner->setIndexScrollingView(number);
        driverOfBanner->setCountLabel(total);
        driverOfBanner->setTextList(c.list);
        driverOfBanner->startAnimatingWithDelay(false);
        clock.advance(1);
        EXPECT_EQ(line->currentLabel()->text(), c.text);
        EXPECT_EQ(number->currentLabel()->text(), "1");
        EXPECT_EQ(total->text(), c.countText);
        EXPECT_FALSE(driverOfBanner->isAnimating());
        clock.advance(10);
        EXPECT_EQ(line->currentLabel()->text(), c.text) << "no second slide";
    }
}

TEST_F(TextBannerTest, ShorterListFromAnotherThreadRestartsFromTheFirst)
{
    banner->setTextList({ "一", "二", "三" });
    banner->startAnimatingWithDelay(false);
    clock.advance(1);
    clock.advance(4);
    EXPECT_EQ(shownText(), "二");
    // The text index points at the line to show next, not the one on screen: with the second line
    // showing it is already 2. That would lie past the end of the two-line list set below, so the
    // index has to go back to 0.
    ASSERT_EQ(banner->textIndex(), 2);

    std::thread worker([this] { banner->setTextList({ "甲", "乙" }); });
    // The size changes from three to two only once the new list has been taken over, so the checks
    // below cannot read the old one.
    ASSERT_TRUE(testsupport::runUntil([this] { return banner->textList().size() == 2; }, 5));
    worker.join();
    EXPECT_EQ(banner->textIndex(), 0);
    EXPECT_EQ(count->text(), "/2");
    // The running rotation goes on with the new list: the next slide brings its first line, not
    // the third position.
    clock.advance(4);
    EXPECT_EQ(shownText(), "甲");
}

TEST_F(TextBannerTest, PictureMidSlide)
{
    banner->setTextList({ "关于2027年春节放假安排的通知", "年会安排" });
    banner->startAnimatingWithDelay(false);
    clock.advance(1);
    // Saves a picture to the working directory for viewing; the test itself checks only that the
    // screenshot succeeded.
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-text-banner.png").string()));
}

// The workbench's card receives its announcements before it is laid out:
// the first line slides in while the banner still has no size. Once the
// card gives it a frame, during that slide or after it, the line shows
// across the whole banner and a tap on its text reaches it.
TEST_F(TextBannerTest, FirstLineShowsWhenTheBannerIsSizedLate)
{
    struct Case {
        const char* name;
        double beforeLayout; // seconds of the first slide gone by before the frame arrives
    };
    // The frame arrives either when the slide of 1 s is complete or with 0.6 s of it still to go.
    const Case cases[] = { { "after the slide", 1 }, { "during the slide", 0.4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = std::make_shared<platform::View>(Rect(0, 200, 375, 44));
        holder->setBackgroundColor(platform::Color::whiteColor());
        root->view()->addSubview(holder);
        // Both scrolling views start without a frame, so the first slide begins with no size to
        // measure its positions from.
        auto line = std::make_shared<QZTextScrollingView>();
        auto number = std::make_shared<QZTextScrollingView>();
        holder->addSubview(line);
        holder->addSubview(number);
        auto rotation = std::make_shared<TextScrollingViewDelegator>();
        rotation->setContentScrollingView(line);
        rotation->setIndexScrollingView(number);
        rotation->setTextList({ "元旦放假通知", "年度体检通知" });
        rotation->startAnimatingWithDelay(false);
        clock.advance(c.beforeLayout);
        line->setFrame(Rect(58, 10, 262, 24));
        number->setFrame(Rect(337, 10, 8, 24));
        driver.settle();
        // Finishes a slide that was interrupted by the new frame. At most 2 s have passed by then,
        // well before the second line is due at 4 s.
        clock.advance(1);
        driver.settle();

        EXPECT_EQ(line->currentLabel()->text(), "元旦放假通知");
        EXPECT_EQ(line->currentLabel()->frame(), line->bounds());
        EXPECT_EQ(number->currentLabel()->frame(), number->bounds());
        auto shown = platform::testing::findTapTarget(driver, "元旦放假通知");
        ASSERT_TRUE(shown);
        EXPECT_TRUE(driver.isReachable(shown));
        // A scrolling view can hold a second label besides the current one. If that label is still
        // attached, it must lie wholly outside the visible bounds, or two lines would overlap.
        for (const auto& node : line->nodes()) {
            auto other = std::static_pointer_cast<platform::Label>(node->payload());
            if (other != line->currentLabel() && other->superview()) {
                EXPECT_FALSE(other->frame().intersects(line->bounds())) << "the other line stays out of view";
            }
        }
        // Both cases use the same texts, so the finished banner is stopped and removed; otherwise
        // the next search by text could find this one.
        rotation->stopAnimating();
        holder->removeFromSuperview();
    }
}
