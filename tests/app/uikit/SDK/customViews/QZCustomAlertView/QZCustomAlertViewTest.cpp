/*
 * Shows alert cards in a simulated window and checks where they land, which buttons they carry and
 * in what order their blocks run. A card is built from its texts and picture, given its blocks and
 * then shown on the topmost presented screen; it leaves by a slide that runs on the virtual clock.
 * Each block adds its name to one shared list, so a single comparison tells both which blocks ran
 * and in which order. The expected frames all belong to a card of 275 by 350.
 */
#include "SDK/customViews/QZCustomAlertView/QZCustomAlertView.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>
#include <string>
#include <vector>

using platform::Rect;

namespace {

// A white screen in the key window on the virtual clock.
class CustomAlertCardTest : public apptest::AppTest {
protected:
    CustomAlertCardTest()
    {
        root->view()->setBackgroundColor(platform::Color::whiteColor());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // A left title without a value gives a card with a single button. The list of events is not
    // emptied here, so a test that shows a second card clears it first.
    std::shared_ptr<QZCustomAlertView> showCard(std::optional<std::string> left)
    {
        auto card = QZCustomAlertView::initWithTitle("新功能", platform::Image::solid({ 200, 180 }, platform::Color::hex(0x2888E5)),
            "审批可以转交给同事了", left, "立即体验");
        card->setDismissBlock([this] { events.push_back("dismiss"); });
        card->setLeftBlock([this] { events.push_back("left"); });
        card->setRightBlock([this] { events.push_back("right"); });
        card->show();
        driver.settle();
        return card;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::vector<std::string> events;
};

} // namespace

TEST_F(CustomAlertCardTest, DropsIntoTheMiddleOverADimmedBackgroundOfTheTopScreen)
{
    auto presented = std::make_shared<platform::ViewController>();
    // The screen is presented without animation and settled before the card looks for its place. A
    // card added to the root's view would lie beneath this screen.
    root->presentViewController(presented, false);
    driver.settle();
    EXPECT_EQ(QZCustomAlertView::appRootViewController(), presented);

    auto card = showCard("以后再说");
    const auto size = presented->view()->bounds().size;
    EXPECT_EQ(card->superviewPtr(), presented->view().get());
    // The card is centred in the presented view. On a screen of 375 by 667 its origin would be 50,
    // 158.5.
    EXPECT_EQ(card->frame(), Rect((size.width - 275) / 2, (size.height - 350) / 2, 275, 350));
    auto dim = card->backImageView();
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->superviewPtr(), presented->view().get());
    EXPECT_EQ(dim->alpha(), 0.5);
    const auto& siblings = presented->view()->subviews();
    // Subviews are held from back to front, so an earlier place in the list means lying
    // underneath.
    EXPECT_LT(std::find(siblings.begin(), siblings.end(), dim), std::find(siblings.begin(), siblings.end(), card))
        << "the dimming lies under the card";

