// The calendar manager's life: the shell's hooks, the serial queue of the
// synchronisation, and the reminders (the in-app timer with its ring, the
// local notifications of a stay in the background and the catch-up after it).
#include "work/calendar/OAEventManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/CalendarAdditions.h"
#include "contacts/Contact.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/MusicPlayer.h"
#include "platform/devices/SystemSound.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LocalNotifications.h"
#include "platform/ui/Window.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "shell/ObjectTypeRouter.h"
#include "store/LocalCache.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"

namespace {

constexpr const char* kReminderSound = "Radar";
constexpr const char* kReminderSoundType = "m4a";
constexpr const char* kReminderSoundFile = "Radar.m4a";
constexpr const char* kNotificationAction = "查看";
constexpr const char* kMoreButton = "了解详情";
constexpr const char* kDismissButton = "我知道了";
constexpr const char* kTodayPrefix = "今天";
constexpr double kTickSeconds = 1;
constexpr double kLaunchCatchUpDelay = 0.4;
constexpr double kVibrateAgainSeconds = 2;
constexpr float kDuckedVolume = 0.1f;
// Caps how many entries from the head of the alarm list are looked at on entering the background.
constexpr int kMaxLocalNotifications = 64;
constexpr const char* kCatchUpTimerKey = "OAEventManager.catchUp";

double reminderNowSeconds() { return platform::RunLoop::main().now(); }

// Tells whether the signed-in user created the event; an event without creator information counts
// as somebody else's.
bool isEventOfSignedInUser(const OAEvent& event)
{
    const auto& creator = event.creatorIdInfo();
    return creator && creator->cid() == QZUser::currentUser().userId();
}

} // namespace

// The sound, the vibration and the open alerts of the reminders rung so far.
struct OAEventManager::Ringing {
    // Null until a sound has been found and opened; a reminder without one still vibrates and
    // shows its alert.
    std::shared_ptr<platform::AudioFilePlayer> player;
    bool vibrating = false;
};

OAEventManager& OAEventManager::sharedInstance()
{
    // Allocated and never deleted, so the destructor doesn't run for it at exit, and the hooks,
    // timers and queued blocks that refer to it stay valid.
    static OAEventManager* manager = new OAEventManager();
    return *manager;
}

OAEventManager::OAEventManager()
    : syncQueue_(platform::DispatchQueue::createSerial("calendar_sync"))
    , ringing_(std::make_unique<Ringing>())
{
    platform::NotificationCenter::defaultCenter().addObserver(this,
        OAEventInMemDB::kEventStoreDidChangeAlarmListNotification, [this](const platform::Notification&) {
            // Posted on whichever thread recomputed the list: the timer
            // belongs to the main thread, and the poster must not wait.
            platform::RunLoop::main().post([this] { rescheduleNotificationsInApp(); });
        });
}

OAEventManager::~OAEventManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (alarmTimer_)
        platform::RunLoop::main().cancel(alarmTimer_);
    stopRinging();
}

OAEventInMemDB& OAEventManager::eventStore() { return OAEventInMemDB::sharedInstance(); }

void OAEventManager::installShellHooks()
{
    auto& hooks = AppLifecycleHooks::shared();
    hooks.calendarHandleAppDidLaunched = [] { sharedInstance().handleAppDidLaunched(); };
    hooks.calendarHandleAppDidEnterBackground = [] { sharedInstance().handleAppDidEnterBackground(); };
    hooks.calendarHandleAppDidResume = [] { sharedInstance().handleAppDidResume(); };
    hooks.calendarReset = [] { sharedInstance().reset(); };
    hooks.calendarReloadEventsFromCache = [](bool fromCache) { sharedInstance().reloadEventsFromCache(fromCache); };
    PushHooks::shared().getEventWithID = [](const std::string& eventId) {
        // The completion can come twice, first with the local copy and then with the server's
        // answer. Only the second is announced, since the first holds nothing new.
        sharedInstance().getEventWithID(eventId, [eventId](const std::shared_ptr<OAEvent>&, bool fromCache, bool) {
            // An open event screen shows the change.
            if (!fromCache)
                platform::NotificationCenter::defaultCenter().post(kEventDidChangeOnServerNotification, nullptr,
                    Json { { "id", eventId } });
        });
    };
}

void OAEventManager::runOnSyncQueue(std::function<void()> work) { syncQueue_->async(std::move(work)); }

