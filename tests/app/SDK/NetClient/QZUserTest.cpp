/*
 * Checks the signed-in user from a server reply through storage and back. A reply is parsed into a
 * user object, save() makes it the current user, and currentUser() restores it from the
 * preferences and the keychain on first use. Token changes go out through a callback on
 * AppShellHook, which several tests replace to record what is announced. User, storage and
 * callback are shared by the process, so the order of seeding, saving and resetting inside a test
 * matters.
 */
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <memory>
#include <thread>

using testsupport::FakeRestReply;

namespace {

// Numbers and text are mixed: role is 0 and the organization id 88, but root is "1" and
// featureRoles holds both 2 and "1", so parsing has to accept either form. The organization's
// empty fullname forces the name to come from organizationname.
const Json kLoginReply = {
    { "id", "u1" }, { "loginAccount", "zhang" }, { "mobile", "13800000000" }, { "email", "z@corp.cn" },
    { "sex", "2" }, { "fullname", "张三" }, { "access_token", "TOKEN-1" }, { "root", "1" }, { "role", 0 },
    { "organization", { { "id", 88 }, { "fullname", "" } } }, { "organizationname", "夸贝" },
    { "featureRoles", Json::array({ 2, "1" }) }, { "settings", { { "reviewEnabled", "0" } } },
};

class QZUserTest : public apptest::AppTest {
protected:
    // The callbacks capture locals of a test by reference and the hook outlives the test, so a
    // later token change would write into a dead stack frame if the callback stayed set.
    void TearDown() override { AppShellHook::shared().accessTokenChanged = nullptr; }

    std::string storedJson() const
    {
        return platform::UserDefaults::standard().stringForKey(kDefaultUserKey).value_or("");
    }
};

TEST_F(QZUserTest, ReadsALoginReply)
{
    auto user = QZUser::createWithData(kLoginReply);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userId(), "u1");
    EXPECT_EQ(user->sex(), "男");
    EXPECT_EQ(user->organizationName(), "夸贝") << "an empty full name falls back";
    EXPECT_EQ(user->organizationId(), "88");
    EXPECT_EQ(user->thumbnail(), "man100.png");
    EXPECT_TRUE(user->defaultAvatar());
    EXPECT_TRUE(user->isSuperManager());
    EXPECT_FALSE(user->isManager());
    // The reply's settings turn review off with "0" and say nothing of mail, yet mail reads as
    // enabled below: a missing switch is not taken as off.
    EXPECT_FALSE(user->isReviewEnabled());
    EXPECT_TRUE(user->isMailEnabled());
    EXPECT_TRUE(user->isManageSubordinateEnabled());
    EXPECT_EQ(user->getBasicAuth(), "13800000000");
    ASSERT_EQ(user->companyCount(), 1u) << "the reply itself is the one company";
    EXPECT_EQ(user->allCompanies()[0]["id"], "u1");
    EXPECT_EQ(QZUser::createWithData(Json::object()), nullptr);
}

// One user takes several replies in turn, and some checks rely on what an earlier setData() left,
// so the order of the steps matters.
TEST_F(QZUserTest, ReadsEdgeCasesOfFields)
{
    QZUser user;
    user.setData({ { "sex", "1" }, { "featureRoles", Json::array() } });
    EXPECT_EQ(user.sex(), "女");
    EXPECT_FALSE(user.isManageSubordinateEnabled());
    user.setData({ { "sex", "男" }, { "access_token", "" } });
    EXPECT_EQ(user.sex(), "女") << "only the codes change the field";
    user.setData({ { "access_token", "A" } });
    user.setData({ { "fullname", "x" } });
    EXPECT_EQ(user.accessToken(), "A") << "a reply without a token keeps it";
    user.setData({ { "alternativeProfiles", Json::array({ { { "id", "c1" } } }) } });
    EXPECT_EQ(user.companyCount(), 2u);
}

TEST_F(QZUserTest, SavingMakesTheCurrentUserAndKeepsPasswordsOutOfTheStoredJson)
{
    int changes = 0;
    // The observer captures a local by reference, so it has to be removed before the test returns.
    // The count is checked without turning the loop, which means save() posts the notification
    // before it returns.
    platform::NotificationCenter::defaultCenter().addObserver(this, kProfileChanged,
                                                              [&](const platform::Notification&) { ++changes; });
    auto user = QZUser::createWithData(kLoginReply);
    user->setPassword("pa55word");
    user->setEmailPassword("mailpass");
    user->save();
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(QZUser::isLogin());
    EXPECT_TRUE(QZUser::isCurrentUser("u1"));
    EXPECT_TRUE(QZUser::isCurrentUser(""));
    EXPECT_FALSE(QZUser::isCurrentUser("u2"));
    EXPECT_EQ(QZUser::currentUser().password(), "pa55word");
    EXPECT_EQ(QZUser::currentUser().emailPassword(), "mailpass");

    const std::string stored = storedJson();
    EXPECT_EQ(stored.find("pa55word"), std::string::npos);
    EXPECT_EQ(stored.find("mailpass"), std::string::npos);
    const Json json = Json::parse(stored);
    EXPECT_EQ(json["sex"], "男");
    EXPECT_EQ(json["featureRoles"], Json::array({ "1" }));
    EXPECT_EQ(json["settings"], Json({ { "reviewEnabled", "0" }, { "marketingUrl", "" } }));
    EXPECT_EQ(platform::Keychain::passwordForService("com.quorbel.DefaultUser", "password"), "pa55word");
    EXPECT_EQ(stored.find("TOKEN-1"), std::string::npos) << "no token in the preferences";
    EXPECT_EQ(QZUser::currentUser().accessToken(), "TOKEN-1");
    // The next start finds it again.
    QZUser::resetForTesting();
    // The reset drops the user held in memory and the token is not in the preferences, so this
    // value has to come back from the keychain.
    EXPECT_EQ(QZUser::currentUser().accessToken(), "TOKEN-1");
}

