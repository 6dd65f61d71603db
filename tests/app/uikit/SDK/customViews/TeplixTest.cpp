/*
 * Checks a shared utility object: version comparison, building and escaping addresses, screen
 * metrics, opening an update address and reading a stored token. The comparison and address tests
 * are plain input and output tables. The others work through process-wide state, namely the
 * utility's update address, the list of opened addresses, the screen size, the stored defaults and
 * the log level, so what a test changes there has to be put back.
 */
#include "SDK/customViews/Teplix.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <string>
#include <vector>

namespace {

// Clears the opened addresses before and after each test, and empties the update address
// afterwards, because the shared objects outlive the fixture.
class TeplixTest : public apptest::AppTest {
protected:
    TeplixTest() { platform::UrlOpener::shared().clearOpenedURLs(); }
    ~TeplixTest() override
    {
        Teplix::sharedInstance().setUpdateURLString("");
        platform::UrlOpener::shared().clearOpenedURLs();
    }
};

} // namespace

TEST_F(TeplixTest, ComparesVersionsPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so 1.10 is above 1.9, and a missing or empty part counts as zero,
    // so 1.2 equals 1.2.0. A number too large for an int is held at 2147483647, which makes the
    // last pair equal.
    const Case cases[] = {
        { "1.2", "1.2.0", 0 },
        { "1.10", "1.9", 1 },
        { "2", "10", -1 },
        { "3.0.1", "3.0.1", 0 },
        { "3.0.1", "3.1", -1 },
        { "4.0.0.1", "4", 1 },
        { "", "0", 0 },
        { "1..2", "1.0.2", 0 },
        { "2.1beta", "2.1", 0 },   // the digits a part starts with count
        { "2.x", "2.0", 0 },
        { "1.-1", "1.5", 1 },      // a negative part is a very high unsigned one
        { "99999999999999", "2147483647", 0 }, // held to the int range
    };
    const auto& util = Teplix::sharedInstance();
    for (const auto& c : cases) {
        EXPECT_EQ(util.compareVersionString(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so each row also covers the opposite order.
        EXPECT_EQ(util.compareVersionString(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    // Long hostile texts answer at once.
    EXPECT_EQ(util.compareVersionString(std::string(100000, '.'), "0"), 0);
    EXPECT_EQ(util.compareVersionString(std::string(100000, '9'), "1"), 1);
}

TEST_F(TeplixTest, AppendsAQueryAndEscapesValues)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    for (const auto& c : { Case { "a/b", "a/b?x=1" }, Case { "a/b?y=2", "a/b?y=2&x=1" },
             Case { "a/b?y=2&", "a/b?y=2&x=1" }, Case { "a/b?", "a/b?&x=1" } })
        EXPECT_EQ(Teplix::urlString(c.url, "x=1"), c.expected) << c.url;

    EXPECT_EQ(Teplix::urlEncodeWithString("!*'();:@&=+$,/?%#[]"),
        "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    // The character outside ASCII is escaped byte by byte from its three UTF-8 bytes.
    EXPECT_EQ(Teplix::urlEncodeWithString("a b\"<>张"), "a%20b%22%3C%3E%E5%BC%A0");
    EXPECT_EQ(Teplix::urlEncodeWithString("Az09-._~"), "Az09-._~");
    // The explicit length keeps the zero byte in the text; built from the literal alone, the
    // string would end after "a".
    EXPECT_EQ(Teplix::urlEncodeWithString(std::string("a\0b", 3)), "a%00b");
}

TEST_F(TeplixTest, ScreenMetrics)
{
    auto& screen = platform::Screen::main();
    // The screen is shared, so its size is saved here and restored after the loop. The checks in
    // between do not abort the test, so the restore is reached even when one fails.
    const double w = screen.width(), h = screen.height();
    for (auto [height, isFourInch] : { std::pair { 568.0, true }, { 480.0, false }, { 667.0, false } }) {
        screen.setSize(320, height);
        EXPECT_EQ(Teplix::isIPhone5(), isFourInch) << height;
        EXPECT_EQ(Teplix::screenHeight(), height);
    }
    screen.setSize(w, h);
}

TEST_F(TeplixTest, UpdatePromptOpensOnlyAWebAddressWithItsConfirmingButton)
{
    auto& util = Teplix::sharedInstance();
    auto& opener = platform::UrlOpener::shared();

    util.alertView(nullptr, 1);
    EXPECT_TRUE(opener.openedURLs().empty()) << "no address set";

    util.setUpdateURLString("https://dl.example.com/quorbel.ipa");
    util.alertView(nullptr, 0);
    EXPECT_TRUE(opener.openedURLs().empty()) << "the cancel button";
    util.alertView(nullptr, 1);
    EXPECT_EQ(opener.openedURLs(), std::vector<std::string> { "https://dl.example.com/quorbel.ipa" });

    // Whatever else the server sends stays closed.
    for (const char* hostile : { "tel://10086", "sms:10086", "javascript:alert(1)", "file:///etc/passwd",
             "itms-services://?action=download-manifest", "dl.example.com/x", "https://dl.example.com/\nx" }) {
        // Emptying the list on each pass ties a failure to the address just tried.
        opener.clearOpenedURLs();
        util.setUpdateURLString(hostile);
        util.alertView(nullptr, 1);
        EXPECT_TRUE(opener.openedURLs().empty()) << hostile;
    }
}

TEST_F(TeplixTest, StoredTokenIsReadButNeverLogged)
{
    EXPECT_EQ(Teplix::token(), std::nullopt);
    const std::string secret = "eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2Vu.sig";
    ASSERT_TRUE(platform::UserDefaults::standard().setString(secret, Teplix::kTokenKey));

    const auto level = platform::Log::minimumLevel();
    // The lowest level lets debug messages into the capture as well, so a token printed only there
    // would still be found.
    platform::Log::setMinimumLevel(platform::Log::Level::Debug);
    std::string logged;
    {
        platform::Log::Capture capture;
        EXPECT_EQ(Teplix::token(), secret);
        // The token travels in addresses the utility builds and opens,
        // refused ones included.
        const auto url = Teplix::urlString("https://api.example.com/x", "token=" + Teplix::urlEncodeWithString(secret));
        auto& util = Teplix::sharedInstance();
        util.setUpdateURLString(url);
        util.alertView(nullptr, 1);
        util.setUpdateURLString("weird://host/?token=" + secret);
        util.alertView(nullptr, 1);
        logged = capture.text();
    }
    platform::Log::setMinimumLevel(level);
    // Finding this message proves the capture worked; with an empty log the two searches below
    // would pass without meaning anything.
    EXPECT_NE(logged.find("update address refused"), std::string::npos) << "the refusal is logged";
    // Searching for the middle section alone also catches a token that was logged only in part.
    EXPECT_EQ(logged.find("c2VjcmV0LXRva2Vu"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("api.example.com"), std::string::npos) << logged;
}
