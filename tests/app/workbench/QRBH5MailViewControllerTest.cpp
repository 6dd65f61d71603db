#include <memory>
#include <string>
#include <vector>

#include "WebAppsFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "files/WorkFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Keyboard.h"
#include "workbench/AppAddresses.h"
#include "workbench/QRBH5MailViewController.h"

namespace {

class QRBH5MailViewControllerTest : public wbtest::WebAppsTest {
protected:
    void SetUp() override
    {
        WebAppsTest::SetUp();
        // Makes the fake service the configured mail entry, so that the test's pages count as the
        // mail host's own.
        platform::UserDefaults::standard().setString(service.url("/mail/index.html"), "MAIL_ENTRY_URL");
        QRBH5MailViewController::registerScreen();
        // Each load is counted on the server side, so a reload shows even though the title stays
        // the same.
        service.on("GET", "/mail/index.html", [this](const testsupport::FakeRestRequest&) {
            return testsupport::FakeRestReply::text(page("收件箱", "inbox " + std::to_string(++inboxLoads)), 200, "text/html");
        });
        servePage("/mail/read.html", "读信");
        servePage("/mail/gone.html", "不在", 404);
        // The recorded address is the whole outcome; the empty controller merely takes the place
        // above the mail that the real browser would take.
        ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController,
            [this](const std::string& url) {
                browsed.push_back(url);
                return std::make_shared<platform::ViewController>();
            });
        ScreenFactoryRegistry::registerFactory<std::shared_ptr<WorkFile>>("FileDisplayViewController",
            [this](const std::shared_ptr<WorkFile>& file) {
                previewed.push_back(file);
                return std::make_shared<platform::ViewController>();
            });
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(ScreenFactoryRegistry::kWebViewController);
        ScreenFactoryRegistry::unregisterFactory("FileDisplayViewController");
        ScreenFactoryRegistry::unregisterFactory(QRBH5MailViewController::kClassName);
        WebAppsTest::TearDown();
    }
    // The screen as the mail tile opens it, pushed; waits for the first page
    // when `title` is given.
    std::shared_ptr<QRBH5MailViewController> open(const std::string& title = "收件箱")
    {
        // The token holds an ampersand, an equals sign and a space on purpose: unencoded, "t&k=1
        // x" would be read as a token "t" and a second parameter "k".
        const std::string address = AppAddresses::mailAddress(service.url("/mail/index.html"), "t&k=1 x", "13812345678", 1772442000);
        mail = std::dynamic_pointer_cast<QRBH5MailViewController>(
            ScreenFactoryRegistry::make(QRBH5MailViewController::kClassName, Json { { "url", address } }));
        EXPECT_TRUE(mail);
        navigation->pushViewController(mail, false);
        driver->settle();
        // Offline no inbox title will come, so that test passes an empty title and does its own
        // waiting.
        if (!title.empty()) {
            EXPECT_TRUE(waitForTitle(mail->webView(), title));
        }
        return mail;
    }
    void follow(const std::string& link)
    {
        mail->webView()->followLink(link);
        driver->settle();
    }
    // The same server under another host name: the page really exists there, so only the name can
    // keep it from loading in place.
    std::string localHost(const std::string& path) const { return "http://localhost:" + std::to_string(service.port()) + path; }

    std::shared_ptr<QRBH5MailViewController> mail;
    std::vector<std::string> browsed;
    std::vector<std::shared_ptr<WorkFile>> previewed;
    int inboxLoads = 0;
};