// An older stored user has its password and token inside the JSON. The text has to be in the
// preferences before the first currentUser() call, because that call restores the user and moves
// the secrets.
TEST_F(QZUserTest, MovesPasswordsOfAnOlderStoredUserToTheKeychain)
{
    platform::UserDefaults::standard().setString(
        R"({"id":"u9","password":"old-secret","access_token":"T9","sex":"男"})", kDefaultUserKey);
    QZUser& user = QZUser::currentUser();
    EXPECT_EQ(user.userId(), "u9");
    EXPECT_EQ(user.sex(), "") << "a stored display text is not a code";
    EXPECT_EQ(user.password(), "old-secret");
    // No save() is called here: restoring alone rewrites the stored text without the secret.
    EXPECT_EQ(storedJson().find("old-secret"), std::string::npos);
    EXPECT_EQ(user.accessToken(), "T9");
    EXPECT_EQ(storedJson().find("T9"), std::string::npos) << "the token moved to the keychain too";
    EXPECT_EQ(platform::Keychain::passwordForService("com.quorbel.DefaultUser", "accessToken"), "T9");
}

TEST_F(QZUserTest, LogoutKeepsTheProfileWithoutIdOrToken)
{
    std::vector<std::string> tokens;
    AppShellHook::shared().accessTokenChanged = [&](const std::string& token) { tokens.push_back(token); };
    QZUser::saveMySetting({ { "api", { { "baseUri", "http://a/" } } }, { "file", { { "baseUri", "http://f/" } } },
                            { "mqtt", { { "host", "m" } } } });
    QZUser::createWithData(kLoginReply)->save();
    int logouts = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kUserDidLogoutNotification, [&](const platform::Notification&) { ++logouts; });
    QZUser::logout();
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(QZUser::isLogin());
    // Signing in announces the token once, although the reply is both parsed and saved, and
    // logging out announces an empty one.
    EXPECT_EQ(tokens, (std::vector<std::string> { "TOKEN-1", "" }));
    const Json stored = Json::parse(storedJson());
    EXPECT_FALSE(stored.contains("id"));
    EXPECT_FALSE(stored.contains("access_token"));
    EXPECT_EQ(stored["fullname"], "张三");
    EXPECT_EQ(ServerEnvironment::instance().API_BASE_URL(),
              jsonStringAtPath(ServerEnvironment::dictForOACOM(), "setting_custom_api"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kAppDownloadUrlKey), "");
}

TEST_F(QZUserTest, ProfileRefreshReplacesTheTokenOnlyWhenTheReplyHasOne)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    // Passes each announced token on to the client. It is installed before save() so that the
    // client has TOKEN-1 when the first case expects it unchanged.
    AppShellHook::shared().accessTokenChanged = [](const std::string& token) {
        QZClient::instance().setAccessToken(token);
    };
    QZUser::createWithData(kLoginReply)->save();

    // The rows share one user and run in order. The first reply has no token, so TOKEN-1 stays;
    // the second replaces it with TOKEN-2. Swapped, the row without a token would find TOKEN-2.
    struct Case {
        Json data;
        std::string token;
        std::string fullname;
    } cases[] = {
        { { { "id", "u1" }, { "fullname", "张三丰" } }, "TOKEN-1", "张三丰" },
        { { { "id", "u1" }, { "fullname", "张三丰" }, { "access_token", "TOKEN-2" } }, "TOKEN-2", "张三丰" },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/profile", FakeRestReply::json({ { "status", "0" }, { "data", c.data } }));
        int changes = 0;
        platform::NotificationCenter::defaultCenter().addObserver(this, kProfileChanged,
                                                                  [&](const platform::Notification&) { ++changes; });
        QZUser::updateCurrentUser();
        ASSERT_TRUE(testsupport::runUntil([&] { return changes > 0; }));
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(QZUser::currentUser().accessToken(), c.token);
        EXPECT_EQ(QZClient::instance().accessToken(), c.token);
        EXPECT_EQ(QZUser::currentUser().fullname(), c.fullname);
    }
}

