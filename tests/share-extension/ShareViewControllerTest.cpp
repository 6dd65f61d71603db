/*
 * Drives the sheet through its window as a user would and compares what comes out: the request the
 * service got, the outcome told to the extension's context, and the task files left in the queue
 * folder. Where a table of cases opens a new sheet for each case, the service, its feed and the
 * shared defaults live on, so a round sets or clears what it depends on. The retry tests play the
 * application's part by creating a second BackgroundUrlSession on the configuration of the sheet's
 * session, which then takes up the queued tasks.
 */
#include "ShareTestSupport.h"

#include "ConfigMenuTableViewController.h"
#include "ShareStyle.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/BackgroundUrlSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableViewCell.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Lists the tasks still waiting, one for each file ending in .http; other files in the folder are
// passed over. A folder that does not exist sets ec and ends the loop at once, so it counts as an
// empty queue. The names come in whatever order the directory gives them.
std::vector<std::string> ShareFixture::queuedTasks() const
{
    std::vector<std::string> names;
    const auto folder = fs::path(platform::Sandbox::appGroupContainer(ShareViewController::kSuiteName))
        / platform::BackgroundUrlSession::kQueueFolderName / ShareViewController::kBackgroundConfigIdentifier;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".http")
            names.push_back(it->path().filename().string());
    return names;
}

namespace {

using ShareSheetTest = ShareFixture;

TEST_F(ShareSheetTest, PostsTheTextAndTheLinkToTheFirstScope)
{
    signIn();
    show(webPage("https://news.example.com/a?id=7"));
    EXPECT_TRUE(driver->isShown("Quorbel"));
    EXPECT_TRUE(driver->isShown("取消"));
    EXPECT_TRUE(driver->isShown("全公司"));
    EXPECT_EQ(sheet->shareUrl().value_or(""), "https://news.example.com/a?id=7");
    // Typed text goes behind the page title already in the field, and the sheet adds a line feed
    // and the link, which gives the content compared further down.
    typeText("，值得一看");
    post();

    ASSERT_EQ(service.requestCount(), 1u);
    const auto request = *service.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawPath, "/api/posts");
    EXPECT_EQ(request.query, "lang=utf8");
    // The service's server reads headers into a map; the order they were
    // sent in is the task's.
    std::vector<std::string> sent;
    for (const auto& [name, value] : sheet->sessionTask()->originalRequest().headers)
        sent.push_back(name + ": " + value);
    EXPECT_EQ(sent, (std::vector<std::string> { "Accept: application/json", "X-Requested-With: XMLHttpRequest",
                        "Content-Type: application/json", std::string("Authorization: ") + kToken }));
    for (const auto& header : sent) {
        // Splits at the first ": " only. For "Accept: application/json" colon is 6, so the name is
        // the first 6 characters and the value starts at 8.
        const auto colon = header.find(": ");
        EXPECT_EQ(request.header(header.substr(0, colon)), header.substr(colon + 2));
    }
    EXPECT_EQ(*request.json(), (Json { { "content", "页面标题，值得一看\nhttps://news.example.com/a?id=7" },
                                   { "groupScope", Json::array({ 1000 }) } }));
    EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::completed);
    // Taken by the service: nothing waits for another try.
    EXPECT_TRUE(queuedTasks().empty());
    // The answer's body is kept under the identifier of the task it belongs to, so it can still be
    // read after the task has ended.
    EXPECT_NE(sheet->replies()->dataOf(sheet->sessionTask()->taskIdentifier()).find("\"status\""), std::string::npos);
}

TEST_F(ShareSheetTest, AnEmptyTextPostsALineFeedAndTheLink)
{
    signIn();
    show(webPage("http://example.com/", ""));
    post();
    // The line feed between text and link stays even when there is no text before it.
    EXPECT_EQ((*service.lastRequest()->json())["content"], "\nhttp://example.com/");
}

