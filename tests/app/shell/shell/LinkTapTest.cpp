/*
 * Checks what the application delegate does when a link in a label is tapped: which screen it
 * pushes and with which arguments, or which address it hands to the system. SetUp fills shared
 * settings, the access token and the screen registry, whose factories here return recording
 * screens. tapLink sends one tap through the label's delegate, returns the recorded screen and
 * pops back to the root, so a test can run many links in a row. TearDown undoes the shared state
 * before the base fixture goes.
 */
#include "TabFrameFixture.h"

#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "shell/QZPlaceholderViewController.h"

#include <nlohmann/json.hpp>

using tabframetest::RecordingScreen;

namespace {

// Scheme, host and port decide which links count as the service's own; the /api/ path does not,
// since vote pages lie under /pc/ and /mobile/. The closing slash matters where a page address is
// this base plus a relative path.
constexpr const char* kLinkApiBase = "http://api.quorbel.test/api/";
constexpr const char* kLinkToken = "tok-7f3a";

// A screen a link tap opened, with what it was made from.
class LinkOpenedScreen : public RecordingScreen {
public:
    LinkOpenedScreen(std::string screen, Json made)
        : RecordingScreen(std::move(screen))
        , made(std::move(made))
    {
    }
    // The factory's argument as JSON: a string for the browser, an object for the vote and join
    // request screens, null for the invite screen.
    Json made;
};

} // namespace

class LinkTapTest : public tabframetest::TabFrameFixture {
protected:
    void SetUp() override
    {
        // Must run first: the window and driver used below come from the base fixture.
        TabFrameFixture::SetUp();
        QZUser::saveMySetting({ { "api", { { "baseUri", kLinkApiBase } } },
            { "file", { { "baseUri", "http://files.quorbel.test/files/" } } },
            { "mqtt", { { "host", "127.0.0.1" }, { "port", "1883" } } } });
        QZUser::currentUser().setAccessToken(std::string(kLinkToken));
        // The template argument is the type the app must pass when it asks for this screen, so
        // each registration also pins down the kind of argument.
        ScreenFactoryRegistry::registerFactory<std::string>(ScreenFactoryRegistry::kWebViewController,
            [](const std::string& url) { return std::make_shared<LinkOpenedScreen>("browser", Json(url)); });
        ScreenFactoryRegistry::registerFactory<Json>(OAAppDelegate::kWebVoteViewController,
            [](const Json& arguments) { return std::make_shared<LinkOpenedScreen>("vote", arguments); });
        ScreenFactoryRegistry::registerFactory<std::monostate>(OAAppDelegate::kInviteViewController,
            [](const std::monostate&) { return std::make_shared<LinkOpenedScreen>("invite", nullptr); });
        ScreenFactoryRegistry::registerFactory<Json>(OAAppDelegate::kInviteResultListViewController,
            [](const Json& arguments) { return std::make_shared<LinkOpenedScreen>("joinRequests", arguments); });
        // A plain RecordingScreen on purpose: the cast in tapLink fails on it, which is how
        // "nothing opened" becomes a null result.
        root = std::make_shared<RecordingScreen>("动态");
        stack = wrapInNavigationController(root);
        window->setRootViewController(stack);
        driver.settle();
    }
    void TearDown() override
    {
        // UnregisteredBrowserOpensThePlaceholder has already removed the browser factory by now,
        // so removing a name twice has to be harmless.
        for (const char* name : { ScreenFactoryRegistry::kWebViewController, OAAppDelegate::kWebVoteViewController,
                 OAAppDelegate::kInviteViewController, OAAppDelegate::kInviteResultListViewController })
            ScreenFactoryRegistry::unregisterFactory(name);
        ContactLookup::uninstall();
        QZUser::currentUser().setAccessToken(std::nullopt);
        QZUser::saveMySetting(nullptr);
        ServerEnvironment::instance().reset();
        TabFrameFixture::TearDown();
    }

