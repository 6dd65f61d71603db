/*
 * Checks that a broker message on the calendar topic ends with the event in both the local store
 * and the in-memory database. SetUp installs the calendar hooks before it connects, then waits for
 * a second peer that plays the sender. The test readies the server's reply first, pushes a notice
 * that carries nothing but an event id, and polls with runUntil until the fetched event arrives.
 */
#include "app/shell/ShellTest.h"

#include "AppLifecycleHooks.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventInMemDB.h"
#include "work/calendar/OAEventManager.h"

using namespace shelltest;
using testsupport::runUntil;

namespace {

// The shell signed in and connected to a real broker, with the calendar's
// hooks filled as at start-up.
class OAEventPushTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        OAEventManager::installShellHooks();
        connect();
        peer = std::make_unique<BrokerPeer>(broker);
        ASSERT_TRUE(runUntil([&] { return peer->isConnected(); }));
    }
    void TearDown() override
    {
        peer.reset();
        OAEventManager::sharedInstance().reset();
        // The queue and the rebuild are drained before the store is emptied, so that work still
        // running cannot write events back into it.
        OAEventManager::sharedInstance().waitForSyncQueue();
        runUntil([] { return !OAEventInMemDB::sharedInstance().isRebuilding(); });
        store.removeAllEvents();
        // The hooks are shared by the whole process; a default-constructed set keeps the
        // calendar's hooks out of the next test.
        AppLifecycleHooks::shared() = AppLifecycleHooks();
        ShellTest::TearDown();
    }
    std::unique_ptr<BrokerPeer> peer;
};

TEST_F(OAEventPushTest, AChangeNoticeFetchesTheEventOnceAndKeepsIt)
{
    const double start = clock.now() + 86400;
    service.on("GET", "/api/schedule/*", testsupport::FakeRestReply::json({ { "status", "0" },
        { "data", { { "id", "e 9/1" }, { "content", "改过的会" }, { "startAt", static_cast<std::int64_t>(start * 1000) },
                      { "endAt", static_cast<std::int64_t>((start + 3600) * 1000) }, { "inviteStatus", 1 } } } }));
    peer->push(kMyTopic, "schedule/update", { { "content", "e 9/1" } });
    ASSERT_TRUE(runUntil([&] { return store.eventWithID("e 9/1") != nullptr; }));
    // Other requests are left out of the count, so a size of one means the notice led to a single
    // schedule fetch.
    std::vector<testsupport::FakeRestRequest> fetches;
    for (const auto& request : service.requests()) {
        if (request.path.rfind("/api/schedule", 0) == 0)
            fetches.push_back(request);
    }
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].method, "GET");
    // The id must stay one path segment: its space becomes %20 and its slash %2F.
    EXPECT_EQ(fetches[0].rawPath, "/api/schedule/e%209%2F1");
    EXPECT_EQ(store.eventWithID("e 9/1")->title(), std::optional<std::string>("改过的会"));
    ASSERT_TRUE(runUntil([&] { return OAEventInMemDB::sharedInstance().eventWithIdentifier("e 9/1") != nullptr; }));
}

} // namespace
