/*
 * Drives the vote web screen against a fake service, from opening a list page to the screens,
 * composers, alerts and stored messages its links lead to. The fixture serves the pages, registers
 * the vote screen and a recording contact picker, and has helpers that open a list, follow a link
 * and return the screen then on top. Pages load asynchronously, so the tests settle the driver and
 * wait for a title or a cover before they check. Factories and the contact lookup are registered
 * through static calls, which is why teardown removes them.
 */
#include <memory>
#include <string>
#include <vector>

#include "OAAppDelegate.h"
#include "WebAppsFixture.h"
#include "baseViewController/ContactPickerRequest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverActionSheet.h"
#include "store/LocalCacheChat.h"
#include "work/QZComposeAnnouncementViewController.h"
#include "work/QZComposePostsViewController.h"
#include "work/QZComposeViewController.h"
#include "work/WorkScreenRequests.h"
#include "workbench/QZWebVoteViewController.h"

namespace {

constexpr const char* kVoting = "/api/web-static/voting/";

class QZWebVoteViewControllerTest : public wbtest::WebAppsTest {
protected:
    void SetUp() override
    {
        WebAppsTest::SetUp();
        QZWebVoteViewController::registerScreen();
        // The served pages all differ in title, so waiting for a title also tells which page has
        // loaded.
        servePage(std::string(kVoting) + "mobile/votingList.html", "投票列表");
        servePage(std::string(kVoting) + "mobile/addVoting.html", "创建");
        servePage(std::string(kVoting) + "mobile/votingDetail.html", "详情");
        servePage(std::string(kVoting) + "mobile/votingResult.html", "结果");
        servePage(std::string(kVoting) + "mobile/resultDetail.html", "结果详情");
        servePage(std::string(kVoting) + "mobile/gone.html", "不在", 404);
        // The lambda holds this fixture, so it must be unregistered before the fixture is gone;
        // TearDown does that first.
        ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(OAAppDelegate::kContactBookViewController,
            [this](const ContactPickerRequest& request) {
                // A copy is kept, so a test can call the request's completion later and more than
                // once, in place of a user's choice.
                picker = request;
                auto screen = std::make_shared<platform::ViewController>();
                screen->setTitle(request.title);
                return screen;
            });
    }
    void TearDown() override
    {
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
        ScreenFactoryRegistry::unregisterFactory(QZWebVoteViewController::kClassName);
        ContactLookup::uninstall();
        WebAppsTest::TearDown();
    }
    std::string voting(const std::string& rest) const { return service.url(std::string(kVoting) + rest); }

    // The vote screen the opener makes with these arguments, pushed and loaded.
    std::shared_ptr<QZWebVoteViewController> open(Json arguments, const std::string& title)
    {
        auto screen = std::dynamic_pointer_cast<QZWebVoteViewController>(
            ScreenFactoryRegistry::make(QZWebVoteViewController::kClassName, arguments));
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and null returned; callers assert on the result before they use it.
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        navigation->pushViewController(screen, false);
        driver->settle();
        EXPECT_TRUE(waitForTitle(screen->webView(), title));
        return screen;
    }
    std::shared_ptr<QZWebVoteViewController> openList()
    {
        // type=-1 is the text the filter menu sends for its first entry, all votes, and
        // isAppCenter marks the screen as the workbench's list. The at value is looked for later
        // in a forwarded message, where it must not appear.
        return open({ { "url", voting("mobile/votingList.html?id=1001&at=tok-1001&type=-1&enabled=1") },
                      { "title", "投票" }, { "isHideRightButton", true }, { "isAppCenter", true } },
            "投票列表");
    }
    // The page follows a link; the screen on top afterwards.
    std::shared_ptr<platform::ViewController> follow(const std::shared_ptr<QZWebVoteViewController>& screen,
        const std::string& link)
    {
        // Returns the same screen when the link loads in place and another when it opened one, so
        // callers compare pointers or cast to tell the two apart. It needs webView(), which is
        // null on the older engine; the test for that engine follows its links itself.
        screen->webView()->followLink(link);
        driver->settle();
        return top();
    }
    std::shared_ptr<QZWebVoteViewController> topVote() const
    {
        return std::dynamic_pointer_cast<QZWebVoteViewController>(top());
    }
    // The directory: 李四 (a user), my department and another one.
    void installDirectory()
    {
        // The three lookups are for a user, a chat thread and a department, in this order. Threads
        // are never found here, so a recipient has to be resolved as a user or a department.
        ContactLookup::install({
            [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
                if (id != "1002")
                    return nullptr;
                auto user = std::make_shared<QPAddressBookUser>();
                user->setUserID(id);
                user->setFullName("李四");
                return user;
            },
            [](const std::string&) -> std::shared_ptr<Thread> { return nullptr; },
            [](const std::string& id) -> std::shared_ptr<QZDepartment> {
                if (id != "d1" && id != "d2")
                    return nullptr;
                auto department = std::make_shared<QZDepartment>(Json::object());
                department->setDepartId(id);
                department->setFullName(id == "d1" ? "研发部" : "销售部");
                // Membership decides forwarding: d1 lists 1001, the id openList puts in its
                // address, while d2 has 1003 alone and is refused.
                department->setMembers(id == "d1" ? std::vector<std::string> { "1002", "1001" }
                                                  : std::vector<std::string> { "1003" });
                return department;
            },
        });
    }

