/*
 * Drives the path from a server address given at launch to a signed-in app. A web address becomes
 * a setting with api, file and mqtt parts, applyServerUrl puts it into ServerEnvironment, and a
 * later config or login reply can replace the broker that was guessed from the address. Sign-in
 * then posts to that server and reports through a callback, which the tests await by turning the
 * main loop. ServerEnvironment and the user defaults are shared by the whole process, so the
 * fixture resets them around its tests.
 */
#include "app/shell/AppDelegateFixture.h"

#include "LaunchOptions.h"
#include "platform/foundation/Log.h"
#include "support/BrokerClient.h"

#include <mutex>
#include <string>
#include <vector>

using namespace apptest;
using testsupport::FakeRestReply;

TEST(LaunchOptionsServerTest, TakesOnlyPlainWebAddresses)
{
    // An empty api marks a refused address, so the loop needs no separate flag; host is compared
    // only for accepted ones.
    struct Case {
        std::string url;
        std::string api;  // "" when refused
        std::string host;
    };
    const Case cases[] = {
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/", "127.0.0.1" },
        { "https://demo.example.com/api", "https://demo.example.com/api/", "demo.example.com" },
        { "http://[::1]:9000/", "http://[::1]:9000/", "::1" },
        { "ftp://demo.example.com/", "", "" },
        { "javascript:alert(1)", "", "" },
        { "http://", "", "" },
        { "http:///path", "", "" },
        { "http://user:pw@demo.example.com/", "", "" },
        { "http://demo.example.com/?a=1", "", "" },
        { "http://demo.example.com/#top", "", "" },
        { "http://demo example.com/", "", "" },
        { std::string("http://demo.example.com\0.evil.com/", 35), "", "" },
        { "demo.example.com", "", "" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto setting = serverSettingForUrl(c.url);
        // The yes-or-no check and the conversion must agree on the same input, so both run on each
        // entry.
        EXPECT_EQ(isAcceptableServerUrl(c.url), !c.api.empty());
        if (c.api.empty()) {
            EXPECT_FALSE(setting);
            continue;
        }
        // An assertion rather than an expectation, since the lines below dereference the setting.
        ASSERT_TRUE(setting);
        EXPECT_EQ((*setting)["api"]["baseUri"], c.api);
        EXPECT_EQ((*setting)["file"]["baseUri"], c.api + "files/");
        EXPECT_EQ((*setting)["mqtt"]["host"], c.host);
        EXPECT_EQ((*setting)["mqtt"]["port"], "1883");
    }
}

class LaunchOptionsTest : public AppDelegateTest {
protected:
    // The base fixture is set up first; then the saved server setting goes, so that a server
    // stored by an earlier test can't decide the outcome of this one.
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        platform::UserDefaults::standard().removeObjectForKey(kMySettingKey);
        ServerEnvironment::instance().setEnviroment(0);
    }
    void TearDown() override
    {
        // The server given here would outlive the test.
        ServerEnvironment::instance().setEnviroment(0);
        AppDelegateTest::TearDown();
    }
    // Built on demand from the running service and broker, whose ports are known only at run time.
    // It serves both as a saved setting and as the settings part of a login reply.
    Json brokerSetting() const { return serverSetting(service, broker.host(), broker.port()); }
};

TEST_F(LaunchOptionsTest, APointedServerKeepsTheBrokerItNamedBefore)
{
    // The address is given without its final slash and read back with it. With no broker named
    // yet, the mqtt host is taken from the address and the port is the standard one.
    ASSERT_TRUE(applyServerUrl(service.url("/api")));
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), service.url("/api/"));
    EXPECT_EQ(ServerEnvironment::instance().MQTT_SERVER(), "127.0.0.1");
    EXPECT_EQ(ServerEnvironment::instance().MQTT_PORT(), kStandardMqttPort);

    // The server named its broker since: the same address keeps it.
    QZUser::saveMySetting(brokerSetting());
    // The form with the slash counts as the same server, so the saved broker port survives instead
    // of falling back to the standard port.
    ASSERT_TRUE(applyServerUrl(service.url("/api/")));
    EXPECT_EQ(ServerEnvironment::instance().MQTT_PORT(), broker.port());
    EXPECT_EQ(ServerEnvironment::instance().mailEntryUrl(), service.url("/api/mail/index.html"));

    // Another server starts from its own address, its own mail with it.
    ASSERT_TRUE(applyServerUrl("http://127.0.0.2:9/"));
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), "http://127.0.0.2:9/");
    EXPECT_EQ(ServerEnvironment::instance().mailEntryUrl(), "http://127.0.0.2:9/mail/index.html");
    // A refused address returns false and leaves the server chosen before fully in force, its mail
    // address included.
    EXPECT_FALSE(applyServerUrl("file:///etc/passwd"));
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), "http://127.0.0.2:9/");
    EXPECT_EQ(ServerEnvironment::instance().mailEntryUrl(), "http://127.0.0.2:9/mail/index.html");
}

