/*
 * Taps the votes and mail tiles and checks both the screen that opens and the address it loaded.
 * SetUp stores the phone number and mail address and serves both pages, tapTile opens a screen
 * from the grid, and waitForTitle holds the test until the page is in. The proof is the fake
 * service's request log, whose query values show what the web view really asked for.
 */
#include <memory>
#include <string>

#include "WebAppsFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/foundation/UserDefaults.h"
#include "workbench/QRBH5MailViewController.h"
#include "workbench/QZAppsView.h"
#include "workbench/QZWebVoteViewController.h"

namespace {

// The mail and votes tiles of the app grid open the web apps' own screens,
// with the addresses their launchers build.
class WebAppTilesTest : public wbtest::WebAppsTest {
protected:
    void SetUp() override
    {
        WebAppsTest::SetUp();
        QZUser::currentUser().setPhone(std::string("13812345678"));
        platform::UserDefaults::standard().setString(service.url("/mail/index.html"), "MAIL_ENTRY_URL");
        servePage("/mail/index.html", "收件箱");
        servePage("/api/web-static/voting/mobile/votingList.html", "投票列表");
        // The registry outlives a test, so each name registered here is taken out again in
        // TearDown.
        QRBH5MailViewController::registerScreen();
        QZWebVoteViewController::registerScreen();
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(QRBH5MailViewController::kClassName);
        ScreenFactoryRegistry::unregisterFactory(QZWebVoteViewController::kClassName);
        grid.reset();
        WebAppsTest::TearDown();
    }
    // Taps the tile and waits for the screen its launcher opens.
    std::shared_ptr<platform::ViewController> tapTile(const std::string& title)
    {
        // The host is noted before the tap, as a changed top controller is the sign that the
        // launcher has opened something.
        auto host = navigation->topViewController();
        // The grid is built on the first call and stays in the root screen's view, so a later call
        // must start with that screen on top again.
        if (!grid) {
            grid = QZAppsView::create(3, QZAppsView::kMainCellName);
            grid->setFrame({ 0, 0, host->view()->bounds().width(), 200 });
            grid->apps = Json { 9, 10 };
            grid->anotherApps = Json::array();
            grid->reloadData(true);
            host->view()->addSubview(grid);
            driver->settle();
        }
        EXPECT_TRUE(driver->tap(title));
        EXPECT_TRUE(testsupport::runUntil([&] {
            driver->settle();
            return navigation->topViewController() != host;
        }));
        return navigation->topViewController();
    }

    std::shared_ptr<QZAppsView> grid;
};

TEST_F(WebAppTilesTest, TheTilesOpenTheVotesListAndTheMail)
{
    auto votes = std::dynamic_pointer_cast<QZWebVoteViewController>(tapTile("投票"));
    ASSERT_TRUE(votes);
    EXPECT_TRUE(votes->roles().isAppCenter);
    EXPECT_EQ(votes->type(), 0);
    ASSERT_TRUE(waitForTitle(votes->webView(), "投票列表"));
    // The log is read only after the title has arrived, when the page's request must have been
    // made. Exactly one entry also shows that the screen loads its page once.
    const auto listed = requestsTo("/api/web-static/voting/mobile/votingList.html");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].queryValue("id"), "1001");
    EXPECT_EQ(listed[0].queryValue("at"), "tok-1001");
    EXPECT_EQ(listed[0].queryValue("type"), "-1");
    // Brings the root screen with the grid back to the top; otherwise the mail tile would lie
    // under the votes screen.
    navigation->popViewController(false);
    driver->settle();

    auto mail = std::dynamic_pointer_cast<QRBH5MailViewController>(tapTile("邮箱"));
    ASSERT_TRUE(mail);
    ASSERT_TRUE(waitForTitle(mail->webView(), "收件箱"));
    const auto opened = requestsTo("/mail/index.html");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].queryValue("token"), "tok-1001");
    EXPECT_EQ(opened[0].queryValue("tel"), "13812345678");
}

} // namespace
