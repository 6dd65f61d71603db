/*
 * Runs the demo service in the test process beside an MQTT broker and drives it from two sides:
 * over HTTP with the app's client, models and store, and over MQTT with bare peers that stand for
 * users' phones. The fixture gives each test its own world, broker and service. Tests that use
 * relative paths sign in first, because the login reply brings the settings and the token; the
 * MQTT tests need no login but wait for their subscriptions before they publish. Answers arrive
 * asynchronously, so the tests poll with runUntil, and the process-wide hooks and user are cleared
 * in TearDown.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/devices/AudioFile.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "store/CachingTaskObj.h"
#include "store/LocalCache.h"
#include "store/LocalCacheNotifyCenter.h"
#include "support/Broker.h"
#include "demo/DemoTestAccount.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <atomic>

using demotest::kDemoLogin;
using demotest::kDemoPassword;
using testsupport::runUntil;

namespace {

// What one apiRequest completion brought.
struct DemoReply {
    // Stays false when the wait ran out, which tells a missing answer from one that brought no
    // message.
    bool done = false;
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
};

// A user's phone on the broker, as the app's MQTT client would be: it
// listens on its topics and publishes. libmosquitto's own thread runs it.
class DemoPeer {
public:
    // Sets the callbacks before connecting and starts the network thread last, so that no event
    // can arrive before its handler is there. The subscriptions are made from the connect
    // callback, when the connection is known to be up.
    DemoPeer(int port, std::vector<std::string> topics)
        : topics_(std::move(topics))
    {
        mosquitto_lib_init();
        // A null id has the library make one up, which it allows only with a clean session (the
        // true). The last argument comes back to the callbacks as self, since C callbacks cannot
        // capture.
        client_ = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(client_, [](mosquitto* m, void* self, int) {
            for (const auto& t : static_cast<DemoPeer*>(self)->topics_)
                mosquitto_subscribe(m, nullptr, t.c_str(), 0);
        });
        // Topics are subscribed one by one, so each acknowledgement stands for one topic and the
        // count can be compared with topics_.size().
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            ++static_cast<DemoPeer*>(self)->subscribed_;
        });
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
            // The payload is not null-terminated; its length has to be given.
            std::string text(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen));
            // Runs on the library's thread while the test reads the list from its own, hence the
            // lock.
            static_cast<DemoPeer*>(self)->received_.withLock(
                [&](auto& list) { list.emplace_back(m->topic, Json::parse(text)); });
        });
        mosquitto_connect(client_, "127.0.0.1", port, 30);
        mosquitto_loop_start(client_);
    }
    // The order matters: without force, loop_stop waits for the network thread to end, which the
    // disconnect brings about. After it no callback can touch the members, and the client can be
    // destroyed.
    ~DemoPeer()
    {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
    }
    // Must hold before anything is published for this peer: messages sent without retain do not
    // reach a subscriber that comes later, and the test would wait for a push that was lost.
    bool ready()
    {
        return runUntil([&] { return subscribed_ == static_cast<int>(topics_.size()); });
    }
    void publish(const std::string& topic, const Json& payload) { publishText(topic, payload.dump()); }
    // Takes raw text so that a test can also send what is not JSON. Quality of service 0 and no
    // retain: nothing is repeated or kept for later subscribers.
    void publishText(const std::string& topic, const std::string& text)
    {
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(text.size()), text.data(), 0, false);
    }
    std::vector<std::pair<std::string, Json>> received() const { return received_.get(); }
    // Works on a copy of the list taken under its lock and keeps the order of arrival, so element
    // 0 is the first push on that topic.
    std::vector<Json> on(const std::string& topic) const
    {
        std::vector<Json> out;
        for (const auto& [t, payload] : received())
            if (t == topic)
                out.push_back(payload);
        return out;
    }

private:
    std::vector<std::string> topics_;
    mosquitto* client_ = nullptr;
    // Counted up on the library's thread and polled by ready() on the test's.
    std::atomic<int> subscribed_ = 0;
    platform::Guarded<std::vector<std::pair<std::string, Json>>> received_;
};

// Holds what a test needs on both sides. The broker is a member and so exists before SetUp, which
// passes its port to the service; the service is declared last and is therefore destroyed first,
// while the world, the broker and the console it uses are still there.
class DemoServiceTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        auto& hook = AppShellHook::shared();
        hook.accessTokenChanged = [](const std::string& token) { QZClient::instance().setAccessToken(token); };
        // Counts the logouts the client reports as forced by the server; a test that expects none
        // checks for 0.
        hook.logoutByServer = [this] { ++logouts; };
        std::string error;
        world = DemoWorld::load(QUORBEL_DEMO_WORLD, error);
        ASSERT_TRUE(world) << error;
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        DemoService::Options options;
        options.brokerPort = broker.port();
        // Console and log are both captured: tests compare the console text exactly and read the
        // log file back from the test home.
        options.console = &console;
        options.logPath = home.path() + "/demo-service.log";
        service = std::make_unique<DemoService>(*world, options);
        ASSERT_TRUE(service->start(error)) << error;
    }
    void TearDown() override
    {
        LocalCache::instance().closeDB();
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
        // This hook captures the fixture, so it must be gone before the fixture is.
        AppShellHook::shared().logoutByServer = nullptr;
    }

    // Waits for the completion and returns what it brought. The reply is shared with the callback,
    // so a completion that comes after the wait has run out still has a valid place to write to.
    // Errors are returned, not asserted, because several tests expect them.
    DemoReply call(const std::string& path, ApiRequestMethod method, const Json& params)
    {
        auto reply = std::make_shared<DemoReply>();
        apiRequest(path, method, params,
            [reply](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                *reply = { true, data, message, status };
            });
        runUntil([&] { return reply->done; });
        return *reply;
    }

    // The login screen's road: the reply's settings, then the user.
    DemoReply signIn(const std::string& password = kDemoPassword)
    {
        DemoReply reply = call(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", kDemoLogin }, { "password", password }, { "imei", "ABCDEF0123456789ABCDEF0" } });
        // A refused login leaves before anything is stored, so no settings or user of a failed
        // attempt remain.
        if (reply.message)
            return reply;
        QZUser::saveMySetting(reply.data["settings"]);
        auto user = QZUser::createWithData(reply.data);
        user->setPassword(password);
        user->save();
        return reply;
    }

    std::unique_ptr<DemoWorld> world;
    testsupport::Broker broker;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    int logouts = 0;
};

} // namespace

TEST_F(DemoServiceTest, SignInPointsTheAppAtTheServiceAndItsBroker)
{
    // The wrong password comes first, while no user is signed in, so isLogin() shows that the
    // refusal created none.
    const DemoReply refused = signIn("wrong");
    EXPECT_EQ(refused.message, "用户名或密码错误");
    EXPECT_FALSE(QZUser::isLogin());

    const DemoReply reply = signIn();
    ASSERT_FALSE(reply.message) << *reply.message;
    const auto& environment = ServerEnvironment::instance();
    // These values are read from the app's environment, not from the reply: they show that saving
    // the settings was enough to redirect the app.
    EXPECT_EQ(environment.API_BASE_URL(), service->baseUrl());
    EXPECT_EQ(environment.FILE_BASE_URL(), service->baseUrl() + "files/");
    EXPECT_EQ(environment.MQTT_SERVER(), "127.0.0.1");
    EXPECT_EQ(environment.MQTT_PORT(), broker.port());
    EXPECT_EQ(environment.msgTopic(), "messages/add");
    const QZUser& me = QZUser::currentUser();
    EXPECT_EQ(me.userId(), "1001");
    EXPECT_EQ(me.fullname(), "王小明");
    EXPECT_EQ(me.organizationId(), "2001");
    EXPECT_EQ(me.organizationName(), "青禾科技有限公司");
    // The demo user works in a second organisation too: the login screen
    // lets them choose.
    EXPECT_EQ(me.companyCount(), 2u);
    EXPECT_EQ(reply.data["status"], "1");
    EXPECT_NE(reply.data["type"], "13");

    // Signed in, the relative paths reach the service with the token.
    const DemoReply profile = call("profile", ApiRequestMethod::GET, nullptr);
    EXPECT_EQ(profile.data["id"], "1001");
    const DemoReply runas = call("profile/runas", ApiRequestMethod::POST, { { "id", "1001" }, { "imei", "X" } });
    EXPECT_EQ(runas.data["organization"]["id"], "2001");

    // The device registration names the broker the app already uses, so it
    // asks for no reconnection.
    const Json before = platform::UserDefaults::standard().objectForKey(kMySettingKey);
    const DemoReply config = call("config", ApiRequestMethod::POST, { { "appName", "morvaneOA" }, { "deviceId", "D1" } });
    ASSERT_FALSE(config.message);
    EXPECT_EQ(config.data["device"]["id"], "D1");
    QZUser::changeMqttSetting(config.data["mqtt"]);
    EXPECT_EQ(platform::UserDefaults::standard().objectForKey(kMySettingKey), before);
    EXPECT_EQ(config.data["version"]["forceUpdate"], "0");

    // What login success and the catch-up ask for answers in the envelope.
    for (const auto& [path, method] : std::vector<std::pair<std::string, ApiRequestMethod>> {
             { "notifications/unreadcount", ApiRequestMethod::GET }, { "skin", ApiRequestMethod::GET },
             { "statistics/actions", ApiRequestMethod::POST }, { "feedback", ApiRequestMethod::POST },
             { "profile/logout", ApiRequestMethod::GET } }) {
        const DemoReply r = call(path, method, Json::object());
        EXPECT_TRUE(r.done) << path;
        // An unanswered call has no status at all, so it cannot pass for the "0" of a success.
        EXPECT_EQ(r.status, "0") << path;
    }
    EXPECT_EQ(call("notifications/unreadcount", ApiRequestMethod::GET, nullptr).data["postUnread"], "0");
    EXPECT_EQ(logouts, 0);
    // The service writes a line here for a path it has no answer for, so an empty console means
    // that the requests above were served.
    EXPECT_EQ(console.str(), "");

    // Every request is logged, by path and user, never with its secrets.
    const std::string log = testsupport::readFileBytes(home.path() + "/demo-service.log");
    // The login is logged without a user, having come without a token; the profile request after
    // it carries the user's id.
    EXPECT_NE(log.find(" POST /profile/login 200\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" GET /profile 200 user 1001\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(kDemoPassword), std::string::npos);
    EXPECT_EQ(log.find(world->tokenFor("1001")), std::string::npos);
}

TEST_F(DemoServiceTest, TheStoresChatPullFillsTheChatListAndHistory)
{
    ASSERT_FALSE(signIn().message);
    auto& store = LocalCache::instance();
    // The stores are opened after the login and before the pull, which writes its chats and
    // messages into them.
    ASSERT_TRUE(store.openCommonDB() && store.openIMDB());

    int pulls = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, kDidPullChatsAndMsgs,
        [&](const platform::Notification&) { ++pulls; });
    store.__makeMsgClientHTTPRequest();
    // The notification alone is not enough: the store's own pull state has to be reached too
    // before its contents are read.
    ASSERT_TRUE(runUntil([&] { return pulls == 1 && store._nPullStatus() == 2; }));
    // The observer holds a reference to the local counter and is removed before that goes out of
    // scope.
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    std::map<std::string, std::pair<std::string, std::string>> listed;  // id → title, unread
    // One map serves both kinds of chat: groups are listed under their group id, one-to-one chats
    // under the other person's user id.
    for (const auto& thread : store.queryMsgLists())
        listed[thread->targetId()] = { thread->title(), thread->unread() };
    EXPECT_EQ(listed["4001"], (std::pair<std::string, std::string>("产品研发群", "2")));
    EXPECT_EQ(listed["4002"].first, "周五午餐小分队");
    EXPECT_EQ(listed["1002"], (std::pair<std::string, std::string>("李娜", "1")));
    EXPECT_EQ(listed["1005"].first, "陈静");
    // One conversation more than the four named above. Looking up a missing id would add an empty
    // entry to the map, so the contents are checked as well as the count.
    EXPECT_EQ(listed.size(), 5u);
    // The first pull asks for ten messages and gets the newest ten, each in
    // its conversation.
    EXPECT_EQ(store.queryMessage("1002", 20).size(), 2u);
    // A limit of 1 gives the latest message, whose id is then the point from which the history is
    // pulled backwards.
    auto newest = store.queryMessage("4001", 1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0]->getText(), "收到，明天上午我把回归测试跑一遍。");

    // A history page fills in the group's older messages.
    store.pullOlMessage("4001", newest[0]->statusId(), 20);
    // No completion is passed to the pull, so the wait polls the store until the group's four
    // messages are there.
    ASSERT_TRUE(runUntil([&] { return store.queryMessage("4001", 20).size() == 4; }));
}

// The design group's voice message is a real sound: fetched through the
// file cache as the chat room fetches it, it opens as MP3 of its length.
TEST_F(DemoServiceTest, TheSeededVoiceMessagePlaysAsAnMp3OfItsLength)
{
    ASSERT_FALSE(signIn().message);
    auto& store = LocalCache::instance();
    ASSERT_TRUE(store.openCommonDB() && store.openIMDB());
    std::shared_ptr<Status> voice;
    // Asks the world directly, without a request, and lets the app's model read the item. If no
    // item is a voice message the pointer stays null and the test stops below.
    for (const auto& item : world->history(QZUser::currentUser().userId(), "4003", "0", 20).value("items", Json::array()))
        if (item.value("contentType", std::string()) == "2")
            voice = Status::statusWithJsonDictionary(item);
    ASSERT_TRUE(voice);
    // Text that is empty or no number gives 0 here, which the next check turns into a failure.
    const std::int64_t length = std::strtoll(voice->getLength().c_str(), nullptr, 10);
    ASSERT_GT(length, 0) << "the message names its file's length";

    std::shared_ptr<CachingTaskObj> fetched;
    bool done = false;
    store.CacheFileWithUrl(voice->getResUrl(), length, [&](const std::shared_ptr<CachingTaskObj>& task) {
        fetched = task;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(fetched && fetched->isOK(true)) << voice->getResUrl();
    const std::string bytes = testsupport::readFileBytes(fetched->localPath());
    // Guards the two index accesses below.
    ASSERT_GE(bytes.size(), 2u);
    // MPEG-2.5 Layer III, as the app records it.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    // 0xE3 is 111 00 01 1 in bits: the last three sync bits, version 2.5, Layer III, no checksum.
    // Finding it at the second byte also means that no tag precedes the first frame.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xE3);
    std::unique_ptr<platform::AudioFile> sound;
    ASSERT_EQ(platform::AudioFile::open(fetched->localPath(), sound), platform::kAudioNoError);
    EXPECT_EQ(sound->dataFormat().sampleRate, 8000);
    // The sound comes in whole frames of 576 samples, 0.072 s each at 8000 Hz, so the duration is
    // not met exactly; 0.3 s allows about four frames.
    EXPECT_NEAR(sound->estimatedDuration(), voice->getDuration(), 0.3);
}

TEST_F(DemoServiceTest, DirectoryAndNotificationCentreRepliesReadAsTheAppReadsThem)
{
    ASSERT_FALSE(signIn().message);
    // Version "0" asks for the directory from the beginning; the version in the reply is used
    // further down to ask for later changes.
    const DemoReply directory = call("addressbook/sync", ApiRequestMethod::POST, { { "updatedAt", "0" } });
    ASSERT_FALSE(directory.message);
    std::vector<std::string> users, departments, groups;
    // The items come in one mixed list, told apart by their type, and are read by the app's own
    // classes, so the test covers what the app makes of the fields and not just the raw reply.
    for (const auto& item : directory.data["items"]) {
        const std::string type = item["type"];
        if (type == "1")
            users.push_back(QPAddressBookUser(item).fullName());
        else if (type == "3")
            departments.push_back(QZDepartment(item).fullName() + "<" + QZDepartment(item).parentId());
        else if (type == "4")
            groups.push_back(Thread::threadWithContactDictionary(item)->title());
    }
    // Names under many initials and a department three levels deep, for
    // the contact book's sections and department paths.
    EXPECT_EQ(users, (std::vector<std::string> { "王小明", "李娜", "张伟", "刘洋", "陈静", "赵磊", "安琪", "欧阳晨",
                         "Kevin", "孙悦", "周杰", "易阳", "沈悦" }));
    EXPECT_EQ(departments, (std::vector<std::string> { "研发部<2001", "市场部<2001", "行政部<2001", "移动开发组<3001",
                               "iOS小组<3004", "前端组<3001" }));
    EXPECT_EQ(groups, (std::vector<std::string> { "产品研发群", "周五午餐小分队", "设计评审群" }));
    for (const auto& item : directory.data["items"]) {
        if (item["type"] == "1") {
            EXPECT_TRUE(QPAddressBookUser(item).isActivated());
        }
    }
    // Asking with the version just received must bring nothing, or the app would load the same
    // entries at each synchronisation.
    const DemoReply again = call("addressbook/sync", ApiRequestMethod::POST, { { "updatedAt", directory.data["updatedAt"] } });
    EXPECT_TRUE(again.data["items"].empty());

    // The notification centre's synchronisation ends and keeps its version.
    auto& store = LocalCache::instance();
    ASSERT_TRUE(store.openCommonDB() && store.openNotifyCenterDB());
    int loaded = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, kDidLoadNotifyCenterItems,
        [&](const platform::Notification&) { ++loaded; });
    // More than one load may be announced, so the wait accepts one or more and does not insist on
    // an exact count.
    ASSERT_TRUE(runUntil([&] { return loaded >= 1; }));
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The version kept is the one the service reached, and asking again from
    // it brings no change.
    const DemoReply subjects = call("subject/chats/sync", ApiRequestMethod::GET, { { "version", "0" } });
    ASSERT_FALSE(subjects.message);
    EXPECT_FALSE(subjects.data["changes"].empty());
    // Compares what the store kept with what the service reports to a separate request from
    // version 0.
    EXPECT_EQ(store.getValueForKey(kNotifyCenterLastestVersionKey), subjects.data["version"].get<std::string>());
    const DemoReply after = call("subject/chats/sync", ApiRequestMethod::GET, { { "version", subjects.data["version"] } });
    EXPECT_TRUE(after.data["changes"].empty());
    EXPECT_FALSE(store.getLocalNotifyCenterItemsWithIDs({ "s1" }).empty());
    EXPECT_EQ(console.str(), "");
}

TEST_F(DemoServiceTest, UnservedPathsAndMissingTokensAnswerClearly)
{
    // Before signing in nothing but the login is served: a 401, which the
    // client takes for a logout by the server.
    bool answered = false;
    // Calls apiRequest directly, because the completion is not run for this reply: call() would
    // wait its full time for nothing. The logout hook is the sign that the reply has arrived.
    apiRequest(service->baseUrl() + "skin", ApiRequestMethod::GET, nullptr,
        [&](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) { answered = true; });
    ASSERT_TRUE(runUntil([&] { return logouts == 1; }));
    EXPECT_FALSE(answered);

    ASSERT_FALSE(signIn().message);
    // The second round shows that a repeated request gets the same refusal while the console,
    // compared below, has gained a single line.
    for (int i = 0; i < 2; ++i) {
        const DemoReply r = call("crm/customers/list", ApiRequestMethod::GET, { { "page", "1" } });
        EXPECT_EQ(r.message, "演示服务还不提供 GET crm/customers/list");
        EXPECT_EQ(r.status, "404");
    }
    // One console line per path, whatever the number of requests.
    EXPECT_EQ(console.str(), "quorbel-demo-service: no demo answer yet for GET /crm/customers/list\n");
    // A known path with another method is not served either.
    EXPECT_EQ(call("skin", ApiRequestMethod::DELETE, nullptr).status, "404");
    // Still the one logout from the start: a 404 is an ordinary error to the client and keeps the
    // user signed in.
    EXPECT_EQ(logouts, 1);
}

TEST_F(DemoServiceTest, AChatMessagePublishedByTheAppIsAcknowledgedAndPushedToTheOthers)
{
    DemoPeer me(broker.port(), { "u/1001" });
    DemoPeer colleague(broker.port(), { "u/1002" });
    DemoPeer outsider(broker.port(), { "u/1004" });
    ASSERT_TRUE(me.ready() && colleague.ready() && outsider.ready());
    // The count is taken as a baseline, so the test does not depend on how many messages the world
    // is loaded with.
    const std::size_t seeded = world->messageCount();

    // The message the chat room publishes (Status::updateJsonToSend).
    const Json content = { { "userid", "1001" }, { "targetId", "4001" }, { "targetType", "1" },
        { "content", R"({"text":"发布会材料已上传"})" }, { "contentType", "0" }, { "uuid", "UUID-1" },
        { "sourceId", "1001" }, { "sourceType", "2" }, { "tenantId", "2001" } };
    me.publish("messages/add", { { "action", "messages/add" }, { "content", content } });

    // Acknowledgement and push go to different peers and may arrive in either order, so both are
    // awaited.
    ASSERT_TRUE(runUntil([&] { return !me.on("u/1001").empty() && !colleague.on("u/1002").empty(); }));
    const Json ack = me.on("u/1001")[0];
    EXPECT_EQ(ack["action"], "messages/ack");
    // The uuid chosen by the sender comes back with the id given by the service, which lets the
    // app match its local message to the stored one.
    EXPECT_EQ(ack["content"]["uuid"], "UUID-1");
    EXPECT_FALSE(ack["content"]["id"].get<std::string>().empty());
    EXPECT_FALSE(ack["content"]["createdAt"].get<std::string>().empty());
    // The colleague's app reads it as a message of the group from 1001.
    const Json pushed = colleague.on("u/1002")[0];
    EXPECT_EQ(pushed["action"], "messages/add");
    auto msg = Status::statusWithJsonDictionary(pushed["content"]);
    ASSERT_TRUE(msg);
    // Sender and receiver must know the message by the same id.
    EXPECT_EQ(msg->statusId(), ack["content"]["id"]);
    EXPECT_EQ(msg->getText(), "发布会材料已上传");
    EXPECT_EQ(msg->sourceId(), "1001");
    EXPECT_EQ(msg->targetId(), "4001");
    EXPECT_TRUE(msg->isGroup());

    // A message to a group its sender is not in goes nowhere and is named.
    Json stranger = content;
    stranger["targetId"] = "4002";
    stranger["userid"] = "1002";
    stranger["uuid"] = "UUID-2";
    colleague.publish("messages/add", { { "action", "messages/add" }, { "content", stranger } });
    // A refusal sends nothing that could be awaited; the console line, the first of this test,
    // shows that the message has been handled.
    ASSERT_TRUE(runUntil([&] { return !console.str().empty(); }));
    EXPECT_NE(console.str().find("refused a chat message from \"1002\""), std::string::npos) << console.str();
    EXPECT_TRUE(outsider.received().empty());
    // Still just the push from before: the refused sender gets no acknowledgement on its topic
    // either.
    EXPECT_EQ(colleague.on("u/1002").size(), 1u);
    // The accepted message was added to the world, the refused one was not.
    EXPECT_EQ(world->messageCount(), seeded + 1);

    // Payloads that are no message object are dropped and named, each once.
    for (const std::string& text : { std::string("not json"), std::string(50000, '['), std::string("[1]") }) {
        // Remembering the length lets the search below start at the new text, so an earlier line
        // cannot satisfy it.
        const std::size_t before = console.str().size();
        colleague.publishText("messages/add", text);
        ASSERT_TRUE(runUntil([&] { return console.str().size() > before; }));
        EXPECT_NE(console.str().find("no JSON object", before), std::string::npos);
    }
    EXPECT_EQ(world->messageCount(), seeded + 1);
}

TEST_F(DemoServiceTest, BodiesThatAreNoJsonGetAClearRefusal)
{
    ASSERT_FALSE(signIn().message);
    // The app's client sends only JSON; the transport underneath it sends
    // anything, which shows what the service does with the rest.
    for (const std::string& body : { std::string("{\"syncReq\":"), std::string(100000, '['),
             std::string("{\"a\":\"\0\"}", 9) }) {
        platform::HttpRequest request;
        request.method = platform::HttpMethod::post;
        request.url = service->baseUrl() + "messages/sync";
        // The bare transport adds no token of its own. With a valid one in place, the refusal is
        // about the body and not about a missing login.
        request.setHeader("Authorization", "Bearer " + world->tokenFor("1001"));
        request.setHeader("Content-Type", "application/json");
        request.body = body;
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request),
            [&](const platform::HttpResponse& r) { response = r; });
        ASSERT_TRUE(runUntil([&] { return response.has_value(); }));
        // The refusal is given twice, as the HTTP status and as text in the reply's envelope,
        // where the app looks for status and message.
        EXPECT_EQ(response->statusCode, 400);
        const Json reply = response->json().value_or(Json());
        EXPECT_EQ(reply.value("status", ""), "400");
        EXPECT_EQ(reply.value("message", ""), "请求内容不是 JSON");
    }
}

namespace {

TEST_F(DemoServiceTest, ACallNoticeRingsTheOtherMembersOnly)
{
    DemoPeer me(broker.port(), { "u/1001" });
    DemoPeer lina(broker.port(), { "u/1002" });
    DemoPeer wei(broker.port(), { "u/1003" });
    ASSERT_TRUE(me.ready() && lina.ready() && wei.ready());
    const Json info = { { "sessionId", "4242" }, { "userIds", { "1002", "1001" } }, { "chatId", "1002" }, { "chatType", "2" },
        { "invitedById", "1001" }, { "sessionType", "1" }, { "action", "0" } };
    // Not a notice: no pushes.
    for (const Json& bad : { Json("text"), Json { { "action", "vchat/created" }, { "content", { { "targetIds", { "1002" } } } } },
             Json { { "action", "vchat/other" }, { "content", { { "sessionInfo", info }, { "targetIds", { "1002" } } } } } })
        me.publish("messages/vchat", bad);
    // The targets include the caller, 1001, who must be left out all the same.
    me.publish("messages/vchat", { { "action", "vchat/created" }, { "content", { { "sessionInfo", info }, { "targetIds", { "1002", "1001" } } } } });
    ASSERT_TRUE(runUntil([&] { return !lina.on("u/1002").empty(); }));
    // The session information is passed on unchanged, with the caller's id added as createdById.
    Json expected = info;
    expected["createdById"] = "1001";
    EXPECT_EQ(lina.on("u/1002"), std::vector<Json> { Json({ { "action", "vchat/created" }, { "content", expected } }) });
    // The condition is never met, so this is a plain wait of 0.3 s that gives unwanted pushes time
    // to arrive before their absence is checked.
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(me.on("u/1001").empty());
    EXPECT_TRUE(wei.received().empty());
}

// "给我打电话" in the one-to-one chat with a colleague who answers calls has
// that colleague call the writer back; other texts, colleagues who do not
// answer calls and groups ring nobody.
TEST_F(DemoServiceTest, AColleagueWhoAnswersCallsCallsBackWhenAskedInTheirChat)
{
    DemoPeer me(broker.port(), { "u/1001" });
    ASSERT_TRUE(me.ready());
    struct Case {
        const char* target;
        const char* type;
        const char* text;
    };
    // Each differs from the message that rings in one respect: the colleague, the wording, or the
    // kind of chat.
    const Case quiet[] = {
        { "1002", "2", "给我打电话" },  // 李娜 answers no calls of the demo
        { "1003", "2", "给我打个电话吧" },
        { "4001", "1", "给我打电话" },  // a group
    };
    int uuid = 0;
    auto write = [&](const Case& c) {
        const Json text = { { "text", c.text } };
        const Json content = { { "userid", "1001" }, { "targetId", c.target }, { "targetType", c.type }, { "content", text.dump() },
            { "contentType", "0" }, { "uuid", "CALL-ME-" + std::to_string(++uuid) }, { "sourceId", "1001" } };
        me.publish("messages/add", { { "action", "messages/add" }, { "content", content } });
    };
    // The quiet messages go first, so they have been sent by the time the call from the last one
    // is awaited.
    for (const auto& c : quiet)
        write(c);
    write({ "1003", "2", "给我打电话" });
    // Acknowledgements of the written messages arrive on the same topic, so the pushes are
    // filtered by action.
    auto calls = [&] {
        std::vector<Json> out;
        for (const auto& push : me.on("u/1001"))
            if (push.value("action", "") == "vchat/created")
                out.push_back(push["content"]);
        return out;
    };
    ASSERT_TRUE(runUntil([&] { return !calls().empty(); }));
    testsupport::runUntil([] { return false; }, 0.3);
    // One call for four messages: the three quiet ones caused none, even after the extra wait.
    ASSERT_EQ(calls().size(), 1u);
    const Json session = calls()[0];
    // The roles are turned round: the colleague who was written to is the caller, and the writer,
    // 1001, is the one who is rung.
    EXPECT_EQ(session["createdById"], "1003");
    EXPECT_EQ(session["invitedById"], "1003");
    EXPECT_EQ(session["chatId"], "1003");
    EXPECT_EQ(session["chatType"], "2");
    // Arrays compare in order, so this also fixes the caller as the first entry.
    EXPECT_EQ(session["userIds"], Json({ "1003", "1001" }));
    EXPECT_FALSE(session.value("sessionId", "").empty());
}

} // namespace
