/*
 * Drives QRBLowVersionView the way an app does: the fixture puts a screen with two subviews into a
 * key window, the tests lay the overlay over it, and a ScreenDriver looks for texts and taps the
 * update button. What a tap opened is read back from the shared UrlOpener, while the address it
 * should open is placed in the standard UserDefaults. Both outlive a single test, so the opener's
 * record is cleared before a tap is judged and again when the fixture goes away.
 */
#include "SDK/customViews/QRBLowVersionView.h"

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <filesystem>

namespace {

// A paged list screen: a table over a toolbar.
class LowVersionViewTest : public apptest::AppTest {
protected:
    LowVersionViewTest()
    {
        screen->view()->setBackgroundColor(platform::Color::whiteColor());
        // The bottom 44 points go to the bar and the rest to the table: with bounds 480 high, the
        // table spans 0 to 436 and the bar 436 to 480.
        const platform::Rect b = screen->view()->bounds();
        screen->view()->addSubview(std::make_shared<platform::TableView>(
            platform::Rect(0, 0, b.size.width, b.size.height - 44)));
        screen->view()->addSubview(std::make_shared<platform::View>(
            platform::Rect(0, b.size.height - 44, b.size.width, 44)));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
        platform::UrlOpener::shared().clearOpenedURLs();
    }
    ~LowVersionViewTest() override { platform::UrlOpener::shared().clearOpenedURLs(); }

    testsupport::VirtualClock clock;
    // Declared ahead of the driver, which is initialised from it; members are built in declaration
    // order.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(LowVersionViewTest, TakesOverTheScreenEdgeToEdge)
{
    EXPECT_EQ(QRBLowVersionView::showInView(nullptr), nullptr);

    auto view = screen->view();
    auto overlay = QRBLowVersionView::showInView(view);
    ASSERT_TRUE(overlay);
    driver.settle();
    // The fixture gave this view two subviews, so a count of one shows that the overlay displaced
    // them rather than being stacked on top.
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], overlay);
    EXPECT_EQ(overlay->frame(), view->bounds());
    EXPECT_EQ(overlay->constraints2SuperView().size(), 4u);
    EXPECT_TRUE(driver.isShown(QRBLowVersionView::kDefaultContent));
    EXPECT_TRUE(driver.isShown(QRBLowVersionView::kUpdateButtonTitle));
    auto shot = (std::filesystem::current_path() / "uikit-low-version.png").string();
    EXPECT_TRUE(driver.screenshot(shot));

    // A second overlay replaces the first, with its own notice.
    auto second = QRBLowVersionView::showInView(view, "审批需要新版本");
    driver.settle();
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], second);
    EXPECT_TRUE(driver.isShown("审批需要新版本"));
    EXPECT_FALSE(driver.isShown(QRBLowVersionView::kDefaultContent));
    EXPECT_EQ(second->contentLabel()->text(), "审批需要新版本");
}

TEST_F(LowVersionViewTest, UpdateOpensOnlyAWebAddressFromTheServer)
{
    struct Case {
        std::string stored;
        bool opened;
    };
    // The last address is built with an explicit length of 43 because a plain literal would end at
    // the NUL, leaving just the 23 characters of an ordinary web address.
    const Case cases[] = {
        { "https://dl.example.com/quorbel/latest", true },
        { "javascript:alert(document.cookie)", false },
        { "file:///var/mobile/Library/secret.db", false },
        { std::string("https://dl.example.com/\0javascript:alert(1)", 43), false },
    };
    // Shown once, before an address is stored, so the first case passes only if the address is
    // looked up after the overlay appeared.
    QRBLowVersionView::showInView(screen->view());
    driver.settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        platform::UrlOpener::shared().clearOpenedURLs();
        platform::UserDefaults::standard().setString(c.stored, kAppDownloadUrlKey);
        ASSERT_TRUE(driver.tap(QRBLowVersionView::kUpdateButtonTitle));
        auto opened = platform::UrlOpener::shared().openedURLs();
        if (c.opened) {
            EXPECT_EQ(opened, std::vector { c.stored });
        } else {
            // A refused address may lead to no page or to a substitute one; whatever does open has
            // to be a plain web address.
            for (auto& url : opened) {
                EXPECT_EQ(url.find("javascript"), std::string::npos);
                EXPECT_TRUE(isPlainWebAddress(url)) << url;
            }
        }
    }
    // Without a stored address the in-house page opens (this edition is not
    // the store's).
    platform::UserDefaults::standard().removeObjectForKey(kAppDownloadUrlKey);
    platform::UrlOpener::shared().clearOpenedURLs();
    ASSERT_TRUE(driver.tap(QRBLowVersionView::kUpdateButtonTitle));
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { appUpdateDownloadUrl() });
}
