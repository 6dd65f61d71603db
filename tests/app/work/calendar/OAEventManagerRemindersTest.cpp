#include "work/calendar/OAEventManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "app/AppTest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/devices/MusicPlayer.h"
#include "platform/devices/SystemSound.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/LocalNotifications.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"

using testsupport::runUntil;

namespace {

constexpr double kMinute = 60;

// Takes the moment of the reminder, not of the event. The start is placed 300 s later and
// alertTime set to -300000 ms, so the two cancel out and the reminder falls exactly on the given
// moment.
std::shared_ptr<OAEvent> remindedEvent(const std::string& id, double alarm, int inviteStatus = 1,
    const std::string& creator = "1001")
{
    // A reminder five minutes before the start.
    const double start = alarm + 5 * kMinute;
    return OAEvent::eventWithDictionary({ { "id", id }, { "content", "提醒" + id },
        { "startAt", static_cast<std::int64_t>(start * 1000) }, { "endAt", static_cast<std::int64_t>((start + 3600) * 1000) },
        { "inviteStatus", inviteStatus }, { "alert", true }, { "alertTime", -300000 },
        { "createdByIdInfo", { { "id", creator }, { "fullname", "某人" }, { "type", "0" } } } });
}

// Keeps the id handed to the screen factory, so a case can tell which event an alert opened.
class EventScreenStandIn : public platform::ViewController {
public:
    explicit EventScreenStandIn(std::string id) : eventId(std::move(id)) { }
    std::string eventId;
};

// The signed-in user 1001 in Asia/Shanghai, a window with a stack for the
// alerts and the event screen, the stand-ins of sound, vibration, music and
// local notifications, and the one manager emptied before and after.
class OAEventManagerRemindersTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        // A resume asks the service for the events: here it finds no network.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        ASSERT_TRUE(cache.openCommonDB());
        window->makeKeyAndVisible();
        window->setRootViewController(stack);
        // The hook captures the fixture, which is why TearDown clears it before the fixture is
        // destroyed.
        ScreenShellHook::shared().appWindow = [this] { return window; };
        ScreenFactoryRegistry::registerFactory<std::string>("OAEventViewController",
            [](const std::string& id) { return std::make_shared<EventScreenStandIn>(id); });
        standInsAtRest();
        platform::AppLifecycle::shared().launch();
        quiet();
    }
    void TearDown() override
    {
        // Has to run while the database is still open, since it empties the event table and clears
        // a stored value.
        quiet();
        platform::AppLifecycle::shared().terminate();
        standInsAtRest();
        ScreenFactoryRegistry::unregisterFactory("OAEventViewController");
        ScreenShellHook::shared().appWindow = nullptr;
        window->setRootViewController(nullptr);
        cache.closeDB();
        platform::TimeZone::resetDefault();
        platform::Reachability::shared().setOverride(std::nullopt);
    }
    static void standInsAtRest()
    {
        platform::LocalNotifications::shared().reset();
        platform::SystemSound::reset();
        platform::MusicPlayer::applicationMusicPlayer().reset();
    }
    void quiet()
    {
        // Work is drained in the direction it flows: the manager stops, its queue runs empty, a
        // running rebuild ends, and one turn of the main loop delivers what these had posted. Only
        // then are the table and the stored background time cleared, so that late work does not
        // meet the next case.
        manager.reset();
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
        platform::RunLoop::main().runOnce(0);
        cache.removeAllEvents();
        cache.storeValueForKey(std::nullopt, OAEventManager::kLastEnterBackgroundTime);
        driver.settle();
    }
    // The events as the store and the table hold them, and the alarm list
    // computed with its notice handed on to the manager.
    void keep(const std::vector<std::shared_ptr<OAEvent>>& events)
    {
        for (const auto& event : events) {
            cache.insertEvent(*event);
            store.saveEvent(event);
        }
        // The lookup table and the alarm list are computed only after all events are saved. The
        // single turn of the run loop then lets the manager set its timer; without it
        // hasAlarmTimer would be read too early.
        store.setupLookupTable();
        store.recalulateAlarmList();
        platform::RunLoop::main().runOnce(0);
    }
    // Titles of the open alerts, bottom first.
    std::vector<std::string> openAlerts() const
    {
        std::vector<std::string> titles;
        // Follows the chain of presented controllers upwards from the stack. Controllers that are
        // not alerts are passed over but still followed, so an alert above a screen is found too.
        // With nothing presented the list is empty.
        std::shared_ptr<platform::ViewController> top = stack;
        while (auto presented = top->presentedViewController()) {
            if (auto alert = std::dynamic_pointer_cast<platform::AlertController>(presented))
                titles.push_back(alert->title());
            top = presented;
        }
        return titles;
    }

    testsupport::VirtualClock clock;
    LocalCache& cache = LocalCache::instance();
    OAEventManager& manager = OAEventManager::sharedInstance();
    OAEventInMemDB& store = OAEventInMemDB::sharedInstance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> stack = wrapInNavigationController(root);
    platform::testing::ScreenDriver driver { window };
};

