/*
 * Checks the calendar from the demo world through the service to the app's event store and
 * database cache, and back again for answers, deletions, comments and drafts. The fixture signs
 * in, opens the cache and clears the shared event manager, whose fetches fill the store in the
 * background. Tests therefore wait for a callback or counter and then let the queue and the store
 * settle before they read. Some tests ask the world's calendar directly, to see what a list or a
 * change yields without the app between. The last test builds a small calendar from its own seed
 * and needs no sign-in.
 */
#include "DemoCalendar.h"
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDic.h"
#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventInvitees.h"
#include "work/calendar/OAEventManager.h"
#include "work/calendar/OASuggestedTime.h"
#include "work/calendar/OASuggestedTimeDataSource.h"
#include "contacts/Contact.h"

namespace democalendartest {

using testsupport::runUntil;

// The world's one event placed from the moment of sign-in, not from a day.
constexpr const char* kSignInReminderEvent = "cal-39";

// Milliseconds since the epoch, as the demo calendar takes them. The app's calendar works in
// seconds held in a double, so callers divide by 1000 before passing the value on.
std::int64_t wallNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The calendar manager against the demo service over the repository's
// world, signed in as the demo account (王小明, 1001), no broker.
class DemoCalendarTest : public demotest::SignedInDemoTest {
protected:
    void SetUp() override
    {
        // Beijing time, as the app always shows.
        ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai"));
        // The time zone is set before sign-in, so that days and midnights are reckoned in it from
        // the start.
        demotest::SignedInDemoTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(cache.openCommonDB());
        // Manager and store are shared objects that outlive a test. Resetting and then settling
        // clears out work left from before, so that the first fetch starts from nothing.
        manager.reset();
        settle();
    }
    // The order matters: the manager is reset and its queue drained while the database is still
    // open, so no queued work meets a closed one. The time zone goes back last, after everything
    // that reckons with it.
    void TearDown() override
    {
        manager.reset();
        settle();
        cache.closeDB();
        demotest::SignedInDemoTest::TearDown();
        platform::TimeZone::resetDefault();
    }
    // Waits in two steps, first for the manager's queue and then for the store's rebuild, which
    // that work may have started. Reading the store earlier could show the events from before the
    // change.
    void settle()
    {
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
    }
    // The counter is read before the request, so a full fetch that ended earlier can't satisfy the
    // wait. The method called has "incremental" in its name, yet what is awaited here is a
    // completed full fetch.
    void fullFetch()
    {
        const int done = manager.fullFetchesDone();
        manager.incrementalFetchAllEventsFromServer();
        ASSERT_TRUE(runUntil([&] { return manager.fullFetchesDone() > done; })) << console.str();
        settle();
    }

