#include "DemoCalendar.h"
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "support/TestHome.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

namespace democalendartest {

using testsupport::runUntil;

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
        demotest::SignedInDemoTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(cache.openCommonDB());
        manager.reset();
        settle();
    }
    void TearDown() override
    {
        manager.reset();
        settle();
        cache.closeDB();
        demotest::SignedInDemoTest::TearDown();
    }
    void settle()
    {
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
    }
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
    ASSERT_TRUE(store.eventWithIdentifier("cal-4"));
    EXPECT_EQ(store.eventWithIdentifier("cal-4")->inviteStatus(), 0);
    EXPECT_TRUE(store.eventWithIdentifier("cal-4")->isInvited());
    // The reminder placed after sign-in falls due about a minute later.
    const auto soon = store.eventWithIdentifier("cal-39");
    ASSERT_TRUE(soon);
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
    manager.accept(true, "cal-4", [&](bool ok) { accepted = ok; });
    ASSERT_TRUE(runUntil([&] { return accepted.has_value(); }));
    EXPECT_TRUE(*accepted);
    settle();
    EXPECT_EQ(cache.eventWithID("cal-4")->inviteStatus(), 1);

    // Deleting an own event; fetching it again says it is gone.
    bool deleted = false;
    manager.deleteEvent(*store.eventWithIdentifier("cal-3"), 0,
        [&](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            deleted = !message;
        });
    ASSERT_TRUE(runUntil([&] { return deleted; }));
    std::optional<bool> gone;
    manager.getEventWithID("cal-3", [&](const std::shared_ptr<OAEvent>&, bool fromCache, bool isGone) {
        if (!fromCache)
            gone = isGone;
    });
    ASSERT_TRUE(runUntil([&] { return gone.has_value(); }));
    EXPECT_TRUE(*gone);
    settle();
    EXPECT_FALSE(store.eventWithIdentifier("cal-3"));
}

TEST_F(DemoCalendarTest, AColleaguesChangeIsPushedToEveryoneInTheEvent)
{
    const auto pushes = world->calendarChange(0);
    ASSERT_TRUE(pushes);
    ASSERT_FALSE(pushes->empty());
    const auto message = Json::parse(pushes->front().payload);
    EXPECT_EQ(message["action"], "schedule/update");
    const std::string id = message["content"]["content"];
    std::set<std::string> topics;
    for (const auto& push : *pushes)
        topics.insert(push.topic);
    EXPECT_TRUE(topics.count("u/1001")) << id;
    // What changed since the full fetch is all that a later one brings.
    fullFetch();
    const auto before = store.eventWithIdentifier(id);
    ASSERT_TRUE(before);
    const auto since = wallNowMs() - 1;
    world->calendarChange(0);
    const auto changed = world->calendar()->list("1001", std::nullopt, std::nullopt, since);
    ASSERT_EQ(changed.data["items"].size(), 1u);
    EXPECT_EQ(changed.data["items"][0]["id"], id);
}

} // namespace democalendartest
