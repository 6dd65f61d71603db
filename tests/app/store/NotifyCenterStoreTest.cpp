/*
 * Drives the notification list of the local cache against a fake REST service: sync replies are
 * merged into a list in memory and a table, and reading or deleting items sends requests back.
 * Most of this is asynchronous, so tests wait with runUntil on a counter raised when a sync ends,
 * hold replies back with a gate, and send a marker request to prove that nothing else went out.
 * The fixture registers its observer and the default replies before opening the databases, because
 * opening starts a sync. Memory and table are compared after changes, since the two must stay in
 * step.
 */
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"
#include "store/SqlDatabase.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "workbench/NotifyCenterItem.h"
#include "app/FakeServer.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <map>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;
using Items = LocalCacheNotifyCenter::Items;

namespace {

// Builds one change as the service sends it. In these tests status 1 means created, 2 updated, 3
// deleted and 4 unread count changed. The time tm travels as text inside lastSubjectMessage and
// decides the place in the list; an empty title becomes "t-" plus the id, so subject("a", 100, 1)
// is titled "t-a".
Json subject(const std::string& id, std::int64_t tm, int status, int unread = 0, const std::string& title = "")
{
    return { { "id", id }, { "objectType", "211" }, { "title", title.empty() ? "t-" + id : title },
        { "status", std::to_string(status) }, { "unread", unread }, { "version", "v-" + id },
        { "lastSubjectMessage", { { "createdById", "u1" }, { "createdAt", std::to_string(tm) } } } };
}

// Keeps the order of the items, so comparing its result checks the sorting as well as the content.
std::vector<std::string> idsOf(const Items& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->notifyId());
    return ids;
}

// What the store keeps of an item, per id, for comparing memory with the table.
std::map<std::string, Json> byId(const Items& items)
{
    // Keyed by id, so order is not compared here, and of two items with the same id the later one
    // would replace the earlier.
    std::map<std::string, Json> out;
    for (const auto& item : items)
        out[item->notifyId()] = item->proxyForJson();
    return out;
}

// Records what a registered viewer is told. An empty optional in received is a real call that came
// without items, so it is stored and counted like the others.
class NotifyViewer : public MsgNotifyDelegate {
public:
    void onNotifyCenterChanged() override { ++changed; }
    void onNotifyCenterChangedWithItems(const std::optional<Items>& items) override { received.push_back(items); }

    int changed = 0;
    std::vector<std::optional<Items>> received;
};

// Holds a request in the service until the test lets it go (or gives up).
class Gate {
public:
    // May be called once per gate: a second set_value on the same promise throws.
    void open() { opened_.set_value(); }
    // For the service's handler, which may outlive the gate.
    std::function<void()> waiter() const
    {
        // Captures the shared future by value, which keeps its state alive after the gate is gone.
        // If the gate is destroyed unopened, the broken promise ends the wait at once; otherwise
        // ten seconds is the limit, so a failed test cannot hold the service's handler for good.
        return [released = released_] { released.wait_for(std::chrono::seconds(10)); };
    }

private:
    std::promise<void> opened_;
    // Must stay declared after opened_, because members are initialised in declaration order and
    // this one is made from the promise.
    std::shared_future<void> released_ = opened_.get_future().share();
};