    LocalCache& cache = LocalCache::instance();
    OAEventManager& manager = OAEventManager::sharedInstance();
    OAEventInMemDB& store = OAEventInMemDB::sharedInstance();
};

TEST_F(DemoCalendarTest, TheWorldsEventsReachTheStoreAndTheirAnswersGoBack)
{
    fullFetch();
    const auto events = store.eventsDict();
    EXPECT_GE(events.size(), 30u);
    // A colleague's refused invitation is not kept; pending ones are.
    EXPECT_FALSE(store.eventWithIdentifier("cal-8"));
    // Asserted first because the next lines dereference the result. Status 0 is an invitation
    // still unanswered; accepting it below turns it into 1.
    ASSERT_TRUE(store.eventWithIdentifier("cal-4"));
    EXPECT_EQ(store.eventWithIdentifier("cal-4")->inviteStatus(), 0);
    EXPECT_TRUE(store.eventWithIdentifier("cal-4")->isInvited());
    // The reminder placed after sign-in falls due about a minute later.
    const auto soon = store.eventWithIdentifier("cal-39");
    ASSERT_TRUE(soon);
    // The alarm is in seconds and the clock in milliseconds, hence the division. The reminder is
    // due about 60 seconds after sign-in, so the limit of 120 leaves room for a slow fetch, while
    // a value below 0 would mean it has already rung.
    const double due = soon->abusoluteAlarmDate() - static_cast<double>(wallNowMs()) / 1000;
    EXPECT_GT(due, 0);
    EXPECT_LT(due, 120);
    // One event runs over midnight, one over a week.
    const auto night = store.eventWithIdentifier("cal-12");
    ASSERT_TRUE(night);
    EXPECT_FALSE(Calendar::defaultCalendar().isDateInSameDayAsDate(night->timeRange().startTime(), night->timeRange().endTime()));
    EXPECT_GT(OATimeRange::daysInRange(store.eventWithIdentifier("cal-11")->timeRange()), 7u);

    // Accepting comes back as accepted, in both copies.
    std::optional<bool> accepted;
    // The optional has three states: empty while no reply has come, then true or false. The wait
    // ends on either answer, and the next check tells them apart.
    manager.accept(true, "cal-4", [&](bool ok) { accepted = ok; });
    ASSERT_TRUE(runUntil([&] { return accepted.has_value(); }));
    EXPECT_TRUE(*accepted);
    settle();
    EXPECT_EQ(cache.eventWithID("cal-4")->inviteStatus(), 1);

    // Deleting an own event; fetching it again says it is gone.
    bool deleted = false;
    // The flag is set only if the reply has no message, so a refused deletion shows up as a wait
    // that runs out.
    manager.deleteEvent(*store.eventWithIdentifier("cal-3"), 0,
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            deleted = !message;
        });
    ASSERT_TRUE(runUntil([&] { return deleted; }));
    std::optional<bool> gone;
    // The callback can be served from the cache as well, and that copy may still hold the deleted
    // event. Only the reply that didn't come from the cache may decide whether it is gone.
    manager.getEventWithID("cal-3", [&](const std::shared_ptr<OAEvent>&, bool fromCache, bool isGone) {
        if (!fromCache)
            gone = isGone;
    });
    ASSERT_TRUE(runUntil([&] { return gone.has_value(); }));
    EXPECT_TRUE(*gone);
    settle();
    EXPECT_FALSE(store.eventWithIdentifier("cal-3"));
}

TEST_F(DemoCalendarTest, TheCreatorCountsOnceAmongThePeopleWhoAccepted)
{
    fullFetch();
    // The event holds the counts with its creator; the screen shows them
    // less him ("%ld人接受(共%ld人)").
    struct Case {
        const char* id;
        long long accepted;  // the creator included
        long long people;
    };
    // In cal-6 the creator and two of five invited people accepted: 2 + 1 = 3 accepted and 5 + 1 =
    // 6 people, which the screen shows as 2 of 5. In cal-3 the creator is alone, so the counts are
    // 1 and 1 and the screen would show 0 of 0.
    const Case cases[] = {
        { "cal-1", 3, 4 },  // own, two of three accepted
        { "cal-2", 3, 3 },  // a colleague's, both accepted
        { "cal-3", 1, 1 },  // own, nobody invited
        { "cal-6", 3, 6 },  // a colleague's, two of five accepted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto event = store.eventWithIdentifier(c.id);
        // A missing event ends the whole test, not just this row, since the checks below
        // dereference it.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->acceptedCount(), c.accepted);
        EXPECT_EQ(event->personCount(), c.people);
    }
}

