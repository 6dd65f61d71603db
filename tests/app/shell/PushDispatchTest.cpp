/*
 * Sends push messages through the app delegate's dispatch and checks what they reach:
 * notifications, hooks, the chat store and HTTP requests. The fixture connects the client to a
 * test broker and records notifications in posted and hook calls in calls, so a test publishes,
 * waits and compares lists. Work passes from the MQTT queue to main, so results may be read only
 * after pushAll() or drainQueue(). Other tests call the delegate directly, to control the
 * connection, the queue or the application state themselves.
 */
#include "app/shell/ShellTest.h"

#include "PushDispatchTable.h"
#include "SDK/NetClient/StoredValues.h"
#include "chat/Thread.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <future>

using namespace shelltest;
using testsupport::runUntil;

namespace {

// Everything the dispatch can reach, recorded as lines on main.
class PushDispatchTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fatal assertion in the base only leaves the base's function, so without this check the
        // setup would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(store.openNotifyCenterDB());
        // Opening the database only starts the loading of the items, so the setup waits until they
        // are there.
        ASSERT_TRUE(runUntil([&] { return store.isNotifyCenterItemsLoadedFromDB(); }));
        // The fixture itself is the observer for all these names, so one removeObserver(this) in
        // TearDown detaches them together.
        for (const char* name : { KActivityUnreadDraftNotificationKey, kActivityBackLogNotificationKey,
                 kActivityBackLogRefreshKey, kReviewBackLogRefreshKey, kActivityUnreadCommentNotificationKey,
                 kActivityUnreadNotificationKey, kVchatReceivedSessionCreationNotification,
                 kVchatReceivedSessionInvitationNotification }) {
            platform::NotificationCenter::defaultCenter().addObserver(this, name,
                [this](const platform::Notification& n) { posted.emplace_back(n.name, n.userInfo); });
        }
        // Each hook leaves a line of its own form, so one list shows both which hook ran and with
        // what. Tab 2 switched on, for example, becomes "feature:2on".
        auto& hooks = PushHooks::shared();
        hooks.backIfChatDeleted = [this](const std::string& id) { calls.push_back("back:" + id); };
        hooks.setTabFeature = [this](int tab, bool on) { calls.push_back("feature:" + std::to_string(tab) + (on ? "on" : "off")); };
        hooks.synchronizeContact = [this] { calls.push_back("contacts"); };
        hooks.refreshCrmCustomerDict = [this] { calls.push_back("crm"); };
        hooks.getEventWithID = [this](const std::string& id) { calls.push_back("event:" + id); };
        ChatStoreHook::shared().onReceiveMsgACK = [this](const std::string& u, const std::string& i, const std::string& t) {
            calls.push_back("ack:" + u + "," + i + "," + t);
        };
        // Connecting comes after the observers and hooks, so nothing that the connection sets off
        // goes unrecorded.
        connect();
        peer = std::make_unique<BrokerPeer>(broker);
        ASSERT_TRUE(runUntil([&] { return peer->isConnected(); }));
        // Connecting starts one message sync. Waiting for its end keeps its work out of the test
        // that follows.
        ASSERT_TRUE(runUntil([&] { return requestsTo("/api/messages/sync") == 1 && store._nPullStatus() == 2; }));
    }
    void TearDown() override
    {
        // Observers go first, so that nothing posted during the teardown is written into this
        // fixture. The peer uses the broker and is dropped before the base takes its parts down.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        peer.reset();
        ShellTest::TearDown();
    }

    // Publishes the pushes, then one more whose notification shows that all
    // before it were handled.
    void pushAll(const std::vector<std::string>& payloads)
    {
        for (const auto& p : payloads)
            peer->publish(kMyTopic, p);
        // The marker carries a new number on each call, so the wait cannot be met by an earlier
        // one: the third pushAll waits for mark 3. This relies on pushes being handled in the
        // order of publishing.
        peer->push(kMyTopic, "approve/status/update", { { "mark", ++marks } });
        ASSERT_TRUE(runUntil([&] {
            return !posted.empty() && posted.back().first == kReviewBackLogRefreshKey
                && posted.back().second["content"].value("mark", 0) == marks;
        }));
        // Drops the marker's own notification, leaving in posted only what the caller's pushes
        // caused.
        posted.pop_back();
        drainQueue();
    }
    void drainQueue()
    {
        bool drained = false;
        // Passes through the MQTT queue and then through main. When the flag turns, jobs that were
        // waiting ahead of it in either place have run.
        delegate->mqttQueue()->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
        ASSERT_TRUE(runUntil([&] { return drained; }));
    }
    // Builds the raw text of a push with its action and content. Malformed contents can be wrapped
    // this way too.
    static std::string push(const std::string& action, const Json& content)
    {
        return Json { { "action", action }, { "content", content } }.dump();
    }
    // Keeps the order of arrival and any duplicates, so comparing with a list also checks that
    // nothing extra was posted.
    std::vector<std::string> postedNames() const
    {
        std::vector<std::string> names;
        for (const auto& p : posted)
            names.push_back(p.first);
        return names;
    }
    // Leaves marks alone on purpose: the marker numbers have to stay unique for the whole test.
    void forget()
    {
        posted.clear();
        calls.clear();
    }

    std::unique_ptr<BrokerPeer> peer;
    std::vector<std::pair<std::string, Json>> posted;
    std::vector<std::string> calls;
    int marks = 0;
};

