/*
 * Checks which server addresses, ports and topics the process-wide environment reports, and which
 * source wins when several are present. A preset number gives the base, a start setting can
 * replace its addresses, and a login setting saved through QZUser overrides both until it is
 * cleared or refused. The tests change the shared environment and the shared user defaults
 * directly, so the fixture puts the environment back on preset 0 around each test. Resource URLs,
 * the preset list, the delayed broker reconnect and the mail entry address are checked on top of
 * the same state.
 */
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The api, file and mqtt blocks are the three a login setting needs to be accepted. The port is
// text here, yet MQTT_PORT() gives it back as the number 1884.
const Json kCompanySetting = {
    { "api", { { "baseUri", "http://oa.company.cn/" } } },
    { "file", { { "baseUri", "http://files.company.cn/" } } },
    { "mqtt", { { "host", "mqtt.company.cn" }, { "port", "1884" }, { "topic", "chat/up" } } },
};

class ServerEnvironmentTest : public apptest::AppTest {
protected:
    // The environment lives for the process: each test starts on production.
    void SetUp() override { environment.setEnviroment(0); }
    void TearDown() override
    {
        // The hook may hold a lambda that captured a test's local counter by reference. Dropping
        // it here keeps a later reconnect from writing to a variable that is gone.
        AppShellHook::shared().makeMqttConnect = nullptr;
        environment.setEnviroment(0);
    }

    // References to process-wide objects: what a test saves through QZUser's static functions
    // shows up here without being handed over.
    ServerEnvironment& environment = ServerEnvironment::instance();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
};

TEST_F(ServerEnvironmentTest, FreshInstallUsesTheProductionPreset)
{
    const Json production = ServerEnvironment::dictForOACOM();
    EXPECT_EQ(environment.enviroment(), 0u);
    EXPECT_EQ(environment.API_BASE_URL(), jsonStringAtPath(production, "setting_custom_api"));
    // The file address follows from the API address by appending "files/", so the API base has to
    // end in a slash.
    EXPECT_EQ(environment.FILE_BASE_URL(), environment.API_BASE_URL() + "files/");
    EXPECT_EQ(environment.MQTT_SERVER(), jsonStringAtPath(production, "setting_custom_mqtt"));
    EXPECT_EQ(environment.msgTopic(), "messages/add");
    EXPECT_EQ(environment.MQTT_PORT(), 18830);
    EXPECT_EQ(environment.MQTT_USERNAME(), "Morvane");
    EXPECT_EQ(environment.MQTT_PASSWORD(), "Tw4nXe9Hs");
}

TEST_F(ServerEnvironmentTest, TheBrokerPasswordComesFromASettingWhenOneIsStored)
{
    defaults.setString("s3cret", kMqttPasswordKey);
    // The password goes straight into the defaults, past the environment, so reset() comes before
    // the value is read back.
    environment.reset();
    EXPECT_EQ(environment.MQTT_PASSWORD(), "s3cret");
}

TEST_F(ServerEnvironmentTest, AStoredLoginSettingOverridesEveryPreset)
{
    QZUser::saveMySetting(kCompanySetting);
    // The preset number still changes under a login setting. Only the addresses, port and topic
    // stay those of the setting, so enviroment() alone does not tell which server is in use.
    for (unsigned preset : { 0u, 2u, 4u }) {
        environment.setEnviroment(preset);
        EXPECT_EQ(environment.enviroment(), preset);
        EXPECT_EQ(environment.API_BASE_URL(), "http://oa.company.cn/");
        EXPECT_EQ(environment.FILE_BASE_URL(), "http://files.company.cn/");
        EXPECT_EQ(environment.MQTT_SERVER(), "mqtt.company.cn");
        EXPECT_EQ(environment.MQTT_PORT(), 1884);
        EXPECT_EQ(environment.msgTopic(), "chat/up");
    }
}

TEST_F(ServerEnvironmentTest, ALoginSettingWithNullMembersIsStillStored)
{
    Json setting = kCompanySetting;
    setting["mqtt"]["username"] = nullptr;
    // Nulls are stripped at depth, inside arrays too: [null, 1] is stored as [1]. The null
    // username goes the same way, and the rest of the setting stays usable.
    setting["extra"] = Json::array({ nullptr, 1 });
    QZUser::saveMySetting(setting);
    EXPECT_EQ(defaults.objectForKey(kMySettingKey)["extra"], Json::array({ 1 }));
    EXPECT_EQ(environment.MQTT_SERVER(), "mqtt.company.cn");
}