TEST_F(DemoCalendarTest, AColleaguesChangeIsPushedToEveryoneInTheEvent)
{
    // Makes a colleague's change straight in the world and returns the pushes it would cause, so
    // no broker is needed to look at them.
    const auto pushes = world->calendarChange(0);
    ASSERT_TRUE(pushes);
    ASSERT_FALSE(pushes->empty());
    const auto message = Json::parse(pushes->front().payload);
    EXPECT_EQ(message["action"], "schedule/update");
    // The event's id lies two levels down, in the "content" of the message's own "content".
    const std::string id = message["content"]["content"];
    std::set<std::string> topics;
    for (const auto& push : *pushes)
        topics.insert(push.topic);
    // A push is addressed to one person by its topic, so the demo user must have one among them.
    EXPECT_TRUE(topics.count("u/1001")) << id;
    // What changed since the full fetch is all that a later one brings.
    fullFetch();
    const auto before = store.eventWithIdentifier(id);
    ASSERT_TRUE(before);
    // One millisecond is taken off so that a change stamped in the same millisecond as this
    // reading still counts as later.
    const auto since = wallNowMs() - 1;
    // The same argument as before must change the same event again, which the id check at the end
    // confirms.
    world->calendarChange(0);
    // The two empty arguments leave the time range open; the last one asks only for changes since
    // that moment. Exactly one item may come back, although the full list is much longer.
    const auto changed = world->calendar()->list("1001", std::nullopt, std::nullopt, since);
    ASSERT_EQ(changed.data["items"].size(), 1u);
    EXPECT_EQ(changed.data["items"][0]["id"], id);
}

TEST_F(DemoCalendarTest, AYearOfEventsMarksMonthsWithABusyDayAndAWholeDay)
{
    fullFetch();
    const auto& calendar = Calendar::defaultCalendar();
    const double now = static_cast<double>(wallNowMs()) / 1000;
    // Spread over the year behind and the year ahead.
    const auto all = world->calendar()->list("1001", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_GE(all.data["items"].size(), 280u) << "the demo user sees nearly all of the world's 300";
    std::set<int> monthsWithEvents;
    // From -12 to 12 makes 25 months, and 24 with events are enough, so one month at the edge may
    // be empty.
    for (int m = -12; m <= 12; ++m) {
        const double month = calendar.dateByAddingMonths(now, m);
        const auto parts = calendar.components(month);
        // Days 1 to 28 exist in any month, February included, so no date spills into the next one.
        // Noon keeps the moment well inside its day.
        for (int day = 1; day <= 28; ++day)
            if (!store.eventsInDay(calendar.dateFromComponents(parts.year, parts.month, day, 12)).empty())
                monthsWithEvents.insert(m);
    }
    EXPECT_GE(monthsWithEvents.size(), 24u);
    // Tomorrow is the busy day. The reminder example starts a few minutes
    // after sign-in and lasts half an hour, so a sign-in late in the evening
    // puts it into tomorrow too: it is not one of the day's twelve.
    std::size_t tomorrow = 0;
    // Adds 1 for an event with another identifier and 0 for the reminder, so the total holds
    // whether or not the reminder reaches into tomorrow.
    for (const auto& event : store.eventsInDay(calendar.dateByAddingDays(now, 1)))
        tomorrow += event->eventIdentifier() != kSignInReminderEvent;
    EXPECT_EQ(tomorrow, 12u);
    // The day after: a whole-day event beside the night shift that ends there.
    const auto dayAfter = store.eventsInDay(calendar.dateByAddingDays(now, 2));
    const double dayStart = calendar.startOfDay(calendar.dateByAddingDays(now, 2));
    bool whole = false, endsThere = false;
    for (const auto& event : dayAfter) {
        const double start = *event->timeRange().startTime(), end = *event->timeRange().endTime();
        // The end is compared with one second before the next midnight, so an event ending at
        // 23:59:59 still counts as covering the day. One that began days earlier and runs on past
        // the day counts too.
        whole = whole || (start <= dayStart && end >= calendar.dateByAddingDays(dayStart, 1) - 1);
        // The night shift began before this day's midnight and stops during the day. With both
        // comparisons strict, one event can't meet this test and the one above at once.
        endsThere = endsThere || (start < dayStart && end < calendar.dateByAddingDays(dayStart, 1) - 1);
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(endsThere);
}

TEST_F(DemoCalendarTest, SuggestedTimesShowTheQuartersOfTheAskedPeoplesEvents)
{
    const auto& calendar = Calendar::defaultCalendar();
    // Midnight of today in seconds; the quarters below are counted from it.
    const double today = calendar.startOfDay(static_cast<double>(wallNowMs()) / 1000);
    // 周一例会 of 王小明 at 9:00 for an hour, today; 1002 accepted it too.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Contact>> users, departs;
        bool busy;
    };
    // Type "0" makes a person and type "1", used in the rows below, a department.
    const auto person = [](const char* id) { return Contact::fromDict({ { "id", id }, { "type", "0" } }); };
    const Case cases[] = {
        { "the demo user", { person("1001") }, {}, true },
        { "his department", {}, { Contact::fromDict({ { "id", "3001" }, { "type", "1" } }) }, true },
        { "a department he is not in", {}, { Contact::fromDict({ { "id", "3003" }, { "type", "1" } }) }, false },
    };
    for (const auto& c : cases) {
        auto source = OASuggestedTimeDataSource::initWithUsersDepartmentsQuns(c.users, c.departs, {});
        // Two optionals in one: the outer is filled once a reply has come, and the inner holds its
        // error message. Success is therefore an outer value with an empty one inside.
        std::optional<std::optional<std::string>> message;
        source->getRemoteSuggestedTimeIn(OASuggestedTimeDataSource::wholeDaysAround(today, 1, 1),
            [&](const Json&, const std::optional<std::string>& m, const auto&) { message = m; });
        ASSERT_TRUE(runUntil([&] { return message.has_value(); })) << c.name;
        EXPECT_FALSE(*message) << c.name;
        const auto day = source->getLocalSuggestedTimeInDay(today);
        // Quarters are 15 minutes long: 36 × 15 = 540 minutes is 9:00, and 39 starts at 9:45, so
        // these are the first and last quarters of the meeting. A day without an entry counts as
        // free.
        const bool busy = day && day->isBusyInQuarter(36) && day->isBusyInQuarter(39);
        EXPECT_EQ(busy, c.busy) << c.name;
    }
}

} // namespace democalendartest