    // Empty until the screen asks for contacts, so it also shows whether the picker was opened.
    std::optional<ContactPickerRequest> picker;
};

// Links of the pages open a stack of vote screens, each with its role; a
// result that replaces its screen opens no further result.
TEST_F(QZWebVoteViewControllerTest, SuccessLinksOpenTheVoteStack)
{
    auto list = openList();
    ASSERT_TRUE(list);
    const auto listRequests = service.requestCount();

    // The pc address is answered with the mobile page: pc/vote.html?votingId=7 opens
    // mobile/votingDetail.html?votingId=7 in a new screen.
    auto detail = std::dynamic_pointer_cast<QZWebVoteViewController>(follow(list, voting("pc/vote.html?votingId=7")));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->title(), "投票详情");
    EXPECT_TRUE(detail->roles().detailedPage);
    EXPECT_EQ(detail->url(), voting("mobile/votingDetail.html?votingId=7"));
    ASSERT_TRUE(waitForTitle(detail->webView(), "详情"));
    EXPECT_EQ(list->webView()->title(), "投票列表") << "the list stays where it was";

    // closePage=1 makes the result take the detail screen's place. The stack held the root, the
    // list and the detail, and still counts 3 afterwards.
    auto result = std::dynamic_pointer_cast<QZWebVoteViewController>(
        follow(detail, voting("mobile/votingResult.html?votingId=7&closePage=1")));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title(), "投票结果");
    EXPECT_TRUE(result->roles().closePage);
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the result replaced the detail screen";
    ASSERT_TRUE(waitForTitle(result->webView(), "结果"));
    // Another result address loads in place.
    EXPECT_EQ(follow(result, voting("mobile/votingResult.html?votingId=7&closePage=1&page=2")), result);
    ASSERT_TRUE(waitForTitle(result->webView(), "结果"));

    // Option details are pushed above the result instead of replacing it, so the count goes from 3
    // to 4.
    auto more = std::dynamic_pointer_cast<QZWebVoteViewController>(
        follow(result, voting("mobile/resultDetail.html?votingId=7&option=2")));
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->roles().resultDetail);
    EXPECT_EQ(navigation->viewControllers().size(), 4u);
    EXPECT_GT(service.requestCount(), listRequests);
}

