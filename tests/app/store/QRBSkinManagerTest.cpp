/*
 * Checks the skin manager against resource folders written on the spot, a fake server and a
 * changed time zone. The manager and the bundle are process-wide singletons, so a test that wants
 * its own edition writes the files, points QUORBEL_RESOURCES at them and resets both before it
 * asks for the shared instance. The fixture undoes this after each test. The server test instead
 * waits for a notification, since the reply to a request arrives later.
 */
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/TimeZone.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::FakeRestReply;

namespace {

// Each edition's resources: a folder with Info.json and, unless left out,
// skin.bundle/config.json.
void useResources(const std::string& folder, const std::optional<std::string>& config)
{
    fs::create_directories(folder);
    std::ofstream(folder + "/Info.json") << R"({"CFBundleDisplayName": "Quorbel"})";
    if (config) {
        fs::create_directories(folder + "/skin.bundle");
        std::ofstream(folder + "/skin.bundle/config.json") << *config;
    }
    // The variable has to be set before the resets, so that whatever is read after them comes from
    // the new folder. The last argument lets a later call in the same test replace an earlier
    // folder.
    setenv("QUORBEL_RESOURCES", folder.c_str(), 1);
    // The bundle and the edition are read once per process: read them again.
    platform::Bundle::resetForTesting();
    QRBSkinManager::resetForTesting();
}

// Teardown also runs when an ASSERT ends a test early, so a test's edition does not reach the next
// one. The variable goes first, for the same reason as it is set first above.
class QRBSkinManagerTest : public apptest::AppTest {
protected:
    void TearDown() override
    {
        unsetenv("QUORBEL_RESOURCES");
        platform::Bundle::resetForTesting();
        QRBSkinManager::resetForTesting();
    }
};

TEST_F(QRBSkinManagerTest, ShippedConfigurationHasEveryKey)
{
    // No folder is set here, so this reads the resources found without the override. Only the
    // presence of the keys is checked, and a non-empty channel, not particular values.
    auto& skin = QRBSkinManager::shareInstance();
    ASSERT_NE(skin.defaultBundle(), nullptr);
    const auto& config = skin.defaultConfig();
    for (const char* key : { "ChannelVersion", "AppStoreID", "ShouldSupportPellor", "ThirdPartyAPI" })
        EXPECT_TRUE(config.contains(key)) << key;
    for (const char* key : { "BaiDu", "GaoDe", "WeiXin" })
        EXPECT_TRUE(skin.thirdPartySettings().contains(key)) << key;
    EXPECT_FALSE(skin.channelVersion().empty());
}

TEST_F(QRBSkinManagerTest, ReadsTheEditionConfiguration)
{
    useResources(home.path() + "/edition", R"({"ChannelVersion": "pellor", "AppStoreID": "1234567",
        "ShouldSupportPellor": true, "ThirdPartyAPI": {"BaiDu": "bd", "GaoDe": "gd", "WeiXin": "wx"}})");
    auto& skin = QRBSkinManager::shareInstance();
    EXPECT_EQ(skin.appName(), "Quorbel");
    EXPECT_EQ(skin.channelVersion(), "pellor");
    EXPECT_EQ(skin.appStoreID(), "1234567");
    // Follows from the store id: "1234567" gives true, while the empty id in the next test gives
    // false.
    EXPECT_TRUE(skin.isAppStoreVersion());
    EXPECT_TRUE(skin.shouldSupportPellor());
    EXPECT_EQ(skin.baiduMapAPIKey(), "bd");
    EXPECT_EQ(skin.gaodeMapAPIKey(), "gd");
    EXPECT_EQ(skin.weixinAPIKey(), "wx");
    EXPECT_EQ(skin.defaultBundlePath(), home.path() + "/edition/skin.bundle");
}