void OAEventManager::waitForSyncQueue()
{
    // The queue is serial, so an empty block that has run proves that everything queued before it
    // has finished.
    syncQueue_->sync([] { });
}

// --- Lifecycle ----------------------------------------------------------------

void OAEventManager::handleAppDidLaunched() { handleAppDidLaunchedNotification(); }

void OAEventManager::handleAppDidResume()
{
    // The refetch needs a signed-in user; the cleanup and catch-up below run either way.
    if (QZUser::isLogin())
        reloadEventsFromCache(false);
    handleAppDidLaunchedNotification();
}

// Shared by launch and resume: takes back the local notifications left by
// handleAppDidEnterBackground, then, after a short delay, rings what fell due meanwhile and has
// the alarm list recalculated. Without the cancelling, a reminder still ahead could come both from
// the system and from the in-app timer.
void OAEventManager::handleAppDidLaunchedNotification()
{
    auto& notifications = platform::LocalNotifications::shared();
    for (const auto& notification : notifications.scheduledLocalNotifications()) {
        const auto& info = notification.userInfo;
        if (!info.is_object())
            continue;
        const auto it = info.find(kEventNotificationKey);
        if (it == info.end() || !it->is_string())
            continue;
        const auto& text = it->get_ref<const std::string&>();
        // Only notifications whose value begins with the calendar's prefix are cancelled; others
        // scheduled by the app are left alone.
        if (!text.empty() && text.rfind(kEventNotificationIdPrefix, 0) == 0)
            notifications.cancelLocalNotification(notification.identifier);
    }
    platform::RunLoop::main().schedule(kCatchUpTimerKey, kLaunchCatchUpDelay, [this] {
        alertAllPastEvents();
        // Entering the background cancelled the in-app timer. A change of the alarm list posted by
        // this recalculation starts it again through the observer set up in the constructor.
        eventStore().recalulateAlarmList();
    });
}

// Hands the reminders over to the system, since the in-app timer stops here, and stores the moment
// of leaving so that alertAllPastEvents knows where the gap began.
void OAEventManager::handleAppDidEnterBackground()
{
    const double now = reminderNowSeconds();
    const auto alarms = eventStore().alarmList();
    const auto count = std::min<std::size_t>(alarms.size(), kMaxLocalNotifications);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& event = alarms[i];
        const double fireDate = event->abusoluteAlarmDate();
        // Alarms already due are skipped, but they still use up places in the count above.
        if (fireDate <= now)
            continue;
        platform::LocalNotification notification;
        notification.fireDate = fireDate;
        // No zone: the reminder belongs to an absolute moment, whatever
        // zone the phone is in when it falls due.
        notification.alertBody = alertTimeOfEvent(*event) + "\n" + alertTitleOfEvent(*event);
        notification.soundName = kReminderSoundFile;
        notification.alertAction = kNotificationAction;
        // The key and prefix are what handleAppDidLaunchedNotification looks for when it cancels
        // these.
        notification.userInfo = { { kEventNotificationKey, kEventNotificationIdPrefix + event->eventIdentifier() } };
        platform::LocalNotifications::shared().scheduleLocalNotification(std::move(notification));
    }
    if (alarmTimer_)
        platform::RunLoop::main().cancel(alarmTimer_);
    alarmTimer_ = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%f", now);
    // Seconds as decimal text, read back with strtod: 1700000000.5 is stored as
    // "1700000000.500000".
    LocalCache::instance().storeValueForKey(std::string(text), kLastEnterBackgroundTime);
}

// Ends the session's work: stops the timer and the ring, forgets the pending alarms and the
// deleted ids, drops a full fetch still waiting for its delay, then empties the store and rebuilds
// its cache.
void OAEventManager::reset()
{
    if (alarmTimer_)
        platform::RunLoop::main().cancel(alarmTimer_);
    alarmTimer_ = 0;
    pendingAlarms_.clear();
    {
        // The lock covers just the set and is released before the store is entered, so the two are
        // not held together here.
        std::lock_guard lock(deletedMutex_);
        deletedIds_.clear();
    }
    platform::RunLoop::main().cancel("OAEventManager.fullFetch");
    stopRinging();
    // A new session: queued or running work of the old one finds the
    // generation changed and leaves the store as this leaves it.
    eventStore().applyIf([] { return true; }, [this](OAEventInMemDB& store) {
        // The generation changes in the same store operation that removes the events, so work
        // checking it inside applyIf sees either the old session with its events or the new one
        // without them.
        ++generation_;
        store.removeAllEvents();
    });
    eventStore().rebuildCache();
}