// A composer asking for a vote gets the one the create page made; the create
// screen is a screen of its own above the list.
TEST_F(QZWebVoteViewControllerTest, CreatedVoteGoesBackToTheComposer)
{
    std::vector<std::pair<std::string, std::string>> handed;
    // A typed request is used here, not the Json arguments open() passes, because a callback such
    // as linkBlock has no place in Json.
    WebVoteRequest request;
    request.url = voting("mobile/votingList.html?type=1&enabled=0");
    request.title = "投票";
    request.linkBlock = [&](const VoteModel& vote) { handed.emplace_back(vote.voteId(), vote.voteTitle()); };
    auto list = std::dynamic_pointer_cast<QZWebVoteViewController>(
        ScreenFactoryRegistry::make(QZWebVoteViewController::kClassName, request));
    ASSERT_TRUE(list);
    navigation->pushViewController(list, false);
    driver->settle();
    ASSERT_TRUE(waitForTitle(list->webView(), "投票列表"));

    auto create = std::dynamic_pointer_cast<QZWebVoteViewController>(follow(list, voting("mobile/addVoting.html")));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->title(), "创建投票");
    EXPECT_TRUE(create->roles().createPage);
    // The callback was given to the list, but the success address arrives in the create screen;
    // parentView is the link between the two.
    EXPECT_EQ(create->parentView(), list);
    ASSERT_TRUE(waitForTitle(create->webView(), "创建"));

    // Too few parameters: no vote, the address loads like any other.
    follow(create, voting("addvotingsuccess?a=31"));
    EXPECT_TRUE(handed.empty());
    // The title stands before the id and is percent-encoded; parameters are found by name and
    // decoded before the block gets them.
    follow(create, voting("addvotingsuccess?b=%E5%9B%A2%E5%BB%BA&a=31"));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (std::pair<std::string, std::string> { "31", "团建" }));
}