// Gives each test an opened store whose first, empty sync has already ended. The store is a shared
// instance, so TearDown closes it; tests that need particular items put them there with seed or
// syncWith.
class NotifyCenterStoreTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        ServerEnvironment::instance().setEnviroment(0);
        QZUser::currentUser().setUserId("1001");
        QZUser::currentUser().setOrganizationId("2002");
        // Registered before open(), so that the end of the first sync is counted too.
        platform::NotificationCenter::defaultCenter().addObserver(this, kDidLoadNotifyCenterItems,
            [this](const platform::Notification&) {
                // The main-thread count is raised before didLoad, so a test that has seen didLoad
                // move can read didLoadOnMain without missing that same notification.
                if (platform::RunLoop::isMainThread())
                    ++didLoadOnMain;
                ++didLoad;
            });
        // Replies must be in place before open(), whose load sends a sync request straight away.
        // This one brings no changes and no version, so nothing is stored by it.
        serveSync(Json::array(), "");
        // The default answer to read and delete requests is success; tests that need a failure or
        // a delay register their own.
        service.on("PUT", "/api/subject/chats/*", FakeRestReply::json({ { "status", "0" } }));
        open();
    }

    void TearDown() override
    {
        store.closeDB();
        // The observer's callback captures this fixture, so it has to be removed before the
        // fixture is destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    }

    // Opens the two databases and waits for the load and its first sync.
    void open()
    {
        // Taken before opening, since the sync may end before the wait begins.
        const int before = didLoad;
        ASSERT_TRUE(store.openCommonDB());
        ASSERT_TRUE(store.openNotifyCenterDB());
        // Needs both conditions: the items count as loaded once the table is read, while the sync
        // that follows may still be running. A failed ASSERT returns from this helper only, not
        // from the test that called it.
        ASSERT_TRUE(runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB() && didLoad > before; }));
    }

    // An empty version leaves the field out of the reply altogether, which is how a reply without
    // a version is tested. The reply stays in force for later syncs until another is registered.
    void serveSync(const Json& changes, const std::string& version)
    {
        Json data = { { "changes", changes } };
        if (!version.empty())
            data["version"] = version;
        service.on("GET", "/api/subject/chats/sync", FakeRestReply::json({ { "status", "0" }, { "data", data } }));
    }

    // One sync, waited for.
    void sync()
    {
        // The end of a sync is announced after failures as well, so this helper also serves the
        // tests with broken replies. The counter is read before the pull so that a quick answer is
        // not missed.
        const int before = didLoad;
        store.pullAllNotifyCenterItems();
        ASSERT_TRUE(runUntil([&] { return didLoad > before; }));
    }

    // A list of subjects, never a lone subject (a braced single JSON value is
    // the value itself, not an array of it).
    using Subjects = std::vector<Json>;

    // Without a version argument the stored version stays as it is, so such a sync changes items
    // only.
    void syncWith(const Subjects& changes, const std::string& version = "")
    {
        serveSync(Json(changes), version);
        sync();
    }

    // Starts from exactly these items, in memory and in the table.
    void seed(const Subjects& subjects)
    {
        // Both calls work locally and send no request, so tests may count requests around a seed.
        store.deleteAllNotifyCenterItems();
        store.mergeNotifyCenterItems(Json(subjects));
    }

    // Gives "none" when no version is stored, which cannot be mistaken for the "0" that a first
    // sync sends.
    std::string storedVersion() { return store.getValueForKey(kNotifyCenterLastestVersionKey, "none").value(); }

    std::vector<FakeRestRequest> requestsTo(const std::string& prefix)
    {
        // rfind with position 0 tests for a prefix. "/api/subject/chats/" therefore also matches
        // sync, batch and markallread, and counts taken with it include the sync made by the load.
        std::vector<FakeRestRequest> out;
        for (auto& request : service.requests())
            if (request.path.rfind(prefix, 0) == 0)
                out.push_back(std::move(request));
        return out;
    }

    // A request of our own through the same client, answered after every
    // request sent before it was received: what the store sent is recorded.
    void fence()
    {
        // The marker request is itself recorded by the service, which is why tests that expect
        // silence compare with count + 1.
        service.on("GET", "/api/fence", FakeRestReply::json({ { "status", "0" } }));
        bool done = false;
        apiRequest("fence", ApiRequestMethod::GET, nullptr,
            [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }

    void expectMemoryAndTableAgree(const char* name)
    {
        EXPECT_EQ(byId(store.getAllLocalNotifyCenterItems()), byId(store.queryAllNotifyCenterItems())) << name;
    }

    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    // Atomic because the notification arrives on the thread that handled the reply while the test
    // polls from its own.
    std::atomic<int> didLoad = 0;
    std::atomic<int> didLoadOnMain = 0;
};

TEST_F(NotifyCenterStoreTest, FirstSyncAsksFromVersionZeroThenFromTheStoredVersion)
{
    auto first = requestsTo("/api/subject/chats/sync");
    ASSERT_EQ(first.size(), 1u) << "the load starts one sync";
    EXPECT_EQ(first[0].method, "GET");
    // With nothing stored yet the request names version 0, which asks for the whole list.
    EXPECT_EQ(first[0].queryValue("version"), "0");
    EXPECT_EQ(first[0].queryValue("maxChangesReturned"), "2147483646");

    // Sent in the order 100, 300, 200; both the list and the table must give them back by time,
    // newest first: b, c, a.
    syncWith({ subject("a", 100, 1, 2), subject("b", 300, 1), subject("c", 200, 4, 1) }, "41");
    EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), (std::vector<std::string>{ "b", "c", "a" }));
    EXPECT_EQ(idsOf(store.queryAllNotifyCenterItems()), (std::vector<std::string>{ "b", "c", "a" }));
    EXPECT_EQ(storedVersion(), "41");

    // A reply with no changes still moves the version: the request carries 41 from the previous
    // sync, and 42 is stored afterwards.
    syncWith({}, "42");
    EXPECT_EQ(service.lastRequest()->queryValue("version"), "41");
    EXPECT_EQ(storedVersion(), "42");
    EXPECT_EQ(didLoadOnMain, 0) << "posted on the thread that handled the reply";
}