TEST_F(QRBH5MailViewControllerTest, OpensTheMailWithEncodedValuesAndLogsNoneOfThem)
{
    // Capturing starts before the screen is made, so the first address is covered as well as the
    // two links followed later.
    platform::Log::Capture log;
    open();
    follow("https://evil.example/next.html");
    follow(service.url("/mail/attachDownload.do?emailIdentity=m1&fid=9&fileName=a.pdf&z=1"));
    EXPECT_EQ(mail->title(), QRBH5MailViewController::kTitle);
    const auto asked = requestsTo("/mail/index.html");
    ASSERT_EQ(asked.size(), 1u);
    // The server gets the token back whole after decoding, so the characters were encoded exactly
    // once.
    EXPECT_EQ(asked[0].queryValue("token"), "t&k=1 x");
    EXPECT_EQ(asked[0].queryValue("tel"), "13812345678");
    // The user value is the number with its middle masked: the first three digits and the last
    // four stay, 13812345678 giving 138****5678.
    EXPECT_EQ(asked[0].queryValue("user"), "138****5678");
    // The token is looked for both plain and percent-encoded, as logging a whole address would
    // show the second form.
    for (const char* secret : { "t&k=1", "t%26k%3D1", "13812345678", "token=" })
        EXPECT_EQ(log.text().find(secret), std::string::npos) << secret << " in the log:\n" << log.text();
}

// Only the mail host's own pages load in place; the host is compared whole,
// never found somewhere in the address. Every other address goes to the
// in-app browser and the mail page stays.
TEST_F(QRBH5MailViewControllerTest, OtherHostsOpenInTheBrowser)
{
    open();
    struct Case {
        std::string link;
        bool inPlace;
    } cases[] = {
        { service.url("/mail/read.html?id=3"), true },
        { localHost("/mail/read.html?id=3"), false },
        { "http://127.0.0.1.evil.example/mail/read.html", false },
        { "https://evil.example/?next=http://127.0.0.1/mail/", false },
        { "https://evil.example/127.0.0.1/read.html", false },
        // Hooks named by another host's page address are just links.
        { "https://evil.example/page?x=exitweb", false },
        { "https://evil.example/refreshweb", false },
        { "https://evil.example/attachDownload?emailIdentity=m&fid=1&fileName=a.pdf&z=1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Cleared for each link, so that the comparison below sees this case's address alone.
        browsed.clear();
        follow(c.link);
        if (c.inPlace) {
            EXPECT_EQ(top(), mail);
            EXPECT_TRUE(browsed.empty());
            EXPECT_TRUE(waitForTitle(mail->webView(), "读信"));
            EXPECT_EQ(mail->webView()->URL(), c.link);
            // Later cases expect the inbox to be the page underneath, so the in-place case has to
            // go back to it.
            follow(service.url("/mail/index.html"));
            ASSERT_TRUE(waitForTitle(mail->webView(), "收件箱"));
            continue;
        }
        // The browser screen was pushed over the mail: take it off again.
        ASSERT_EQ(browsed, std::vector<std::string> { c.link });
        // Root, mail and browser: the foreign address added one screen and left the mail where it
        // was.
        EXPECT_EQ(navigation->viewControllers().size(), 3u);
        navigation->popToViewController(mail.get(), false);
        driver->settle();
        EXPECT_EQ(mail->webView()->title(), "收件箱");
        // One of the foreign links looks just like an attachment; it has to reach the browser
        // without opening a preview.
        EXPECT_TRUE(previewed.empty());
    }
}

// The mail pages' own hooks: an attachment opens the preview, "refreshweb"
// reloads, "exitweb" closes.
TEST_F(QRBH5MailViewControllerTest, HooksOfTheMailPages)
{
    open();
    // The name and extension the preview should get. The name is not the one in the address:
    // report.pdf becomes 预览.pdf, keeping just the extension. With "../x" or "a.pdf;rm" both stay
    // empty, yet the preview still opens.
    struct Case {
        std::string query;
        std::string fileName;
        std::string extension;
    } attachments[] = {
        { "?emailIdentity=m1&fid=9&fileName=report.pdf&z=1", "预览.pdf", "pdf" },
        { "?emailIdentity=m1&fid=9&fileName=report.pdf", "预览.pdf", "pdf" },
        { "?emailIdentity=m1&fid=9&fileName=../x&z=1", "", "" },
        { "?emailIdentity=m1&fid=9&fileName=a.pdf;rm&z=1", "", "" },
    };
    for (const auto& c : attachments) {
        SCOPED_TRACE(c.query);
        previewed.clear();
        const std::string link = service.url("/mail/attachDownload.do" + c.query);
        follow(link);
        ASSERT_EQ(previewed.size(), 1u);
        // The preview gets the full address with its query, since it does the fetching itself.
        EXPECT_EQ(previewed[0]->urlStr(), link);
        EXPECT_EQ(previewed[0]->name(), c.fileName);
        EXPECT_EQ(previewed[0]->postFix(), c.extension);
        EXPECT_EQ(mail->webView()->title(), "收件箱") << "the mail page stays";
        navigation->popToViewController(mail.get(), false);
        driver->settle();
    }
    EXPECT_TRUE(requestsTo("/mail/attachDownload.do").empty()) << "the preview fetches it, not the page view";

    // Taken here because the count has to grow by exactly one; the title can't show a reload,
    // being the same before and after.
    const int before = inboxLoads;
    follow(service.url("/mail/refreshweb"));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return inboxLoads == before + 1 && !mail->webView()->isLoading();
    }));

    follow(service.url("/mail/exitweb"));
    EXPECT_NE(top(), mail) << "closed";
    // Just the root is left, so the hook took the mail screen off the stack and not merely its
    // page.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Offline, the app's own page stands in; only that page passes, the next