// Sharing: each target opens its composer holding the vote; forwarding asks
// the picker, refuses a department the user is not in and sends to a
// colleague the chat address of the vote.
TEST_F(QZWebVoteViewControllerTest, SharingOpensComposersAndForwardsToColleagues)
{
    auto list = openList();
    ASSERT_TRUE(list);

    struct Case {
        int target;
        std::function<bool(const std::shared_ptr<platform::ViewController>&)> isComposer;
    } cases[] = {
        { 1, [](const auto& s) { return std::dynamic_pointer_cast<QZComposePostsViewController>(s) != nullptr; } },
        { 2, [](const auto& s) { return std::dynamic_pointer_cast<QZComposeAnnouncementViewController>(s) != nullptr; } },
        { 4, [](const auto& s) { return std::dynamic_pointer_cast<QZComposeViewController>(s) != nullptr; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto shown = follow(list, voting("sharevotingsuccess?a=7&b=" + std::to_string(c.target) + "&c=Lunch"));
        ASSERT_TRUE(c.isComposer(shown));
        auto composer = std::dynamic_pointer_cast<QZComposeBaseViewController>(shown);
        ASSERT_EQ(composer->voteList().size(), 1u);
        EXPECT_EQ(composer->voteList()[0].voteId(), "7");
        EXPECT_EQ(composer->voteList()[0].voteTitle(), "Lunch");
        // The next link must be followed with the list on top again, otherwise the composers would
        // pile up above it.
        navigation->popToViewController(list.get(), false);
        driver->settle();
    }
    // Target 3 has no composer: the address is an ordinary one.
    EXPECT_EQ(follow(list, voting("sharevotingsuccess?a=7&b=3&c=Lunch")), list);
    // Checked after all four shares, so neither the composers' targets nor 3 went through the
    // picker.
    EXPECT_FALSE(picker);

    installDirectory();
    follow(list, voting("sharevotingsuccess?a=7&b=0&c=Lunch"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title, "选择联系人");
    EXPECT_FALSE(picker->selMulti);

    // Users come first and departments second. 1001 is no member of d2, so the refusal is shown
    // and no confirmation is asked for.
    picker->completion({}, { "d2" }, {});
    driver->settle();
    EXPECT_TRUE(driver->isShown(QZWebVoteViewController::kDepartmentRefused));
    EXPECT_FALSE(driver->visibleAlert());
    AlertBox::removeBoxes();

    picker->completion({ "1002" }, {}, {});
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确定发送给“李四”?");
    ASSERT_TRUE(driver->answerAlert("确定"));
    driver->settle();
    EXPECT_TRUE(driver->isShown(QZWebVoteViewController::kForwarded));
    EXPECT_EQ(top(), list) << "back on the list";
    const auto sent = LocalCache::instance().queryMessage("1002", 5);
    ASSERT_EQ(sent.size(), 1u);
    // The message holds the vote's address built from the API base and vote id 7. The list itself
    // was opened with at=tok-1001, so the check after this one would notice if the list's
    // credentials were copied into the message.
    EXPECT_NE(sent[0]->content().find(VoteModelPages::chatDetailAddress(service.url("/api/"), "7")), std::string::npos)
        << sent[0]->content();
    EXPECT_EQ(sent[0]->content().find("tok-1001"), std::string::npos) << "no credentials travel in the message";
}

// Forwarding itself reports every recipient it could not send to by name.
TEST_F(QZWebVoteViewControllerTest, ForwardingNamesTheRefusedRecipients)
{
    installDirectory();
    auto list = openList();
    ASSERT_TRUE(list);
    // Called directly, so neither the picker nor the confirmation is involved. Of the three
    // recipients d2 alone fails, and the alert shows its full name instead of its id.
    list->fowardMsg("vote", { "1002", "d2", "d1" });
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "转发失败");
    EXPECT_EQ(alert->message(), "未能将消息发送到如下用户:销售部");
    // A refused recipient does not stop the others: d1 stands after d2 in the list and still gets
    // its message.
    EXPECT_EQ(LocalCache::instance().queryMessage("1002", 5).size(), 1u);
    EXPECT_EQ(LocalCache::instance().queryMessage("d1", 5).size(), 1u);
    EXPECT_TRUE(LocalCache::instance().queryMessage("d2", 5).empty());
}

// Offline, the failure cover with a reload; a page the service does not have,
// the 404 cover without one. Neither is fetched a second time.
TEST_F(QZWebVoteViewControllerTest, CoversForNoNetworkAndMissingPages)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto screen = QZWebVoteViewController::createWithArguments({ { "url", voting("mobile/votingList.html?type=-1") } });
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return screen->isCoverShown();
    }));
    EXPECT_EQ(screen->coverTitle(), QZWebVoteViewController::kOfflineTitle);
    EXPECT_TRUE(driver->isShown(QZWebVoteViewController::kOfflineMessage));
    EXPECT_TRUE(driver->isVisible(*screen->reloadButton()));
    // The override changes what reachability reports, not what the fake service answers, so an
    // empty list shows that the screen did not even try to load.
    EXPECT_TRUE(requestsTo(kVoting).empty());

    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(driver->tap(screen->reloadButton()));
    ASSERT_TRUE(waitForTitle(screen->webView(), "投票列表"));
    EXPECT_FALSE(screen->isCoverShown());

    screen->webView()->followLink(voting("mobile/gone.html"));
    // Waiting for the end of loading as well keeps a late second request from slipping past the
    // count below.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return screen->isCoverShown() && !screen->webView()->isLoading();
    }));
    EXPECT_EQ(screen->coverTitle(), QZWebVoteViewController::kMissingTitle);
    EXPECT_TRUE(driver->isShown(QZWebVoteViewController::kMissingMessage));
    // The same screen has shown the offline cover before, so the reload button must be hidden
    // again for this one.
    EXPECT_FALSE(driver->isVisible(*screen->reloadButton()));
    EXPECT_EQ(requestsTo(std::string(kVoting) + "mobile/gone.html").size(), 1u) << "the page is asked for once";
}