    // Taps and pans on the background leave the card up.
    EXPECT_TRUE(driver.tapAt({ 10, 10 }));
    driver.drag({ 10, 10 }, { 10, 200 });
    EXPECT_TRUE(driver.isVisible(*card));
    EXPECT_TRUE(events.empty());
}

TEST_F(CustomAlertCardTest, ButtonsLieAtTheFootByLeftTitle)
{
    struct Case {
        std::optional<std::string> left;
        Rect leftFrame;
        Rect rightFrame;
    };
    // Two buttons of 107 with a gap of 20 take 234 of the 275 points, which leaves 20.5 on each
    // side and puts the right one at 20.5 + 107 + 20 = 147.5. A button alone is 235 wide, with 20
    // on each side.
    const Case cases[] = {
        { "以后再说", Rect(20.5, 286, 107, 44), Rect(147.5, 286, 107, 44) },
        { std::nullopt, Rect(), Rect(20, 286, 235, 44) },
    };
    for (const auto& c : cases) {
        auto card = QZCustomAlertView::initWithTitle("标题", nullptr, "内容", c.left, "确定");
        // Without a title the left button is not made at all. Stopping here on a mismatch keeps
        // the next lines from using a null button.
        ASSERT_EQ(bool(card->leftBtn()), bool(c.left));
        if (c.left) {
            EXPECT_EQ(card->leftBtn()->frame(), c.leftFrame);
        }
        EXPECT_EQ(card->rightBtn()->frame(), c.rightFrame);
        EXPECT_EQ(card->rightBtn()->title(), "确定");
        EXPECT_TRUE(card->closeBtn()) << "the picture card always has its close button";
    }
    // The card with scrolling text takes its close button from the last argument, unlike the
    // picture card above.
    EXPECT_FALSE(QZCustomAlertView::initTextScrollWithTitle("v2", nullptr, "说明", std::nullopt, "更新", false)->closeBtn());
    EXPECT_TRUE(QZCustomAlertView::initTextScrollWithTitle("v2", nullptr, "说明", std::nullopt, "更新", true)->closeBtn());
}

TEST_F(CustomAlertCardTest, LeftAndCloseDismissRunningDismissBlockFirstThenSlideOut)
{
    auto card = showCard("以后再说");
    ASSERT_TRUE(driver.tap("以后再说"));
    EXPECT_EQ(events, (std::vector<std::string> { "dismiss", "left" }));
    EXPECT_FALSE(card->superviewPtr()) << "removed once the slide has ended";
    // The dimming has to go together with the card, or the screen would stay dark and covered.
    EXPECT_FALSE(card->backImageView());

    // The second card writes to the same list, so the names from the first one must go.
    events.clear();
    card = showCard(std::nullopt);
    ASSERT_TRUE(driver.tap(card->closeBtn()));
    // The close button has no block of its own, so the dismiss block is the only one to run.
    EXPECT_EQ(events, std::vector<std::string> { "dismiss" });
    EXPECT_FALSE(card->superviewPtr());
}

TEST_F(CustomAlertCardTest, DismissBlockRunsAsTheSlideStartsAndTheCardLeavesAfterIt)
{
    auto card = showCard(std::nullopt);
    // The call is made directly and nothing settles after it, so the clock stands still and the
    // start of the slide can be looked at.
    card->dismissAlert();
    EXPECT_EQ(events, std::vector<std::string> { "dismiss" });
    const auto size = root->view()->bounds().size;
    // The frame holds the end of the animation as soon as it starts. It tells where the card is
    // going, not where it is drawn at this moment.
    EXPECT_EQ(card->frame().origin.y, size.height) << "heading below the screen";
    EXPECT_TRUE(card->superviewPtr()) << "still sliding";
    // As a float 0.4 is slightly more than as a double, about 0.400000006. This step therefore
    // also covers a duration that is kept as a float, where the plain double would stop just
    // short.
    clock.advance(static_cast<float>(0.4));
    EXPECT_FALSE(card->superviewPtr());
}

TEST_F(CustomAlertCardTest, RightButtonStaysWhenAskedAndRunsItsBlockOnEveryTap)
{
    auto card = showCard(std::nullopt);
    card->setNeedDisplayWhenTapRightBtn(true);
    // Three taps in a row need the card to stay up and its button to stay active after each one.
    // No "dismiss" may appear among the events.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(driver.tap("立即体验"));
    EXPECT_EQ(events, std::vector<std::string>(3, "right"));
    EXPECT_TRUE(driver.isVisible(*card));

    // The setting is changed while the card is showing, so it has to be read at the tap and not
    // when the card is shown.
    card->setNeedDisplayWhenTapRightBtn(false);
    ASSERT_TRUE(driver.tap("立即体验"));
    EXPECT_EQ(events.back(), "right");
    // On the right button too the dismiss block runs before the button's own block.
    EXPECT_EQ(events[events.size() - 2], "dismiss");
    EXPECT_FALSE(card->superviewPtr());
}

TEST_F(CustomAlertCardTest, LongNotesScrollInsideTheCardWhichKeepsItsSize)
{
    std::string notes;
    for (int i = 1; i <= 30; ++i)
        notes += std::to_string(i) + ". 修复了若干问题，提升了稳定性\n";
    auto card = QZCustomAlertView::initTextScrollWithTitle("发现新版本 3.2.0", nullptr, notes, "取消", "立即更新", true);
    card->show();
    driver.settle();
    auto text = card->alertContentTextView();
    // The text is 8 points in from both sides, 275 - 16 = 259, and ends at y 263, above the
    // buttons that start at 286.
    EXPECT_EQ(text->frame(), Rect(8, 163, 259, 100));
    EXPECT_GT(text->contentSize().height, 100);
    // The notes keep 5 points between their lines.
    platform::TextView unspaced(text->frame());
    unspaced.setFont(text->font());
    unspaced.setText(notes);
    // Both views have the same width, font and text, so the spacing alone makes the difference.
    // Thirty lines with 5 points each give 150, and the 10 points of slack allow for how the last
    // line is counted.
    EXPECT_NEAR(text->sizeThatFits({ 259, 0 }).height - unspaced.sizeThatFits({ 259, 0 }).height, 30 * 5, 10);
    EXPECT_EQ(card->frame().size, platform::Size(275, 350));
    // The place for the picture is kept although none was given: 130 points wide and centred, (275
    // - 130) / 2 = 72.5.
    EXPECT_EQ(card->alertImageView()->frame(), Rect(72.5, 18, 130, 120));
}

TEST_F(CustomAlertCardTest, Pictures)
{
    auto card = showCard("以后再说");
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-card-alert.png").string()));
    // The first card is dismissed and its slide finished before the second is shown, so that the
    // second picture holds the notice alone.
    card->dismissAlert();
    driver.settle();

    std::string notes;
    for (int i = 1; i <= 8; ++i)
        notes += std::to_string(i) + ". 修复了若干问题，提升了稳定性\n";
    auto notice = QZCustomAlertView::initTextScrollWithTitle("发现新版本 3.2.0",
        platform::Image::solid({ 130, 120 }, platform::Color::hex(0xF5A623)), notes, std::nullopt, "立即更新", true);
    notice->show();
    driver.settle();
    ASSERT_TRUE(driver.screenshot((std::filesystem::current_path() / "uikit-card-alert-notice.png").string()));
}