TEST_F(ServerEnvironmentTest, AnIncompleteLoginSettingIsDiscarded)
{
    for (const char* missing : { "api", "file", "mqtt" }) {
        Json setting = kCompanySetting;
        setting.erase(missing);
        EXPECT_FALSE(environment.initFromLoginSetting(setting)) << missing;
        // A refused setting leaves an empty object under the key, not a missing entry, and the
        // addresses fall back to the production preset.
        EXPECT_EQ(defaults.objectForKey(kMySettingKey), Json::object()) << missing;
        EXPECT_EQ(environment.API_BASE_URL(), jsonStringAtPath(ServerEnvironment::dictForOACOM(), "setting_custom_api"));
    }
}

TEST_F(ServerEnvironmentTest, ASignOutKeepsTheServerGivenAtStartOrChosenOnTheDeveloperScreen)
{
    // This setting names no topic and is still accepted, so the topic is optional while the three
    // blocks are not.
    const Json demo = { { "api", { { "baseUri", "http://127.0.0.1:8080/" } } },
        { "file", { { "baseUri", "http://127.0.0.1:8080/files/" } } }, { "mqtt", { { "host", "127.0.0.1" }, { "port", "1883" } } } };
    struct Case {
        const char* how;
        std::function<void()> choose;
        std::string api;
        unsigned preset;
    };
    // Each case picks a server in another way and names the API address and preset number expected
    // afterwards. A start setting leaves the preset at 0. In the last case preset 2 is chosen
    // after the start setting and replaces it.
    const Case cases[] = {
        { "given at start", [&] { EXPECT_TRUE(environment.setStartSetting(demo)); }, "http://127.0.0.1:8080/", 0 },
        { "developer preset", [&] { environment.setEnviroment(3); }, "http://oa.quorbel.me/", 3 },
        { "developer preset after a start server", [&] {
              environment.setStartSetting(demo);
              environment.setEnviroment(2);
          }, "http://dev.quorbel.com/", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Choosing a preset drops the start setting of the case before, so the cases do not lean
        // on each other.
        environment.setEnviroment(0);
        c.choose();
        EXPECT_EQ(environment.API_BASE_URL(), c.api);
        QZUser::saveMySetting(kCompanySetting);
        EXPECT_EQ(environment.API_BASE_URL(), "http://oa.company.cn/");
        // A null setting is the sign-out: the login addresses go, and the server chosen before the
        // login is back.
        QZUser::saveMySetting(nullptr);
        EXPECT_EQ(environment.API_BASE_URL(), c.api);
        EXPECT_EQ(environment.enviroment(), c.preset);
        // With api alone the file and mqtt blocks are missing, so this is refused.
        EXPECT_FALSE(environment.initFromLoginSetting(Json { { "api", kCompanySetting["api"] } }));
        EXPECT_EQ(environment.API_BASE_URL(), c.api) << "a refused login setting falls back to the same server";
    }

    environment.setEnviroment(0);
    // A start setting is held to the same three blocks. A refused one changes nothing: the API
    // address is still that of preset 0.
    for (const char* missing : { "api", "file", "mqtt" }) {
        Json incomplete = demo;
        incomplete.erase(missing);
        EXPECT_FALSE(environment.setStartSetting(incomplete)) << missing;
    }
    EXPECT_EQ(environment.API_BASE_URL(), "http://api.quorbel.com/");
}

TEST_F(ServerEnvironmentTest, BuildsResourceUrls)
{
    QZUser::saveMySetting(kCompanySetting);
    // Plain ids are appended to the file base, while an id that is already a full address comes
    // back unchanged and an empty id gives an empty URL. Slashes inside an id stay, but characters
    // that would start a query or fragment are escaped, so "x?token=1#y" stays one path. The dots
    // of a ".." segment become %2E%2E.
    struct Case {
        std::string id;
        std::string url;
    } cases[] = {
        { "abc", "http://files.company.cn/abc" },
        { "http://cdn.example.com/x.png", "http://cdn.example.com/x.png" },
        { "", "" },
        { "a1/small", "http://files.company.cn/a1/small" },
        { "x?token=1#y", "http://files.company.cn/x%3Ftoken%3D1%23y" },
        { "../../profile", "http://files.company.cn/%2E%2E/%2E%2E/profile" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(environment.urlForResourceId(c.id), c.url) << c.id;
}

TEST_F(ServerEnvironmentTest, PresetsAndTheirList)
{
    // An unknown type falls back to the production dictionary.
    EXPECT_EQ(ServerEnvironment::envConfigForType(9), ServerEnvironment::dictForOACOM());
    EXPECT_EQ(ServerEnvironment::envTitleWithType(1), "OA.Test");
    EXPECT_EQ(ServerEnvironment::envTitleWithType(5), "OA.CRM");

    const Json custom = ServerEnvironment::dictForOACustom();
    // With nothing stored, the custom preset is a mix: its API address is the one from dev and its
    // broker the one from test.
    EXPECT_EQ(custom["setting_custom_api"], ServerEnvironment::dictForOADev()["setting_custom_api"]);
    EXPECT_EQ(custom["setting_custom_mqtt"], ServerEnvironment::dictForOATest()["setting_custom_mqtt"]);
    defaults.setString("http://10.1.1.1:8080/", kCustomApiKey);
    // The file address follows the stored API address, again with "files/" appended.
    EXPECT_EQ(ServerEnvironment::dictForOACustom()["File"], "http://10.1.1.1:8080/files/");

    environment.setEnviroment(2);
    const Json list = ServerEnvironment::allEnvironments();
    ASSERT_EQ(list.size(), 5u);
    // The list has its own display order, not the numeric one. Type 5 has a title but is not
    // listed. With preset 2 active, the entry at index 2 is the one marked, as the text "YES" and
    // not a boolean.
    const unsigned order[] = { 0, 4, 2, 3, 1 };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i]["Title"], ServerEnvironment::envTitleWithType(order[i]));
        EXPECT_EQ(list[i]["isSelect"], order[i] == 2 ? "YES" : "NO");
    }
}