TEST_F(OAEventManagerRemindersTest, TheBackgroundGetsTheEarliestSixtyFourAtTheirMoments)
{
    const double now = clock.now();
    std::vector<std::shared_ptr<OAEvent>> events;
    // Added latest first, so a schedule that merely kept the order of saving would fail. It also
    // means that the event due in minute m sits at events[70 - m].
    for (int i = 70; i >= 1; --i)
        events.push_back(remindedEvent("e" + std::to_string(i), now + i * kMinute));
    events.push_back(remindedEvent("passed", now - kMinute));
    keep(events);
    ASSERT_EQ(store.alarmList().size(), 70u);

    auto& notifications = platform::LocalNotifications::shared();
    platform::LocalNotification other;
    other.fireDate = now + 3 * 3600;
    other.userInfo = { { "other", "kept" } };
    notifications.scheduleLocalNotification(other);

    // The background time of the app and the manager's handler are separate calls here, and the
    // handler is what replaces the timer by notifications.
    platform::AppLifecycle::shared().enterBackground();
    manager.handleAppDidEnterBackground();
    EXPECT_FALSE(manager.hasAlarmTimer());
    auto scheduled = notifications.scheduledLocalNotifications();
    // 64 of the 70 coming reminders plus the foreign notification. The reminders of minutes 65 to
    // 70 find no place.
    ASSERT_EQ(scheduled.size(), 65u);
    // The foreign one stands first because it was scheduled first, although it fires at minute
    // 180, after all the others.
    scheduled.erase(scheduled.begin());  // the other one
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        const auto& n = scheduled[i];
        EXPECT_DOUBLE_EQ(n.fireDate, now + static_cast<double>(i + 1) * kMinute) << i;
        EXPECT_EQ(n.userInfo[OAEventManager::kEventNotificationKey],
            "OA_EVENT_NOTIFICATION_WITH_ID_e" + std::to_string(i + 1));
        EXPECT_EQ(n.soundName, "Radar.m4a");
        EXPECT_EQ(n.alertAction, "查看");
        // Entry i is due in minute i + 1: entry 0 belongs to events[69], which is e1. The text
        // names local times, so it is compared before the time zone changes below.
        EXPECT_EQ(n.alertBody, OAEventManager::alertTimeOfEvent(*events[70 - i - 1]) + "\n提醒e" + std::to_string(i + 1));
    }

    // The phone travels: the reminders still fall due at their moments.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    // One minute on, only e1 is due. A fire date kept as wall-clock time would have moved with the
    // zone.
    clock.advance(kMinute);
    ASSERT_EQ(notifications.delivered().size(), 1u);
    EXPECT_EQ(notifications.delivered()[0].userInfo[OAEventManager::kEventNotificationKey], "OA_EVENT_NOTIFICATION_WITH_ID_e1");

    // Back in front: the calendar's own notifications go, the other stays.
    platform::AppLifecycle::shared().enterForeground();
    manager.handleAppDidLaunched();
    scheduled = notifications.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].userInfo["other"], "kept");
}

TEST_F(OAEventManagerRemindersTest, RemindersDueTogetherRingInOneTickAndTheFirstAnswerStopsTheRing)
{
    const double now = clock.now();
    keep({ remindedEvent("a", now + 10), remindedEvent("b", now + 10), remindedEvent("c", now + 600),
        remindedEvent("theirs-refused", now + 10, 2, "2002"), remindedEvent("open", now + 10, 0, "2002") });
    ASSERT_TRUE(manager.hasAlarmTimer());
    // One second before the reminders are due nothing may show, which pins the ring to the tenth
    // second.
    clock.advance(9);
    driver.settle();
    EXPECT_TRUE(openAlerts().empty());
    clock.advance(1);
    driver.settle();
    auto titles = openAlerts();
    // Reminders of the same moment have no agreed order among themselves, so the titles are sorted
    // before comparing.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string> { "提醒a", "提醒b", "提醒open" }))
        << "an unanswered invitation rings; a refusal of another's event never does";
    EXPECT_TRUE(manager.hasAlarmTimer()) << "c is still to come";
    // Music is turned down while the reminder rings and comes back to full volume with the first
    // answer, even though two alerts are still open.
    EXPECT_EQ(platform::MusicPlayer::applicationMusicPlayer().volume(), 0.1f);
    EXPECT_TRUE(platform::SystemSound::hasCompletion(platform::kSystemSoundIDVibrate));
    // Taken while the ring is already playing, so any later increase would mean that it was
    // started again.
    const int playersBefore = platform::AudioFilePlayer::startedCount();

    // The vibration goes on every 2 s after each one ends, until an answer.
    const int vibrations = platform::SystemSound::playCount(platform::kSystemSoundIDVibrate);
    clock.advance(platform::SystemSound::kPlaySeconds + 2);
    EXPECT_GT(platform::SystemSound::playCount(platform::kSystemSoundIDVibrate), vibrations);

    ASSERT_TRUE(driver.answerAlert("我知道了"));
    driver.settle();
    EXPECT_EQ(openAlerts().size(), 2u);
    // The completion is what starts the next vibration, so its removal is what ends the
    // repetition.
    EXPECT_FALSE(platform::SystemSound::hasCompletion(platform::kSystemSoundIDVibrate));
    EXPECT_EQ(platform::MusicPlayer::applicationMusicPlayer().volume(), 1.0f);
    const int afterAnswer = platform::SystemSound::playCount(platform::kSystemSoundIDVibrate);
    clock.advance(10);
    EXPECT_LE(platform::SystemSound::playCount(platform::kSystemSoundIDVibrate), afterAnswer + 1)
        << "at most the vibration already on its way";
    EXPECT_EQ(platform::AudioFilePlayer::startedCount(), playersBefore) << "no ring restarted";

    // "了解详情" opens the event of its alert.
    const auto lower = openAlerts();
    ASSERT_TRUE(driver.answerAlert("了解详情"));
    driver.settle();
    // Over the alert still open, as the alerts stand above the app's screens.
    std::shared_ptr<EventScreenStandIn> screen;
    // The event screen comes inside a navigation controller of its own, somewhere up the chain of
    // presented controllers. The first stack has only the plain root on top, so the cast fails
    // there and the search moves on.
    for (std::shared_ptr<platform::ViewController> vc = stack; vc && !screen; vc = vc->presentedViewController()) {
        if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(vc))
            screen = std::dynamic_pointer_cast<EventScreenStandIn>(nav->topViewController());
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ("提醒" + screen->eventId, lower.back());
}

