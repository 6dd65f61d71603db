// The vote and mail screens on the demo service's real pages in the real web
// engine: the pages' own links, tapped by the pages' scripts, open the vote
// screens, the composers and the file preview.
#include "DemoWebPageTest.h"

#include <gtest/gtest.h>

#include "SDK/NetClient/ServerEnvironment.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/WorkFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WKWebView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposePostsViewController.h"
#include "work/WorkScreenRequests.h"
#include "workbench/AppAddresses.h"
#include "workbench/QRBH5MailViewController.h"
#include "workbench/QZWebVoteViewController.h"

namespace {

// Puts a signed-in user in front of a navigation stack and supplies the waits the tests are built
// from. A test pushes a screen, waits for its page by title, clicks an element in the page, then
// waits for the screen or page that results. The waits call `driver.settle()` on each round, so
// the app's screens move on while the engine works.
class VotesAndMailPagesTest : public demoweb::SignedInWebPageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demoweb::SignedInWebPageTest::SetUp());
        // A skip in the base is not a fatal failure, so the line above lets it through; without
        // this return the set-up would go on without a started engine.
        if (IsSkipped())
            return;
        // The registry is shared by the whole program and finds screens by class name, so
        // `TearDown` takes both entries out again.
        QZWebVoteViewController::registerScreen();
        QRBH5MailViewController::registerScreen();
        // The plain controller at the bottom stays as the root, so a stack of size 1 means every
        // pushed screen has gone.
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        driver.settle();
    }
    void TearDown() override
    {
        // Lets go of the stack before the base replaces the window's root and stops the engine;
        // held here, it would keep the web views alive past that.
        navigation.reset();
        ScreenFactoryRegistry::unregisterFactory(QZWebVoteViewController::kClassName);
        ScreenFactoryRegistry::unregisterFactory(QRBH5MailViewController::kClassName);
        demoweb::SignedInWebPageTest::TearDown();
    }
    bool waitForPage(const std::shared_ptr<platform::WKWebView>& view, const std::string& title)
    {
        // A null view is never ready and simply uses up the time. The title must match exactly,
        // and it is what tells the new page from the one shown before the click.
        return testsupport::runUntil([&] {
            driver.settle();
            return view && view->usesEngine() && !view->isLoading() && view->title() == title;
        }, testsupport::scaled(20));
    }
    // The page taps its own element, as the user's finger would.
    void tapInPage(const std::shared_ptr<platform::WKWebView>& view, const std::string& selector)
    {
        // `dump()` turns the selector into a quoted script string: a.vote gives
        // `querySelector("a.vote").click()`. With no completion handler a missing element is not
        // reported here; it shows when the caller's next wait runs out.
        view->evaluateJavaScript("document.querySelector(" + Json(selector).dump() + ").click()", nullptr);
    }
    // The screen of that class that comes on top of `below`.
    template <class Screen>
    std::shared_ptr<Screen> waitForTop(const std::shared_ptr<platform::ViewController>& below)
    {
        std::shared_ptr<Screen> screen;
        // `EXPECT` and not `ASSERT`, because a fatal assertion cannot be used in a function that
        // returns a value. Callers therefore check the result for null.
        EXPECT_TRUE(testsupport::runUntil([&] {
            driver.settle();
            const auto top = navigation->topViewController();
            // Leaving out `below` matters where both screens are of one class: the vote list and
            // the vote detail are both `QZWebVoteViewController`, and the cast alone would accept
            // the list at once.
            screen = top == below ? nullptr : std::dynamic_pointer_cast<Screen>(top);
            return screen != nullptr;
        }, testsupport::scaled(20)));
        return screen;
    }

    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(VotesAndMailPagesTest, TheListOpensDetailResultAndSharing)
{
    const auto& user = QZUser::currentUser();
    auto list = QZWebVoteViewController::createWithArguments({
        { "url", AppAddresses::votesAddress(ServerEnvironment::instance().API_BASE_URL(), user.userId(), user.accessToken()) },
        { "title", "投票" }, { "isHideRightButton", true }, { "isAppCenter", true } });
    navigation->pushViewController(list, false);
    ASSERT_TRUE(waitForPage(list->webView(), "投票"));

    tapInPage(list->webView(), "a.vote");
    auto detail = waitForTop<QZWebVoteViewController>(list);
    ASSERT_TRUE(detail);
    // This is the screen's own title; the next line waits for the title of the page inside it,
    // which differs.
    EXPECT_EQ(detail->title(), "投票详情");
    ASSERT_TRUE(waitForPage(detail->webView(), "年会节目投票"));
    // The list still shows its own page, so the link opened a second screen and did not navigate
    // in place.
    EXPECT_EQ(list->webView()->title(), "投票");

    tapInPage(detail->webView(), "#share-post");
    auto composer = waitForTop<QZComposePostsViewController>(detail);
    ASSERT_TRUE(composer);
    // Fatal, because the next two lines index the first entry.
    ASSERT_EQ(composer->voteList().size(), 1u);
    EXPECT_EQ(composer->voteList()[0].voteId(), "501");
    EXPECT_EQ(composer->voteList()[0].voteTitle(), "年会节目投票");
    // Root, list and composer make 3; with the detail screen still below the composer it would be
    // 4.
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the composer took the detail screen's place";
}