    // Taps the link in a label whose delegate is the application delegate;
    // gives the screen it opened, if any.
    std::shared_ptr<LinkOpenedScreen> tapLink(const std::string& link, EmojiLabelLinkKind kind)
    {
        auto label = std::make_shared<MZEmojiLabel>();
        label->setDelegate(delegate->linkDelegate());
        // Calls the delegate directly, so no text has to be laid out or hit; the caller picks the
        // link kind that the label would otherwise detect.
        label->delegate()->mzEmojiLabelDidSelectLink(*label, link, kind);
        driver.settle();
        auto top = std::dynamic_pointer_cast<LinkOpenedScreen>(stack->topViewController());
        // Back to the root, or the next tap that opens nothing would find this screen still on top
        // and report it. The returned pointer keeps the popped screen alive for the checks.
        if (top)
            stack->popToRootViewController(false);
        driver.settle();
        return top;
    }
    void becomeAdmin(bool admin)
    {
        auto me = std::make_shared<QPAddressBookUser>(Json({ { "id", "1001" } }));
        me->SetAsAdmin(admin);
        // Only id 1001 is found, the id the vote addresses carry for the signed-in user. The
        // lambda holds its own reference to the user, so it outlives this call.
        ContactLookup::install({ [me](const std::string& id) { return id == "1001" ? me : nullptr; }, nullptr, nullptr });
    }

    std::shared_ptr<RecordingScreen> root;
    std::shared_ptr<platform::NavigationController> stack;
};

TEST_F(LinkTapTest, VotePagesOfTheServiceOpenTheVoteScreenWithIdAndToken)
{
    struct Case {
        const char* link;
        const char* url;
    };
    const Case cases[] = {
        { "api.quorbel.test/pc/vote.html?vid=9",
            "http://api.quorbel.test/mobile/votingDetail.html?vid=9&id=1001&at=tok-7f3a" },
        { "http://api.quorbel.test/pc/result.html?vid=4",
            "http://api.quorbel.test/mobile/votingResult.html?vid=4&id=1001&at=tok-7f3a" },
        { "HTTP://API.quorbel.test:80/mobile/votingDetail.html?vid=2",
            "HTTP://API.quorbel.test:80/mobile/votingDetail.html?vid=2&id=1001&at=tok-7f3a" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        auto vote = tapLink(c.link, EmojiLabelLinkKind::url);
        ASSERT_TRUE(vote);
        EXPECT_EQ(vote->name(), "vote");
        EXPECT_EQ(vote->made, Json({ { "url", c.url }, { "title", "投票详情" }, { "isHideRightButton", true },
                                  { "isMessage", true } }));
    }
}

TEST_F(LinkTapTest, TokenNeverGoesToAVotePageOfAnotherHost)
{
    // Each opens as a plain page, exactly as linked, and nothing carries the token.
    const char* links[] = {
        "https://evil.example/pc/vote.html?vid=9",
        "http://api.quorbel.test.evil.example/pc/vote.html?vid=9",
        "http://api.quorbel.test@evil.example/pc/vote.html?vid=9",
        "https://api.quorbel.test/pc/vote.html?vid=9", // another scheme: another origin
        "http://api.quorbel.test:8080/pc/result.html?vid=9",
        "evil.example/x?next=api.quorbel.test/pc/vote.html",
    };
    // Only the real host, scheme and port count: text before "@" is user information, a longer
    // name that merely starts with the service's host is another host, and a match inside a query
    // means nothing.
    for (const char* link : links) {
        SCOPED_TRACE(link);
        auto opened = tapLink(link, EmojiLabelLinkKind::url);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->name(), "browser");
        const std::string url = opened->made.get<std::string>();
        EXPECT_EQ(url.find(kLinkToken), std::string::npos);
        EXPECT_EQ(url.find("&at="), std::string::npos);
        EXPECT_EQ(url, std::string(link).find("://") == std::string::npos ? "http://" + std::string(link) : link);
        EXPECT_EQ(opened->title(), "");
    }
}

