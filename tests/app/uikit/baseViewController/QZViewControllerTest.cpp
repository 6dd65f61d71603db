/*
 * Tests a base view controller: what it does to its layout and flags as it loads and shows again,
 * and where it sends a tapped link. Small subclasses reach a flag of the base, stand for the
 * browser and host a rich label. The routing test calls routeLink directly with each kind, while
 * the last test taps the label itself, so the tap travels through the label's delegate to the
 * system opener or to a browser screen. The browser factory has to be registered before a web link
 * is routed.
 */
#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ViewController;

class QZViewControllerTest : public BaseScreenFixture { };

namespace {

// A screen that records what the base does with its flags.
class QzvFlagScreen : public QZViewController {
public:
    using QZViewController::QZViewController;
    bool pushing() const { return bPushingVC_; }
    void startPushing() { bPushingVC_ = true; }
};

// The in-app browser a tapped web link opens.
class QzvBrowser : public QZViewController {
public:
    // The title set here lets the routing test see that opening a link clears it.
    explicit QzvBrowser(std::string url) : url(std::move(url)) { setTitle("页面"); }
    std::string url;
};

} // namespace

TEST_F(QZViewControllerTest, LaysOutBelowTheBarsAndResetsItsFlags)
{
    auto screen = std::make_shared<QzvFlagScreen>();
    EXPECT_FALSE(screen->automaticallyAdjustsScrollViewInsets());
    EXPECT_EQ(screen->edgesForExtendedLayout(), platform::RectEdge::None);
    EXPECT_FALSE(screen->shouldAutorotate());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), QZViewController::kInterfaceOrientationMaskPortrait);

    screen->setSubmited(true);
    auto nav = wrapInNavigationController(screen);
    // Made see-through first, so that an opaque bar afterwards can only come from showing the
    // screen.
    nav->navigationBar()->setOpaque(false);
    show(nav);
    EXPECT_FALSE(screen->submited()) << "reset when the view loads";
    EXPECT_TRUE(nav->navigationBar()->isOpaque());

    // The pushing flag lasts until the screen shows again.
    screen->startPushing();
    screen->setSubmited(true);
    openViewController(namedScreen("B"));
    driver.settle();
    EXPECT_TRUE(screen->pushing());
    popOrDismissTop(true);
    driver.settle();
    EXPECT_FALSE(screen->pushing());
    // Coming back to the front clears the pushing flag but not this one: the view was loaded
    // already, so the reset at load time does not run again.
    EXPECT_TRUE(screen->submited()) << "kept until the view loads again";

    auto field = std::make_shared<platform::View>();
    screen->setFocus(field);
    EXPECT_EQ(screen->focus(), field);
    field.reset();
    EXPECT_FALSE(screen->focus()) << "held weakly";
}