// Each case applies its changes to the same three items. Known items change on status 2 or 4, go
// on 3 and ignore 0 and 5; an unknown id is added on 1, 2 or 4, while deleting one does nothing.
// Likes (objectType 302) come first even without a time.
TEST_F(NotifyCenterStoreTest, MergesEachKindOfChangeIntoListAndTable)
{
    const Subjects start = { subject("a", 100, 1, 1), subject("b", 200, 1), subject("c", 300, 1, 3) };
    struct Case {
        const char* name;
        // Changes are applied in reply order, so a repeated id meets the result of the one before
        // it. Deleting a and then updating it with time 150 adds it again, behind c (300) and b
        // (200).
        Subjects changes;
        std::vector<std::string> expected;  // newest first
        std::map<std::string, std::string> titles;
    } cases[] = {
        { "created", { subject("n", 250, 1) }, { "c", "n", "b", "a" }, { { "n", "t-n" } } },
        { "updated moves by its time", { subject("a", 400, 2, 0, "new") }, { "a", "c", "b" }, { { "a", "new" } } },
        { "unread changed", { subject("b", 200, 4, 9, "b9") }, { "c", "b", "a" }, { { "b", "b9" } } },
        { "deleted", { subject("b", 200, 3) }, { "c", "a" }, {} },
        { "deleted but unknown", { subject("z", 999, 3) }, { "c", "b", "a" }, {} },
        { "unknown with unread change is added", { subject("z", 50, 4, 1) }, { "c", "b", "a", "z" }, {} },
        { "known with status 0 stays", { subject("a", 999, 0, 0, "no") }, { "c", "b", "a" }, { { "a", "t-a" } } },
        { "known with status 5 stays", { subject("a", 999, 5, 0, "no") }, { "c", "b", "a" }, { { "a", "t-a" } } },
        { "likes head the list", { { { "id", "p" }, { "objectType", "302" }, { "status", "1" } } },
            { "p", "c", "b", "a" }, {} },
        { "same id twice: the second updates the first", { subject("n", 10, 1), subject("n", 500, 2, 0, "n2") },
            { "n", "c", "b", "a" }, { { "n", "n2" } } },
        { "same id twice: created then deleted", { subject("n", 10, 1), subject("n", 10, 3) }, { "c", "b", "a" }, {} },
        { "same id twice: deleted then updated", { subject("a", 100, 3), subject("a", 150, 2, 0, "back") },
            { "c", "b", "a" }, { { "a", "back" } } },
        { "no id is no subject", { { { "status", "1" }, { "title", "x" } } }, { "c", "b", "a" }, {} },
    };
    for (const auto& c : cases) {
        // Seeding again in each round keeps one case's changes out of the next.
        seed(start);
        syncWith(c.changes);
        auto memory = store.getAllLocalNotifyCenterItems();
        EXPECT_EQ(idsOf(memory), c.expected) << c.name;
        expectMemoryAndTableAgree(c.name);
        for (const auto& [id, title] : c.titles) {
            auto stored = store.notifyCenterItemWithID(id);
            // A missing item comes back as null, so this must stop the test before the title is
            // read.
            ASSERT_TRUE(stored) << c.name;
            EXPECT_EQ(stored->title(), title) << c.name;
        }
    }
}