TEST_F(ShareSheetTest, ThePickedScopeIsPostedAndMarkedOnReopening)
{
    signIn();
    show(webPage("https://example.com/x"));
    ASSERT_TRUE(driver->tap("可见范围"));
    auto picker = sheet->configMenu();
    ASSERT_EQ(sheet->topConfigurationViewController(), picker);
    EXPECT_TRUE(driver->isShown("设计评审群"));
    // Nothing has been picked yet, so the first scope is the marked one.
    EXPECT_EQ(picker->index(), platform::IndexPath::forRow(0, 0));
    // Three scopes at 44 points a row make 132.
    EXPECT_EQ(picker->preferredContentSize().height, 132);

    ASSERT_TRUE(driver->tap("设计评审群"));
    EXPECT_EQ(sheet->topConfigurationViewController(), nullptr);
    EXPECT_TRUE(driver->isShown("设计评审群"));
    // From here the id to be posted and the title kept by the sheet differ on purpose: the id
    // follows the pick, while postGroupTitle does not.
    EXPECT_EQ(sheet->postGroupId().value_or(""), "2001");
    // The first scope's title stays what the sheet was opened with.
    EXPECT_EQ(sheet->postGroupTitle().value_or(""), "全公司");

    ASSERT_TRUE(driver->tap("可见范围"));
    // The same picker object is shown again, so the mark has to have moved from row 0 to row 1.
    auto marked = picker->tableView()->cellForRow(platform::IndexPath::forRow(1, 0));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(picker->tableView()->cellForRow(platform::IndexPath::forRow(0, 0))->accessoryType(),
        platform::TableViewCellAccessoryType::None);
    // Going back without a tap on a row keeps the earlier pick, as the 2001 in the post shows.
    ASSERT_TRUE(driver->goBack());
    EXPECT_EQ(sheet->topConfigurationViewController(), nullptr);

    post();
    EXPECT_EQ((*service.lastRequest()->json())["groupScope"], Json::array({ 2001 }));
}

TEST_F(ShareSheetTest, CountsUtf16UnitsUpToAThousand)
{
    signIn();
    show(webPage("https://example.com/", ""));
    struct Case {
        std::string text;
        int remaining;
        bool valid;
    };
    // Four bytes in UTF-8, one code point, two UTF-16 units. Five hundred of them are 2000 bytes
    // and 500 code points but exactly 1000 units, so only a count in units leaves 0 remaining. One
    // more character of a single unit gives -1.
    const std::string emoji = "\xF0\x9F\x98\x80";  // two units
    std::string emojis;
    for (int i = 0; i < 500; ++i)
        emojis += emoji;
    const Case cases[] = {
        { "", 1000, true },
        { std::string(1000, 'a'), 0, true },
        { std::string(1001, 'a'), -1, false },
        { emojis, 0, true },
        { emojis + "字", -1, false },
    };
    for (const auto& c : cases) {
        sheet->textView()->setText(c.text);
        sheet->validateContent();
        EXPECT_EQ(sheet->charactersRemaining(), c.remaining) << c.remaining;
        EXPECT_EQ(postButton()->isEnabled(), c.valid) << c.remaining;
    }
    EXPECT_TRUE(driver->isShown("-1") || sheet->charactersRemaining() == -1);
}

TEST_F(ShareSheetTest, TypingPastTheLimitDisablesThePost)
{
    signIn();
    // One short of the limit: 999 characters leave 1, and the two typed next bring the count to
    // 1001 and the remainder to -1.
    show(webPage("https://example.com/", std::string(999, 'b')));
    EXPECT_TRUE(postButton()->isEnabled());
    typeText("cd");
    EXPECT_EQ(sheet->charactersRemaining(), -1);
    EXPECT_TRUE(driver->isShown("-1"));
    EXPECT_FALSE(postButton()->isEnabled());
    // The tap finds the button although it is disabled, so its success says nothing about a post;
    // the missing session and the pending outcome do.
    ASSERT_TRUE(driver->tap("发送"));
    EXPECT_EQ(sheet->session(), nullptr);
    EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::pending);
}

