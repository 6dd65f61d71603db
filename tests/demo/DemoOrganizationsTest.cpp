// The demo service's organisations: the demo user in two of them, switching
// with "profile/runas" into the other's directory and chats, a join request
// waiting for approval, and the first profile's name and avatar, through
// the app's own request functions.
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

using demotest::kDemoLogin;
using demotest::kDemoPassword;

namespace {

// This account's organisation, 2003, has not admitted it yet; the demo user's own are 2001 and
// 2002.
constexpr const char* kPendingLogin = "13700137000";

// One answer of the service. While done is false no answer came, and an empty message means that
// the request was accepted.
struct OrgReply {
    bool done = false;
    Json data;
    std::optional<std::string> message;
};

// Runs a demo service over the repository's world and points the app's client at it. Its helpers
// turn the client's callbacks into plain return values, so that a test can sign in, switch and
// read in sequence, choosing the session by the token it passes.
class DemoOrganizationsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // A fatal failure inside the helper returns only from the helper; without the macro, the
        // next line would use a service that may not exist.
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
        // The base URL ends in a slash, so "files/" is appended as it is.
        QZUser::saveMySetting({ { "api", { { "baseUri", service->baseUrl() } } },
            { "file", { { "baseUri", service->baseUrl() + "files/" } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        // Counts refused sessions in place of the app's own handling. The lambda holds this
        // fixture, so TearDown has to clear it before the fixture goes.
        AppShellHook::shared().logoutByServer = [this] { ++refusedSessions; };
    }
    void TearDown() override
    {
        // The client is shared by the tests of the process, so a token left here would reach the
        // next one.
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().logoutByServer = nullptr;
    }

    // Sends one request and waits for its end. The token is set on each call, so leaving it out
    // sends the request signed out, even after a login.
    OrgReply call(const std::string& path, ApiRequestMethod method, const Json& params, const std::string& token = {})
    {
        QZClient::instance().setAccessToken(token);
        // Shared with the callback, which may still run after the wait has given up and this
        // function has returned.
        auto reply = std::make_shared<OrgReply>();
        const int before = refusedSessions;
        apiRequest(path, method, params,
            [reply](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
                *reply = { true, data, message };
            });
        // A refused session is counted by the hook and need not reach the callback, so either one
        // ends the wait. If neither comes, the reply returned still has done false.
        testsupport::runUntil([&] { return reply->done || refusedSessions > before; });
        return *reply;
    }
    Json login(const std::string& name)
    {
        const auto reply = call("profile/login", ApiRequestMethod::POST,
            { { "username", name }, { "password", kDemoPassword }, { "imei", "X" } });
        // The message is empty both on success and when nothing arrived, so done has to be checked
        // with it.
        EXPECT_TRUE(reply.done && !reply.message) << reply.message.value_or("no answer");
        return reply.data;
    }
    // The ids of the directory's items, and of the conversations a first
    // synchronisation brings.
    std::set<std::string> directoryIds(const std::string& token)
    {
        std::set<std::string> ids;
        // Version "0" asks for the whole directory. The items are copied out because the reply is
        // a temporary; if its data is null, the loop finds nothing and the set stays empty.
        const Json items = call("addressbook/sync", ApiRequestMethod::POST, { { "updatedAt", "0" } }, token).data["items"];
        for (const auto& item : items)
            ids.insert(item.value("id", ""));
        return ids;
    }
    std::set<std::string> chatIds(const std::string& token)
    {
        // Both versions are "0", as on a device that has never synchronised, so the conversations
        // come complete.
        const Json syncReq { { "chat", { { "version", "0" } } }, { "message", { { "version", "0" } } } };
        std::set<std::string> ids;
        const Json chats = call("messages/sync", ApiRequestMethod::POST, { { "syncReq", syncReq } }, token)
                               .data["chat"]["changes"];
        for (const auto& chat : chats)
            ids.insert(chat.value("targetId", ""));
        return ids;
    }

    // Declared before the service, and therefore destroyed after it.
    std::unique_ptr<DemoWorld> world;
    std::unique_ptr<DemoService> service;
    // Collects what the service prints; a test reads the reminder from it.
    std::ostringstream console;
    int refusedSessions = 0;
};

TEST_F(DemoOrganizationsTest, TheDemoUserSwitchesIntoTheOtherOrganisationsDirectoryAndChats)
{
    const Json first = login(kDemoLogin);
    EXPECT_EQ(first["organization"], (Json { { "id", "2001" }, { "fullname", "青禾科技有限公司" } }));
    ASSERT_EQ(first["alternativeProfiles"].size(), 1u);
    const Json other = first["alternativeProfiles"][0];
    EXPECT_EQ(other["id"], "1101");
    EXPECT_EQ(other["status"], "1");
    EXPECT_EQ(other["organization"]["fullname"], "蓝湾贸易有限公司");
    // The signed-in profile and its one alternative make two.
    EXPECT_EQ(QZUser::createWithData(first)->companyCount(), 2u) << "the login screen opens the organisation choice";
    const std::string firstToken = first["access_token"];

    const auto refused = call("profile/runas", ApiRequestMethod::POST, { { "id", "1002" }, { "imei", "X" } }, firstToken);
    EXPECT_EQ(refused.message, "没有这个公司的账号") << "a colleague's profile is not the user's";

    const auto switched = call("profile/runas", ApiRequestMethod::POST, { { "id", "1101" }, { "imei", "X" } }, firstToken);
    // The message is streamed only when the assertion fails, which is when there is one to
    // dereference.
    ASSERT_FALSE(switched.message) << *switched.message;
    EXPECT_EQ(switched.data["id"], "1101");
    EXPECT_EQ(switched.data["organization"]["id"], "2002");
    EXPECT_EQ(switched.data["loginAccount"], kDemoLogin);
    // Seen from the other side, the first profile is now the alternative.
    EXPECT_EQ(switched.data["alternativeProfiles"][0]["id"], "1001");
    const std::string otherToken = switched.data["access_token"];
    EXPECT_NE(otherToken, firstToken);
    // The token alone says which profile is meant: the request carries no id.
    EXPECT_EQ(call("profile", ApiRequestMethod::GET, Json::object(), otherToken).data["id"], "1101");

    const auto otherDirectory = directoryIds(otherToken);
    // The whole set is compared, so a single entry from the first organisation would fail it.
    EXPECT_EQ(otherDirectory, (std::set<std::string> { "1101", "1102", "1103", "3101", "4101" }));
    EXPECT_EQ(chatIds(otherToken), (std::set<std::string> { "4101", "1102" }));
    // The first token still works after the switch; the two sessions exist side by side.
    const auto firstDirectory = directoryIds(firstToken);
    EXPECT_TRUE(firstDirectory.count("1001") && firstDirectory.count("3001"));
    for (const char* stranger : { "1101", "1102", "3101", "4101", "1201" })
        EXPECT_FALSE(firstDirectory.count(stranger)) << stranger;
    EXPECT_FALSE(chatIds(firstToken).count("4101"));

    // And back.
    const auto back = call("profile/runas", ApiRequestMethod::POST, { { "id", "1001" }, { "imei", "X" } }, otherToken);
    // Switching back returns the token of the first login, not a new one.
    EXPECT_EQ(back.data["access_token"], firstToken);
    EXPECT_EQ(refusedSessions, 0);
}

TEST_F(DemoOrganizationsTest, AJoinRequestWaitsAndItsRemindersReachTheConsole)
{
    const Json pending = login(kPendingLogin);
    EXPECT_EQ(pending["status"], "1");
    EXPECT_EQ(pending["type"], "13");
    EXPECT_EQ(pending["organization"], (Json { { "id", "2003" }, { "fullname", "远山设计工作室" } }));
    EXPECT_EQ(pending["fullname"], "孙悦");

    // Nobody is signed in yet when the reminder goes.
    const auto reminded = call("openaccount/noticeadmin", ApiRequestMethod::GET, { { "tenantId", "2003" }, { "user", "孙悦" } });
    ASSERT_TRUE(reminded.done);
    EXPECT_FALSE(reminded.message);
    EXPECT_NE(console.str().find("孙悦 reminds the administrators of 远山设计工作室"), std::string::npos) << console.str();
    // The demo user is already a member of 2001, so there is no request to remind anyone of.
    const auto nobody = call("openaccount/noticeadmin", ApiRequestMethod::GET, { { "tenantId", "2001" }, { "user", "王小明" } });
    EXPECT_EQ(nobody.message, "没有待审核的申请");
    EXPECT_EQ(refusedSessions, 0);
    EXPECT_FALSE(directoryIds(login(kDemoLogin)["access_token"]).count("1201")) << "not a member yet";
}

TEST_F(DemoOrganizationsTest, TheFirstProfileTakesAnUploadedAvatarAndAName)
{
    const std::string token = login(kDemoLogin)["access_token"];
    // uploadJpegImage takes no token, so it has to be set on the client first. The later calls
    // pass it again, since call() would otherwise clear it.
    QZClient::instance().setAccessToken(token);
    auto picture = platform::Image::solid({ 64, 64 }, platform::Color::rgb(40, 136, 229));
    auto uploaded = std::make_shared<OrgReply>();
    uploadJpegImage(picture, [uploaded](const Json& data, const std::optional<std::string>& message,
                                 const std::optional<std::string>&) { *uploaded = { true, data, message }; });
    ASSERT_TRUE(testsupport::runUntil([&] { return uploaded->done; }));
    ASSERT_FALSE(uploaded->message) << *uploaded->message;
    const std::string fileId = uploaded->data.value("id", "");
    const std::string imageUrl = uploaded->data.value("imageUrl", "");
    EXPECT_EQ(imageUrl, service->baseUrl() + "files/" + fileId);

    struct Case {
        const char* what;
        Json change;
        const char* refusal;  // nullptr: accepted
    };
    // The cases run in order against one profile. The uploaded avatar and the new name are the
    // accepted ones, and the read after the loop expects just these two.
    const Case cases[] = {
        { "an avatar nobody uploaded", { { "avatar", "F999" } }, "资料不正确" },
        { "an empty name", { { "fullname", "" } }, "资料不正确" },
        { "the uploaded avatar", { { "avatar", fileId } }, nullptr },
        { "a new name", { { "fullname", "王晓明" } }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = call("profile", ApiRequestMethod::PUT, c.change, token);
        EXPECT_EQ(reply.message, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt);
    }
    const Json profile = call("profile", ApiRequestMethod::GET, Json::object(), token).data;
    EXPECT_EQ(profile["avatar"], imageUrl);
    EXPECT_EQ(profile["defaultAvatar"], false);
    EXPECT_EQ(profile["fullname"], "王晓明");
}

TEST_F(DemoOrganizationsTest, ASeedsOrganisationsAreChecked)
{
    // Left open after "otherOrganizations": each case supplies that value, and the closing brace
    // is added in the loop.
    const std::string base = R"({"organization": {"id": "1", "fullname": "甲"},
        "users": [{"id": "u1", "fullname": "一"}, {"id": "u2", "fullname": "二"}, {"id": "u3", "fullname": "三"}],
        "departments": [], "chats": [],
        "accounts": [{"login": "a", "userId": "u1", "salt": "s",
                      "sha256": "0000000000000000000000000000000000000000000000000000000000000000"}],
        "otherOrganizations": )";
    struct Case {
        const char* section;
        const char* fault;  // nullptr: accepted
    };
    // Each refused section breaks one rule of the base: u9 is not among its users, u2 cannot be in
    // two organisations, u3 is pending without being a member, only u1 has an account that a
    // profile can belong to, and id "1" is already the main organisation's.
    const Case cases[] = {
        { R"([{"id": "2", "fullname": "乙", "members": ["u2"], "profiles": [{"id": "u2", "of": "u1"}]}])", nullptr },
        { R"({"id": "2"})", "must be an array" },
        { R"([{"id": "2", "fullname": "乙", "members": ["u9"]}])", "unknown user" },
        { R"([{"id": "2", "fullname": "乙", "members": ["u2"]}, {"id": "3", "fullname": "丙", "members": ["u2"]}])",
            "two organisations" },
        { R"([{"id": "2", "fullname": "乙", "members": ["u2"], "pending": ["u3"]}])", "must be a member" },
        { R"([{"id": "2", "fullname": "乙", "members": ["u2"], "profiles": [{"id": "u2", "of": "u3"}]}])",
            "account of its own" },
        { R"([{"id": "1", "fullname": "乙", "members": ["u2"]}])", "listed twice" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        std::string error;
        const auto seeded = DemoWorld::fromText(base + c.section + "}", error);
        if (!c.fault) {
            EXPECT_TRUE(seeded) << error;
            continue;
        }
        EXPECT_FALSE(seeded);
        // Only a part of the error is compared, so its wording around that part may change.
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

} // namespace