TEST_F(NotifyCenterStoreTest, AFailedSyncChangesNothingButStillSaysItEnded)
{
    syncWith({ subject("a", 100, 1, 1) }, "7");
    // Covers failure at different levels: an HTTP error whose body claims success, a refusal
    // inside a successful reply, a lost connection, an unreadable body and no network.
    struct Case {
        const char* name;
        FakeRestReply reply;
        bool offline;
    } cases[] = {
        { "server error", FakeRestReply::json({ { "status", "0" } }, 500), false },
        { "refused by the service", FakeRestReply::json({ { "status", "1" }, { "message", "失败" } }), false },
        { "connection dropped", FakeRestReply::drop(), false },
        { "not JSON", FakeRestReply::text("<html>"), false },
        { "offline", FakeRestReply::json({ { "status", "0" } }), true },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/subject/chats/sync", c.reply);
        platform::Reachability::shared().setOverride(
            c.offline ? platform::NetworkStatus::NotReachable : platform::NetworkStatus::ReachableViaWiFi);
        // Returning from here already proves that the end was announced, because sync() waits for
        // the notification.
        sync();
        // A flag left set would block the next pull, since a second sync is refused while one is
        // running.
        EXPECT_FALSE(store.isPullingAllNotifyItems()) << c.name;
        EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), std::vector<std::string>{ "a" }) << c.name;
        EXPECT_EQ(store.getAllLocalNotifyCenterItems()[0]->unread(), 1u) << c.name;
        EXPECT_EQ(storedVersion(), "7") << c.name;
        expectMemoryAndTableAgree(c.name);
    }
}

TEST_F(NotifyCenterStoreTest, VersionMovesOnlyWithTheRowsWritten)
{
    syncWith({ subject("a", 100, 1) }, "3");
    syncWith({ subject("b", 200, 1) }, "");
    EXPECT_EQ(storedVersion(), "3") << "a reply without a version keeps the stored one";

    // Rows that cannot be written leave the version where it was, so that the
    // next sync brings those changes again.
    store.inDatabase(LocalCache::Database::Notify, [](SqlDatabase& db) { db.execute("DROP TABLE notifyCenter"); });
    // With the table gone, item c cannot be written, so the 4 in this reply must not be stored.
    // Storing it would make the server skip c next time.
    syncWith({ subject("c", 300, 1) }, "4");
    EXPECT_EQ(storedVersion(), "3");

    // Recreates the missing table, after which the same reply is asked for from version 3 again
    // and c arrives.
    store.inDatabase(LocalCache::Database::Notify, [](SqlDatabase& db) {
        LocalCache::checkTablesWithDB(db, LocalCache::tablesOf(LocalCache::Database::Notify));
    });
    syncWith({ subject("c", 300, 1) }, "4");
    EXPECT_EQ(service.lastRequest()->queryValue("version"), "3");
    EXPECT_EQ(storedVersion(), "4");
    EXPECT_TRUE(store.notifyCenterItemWithID("c"));
}

TEST_F(NotifyCenterStoreTest, OneSyncAtATimeAndNoneBeforeTheLoad)
{
    const auto before = requestsTo("/api/subject/chats/sync").size();
    Gate gate;
    // Holds the first sync open so that the pulls below really overlap it. The waiter is copied
    // into the handler, which may still be running when the test ends.
    service.on("GET", "/api/subject/chats/sync", [wait = gate.waiter()](const FakeRestRequest&) {
        wait();
        return FakeRestReply::json({ { "status", "0" }, { "data", { { "changes", Json::array() } } } });
    });
    const int loads = didLoad;
    store.pullAllNotifyCenterItems();
    store.pullUnreadNotifyCenterItems();
    store.pullAllNotifyCenterItems();
    // Waits until the first sync has reached the service. The marker sent next would follow any
    // second sync, so the count after it is final.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/subject/chats/sync").size() > before; }));
    fence();
    gate.open();
    ASSERT_TRUE(runUntil([&] { return didLoad > loads; }));
    EXPECT_EQ(requestsTo("/api/subject/chats/sync").size(), before + 1);

    // Closing unloads the list, and a pull then neither sets the pulling flag nor sends anything.
    store.closeDB();
    store.pullAllNotifyCenterItems();
    EXPECT_FALSE(store.isPullingAllNotifyItems()) << "nothing loaded: nothing to sync into";
    fence();
    EXPECT_EQ(requestsTo("/api/subject/chats/sync").size(), before + 1);
}

