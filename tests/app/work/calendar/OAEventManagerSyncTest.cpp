/*
 * Runs the calendar manager against a fake REST service and checks that the requests it sends, the
 * in-memory store and the database rows agree. The manager, the store and the cache are
 * process-wide objects, so the fixture empties them around each case. Time is virtual: delayed
 * work comes due when a test advances the clock. A test usually seeds events with keep(), sets the
 * service's answers, calls the manager, waits for its callback, and calls settle() before it reads
 * either local copy, because replies are also processed on a queue behind the callback.
 */
#include "work/calendar/OAEventManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/customViews/AlertBox.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Clock values in these tests are seconds; they are multiplied by 1000 wherever a request or a
// reply carries a time.
constexpr double kSyncDay = 86400;

// Times go in as seconds and out as whole milliseconds, with the end one hour after the start:
// start 1000 gives startAt 1000000 and endAt 4600000. The default creator is the user that SetUp
// signs in, so an event is the user's own unless a test says otherwise.
Json serverEvent(const std::string& id, double start, int inviteStatus = 1, const std::string& creator = "1001")
{
    return { { "id", id }, { "content", "日程" + id }, { "startAt", static_cast<std::int64_t>(start * 1000) },
        { "endAt", static_cast<std::int64_t>((start + 3600) * 1000) }, { "inviteStatus", inviteStatus },
        { "createdByIdInfo", { { "id", creator }, { "fullname", "某人" }, { "type", "0" } } } };
}

// Wraps data in the success envelope, which has status "0". The failures below are written out by
// hand with another status and no data.
Json ok(Json data) { return { { "status", "0" }, { "message", "" }, { "data", std::move(data) } }; }

// Takes the list by value, so the caller's order is untouched. Sorting both sides keeps a
// comparison independent of map order and row order.
std::vector<std::string> sortedIds(std::vector<std::string> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The signed-in user 1001 with an open store, the fake service, a virtual
// clock and the one calendar manager, emptied before and after each case.
class OAEventManagerSyncTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2001");
        // A failed open ends SetUp here: the test body is then skipped, but TearDown still runs.
        ASSERT_TRUE(cache.openCommonDB());
        useFakeServer(service);
        // Runs once the fake service is in place and the database is open, because it clears rows
        // and a stored value through the cache.
        quiet();
    }
    void TearDown() override
    {
        // Must come before closeDB(), since it still deletes rows through the open database.
        quiet();
        AlertBox::removeBoxes();
        cache.closeDB();
    }
    // Whatever the manager still does ends; then nothing is left of it.
    void quiet()
    {
        // The order matters: reset first, then wait for work already queued, and only then delete.
        // Deleting earlier would let a late write put rows back.
        manager.reset();
        settle();
        cache.removeAllEvents();
        // A sync time left over from another case would turn the next first fetch into a request
        // for changes, or hold it back altogether.
        cache.storeValueForKey(std::nullopt, OAEventManager::kLastAllEventsSyncTimeTag);
    }
    void settle()
    {
        // Waits for the queue, then for a rebuild of the store, then for the queue again, to catch
        // work that was added while the loop was turning. A timeout in the middle step only leaves
        // this helper: the failure is recorded and the calling test goes on.
        manager.waitForSyncQueue();
        ASSERT_TRUE(runUntil([&] { return !store.isRebuilding(); }));
        manager.waitForSyncQueue();
    }
    void keep(const std::vector<Json>& events)
    {
        // Seeds both local copies with the same event and sends nothing, so a test starts from a
        // database and a memory store that agree.
        for (const auto& dict : events) {
            auto event = OAEvent::eventWithDictionary(dict);
            cache.insertEvent(*event);
            store.saveEvent(event);
        }
        // Built once after the loop, so that the table covers the whole seeded set.
        store.setupLookupTable();
    }
    std::vector<std::string> storedIds()
    {
        // Ids held in memory. Tests compare this list and rowIds() with the same expectation, so
        // an operation that changes only one of the copies is caught.
        std::vector<std::string> ids;
        for (const auto& [id, event] : store.eventsDict())
            ids.push_back(id);
        return sortedIds(ids);
    }
    std::vector<std::string> rowIds()
    {
        // Ids read back from the database, the counterpart of storedIds().
        std::vector<std::string> ids;
        for (const auto& event : cache.queryAllEvents())
            ids.push_back(event->eventIdentifier());
        return sortedIds(ids);
    }
    std::vector<FakeRestRequest> scheduleRequests()
    {
        std::vector<FakeRestRequest> found;
        for (const auto& request : service.requests()) {
            // rfind with position 0 is a prefix test. "/api/schedule/list" and "/api/schedule/n1"
            // count, while "/api/comments/list/withLog" does not.
            if (request.path.rfind("/api/schedule", 0) == 0 || request.path.rfind("/api/draftBox", 0) == 0)
                found.push_back(request);
        }
        return found;
    }
    // A full fetch asked for now, and its answer dealt with when one is sent.
    void fullFetch(bool expectRequest = true)
    {
        // Both counts are taken before the reload, so the comparisons below measure this fetch
        // alone, whatever ran earlier in the test.
        const auto done = manager.fullFetchesDone();
        const auto sent = scheduleRequests().size();
        manager.reloadEventsFromCache(false);
        // The reload only schedules the fetch; moving the clock by the delay makes it due.
        clock.advance(OAEventManager::kFullFetchDelay);
        // With no request there is no completion to wait for, so the unchanged count is checked
        // right after the delay.
        if (!expectRequest) {
            EXPECT_EQ(scheduleRequests().size(), sent) << "no request";
            return;
        }
        // The counter also goes up when the service answers with a failure, which is why the
        // failure test can use this helper too.
        ASSERT_TRUE(runUntil([&] { return manager.fullFetchesDone() > done; }));
        settle();
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    // These three references point at objects that outlive the fixture, so anything left in them
    // would be seen by the next case.
    LocalCache& cache = LocalCache::instance();
    OAEventManager& manager = OAEventManager::sharedInstance();
    OAEventInMemDB& store = OAEventInMemDB::sharedInstance();
};

