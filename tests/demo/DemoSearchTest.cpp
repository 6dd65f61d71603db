/*
 * Asks the demo service both of its searches through the app's own request function and compares
 * the replies for one word. SetUp starts the world and the service, then a case signs in, which
 * stores the settings and the user that the relative search paths depend on. The typed search
 * comes back as a list of titles, the grouped search as the one group of a document type. The
 * signed-in user, the access token and the reachability override are process-wide, so TearDown
 * clears them for the tests that follow.
 */
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"

namespace demosearchtest {

using testsupport::runUntil;

// The demo service over the repository's world, no broker; each case signs
// in as one of the demo accounts and asks both searches.
class DemoSearchTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The override and the token hook are in place before a case signs in: the hook is what
        // carries a new access token into QZClient.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        AppShellHook::shared().accessTokenChanged = [](const std::string& token) { QZClient::instance().setAccessToken(token); };
        // A fatal assertion in a helper ends just that helper; the wrapper ends SetUp as well.
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
    }
    void TearDown() override
    {
        QZUser::logout();
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().accessTokenChanged = nullptr;
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    void signIn(const char* login, const char* password)
    {
        // One test signs in several times in a loop, so the former user has to go first.
        QZUser::logout();
        // The address is absolute because the settings that point the app at the service arrive
        // with this very reply.
        const Json data = call(service->baseUrl() + "profile/login", ApiRequestMethod::POST,
            { { "username", login }, { "password", password }, { "imei", "ABCDEF0123456789ABCDEF0" } });
        QZUser::saveMySetting(data["settings"]);
        auto user = QZUser::createWithData(data);
        user->setPassword(password);
        user->save();
    }
    // Turns the asynchronous request into a blocking one. An error message fails the test but
    // still fills the reply, so the wait ends at once; with no answer the result is an empty
    // object, on which the callers' lookups fall back to their defaults.
    Json call(const std::string& path, ApiRequestMethod method, const Json& params)
    {
        std::optional<Json> reply;
        apiRequest(path, method, params,
            [&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                EXPECT_FALSE(message) << path << ": " << message.value_or("");
                reply = data;
            });
        EXPECT_TRUE(runUntil([&] { return reply.has_value(); })) << console.str();
        return reply.value_or(Json::object());
    }
    // The global search's group of the type; empty without one.
    Json group(const std::string& word, int type)
    {
        // value() returns its array by value, so the loop may run on after the reply of call() is
        // gone.
        for (const auto& g : call("search/v1.8/group", ApiRequestMethod::GET, { { "query", word } }).value("groupElements", Json::array()))
            if (g.is_object() && g.value("docTypeId", 0) == type)
                return g;
        return Json::object();
    }
    std::vector<std::string> typeTitles(const Json& params)
    {
        std::vector<std::string> titles;
        for (const auto& hit : call("search/type", ApiRequestMethod::GET, params).value("elements", Json::array()))
            titles.push_back(hit.value("title", ""));
        return titles;
    }

    // Members are destroyed in reverse order: the service goes before the world and the console it
    // was started with.
    std::ostringstream console;
    std::unique_ptr<DemoWorld> world;
    std::unique_ptr<DemoService> service;
};

// A net-disk file is found by its name, as a file the user may open: its
// id, name and size come with it. 读书笔记 lies in 王小明's personal folder,
// which 李娜 does not see.
TEST_F(DemoSearchTest, TheNetDiskFilesAreFoundAsTheUserSeesThem)
{
    struct Case {
        const char* login;
        const char* password;
        const char* word;
        // Expected titles with the matched word marked; an empty list means that the user finds
        // nothing.
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        { demotest::kDemoLogin, demotest::kDemoPassword, "员工手册", { "<em>员工手册</em>.txt" } },
        { demotest::kDemoLogin, demotest::kDemoPassword, "读书笔记", { "<em>读书笔记</em>.txt" } },
        { "13800138001", "lina1234", "员工手册", { "<em>员工手册</em>.txt" } },
        { "13800138001", "lina1234", "读书笔记", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.word);
        ASSERT_NO_FATAL_FAILURE(signIn(c.login, c.password));
        EXPECT_EQ(typeTitles({ { "query", c.word }, { "type", "8" }, { "offset", "0" } }), c.titles);
        const Json g = group(c.word, 8);
        // Without hits the group is absent altogether, not present with a count of zero.
        if (c.titles.empty()) {
            EXPECT_TRUE(g.empty()) << g.dump();
            continue;
        }
        // The const lookups below need their keys to exist, so an empty group must stop the test
        // here.
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(g.value("numFound", 0), int(c.titles.size()));
        const Json hit = g["elements"][0];
        EXPECT_FALSE(hit.value("dbId", "").empty());
        EXPECT_EQ(hit["fileMeta"]["id"], hit["dbId"]);
        // The marks belong to the title alone: the name in fileMeta is the plain word with .txt.
        EXPECT_EQ(hit["fileMeta"]["name"], std::string(c.word) + ".txt");
        // The length is text, and a missing one reads as "0", so both a missing and a zero size
        // fail.
        EXPECT_NE(hit["fileMeta"].value("length", "0"), "0");
        EXPECT_EQ(hit["createByInfo"]["fullname"], "王小明");
    }
}

// The net disk's hits page and filter as every type's do.
TEST_F(DemoSearchTest, TheNetDiskHitsPageAndFilterAsTheOthers)
{
    ASSERT_NO_FATAL_FAILURE(signIn(demotest::kDemoLogin, demotest::kDemoPassword));
    // 120 minutes of the weekly meeting: 15 a page, the group counts them all.
    EXPECT_EQ(typeTitles({ { "query", "周例会" }, { "type", "8" }, { "offset", "0" } }).size(), 15u);
    // Offset 105 is the last full page, 105 + 15 = 120; offset 120 is just past the end and gives
    // an empty list.
    EXPECT_EQ(typeTitles({ { "query", "周例会" }, { "type", "8" }, { "offset", "105" } }).size(), 15u);
    EXPECT_EQ(typeTitles({ { "query", "周例会" }, { "type", "8" }, { "offset", "120" } }).size(), 0u);
    EXPECT_EQ(group("周例会", 8).value("numFound", 0), 120);
    // The group carries three hits as a sample, while numFound counts the 120.
    EXPECT_EQ(group("周例会", 8).value("elements", Json::array()).size(), 3u);
    // One author's: 40 of them are 李娜's (1002).
    EXPECT_EQ(call("search/type?froms=1002", ApiRequestMethod::GET, { { "query", "周例会" }, { "type", "8" }, { "offset", "30" } })
                  .value("elements", Json::array()).size(), 10u);
}

} // namespace demosearchtest