TEST_F(NotifyCenterStoreTest, AReplyThatArrivesAfterTheStoreClosedIsDropped)
{
    Gate gate;
    service.on("GET", "/api/subject/chats/sync", [wait = gate.waiter()](const FakeRestRequest&) {
        wait();
        return FakeRestReply::json({ { "status", "0" },
            { "data", { { "changes", Json::array({ subject("a", 100, 1, 1) }) }, { "version", "5" } } } });
    });
    const auto sent = service.requestCount();
    const int loads = didLoad;
    store.pullAllNotifyCenterItems();
    // The request must have reached the service before the store closes; otherwise this would test
    // a sync that was not sent instead of a late reply.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() > sent; }));
    store.closeDB();
    gate.open();
    // The end is announced even for a dropped reply, which tells the test that the reply has been
    // handled.
    ASSERT_TRUE(runUntil([&] { return didLoad > loads; }));
    EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty());

    // Replaces the gated reply, which would otherwise bring item a in through the new sync and
    // hide whether the old one had been stored.
    serveSync(Json::array(), "");
    open();
    EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty());
    // Version 0 shows that the late reply's 5 was dropped along with its item.
    EXPECT_EQ(service.lastRequest()->queryValue("version"), "0");
}

TEST_F(NotifyCenterStoreTest, ItemsSurviveCloseAndReopen)
{
    syncWith({ subject("a", 100, 1, 2), subject("b", 300, 2), { { "id", "p" }, { "objectType", "302" }, { "status", "1" } } },
        "9");
    // Compared after reopening, so that each item's stored content is checked and not just the
    // ids. Item p has no time, so its place at the head must be worked out again from its type.
    const auto before = byId(store.getAllLocalNotifyCenterItems());

    store.closeDB();
    EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty());
    EXPECT_FALSE(store.isNotifyCenterItemsLoadedFromDB());
    EXPECT_TRUE(store.queryAllNotifyCenterItems().empty()) << "closed: nothing to read";
    EXPECT_FALSE(store.notifyCenterItemWithID("a"));

    open();
    EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), (std::vector<std::string>{ "p", "b", "a" }));
    EXPECT_EQ(byId(store.getAllLocalNotifyCenterItems()), before);
    EXPECT_EQ(service.lastRequest()->queryValue("version"), "9");
}

TEST_F(NotifyCenterStoreTest, MarkingOneReadAsksTheServerFirst)
{
    seed({ subject("a", 100, 1, 3), subject("b", 200, 1, 0) });
    // This is the store's own shared item and not a copy, so its unread count falls when the store
    // handles the answer.
    auto a = store.getLocalNotifyCenterItemsWithIDs({ "a" }).at(0);

    store.clearNotifyCenterItemUnread("a");
    ASSERT_TRUE(runUntil([&] { return a->unread() == 0; }));
    auto sent = requestsTo("/api/subject/chats/");
    ASSERT_EQ(sent.size(), 2u);  // the load's sync and this
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].path, "/api/subject/chats/a");
    // The version sent is the item's own, here "v-a", and not the version of the last sync.
    EXPECT_EQ(sent[1].json().value(), Json({ { "id", "a" }, { "status", "4" }, { "version", "v-a" } }));
    EXPECT_EQ(store.notifyCenterItemWithID("a")->unread(), 0u);

    // Read, unknown or empty: nothing is sent.
    for (const char* id : { "a", "b", "zz", "" })
        store.clearNotifyCenterItemUnread(id);
    // By now a is read, b had nothing unread, zz is unknown and the last id is empty; the marker
    // shows that none of them caused a request.
    fence();
    EXPECT_EQ(requestsTo("/api/subject/chats/").size(), 2u);
}