TEST_F(ShareSheetTest, TakesTheLinkOnlyFromUrlAttachmentsOfTheFirstItem)
{
    signIn();
    struct Case {
        const char* name;
        // Nested as the host hands it over: items, in each item its attachments, in each
        // attachment the type identifiers and the one value they share.
        std::vector<std::vector<std::pair<std::vector<std::string>, std::string>>> items;
        std::string link;
    };
    // An empty link means that the attachment was passed over. Such a sheet can still post, and
    // its content is then the line feed alone. The long link has 18 bytes before its 2100 x, 2118
    // in all and so past the 2048. An attachment that names an image or plain text type beside
    // public.url does not count as a link, while a separate link attachment after a text one does.
    const Case cases[] = {
        { "image that is also a URL", { { { { "public.jpeg", "public.url" }, "https://a.example/p.jpg" } } }, "" },
        { "plain text that is also a URL", { { { { "public.utf8-plain-text", "public.url" }, "https://a.example/t" } } }, "" },
        { "link in a later item", { { { { "public.jpeg" }, "/tmp/p.jpg" } }, { { { "public.url" }, "https://b.example/" } } }, "" },
        { "text, then a link", { { { { "public.plain-text" }, "hello" }, { { "public.url" }, "https://c.example/" } } },
            "https://c.example/" },
        { "a file of the other app", { { { { "public.file-url" }, "file:///var/mobile/Containers/secret.pdf" } } }, "" },
        { "a link past 2048 bytes", { { { { "public.url" }, "https://e.example/" + std::string(2100, 'x') } } }, "" },
        { "a link with a line break", { { { { "public.url" }, "https://f.example/a\nb" } } }, "" },
        { "a link without a host", { { { { "public.url" }, "https:///nohost" } } }, "" },
        { "a link without slashes", { { { { "public.url" }, "https:nohost" } } }, "" },
        { "a link with one slash", { { { { "public.url" }, "http:/nohost" } } }, "" },
        { "a link with a host and an empty path", { { { { "public.url" }, "https://g.example" } } }, "https://g.example" },
        { "nothing at all", {}, "" },
    };
    for (const auto& c : cases) {
        std::vector<platform::ExtensionItem> items;
        for (const auto& attachments : c.items) {
            platform::ExtensionItem item;
            for (const auto& [types, value] : attachments)
                item.attachments.push_back(platform::ItemProvider::withItem(types, value));
            items.push_back(std::move(item));
        }
        // Each case gets a new sheet and context, so a link taken in one round cannot show up in
        // the next.
        show(std::make_shared<platform::ExtensionContext>(std::move(items)));
        post();
        EXPECT_EQ((*service.lastRequest()->json())["content"], "\n" + c.link) << c.name;
    }
}

// Fixes the order of arrival with a gate instead of leaving it to timing, and tries both orders.
// With last 0 the second link reaches the sheet first and is then replaced by the first; with last
// 1 it is the other way round.
TEST_F(ShareSheetTest, TheLinkThatArrivesLastIsPosted)
{
    signIn();
    // Two links; the loader of one waits until the other is on the sheet.
    for (const int last : { 0, 1 }) {
        const std::string links[] = { "https://d.example/1", "https://d.example/2" };
        auto gate = testsupport::FakeRestGate::create();
        platform::ExtensionItem item;
        // The loader captures by value because it may run after this pass of the loop, when i and
        // links[i] have moved on.
        for (int i = 0; i < 2; ++i)
            item.attachments.push_back(platform::ItemProvider::create({ "public.url" }, [gate, i, last, link = links[i]] {
                // The wait has a limit, so a gate that is not opened ends in a failed check and
                // not in a hang.
                if (i == last)
                    gate->waitFor(testsupport::scaled(20));
                return std::optional<Json>(link);
            }));
        // Uses open and not show: show waits until no link is being fetched, which cannot happen
        // while the gate is shut.
        open(std::make_shared<platform::ExtensionContext>(std::vector<platform::ExtensionItem> { std::move(item) }));
        ASSERT_TRUE(testsupport::runUntil([&] { return sheet->shareUrl() == links[1 - last]; })) << last;
        gate->release();
        ASSERT_TRUE(testsupport::runUntil([&] { return !sheet->isFetchingLink(); }));
        driver->settle();
        EXPECT_EQ(sheet->shareUrl().value_or(""), links[last]);
        post();
        EXPECT_EQ((*service.lastRequest()->json())["content"], "\n" + links[last]) << last;
    }
}