TEST_F(VotesAndMailPagesTest, TheCreatePageHandsTheNewVoteToTheComposer)
{
    // Empty until the block is called, which tells "never handed over" from a vote with empty
    // fields.
    std::optional<VoteModel> handed;
    WebVoteRequest request;
    request.url = ServerEnvironment::instance().API_BASE_URL() + "web-static/voting/mobile/votingList.html?type=1&enabled=0";
    request.title = "投票";
    // The block is given to the list alone, yet the vote is saved on the create screen opened from
    // it, so the test also covers the way between the two.
    request.linkBlock = [&](const VoteModel& vote) { handed = vote; };
    auto list = QZWebVoteViewController::createWithRequest(request);
    navigation->pushViewController(list, false);
    ASSERT_TRUE(waitForPage(list->webView(), "投票"));

    tapInPage(list->webView(), "#create");
    auto create = waitForTop<QZWebVoteViewController>(list);
    ASSERT_TRUE(create);
    ASSERT_TRUE(create->roles().createPage);
    ASSERT_TRUE(waitForPage(create->webView(), "发起投票"));
    // One script fills in the title and then clicks, so the save cannot run before the title is
    // there.
    create->webView()->evaluateJavaScript(
        "document.getElementById('voteTitle').value='周五聚餐'; document.getElementById('save').click()", nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return handed.has_value();
    }, testsupport::scaled(20)));
    EXPECT_EQ(handed->voteTitle(), "周五聚餐");
    // The id is not known beforehand, so only its presence is checked.
    EXPECT_FALSE(handed->voteId().empty());
}

TEST_F(VotesAndMailPagesTest, MailOpensAnAttachmentAndLeavesByItsOwnLink)
{
    // Stored first, because the mail address below is built from `mailEntryUrl()`.
    platform::UserDefaults::standard().setString(service->baseUrl() + "mail/index.html", "MAIL_ENTRY_URL");
    const auto& user = QZUser::currentUser();
    // Made by class name through the registry, which relies on the registration in `SetUp`; the
    // cast gives null if another class comes back.
    auto mail = std::dynamic_pointer_cast<QRBH5MailViewController>(ScreenFactoryRegistry::make(
        QRBH5MailViewController::kClassName,
        Json { { "url", AppAddresses::mailAddress(ServerEnvironment::instance().mailEntryUrl(), user.accessToken(), user.phone(), 0) } }));
    ASSERT_TRUE(mail);
    navigation->pushViewController(mail, false);
    ASSERT_TRUE(waitForPage(mail->webView(), "收件箱"));

    tapInPage(mail->webView(), "a.mail");
    // Unlike a vote, a mail opens in the same web view, so the wait stays on `mail`.
    ASSERT_TRUE(waitForPage(mail->webView(), "第四季度预算表"));
    tapInPage(mail->webView(), "#attachment");
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        return navigation->topViewController() != mail;
    }, testsupport::scaled(20)));
    // The name is checked only when a placeholder stands in for the preview; any other screen on
    // top is accepted as it is.
    if (auto stand = std::dynamic_pointer_cast<QZPlaceholderViewController>(navigation->topViewController())) {
        EXPECT_EQ(stand->missingScreen(), "FileDisplayViewController");
    }
    EXPECT_EQ(mail->webView()->title(), "第四季度预算表") << "the mail stays";
    // Brings the mail screen back on top, as the exit at the end is judged by the whole stack.
    navigation->popToViewController(mail.get(), false);
    driver.settle();

    tapInPage(mail->webView(), "#inbox");
    ASSERT_TRUE(waitForPage(mail->webView(), "收件箱"));
    tapInPage(mail->webView(), "#exit");
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver.settle();
        // Only the root is left, so the page's link has closed the mail screen.
        return navigation->viewControllers().size() == 1;
    }, testsupport::scaled(20)));
}

} // namespace