TEST_F(NotifyCenterStoreTest, MarkingSeveralOrAllReadChangesOnlyListedItems)
{
    seed({ subject("a", 100, 1, 3), subject("b", 200, 1, 4), subject("c", 300, 1, 0) });
    // One listed id is enough for the request to go out, and it then carries the ids as given, the
    // unknown zz included.
    store.clearNotifyCenterItemsUnread({ "a", "zz" });
    ASSERT_TRUE(runUntil([&] { return store.notifyCenterItemWithID("a")->unread() == 0; }));
    auto batch = service.lastRequest().value();
    EXPECT_EQ(batch.path, "/api/subject/chats/batch");
    EXPECT_EQ(batch.json().value(), Json({ { "idList", { "a", "zz" } }, { "status", "4" } }));
    EXPECT_EQ(store.getLocalNotifyCenterItemsWithIDs({ "b" }).at(0)->unread(), 4u);

    const auto count = service.requestCount();
    // Neither an unknown id alone nor an empty list gives a reason to ask the server.
    store.clearNotifyCenterItemsUnread({ "zz" });
    store.clearNotifyCenterItemsUnread({});
    fence();
    EXPECT_EQ(service.requestCount(), count + 1) << "only the fence";

    store.clearAllNotifyItemsUnread();
    ASSERT_TRUE(runUntil([&] { return store.notifyCenterItemWithID("b")->unread() == 0; }));
    EXPECT_EQ(service.lastRequest()->path, "/api/subject/chats/markallread");
    for (const auto& item : store.getAllLocalNotifyCenterItems())
        EXPECT_EQ(item->unread(), 0u) << item->notifyId();
    expectMemoryAndTableAgree("all read");

    // With nothing unread the request still goes out.
    store.clearAllNotifyItemsUnread();
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/subject/chats/markallread").size() == 2; }));
}

TEST_F(NotifyCenterStoreTest, AFailedReadRequestChangesNothing)
{
    seed({ subject("a", 100, 1, 3), subject("b", 200, 1, 4) });
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    store.clearNotifyCenterItemUnread("a");
    store.clearNotifyCenterItemsUnread({ "a", "b" });
    store.clearAllNotifyItemsUnread();
    // The offline answers were queued on the main loop before this marker.
    bool answered = false;
    // The main loop runs posted work in order, so once this marker has run the three failures have
    // been delivered and the checks below are not made too early.
    platform::RunLoop::main().post([&] { answered = true; });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    for (const auto* id : { "a", "b" }) {
        EXPECT_NE(store.getLocalNotifyCenterItemsWithIDs({ id }).at(0)->unread(), 0u) << id;
        EXPECT_NE(store.notifyCenterItemWithID(id)->unread(), 0u) << id;
    }
}

TEST_F(NotifyCenterStoreTest, AnItemDeletedWhileItsReadRequestIsOutStaysDeleted)
{
    seed({ subject("a", 100, 1, 3) });
    auto a = store.getAllLocalNotifyCenterItems().at(0);
    Gate gate;
    service.on("PUT", "/api/subject/chats/a", [wait = gate.waiter()](const FakeRestRequest& request) {
        // Marking read and deleting use the same path and differ in the status sent. Only the read
        // request (4) is held; the delete (3) must be answered while the other waits.
        if (request.json().value_or(Json())["status"] == "4")
            wait();
        return FakeRestReply::json({ { "status", "0" } });
    });
    store.clearNotifyCenterItemUnread("a");
    // The load's sync was the first request, so a count above one means the read request has
    // arrived.
    ASSERT_TRUE(runUntil([&] { return service.requestCount() > 1; }));
    store.deleteNotifyCenterItemById("a");
    gate.open();
    // The pointer keeps the removed item alive. Its count reaching zero shows that the late answer
    // was handled, so the checks below can tell whether that answer brought the row back.
    ASSERT_TRUE(runUntil([&] { return a->unread() == 0; }));
    EXPECT_FALSE(store.notifyCenterItemWithID("a"));
    EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty());
}