// --- In-app reminders -----------------------------------------------------------

void OAEventManager::rescheduleNotificationsInApp()
{
    // The old timer goes first, so repeated list changes leave one timer running, not several
    // ringing the same alarms.
    if (alarmTimer_)
        platform::RunLoop::main().cancel(alarmTimer_);
    alarmTimer_ = 0;
    // A copy of the list that tick consumes from the front; the store's own list is not shortened
    // by ringing.
    pendingAlarms_ = eventStore().alarmList();
    if (pendingAlarms_.empty())
        return;
    alarmTimer_ = platform::RunLoop::main().scheduleRepeating(kTickSeconds, [this] { tick(); });
}

// Rings every alarm that is due and drops it from the front of the list. This relies on ascending
// alarm times, because the loop ends at the first one still ahead. With alarms at 100, 105 and 200
// and now at 106, the first two ring, rung is 2, and the timer stays for the third.
void OAEventManager::tick()
{
    const double now = reminderNowSeconds();
    std::size_t rung = 0;
    bool stop = false;
    for (const auto& event : pendingAlarms_) {
        const double alarm = event->abusoluteAlarmDate();
        // A time at or past kDistantFuture never comes due in practice. Everything behind it in
        // the ordered list is as late or later, so the timer can stop even though entries remain.
        if (alarm >= OAEvent::kDistantFuture) {
            stop = true;
            break;
        }
        if (alarm > now)
            break;
        alertEvent(event);
        ++rung;
    }
    // Removed in one go after the loop, as erasing inside it would invalidate the iteration.
    pendingAlarms_.erase(pendingAlarms_.begin(), pendingAlarms_.begin() + static_cast<std::ptrdiff_t>(rung));
    if (stop || pendingAlarms_.empty()) {
        if (alarmTimer_)
            platform::RunLoop::main().cancel(alarmTimer_);
        alarmTimer_ = 0;
    }
}

void OAEventManager::alertAllPastEvents()
{
    auto& cache = LocalCache::instance();
    const auto stored = cache.getValueForKey(kLastEnterBackgroundTime);
    // Cleared as soon as it is read, so a second launch or resume call without a new stay in the
    // background doesn't ring the same events again.
    cache.storeValueForKey(std::string(), kLastEnterBackgroundTime);
    if (!stored || stored->empty())
        return;
    char* end = nullptr;
    const double since = std::strtod(stored->c_str(), &end);
    // strtod leaves end at the start when it finds no number; taking the resulting 0 as the time
    // would ring the whole past.
    if (end == stored->c_str())
        return;
    const double now = reminderNowSeconds();
    std::vector<std::shared_ptr<OAEvent>> missed;
    for (const auto& event : cache.queryAllEvents()) {
        // Rings only for events with invite status 1 or created by the signed-in user.
        if (event->inviteStatus() != 1 && !isEventOfSignedInUser(*event))
            continue;
        const double alarm = event->abusoluteAlarmDate();
        // Both ends are excluded: with since at 100 and now at 200, an alarm at 150 rings, while
        // those at 100 and 200 do not.
        if (alarm > since && alarm < now)
            missed.push_back(event);
    }
    // Oldest first, since each alert is presented over the one before and the latest should end on
    // top. Equal times keep the order of the query.
    std::stable_sort(missed.begin(), missed.end(),
        [](const auto& a, const auto& b) { return a->abusoluteAlarmDate() < b->abusoluteAlarmDate(); });
    for (const auto& event : missed)
        alertEvent(event);
}