TEST_F(PushDispatchTest, EachActionReachesItsOwner)
{
    // An empty list means that nothing of that kind may happen. The last two rows expect no
    // effect: one action is unknown, the other differs from "feed/unread" only in its capital
    // letter, so names are matched exactly.
    struct Case {
        std::string action;
        Json content;
        std::vector<std::string> notifications;
        std::vector<std::string> calls;
        std::vector<std::pair<std::string, std::string>> stored;
    } cases[] = {
        { "tasks/todo/status/update", Json::object(), { kActivityBackLogRefreshKey }, {}, {} },
        { "draft/unread", 3, { KActivityUnreadDraftNotificationKey }, {}, { { kUnreadDraftCountKey, "3" } } },
        { "tasks/remind", { { "content", 5 } }, { kActivityBackLogNotificationKey }, {}, { { kTaskBacklogKey, "5" } } },
        { "comments/unread", "7", { kActivityUnreadCommentNotificationKey }, { "feature:2on" },
            { { kUnreadCommentCountKey, "7" } } },
        { "feed/unread", Json::object(), { kActivityUnreadNotificationKey }, { "feature:2on" }, {} },
        { "CRM/customerDictChange", Json::object(), {}, { "crm" }, {} },
        { "schedule/update", { { "content", "e42" } }, {}, { "event:e42" }, {} },
        { "vchat/created", { { "sessionInfo", "s1" } }, { kVchatReceivedSessionCreationNotification }, {}, {} },
        { "vchat/invited", { { "sessionInfo", "s2" } }, { kVchatReceivedSessionInvitationNotification }, {}, {} },
        { "messages/ack", { { "uuid", "u1" }, { "id", "s1" }, { "createdAt", 1772452800000 } }, {},
            { "ack:u1,s1,1772452800000" }, {} },
        { "security/contacts/update", Json::object(), {}, { "contacts" }, {} },
        { "tasks/unknown", Json::object(), {}, {}, {} },
        { "Feed/unread", Json::object(), {}, {}, {} },
    };
    for (const auto& c : cases) {
        forget();
        pushAll({ push(c.action, c.content) });
        EXPECT_EQ(postedNames(), c.notifications) << c.action;
        EXPECT_EQ(calls, c.calls) << c.action;
        // Counts are stored as text whatever their form in the push: the number 3 becomes "3", the
        // string "7" stays "7", and tasks/remind takes its 5 from the inner content field.
        for (const auto& [key, value] : c.stored)
            EXPECT_EQ(cachedValue(key), value) << c.action;
        // Without a notification there is no posted[0] to look at.
        if (c.notifications.empty())
            continue;
        // The call notices carry the content, the others the whole message.
        const bool call = c.action.rfind("vchat/", 0) == 0;
        // For "vchat/created" the observer gets just the sessionInfo object, while "draft/unread"
        // delivers both action and content.
        EXPECT_EQ(posted[0].second, call ? c.content : Json({ { "action", c.action }, { "content", c.content } }))
            << c.action;
    }
    EXPECT_TRUE(runUntil([&] { return requestsTo("/api/profile") == 1; })) << "the contacts notice refreshes the user";

    for (const char* action : { "subject/chats/update", "notifications/subjects" }) {
        // Both actions lead to the same request, so each is measured against the count before it.
        const auto before = requestsTo("/api/subject/chats/sync");
        pushAll({ push(action, Json::object()) });
        EXPECT_TRUE(runUntil([&] { return requestsTo("/api/subject/chats/sync") == before + 1; })) << action;
        // Lets the running pull finish before the next action asks for one, so the two do not
        // overlap. The result is not asserted.
        runUntil([&] { return !store.isPullingAllNotifyItems(); });
    }
}

