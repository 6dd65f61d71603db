#include "BaseScreenFixture.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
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
        platform::UrlOpener::shared().clearOpenedURLs();
        screen->routeLink(c.link, c.kind);
        driver.settle();
        EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), c.opened);
        auto browser = std::dynamic_pointer_cast<QzvBrowser>(driver.topController());
        ASSERT_EQ(browser != nullptr, c.browser);
        if (browser) {
            EXPECT_EQ(browser->url, c.link);
            EXPECT_EQ(browser->title(), "");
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