TEST_F(LaunchOptionsTest, ASecondStartAtAnotherAddressMovesToTheBrokerTheServerNames)
{
    // The first start's server, its broker on a port nobody listens on now.
    platform::UserDefaults::standard().setObject(
        Json { { "api", { { "baseUri", "http://127.0.0.2:9/" } } }, { "file", { { "baseUri", "http://127.0.0.2:9/files/" } } },
            { "mqtt", { { "host", broker.host() }, { "port", "1" } } } },
        kMySettingKey);
    // The session is stored before launch(), so the app starts with a signed-in user and no login
    // request is needed.
    storeUser("1001", "2002", "tok-1");
    service.on("POST", "/api/config",
        FakeRestReply::json(okReply({ { "mqtt", { { "host", broker.host() }, { "port", std::to_string(broker.port()) } } } })));
    ASSERT_TRUE(applyServerUrl(service.url("/api")));
    // Guards the wait further down: if the port already matched here, reaching it later would not
    // show that the config reply had moved it.
    EXPECT_NE(ServerEnvironment::instance().MQTT_PORT(), broker.port());

    launch();
    // The device registration the sign-in's loading view starts.
    delegate->sendDeviceRequest(false);
    ASSERT_TRUE(waitForRequests("/api/config", 1));
    // The request having arrived doesn't mean its reply has been handled, so the port is awaited
    // separately.
    ASSERT_TRUE(testsupport::runUntil([&] { return ServerEnvironment::instance().MQTT_PORT() == broker.port(); }));
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), service.url("/api/"));
    // Connecting depends on the test clock, which stands still unless advanced; turning the loop
    // alone would not get there.
    EXPECT_TRUE(advanceClockUntil([&] { return delegate->isMqttSubscribed(); }, 0.1));

    // The reply named host and port only: chat messages still go up on the
    // topic the server listens to.
    EXPECT_EQ(ServerEnvironment::instance().msgTopic(), "messages/add");
    // The callback and the waiting test both touch the list, hence the lock on both sides. The
    // lock and list are declared before the client, so they are destroyed after it and the
    // callback's references stay valid.
    std::mutex heardLock;
    std::vector<std::string> heard;
    testsupport::BrokerClient server("launch-test-server");
    std::string error;
    ASSERT_TRUE(server.start(broker.host(), broker.port(), { "messages/add" },
        [&](const std::string&, const std::string& payload) {
            std::lock_guard<std::mutex> lock(heardLock);
            heard.push_back(payload);
        },
        error))
        << error;
    delegate->mqtt_sendMessage2(R"({"text":"second start"})", "");
    // Exactly one payload is demanded, so a message sent twice would fail as well.
    EXPECT_TRUE(testsupport::runUntil([&] {
        std::lock_guard<std::mutex> lock(heardLock);
        return heard.size() == 1 && heard[0].find("second start") != std::string::npos;
    }));
}