// The workbench's list: its filter menu reloads the list with the filter's
// type text and keeps the filter.
TEST_F(QZWebVoteViewControllerTest, FilterMenuReloadsTheList)
{
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(driver->isShown("全部投票 ▾"));
    struct Case {
        std::size_t entry;
        const char* typeText;
        int type;
    } cases[] = { { 2, "0", 2 }, { 1, "1", 1 }, { 0, "-1", 0 } };
    // The address text and the screen's type differ: entry 2 sends type=0 but gives type() 2, and
    // entry 0 sends -1 but gives 0. Starting at entry 2 makes each round change the filter, as the
    // list opens on entry 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeText);
        ASSERT_TRUE(driver->tap(QZWebVoteViewController::kFilterButtonId));
        driver->settle();
        auto sheet = platform::PopoverActionSheet::visibleSheet();
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->entries().size(), 3u);
        EXPECT_EQ(sheet->entries()[0].title, "全部投票");
        EXPECT_EQ(sheet->entries()[1].title, "进行中的");
        EXPECT_EQ(sheet->entries()[2].title, "已截止的");
        const std::string name = sheet->entries()[c.entry].title;
        ASSERT_TRUE(driver->tap(name));
        driver->settle();
        EXPECT_FALSE(platform::PopoverActionSheet::visibleSheet());
        EXPECT_EQ(list->type(), c.type);
        EXPECT_EQ(list->title(), name);
        EXPECT_TRUE(driver->isShown(name + " ▾"));
        ASSERT_TRUE(waitForTitle(list->webView(), "投票列表"));
        // Looks at the reload the choice caused. enabled=1 was in the address the list was opened
        // with and must survive the change of type.
        const auto last = service.lastRequest();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->path, std::string(kVoting) + "mobile/votingList.html");
        EXPECT_EQ(last->queryValue("type"), c.typeText) << last->query;
        EXPECT_EQ(last->queryValue("enabled"), "1");
    }
}

} // namespace

// Where the system has only the older engine the pages show in the browser's
// view: the page's title becomes the screen's, a missing page shows its cover
// once it has come (asked for once, nothing waits), and the page's links open
// the vote stack as on the newer engine.
TEST_F(QZWebVoteViewControllerTest, OnTheOlderEngineThePagesTitleAndRulesHoldAndAMissingPageIsAskedForOnce)
{
    // The destructor restores the version, so an ASSERT that leaves the test early cannot leave
    // later tests on the older engine. It is declared before the change because the member reads
    // the current version on construction.
    struct SystemBack {
        std::string version = platform::Device::current().systemVersion();
        ~SystemBack() { platform::Device::current().setSystemVersion(version); }
    } systemBack;
    platform::Device::current().setSystemVersion("7.1");
    auto screen = QZWebVoteViewController::createWithArguments({ { "url", voting("mobile/votingList.html?type=-1") },
        { "title", "投票" } });
    navigation->pushViewController(screen, false);
    driver->settle();
    ASSERT_FALSE(screen->usesNewerEngine());
    // The two accessors differ only in case: webView() is the newer engine's view, webview() the
    // older one's.
    EXPECT_EQ(screen->webView(), nullptr);
    auto older = screen->webview();
    ASSERT_NE(older, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return !older->isLoading() && older->title() == "投票列表";
    }));
    // The screen was opened as 投票, so the new title has come from the page. It may reach the
    // screen later than the view, hence a second wait.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return screen->title() == "投票列表";
    })) << screen->title();

    older->followLink(voting("mobile/gone.html"));
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return screen->isCoverShown() && !older->isLoading();
    }));
    EXPECT_EQ(screen->coverTitle(), QZWebVoteViewController::kMissingTitle);
    EXPECT_EQ(requestsTo(std::string(kVoting) + "mobile/gone.html").size(), 1u);

    // Followed while the cover for the missing page is up; the rules for links still apply.
    older->followLink(voting("pc/vote.html?votingId=7"));
    // The detail screen may open some time after followLink returns, so the top screen is polled.
    ASSERT_TRUE(testsupport::runUntil([&] {
        driver->settle();
        return top() != screen;
    }));
    auto detail = topVote();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->roles().detailedPage);
    EXPECT_EQ(detail->url(), voting("mobile/votingDetail.html?votingId=7"));
}