TEST_F(OAEventManagerRemindersTest, MissedRemindersRingOnceInTheirOrderWithinTheAbsence)
{
    const double away = clock.now();
    keep({});
    // Marks the beginning of the absence. The events below are inserted only afterwards, so they
    // were not known to the manager when it left.
    manager.handleAppDidEnterBackground();
    // Back at `back`; the catch-up runs 0.4 s later. The moment of leaving
    // is excluded.
    const double back = away + 30 * kMinute;
    // Written to the table alone, not to the store, so the alerts expected below show that the
    // catch-up reaches events kept there.
    for (const auto& event : {
             remindedEvent("at-leaving", away),
             remindedEvent("second", away + 20 * kMinute),
             remindedEvent("first", away + 10 * kMinute),
             remindedEvent("own-unanswered", away + 15 * kMinute, 0, "1001"),
             remindedEvent("theirs-unanswered", away + 12 * kMinute, 0, "2002"),
             remindedEvent("still-to-come", back + kMinute),
         })
        cache.insertEvent(*event);
    clock.advance(back - away);
    manager.handleAppDidResume();
    clock.advance(0.4);
    driver.settle();
    // By minutes of absence: 10, 15, 20. "at-leaving" falls on the excluded edge and
    // "still-to-come" a minute after the return. An unanswered invitation counts here only if the
    // user created the event, so "theirs-unanswered" stays silent, unlike "open" in the case of
    // the running timer.
    EXPECT_EQ(openAlerts(), (std::vector<std::string> { "提醒first", "提醒own-unanswered", "提醒second" }));
    // Answers from the top down until no alert is left, so the check after the second resume
    // starts from an empty screen.
    while (driver.answerAlert("我知道了"))
        driver.settle();
    manager.handleAppDidResume();
    clock.advance(1);
    driver.settle();
    EXPECT_TRUE(openAlerts().empty()) << "each stay away is caught up once";
}

TEST_F(OAEventManagerRemindersTest, TimeTextsSayTodayTheDayOrTheYear)
{
    // Now: 2026-03-02 17:00 in Shanghai.
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return Calendar::defaultCalendar().dateFromComponents(year, month, day, hour, minute);
    };
    // Each end is worded against the current day, not against the other end. The New Year case
    // shows it: 31 December 2025 needs its year, while 1 January 2026 lies in the current one and
    // does not. An end on the same day as the start gives only its time.
    struct Case {
        double start, end;
        const char* text;
    } cases[] = {
        { at(2026, 3, 2, 9, 0), at(2026, 3, 2, 10, 0), "今天09:00 - 10:00" },
        { at(2026, 3, 2, 23, 0), at(2026, 3, 3, 1, 30), "今天23:00 - 3月3日 01:30" },
        { at(2026, 2, 28, 8, 5), at(2026, 3, 2, 8, 0), "2月28日 08:05 - 今天08:00" },
        { at(2025, 12, 31, 23, 0), at(2026, 1, 1, 1, 0), "2025年12月31日 23:00 - 1月1日 01:00" },
        { at(2026, 12, 31, 9, 0), at(2027, 1, 2, 9, 0), "12月31日 09:00 - 2027年1月2日 09:00" },
    };
    for (const auto& c : cases) {
        // A bare event with just a time range will do, since the text is made from the two moments
        // and the clock.
        OAEvent event;
        event.setTimeRange(OATimeRange(c.start, c.end));
        EXPECT_EQ(OAEventManager::alertTimeOfEvent(event), c.text);
    }
}

} // namespace