TEST_F(PushDispatchTest, MalformedPushesAreDroppedWholeAndLoggedWithoutTheirContent)
{
    // Has to exist before the pushes, since it is what collects their log lines.
    platform::Log::Capture log;
    const Json secret = { { "text", "机密工资单" } };
    // The payloads are wrong in different ways: an object or a negative number where a count
    // belongs, an ack without createdAt, an empty id, a null content, and one push with no content
    // at all. The marker arriving after them also shows that a bad push does not stop the
    // dispatch.
    pushAll({
        push("draft/unread", secret),
        push("draft/unread", -2),
        push("tasks/remind", Json::object()),
        push("tasks/remind", { { "content", { { "n", 5 } } } }),
        push("comments/unread", "七"),
        push("schedule/update", { { "content", 12 } }),
        push("schedule/update", { { "content", "" } }),
        push("vchat/invited", "机密工资单"),
        push("messages/ack", { { "uuid", "u1" }, { "id", "s1" } }),
        push("messages/ack", { { "uuid", "u1" }, { "id", secret }, { "createdAt", "1" } }),
        push("messages/add", "机密工资单"),
        push("messages/add", secret),
        push("chats/delete", secret),
        push("chats/delete", { { "targetId", "" } }),
        push("chats/add", Json::array({ secret })),
        push("chats/update", nullptr),
        R"({"action":"chats/add"})",
    });
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(calls.empty());
    // Not even a zero may be stored: a dropped push has to leave the key absent.
    for (const char* key : { kUnreadDraftCountKey, kTaskBacklogKey, kUnreadCommentCountKey })
        EXPECT_FALSE(cachedValue(key).has_value()) << key;
    EXPECT_EQ(requestsTo("/api/profile"), 0u) << "a broken delete refreshes nothing";
    EXPECT_TRUE(store.queryMsgLists().empty());

    const auto text = log.text();
    // Looks for at least one line per action, not one per push, because several actions were sent
    // more than once.
    for (const char* action : { "draft/unread dropped", "tasks/remind dropped", "comments/unread dropped",
             "schedule/update dropped", "vchat/invited dropped", "messages/ack dropped", "messages/add dropped",
             "chats/delete dropped", "chats/add dropped", "chats/update dropped" })
        EXPECT_NE(text.find(action), std::string::npos) << action;
    // Searches for just the first two characters of the private text, so a shortened quotation
    // would be found as well.
    EXPECT_EQ(text.find("机密"), std::string::npos) << text;
}

TEST_F(PushDispatchTest, ChatPushesReachTheStoreOnTheMqttQueue)
{
    const Json group = { { "targetId", "g1" }, { "targetType", "1" }, { "fullname", "项目组" }, { "unread", "0" },
        { "status", "0" }, { "createdAt", "1772442000000" } };
    // Answers the history request that a newly listed group sets off, with an empty page.
    service.on("GET", "/api/chats/g1/messages/history",
        testsupport::FakeRestReply::json({ { "status", "0" }, { "data", Json::array() } }));

    // A message pushed twice is stored once.
    const Json message = chatMessage("p1", "6F9619FF-0000-0000-0000-000000000001", "g1", "2001", kNoon);
    // Both copies carry the same ids, which is how the second can be recognised as a repeat.
    pushAll({ push("messages/add", message), push("messages/add", message) });
    EXPECT_EQ(store.queryMessage("g1", 10).size(), 1u);

    // An update of a conversation not listed does not add it.
    pushAll({ push("chats/update", group) });
    // pushAll() has drained the queue, so the absence is a result and not just a change still
    // waiting.
    EXPECT_FALSE(store.isMsgListItemExist("g1"));

    // A new group conversation is listed and its history asked for.
    pushAll({ push("chats/add", group) });
    EXPECT_TRUE(store.isMsgListItemExist("g1"));
    // Listing is finished when pushAll() returns, but the history request runs on its own and
    // needs a wait.
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/chats/g1/messages/history") == 1; }));
    EXPECT_EQ(service.requests().back().queryValue("limit"), "100");
    EXPECT_EQ(service.requests().back().queryValue("endMessageId"), "0");

    // Now it is known, an update changes it.
    Json renamed = group;
    renamed["fullname"] = "新项目组";
    pushAll({ push("chats/update", renamed) });
    EXPECT_EQ(store._getThreadSafelyWithChatId("g1")->title(), "新项目组");

    // A delete closes the chat room on it and takes it off the list.
    pushAll({ push("chats/delete", group) });
    EXPECT_FALSE(store.isMsgListItemExist("g1"));
    // Nothing was forgotten since the test began, so this also shows that the adds and updates
    // before called no hook.
    EXPECT_EQ(calls, std::vector<std::string> { "back:g1" });
}