namespace democalendartest {

TEST_F(DemoCalendarTest, AnInvitationsPeopleAreGroupedByTheirAnswers)
{
    // Returns the reply's data, or nothing if the service refused. The data is stored even with a
    // refusal, because it is what ends the wait; the message noted beside it then decides what is
    // returned.
    const auto ask = [&](const std::string& id) {
        std::optional<Json> data;
        std::optional<std::string> failure;
        EXPECT_TRUE(OAEventInvitees::requestInvitees(
            id, [&](const Json& d, const std::optional<std::string>& message, const std::optional<std::string>&) {
                if (message)
                    failure = *message;
                data = d;
            }));
        EXPECT_TRUE(runUntil([&] { return data.has_value(); })) << console.str();
        return failure ? std::optional<Json>() : data;
    };
    const auto before = ask("cal-4");
    ASSERT_TRUE(before);
    // 1006 is the event's creator, passed along so that the grouping can leave that person out.
    // The demo user, 1001, hasn't answered yet and must be in the unknown group.
    const auto pending = OAEventInvitees::fromReply(*before, "1006");
    EXPECT_NE(std::find(pending.unknownStatus.begin(), pending.unknownStatus.end(), "1001"), pending.unknownStatus.end())
        << before->dump();
    EXPECT_TRUE(std::find(pending.accepted.begin(), pending.accepted.end(), "1006") == pending.accepted.end())
        << "the creator is left out";

    std::optional<bool> accepted;
    manager.accept(true, "cal-4", [&](bool ok) { accepted = ok; });
    ASSERT_TRUE(runUntil([&] { return accepted.has_value(); }));
    // The people are asked for anew, since the earlier reply was taken before the acceptance and
    // would still show 1001 as unknown.
    const auto after = OAEventInvitees::fromReply(*ask("cal-4"), "1006");
    EXPECT_NE(std::find(after.accepted.begin(), after.accepted.end(), "1001"), after.accepted.end());
    EXPECT_FALSE(ask("no-such-event")) << "an unknown event is refused";
}

} // namespace democalendartest