TEST_F(QRBSkinManagerTest, MissingOrBrokenConfigurationGivesAbsentValues)
{
    // The cases fail at different depths: no file at all, JSON cut off after a key, valid JSON of
    // the wrong type, and a proper object whose ThirdPartyAPI is a string where an object is
    // expected.
    struct Case {
        const char* name;
        std::optional<std::string> config;
    } cases[] = {
        { "no bundle", std::nullopt },
        { "broken file", std::string("{\"ChannelVersion\": ") },
        { "not a dictionary", std::string("[1, 2]") },
        { "empty store id", std::string(R"({"AppStoreID": "", "ThirdPartyAPI": "none"})") },
    };
    for (const auto& c : cases) {
        // Each case gets a folder named after it, so "no bundle" cannot find a config.json left by
        // another case. The instance is fetched anew after every reset.
        useResources(home.path() + "/" + c.name, c.config);
        auto& skin = QRBSkinManager::shareInstance();
        EXPECT_TRUE(skin.channelVersion().empty() && !skin.isAppStoreVersion() && !skin.shouldSupportPellor()
            && skin.thirdPartySettings() == Json::object() && skin.baiduMapAPIKey().empty()
            && skin.weixinAPIKey().empty())
            << c.name;
    }
}

TEST_F(QRBSkinManagerTest, SkinReplyIsKeptAndAFailureKeepsNone)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    QZUser::currentUser().setUserId("1001");
    QZUser::currentUser().setOrganizationId("2002");
    ASSERT_TRUE(LocalCache::instance().openCommonDB());
    auto& skin = QRBSkinManager::shareInstance();
    EXPECT_EQ(skin.getAppLogo(), "");

    int finished = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(this, kGetSkinFinishedNotification,
        [&](const platform::Notification&) { ++finished; });
    // The order matters: the first reply sets a logo, so the empty result after status 500 shows
    // that a failure drops the earlier logo rather than keeping it.
    struct Case {
        FakeRestReply reply;
        const char* logo;
    } cases[] = {
        { FakeRestReply::json({ { "status", "0" }, { "data", { { "appLogo", "http://x/logo.png" } } } }), "http://x/logo.png" },
        { FakeRestReply::json({ { "status", "500" }, { "message", "失败" } }), "" },
        { FakeRestReply::json({ { "status", "0" }, { "data", { { "name", "no logo" } } } }), "" },
    };
    for (const auto& c : cases) {
        service.on("GET", "/api/skin", c.reply);
        // The count goes up for failed replies too, so each round waits for one more notification
        // than before, for example from 1 to 2 in the second round.
        const int before = finished;
        skin.httpRequest();
        ASSERT_TRUE(testsupport::runUntil([&] { return finished == before + 1; }));
        EXPECT_EQ(skin.getAppLogo(), c.logo);
    }
    // The observer's lambda refers to the local counter, so it is removed before that counter goes
    // out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    LocalCache::instance().closeDB();
}

TEST_F(QRBSkinManagerTest, OffBeijingTimeTellsOnceAndSwitchesTheZone)
{
    std::vector<std::string> alerts;
    QRBSkinManager::shareInstance().showAlert = [&](const std::string& title, const std::string& message,
                                                    const std::string& button) {
        alerts.push_back(title + "|" + message + "|" + button);
    };
    // Berlin is one or two hours ahead of UTC depending on the season, so it is never at GMT+8.
    ASSERT_TRUE(platform::TimeZone::setDefault("Europe/Berlin"));
    EXPECT_FALSE(QRBSkinManager::isGMT8TimeZone());
    QRBSkinManager::checkTimeZone();
    // The second call must add no alert: the list compared below holds exactly one entry after
    // both calls.
    QRBSkinManager::checkTimeZone();
    EXPECT_TRUE(QRBSkinManager::isGMT8TimeZone());
    EXPECT_EQ(alerts, (std::vector<std::string> { "提示|您当前时区不是北京时间（东八区），但程序仍然默认使用北京时间显示。|确定" }));
    // The callback refers to the local list and the manager outlives this test, so it is cleared
    // here. The default zone is put back for the same reason.
    QRBSkinManager::shareInstance().showAlert = nullptr;
    platform::TimeZone::resetDefault();

    EXPECT_TRUE(QRBSkinManager::fileExistsAtAbsolutePath(home.path()));
    EXPECT_FALSE(QRBSkinManager::fileExistsAtAbsolutePath(home.path() + "/nothing"));
}

} // namespace