TEST_F(PushDispatchTest, ConversationChangesQueuedBeforeAnOrganisationSwitchStayWithTheirAccount)
{
    const Json group = { { "targetId", "g7" }, { "targetType", "2" }, { "fullname", "旧公司" }, { "status", "0" } };
    // Holds up the MQTT queue: the first job waits for the promise, so whatever is queued behind
    // it stays there until set_value().
    std::promise<void> gate;
    // The shared future can be copied along with the lambda; a plain one could only be moved.
    delegate->mqttQueue()->async([wait = gate.get_future().share()] { wait.wait(); });
    // Queued while the old organisation is still current, which is the account this change belongs
    // to.
    delegate->processChatMsg("add", Json { { "action", "chats/add" }, { "content", group } });

    // The whole switch happens while the queue is held, so the waiting change meets the new
    // organisation's databases when it runs.
    store.closeDB();
    QZUser::currentUser().setOrganizationId(std::string("2003"));
    ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
    gate.set_value();
    drainQueue();
    // The late change has to be dropped, not written into the list of the new organisation.
    EXPECT_FALSE(store.isMsgListItemExist("g7"));

    // The same message sent again after the switch is accepted. This proves that the first was
    // refused for its account and not for its content.
    delegate->processChatMsg("add", Json { { "action", "chats/add" }, { "content", group } });
    drainQueue();
    EXPECT_TRUE(store.isMsgListItemExist("g7"));
}

TEST_F(PushDispatchTest, PushesCountOnlyWhileConnected)
{
    // Sets the state by hand and calls the handler directly. The same push is then given in both
    // states, so only the status can explain the difference.
    client().setNMqttStatus(MosquittoClient::kConnecting);
    delegate->didReceiveMessage(Json::parse(push("feed/unread", Json::object())), "feed", "unread");
    EXPECT_TRUE(posted.empty());
    client().setNMqttStatus(MosquittoClient::kConnected);
    delegate->didReceiveMessage(Json::parse(push("feed/unread", Json::object())), "feed", "unread");
    EXPECT_EQ(postedNames(), std::vector<std::string> { kActivityUnreadNotificationKey });
}

TEST_F(PushDispatchTest, OpenedRemoteNotificationsPostOnlyTheCallNotices)
{
    using State = OAAppDelegate::ApplicationState;
    // With the connection gone, a recorded notice can only come from the remote notification
    // itself, and call notices have to work without MQTT.
    delegate->mqtt_disconnect();
    ASSERT_TRUE(runUntil([&] { return client().isUnconnect(); }));
    const Json invite = { { "sessionInfo", "s1" } };
    // Just the first two rows post: a call action with an object as content, opened while the app
    // is not active. The others each break one condition, by state, by action, by a plain string
    // as content or by an array as payload.
    struct Case {
        State state;
        Json payload;
        std::vector<std::string> posted;
    } cases[] = {
        { State::Inactive, { { "action", "vchat/invited" }, { "content", invite } },
            { kVchatReceivedSessionInvitationNotification } },
        { State::Background, { { "action", "vchat/created" }, { "content", invite } },
            { kVchatReceivedSessionCreationNotification } },
        { State::Active, { { "action", "vchat/invited" }, { "content", invite } }, {} },
        { State::Inactive, { { "action", "feed/unread" }, { "content", invite } }, {} },
        { State::Inactive, { { "action", "vchat/invited" }, { "content", "s1" } }, {} },
        { State::Inactive, Json::array({ "vchat/invited" }), {} },
    };
    for (const auto& c : cases) {
        forget();
        delegate->applicationDidReceiveRemoteNotification(c.state, c.payload);
        EXPECT_EQ(postedNames(), c.posted) << c.payload.dump();
        if (!c.posted.empty()) {
            // The observer gets the inner content, without the action around it.
            EXPECT_EQ(posted[0].second, invite);
        }
    }
    forget();
    // This entry takes no application state, but the payload rules hold. The bare string in the
    // second call must add nothing, hence exactly one name.
    delegate->handleAPNSNotification({ { "action", "vchat/invited" }, { "content", invite } });
    delegate->handleAPNSNotification("vchat/invited");
    EXPECT_EQ(postedNames(), std::vector<std::string> { kVchatReceivedSessionInvitationNotification });
}

} // namespace