// The cases run in order on shared state, so each idsAfter builds on the ones before: "n1" appears
// with the create, the odd id leaves with the refusal, and the delete empties both copies. Moving
// a case means working out the later lists again.
TEST_F(OAEventManagerSyncTest, EachOperationSendsItsRequestAndChangesTheLocalCopies)
{
    const double start = clock.now() + kSyncDay;
    // The id holds characters that would change the meaning of a path: a raw slash would add a
    // segment and a raw question mark would start a query. Encoded, the space becomes %20, the
    // slash %2F and the question mark %3F.
    const std::string oddId = "e 1/x?";
    const std::string encodedOddId = "e%201%2Fx%3F";
    // run starts the operation and sets done from its callback; checkBody is null for requests
    // whose body is not looked at.
    struct Case {
        const char* name;
        std::function<void(bool& done)> run;
        Json reply;
        const char* method;
        std::string rawPath;
        std::function<void(const Json& body)> checkBody;
        std::vector<std::string> idsAfter;
        int inviteStatusOfOdd = -1;  // -1: not checked
    } cases[] = {
        { "create", [&](bool& done) {
              OAEvent event;
              event.setTitle("新日程");
              event.setTimeRange(OATimeRange(start, start + 3600));
              event.setImages({ "http://img.example/pic/abc123", { { "id", "x9" } } });
              manager.createEvent(event, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(serverEvent("n1", start)), "POST", "/api/schedule",
          [](const Json& body) {
              EXPECT_EQ(body["content"], "新日程");
              // An event without a customer still sends associateCustomer as an empty object, but
              // leaves the customerId key out.
              EXPECT_EQ(body["associateCustomer"], Json::object());
              EXPECT_FALSE(body.contains("customerId"));
              // Pictures travel as ids: the address gives its last path segment, "abc123", and the
              // picture held as an object gives its "id", "x9".
              EXPECT_EQ(body["attachments"], Json({ "abc123", "x9" }));
              EXPECT_EQ(body["newAttachments"], Json::array());
          },
          { "n1", oddId } },
        { "update, answered with inviteStatus 0", [&](bool& done) {
              // The seeded copy and the reply both carry inviteStatus 0, while the event handed in
              // carries 1. The store must end with 1, so the reply's value may not simply be taken
              // over.
              auto old = OAEvent::eventWithDictionary(serverEvent(oddId, start));
              OAEvent changed = *old->copy();
              changed.setCustomer({ { "id", "501" }, { "name", "客户" } });
              manager.updateEvent(*old, changed, 0, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(serverEvent(oddId, start, 0)), "PUT", "/api/schedule/" + encodedOddId,
          [](const Json& body) {
              EXPECT_EQ(body["customerId"], "501");
              EXPECT_EQ(body["associateCustomer"], Json({ { "id", "501" }, { "name", "客户" } }));
          },
          { "n1", oddId }, 1 },
        { "accept", [&](bool& done) { manager.accept(true, oddId, [&](bool success) { done = success; }); },
          ok(serverEvent(oddId, start, 1)), "PUT", "/api/schedule/" + encodedOddId + "/invite/accept", nullptr,
          { "n1", oddId }, 1 },
        { "refuse", [&](bool& done) { manager.accept(false, oddId, [&](bool success) { done = success; }); },
          ok(serverEvent(oddId, start, 2)), "PUT", "/api/schedule/" + encodedOddId + "/invite/refuse", nullptr,
          { "n1" } },
        { "draft update", [&](bool& done) {
              OAEvent old;
              // The id sits only on the old draft, and the path carries none, so the body must
              // take "d7" from there. Draft operations leave the stored ids as they were.
              old.setEventIdentifier("d7");
              OAEvent changed;
              changed.setTitle("草稿");
              manager.updateEventDraft(old, changed, 0, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(Json::object()), "PUT", "/api/draftBox/update",
          [](const Json& body) {
              EXPECT_EQ(body["id"], "d7");
              EXPECT_EQ(body["workType"], "107");
              EXPECT_EQ(body["associateCustomer"], Json::object());
          },
          { "n1" } },
        { "draft create", [&](bool& done) {
              OAEvent draft;
              draft.setTitle("草稿二");
              draft.setImages({ "http://img.example/pic/p1" });
              manager.createEventDraft(draft, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(Json::object()), "POST", "/api/draftBox/create",
          [](const Json& body) {
              EXPECT_EQ(body["workType"], "107");
              EXPECT_EQ(body["attachments"], Json({ "http://img.example/pic/p1" })) << "a draft keeps its pictures as held";
          },
          { "n1" } },
        { "draft delete", [&](bool& done) {
              OAEvent draft;
              // The space shows that a draft's id is encoded in the path as well: "d 8" becomes
              // "d%208".
              draft.setEventIdentifier("d 8");
              manager.deleteDraftEvent(draft, 0, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(Json::object()), "DELETE", "/api/draftBox/delete/d%208", nullptr, { "n1" } },
        { "delete", [&](bool& done) {
              auto event = OAEvent::eventWithDictionary(serverEvent("n1", start));
              manager.deleteEvent(*event, 0, [&](const Json&, const auto&, const auto&) { done = true; });
          },
          ok(Json::object()), "DELETE", "/api/schedule/n1", nullptr, {} },
    };
    keep({ serverEvent(oddId, start, 0) });
    for (const auto& c : cases) {
        // The wildcard answers every path for this method, so a wrong path shows up in the rawPath
        // check instead of as a callback that never comes.
        service.on(c.method, "*", FakeRestReply::json(c.reply));
        const auto before = service.requestCount();
        bool done = false;
        c.run(done);
        ASSERT_TRUE(runUntil([&] { return done; })) << c.name;
        // Settling before the count gives a surplus request the chance to be sent and seen. The
        // count is asserted because lastRequest() is dereferenced next.
        settle();
        ASSERT_EQ(service.requestCount(), before + 1) << c.name;
        const auto request = *service.lastRequest();
        EXPECT_EQ(request.method, c.method) << c.name;
        EXPECT_EQ(request.rawPath, c.rawPath) << c.name;
        if (c.checkBody) {
            // The body checks do not know their case, so the trace adds its name to their
            // failures.
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(request.json());
            c.checkBody(*request.json());
        }
        EXPECT_EQ(storedIds(), sortedIds(c.idsAfter)) << c.name;
        EXPECT_EQ(rowIds(), sortedIds(c.idsAfter)) << c.name;
        if (c.inviteStatusOfOdd >= 0) {
            ASSERT_TRUE(store.eventWithIdentifier(oddId)) << c.name;
            EXPECT_EQ(store.eventWithIdentifier(oddId)->inviteStatus(), c.inviteStatusOfOdd) << c.name;
        }
    }
}

// Only status 40012 may remove the event. That case stands last because the others need "e1" still
// in place.
TEST_F(OAEventManagerSyncTest, OnlyTheServicesNoLongerExistsRemovesAFetchedEvent)
{
    const double start = clock.now() + kSyncDay;
    keep({ serverEvent("e1", start) });
    // Comments are seeded so that the test can see them disappear together with their event.
    manager.saveComments(Json::array({ { { "id", "c1" } } }), "e1");
    struct Case {
        const char* name;
        Json reply;
        bool kept;
        bool deleted;
    } cases[] = {
        { "a success with no data", ok(nullptr), true, false },
        { "a success with an empty object", ok(Json::object()), true, false },
        { "another failure", { { "status", "1" }, { "message", "服务器忙" } }, true, false },
        { "no longer exists", { { "status", "40012" }, { "message", "日程已删除" } }, false, true },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/schedule/*", FakeRestReply::json(c.reply));
        std::vector<std::tuple<bool, bool, bool>> calls;  // event, fromCache, deleted
        manager.getEventWithID("e1", [&](const std::shared_ptr<OAEvent>& event, bool fromCache, bool deleted) {
            calls.emplace_back(event != nullptr, fromCache, deleted);
        });
        // The callback comes twice: first with the local row, then with the outcome of the
        // request.
        ASSERT_TRUE(runUntil([&] { return calls.size() == 2; })) << c.name;
        settle();
        EXPECT_EQ(calls[0], std::make_tuple(true, true, false)) << c.name << ": the local row first";
        EXPECT_EQ(std::get<2>(calls[1]), c.deleted) << c.name;
        EXPECT_EQ(store.eventWithIdentifier("e1") != nullptr, c.kept) << c.name;
        EXPECT_EQ(cache.eventWithID("e1") != nullptr, c.kept) << c.name;
        EXPECT_EQ(manager.getCommentsOfEventWithID("e1").has_value(), c.kept) << c.name;
    }
    // An empty id sends nothing.
    const auto sent = service.requestCount();
    bool answered = false;
    // The result is checked without waiting, so for an empty id the callback must run before the
    // call returns.
    manager.getEventWithID("", [&](const std::shared_ptr<OAEvent>&, bool fromCache, bool) { answered = fromCache; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(service.requestCount(), sent);
}

TEST_F(OAEventManagerSyncTest, ADeletedEventStaysDeletedWhateverAFetchBringsAfter)
{
    // The event screen fetches the server's copy while its creator deletes
    // it; the fetch's reply, handled after the delete's, must not bring it back.
    const double start = clock.now() + kSyncDay;
    keep({ serverEvent("e1", start) });
    // The gate holds back the reply to the GET until release(), which fixes the order: fetch sent,
    // delete answered, fetch answered.
    auto gate = testsupport::FakeRestGate::create();
    service.on("GET", "/api/schedule/*",
        FakeRestReply::heldBy(gate, FakeRestReply::json(ok(serverEvent("e1", start)))));
    service.on("DELETE", "/api/schedule/*", FakeRestReply::json(ok(Json::object())));
    const auto fetchOf = [&](std::vector<std::tuple<bool, bool, bool>>& calls) {
        manager.getEventWithID("e1", [&](const std::shared_ptr<OAEvent>& event, bool fromCache, bool deleted) {
            calls.emplace_back(event != nullptr, fromCache, deleted);
        });
    };
    std::vector<std::tuple<bool, bool, bool>> calls;  // event, fromCache, deleted
    const auto sent = service.requestCount();
    fetchOf(calls);
    // Without this wait the delete could reach the service first, and no reply would be late.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() > sent; })) << "the fetch is in flight";
    bool deleted = false;
    manager.deleteEvent(*OAEvent::eventWithDictionary(serverEvent("e1", start)), 0,
        [&](const Json&, const auto&, const auto&) { deleted = true; });
    ASSERT_TRUE(runUntil([&] { return deleted; }));
    settle();
    ASSERT_EQ(store.eventWithIdentifier("e1"), nullptr);
    gate->release();
    ASSERT_TRUE(runUntil([&] { return calls.size() == 2; }));
    settle();
    // The reply is a success with a complete event in it, yet the callback gets no event and
    // deleted set to true.
    EXPECT_EQ(calls[1], std::make_tuple(false, false, true)) << "the late reply completes as gone";
    EXPECT_EQ(store.eventWithIdentifier("e1"), nullptr);
    EXPECT_EQ(cache.eventWithID("e1"), nullptr);

    // A fetch asked after the deletion ends the same, whatever it is answered.
    std::vector<std::tuple<bool, bool, bool>> later;
    // The gate is already open, so this GET is again answered with the full event; the manager
    // must know by itself that "e1" was deleted.
    fetchOf(later);
    ASSERT_TRUE(runUntil([&] { return later.size() == 2; }));
    settle();
    EXPECT_EQ(later[0], std::make_tuple(false, true, false)) << "no local copy left";
    EXPECT_EQ(later[1], std::make_tuple(false, false, true));
    EXPECT_EQ(store.eventWithIdentifier("e1"), nullptr);
    EXPECT_EQ(cache.eventWithID("e1"), nullptr);

    // A new session forgets what the old one deleted.
    manager.reset();
    settle();
    std::vector<std::tuple<bool, bool, bool>> afterLogout;
    fetchOf(afterLogout);
    ASSERT_TRUE(runUntil([&] { return afterLogout.size() == 2; }));
    settle();
    EXPECT_EQ(afterLogout[1], std::make_tuple(true, false, false));
    EXPECT_NE(store.eventWithIdentifier("e1"), nullptr);
}

TEST_F(OAEventManagerSyncTest, CommentsComeFromTheCacheThenTheService)
{
    // A slash and a space in the id would damage an unencoded query; queryValue() must give back
    // exactly this text.
    const std::string id = "e/7 x";
    manager.saveComments(Json::array({ { { "id", "c0" } } }), id);
    struct Case {
        const char* name;
        Json reply;
        std::optional<Json> answered;
        // The second case starts with "c1" and "c2" cached by the first and must end with nothing
        // cached: an answer that is not a list clears the old comments instead of keeping them.
        std::optional<Json> cachedAfter;
    } cases[] = {
        { "a list", ok(Json::array({ { { "id", "c1" } }, { { "id", "c2" } } })),
            Json::array({ { { "id", "c1" } }, { { "id", "c2" } } }), Json::array({ { { "id", "c1" } }, { { "id", "c2" } } }) },
        { "not a list", ok(Json::object()), std::nullopt, std::nullopt },
        { "a failure", { { "status", "1" }, { "message", "评论加载失败" } }, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/comments/list/withLog", FakeRestReply::json(c.reply));
        std::vector<std::pair<std::optional<Json>, bool>> calls;
        manager.getCommentsOfEvent(id, [&](const std::optional<Json>& comments, bool fromCache) {
            calls.emplace_back(comments, fromCache);
        });
        // The first call brings what the cache holds, the second what the service says, even when
        // that is nothing.
        ASSERT_TRUE(runUntil([&] { return calls.size() == 2; })) << c.name;
        EXPECT_TRUE(calls[0].second) << c.name;
        EXPECT_FALSE(calls[1].second) << c.name;
        EXPECT_EQ(calls[1].first, c.answered) << c.name;
        EXPECT_EQ(manager.getCommentsOfEventWithID(id), c.cachedAfter) << c.name;
        const auto request = *service.lastRequest();
        EXPECT_EQ(request.queryValue("objectType"), "107");
        EXPECT_EQ(request.queryValue("objectId"), id) << "the id travels encoded as one value";
    }
    const auto sent = service.requestCount();
    bool fromCache = false;
    manager.getCommentsOfEvent("", [&](const std::optional<Json>&, bool cached) { fromCache = cached; });
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(service.requestCount(), sent) << "an empty id sends nothing";
}

TEST_F(OAEventManagerSyncTest, TheWholeSetReplacesAndAChangeSinceMerges)
{
    const double start = clock.now() + kSyncDay;
    keep({ serverEvent("old1", start), serverEvent("old2", start) });
    Json reply = ok({ { "items", { serverEvent("s1", start), serverEvent("s2", start) } } });
    // The handler captures reply by reference, so assigning to it later changes the next answer
    // without registering again.
    service.on("GET", "/api/schedule", [&](const FakeRestRequest&) { return FakeRestReply::json(reply); });

    fullFetch();
    auto sent = scheduleRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("updatedAt"), "") << "the first fetch asks for the whole set";
    // The first fetch asked for everything, so "old1" and "old2", absent from the answer, are
    // removed from both copies.
    EXPECT_EQ(storedIds(), (std::vector<std::string> { "s1", "s2" }));
    EXPECT_EQ(rowIds(), (std::vector<std::string> { "s1", "s2" }));
    // The clock has not been advanced since the fetch finished, so this equals the sync time that
    // the next request must send.
    const auto firstDone = static_cast<std::int64_t>(clock.now() * 1000);

    // Within 60 s nothing is asked; after them, what changed since.
    clock.advance(30);
    // Thirty seconds plus one fetch delay is still inside the guard. The 31 seconds added next
    // bring the total past 61, so the following reload does send a request.
    fullFetch(false);
    clock.advance(31);
    reply = ok({ { "items", { serverEvent("s3", start) } } });
    fullFetch();
    sent = scheduleRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].queryValue("updatedAt"), std::to_string(firstDone));
    // A request for changes carries no range, so changes on any day can come back.
    EXPECT_EQ(sent[1].queryValue("startAt"), "");
    EXPECT_EQ(storedIds(), (std::vector<std::string> { "s1", "s2", "s3" })) << "a change since is merged";
    EXPECT_EQ(rowIds(), (std::vector<std::string> { "s1", "s2", "s3" }));
}

TEST_F(OAEventManagerSyncTest, AFailedFullFetchHoldsNothingBack)
{
    service.on("GET", "/api/schedule", FakeRestReply::json({ { "status", "1" }, { "message", "服务器忙" } }));
    fullFetch();
    // A missing value and an empty one count the same here: no sync time has been recorded.
    EXPECT_EQ(cache.getValueForKey(OAEventManager::kLastAllEventsSyncTimeTag).value_or(""), "");
    // One second is far inside the 60 s guard, so the second request proves that a failure did not
    // start it.
    clock.advance(1);
    fullFetch();
    const auto sent = scheduleRequests();
    ASSERT_EQ(sent.size(), 2u) << "the failure did not start the 60 s guard";
    EXPECT_EQ(sent[1].queryValue("updatedAt"), "");
}

TEST_F(OAEventManagerSyncTest, BurstsOfReloadsMakeOneFetch)
{
    service.on("GET", "/api/schedule", FakeRestReply::json(ok({ { "items", Json::array() } })));
    const auto done = manager.fullFetchesDone();
    // Ten reloads are spread over 0.2 s of virtual time. The full delay passes after the last one,
    // so a fetch put off by later calls is due as well.
    for (int i = 0; i < 10; ++i) {
        manager.reloadEventsFromCache(false);
        clock.advance(0.02);
    }
    clock.advance(OAEventManager::kFullFetchDelay);
    ASSERT_TRUE(runUntil([&] { return manager.fullFetchesDone() > done; }));
    settle();
    // Read after settling, so a second fetch would have been counted.
    EXPECT_EQ(scheduleRequests().size(), 1u);
}

TEST_F(OAEventManagerSyncTest, ARangeFetchSettlesWhatLeftTheRangeThroughTheList)
{
    const double day = clock.now() + 3 * kSyncDay;
    // "moved" and "stays" start within the day that is asked for; "elsewhere" starts nine days
    // after it and must not be touched.
    keep({ serverEvent("moved", day + 3600), serverEvent("stays", day + 7200), serverEvent("elsewhere", day + 9 * kSyncDay) });
    manager.saveComments(Json::array(), "moved");
    // The range answer lacks "moved". That alone does not remove it: the manager asks the list
    // request about it, and the empty answer there settles that it is gone.
    service.on("GET", "/api/schedule", FakeRestReply::json(ok({ { "items", { serverEvent("stays", day + 7200) } } })));
    service.on("POST", "/api/schedule/list", FakeRestReply::json(ok({ { "items", Json::array() } })));
    std::atomic<bool> done = false;
    manager.getRemoteEventsFrom(day, day + kSyncDay, std::nullopt,
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    // done only tells that the range was answered. The list request and the removal may follow
    // later, so this waits until the event has left the store.
    ASSERT_TRUE(runUntil([&] {
        manager.waitForSyncQueue();
        return store.eventWithIdentifier("moved") == nullptr;
    }));
    settle();
    const auto sent = scheduleRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].queryValue("startAt"), std::to_string(static_cast<std::int64_t>(day * 1000)));
    EXPECT_EQ(sent[0].queryValue("endAt"), std::to_string(static_cast<std::int64_t>((day + kSyncDay) * 1000)));
    EXPECT_EQ(sent[1].method, "POST");
    // "elsewhere" is not asked about, because its absence from an answer for another day means
    // nothing.
    EXPECT_EQ(*sent[1].json(), Json({ { "items", { "moved" } } }));
    EXPECT_EQ(storedIds(), (std::vector<std::string> { "elsewhere", "stays" }));
    EXPECT_EQ(rowIds(), (std::vector<std::string> { "elsewhere", "stays" }));
    EXPECT_FALSE(manager.getCommentsOfEventWithID("moved"));
}

TEST_F(OAEventManagerSyncTest, ALogoutLeavesTheStoreEmptyWhateverWasUnderWay)
{
    const double start = clock.now() + kSyncDay;
    keep({ serverEvent("a", start), serverEvent("b", start) });
    // Empties memory but leaves the rows, so the reload below has something it could bring back
    // after the logout.
    store.removeAllEvents();
    service.on("GET", "/api/schedule", FakeRestReply::json(ok({ { "items", { serverEvent("c", start) } } })));
    std::atomic<bool> answered = false;
    manager.getRemoteEventsFrom(std::nullopt, std::nullopt, std::nullopt,
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { answered = true; });
    manager.reloadEventsFromCache(true);
    // Called while both the fetch and the reload may be under way; neither may leave an event
    // behind.
    manager.reset();
    // The caller still gets its answer after the reset, even though the events in it are not to be
    // stored.
    ASSERT_TRUE(runUntil([&] { return answered.load(); }));
    settle();
    EXPECT_EQ(store.eventCount(), 0u);
    // Rebuilds the lookup table, so the day query would show an event that had slipped in.
    store.setupLookupTable();
    EXPECT_TRUE(store.eventsInDay(start).empty());
}

TEST_F(OAEventManagerSyncTest, ReloadsRepliesAndQueriesRunTogether)
{
    // The reload, the replies' processing and the main thread's queries all
    // at once, with a logout among them; the thread build checks the locks.
    const double start = clock.now() + kSyncDay;
    std::vector<Json> rows;
    // Starts are ten minutes apart, so the last of the 50 begins 29400 s, a little over eight
    // hours, after the first. The fetched events use other ids, so rows and replies do not
    // overlap.
    for (int i = 0; i < 50; ++i)
        rows.push_back(serverEvent("r" + std::to_string(i), start + i * 600));
    keep(rows);
    Json items = Json::array();
    for (int i = 0; i < 50; ++i)
        items.push_back(serverEvent("s" + std::to_string(i), start + i * 600));
    service.on("GET", "/api/schedule", FakeRestReply::json(ok({ { "items", items } })));
    std::atomic<int> answers = 0;
    for (int round = 0; round < 3; ++round) {
        manager.reloadEventsFromCache(true);
        // Three rounds must give three answers, including a fetch that is still open when the
        // second round resets the manager.
        manager.getRemoteEventsFrom(start, start + kSyncDay, std::nullopt,
            [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { ++answers; });
        if (round == 1)
            manager.reset();
        for (int i = 0; i < 20; ++i) {
            // The results are not looked at; the queries are here to read the store while a reload
            // or a reply is changing it.
            store.eventsInDay(start);
            store.alarmList();
            platform::RunLoop::main().runOnce(0.001);
        }
    }
    ASSERT_TRUE(runUntil([&] { return answers.load() == 3; }));
    settle();
    // The third round starts after the reset in the second and may fill the store again, so one
    // more reset is needed before the count can be zero.
    manager.reset();
    settle();
    EXPECT_EQ(store.eventCount(), 0u);
}

} // namespace
