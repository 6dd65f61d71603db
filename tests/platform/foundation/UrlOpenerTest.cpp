/*
 * Drives the shared URL opener with handlers for two schemes and a table of URLs, comparing what
 * it says it can open with what it opens.
 */
#include "platform/foundation/UrlOpener.h"
#include "support/TestHome.h"

using platform::UrlOpener;

TEST(UrlOpenerTest, DispatchesByScheme)
{
    auto& opener = UrlOpener::shared();
    std::vector<std::string> appReceived;
    opener.registerHandler("Quorbel", [&](const std::string& url) {
        appReceived.push_back(url);
        return true;
    });
    opener.registerHandler("declines", [](const std::string&) { return false; });

    struct Case {
        const char* url;
        bool opened;
        bool canOpen;  // a handler exists, even if it then declines
    };
    // The scheme is what counts, so "sms:10086" needs no slashes. An empty scheme and one starting
    // with a digit are refused, as is a scheme without a handler.
    const Case cases[] = {
        { "tel://10086", true, true },
        { "mailto://a@quorbel.com", true, true },
        { "TEL:10086", true, true },
        { "https://quorbel.com/h5/qrbinfo/index.html", true, true },
        { "sms:10086", true, true },
        { "quorbel://share?x=1", true, true },
        { "declines://x", false, true },
        { "futuretavrin://x", false, false },
        { "no scheme here", false, false },
        { "://x", false, false },
        { "1tel:10086", false, false },
        { "", false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opener.canOpenURL(c.url), c.canOpen) << c.url;
        EXPECT_EQ(opener.openURL(c.url), c.opened) << c.url;
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        if (c.opened)
            expected.push_back(c.url);
    }
    // Declined and unknown URLs leave no entry; the rest are kept in order.
    EXPECT_EQ(opener.openedURLs(), expected);
    EXPECT_EQ(appReceived, std::vector<std::string> { "quorbel://share?x=1" });

    // A null handler unregisters the scheme. The shared opener outlives this test, and the old
    // handler refers to the local appReceived.
    opener.registerHandler("quorbel", nullptr);
    EXPECT_FALSE(opener.canOpenURL("quorbel://share"));
}