TEST_F(ShareSheetTest, WithoutLoginTheRowBringsTheAppForward)
{
    signIn();
    // Takes away only the login. The scopes and the API base stay stored, so the hint in the row
    // is due to the missing login alone.
    platform::UserDefaults::suite(ShareViewController::kSuiteName).removeObjectForKey("Authorization");
    show(webPage("https://example.com/"));
    EXPECT_TRUE(driver->isShown("(请登录Quorbel)"));
    EXPECT_TRUE(sheet->shownConfigurationItems().front()->valuePending());
    // A post without the login would be refused and lost.
    EXPECT_FALSE(postButton()->isEnabled());
    ASSERT_TRUE(driver->tap("(请登录Quorbel)"));
    // The opener's list was emptied by the fixture, so this one entry comes from the tap on the
    // row.
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { "shareURL-appstore.oa://" });
    EXPECT_EQ(sheet->topConfigurationViewController(), nullptr);
    EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::pending);
}

TEST_F(ShareSheetTest, OffersOnlyWhatCanBePosted)
{
    struct Case {
        const char* name;
        Json authorization;
        Json apiUrl;
        Json contacts;
        std::string rowValue;
        bool postable;
    };
    // Only the last entry can be offered: "g-17" is no number, "0" is left out too, and 3001 is
    // accepted although it is stored as a number and not as a string. It thereby becomes the first
    // scope and the row's value.
    const Json nonNumeric = Json::array({ { { "title", "外部群" }, { "targetId", "g-17" } },
        { { "title", "零" }, { "targetId", "0" } }, { { "title", "研发部" }, { "targetId", 3001 } } });
    // The row and the button are judged apart. With scopes but no usable API base or login value
    // the row still shows the first scope while the button is off; without usable scopes the row
    // asks for the login and the button is off as well.
    const Case cases[] = {
        { "signed in", kToken, "API", scopes(), "全公司", true },
        { "no scopes yet", kToken, "API", nullptr, "(请登录Quorbel)", false },
        { "empty scopes", kToken, "API", Json::array(), "(请登录Quorbel)", false },
        { "no API base", kToken, nullptr, scopes(), "全公司", false },
        { "an API base that is no web address", kToken, "file:///etc/", scopes(), "全公司", false },
        { "ids that are no numbers are left out", kToken, "API", nonNumeric, "研发部", true },
        { "scopes of the wrong kind", kToken, "API", Json { { "title", "x" } }, "(请登录Quorbel)", false },
        { "a login with a line break", std::string(kToken) + "\r\nX-Forwarded-For: 1.2.3.4", "API", scopes(), "全公司",
            false },
        { "a login with a NUL", std::string(kToken) + std::string(1, '\0') + "x", "API", scopes(), "全公司", false },
        { "a login of 100 KB", "Bearer " + std::string(100 * 1024, 'a'), "API", scopes(), "全公司", false },
        { "an API base without its final slash", kToken, "NO-SLASH", scopes(), "全公司", false },
        { "an API base with a query", kToken, "QUERY", scopes(), "全公司", false },
        { "an API base without a host", kToken, "http:///api/", scopes(), "全公司", false },
    };
    for (const auto& c : cases) {
        auto& suite = platform::UserDefaults::suite(ShareViewController::kSuiteName);
        suite.setObject(c.authorization, "Authorization");
        const std::string base = apiBase();
        // The words API, NO-SLASH and QUERY in the table are replaced here, because the service's
        // address is known only at run time; other values are stored as they are. The query case
        // ends in a slash, as in /api/?v=1/, so a check of the last character alone would let it
        // through.
        const Json apiUrl = c.apiUrl == "API" ? Json(base)
            : c.apiUrl == "NO-SLASH"          ? Json(base.substr(0, base.size() - 1))
            : c.apiUrl == "QUERY"             ? Json(base + "?v=1/")
                                              : c.apiUrl;
        suite.setObject(apiUrl, "API_URL");
        suite.setObject(c.contacts, "ContactArray");
        show(webPage("https://example.com/"));
        EXPECT_TRUE(driver->isShown(c.rowValue)) << c.name;
        EXPECT_EQ(postButton()->isEnabled(), c.postable) << c.name;
        if (!c.postable) {
            // Nothing goes out and the sheet stays: the user still has the post.
            sheet->didSelectPost();
            EXPECT_EQ(sheet->session(), nullptr) << c.name;
            EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::pending) << c.name;
        }
        for (const auto& option : sheet->configMenu()->optionNames())
            EXPECT_NE(option["targetId"], "0") << c.name;
    }
}