TEST_F(ServerEnvironmentTest, ChangesTheBrokerOnlyWhenItDiffersAndASettingIsStored)
{
    testsupport::VirtualClock clock;
    int reconnects = 0;
    AppShellHook::shared().makeMqttConnect = [&] { ++reconnects; };

    // With no login setting stored there is nothing to change, so the call must not create one:
    // the key still reads as null.
    QZUser::changeMqttSetting({ { "host", "other.broker" }, { "port", 1 } });
    EXPECT_EQ(defaults.objectForKey(kMySettingKey), Json());

    QZUser::saveMySetting(kCompanySetting);
    // The same broker with the port as a number instead of text counts as unchanged, so no
    // reconnect follows even after a full second.
    QZUser::changeMqttSetting({ { "host", "mqtt.company.cn" }, { "port", 1884 } });
    clock.advance(1);
    EXPECT_EQ(reconnects, 0);

    QZUser::changeMqttSetting({ { "host", "new.broker" }, { "port", "1999" } });
    EXPECT_EQ(environment.MQTT_SERVER(), "new.broker");
    EXPECT_EQ(environment.MQTT_PORT(), 1999);
    EXPECT_EQ(environment.msgTopic(), "chat/up") << "the topic the reply did not name stays";
    // The new address holds at once, but the reconnect is put off: it has not run after 0.1 s and
    // has run exactly once by 0.3 s.
    clock.advance(0.1);
    EXPECT_EQ(reconnects, 0);
    clock.advance(0.2);
    EXPECT_EQ(reconnects, 1);
}

} // namespace

TEST_F(ServerEnvironmentTest, TheMailServiceIsTheOneChosenOnThePhoneElseTheCompanysOwn)
{
    struct Case {
        const char* name;
        const char* chosen; // the user default, null when unset
        Json setting;       // the login setting, null when none
        // The expected address. An empty string means that no mail service is known.
        const char* entry;
    };
    Json withMail = kCompanySetting;
    withMail["mail"] = { { "entryUri", "https://mail.company.cn/mail/index.html" } };
    const std::vector<Case> cases = {
        { "none anywhere", nullptr, nullptr, "" },
        { "a company setting without mail", nullptr, kCompanySetting, "" },
        { "the company's mail service", nullptr, withMail, "https://mail.company.cn/mail/index.html" },
        { "chosen on the phone wins", "https://mail.other.cn/", withMail, "https://mail.other.cn/" },
        { "an empty choice leaves the company's", "", withMail, "https://mail.company.cn/mail/index.html" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults outlive one pass of the loop, so an unset choice has to be removed, not
        // just skipped. An empty choice is really stored, which is a case of its own.
        if (c.chosen)
            defaults.setString(c.chosen, "MAIL_ENTRY_URL");
        else
            defaults.removeObjectForKey("MAIL_ENTRY_URL");
        // For the first case the setting is a null Json, which clears the login setting.
        QZUser::saveMySetting(c.setting);
        EXPECT_EQ(environment.mailEntryUrl(), c.entry);
    }
}