TEST_F(LaunchOptionsTest, SignsInAsTheLoginScreenWouldAndRunsLoginSuccess)
{
    applyServerUrl(service.url("/api"));
    Json reply = profile("1001", "2002", "tok-1");
    // The login reply names the real broker, which is what moves the port away from the standard
    // one checked for below.
    reply["settings"] = brokerSetting();
    service.on("POST", "/api/profile/login", FakeRestReply::json(okReply(reply)));
    service.on("GET", "/api/profile", FakeRestReply::json(okReply(profile("1001", "2002", "tok-1"))));
    launch();
    platform::Log::Capture log;

    // The outer optional tells whether the callback has run, the inner one holds the failure text.
    // Success is therefore a set outer value with an empty inner one.
    std::optional<std::optional<std::string>> outcome;
    // The name is trimmed and lowercased to "demo.user", while the password keeps its leading
    // space, which may be part of it.
    signInWithPassword("  Demo.User\t", " secret pass", [&](const std::optional<std::string>& failure) { outcome = failure; });
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);

    const auto request = lastRequestTo("/api/profile/login")->json();
    ASSERT_TRUE(request);
    // The whole body is compared, so an extra field would fail the test too.
    EXPECT_EQ(*request, Json({ { "username", "demo.user" }, { "password", " secret pass" },
                            { "imei", OAAppDelegate::getDeviceUUID() } }));
    EXPECT_TRUE(QZUser::isLogin());
    EXPECT_EQ(QZUser::currentUser().password(), " secret pass");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kLoginLastUserNameKey), "demo.user");
    EXPECT_TRUE(delegate->bIsLogined());
    EXPECT_EQ(root(), delegate->rootNavigationController());
    EXPECT_EQ(ServerEnvironment::instance().MQTT_PORT(), broker.port());
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    EXPECT_TRUE(testsupport::runUntil([&] { return delegate->isMqttSubscribed(); }));
    // Searching without the leading space catches the password both as typed and trimmed.
    EXPECT_EQ(log.text().find("secret pass"), std::string::npos);

    // Signing in again while signed in switches into the reply's organisation.
    reply = profile("1001", "3003", "tok-3");
    service.on("POST", "/api/profile/login", FakeRestReply::json(okReply(reply)));
    // Without the reset the next wait would end at once on the first sign-in's result.
    outcome.reset();
    signInWithPassword("demo.user", "secret pass", [&](const std::optional<std::string>& failure) { outcome = failure; });
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    // The store's path carries user and organisation, so "_1001_3003_" shows that the database was
    // switched along with the session.
    EXPECT_NE(store.getIMDbPath().find("_1001_3003_"), std::string::npos);
    // The reply named no server of its own: the pointed one stays.
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(), service.url("/api/"));
}

TEST_F(LaunchOptionsTest, ASignInThatIsNotGrantedStoresNoSession)
{
    applyServerUrl(service.url("/api"));
    launch();
    struct Case {
        const char* name;
        FakeRestReply reply;
        std::string failure;
    };
    // Three profiles that differ from a good one in a single field. They arrive in a successful
    // reply, so the refusal has to come from the profile itself.
    Json pending = profile("1001", "2002", "tok-1");
    pending["status"] = "0";
    Json refused = profile("1001", "2002", "tok-1");
    refused["status"] = "4";
    Json waiting = profile("1001", "2002", "tok-1");
    waiting["type"] = "13";
    // A failing status passes on the server's own message; a body that isn't JSON yields the
    // general network text.
    const Case cases[] = {
        { "wrong password", FakeRestReply::json({ { "status", "40003" }, { "message", "密码错误" } }), "密码错误" },
        { "refused", FakeRestReply::json(okReply(refused)), kAccountRefusedMessage },
        { "pending", FakeRestReply::json(okReply(pending)), "the join request still waits for approval" },
        { "pending join request", FakeRestReply::json(okReply(waiting)), "the join request still waits for approval" },
        { "not JSON", FakeRestReply::text("<html>", 502), "您当前的网络状况不佳或者不可用" },
    };
    // One launched app runs through the cases in turn, so a session left behind by one of them
    // would show in the next as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("POST", "/api/profile/login", c.reply);
        std::optional<std::optional<std::string>> outcome;
        signInWithPassword("demo", "secret", [&](const std::optional<std::string>& failure) { outcome = failure; });
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, c.failure);
        EXPECT_FALSE(QZUser::isLogin());
        EXPECT_FALSE(delegate->bIsLogined());
        // The common database staying closed shows that nothing of the login sequence ran, beyond
        // the missing user.
        EXPECT_FALSE(store.isOpen(LocalCache::Database::Common));
    }
    std::optional<std::optional<std::string>> outcome;
    // A name of blanks is empty once trimmed. The outcome is read without turning the loop, so
    // this failure must be reported before the call returns.
    signInWithPassword(" \t", "secret", [&](const std::optional<std::string>& failure) { outcome = failure; });
    EXPECT_EQ(*outcome, std::optional<std::string>("手机号不能为空!"));
}