// Shows the picker in a navigation controller of its own, without a sheet, so the height depends
// on the options alone: three rows of 44 make 132 and no rows make 0.
TEST_F(ShareSheetTest, ThePickerIsAsTallAsItsRows)
{
    struct Case {
        Json contacts;
        double height;
    };
    const Case cases[] = { { scopes(), 132 }, { Json::array(), 0 } };
    for (const auto& c : cases) {
        auto picker = std::make_shared<ConfigMenuTableViewController>();
        picker->setOptionNames(c.contacts.get<std::vector<Json>>());
        picker->setSelectedGroupId("1000");
        auto navigation = platform::NavigationController::create(picker);
        auto host = std::make_shared<platform::Window>(platform::MainScreen::bounds());
        host->setRootViewController(navigation);
        host->makeKeyAndVisible();
        platform::testing::ScreenDriver(host).settle();
        EXPECT_EQ(picker->preferredContentSize().height, c.height);
        // The selected id "1000" matches the first scope; with no rows there is nothing to match
        // and the index stays empty.
        EXPECT_EQ(picker->index().has_value(), c.height > 0);
        EXPECT_EQ(picker->title(), "可见范围");
        EXPECT_EQ(navigation->navigationBar()->barTintColor(), kShareBarColor);
    }
}

TEST_F(ShareSheetTest, ChoosingTheMarkedRowCallsTheBlockAgain)
{
    auto picker = std::make_shared<ConfigMenuTableViewController>();
    picker->setOptionNames(scopes().get<std::vector<Json>>());
    // An id that no option has leaves the picker without a mark, so the first tap is a new choice
    // and the second one hits the row already marked.
    picker->setSelectedGroupId("nothing matches");
    std::vector<std::string> chosen;
    picker->selectOptionBlock = [&](const platform::IndexPath&, const Json& option) {
        chosen.push_back(option["targetId"]);
    };
    auto host = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    host->setRootViewController(platform::NavigationController::create(picker));
    host->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(host);
    driver.settle();
    EXPECT_FALSE(picker->index().has_value());
    ASSERT_TRUE(driver.tap("研发部"));
    ASSERT_TRUE(driver.tap("研发部"));
    EXPECT_EQ(chosen, (std::vector<std::string> { "3001", "3001" }));
}

TEST_F(ShareSheetTest, CancelSendsNothing)
{
    signIn();
    show(webPage("https://example.com/"));
    ASSERT_TRUE(driver->tap("取消"));
    EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::cancelled);
    // No session was ever made, so the zero requests below do not depend on how long the test
    // waits.
    EXPECT_EQ(sheet->session(), nullptr);
    EXPECT_EQ(service.requestCount(), 0u);
}