TEST_F(QZUserTest, AProfileReplyWithoutAUserKeepsTheSignedInOne)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    auto stored = QZUser::createWithData(kLoginReply);
    stored->setPassword("secret");
    stored->save();
    const std::string userId = QZUser::currentUser().userId();
    ASSERT_FALSE(userId.empty());
    for (const Json& reply : { Json { { "status", "0" } }, Json { { "status", "0" }, { "data", Json::object() } },
             Json { { "status", "0" }, { "data", Json::array() } }, Json { { "status", "0" }, { "data", { { "id", "" } } } } }) {
        service.on("GET", "/api/profile", FakeRestReply::json(reply));
        // No change is expected, so there is no notification to wait for. The wait needs both
        // conditions: the client may have nothing unfinished before the request goes out, and the
        // service may count the request before the client has handled the reply. Requests add up
        // over the loop, hence the count before each call.
        const std::size_t before = service.requests().size();
        QZUser::updateCurrentUser();
        ASSERT_TRUE(testsupport::runUntil([&] {
            return service.requests().size() > before && platform::HttpClient::shared().unfinishedCount() == 0;
        }));
        EXPECT_EQ(QZUser::currentUser().userId(), userId) << reply.dump();
        // The password is in none of the replies, so a user rebuilt from one of them would have
        // lost it.
        EXPECT_EQ(QZUser::currentUser().password(), "secret") << reply.dump();
        EXPECT_EQ(QZUser::currentUser().accessToken(), "TOKEN-1") << reply.dump();
    }
}

// Converting 1e300 to an integer type that cannot hold it is undefined in C++, and
// 18446744073709551615 as a signed 64-bit number would wrap to -1, so a role needs a range check
// before it is converted. The last row shows that a bad entry does not end the search: 1e300 is
// passed over and 1.0 still counts as role 1.
TEST_F(QZUserTest, RoleNumbersNoIntegerHoldsAreNoRole)
{
    struct Case {
        Json roles;
        bool manages;
    } cases[] = {
        { Json::array({ 1e300, -1e300 }), false },
        { Json::array({ 18446744073709551615u }), false },
        { Json::array({ 1e300, 1.0 }), true },
    };
    for (const auto& c : cases) {
        QZUser user;
        user.setData({ { "featureRoles", c.roles } });
        EXPECT_EQ(user.isManageSubordinateEnabled(), c.manages) << c.roles.dump();
    }
}

TEST_F(QZUserTest, TokenHookSeesTheWholeNewUserAndHoldsNoLock)
{
    QZUser::createWithData({ { "id", "u1" }, { "role", "0" }, { "fullname", "张三" }, { "access_token", "T1" } })->save();
    std::string roleSeen;
    std::string nameSeen;
    bool otherThreadRead = false;
    AppShellHook::shared().accessTokenChanged = [&](const std::string&) {
        roleSeen = QZUser::currentUser().role();
        // The shell may wait for a thread that reads the user: that thread
        // must get in while the hook runs.
        auto read = std::make_shared<std::promise<std::string>>();
        auto answer = read->get_future();
        // The thread is detached and shares ownership of the promise. If its read blocks on a
        // lock, the wait runs out, the callback returns and the test fails; a join here would hang
        // instead.
        std::thread([read] { read->set_value(QZUser::currentUser().fullname()); }).detach();
        otherThreadRead = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (otherThreadRead)
            nameSeen = answer.get();
    };
    QZUser::currentUser().setData({ { "id", "u1" }, { "role", "1" }, { "fullname", "张三丰" }, { "access_token", "T2" } });
    EXPECT_TRUE(otherThreadRead);
    EXPECT_EQ(nameSeen, "张三丰");
    EXPECT_EQ(roleSeen, "1") << "fields after the token in the reply are in place before the hook runs";
}

TEST_F(QZUserTest, FirstUseFromSeveralThreadsAtOnceRestoresOneUser)
{
    platform::UserDefaults::standard().setString(R"({"id":"u9","fullname":"李四","access_token":"T9"})",
                                                 kDefaultUserKey);
    std::vector<std::string> tokens;
    // The list is filled without a lock, which holds only while the callback runs on the main
    // thread, where the list is also read.
    AppShellHook::shared().accessTokenChanged = [&](const std::string& token) {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        tokens.push_back(token);
    };
    constexpr int kThreads = 4;
    std::array<const QZUser*, kThreads> users {};
    std::array<std::string, kThreads> names;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            const QZUser& user = QZUser::currentUser();
            users[i] = &user;
            names[i] = user.fullname();
        });
    // Main blocks here without turning its loop, so a thread that waited for main to take the
    // token would never finish. The announcement has to be queued, and the loop further down
    // delivers it.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(users[i], &QZUser::currentUser());
        EXPECT_EQ(names[i], "李四");
    }
    // The restored token is announced once, on the main thread.
    ASSERT_TRUE(testsupport::runUntil([&] { return !tokens.empty(); }));
    EXPECT_EQ(tokens, (std::vector<std::string> { "T9" }));
}

} // namespace