namespace democalendartest {

TEST_F(DemoCalendarTest, TheCustomersEventsLinkToAreRead)
{
    struct Case {
        std::string id;
        std::string name; // empty: refused
    } cases[] = { { "7001", "华东精密制造有限公司" }, { "7002", "北辰物流集团" }, { "7999", "" } };
    for (const auto& c : cases) {
        std::optional<std::string> name, error;
        ASSERT_TRUE(CrmCustomerDic::customerForDetailViewWithCustomerIdFromRemote(
            c.id, [&](const CrmCustomer& customer) { name = customer.name(); },
            [&](const std::string& message) { error = message; }));
        // Either callback ends the wait, so a refusal is seen at once instead of as a timeout.
        ASSERT_TRUE(runUntil([&] { return name || error; })) << console.str();
        // For 7999 no name arrives, so the fallback "" equals the row's empty name, and the next
        // line requires an error. For the other two the same line forbids one.
        EXPECT_EQ(name.value_or(""), c.name) << c.id;
        EXPECT_EQ(error.has_value(), c.name.empty()) << c.id;
    }
}

} // namespace democalendartest

namespace democalendartest {

TEST_F(DemoCalendarTest, AnEventsNoteCommentsAndDraftsGoThroughTheService)
{
    // The invitation's pictures, files, customer and comments.
    std::shared_ptr<OAEvent> event;
    // The cached copy is passed over, so the pointer stays null until the service's own answer
    // comes, with the pictures, files and customer checked below.
    manager.getEventWithID("cal-4", [&](const std::shared_ptr<OAEvent>& e, bool fromCache, bool) {
        if (!fromCache)
            event = e;
    });
    ASSERT_TRUE(runUntil([&] { return event != nullptr; })) << console.str();
    EXPECT_EQ(event->images().size(), 3u) << event->images().dump();
    EXPECT_EQ(event->files().size(), 2u);
    EXPECT_EQ(event->customer().value("name", std::string()), "华东精密制造有限公司");
    std::optional<Json> comments;
    // A missing list is stored as a null value, so the wait still ends and the array check after
    // it reports the failure.
    manager.getCommentsOfEvent("cal-4", [&](const std::optional<Json>& list, bool fromCache) {
        if (!fromCache)
            comments = list.value_or(Json());
    });
    ASSERT_TRUE(runUntil([&] { return comments.has_value(); })) << console.str();
    ASSERT_TRUE(comments->is_array());
    const auto seeded = comments->size();
    EXPECT_EQ(seeded, 7u);

    // A comment joins the list.
    std::optional<std::string> posted;
    // An empty string stands for success here, since an empty optional already means that no reply
    // has come.
    apiRequest("comments", ApiRequestMethod::POST,
        { { "objectType", "107" }, { "objectId", "cal-4" }, { "content", "我会准时参加" }, { "attachments", Json::array() },
            { "newAttachments", Json::array() } },
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            posted = message.value_or("");
        });
    ASSERT_TRUE(runUntil([&] { return posted.has_value(); }));
    EXPECT_EQ(*posted, "");
    // Emptied before asking again; otherwise the old list would end the wait at once and the count
    // would seem unchanged.
    comments.reset();
    manager.getCommentsOfEvent("cal-4", [&](const std::optional<Json>& list, bool fromCache) {
        if (!fromCache)
            comments = list.value_or(Json());
    });
    ASSERT_TRUE(runUntil([&] { return comments.has_value(); }));
    EXPECT_EQ(comments->size(), seeded + 1);