TEST_F(QZViewControllerTest, RoutesTappedLinksByKind)
{
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController,
        [](const std::string& url) { return std::make_shared<QzvBrowser>(url); });
    struct Case {
        const char* what;
        std::string link;
        EmojiLabelLinkKind kind;
        std::vector<std::string> opened;  // URLs handed to the system
        bool browser;
    };
    // Each entry names the URLs expected at the system opener and whether a browser appears. The
    // length 9 in the NUL case counts the seven characters of the address, the NUL and the x;
    // without it the string would end at the NUL and be a plain address.
    const std::vector<Case> cases {
        { "web address", "http://oa.example.com/a?b=1", EmojiLabelLinkKind::url, {}, true },
        { "phone number", "13800138000", EmojiLabelLinkKind::phoneNumber, { "tel://13800138000" }, false },
        { "e-mail exactly as tapped", "Zhang.San+oa@example.com", EmojiLabelLinkKind::email, { "mailto://Zhang.San+oa@example.com" }, false },
        { "custom string", "13800138000", EmojiLabelLinkKind::custom, {}, false },
        { "@mention", "@张三", EmojiLabelLinkKind::at, {}, false },
        { "#topic#", "#周报#", EmojiLabelLinkKind::poundSign, {}, false },
        { "phone text that forms no URL", "138 0013 8000", EmojiLabelLinkKind::phoneNumber, {}, false },
        { "e-mail with a NUL", std::string("a@b.com\0x", 9), EmojiLabelLinkKind::email, {}, false },
        { "e-mail with a line break", "a@b.com\nx", EmojiLabelLinkKind::email, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = namedScreen("A");
        show(wrapInNavigationController(screen));
        // The opener is shared, so URLs opened by the case before would otherwise count for this
        // one.
        platform::UrlOpener::shared().clearOpenedURLs();
        screen->routeLink(c.link, c.kind);
        driver.settle();
        // The whole list is compared, so a link opened twice fails as well as one not opened.
        EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), c.opened);
        auto browser = std::dynamic_pointer_cast<QzvBrowser>(driver.topController());
        ASSERT_EQ(browser != nullptr, c.browser);
        if (browser) {
            EXPECT_EQ(browser->url, c.link);
            EXPECT_EQ(browser->title(), "");
            // The browser belongs on the stack of the screen that was tapped, not on one of its
            // own.
            EXPECT_EQ(browser->navigationController(), screen->navigationController());
        }
    }

    // Outside a stack a web link opens nothing.
    auto alone = namedScreen("B");
    show(alone);
    alone->routeLink("http://oa.example.com", EmojiLabelLinkKind::url);
    driver.settle();
    EXPECT_EQ(driver.topController(), alone);
    EXPECT_FALSE(alone->presentedViewController());
}

namespace {

// A screen with a rich label whose taps it hears.
class QzvLabelScreen : public QZViewController {
public:
    void viewDidLoad() override
    {
        QZViewController::viewDidLoad();
        view()->setBackgroundColor(platform::Color::whiteColor());
        label = std::make_shared<MZEmojiLabel>(platform::Rect(10, 20, 340, 120));
        label->setText(std::string("请看 http://oa.example.com/a 或打 13812345678，邮件 li@example.com，找 @王五"));
        // sharedFromThis needs a shared_ptr that already owns the screen, which holds when the
        // view loads but not inside the constructor.
        label->setDelegate(std::static_pointer_cast<QzvLabelScreen>(sharedFromThis()));
        view()->addSubview(label);
    }
    std::shared_ptr<MZEmojiLabel> label;
};

} // namespace

TEST_F(QZViewControllerTest, TappedLinksOfARichLabelReachTheScreen)
{
    ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController,
        [](const std::string& url) { return std::make_shared<QzvBrowser>(url); });
    auto screen = std::make_shared<QzvLabelScreen>();
    show(wrapInNavigationController(screen));
    auto tapLink = [&](std::size_t n) {
        auto& links = screen->label->links();
        // An index past the links found gives false, which fails the caller's assertion instead of
        // reading beyond the end.
        if (n >= links.size())
            return false;
        auto rects = screen->label->rectsForRange(links[n].result.range);
        return !rects.empty() && driver.tapAt(screen->label->convertPointToWindow(rects.front().center()));
    };
    ASSERT_EQ(screen->label->links().size(), 4u);

    // Links are numbered as they stand in the text: 0 web, 1 phone, 2 e-mail, 3 mention. The web
    // link is tapped last because its browser then covers the label.
    ASSERT_TRUE(tapLink(1));
    ASSERT_TRUE(tapLink(2));
    ASSERT_TRUE(tapLink(3));
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), (std::vector<std::string> { "tel://13812345678", "mailto://li@example.com" }));
    EXPECT_EQ(driver.topController(), screen) << "an @mention opens nothing on a base screen";

    ASSERT_TRUE(tapLink(0));
    driver.settle();
    auto browser = std::dynamic_pointer_cast<QzvBrowser>(driver.topController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url, "http://oa.example.com/a");
}
