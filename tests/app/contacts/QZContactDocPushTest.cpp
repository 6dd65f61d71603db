/*
 * Follows a contacts update push from the broker to the directory and checks that several pushes
 * close together cause a single synchronisation. Each push published by the peer goes through the
 * shell, a delayed timer collects them, and the reply registered in SetUp is merged into the
 * directory. Time is the fixture's clock, so the delay passes only when the test advances it.
 */
#include "app/shell/ShellTest.h"

#include "AppLifecycleHooks.h"
#include "ContactDocTest.h"
#include "contacts/ContactsScreens.h"
#include "contacts/QPAddressBookUser.h"

using testsupport::runUntil;

namespace {

// The directory as the application starts it, with the push channel through
// a real broker.
class QZContactDocPushTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before its parts are used.
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(store.openContactDB());
        registerContactsScreens();
        doc.hooks().isLoggedIn = [this] { return delegate->bIsLogined(); };
        // The reply is registered before the directory opens, so that any synchronisation finds
        // it.
        service.on("POST", contactdoctest::kSyncRoute,
            contactdoctest::syncReply(Json::array({ contactdoctest::userItem("1002", "李娜") }), "v1"));
        if (auto& open = AppLifecycleHooks::shared().openContactDoc)
            open();
        connect();
        peer = std::make_unique<BrokerPeer>(broker);
        ASSERT_TRUE(runUntil([&] { return peer->isConnected(); }));
    }
    void TearDown() override
    {
        peer.reset();
        // The directory is a singleton that outlives this fixture. A timer still waiting would
        // fire into the next test.
        platform::RunLoop::main().cancel(platform::timerKey(&doc, "__synchronizeContact"));
        if (auto& close = AppLifecycleHooks::shared().closeContactDoc)
            close();
        doc.waitForMerges();
        // The isLoggedIn hook captures this fixture and must be gone before it is destroyed.
        doc.hooks() = {};
        AppLifecycleHooks::shared() = AppLifecycleHooks();
        ShellTest::TearDown();
    }

    QZContactDoc& doc = QZContactDoc::instance();
    std::unique_ptr<BrokerPeer> peer;
};

TEST_F(QZContactDocPushTest, ContactsUpdatePushBringsOneSynchronisation)
{
    const std::string push = Json { { "action", "security/contacts/update" }, { "content", Json::object() } }.dump();
    for (int i = 0; i < 3; ++i)
        peer->publish(shelltest::kMyTopic, push);
    ASSERT_TRUE(runUntil([&] {
        return platform::RunLoop::main().isScheduled(platform::timerKey(&doc, "__synchronizeContact"));
    }));
    // The three pushes arrive within the delay of one another.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/profile") >= 3; }));
    clock.advance(QZContactDoc::kSyncDelay);
    ASSERT_TRUE(runUntil([&] {
        doc.waitForMerges();
        return doc.getUserWithId("1002")->fullName() == "李娜" && !doc.bSyncing();
    }));
    // Leaves time for an unwanted second synchronisation to show up before the requests are
    // counted.
    clock.advance(5);
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/addressbook/sync"), 1u);
}

} // namespace