// For each kind of refusal the post is tried once by the sheet and once by a second session. The
// sheet completes even though the service refused, because the task file keeps the post for the
// later try.
TEST_F(ShareSheetTest, APostTheServiceDidNotTakeStaysQueuedForTheApp)
{
    struct Case {
        const char* name;
        testsupport::FakeRestReply reply;
    };
    // The second case carries its refusal only in the status field of the body, so a sender that
    // looked at the HTTP code alone would count that post as delivered and drop it.
    const Case cases[] = {
        { "login refused", testsupport::FakeRestReply::json({ { "status", "401" }, { "message", "请重新登录" } }, 401) },
        { "refused by the envelope", testsupport::FakeRestReply::json({ { "status", "1" }, { "message", "缺少可见范围" } }) },
        { "unavailable", testsupport::FakeRestReply::text("", 503) },
    };
    signIn();
    for (const auto& c : cases) {
        takes = false;
        reply = c.reply;
        show(webPage("https://example.com/"));
        post();
        EXPECT_EQ(context->outcome(), platform::ExtensionContext::Outcome::completed) << c.name;
        EXPECT_EQ(queuedTasks().size(), 1u) << c.name;
        // The app's next start sends it.
        takes = true;
        reply = testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
        // Created from the same configuration, the session finds the queue folder of the sheet's
        // session and sends what lies there.
        auto next = platform::BackgroundUrlSession::create(sheet->session()->configuration());
        ASSERT_TRUE(testsupport::runUntil([&] { return next->tasksInFlight() == 0; }));
        EXPECT_TRUE(queuedTasks().empty()) << c.name;
        EXPECT_EQ(feedContents(), std::vector<std::string> { "页面标题\nhttps://example.com/" }) << c.name;
        // Taken only after feedContents, which locks the same non-recursive mutex itself. The feed
        // is emptied so that the next case again expects exactly one post.
        std::lock_guard lock(feedMutex);
        feed = Json::array();
    }
}

// Covers both meanings of a lost answer. If the service had kept the post, the next session has to
// find it in the feed and not send it again; if not, it has to send it. Both ways end with one
// entry and an empty queue.
TEST_F(ShareSheetTest, APostWhoseAnswerWasLostReachesTheFeedOnce)
{
    struct Case {
        const char* name;
        bool taken;  // whether the service kept the post before the reply was cut
    };
    signIn();
    for (const Case c : { Case { "taken", true }, Case { "not taken", false } }) {
        {
            // Held in a block of its own, since the POST handler needs the same lock once the
            // sheet posts.
            std::lock_guard lock(feedMutex);
            feed = Json::array();
        }
        takes = c.taken;
        reply = testsupport::FakeRestReply::drop();
        show(webPage("https://example.com/cut"));
        typeText("，看看");
        post();
        ASSERT_EQ(queuedTasks().size(), 1u) << c.name;
        // Set for both cases before the second try: a repeated post would then be kept as well and
        // show up as a second entry in the feed.
        takes = true;
        reply = testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::object() } });
        auto next = platform::BackgroundUrlSession::create(sheet->session()->configuration());
        ASSERT_TRUE(testsupport::runUntil([&] { return next->tasksInFlight() == 0; }));
        EXPECT_TRUE(queuedTasks().empty()) << c.name;
        EXPECT_EQ(feedContents(), std::vector<std::string> { "页面标题，看看\nhttps://example.com/cut" }) << c.name;
    }
}

TEST_F(ShareSheetTest, TheQueuedPostIsTheUsersAlone)
{
    signIn();
    auto gate = testsupport::FakeRestGate::create();
    // Holding the answer back keeps the task under way, so its file is still in the folder while
    // name and modes are read; a post that was taken leaves no file behind.
    reply = testsupport::FakeRestReply::heldBy(gate, testsupport::FakeRestReply::json({ { "status", "0" } }));
    show(webPage("https://example.com/"));
    // Taps the button itself instead of calling post, which would wait for the end of a task whose
    // answer is still held.
    ASSERT_TRUE(driver->tap("发送"));
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 1; }));
    const auto tasks = queuedTasks();
    ASSERT_EQ(tasks.size(), 1u);
    const auto folder = fs::path(platform::Sandbox::appGroupContainer(ShareViewController::kSuiteName))
        / platform::BackgroundUrlSession::kQueueFolderName / ShareViewController::kBackgroundConfigIdentifier;
    struct stat info {};
    ASSERT_EQ(::stat((folder / tasks.front()).c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner on the file, and access to the folder for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Named by the task, not by anything shared.
    EXPECT_EQ(tasks.front().find("example"), std::string::npos);
    // Opened before the test ends, since the fixture's destructor waits for the session to become
    // idle. The answer reports success, and the file is gone afterwards.
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return sheet->session()->tasksInFlight() == 0; }));
    EXPECT_TRUE(queuedTasks().empty());
}

} // namespace