// foreign address from it still opens the browser; the mail comes back by
// itself with the network.
TEST_F(QRBH5MailViewControllerTest, OfflineShowsTheLocalPageAndReloadsWithTheNetwork)
{
    // Set before the screen is made, so that the very first load already finds no network.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    open("");
    const std::string local = QRBH5MailViewController::localPageUrl(QRBH5MailViewController::kPageIndex);
    // An empty local address would make the comparison below meaningless, since a view that loaded
    // nothing might match it.
    ASSERT_FALSE(local.empty());
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return mail->webView()->URL() == local && !mail->webView()->isLoading();
    }));
    EXPECT_TRUE(requestsTo("/mail/").empty());

    follow("https://evil.example/next.html");
    EXPECT_EQ(browsed, std::vector<std::string> { "https://evil.example/next.html" });
    navigation->popToViewController(mail.get(), false);
    driver->settle();
    // Coming back from the browser must not disturb the local page, as the network is still away.
    EXPECT_EQ(mail->webView()->URL(), local);

    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(waitForTitle(mail->webView(), "收件箱"));
    // One load in all: none was tried offline, and the returning network caused a single one.
    EXPECT_EQ(inboxLoads, 1);
}

// A page the server does not have shows the app's error page.
TEST_F(QRBH5MailViewControllerTest, MissingPageShowsTheErrorPage)
{
    open();
    follow(service.url("/mail/gone.html"));
    const std::string error = QRBH5MailViewController::localPageUrl(QRBH5MailViewController::kPageError);
    // Checked first for the same reason as offline: an empty address proves nothing when compared.
    ASSERT_FALSE(error.empty());
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return mail->webView()->URL() == error && !mail->webView()->isLoading();
    }));
    // The missing page is on the mail host, so its failure is handled in place and not passed to
    // the browser.
    EXPECT_TRUE(browsed.empty());
}

// The keyboard of a mail page takes the bar away while it shows; a keyboard
// of a screen above the mail leaves the bar alone.
TEST_F(QRBH5MailViewControllerTest, TheKeyboardHidesTheBarOnlyOverTheMail)
{
    open();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The test posts the system's notification itself, with the window as sender, so no field has
    // to be focused.
    center.post(platform::kKeyboardWillShowNotification, window.get());
    driver->settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    center.post(platform::kKeyboardWillHideNotification, window.get());
    driver->settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());

    follow("https://evil.example/form.html");
    ASSERT_NE(top(), mail);
    center.post(platform::kKeyboardWillShowNotification, window.get());
    driver->settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

} // namespace
