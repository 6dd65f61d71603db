/*
 * Writes calendar events to the store's events table and checks what comes back, either as events
 * rebuilt by the lookup and range queries or as raw column text. Event dictionaries carry moments
 * in milliseconds, while an event in memory and its row hold seconds, so many expected values are
 * a sent number divided by 1000. Some tests bypass the store and insert rows with plain SQL, to
 * show how the reading side copes with content the writing side would not produce. The fixture
 * signs in and opens the common database first, and every test depends on that order.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "store/SqlDatabaseQueue.h"
#include "support/TestHome.h"
#include "work/calendar/OAContact.h"
#include "work/calendar/OAEvent.h"
#include "SignedInStoreTest.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

constexpr double kTen = 1772445600;  // 2026-03-02 10:00:00 UTC
constexpr double kHour = 3600;

Json person(const std::string& id, const std::string& name)
{
    return { { "id", id }, { "fullname", name }, { "type", "0" } };
}

// Sets only the id, title and time range, so a test that needs more, such as a long note, adds it
// afterwards. Start and end are in seconds.
std::shared_ptr<OAEvent> event(const std::string& id, double start, double end, const std::string& title = "周会")
{
    auto e = std::make_shared<OAEvent>();
    e->setEventIdentifier(id);
    e->setTitle(title);
    e->setTimeRange(OATimeRange(start, end));
    return e;
}

// Sorted, so a comparison does not depend on the order in which rows come out of the table.
// Expected lists must therefore be written in sorted order too.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<OAEvent>>& events)
{
    std::vector<std::string> ids;
    for (const auto& e : events)
        ids.push_back(e->eventIdentifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Keeps the order of the list, unlike idsOf, because the order of invitees is part of what is
// checked.
std::vector<std::string> inviteeIds(const std::vector<std::shared_ptr<OAContact>>& invitees)
{
    std::vector<std::string> ids;
    for (const auto& invitee : invitees)
        ids.push_back(invitee->contact()->cid());
    return ids;
}

class EventsTableTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // database that did not open.
        ASSERT_TRUE(store.openCommonDB());
    }

    // Reads the row directly, past the code that rebuilds events, so a test can tell a stored NULL
    // from a default filled in while reading. A missing row gives nullopt just as a NULL does;
    // check the row separately where that matters.
    std::optional<std::string> column(const std::string& id, const std::string& name)
    {
        std::optional<std::string> value;
        store.inDatabase(LocalCache::Database::Common, [&](SqlDatabase& db) {
            auto rows = db.queryRows("select * from events where id=?", { id });
            if (!rows.empty() && !rows[0][name].is_null())
                value = jsonDescriptionOf(rows[0][name]);
        });
        return value;
    }
    // Strings are returned without JSON quotes and other values as JSON text, so the number
    // 1772445600 compares equal to "1772445600".
    static std::string jsonDescriptionOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

};

TEST_F(EventsTableTest, AnEventComesBackColumnByColumn)
{
    // The start lies 900 ms past a whole second: 1772445600900 becomes 1772445600, which is kTen.
    // The alarm offset of -900500 ms becomes -900, so the fraction is cut towards zero; rounding
    // down would give -901.
    auto stored = OAEvent::eventWithDictionary({
        { "id", "E1" }, { "content", "周会" }, { "inviteStatus", 2 }, { "isInvited", true },
        { "startAt", 1772445600900 }, { "endAt", 1772449200000 }, { "createdAt", 1772440000000 },
        { "updatedAt", 1772441000000 }, { "createdByIdInfo", person("U1", "张三") },
        { "updatedByIdInfo", person("U2", "李四") }, { "loc", "三楼" }, { "note", "带电脑" }, { "alert", 1 },
        { "alertTime", -900500 }, { "commentCount", 4 },
        { "likeList", { { { "createdById", "U3" } }, { { "createdById", "U2" } } } },
        { "invited",
            { { "refused", 1 }, { "accepted", 2 }, { "total", 4 },
                { "singleInviteItemsInfo", { person("U2", "李四"), person("U3", "王五") } },
                { "departmentInviteItemsInfo", { { { "id", "D1" }, { "type", "1" } } } } } },
        { "newAttachments",
            { { { "id", "F1" }, { "name", "a.doc" } },
                { { "id", 88 }, { "carrierType", 107 }, { "fileMetaDataDTO", { { "id", "F3" }, { "name", "c.xls" } } } } } },
        { "attachments", { "http://img/1", "http://img/2" } },
    });
    store.insertEvent(*stored);
    auto back = store.eventWithID("E1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), "周会");
    EXPECT_EQ(back->timeRange(), OATimeRange(kTen, kTen + kHour)) << "whole seconds only";
    EXPECT_EQ(back->creationDate(), 1772440000);
    EXPECT_EQ(back->lastModifiedDate(), 1772441000);
    EXPECT_EQ(back->creatorIdInfo()->fullname(), "张三");
    EXPECT_EQ(back->lastUpdaterIdInfo()->cid(), "U2");
    EXPECT_EQ(back->note(), "带电脑");
    EXPECT_EQ(back->location(), "三楼");
    EXPECT_DOUBLE_EQ(back->relativeAlarmOffset(), -900) << "the offset is kept in whole seconds";
    EXPECT_TRUE(back->enableAlarm());
    EXPECT_EQ(back->commentCount(), 4);
    EXPECT_EQ(back->likeIDList(), (std::set<std::string> { "U2", "U3" }));
    EXPECT_EQ(back->rejectedCount(), 1);
    // Accepted and total each come back one higher than the 2 and 4 in the dictionary, while the
    // refused count stays as sent.
    EXPECT_EQ(back->acceptedCount(), 3);
    EXPECT_EQ(back->personCount(), 5);
    EXPECT_EQ(back->inviteStatus(), 2);
    EXPECT_TRUE(back->isInvited());
    EXPECT_EQ(inviteeIds(back->userInviteesInfo()), (std::vector<std::string> { "U2", "U3" }));
    EXPECT_TRUE(back->groupInviteesInfo().empty());
    EXPECT_EQ(inviteeIds(back->departmentInviteesInfo()), std::vector<std::string> { "D1" });
    // The first attachment is a plain file with no record around it and gets record id 0. The
    // second is a record holding its file under fileMetaDataDTO, so its own id 88 and the file's
    // id F3 must both survive.
    ASSERT_EQ(back->files().size(), 2u);
    EXPECT_EQ(recordIdOfFileItem(back->files()[0]), "0");
    EXPECT_EQ(recordIdOfFileItem(back->files()[1]), "88");
    EXPECT_EQ(fileIdOfFileItem(back->files()[1]), "F3");
    EXPECT_EQ(back->images(), Json({ "http://img/1", "http://img/2" }));
}

// Scalar fields that were never set are stored as NULL and read back as unset, not as zero or an
// empty string. The invitee columns differ: they hold the text of an empty JSON array.
TEST_F(EventsTableTest, AbsentValuesStoreNullAndEmptyLists)
{
    auto bare = std::make_shared<OAEvent>();
    bare->setEventIdentifier("E2");
    store.insertEvent(*bare);
    EXPECT_EQ(column("E2", "createdAt"), std::nullopt);
    EXPECT_EQ(column("E2", "title"), std::nullopt);
    EXPECT_EQ(column("E2", "createdByIdInfo"), std::nullopt);
    for (const char* invitees : { "userInvitees", "groupInvitees", "departmentInvitees" })
        EXPECT_EQ(column("E2", invitees), "[]") << invitees;
    auto back = store.eventWithID("E2");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->creationDate(), std::nullopt);
    EXPECT_EQ(back->timeRange().startTime(), std::nullopt);
    EXPECT_EQ(back->title(), std::nullopt);
    EXPECT_EQ(back->creatorIdInfo(), nullptr);
    EXPECT_TRUE(back->userInviteesInfo().empty() && back->groupInviteesInfo().empty()
        && back->departmentInviteesInfo().empty());
    EXPECT_TRUE(back->files().empty());
    EXPECT_EQ(back->images(), Json::array());
}

TEST_F(EventsTableTest, ServerMomentsNoIntegerHoldsAreNoMoment)
{
    // Moments in milliseconds as the server sends them.
    struct Case {
        // A 64-bit integer ends near 9.22e18. Sending 9.3e21 ms gives 9.3e18 seconds, just too
        // large, so neither unit fits. Sending 1e20 ms is too large in milliseconds but gives 1e17
        // seconds, which fits. The table depends on the seconds fitting and the dictionary on the
        // milliseconds, hence separate flags.
        const char* name;
        double sent;
        bool secondsFit, millisecondsFit, described;
    } cases[] = {
        { "an ordinary moment", 1772445600000, true, true, true },
        { "far future", 1e300, false, false, false },
        { "far past", -1e300, false, false, false },
        { "seconds just past the integers", 9.3e21, false, false, false },
        // A hundred million millennia: no calendar date either.
        { "milliseconds past the integers", 1e20, true, false, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "E" + std::to_string(++n);
        const auto sent = OAEvent::eventWithDictionary({ { "id", id }, { "startAt", c.sent }, { "endAt", c.sent },
            { "createdAt", c.sent }, { "updatedAt", c.sent }, { "alert", true }, { "alertTime", c.sent } });
        ASSERT_TRUE(sent);
        // Writing a dictionary converts back to milliseconds; a moment that does not fit there
        // loses its key instead of being sent as a wrong number.
        const Json back = OAEvent::dictionaryFromEvent(*sent);
        for (const char* key : { "startAt", "endAt", "createdAt", "updatedAt" })
            EXPECT_EQ(back.contains(key), c.millisecondsFit) << key;

        const auto& range = sent->timeRange();
        EXPECT_EQ(range.description().find("(null)") == std::string::npos, c.described) << range.description();
        EXPECT_EQ(range.hash(), 0u);  // a moment exclusive-or itself
        // The event in memory keeps even a moment too large to store, so the start can be
        // dereferenced in each case. For -1e300 the range runs from 1e300 down to -1e300, and a
        // reversed range has no days.
        EXPECT_EQ(OATimeRange::daysInRange(OATimeRange(-*range.startTime(), *range.startTime())) > 0, c.sent > 0);

        ASSERT_TRUE(store.insertEvent(*sent));
        // The loop variable hides the fixture's method of the same name, hence the explicit this.
        for (const char* column : { "startAt", "endAt", "createdAt", "updatedAt" })
            EXPECT_EQ(this->column(id, column).has_value(), c.secondsFit) << column;
        // An offset that does not fit is stored as 0, while a moment that does not fit is stored
        // as NULL. The conversion sits in the branch taken only when the value fits, since
        // converting an out-of-range double to an integer is undefined in C++.
        EXPECT_EQ(this->column(id, "remindOffset"), c.secondsFit ? std::to_string(std::int64_t(c.sent / 1000)) : "0");
        const auto stored = store.eventWithID(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->timeRange().startTime().has_value(), c.secondsFit);
    }
    // Infinite moments span every day there is, or none when both are.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(OATimeRange::daysInRange(OATimeRange(0, infinity)), UINT64_MAX);
    EXPECT_EQ(OATimeRange::daysInRange(OATimeRange(-infinity, infinity)), UINT64_MAX);
    // Infinity minus infinity is NaN, so this case cannot be settled by subtracting the ends and
    // comparing the result.
    EXPECT_EQ(OATimeRange::daysInRange(OATimeRange(infinity, infinity)), 0u);
    EXPECT_EQ(OAEvent::numberFromDate(infinity), std::nullopt);
    EXPECT_EQ(OAEvent::numberFromDate(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST_F(EventsTableTest, StoredInviteesComeBackWithoutTheCreator)
{
    // Each column carries a different kind of content: the creator U1 and an object without an id
    // among the user invitees, an object where the group list should be an array, a bare number
    // among the files, and two texts that do not parse. Only U2 and the two files survive, and one
    // bad column does not cost the rest of the row.
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        db.execute("INSERT INTO events (id,createdByIdInfo,userInvitees,groupInvitees,files,images,likeList) "
                   "VALUES (?,?,?,?,?,?,?)",
            { "E3", R"({"id":"U1","fullname":"张三"})",
                R"([{"id":"U1","fullname":"张三"},{},{"id":"U2","fullname":"李四"}])", R"({"id":"G1"})",
                R"([{"id":"F1","name":"a.doc"},{"id":"F2","name":"b.doc"},7])", "not json", "[1" });
    });
    auto back = store.eventWithID("E3");
    ASSERT_TRUE(back);
    EXPECT_EQ(inviteeIds(back->userInviteesInfo()), std::vector<std::string> { "U2" });
    EXPECT_TRUE(back->groupInviteesInfo().empty()) << "not an array";
    ASSERT_EQ(back->files().size(), 2u) << "plain files become records, other entries are skipped";
    // Plain files have no record id of their own, so the two get 0 and -1, counting down, which
    // keeps them distinct within the event.
    EXPECT_EQ(recordIdOfFileItem(back->files()[0]), "0");
    EXPECT_EQ(recordIdOfFileItem(back->files()[1]), "-1");
    EXPECT_EQ(fileIdOfFileItem(back->files()[1]), "F2");
    EXPECT_EQ(back->images(), Json::array());
    EXPECT_TRUE(back->likeIDList().empty());
}

TEST_F(EventsTableTest, StoringAnIdAgainKeepsTheLaterVersion)
{
    store.insertEvent(*event("E1", kTen, kTen + kHour, "first"));
    store.insertEvent(*event("E1", kTen, kTen + kHour, "second"));
    // Within one batch the later E2 wins, as it does across separate calls. The null pointer and
    // the event with an empty id are passed over without stopping the entries around them.
    store.insertEvents({ event("E2", kTen, kTen + kHour, "list first"), event("E3", kTen, kTen + kHour),
        event("E2", kTen, kTen + kHour, "list later"), nullptr, event("", kTen, kTen) });
    EXPECT_EQ(idsOf(store.queryAllEvents()), (std::vector<std::string> { "E1", "E2", "E3" }));
    EXPECT_EQ(store.eventWithID("E1")->title(), "second");
    EXPECT_EQ(store.eventWithID("E2")->title(), "list later");
    EXPECT_EQ(store.eventWithID("E9"), nullptr);
}

TEST_F(EventsTableTest, AReplacementThatCannotBeWrittenKeepsTheOldRowAndSaysSo)
{
    ASSERT_TRUE(store.insertEvents({ event("E1", kTen, kTen + kHour, "old"), event("E2", kTen, kTen, "kept") }));
    // A full disk: the file may not grow, and the new version of E1 needs
    // pages the old one did not.
    store.inDatabase(LocalCache::Database::Common, [](SqlDatabase& db) {
        // Capping the database at its present page count makes SQLite refuse any write that needs
        // a new page. The cap belongs to the connection and is not saved in the file.
        const auto pages = db.queryInt64("PRAGMA page_count").value_or(0);
        ASSERT_TRUE(db.execute("PRAGMA max_page_count = " + std::to_string(pages)));
    });
    auto large = event("E1", kTen, kTen + kHour, "new");
    // Even with SQLite's largest page of 65536 bytes, 200000 characters fill more than three
    // pages.
    large->setNote(std::string(200000, 'x'));

    // E2 comes first so that its small change has been made by the time the large event fails.
    // Finding "kept" afterwards shows that the whole batch was rolled back, not just the failing
    // entry.
    EXPECT_FALSE(store.insertEvents({ event("E2", kTen, kTen, "changed"), large }));
    EXPECT_FALSE(store.insertEvent(*large));
    EXPECT_EQ(store.eventWithID("E1")->title(), "old");
    EXPECT_EQ(store.eventWithID("E2")->title(), "kept") << "the batch is undone whole";
}

TEST_F(EventsTableTest, AnEventWithoutIdStoresAndRemovesNothing)
{
    store.insertEvent(*event("E1", kTen, kTen + kHour));
    store.insertEvent(*event("", kTen, kTen + kHour));
    // Removing by an empty id must leave E1 alone.
    store.removeEventByID("");
    EXPECT_EQ(idsOf(store.queryAllEvents()), std::vector<std::string> { "E1" });
    store.removeEventByID("E1");
    EXPECT_TRUE(store.queryAllEvents().empty());
    store.insertEvents({ event("E1", kTen, kTen), event("E2", kTen, kTen) });
    store.removeAllEvents();
    EXPECT_TRUE(store.queryAllEvents().empty());
}

TEST_F(EventsTableTest, RangeQueriesKeepTheEventsTheRangeMeets)
{
    // Both ends of a range count. With events at 10:00-11:00 and 12:00-13:00, the range
    // 11:00-12:00 touches both, 11:00-11:00 still meets the morning, and 11:00:01-11:59:59 meets
    // neither. A reversed range or one without a start finds nothing.
    store.insertEvents({ event("morning", kTen, kTen + kHour), event("noon", kTen + 2 * kHour, kTen + 3 * kHour),
        event("undated", 0, 0) });
    // An event with no times at all appears in none of the expected lists, while one at 0-0 has
    // real times and is found by a range starting at 0.
    OAEvent undated;
    undated.setEventIdentifier("open");
    store.insertEvent(undated);
    struct Case {
        std::optional<double> start, end;
        std::vector<std::string> ids;
    } cases[] = {
        { kTen + kHour, kTen + 2 * kHour, { "morning", "noon" } },
        { kTen + kHour, kTen + kHour, { "morning" } },
        { kTen + kHour + 1, kTen + 2 * kHour - 1, {} },
        { kTen + 3 * kHour, kTen, {} },
        { std::nullopt, kTen + kHour, {} },
        { 0, kTen + 4 * kHour, { "morning", "noon", "undated" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(store.eventsInRange(OATimeRange(c.start, c.end))), c.ids)
            << c.start.value_or(-1) << "~" << c.end.value_or(-1);
}

TEST_F(EventsTableTest, AClosedDatabaseStoresNothingAndGivesEmptyResults)
{
    store.insertEvent(*event("E1", kTen, kTen + kHour));
    store.closeDB();
    store.insertEvent(*event("E2", kTen, kTen + kHour));
    store.insertEvents({ event("E3", kTen, kTen) });
    // Nothing done while the database is closed is kept for later: after reopening, E1 is still
    // there despite this removal, and E2 and E3 never appear.
    store.removeAllEvents();
    EXPECT_TRUE(store.queryAllEvents().empty());
    EXPECT_EQ(store.eventWithID("E1"), nullptr);
    EXPECT_TRUE(store.eventsInRange(OATimeRange(0, kTen * 2)).empty());
    ASSERT_TRUE(store.openCommonDB());
    EXPECT_EQ(idsOf(store.queryAllEvents()), std::vector<std::string> { "E1" });
}

TEST_F(EventsTableTest, TurnOperationsWorkInsideTheCallersTransaction)
{
    auto queue = store.queueOf(LocalCache::Database::Common);
    ASSERT_TRUE(queue);
    // These static calls take the database they are handed and so work inside a transaction
    // already running. Here insertEvent refuses an id that is taken, whereas the store's own
    // insertEvent replaces the row; a caller who wants to replace must remove first.
    queue->inTransaction([](SqlDatabase& db) {
        EXPECT_TRUE(LocalCache::insertEvent(*event("E1", kTen, kTen + kHour), db));
        EXPECT_TRUE(LocalCache::isEvent("E1", db));
        EXPECT_FALSE(LocalCache::insertEvent(*event("E1", kTen, kTen + kHour), db)) << "the id is taken";
        LocalCache::removeEventByID("E1", db);
        EXPECT_FALSE(LocalCache::isEvent("E1", db));
        return true;
    });
    EXPECT_TRUE(store.queryAllEvents().empty());
}

} // namespace