TEST_F(LinkTapTest, WebLinksOpenTheBrowserAndWhatFormsNoAddressOpensNothing)
{
    auto page = tapLink("www.example.com/news?id=3", EmojiLabelLinkKind::url);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->name(), "browser");
    EXPECT_EQ(page->made, "http://www.example.com/news?id=3");
    EXPECT_EQ(page->title(), "") << "an empty title";

    // The explicit length keeps the NUL inside the string: 20 characters up to "/a", then the NUL
    // and "b" make 22. Without it the string would end at "/a" and be a valid address.
    const std::string withNul("http://example.com/a\0b", 22);
    for (const std::string& link : { std::string(""), std::string("ftp://example.com/f"), std::string("http://exa mple.com"),
             withNul, std::string("javascript://alert(1)"), std::string("http://"), std::string("http:///x") }) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(tapLink(link, EmojiLabelLinkKind::url));
    }
    // tapLink reports only a LinkOpenedScreen, so the stack size catches a screen of any other
    // type left behind.
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(LinkTapTest, PhoneAndMailGoToTheSystemMentionsAndTopicsDoNothing)
{
    struct Case {
        const char* link;
        EmojiLabelLinkKind kind;
        const char* opened; // nullptr: nothing
    };
    // The kind decides, not the text: the vote address tapped as a mention opens nothing. A space
    // in a number, a line break in a mail address or an empty text gives no address to open.
    const Case cases[] = {
        { "13800138000", EmojiLabelLinkKind::phoneNumber, "tel://13800138000" },
        { "zhang@quorbel.com", EmojiLabelLinkKind::email, "mailto://zhang@quorbel.com" },
        { "138 0013", EmojiLabelLinkKind::phoneNumber, nullptr },
        { "a@b.com\nx", EmojiLabelLinkKind::email, nullptr },
        { "", EmojiLabelLinkKind::phoneNumber, nullptr },
        { "@张三", EmojiLabelLinkKind::at, nullptr },
        { "#周报#", EmojiLabelLinkKind::poundSign, nullptr },
        { "http://api.quorbel.test/pc/vote.html", EmojiLabelLinkKind::at, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The opener is shared and remembers earlier cases, so it is emptied before each tap.
        platform::UrlOpener::shared().clearOpenedURLs();
        EXPECT_FALSE(tapLink(c.link, c.kind));
        const auto opened = platform::UrlOpener::shared().openedURLs();
        if (c.opened) {
            EXPECT_EQ(opened, std::vector<std::string>({ c.opened }));
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

TEST_F(LinkTapTest, ActionTextsOpenTheirScreensForAdministratorsOnly)
{
    struct Case {
        bool admin;
        const char* text;
        const char* screen; // nullptr: nothing
    };
    const Case cases[] = {
        { true, "邀请你的同事", "invite" },
        { true, "点击此处进行审核", "joinRequests" },
        { false, "邀请你的同事", nullptr },
        { false, "点击此处进行审核", nullptr },
        { true, "开始使用Quorbel", "browser" },
        { false, "开始使用Quorbel", "browser" },
        { true, "别的文字", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.admin ? " admin" : ""));
        // Installed anew for each case, so the role is read at the time of the tap.
        becomeAdmin(c.admin);
        auto opened = tapLink(c.text, EmojiLabelLinkKind::custom);
        if (!c.screen) {
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->name(), c.screen);
        if (std::string(c.screen) == "joinRequests") {
            EXPECT_EQ(opened->made, Json({ { "inviteType", 0 } }));
        }
        if (std::string(c.screen) == "browser") {
            // The API base with "h5/qrbinfo/index.html" appended; the tapped text becomes the
            // title.
            EXPECT_EQ(opened->made, "http://api.quorbel.test/api/h5/qrbinfo/index.html");
            EXPECT_EQ(opened->title(), "开始使用Quorbel");
        }
    }
    // Nobody in the directory: not an administrator.
    ContactLookup::uninstall();
    EXPECT_FALSE(tapLink("邀请你的同事", EmojiLabelLinkKind::custom));
}

TEST_F(LinkTapTest, UnregisteredBrowserOpensThePlaceholder)
{
    ScreenFactoryRegistry::unregisterFactory(ScreenFactoryRegistry::kWebViewController);
    auto label = std::make_shared<MZEmojiLabel>();
    // Not sent through tapLink, which would return null for a placeholder because it is no
    // LinkOpenedScreen.
    delegate->mzEmojiLabelDidSelectLink(*label, "www.example.com", EmojiLabelLinkKind::url);
    driver.settle();
    auto placeholder = std::dynamic_pointer_cast<QZPlaceholderViewController>(stack->topViewController());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->missingScreen(), "QZWebViewController");
}