    // A form kept as a draft of work type 107, changed, then deleted.
    auto draft = std::make_shared<OAEvent>(*event);
    // The copy still carries cal-4's identifier. It is cleared so that the form goes out as
    // something new, not as the invitation itself.
    draft->setEventIdentifier("");
    draft->setTitle("预算会草稿");
    std::optional<Json> created;
    manager.createEventDraft(*draft, [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
        created = message && !message->empty() ? Json() : data;
    });
    ASSERT_TRUE(runUntil([&] { return created.has_value(); }));
    const std::string draftId = created->value("id", std::string());
    ASSERT_FALSE(draftId.empty()) << created->dump();
    // The update and the deletion below are given the draft under the identifier the service
    // returned for it.
    draft->setEventIdentifier(draftId);
    // The update has to run first, because the deletion takes away the draft it needs.
    for (const bool update : { true, false }) {
        std::optional<std::string> outcome;
        const auto done = [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            outcome = message.value_or("");
        };
        if (update)
            manager.updateEventDraft(*draft, *draft, 0, done);
        else
            manager.deleteDraftEvent(*draft, 0, done);
        ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, "") << (update ? "update" : "delete");
    }
}

} // namespace democalendartest

namespace democalendartest {

// The event placed from the sign-in: each device that signs in (its first
// whole fetch) meets a reminder of its own once an earlier one has rung;
// a later fetch of the same device (a range, or changes since a moment)
// leaves it where it is.
TEST(DemoCalendarSignInTest, ADeviceSigningInAfterTheReminderRangMeetsItsOwn)
{
    // The reminder counts minutes back from the start. With 0 and 0 it rings at the sign-in
    // itself, so it has rung by the second fetch; with 6 and 5 it rings one minute after sign-in
    // and is still ahead.
    struct Case {
        const char* name;
        int minutesAfterSignIn, reminder;
        bool rangedSecondFetch;
        bool moves;
    };
    const Case cases[] = {
        { "rung: a second device's whole fetch places it anew", 0, 0, false, true },
        { "rung: a range fetch leaves it", 0, 0, true, false },
        { "still ahead: a second device keeps it", 6, 5, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json seed { { "events", Json::array({ { { "id", "e1" }, { "title", "提醒" }, { "creator", "1001" },
            { "minutesAfterSignIn", c.minutesAfterSignIn }, { "minutes", 30 }, { "reminder", c.reminder } } }) } };
        std::string error;
        auto calendar = DemoCalendar::fromSeed(seed, wallNowMs(), nullptr, error);
        ASSERT_TRUE(calendar) << error;
        // When it was placed last: every placing is a change of the event.
        auto placed = [](const DemoCalendar::Answer& answer) {
            // Picks out the start and the last change of the one seeded event. If the event isn't
            // in the answer both are 0, which the check on the first start rules out before the
            // values are compared.
            for (const auto& item : answer.data.value("items", Json::array()))
                if (item.value("id", "") == "e1")
                    return std::pair { item.value("startAt", std::int64_t(0)), item.value("updatedAt", std::int64_t(0)) };
            return std::pair { std::int64_t(0), std::int64_t(0) };
        };
        const auto first = placed(calendar->list("1001", std::nullopt, std::nullopt, std::nullopt));
        ASSERT_GT(first.first, 0);
        // The range reaches one second to either side of the first start, so the event falls
        // inside it and is returned, while the request still isn't a whole fetch.
        const auto second = placed(c.rangedSecondFetch ? calendar->list("1001", first.first - 1000, first.first + 1000, std::nullopt)
                                                       : calendar->list("1001", std::nullopt, std::nullopt, std::nullopt));
        if (c.moves) {
            // The two fetches may fall within the same millisecond. The change time must rise even
            // then, whereas the new start may equal the old one.
            EXPECT_GT(second.second, first.second);
            EXPECT_GE(second.first, first.first);
        } else {
            // Compares both values, so an event placed again at the very same start would still be
            // noticed by its change time.
            EXPECT_EQ(second, first);
        }
    }
}

} // namespace democalendartest
