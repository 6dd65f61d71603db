/*
 * Tests the help page: sending feedback from it and walking back through its web history. The
 * fixture serves three small pages from the fake service and pushes the screen, so each test
 * starts once the index page has been asked for. Feedback goes through a separate text editor
 * pushed on top, and the tests follow which controller is on top of the navigation stack. That
 * makes the shared screen pointer the reference for whether the help page is showing or has been
 * left.
 */
#include "account/QZFaqViewController.h"

#include "app/account/MePagesFixture.h"
#include "baseViewController/QZGetTextViewController.h"
#include "platform/ui/WebView.h"

namespace {

using accounttest::failReply;
using accounttest::MePagesFixture;
using accounttest::okReply;

class QZFaqViewControllerTest : public MePagesFixture {
protected:
    void SetUp() override
    {
        MePagesFixture::SetUp();
        const std::string page = "<html><body><a href='" + service.url("/api/h5/faq/a.html") + "'>a</a></body></html>";
        // All three addresses return the same body; the history test tells pages apart by the
        // steps taken, not by their content.
        for (const char* path : { "/api/h5/faq/index.html", "/api/h5/faq/a.html", "/api/h5/faq/b.html" })
            service.on("GET", path, testsupport::FakeRestReply::text(page, 200, "text/html"));
        push(screen);
        ASSERT_TRUE(waitForRequests("GET", "/api/h5/faq/index.html", 1));
    }
    std::shared_ptr<QZGetTextViewController> editor() const
    {
        // Gives null when the top controller is not the editor, so callers assert on it before
        // use.
        return std::dynamic_pointer_cast<QZGetTextViewController>(navigation->topViewController());
    }
    void sendFeedback(const std::string& text)
    {
        ASSERT_TRUE(driver.tap(QZFaqViewController::kFeedbackTitle));
        driver.settle();
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->title(), QZFaqViewController::kFeedbackTitle);
        ASSERT_TRUE(driver.typeInto(editor()->myTextView(), text));
        // Gives the typed text a second to take effect before the send button is tapped.
        driver.wait(1);
        ASSERT_TRUE(driver.tap(QZGetTextViewController::kDefaultSendTitle));
    }

    std::shared_ptr<QZFaqViewController> screen = std::make_shared<QZFaqViewController>();
};

TEST_F(QZFaqViewControllerTest, FeedbackReturnsToTheHelpPageEitherWay)
{
    struct Case {
        testsupport::FakeRestReply reply;
        const char* shown;
    };
    // Success and refusal differ only in the message shown; the editor must close in both cases.
    const Case cases[] = {
        { okReply(), QZFaqViewController::kSentMessage },
        { failReply("反馈太频繁"), "反馈太频繁" },
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        service.on("POST", "/api/feedback", c.reply);
        sendFeedback("希望支持夜间模式");
        // The count runs on across the cases, so the second one waits for the second request.
        ASSERT_TRUE(waitForRequests("POST", "/api/feedback", ++sent));
        // A body that is missing or not JSON becomes a null value here and fails the comparison
        // instead of being dereferenced.
        EXPECT_EQ(requestsTo("POST", "/api/feedback").back().json().value_or(Json()),
            (Json { { "content", "希望支持夜间模式" }, { "type", "1" } }));
        ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown(c.shown); }));
        // The message can appear while the editor is still sliding away, so the stack is checked a
        // little later.
        driver.wait(0.5);
        EXPECT_EQ(navigation->topViewController(), screen);
        AlertBox::removeBoxes();
    }
}

TEST_F(QZFaqViewControllerTest, BackWalksThePageHistoryBeforeLeaving)
{
    // The fixture waited only for the request, so the first page may still be loading; following a
    // link too early could leave it out of the history.
    ASSERT_TRUE(testsupport::runUntil([&] { return !screen->webView->isLoading(); }));
    for (const char* page : { "/api/h5/faq/a.html", "/api/h5/faq/b.html" }) {
        ASSERT_TRUE(driver.followLink(*screen->webView, service.url(page)));
        ASSERT_TRUE(testsupport::runUntil([&] { return !screen->webView->isLoading(); }));
    }
    // The history is index, a, b. The first tap goes back to a and the second to index, and the
    // screen stays on top after both.
    for (int back = 0; back < 2; ++back) {
        ASSERT_TRUE(driver.tap(QZFaqViewController::kBackTitle));
        ASSERT_TRUE(testsupport::runUntil([&] { return !screen->webView->isLoading(); }));
        EXPECT_EQ(navigation->topViewController(), screen);
    }
    // There is no earlier page left now, so the same button leaves the screen.
    ASSERT_TRUE(driver.tap(QZFaqViewController::kBackTitle));
    driver.wait(0.5);
    EXPECT_NE(navigation->topViewController(), screen);
}

} // namespace