TEST_F(NotifyCenterStoreTest, DeletingOneTellsTheServerWithoutWaiting)
{
    seed({ subject("a", 100, 1, 3), subject("b", 200, 1) });
    // Makes the server refuse, to show that the local delete neither waits for the answer nor
    // depends on it.
    service.on("PUT", "/api/subject/chats/*", FakeRestReply::json({ { "status", "1" } }, 500));
    store.deleteNotifyCenterItemById("a");
    // Checked without waiting: the item has left the list and the table before the call returns.
    EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), std::vector<std::string>{ "b" });
    EXPECT_FALSE(store.notifyCenterItemWithID("a"));
    ASSERT_TRUE(runUntil([&] { return !requestsTo("/api/subject/chats/a").empty(); }));
    auto sent = requestsTo("/api/subject/chats/a").at(0);
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.json().value(), Json({ { "id", "a" }, { "status", "3" } }));

    const auto count = service.requestCount();
    store.deleteNotifyCenterItemById("zz");
    fence();
    EXPECT_EQ(service.requestCount(), count + 1) << "only the fence";
    EXPECT_FALSE(store.notifyCenterItemWithID("a")) << "the failed answer undoes nothing";
}

TEST_F(NotifyCenterStoreTest, LocalDeletesAndClearingTheReadOnes)
{
    const Subjects start = { subject("a", 100, 1, 0), subject("b", 200, 1, 2), subject("c", 300, 1, 0),
        subject("d", 400, 1, 1) };
    seed(start);
    store.deleteNotifyCenterItems({ "a", "d", "zz" });
    EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), (std::vector<std::string>{ "c", "b" }));
    expectMemoryAndTableAgree("some deleted");

    seed(start);
    // Removes a and c, which have nothing unread, and keeps d (400) and b (200). Unlike the other
    // calls in this test, it also tells the server.
    store.deleteAllReadedNotifyItems();
    EXPECT_EQ(idsOf(store.getAllLocalNotifyCenterItems()), (std::vector<std::string>{ "d", "b" }));
    expectMemoryAndTableAgree("read ones cleared");
    ASSERT_TRUE(runUntil([&] { return !requestsTo("/api/subject/chats/clearallread").empty(); }));
    EXPECT_EQ(requestsTo("/api/subject/chats/clearallread").at(0).method, "PUT");

    // Counted after the clearallread request has been seen, so that it cannot arrive late and
    // spoil the comparison.
    const auto count = service.requestCount();
    seed(start);
    store.deleteAllNotifyCenterItems();
    EXPECT_TRUE(store.getAllLocalNotifyCenterItems().empty());
    EXPECT_TRUE(store.queryAllNotifyCenterItems().empty());
    fence();
    EXPECT_EQ(service.requestCount(), count + 1) << "local deletes send nothing";
}

TEST_F(NotifyCenterStoreTest, LookupByIdsGivesNewestFirst)
{
    seed({ subject("a", 100, 1), subject("b", 300, 1), subject("c", 200, 1) });
    // The order comes from the times (b 300, a 100) and not from the order asked; the unknown id
    // is left out.
    EXPECT_EQ(idsOf(store.getLocalNotifyCenterItemsWithIDs({ "a", "zz", "b" })), (std::vector<std::string>{ "b", "a" }));
    EXPECT_TRUE(store.getLocalNotifyCenterItemsWithIDs({}).empty());
    // The snapshot shares the items but not the list.
    auto snapshot = store.getAllLocalNotifyCenterItems();
    store.deleteAllNotifyCenterItems();
    EXPECT_EQ(snapshot.size(), 3u);
}

TEST_F(NotifyCenterStoreTest, HostileIdsStayDataAndOnePathSegment)
{
    // The quote would end a string literal if the id were pasted into a statement, and the
    // slashes, dots and question mark would alter the path if it were sent unescaped.
    const std::string hostile = "x'); DELETE FROM notifyCenter; --/../y?z";
    syncWith({ subject(hostile, 100, 1, 1), subject("b", 50, 1, 0) });
    auto stored = store.notifyCenterItemWithID(hostile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->notifyId(), hostile);
    // Both rows are still there, so the DELETE inside the id was stored as text and not run.
    EXPECT_EQ(store.queryAllNotifyCenterItems().size(), 2u);

    store.clearNotifyCenterItemUnread(hostile);
    ASSERT_TRUE(runUntil([&] { return store.notifyCenterItemWithID(hostile)->unread() == 0; }));
    auto sent = service.lastRequest().value();
    EXPECT_EQ(sent.path, "/api/subject/chats/" + hostile) << "decoded by the service: it arrived as one segment";
    EXPECT_EQ(sent.json().value()["id"], hostile);
}

