/*
 * Checks the prompts a user should see once: hint bubbles, and feature cards over a dimmed
 * backdrop. A stored flag per key decides whether a prompt appears; "0" means seen, and the tests
 * read it back from disk as the next launch would. Closing one prompt can open another or post a
 * notification, so several tests follow such a chain by tapping outside the bubble or on the
 * card's buttons. Version notices go by other rules: they can appear again, and they open an
 * address when answered.
 */
#include "SDK/NetClient/screen/OncePrompts.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/customViews/QZCustomAlertView/QZCustomAlertView.h"
#include "platform/foundation/UrlOpener.h"
#include "SDK/customViews/QRBPopTipView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <cmath>
#include <filesystem>

namespace {

// A screen with a report-range button to point hints at.
class OncePromptsTest : public apptest::AppTest {
protected:
    // The members are already built when this body runs, so it only joins them up. The button's
    // frame matters to the tests: its bottom edge at 80 + 32 = 112 is what the bubble's position
    // is computed from.
    OncePromptsTest()
    {
        screen->view()->setBackgroundColor(platform::Color::whiteColor());
        anchor->setTitle("汇报范围");
        anchor->setTitleColor(platform::Color::rgb(46, 134, 222));
        anchor->setFrame(platform::Rect(120, 80, 100, 32));
        screen->view()->addSubview(anchor);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Opens a second store on the same file rather than asking the shared one, so a flag that was
    // set but not yet saved doesn't count. An unset key gives nullopt, which differs from a stored
    // "0".
    std::optional<std::string> flagOnDisk(const std::string& key) const
    {
        // What the next launch reads.
        return platform::UserDefaults(platform::UserDefaults::standard().path()).stringForKey(key);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::Button> anchor = std::make_shared<platform::Button>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(OncePromptsTest, ShownOncePerKeyAndNeverAfterARestart)
{
    auto tip = showOnceTip("点击切换汇报范围", "reportShowtip", anchor);
    ASSERT_TRUE(tip);
    driver.settle();
    EXPECT_TRUE(driver.isShown("点击切换汇报范围"));
    // Below the button, pulled 10 points up onto it.
    const platform::Rect frame = tip->convertRect(tip->bounds(), window.get());
    EXPECT_EQ(frame.origin.y, 80 + 32 - 10);
    auto shot = (std::filesystem::current_path() / "uikit-pop-tip.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    // A tap on the bubble keeps it; a tap outside closes it and marks it seen.
    ASSERT_TRUE(driver.tap("点击切换汇报范围"));
    EXPECT_TRUE(driver.isShown("点击切换汇报范围"));
    EXPECT_EQ(flagOnDisk("reportShowtip"), std::nullopt);
    ASSERT_TRUE(driver.tapAt({ 40, 600 }));
    EXPECT_FALSE(driver.isShown("点击切换汇报范围"));
    EXPECT_FALSE(tip->isShowing());
    EXPECT_EQ(flagOnDisk("reportShowtip"), "0");
    EXPECT_EQ(showOnceTip("点击切换汇报范围", "reportShowtip", anchor), nullptr);

    // Another key is its own prompt.
    EXPECT_TRUE(showOnceTip("查看历史审批", "historyReviewShowtip", anchor));

    // A flag left "0" by an earlier launch keeps a hint away; "1" shows it.
    platform::UserDefaults(platform::UserDefaults::standard().path()).setString("0", "showReplyInput");
    EXPECT_EQ(showOnceTip("回复", "showReplyInput", anchor), nullptr);
    platform::UserDefaults(platform::UserDefaults::standard().path()).setString("1", "crmAddPayment");
    // This hint appears with no anchor at all, while adminInviteFeature, tested at the end, shows
    // nothing without one.
    EXPECT_TRUE(showOnceTip("添加回款", "crmAddPayment", nullptr));
}

TEST_F(OncePromptsTest, UnknownOrEmptyPromptsShowNothing)
{
    struct Case {
        std::string text, key;
    };
    // The rows are an empty text under a known key, an empty key, and a key the prompts don't
    // know. The unknown one must leave no flag behind either.
    const Case cases[] = { { "", "reportShowtip" }, { "提示", "" }, { "提示", "noSuchTip" } };
    for (const auto& c : cases) {
        EXPECT_EQ(showOnceTip(c.text, c.key, anchor), nullptr) << c.key;
        EXPECT_EQ(driver.find<QRBPopTipView>(), nullptr);
    }
    EXPECT_EQ(flagOnDisk("noSuchTip"), std::nullopt);
}

TEST_F(OncePromptsTest, ClosingAHintLeadsToTheNext)
{
    int taskTips = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(this, kShowTaskPopTipFeature,
        [&](const platform::Notification&) { ++taskTips; });

    // The customer-detail hint counts as seen the moment it shows.
    ASSERT_TRUE(showOnceTip("点击添加跟进", "crmAddComment", nullptr));
    driver.settle();
    ASSERT_TRUE(driver.tapAt({ 40, 600 }));
    EXPECT_EQ(flagOnDisk("crmAddComment"), "0");
    EXPECT_TRUE(driver.isShown("点击进入客户信息编辑"));
    EXPECT_EQ(flagOnDisk("crmCustomerDetail"), "0");

    // The invitation hint hands over to the export hint at the member view.
    auto member = std::make_shared<platform::View>(platform::Rect(20, 300, 60, 60));
    screen->view()->addSubview(member);
    // The view for the later hint is stored on the button under a name, because the invitation
    // hint is given only the button. The chain looks it up there when that hint closes.
    setOnceTipAttachedView(*anchor, "showmemberview", member);
    // The customer-detail hint is still up; this closes it before the invitation is shown.
    ASSERT_TRUE(driver.tapAt({ 40, 600 }));
    ASSERT_TRUE(showOnceTip("邀请同事", "adminInviteFeature", anchor));
    driver.settle();
    ASSERT_TRUE(driver.tapAt({ 300, 600 }));
    EXPECT_EQ(flagOnDisk("adminInviteFeature"), "0");
    auto exportTip = driver.find<QRBPopTipView>();
    ASSERT_TRUE(exportTip);
    EXPECT_EQ(exportTip->text(), "长按通讯录中的联系人可以将其保存到系统通讯录上!");
    // The member view ends at 300 + 60 = 360, and this bubble starts exactly there, without the
    // 10-point overlap of the report hint.
    EXPECT_EQ(exportTip->frame().origin.y, 360);
    // The stored view is used once: showing the export hint removes it from the button.
    EXPECT_EQ(onceTipAttachedView(*anchor, "showmemberview"), nullptr);

    // Closes the export hint, so the last chain starts with no bubble up. Closing workconsolePlus
    // then posts the notification counted in taskTips.
    ASSERT_TRUE(driver.tapAt({ 300, 40 }));
    ASSERT_TRUE(showOnceTip("添加应用", "workconsolePlus", anchor));
    ASSERT_TRUE(driver.tapAt({ 300, 600 }));
    EXPECT_EQ(taskTips, 1);
    // The handler writes to a local counter, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(OncePromptsTest, FeatureCardsShowUntilSeenAcrossRestarts)
{
    int inviteHints = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, kShowAdminInviteFeature,
        [&](const platform::Notification&) { ++inviteHints; });

    ASSERT_TRUE(showFeatureCard("汇报", "showReportFeatureCard", nullptr, "汇报可以切换范围了", "知道了", anchor));
    driver.settle();
    auto shot = (std::filesystem::current_path() / "uikit-feature-card.png").string();
    EXPECT_TRUE(driver.screenshot(shot));
    // Answering the card sets off three things: the card goes, its flag is saved as "0", and the
    // report-range hint opens at the anchor passed with the card.
    ASSERT_TRUE(driver.tap("知道了"));
    EXPECT_FALSE(driver.find<QZCustomAlertView>());
    EXPECT_EQ(flagOnDisk("showReportFeatureCard"), "0");
    EXPECT_TRUE(driver.isShown("点击切换汇报范围")) << "the card points at the report range";
    EXPECT_EQ(showFeatureCard("汇报", "showReportFeatureCard", nullptr, "汇报", "知道了", anchor), nullptr);

    // Closing counts as seeing; the contact book then offers the invitation.
    ASSERT_TRUE(driver.tapAt({ 40, 600 }));
    auto contactCard = showFeatureCard("通讯录", "showContactBookFeatureCard", nullptr, "通讯录", "好的", nullptr);
    ASSERT_TRUE(contactCard);
    driver.settle();
    ASSERT_TRUE(driver.tap(contactCard->closeBtn()));
    EXPECT_FALSE(driver.find<QZCustomAlertView>());
    EXPECT_EQ(inviteHints, 1);
    // The close button marked the card as seen, so no card comes back. The call still posts the
    // invitation notification, which takes the count from 1 to 2.
    EXPECT_EQ(showFeatureCard("通讯录", "showContactBookFeatureCard", nullptr, "通讯录", "好的", nullptr), nullptr);
    EXPECT_EQ(inviteHints, 2);

    // Seen in an earlier launch.
    platform::UserDefaults(platform::UserDefaults::standard().path()).setString("0", "showTaskFeatureCard");
    EXPECT_EQ(showFeatureCard("任务", "showTaskFeatureCard", nullptr, "任务", "好的", nullptr), nullptr);
    EXPECT_EQ(showFeatureCard("未知", "showNothingCard", nullptr, "未知", "好的", nullptr), nullptr);
    // Removes by observer object, unlike the removal by returned token above. The handler captures
    // a local counter, so it must not outlive the test.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(OncePromptsTest, AFeatureCardUpAlreadyIsNotLaidOverAgain)
{
    // The screen appears again under its card (a route popped and pushed
    // beneath it): still one card and one dimmed backdrop, and one answer
    // takes them away.
    auto isBackdrop = [](const platform::View& v) {
        return v.backgroundColor() == platform::Color::black() && std::abs(v.alpha() - 0.5) < 1e-9;
    };
    auto card = showFeatureCard("任务", "showTaskFeatureCard", nullptr, "布置任务，百忙不乱", "我知道了", nullptr);
    ASSERT_TRUE(card);
    driver.settle();
    // Repeated calls return the very same card, compared by pointer. A new card would need an
    // answer of its own and would leave a second backdrop behind the first.
    for (int again = 0; again < 3; ++again)
        EXPECT_EQ(showFeatureCard("任务", "showTaskFeatureCard", nullptr, "布置任务，百忙不乱", "我知道了", nullptr).get(), card.get());
    driver.settle();
    EXPECT_EQ(driver.findAll([](const platform::View& v) { return dynamic_cast<const QZCustomAlertView*>(&v) != nullptr; }).size(), 1u);
    EXPECT_EQ(driver.findAll(isBackdrop).size(), 1u);
    ASSERT_TRUE(driver.tap("我知道了"));
    EXPECT_FALSE(driver.find<QZCustomAlertView>());
    EXPECT_TRUE(driver.findAll(isBackdrop).empty());
    EXPECT_EQ(showFeatureCard("任务", "showTaskFeatureCard", nullptr, "布置任务，百忙不乱", "我知道了", nullptr), nullptr);
}

TEST_F(OncePromptsTest, VersionNoticesOpenOnlyWebAddresses)
{
    int noticesClosed = 0;
    // The handler refers to a local counter and stays installed until replaced, hence the nullptr
    // on the last line.
    setVersionNoticeClosedHandler([&] { ++noticesClosed; });
    platform::UrlOpener::shared().clearOpenedURLs();

    // Release notes carry the server's address.
    struct Case {
        std::string url;
        bool opened;
    };
    // The last row gives its length, 38, because a string built from the literal alone would stop
    // at the NUL after 25 characters and leave an ordinary web address. With the NUL and the 12
    // characters after it kept, the address is refused.
    const Case cases[] = {
        { "https://apps.example.com/quorbel", true },
        { "javascript:alert(1)", false },
        { "file:///etc/hosts", false },
        { std::string("https://apps.example.com/\0javascript:x", 38), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        platform::UrlOpener::shared().clearOpenedURLs();
        // The same key brings up a notice for all four rows, though it was answered the row
        // before: this prompt isn't held back by a seen flag.
        auto notice = showFeatureCard("新版本", "newVersionNotify", nullptr, "修复了一些问题", "更新", nullptr, c.url);
        ASSERT_TRUE(notice);
        driver.settle();
        ASSERT_TRUE(notice->closeBtn());
        EXPECT_TRUE(driver.isVisible(*notice->closeBtn()));
        ASSERT_TRUE(driver.tap("更新"));
        EXPECT_EQ(platform::UrlOpener::shared().openedURLs(),
            c.opened ? std::vector { c.url } : std::vector<std::string> {});
    }
    // One call per row: the handler runs when the notice is answered, also in the three rows whose
    // address wasn't opened.
    EXPECT_EQ(noticesClosed, 4);

    // The must-upgrade notice stays after its button and has no close button.
    platform::UserDefaults::standard().setString("https://dl.example.com/app", kAppDownloadUrlKey);
    platform::UrlOpener::shared().clearOpenedURLs();
    auto mustUpgrade = showFeatureCard("必须升级", "newMustUpgradeVersionNotify", nullptr, "请升级", "立即升级", nullptr);
    ASSERT_TRUE(mustUpgrade);
    driver.settle();
    EXPECT_TRUE(!mustUpgrade->closeBtn() || !driver.isVisible(*mustUpgrade->closeBtn()));
    ASSERT_TRUE(driver.tap("立即升级"));
    EXPECT_TRUE(driver.find<QZCustomAlertView>());
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { "https://dl.example.com/app" });
    // Still 4: the must-upgrade notice stayed up, so it didn't count as closed.
    EXPECT_EQ(noticesClosed, 4);
    setVersionNoticeClosedHandler(nullptr);
}

TEST_F(OncePromptsTest, TheTapThatClosesAHintOnlyClosesItAndTheNextReachesTheScreen)
{
    int taps = 0;
    anchor->addTarget(platform::ControlEvent::TouchUpInside, [&](platform::Control&) { ++taps; });
    auto tip = showOnceTip("点击切换汇报范围", "reportShowtip", anchor);
    ASSERT_TRUE(tip);
    driver.settle();
    // Taps where the button lies while the bubble is up. The hint takes the whole touch, closes
    // and saves its flag; the button's counter stays at 0 until the second tap.
    ASSERT_TRUE(driver.tap("汇报范围"));
    driver.settle();
    EXPECT_FALSE(tip->isShowing());
    EXPECT_EQ(flagOnDisk("reportShowtip"), "0");
    EXPECT_EQ(taps, 0) << "the tap that closed the hint pressed the button under it too";
    ASSERT_TRUE(driver.tap("汇报范围"));
    driver.settle();
    EXPECT_EQ(taps, 1) << "with no hint showing a tap acts at once";
}

TEST_F(OncePromptsTest, AHintWithNoPlaceOnScreenShowsNothingAndTakesNoTouch)
{
    int taps = 0;
    anchor->addTarget(platform::ControlEvent::TouchUpInside, [&](platform::Control&) { ++taps; });
    // The view ends exactly at the window's bottom edge, so a bubble placed under it would have no
    // visible room.
    const double height = window->bounds().height();
    auto below = std::make_shared<platform::View>(platform::Rect(0, height - 40, 320, 40));
    screen->view()->addSubview(below);
    // Not added to any parent, so it has a frame but no window to place a bubble in.
    auto detached = std::make_shared<platform::View>(platform::Rect(20, 100, 60, 60));
    struct Case {
        const char* what;
        std::shared_ptr<platform::View> anchor;
    } cases[] = {
        { "pointing below the screen's bottom edge", below },
        { "an anchor on no window", detached },
        { "no anchor", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three rows can use one key because a hint that couldn't be shown doesn't set its
        // flag; the user can still meet it later.
        EXPECT_EQ(showOnceTip("点击可以邀请成员或创建部门", "adminInviteFeature", c.anchor), nullptr);
        driver.settle();
        EXPECT_EQ(driver.find<QRBPopTipView>(), nullptr);
        EXPECT_EQ(flagOnDisk("adminInviteFeature"), std::nullopt) << "still to be seen";
    }
    // Shows that the refused hints left no unseen layer behind: one would have swallowed this tap
    // and kept the count at 0.
    ASSERT_TRUE(driver.tap("汇报范围"));
    EXPECT_EQ(taps, 1) << "the first tap reaches the screen";
}