// Starts the sound, the vibration and the alert for one event. Sound and vibration are shared by
// all open reminders, so the next one restarts the sound, and the first answer to any alert
// silences them all while the other alerts stay open.
void OAEventManager::alertEvent(const std::shared_ptr<OAEvent>& event)
{
    if (!event)
        return;
    // The previous player loops without end, so it must be stopped before it is replaced or two
    // sounds could overlap.
    if (ringing_->player)
        ringing_->player->stop();
    ringing_->player = nullptr;
    if (auto path = platform::Bundle::main().pathForResource(kReminderSound, kReminderSoundType)) {
        if (auto player = platform::AudioFilePlayer::createWithContentsOfFile(*path)) {
            // -1 repeats the sound until the player is stopped.
            player->setNumberOfLoops(-1);
            player->play();
            ringing_->player = std::move(player);
        }
    }
    platform::AudioSession::shared().setCategory(platform::AudioSession::Category::MediaPlayback);
    ringing_->vibrating = true;
    // Keeps the vibration going: each one that finishes schedules the next two seconds later. The
    // chain lasts as long as this completion stays registered, and stopRinging removes it.
    platform::SystemSound::addCompletion(platform::kSystemSoundIDVibrate, [](platform::SystemSoundID sound) {
        platform::RunLoop::main().schedule(kVibrateAgainSeconds, [sound] {
            // Only while the ring goes on: the first answer removed the
            // completion, and a vibration already on its way ends the chain.
            if (platform::SystemSound::hasCompletion(sound))
                platform::SystemSound::play(sound);
        });
    });
    platform::SystemSound::play(platform::kSystemSoundIDVibrate);
    platform::MusicPlayer::applicationMusicPlayer().setVolume(kDuckedVolume);

    auto alert = platform::AlertController::create(alertTitleOfEvent(*event), alertTimeOfEvent(*event),
        platform::AlertControllerStyle::Alert);
    // The button's block keeps just the id, so the detail screen is opened by id and not with the
    // event as it was when it rang.
    const std::string eventId = event->eventIdentifier();
    alert->addAction(platform::AlertAction::create(kMoreButton, platform::AlertActionStyle::Default,
        [this, eventId](platform::AlertAction&) {
            stopRinging();
            showDetailForObjectType(kEventObjectType, eventId);
        }));
    alert->addAction(platform::AlertAction::create(kDismissButton, platform::AlertActionStyle::Default,
        [this](platform::AlertAction&) { stopRinging(); }));
    // Reminders due together stack their alerts, the latest on top.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

// Undoes what alertEvent started. It may be called at any time: the vibrating flag lets the first
// call give back the audio session and the music volume, and later calls, from other stacked
// alerts or from reset, leave both alone.
void OAEventManager::stopRinging()
{
    if (!ringing_)
        return;
    if (ringing_->player)
        ringing_->player->stop();
    if (!ringing_->vibrating)
        return;
    // Cleared before the cleanup, and set again only by the next alertEvent.
    ringing_->vibrating = false;
    platform::AudioSession::shared().setActive(false, true);
    platform::SystemSound::removeCompletion(platform::kSystemSoundIDVibrate);
    platform::MusicPlayer::applicationMusicPlayer().setVolume(1.0f);
}

// --- Texts --------------------------------------------------------------------------

std::string OAEventManager::alertTitleOfEvent(const OAEvent& event) { return event.title().value_or(""); }

std::string OAEventManager::alertTimeOfEvent(const OAEvent& event)
{
    const auto& calendar = Calendar::defaultCalendar();
    // Read once, so that start and end are measured against the same day even when midnight passes
    // between them.
    const double now = reminderNowSeconds();
    const auto today = calendar.components(now);
    const auto text = [&](std::optional<double> moment) {
        // A missing start or end gives empty text, so an event without an end reads "今天09:00 - ".
        if (!moment)
            return std::string();
        const auto day = calendar.components(*moment);
        KRDateFormatter formatter;
        formatter.setTimeZone(platform::TimeZone::defaultName());
        // The year is compared first: the same day and month of another year must not read as
        // today.
        if (day.year != today.year)
            formatter.setDateFormat("y年M月d日 HH:mm");
        else if (day.month == today.month && day.day == today.day)
            formatter.setDateFormat("今天HH:mm");
        else
            formatter.setDateFormat("M月d日 HH:mm");
        return formatter.stringFromDate(*moment);
    };
    const std::string start = text(event.timeRange().startTime());
    std::string end = text(event.timeRange().endTime());
    const std::string prefix = kTodayPrefix;
    // The end loses its prefix only when both sides have it; from yesterday to today it stays, or
    // the end would seem to fall on the start's day. The cut counts bytes, as prefix.size() does,
    // so it never splits a character.
    if (start.rfind(prefix, 0) == 0 && end.rfind(prefix, 0) == 0)
        end = end.substr(prefix.size());
    return start + " - " + end;
}