TEST_F(NotifyCenterStoreTest, ViewersHearOfEveryChange)
{
    auto viewer = std::make_shared<NotifyViewer>();
    store.registerMsgDelegate(viewer);
    syncWith({ subject("a", 100, 1, 1), subject("b", 200, 1) });
    ASSERT_TRUE(runUntil([&] { return viewer->received.size() == 1; }));
    ASSERT_TRUE(viewer->received[0].has_value());
    // The viewer gets the items in reply order, a then b, although the list itself holds b (200)
    // before a (100).
    EXPECT_EQ(idsOf(*viewer->received[0]), (std::vector<std::string>{ "a", "b" })) << "the items of the reply";
    EXPECT_EQ(viewer->changed, 1);

    store.clearNotifyCenterItemUnread("a");
    ASSERT_TRUE(runUntil([&] { return viewer->received.size() == 2; }));
    // A change made locally is announced without items, so a viewer has to read the list again.
    EXPECT_FALSE(viewer->received[1].has_value());

    store.deleteNotifyCenterItemById("b");
    ASSERT_TRUE(runUntil([&] { return viewer->received.size() == 3; }));
    EXPECT_EQ(viewer->changed, 3);

    // An empty change list tells nobody.
    store.mergeNotifyCenterItems(Json::array());
    // Had the empty merge been announced, it would have come fourth; the call awaited here belongs
    // to this delete, and it carries no items.
    store.deleteAllNotifyCenterItems();
    ASSERT_TRUE(runUntil([&] { return viewer->received.size() == 4; }));
    EXPECT_FALSE(viewer->received[3].has_value());
}

// Calls the table functions directly, without going through a sync or the list in memory.
TEST_F(NotifyCenterStoreTest, TableOperationsWorkOnTheirOwnAndNotWhileClosed)
{
    auto item = NotifyCenterItem::statusWithJsonDictionary(subject("a", 100, 1, 2));
    store.insertNotifyCenterItem(item);
    item->setTitle("again");
    // Item a is already stored, so it is replaced under its id: the query gives two rows and a has
    // its new title.
    store.insertNotifyCenterItems({ item, NotifyCenterItem::statusWithJsonDictionary(subject("b", 200, 1, 0)) });
    EXPECT_EQ(idsOf(store.queryAllNotifyCenterItems()), (std::vector<std::string>{ "b", "a" }));
    EXPECT_EQ(store.notifyCenterItemWithID("a")->title(), "again");
    // isNotifyCenterItem takes an open handle, so it has to be called from inside a database turn.
    store.inDatabase(LocalCache::Database::Notify, [&](SqlDatabase& db) {
        EXPECT_TRUE(store.isNotifyCenterItem("a", db));
        EXPECT_FALSE(store.isNotifyCenterItem("zz", db));
    });
    // Deletes rows by their unread count: b has 0 and goes, a has 2 and stays.
    store.removeAllReadedNotifyCenterItems();
    EXPECT_EQ(idsOf(store.queryAllNotifyCenterItems()), std::vector<std::string>{ "a" });
    store.removeNotifyCenterItems({ "a", "" });
    EXPECT_TRUE(store.queryAllNotifyCenterItems().empty());

    // A row whose text is no item is skipped, not fatal.
    store.inDatabase(LocalCache::Database::Notify, [](SqlDatabase& db) {
        // The other columns are filled in properly and only the JSON text is broken, so it is the
        // parsing of that text that decides whether a row becomes an item.
        db.execute("INSERT INTO notifyCenter (notifyId,objectType,tmUpdated,unread,status,JSON) VALUES (?,?,?,?,?,?)",
            { "bad", "211", 1, 1, 1, "{not json" });
    });
    EXPECT_TRUE(store.queryAllNotifyCenterItems().empty());
    EXPECT_FALSE(store.notifyCenterItemWithID("bad"));

    store.closeDB();
    // With the database closed these calls do nothing and return normally, so callers need not
    // check first.
    store.insertNotifyCenterItem(item);
    store.removeAllNotifyCenterItems();
    EXPECT_TRUE(store.queryAllNotifyCenterItems().empty());
}

} // namespace
