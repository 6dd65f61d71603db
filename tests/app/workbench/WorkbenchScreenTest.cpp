/*
 * Drives the whole workbench screen in a window, from the service's replies and the store's
 * changes to the sections, cards, badge and screens a user would see. A test sets its replies or
 * subjects, calls open to build the screen, changes something, usually posts the notification that
 * makes a card reload, and calls settle before it looks. Time is virtual, so delayed loads and
 * rotating lines move only when the clock is advanced. Event store, screen registry, contact
 * lookup and current user are shared by the process, so tests that change them put them back.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OAAppDelegate.h"
#include "PushDispatchTable.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/mqtt/MQTTMessage.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "WorkbenchFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "SDK/customViews/QRBPopTipView.h"
#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "search/SearchScreens.h"
#include "baseViewController/QZViewController.h"
#include "shell/NavigatorController.h"
#include "workbench/WorkbenchScreens.h"
#include "approvals/ApprovalScreens.h"
#include "tasks/TaskScreens.h"
#include "work/WorkFeedScreens.h"

#include <sstream>
#include <typeinfo>
#include "search/SearchViewController.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/detailPage/PublishDetailVC.h"
#include "work/detailPage/WorkDetailScreens.h"
#include "store/ImageCache.h"
#include "support/Broker.h"
#include "support/BrokerClient.h"
#include "work/calendar/KRCalendar/KRCalendarEventCell.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "workbench/NotifyCenterVC.h"
#include "workbench/QZWorkConsoleCell_announcement.h"
#include "workbench/QZWorkConsoleCell_notifyCenter.h"
#include "workbench/QZWorkConsoleTodoCells.h"
#include "workbench/QZWorkConsoleViewController.h"
#include "SDK/customViews/TextScrolling/TextScrollingViewDelegator.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/StoredValues.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace {

using wbtest::subject;
using testsupport::FakeRestReply;

// The ids run from r0 and every item has the same type, status and owner, so lists of different
// length differ only in their tail.
Json approvals(int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({ { "id", "r" + std::to_string(i) }, { "type", "vacate" }, { "status", "1" },
            { "meta", { { "title", "请假单" + std::to_string(i) } } }, { "ownerInfo", { { "id", "1002" }, { "fullname", "张三" } } },
            { "lastUpdateTime", "1790856000000" } });
    return items;
}

// Counted from 1, so a list of two has the ids 501 and 502. The same count gives an equal list
// each time, which the rotation test relies on.
Json announcements(int count)
{
    Json items = Json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back({ { "id", 500 + i }, { "title", "公告" + std::to_string(i) } });
    return items;
}

class WorkbenchScreenTest : public wbtest::WorkbenchStoreTest {
protected:
    void SetUp() override
    {
        WorkbenchStoreTest::SetUp();
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // Both to-do lists start empty and the other two replies hold nothing either, so a card
        // shows only what its test puts there. A later call for the same path replaces the reply.
        serveApprovals(0);
        serveAnnouncements(0);
        service.on("GET", "/api/projects/user/tasks", FakeRestReply::json({ { "status", "0" }, { "data", { { "items", Json::array() } } } }));
        service.on("GET", "/api/notifications/unreadcount", FakeRestReply::json({ { "status", "0" }, { "data", { { "draftBoxUnread", 0 } } } }));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Driver, screen and window go before the base closes the store, so no card is left
        // working on a closed one.
        driver.reset();
        screen.reset();
        window.reset();
        WorkbenchStoreTest::TearDown();
    }
    void serveApprovals(int count)
    {
        service.on("GET", "/api/approval/inbox/uncomplete", FakeRestReply::json({ { "status", "0" }, { "data", { { "items", approvals(count) } } } }));
    }
    void serveAnnouncements(int count)
    {
        service.on("GET", "/api/announcements/public", FakeRestReply::json({ { "status", "0" }, { "data", { { "items", announcements(count) } } } }));
    }
    void open()
    {
        // The one-time "+" hint takes the first tap; only the test of the
        // empty workbench leaves it to show.
        if (plusHintSeen)
            setUserDefault("workconsolePlus", "0");
        // Every call replaces the screen and the driver, so a test may open the workbench again
        // after changing what a new screen reads, as the avatar prompt test does for each case.
        screen = std::make_shared<QZWorkConsoleViewController>();
        window->setRootViewController(wrapInNavigationController(screen));
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        settle();
    }
    // Lets the cards' requests and delayed loads finish.
    void settle()
    {
        // Each round moves the virtual clock 0.2 seconds and then runs the loop for 0.05 real
        // seconds, as the condition never holds. Five rounds make one virtual second, enough for
        // loads delayed by half a second, and the pauses between let replies arrive and start
        // further work.
        for (int i = 0; i < 5; ++i) {
            clock.advance(0.2);
            testsupport::runUntil([] { return false; }, 0.05);
        }
        driver->settle();
    }
    std::vector<std::string> sectionTitles() const { return screen->visibleSectionsTitle(); }

    testsupport::VirtualClock clock;
    bool plusHintSeen = true;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<QZWorkConsoleViewController> screen;
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(WorkbenchScreenTest, SectionsComeAndGoAsTheCardsReport)
{
    open();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "", "办公应用" })) << "no to-do card has rows";
    auto notify = screen->card<QZWorkConsoleCell_notifyCenter>();
    ASSERT_TRUE(notify->isInitialized());
    EXPECT_EQ(notify->cellHeight(), 44) << "the notification card shows as its header alone";

    // The new reply is put in place before the notification, because the notification makes the
    // card ask again and the answer must already be the new one.
    serveApprovals(6);
    platform::NotificationCenter::defaultCenter().post(kReviewBackLogRefreshKey);
    settle();
    ASSERT_EQ(sectionTitles(), (std::vector<std::string> { "", "待办事项", "办公应用" }));
    auto review = screen->card<QZWorkConsoleCell_review>();
    EXPECT_EQ(review->reviewList().size(), 5u) << "6 asked, 5 shown";
    EXPECT_FALSE(review->rightHeaderLabel()->isHidden()) << "查看全部 with the sixth";
    EXPECT_TRUE(driver->isShown("待办事项"));

    // The calendar card shows first; the approvals then go before it.
    auto calendar = screen->card<QZWorkConsoleCell_calendar>();
    // The review card is visible already, so it is taken out to be added after the calendar. It
    // still lands in front, which shows that a card's place does not depend on when it was added.
    screen->removeCellFromVisibleCells(review);
    screen->addCellIntoVisibleCells(calendar);
    screen->addCellIntoVisibleCells(review);
    ASSERT_EQ(screen->visibleSections()[1].size(), 2u);
    EXPECT_EQ(screen->visibleSections()[1][0], review);
    EXPECT_EQ(screen->visibleSections()[1][1], calendar);
    // The calendar was added by hand and has no events here. Left in, it would keep the to-do
    // section alive and the last check on the titles would fail.
    screen->removeCellFromVisibleCells(calendar);
    screen->tableView()->reloadData();

    serveApprovals(5);
    platform::NotificationCenter::defaultCenter().post(kReviewBackLogRefreshKey);
    settle();
    EXPECT_TRUE(review->rightHeaderLabel()->isHidden()) << "five came back: no 查看全部";

    serveApprovals(0);
    platform::NotificationCenter::defaultCenter().post(kReviewBackLogRefreshKey);
    settle();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "", "办公应用" })) << "the last to-do card takes its section away";
    // An empty reply must clear the stored list too, or the next start would bring the old
    // approvals back from the cache.
    EXPECT_TRUE(store.queryMyListItems(QZWorkConsoleCell_review::kCacheKey, std::nullopt, 0, 6).empty());
}

TEST_F(WorkbenchScreenTest, TodaysEventsUseTheCalendarsOwnDayRow)
{
    auto& events = OAEventInMemDB::sharedInstance();
    // The event store is shared and may still be rebuilding; changing it before that ends could
    // have the rebuild overwrite the test's event.
    ASSERT_TRUE(testsupport::runUntil([&] { return !events.isRebuilding(); }));
    events.removeAllEvents();
    const double now = platform::RunLoop::main().now();
    auto event = std::make_shared<OAEvent>();
    event->setEventIdentifier("e1");
    event->setTitle("周会");
    event->setInviteStatus(1);
    // Started ten minutes ago and ends in an hour, so it is still running however long the screen
    // takes to settle.
    event->setTimeRange(OATimeRange(now - 600, now + 3600));
    events.saveEvent(event);
    events.setupLookupTable();

    open();
    auto calendar = screen->card<QZWorkConsoleCell_calendar>();
    ASSERT_TRUE(testsupport::runUntil([&] {
        settle();
        return calendar->events().size() == 1;
    }));
    auto row = std::dynamic_pointer_cast<KRCalendarEventCell>(calendar->cellForRow(*calendar->tableView(), platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row) << "the card's row is the calendar's day-list row";
    ASSERT_TRUE(row->event());
    EXPECT_EQ(row->event()->eventIdentifier(), "e1");
    EXPECT_TRUE(row->shouldHideBottomSeparator());
    ASSERT_TRUE(row->date());
    // The time was taken before the screen opened and the clock has only moved forward since, so a
    // date from the card's reload cannot be earlier.
    EXPECT_GE(*row->date(), now) << "the row counts from the card's last reload";
    EXPECT_EQ(row->eventTitleLabel()->text(), "周会");
    EXPECT_FALSE(row->label1()->text().empty()) << "the row was filled, not just handed the event";

    // The shared event store outlives this test, and an event left in it would add a calendar card
    // to the next one.
    events.removeAllEvents();
    events.setupLookupTable();
}

TEST_F(WorkbenchScreenTest, TheTabBadgeCountsUnreadMessagesButLikes)
{
    // Type 302 is the likes, whose 4 unread stay out of the badge: 2 + 5 + 1 makes 8. They have
    // the oldest time as well, so their first place in the card comes from the type and not from
    // the date.
    seed({ subject("p", "302", 4, 1), subject("a", "101", 2, 900), subject("b", "103", 5, 800), subject("c", "107", 1, 700) });
    open();
    EXPECT_EQ(tabBadgeCount(0), 8);
    auto notify = screen->card<QZWorkConsoleCell_notifyCenter>();
    ASSERT_EQ(notify->refinedNotifyItems().size(), 4u);
    EXPECT_EQ(notify->refinedNotifyItems()[0].type(), "302") << "likes lead";
    EXPECT_TRUE(driver->isShown("4人赞了我"));
    EXPECT_TRUE(driver->isShown("汇报通知"));

    // The same ids merged with nothing unread replace the earlier counts. The likes keep their 4,
    // so a badge of 0 shows again that they are left out.
    store.mergeNotifyCenterItems(Json::array({ subject("a", "101", 0, 900, "", 4), subject("b", "103", 0, 800, "", 4),
        subject("c", "107", 0, 700, "", 4) }));
    settle();
    EXPECT_EQ(tabBadgeCount(0), 0) << "0 clears the badge";
}

TEST_F(WorkbenchScreenTest, ABurstOfStoreChangesIsOneRecount)
{
    open();
    auto notify = screen->card<QZWorkConsoleCell_notifyCenter>();
    // Opening the screen has already caused recounts, so only the difference counts.
    const int before = notify->recounts();
    // The ten merges follow each other without the clock moving, so they fall into one delay. One
    // recount then has to find all ten subjects, each with one unread message.
    for (int i = 0; i < 10; ++i)
        store.mergeNotifyCenterItems(Json::array({ subject("x" + std::to_string(i), "101", 1, 1000 + i) }));
    settle();
    EXPECT_EQ(notify->recounts(), before + 1);
    EXPECT_EQ(tabBadgeCount(0), 10);
}

TEST_F(WorkbenchScreenTest, AnnouncementsRotateEveryThreeSecondsAndATapOutsideTheListOpensNothing)
{
    serveAnnouncements(5);
    open();
    auto card = screen->card<QZWorkConsoleCell_announcement>();
    ASSERT_EQ(card->rawAnnouncements().size(), 5u);
    EXPECT_EQ(card->cellHeight(), 44);
    EXPECT_EQ(card->countLabel()->text(), "/5");
    std::vector<std::int64_t> seen;
    // Each index is noted before the clock moves one step delay and a second more, which is enough
    // for one step but not for two. The sixth look finds 0 again, as the index wraps after 4.
    for (int i = 0; i < 6; ++i) {
        seen.push_back(card->scrollingDelegator()->currentIndex());
        clock.advance(TextScrollingViewDelegator::kStepDelaySeconds + 1);
        driver->settle();
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t> { 0, 1, 2, 3, 4, 0 }));

    // The same list again changes nothing.
    const auto index = card->scrollingDelegator()->currentIndex();
    // An equal list must not restart the rotation, or each reload would throw the reader back to
    // the first line.
    card->didReceiveAnnouncements(announcements(5));
    EXPECT_EQ(card->scrollingDelegator()->currentIndex(), index);
    // All withdrawn: the line last shown now lies outside the list, and a tap on it opens nothing.
    card->didReceiveAnnouncements(Json::array());
    EXPECT_EQ(card->cellHeight(), 0);
    card->cellTapped();
    driver->settle();
    EXPECT_FALSE(std::dynamic_pointer_cast<QZPlaceholderViewController>(driver->topController()));
    // The line opens the announcement's detail by name, as in the app.
    registerWorkDetailScreens();
    // Either id is accepted below, as the line that shows after the list has changed depends on
    // where the rotation stood.
    card->didReceiveAnnouncements(announcements(2));
    card->cellTapped();
    driver->settle();
    auto opened = std::dynamic_pointer_cast<PublishDetailVC>(driver->topController());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->publishId() == "501" || opened->publishId() == "502") << opened->publishId();
    popOrDismissTop(false);
    driver->settle();
    // The registry is shared, so the detail screens registered for this test are removed by name.
    for (const char* name : { "QZReportDetailViewController", "PublishDetailVC", "ShareDetailVC" })
        ScreenFactoryRegistry::unregisterFactory(name);

    platform::NotificationCenter::defaultCenter().post("kComposedAnnoucementNotification");
    // Read after the post, so that the two checks bracket the delayed load: nothing after 0.4
    // seconds, one load more after 0.6.
    const int afterPost = card->loads();
    clock.advance(0.4);
    EXPECT_EQ(card->loads(), afterPost);
    clock.advance(0.2);
    EXPECT_EQ(card->loads(), afterPost + 1) << "reloaded half a second after an announcement was sent";
}

TEST_F(WorkbenchScreenTest, ASubjectPushedOverTheBrokerRedrawsTheCardAndTheBadge)
{
    testsupport::Broker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error();
    open();
    ASSERT_EQ(tabBadgeCount(0), 0);
    auto delegate = OAAppDelegate::create();
    std::string error;
    testsupport::BrokerClient app("app");
    // This client stands in for the app's connection. Its callback does not dispatch by itself but
    // posts to the main run loop, where the screen is handled. Delegate and payload are captured
    // by value, so both are still there when the posted block runs, and a payload that gives no
    // message is dropped.
    ASSERT_TRUE(app.start(broker.host(), broker.port(), { "u/1001" }, [delegate](const std::string&, const std::string& payload) {
        platform::RunLoop::main().post([delegate, payload] {
            if (auto message = MQTTMessage::fromPayload(payload))
                PushDispatchTable::shared().dispatch(*delegate, Json::parse(payload), message->mainKey(), message->subKey());
        });
    }, error)) << error;
    testsupport::BrokerClient server("server");
    ASSERT_TRUE(server.start(broker.host(), broker.port(), {}, nullptr, error)) << error;

    // The push carries an empty object and only says that something changed; the subject itself
    // comes from the sync that follows. The reply must therefore be in place before the publish.
    service.on("GET", "/api/subject/chats/sync", FakeRestReply::json({ { "status", "0" },
        { "data", { { "version", "2" }, { "changes", Json::array({ subject("s1", "213", 3, 5000, "leave") }) } } } }));
    ASSERT_TRUE(server.publish("u/1001", MQTTMessage::payloadWithAction("subject/chats/update", Json::object())));
    auto notify = screen->card<QZWorkConsoleCell_notifyCenter>();
    // The message passes through a real broker, so its arrival time is unknown. The clock moves in
    // small steps until the card has its item, which also lets the card's delayed recount run.
    ASSERT_TRUE(testsupport::runUntil([&] {
        clock.advance(0.02);
        return !notify->refinedNotifyItems().empty();
    }));
    EXPECT_EQ(tabBadgeCount(0), 3);
    driver->settle();
    EXPECT_TRUE(driver->isShown("审批通知"));
}

TEST_F(WorkbenchScreenTest, TheNotificationHeaderOpensTheReadSubjects)
{
    // One subject is read and the other has 2 unread. The list opened from the header hides the
    // unread, so only the first may be left in it.
    seed({ subject("a", "101", 0, 900), subject("b", "103", 2, 800) });
    open();
    ASSERT_TRUE(driver->tap("通知中心"));
    driver->settle();
    auto list = std::dynamic_pointer_cast<NotifyCenterVC>(driver->topController());
    ASSERT_TRUE(list) << driver->dump();
    EXPECT_TRUE(list->model().filter().hideUnreadItems);
    ASSERT_EQ(list->model().allData().size(), 1u);
    EXPECT_EQ(list->model().allData()[0]->notifyId(), "a");
}

// The workbench of a new account (nothing to do, no subjects, no
// announcements) and the calendar card with a row of today, drawn to PNG
// (into QUORBEL_SHOTS_DIR when set) so that they can be looked at.
TEST_F(WorkbenchScreenTest, TheEmptyWorkbenchAndTheCalendarCardDraw)
{
    const char* dir = std::getenv("QUORBEL_SHOTS_DIR");
    // A variable that is set but empty counts as not set, and the pictures then go to the current
    // directory.
    const std::filesystem::path shots = (dir && *dir) ? std::filesystem::path(dir) : std::filesystem::current_path();
    auto& events = OAEventInMemDB::sharedInstance();
    ASSERT_TRUE(testsupport::runUntil([&] { return !events.isRebuilding(); }));
    events.removeAllEvents();
    events.setupLookupTable();
    seed({});
    // Must be set before open, which would otherwise mark the hint as seen and keep it off the
    // picture.
    plusHintSeen = false;
    open();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "", "办公应用" }));
    EXPECT_TRUE(driver->isShown(QZWorkConsoleViewController::kPlusHint)) << "a new account sees the hint once";
    EXPECT_TRUE(driver->screenshot((shots / "workbench-empty.png").string()));

    const double now = platform::RunLoop::main().now();
    auto event = std::make_shared<OAEvent>();
    event->setEventIdentifier("e2");
    event->setTitle("产品评审会");
    event->setLocation("三楼会议室");
    event->setPersonCount(4);
    event->setAcceptedCount(3);
    event->setInviteStatus(1);
    event->setTimeRange(OATimeRange(now - 1800, now + 1800));
    events.saveEvent(event);
    // The store's rebuild tells the card, as a sync does.
    events.rebuildCache();
    auto calendar = screen->card<QZWorkConsoleCell_calendar>();
    ASSERT_TRUE(testsupport::runUntil([&] {
        settle();
        return calendar->events().size() == 1;
    }));
    EXPECT_EQ(sectionTitles(), (std::vector<std::string> { "", "待办事项", "办公应用" }));
    EXPECT_TRUE(driver->screenshot((shots / "workbench-calendar-card.png").string()));
    // A rebuild still under way could put the event back after it was removed, so the cleaning
    // waits for its end.
    ASSERT_TRUE(testsupport::runUntil([&] { return !events.isRebuilding(); }));
    events.removeAllEvents();
    events.setupLookupTable();
}

TEST_F(WorkbenchScreenTest, TheAvatarPromptBadgeFollowsTheCampaignTheAdministratorAndTheAvatar)
{
    struct Case {
        const char* name;
        std::string marketingUrl;
        std::string marketingFlag;
        bool admin;
        std::string inviteFlag;
        bool defaultAvatar;
        bool shown;
    };
    // Any one of three reasons is enough: a campaign address with its flag at 1, an administrator
    // with the invite flag at 1, or the default avatar. The other rows each lack one half of a
    // pair: a flag without an address, an address already seen, an administrator who has invited,
    // or the flag without the role.
    const std::vector<Case> cases = {
        { "nothing to prompt", "", "1", false, "1", false, false },
        { "a campaign not seen yet", "https://m.example/c", "1", false, "1", false, true },
        { "a campaign seen", "https://m.example/c", "0", false, "1", false, false },
        { "an administrator who has not invited", "", "1", true, "1", false, true },
        { "an administrator who has invited", "", "1", true, "0", false, false },
        { "a colleague with the invite flag still set", "", "1", false, "1", false, false },
        { "the default avatar", "", "0", false, "0", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLookup::Lookups lookups;
        // Only the signed-in user is known, and role 1 makes the administrator. The flag is copied
        // into the lookup, which is installed beyond this statement and so must not depend on a
        // reference to the case.
        lookups.userWithId = [admin = c.admin](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
            if (id != "1001")
                return nullptr;
            auto me = std::make_shared<QPAddressBookUser>(Json { { "id", "1001" } });
            me->setRoles(admin ? std::vector<std::string> { "1" } : std::vector<std::string> { "4" });
            return me;
        };
        ContactLookup::install(std::move(lookups));
        QZUser::currentUser().setMarketingUrl(c.marketingUrl);
        QZUser::currentUser().setDefaultAvatar(c.defaultAvatar);
        setCachedValue("kPromptMarketingNew", c.marketingFlag);
        setCachedValue(QZWorkConsoleViewController::kInvitePromptKey, c.inviteFlag);
        open();
        EXPECT_EQ(screen->shouldShowNewPrompt(), c.shown);
        const auto badge = screen->promptBadgeView();
        // A screen with nothing to prompt may have no badge view at all, so a missing badge and a
        // hidden one both count as not shown.
        EXPECT_EQ(badge && !badge->isHidden(), c.shown);
        ContactLookup::uninstall();
    }
    // The current user is shared by all tests, so the last case's default avatar must not stay
    // behind.
    QZUser::currentUser().setMarketingUrl(std::nullopt);
    QZUser::currentUser().setDefaultAvatar(false);
}

TEST_F(WorkbenchScreenTest, TheSearchBoardOpensTheSearchAndTheFooterShowsTheSkinsLogo)
{
    // The search as the app registers it.
    registerSearchScreens();
    open();
    ASSERT_EQ(screen->tableView()->tableHeaderView(), screen->searchBoard());
    ASSERT_TRUE(driver->tap("workbench.search")) << driver->dump();
    settle();
    auto search = std::dynamic_pointer_cast<SearchViewController>(driver->topController());
    ASSERT_TRUE(search) << driver->dump();
    // The search is open by now, so its factory can go; going back needs no registration.
    ScreenFactoryRegistry::unregisterFactory(QZWorkConsoleViewController::kSearchScreen);
    driver->goBack();
    settle();

    const auto bundled = screen->logoImage()->image();
    ASSERT_TRUE(bundled) << "the bundled logo until the skin names one";
    const auto logo = platform::Image::solid({ 120, 40 }, platform::Color::rgb(0, 128, 0));
    service.on("GET", "/skin/logo.png", FakeRestReply::text(logo->pngData(), 200, "image/png"));
    // The notification carries no address, so the skin has to be stored, and its picture served,
    // before the post.
    setCachedValue("skin", Json({ { "appLogo", service.url("/skin/logo.png") } }).dump());
    platform::NotificationCenter::defaultCenter().post(kGetSkinFinishedNotification);
    ASSERT_TRUE(testsupport::runUntil([&] {
        auto shown = screen->logoImage()->image();
        // Compared by identity with the bundled image, so the wait ends only when another image
        // has taken its place. The colour at the middle of the 120 by 40 picture then proves it is
        // the served one.
        return shown && shown != bundled;
    })) << "the skin's logo replaces the bundled one";
    EXPECT_EQ(screen->logoImage()->image()->colorAt(60, 20), platform::Color::rgb(0, 128, 0));
}

TEST_F(WorkbenchScreenTest, AfterComingBackFromAnOfficeAppAnotherTileOpensItsApp)
{
    // The office apps and the workbench as the first tab of the signed-in
    // frame, as the app registers them.
    registerTaskScreens();
    registerApprovalScreens();
    registerWorkFeedScreens();
    registerWorkbenchScreens();
    // This test builds the frame itself instead of calling open, so it has to put the one-time
    // hint away on its own.
    setUserDefault("workconsolePlus", "0");
    auto delegate = OAAppDelegate::create();
    auto frame = delegate->createNavigatorController();
    window->setRootViewController(wrapInNavigationController(frame));
    driver = std::make_unique<platform::testing::ScreenDriver>(window);
    driver->settle();
    settle();
    screen = std::dynamic_pointer_cast<QZWorkConsoleViewController>(frame->currentViewController());
    ASSERT_TRUE(screen) << driver->dump();
    // The driver can only tap what is on screen, so the tiles are scrolled into view first.
    screen->scrollToSection(QZWorkConsoleViewController::kAppsSection);
    settle();
    platform::testing::ConsoleDriver console(*driver);

    struct Case {
        const char* tile;
        const char* screen;
    };
    // The tasks tile comes first and last, so an app is also opened a second time after others
    // have been visited.
    for (const auto& c : { Case { "任务", "QZMyTaskViewController" }, Case { "审批", "QZMyAllReviewViewController" },
             Case { "汇报", "QZMyReportViewController" }, Case { "任务", "QZMyTaskViewController" } }) {
        SCOPED_TRACE(c.tile);
        ASSERT_TRUE(driver->tap(c.tile)) << driver->dump();
        settle();
        auto top = driver->topController();
        ASSERT_NE(top, frame) << "the tile opened nothing";
        // Dereferenced into a reference so that typeid gives the class of the actual object. The
        // name's form depends on the compiler but contains the class name, hence the search within
        // it.
        const auto& shown = *top;
        EXPECT_NE(std::string(typeid(shown).name()).find(c.screen), std::string::npos) << typeid(shown).name();
        // Back as the console's user goes: an app's one-time card lies over
        // the whole screen, bar and all, and takes the touch meant for the
        // back button, as on the phone, until it is answered; going back
        // from under it would leave it over the workbench.
        // (The card's answer may bring a hint of its own, closed by a tap
        // beside it.)
        std::ostringstream said;
        settle();
        for (int answers = 0; answers < 3; ++answers) {
            // Emptied on each round, or the error of an earlier try would still be found and the
            // loop could not end early. After a third answer no further try is made, so the check
            // below fails if the way back is still covered.
            said.str("");
            console.execute("back", said);
            if (said.str().find("error: something lies over the back button") == std::string::npos)
                break;
            ASSERT_NE(driver->topController(), frame);
            std::ostringstream answered;
            // A hint is closed by a tap on its cover when there is one; otherwise the card's own
            // button answers it.
            console.execute(driver->findId(QRBPopTipView::kCoverId) ? std::string("tap ") + QRBPopTipView::kCoverId : "tap 我知道了", answered);
            EXPECT_EQ(answered.str().find("error:"), std::string::npos) << answered.str();
            settle();
        }
        settle();
        ASSERT_EQ(driver->topController(), frame) << said.str();
    }
    // The screens are released before their factories are removed, and the window is emptied
    // because it is what keeps the frame alive.
    window->setRootViewController(nullptr);
    screen.reset();
    for (const char* name : { "QZMyTaskViewController", "QZMyReportViewController", "QZMyAllReviewViewController",
             NavigatorController::kTabScreens[0] })
        ScreenFactoryRegistry::unregisterFactory(name);
}
