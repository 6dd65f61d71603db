/*
 * Checks the plain functions behind the workbench cards with fixed input and no screen, store or
 * service: how many rows show, whether two lists are the same, when a layout change is reported
 * and which events belong to today. Most cases sit on a boundary, where a changed comparison would
 * show first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "work/calendar/OAEvent.h"
#include "workbench/WorkConsoleCardData.h"

using namespace WorkConsoleCardData;

TEST(WorkConsoleCardDataTest, SixAskedFiveShown)
{
    struct Case {
        std::size_t received;
        std::size_t shown;
        bool viewAll;
    };
    // The sixth row is never shown; it only tells that there is more. So 5 received gives 5 rows
    // without the link, and 6 gives 5 rows with it.
    for (const Case& c : std::vector<Case> { { 0, 0, false }, { 3, 3, false }, { 5, 5, false }, { 6, 5, true } })  {
        EXPECT_EQ(shownRows(c.received), c.shown) << c.received;
        EXPECT_EQ(showsViewAll(c.received), c.viewAll) << c.received;
    }
}

TEST(WorkConsoleCardDataTest, AnnouncementListsCompareDeeply)
{
    const Json a = Json::array({ { { "id", 1 }, { "title", "一" } }, { { "id", 2 }, { "title", "二" } } });
    Json changed = a;
    changed[1]["title"] = "贰";
    struct Case {
        const char* name;
        Json one, another;
        bool equal;
    };
    // The last case compares equal arrays and still expects false, because members that are not
    // dictionaries never count as equal.
    const std::vector<Case> cases = {
        { "same dictionaries", a, a, true },
        { "two empty arrays", Json::array(), Json::array(), true },
        { "a changed title", a, changed, false },
        { "another length", a, Json::array({ a[0] }), false },
        { "a member that is no dictionary", Json::array({ 1 }), Json::array({ 1 }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDeepEqualDictionaryArray(c.one, c.another), c.equal) << c.name;
    EXPECT_EQ(decodeRawDictionaries(Json::array({ { { "title", "一" } }, { { "id", 3 } }, { { "title", "三" } } }), "title"),
        (std::vector<std::string> { "一", "三" })) << "an announcement without a title has no line";
}

TEST(WorkConsoleCardDataTest, OnlyShowingAndHidingAreReported)
{
    // From 0 to 2 rows reports 0 and from 5 to 0 reports 1. From 2 to 3, or 0 to 0, the card
    // neither appears nor vanishes.
    EXPECT_EQ(layoutActionForCounts(0, 2), 0u);
    EXPECT_EQ(layoutActionForCounts(5, 0), 1u);
    EXPECT_FALSE(layoutActionForCounts(2, 3));
    EXPECT_FALSE(layoutActionForCounts(0, 0));
}

TEST(WorkConsoleCardDataTest, TodaysEventsAreThePendingAndAcceptedOnesStillRunning)
{
    const double now = 1'800'000'000;
    auto event = [](const std::string& id, int status, double start, double end) {
        auto e = std::make_shared<OAEvent>();
        e->setEventIdentifier(id);
        e->setInviteStatus(status);
        e->setTimeRange(OATimeRange(start, end));
        return e;
    };
    // The refused event is running and the ended one is pending, so each fails on one condition
    // alone. The pending event comes out first although it is given last and starts after the
    // accepted one.
    const auto kept = todaysEvents({ event("refused", 2, now - 600, now + 600), event("ended", 0, now - 7200, now - 3600),
                                       event("accepted", 1, now - 600, now + 600), event("pending", 0, now + 60, now + 900) },
        now);
    std::vector<std::string> ids;
    for (const auto& e : kept)
        ids.push_back(e->eventIdentifier());
    EXPECT_EQ(ids, (std::vector<std::string> { "pending", "accepted" }));
}
