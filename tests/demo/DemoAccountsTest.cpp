// The demo service's accounts: SMS codes printed on its console, the picture
// check, password reset, the first password and the sign-up page, through
// the app's own request function.
#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "demo/DemoTestAccount.h"
#include "platform/foundation/Reachability.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

using demotest::kDemoLogin;
using demotest::kDemoPassword;

namespace {

// Exercises sign-in, codes, sign-up, passwords and profile edits against a running demo service.
// Except for the sign-up pages, which are fetched with a plain HTTP request, the tests go through
// call(), which sets the token, sends the request and runs the loop until a completion fills an
// AccountsReply or the session is refused. A reply without a message counts as success, while done
// tells whether a completion ran at all. SMS and picture codes are read back from the captured
// console by lastCode(), so the request that prints a code has to come before the lookup.
struct AccountsReply {
    bool done = false;
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
};

class DemoAccountsTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Fixes the reported network state, so that the tests do not depend on the connection of
        // the machine they run on.
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        // If the start fails, this returns from SetUp before the service pointer is used below.
        ASSERT_NO_FATAL_FAILURE(demotest::startRepositoryWorld(world, service, console));
        // The token goes only to the API base the app was given.
        QZUser::saveMySetting({ { "api", { { "baseUri", service->baseUrl() } } },
            { "file", { { "baseUri", service->baseUrl() + "files/" } } }, { "mqtt", { { "host", "127.0.0.1" } } } });
        // The hook captures the fixture and sits in a shared object, so TearDown has to clear it
        // before the fixture is destroyed.
        AppShellHook::shared().logoutByServer = [this] { ++refusedSessions; };
    }
    void TearDown() override
    {
        // The client is shared too; without this the last test's token would stay in it.
        QZClient::instance().setAccessToken("");
        AppShellHook::shared().logoutByServer = nullptr;
    }

    // A request to the service, with the token when one is given.
    // (A reply of 401 reaches no completion: it ends the session.)
    AccountsReply call(const std::string& path, ApiRequestMethod method, const Json& params, const std::string& token = {})
    {
        // Set on each call, even when empty: a call without a token drops the one used before it,
        // so a test must pass its token every time it wants the session.
        QZClient::instance().setAccessToken(token);
        // Shared with the completion, which may still run after the wait below has given up; a
        // local captured by reference would be gone by then.
        auto reply = std::make_shared<AccountsReply>();
        // The counter adds up over the whole test, so a new refusal is recognised by comparing
        // with its value on entry.
        const int before = refusedSessions;
        apiRequest(path, method, params,
            [reply](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
                *reply = { true, data, message, status };
            });
        // Either outcome ends the wait. After a refused session the reply comes back with done
        // false and no message, so a missing message alone does not prove success.
        testsupport::runUntil([&] { return reply->done || refusedSessions > before; });
        return *reply;
    }
    // Sends no token and thereby clears the client's; the new one is in the reply's access_token,
    // for the test to pass on.
    AccountsReply login(const std::string& name, const std::string& password)
    {
        return call("profile/login", ApiRequestMethod::POST, { { "username", name }, { "password", password }, { "imei", "X" } });
    }
    // The last code the console shows for the number after the marker.
    std::string lastCode(const std::string& pattern)
    {
        // The pattern needs one capture group. Each round cuts the text off after a match, so with
        // two codes printed the second is returned; with none the result is empty, which the
        // callers catch by checking the length.
        std::smatch match;
        std::string text = console.str();
        std::string code;
        const std::regex wanted(pattern);
        while (std::regex_search(text, match, wanted)) {
            // Copied out before the text is replaced, because the match holds iterators into it.
            code = match[1];
            text = match.suffix();
        }
        return code;
    }

    // Members are destroyed in reverse order: the service goes first, while the console and the
    // world it was started with still exist.
    std::unique_ptr<DemoWorld> world;
    std::ostringstream console;
    std::unique_ptr<DemoService> service;
    int refusedSessions = 0;
};

} // namespace

TEST_F(DemoAccountsTest, AnSmsCodeResetsThePasswordOnce)
{
    const auto sent = call(std::string("verifycode/code/") + kDemoLogin, ApiRequestMethod::GET, { { "mobile", kDemoLogin } });
    ASSERT_FALSE(sent.message) << *sent.message;
    const std::string code = lastCode(R"(SMS to 13800138000: 验证码 (\d{6}))");
    ASSERT_EQ(code.size(), 6u) << console.str();

    // The wrong code must differ from the real one: normally 000000 is sent, but if that happens
    // to be the code, 111111 is. The attempt does not use the code up, as the next request
    // succeeds with it.
    const auto wrong = call("verifycode/verify", ApiRequestMethod::POST, { { "mobile", kDemoLogin }, { "code", "000000" == code ? "111111" : "000000" } });
    EXPECT_TRUE(wrong.message);
    const auto checked = call("verifycode/verify", ApiRequestMethod::POST, { { "mobile", kDemoLogin }, { "code", code } });
    ASSERT_FALSE(checked.message) << *checked.message;
    EXPECT_EQ(checked.data["id"], "1001");
    // This token comes from checking the code, not from a sign-in, and is what authorises the
    // reset below.
    const std::string token = checked.data.value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(checked.data.contains("password")) << "the service keeps no password to hand out";
    // A code is good once.
    EXPECT_TRUE(call("verifycode/verify", ApiRequestMethod::POST, { { "mobile", kDemoLogin }, { "code", code } }).message);

    const auto reset = call("verifycode/password", ApiRequestMethod::POST, { { "newPassword", "fresh_2026" } }, token);
    ASSERT_FALSE(reset.message) << *reset.message;
    // The message is an optional, so a sign-in that went through with the old password would have
    // none and fail this comparison.
    EXPECT_EQ(login(kDemoLogin, kDemoPassword).message, "用户名或密码错误");
    EXPECT_FALSE(login(kDemoLogin, "fresh_2026").message);
    // Without a session the reset is refused.
    EXPECT_FALSE(call("verifycode/password", ApiRequestMethod::POST, { { "newPassword", "other_2026" } }).done);
    // The reset without a token got a 401, which shows as a reply never marked done and as one
    // count here.
    EXPECT_EQ(refusedSessions, 1);
}

TEST_F(DemoAccountsTest, CodeRequestsAnswerUnknownNumbersAndAskForAPictureAfterThree)
{
    EXPECT_EQ(call("verifycode/code/13900000000", ApiRequestMethod::GET, Json::object()).status, "10001");
    // Uses up exactly the codes that are given without a picture, so the request after the loop is
    // the first one refused with 10080.
    for (int i = 0; i < DemoWorld::kSmsCodesBeforePicture; ++i)
        EXPECT_FALSE(call(std::string("verifycode/code/") + kDemoLogin, ApiRequestMethod::GET, Json::object()).message);
    EXPECT_EQ(call(std::string("verifycode/code/") + kDemoLogin, ApiRequestMethod::GET, Json::object()).status, "10080");

    const auto picture = call(std::string("verifycode/imgcode/") + kDemoLogin, ApiRequestMethod::GET, Json::object());
    ASSERT_FALSE(picture.message);
    // rfind with position 0 tests for a prefix: it gives 0 when the string starts with the text
    // and npos otherwise.
    EXPECT_EQ(picture.data.value("base", "").rfind("data:image/png;base64,", 0), 0u);
    const std::string pictureCode = lastCode(R"(picture code for 13800138000: ([A-Z0-9]{4}))");
    ASSERT_EQ(pictureCode.size(), 4u) << console.str();
    // The parameters go in the address although the request is a POST; the body parameters stay
    // empty.
    const std::string query = std::string("verifycode/verifyimgcode?mobile=") + kDemoLogin + "&icode=";
    EXPECT_EQ(call(query + "ZZZZ", ApiRequestMethod::POST, Json::object()).status, "10084");
    // The wrong answer above did not spend the picture, so its own code still passes.
    EXPECT_FALSE(call(query + pictureCode, ApiRequestMethod::POST, Json::object()).message);
    EXPECT_FALSE(call(std::string("verifycode/code/") + kDemoLogin, ApiRequestMethod::GET, Json::object()).message)
        << "a passed picture lets codes out again";
}

TEST_F(DemoAccountsTest, SignUpCreatesAnAccountThatSignsInAndSetsItsPassword)
{
    EXPECT_EQ(call("h5/organizations", ApiRequestMethod::POST,
        { { "mobile", kDemoLogin }, { "password", "abc_123" }, { "fullname", "新同事" } }).message,
        std::optional<std::string>("该手机号已注册"));
    // Each row spoils one field and keeps the others acceptable: a mobile of ten digits, a
    // password of three characters, one with a space, an empty name and a name with markup.
    struct Case {
        const char* mobile;
        const char* password;
        const char* fullname;
    } refused[] = {
        { "1390000000", "abc_123", "新同事" },
        { "13900000000", "abc", "新同事" },
        { "13900000000", "abc 1234", "新同事" },
        { "13900000000", "abc_123", "" },
        { "13900000000", "abc_123", "<b>x</b>" },
    };
    for (const auto& c : refused)
        EXPECT_EQ(call("h5/organizations", ApiRequestMethod::POST,
            { { "mobile", c.mobile }, { "password", c.password }, { "fullname", c.fullname } }).status, "10088")
            << c.mobile << " " << c.password << " " << c.fullname;

    // The same number the refused rows used: that it can still be registered shows that none of
    // them created an account.
    const auto created = call("h5/organizations", ApiRequestMethod::POST,
        { { "mobile", "13900000000" }, { "password", "abc_123" }, { "fullname", "新同事" } });
    ASSERT_FALSE(created.message) << *created.message;
    const auto signedIn = login("13900000000", "abc_123");
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    EXPECT_EQ(signedIn.data["fullname"], "新同事");
    // Equal ids tie the sign-in to the account just created, not merely to one with the same name.
    EXPECT_EQ(signedIn.data["id"], created.data["id"]);

    // The first password of the set-password screen needs the old one.
    const std::string token = signedIn.data.value("access_token", "");
    // An empty old password is refused with a status, not with a 401, so the same token serves for
    // the next attempt.
    EXPECT_EQ(call("profile/password", ApiRequestMethod::POST, { { "newPassword", "next_123" }, { "oldPassword", "" } }, token).status,
        "10087");
    EXPECT_FALSE(call("profile/password", ApiRequestMethod::POST, { { "newPassword", "next_123" }, { "oldPassword", "abc_123" } }, token)
                     .message);
    EXPECT_FALSE(login("13900000000", "next_123").message);
}

TEST_F(DemoAccountsTest, TheSignUpPagesAreServedWithoutASession)
{
    struct Case {
        const char* page;
        const char* holds;
    } cases[] = {
        { "h5/organizations/new.html", "<form" },
        { "h5/organizations/success.html", "app://enterapp" },
    };
    for (const auto& c : cases) {
        // Built by hand, with no token put on it, because the pages must open for someone who has
        // no account yet.
        platform::HttpRequest request;
        request.url = service->baseUrl() + c.page;
        std::optional<platform::HttpResponse> response;
        platform::HttpClient::shared().send(std::move(request), [&](const platform::HttpResponse& r) { response = r; });
        // Stops here when no answer came, before the optional is dereferenced below.
        ASSERT_TRUE(testsupport::runUntil([&] { return response.has_value(); })) << c.page;
        EXPECT_EQ(response->statusCode, 200) << c.page;
        EXPECT_NE(response->body.find(c.holds), std::string::npos) << c.page;
    }
}

TEST_F(DemoAccountsTest, TheMePagesEditsAreKeptAndAnsweredBack)
{
    const auto signedIn = login(kDemoLogin, kDemoPassword);
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    const std::string token = signedIn.data.value("access_token", "");
    struct Case {
        Json change;
        bool taken;
    };
    // The order matters for qq: 20002 is stored first and the empty value is refused later, so
    // reading 20002 back shows that a refusal leaves the stored value alone. A phone may be
    // emptied, a mobile may not, and a birthday given as a number is refused.
    const Case cases[] = {
        { { { "qq", "20002" } }, true },
        { { { "phone", "" } }, true },
        { { { "introduction", "负责华南区" } }, true },
        { { { "qq", "" } }, false },
        { { { "mobile", "" } }, false },
        { { { "birthday", 12 } }, false },
    };
    for (const auto& c : cases) {
        // Names the change in the failure output, since all rows share the same expectation.
        SCOPED_TRACE(c.change.dump());
        const auto reply = call("profile", ApiRequestMethod::PUT, c.change, token);
        EXPECT_EQ(!reply.message, c.taken);
    }
    const auto profile = call("profile", ApiRequestMethod::GET, Json(), token);
    EXPECT_EQ(profile.data.value("qq", ""), "20002");
    // The fallback differs from the expected value on purpose: a profile without the phone field
    // would give "-" and fail, whereas an emptied phone gives "".
    EXPECT_EQ(profile.data.value("phone", "-"), "");
    EXPECT_EQ(profile.data.value("introduction", ""), "负责华南区");
    EXPECT_EQ(profile.data.value("mobile", ""), kDemoLogin);

    // Saved notification settings come back with the next registration.
    const Json settings { { "all", 1 }, { "reply", 0 }, { "detail", 0 }, { "disturb", 1 }, { "start", 79200000 },
        { "end", 28800000 }, { "audio", 1 } };
    ASSERT_FALSE(call("config/notify", ApiRequestMethod::POST, settings, token).message);
    // The object is compared as a whole, so a setting that was lost, added or changed fails; with
    // no settings in the reply the fallback is null, which does not match either.
    EXPECT_EQ(call("config", ApiRequestMethod::POST, { { "deviceId", "D1" } }, token).data.value("notifyConfig", Json()), settings);

    // Empty feedback is answered without an error but not kept: the list below holds just the
    // second text.
    EXPECT_FALSE(call("feedback", ApiRequestMethod::POST, { { "content", "" }, { "type", "1" } }, token).message);
    ASSERT_FALSE(call("feedback", ApiRequestMethod::POST, { { "content", "希望支持夜间模式" }, { "type", "1" } }, token).message);
    EXPECT_EQ(world->feedback(), std::vector<std::string> { "希望支持夜间模式" });
    EXPECT_NE(console.str().find("feedback from"), std::string::npos);
}

TEST_F(DemoAccountsTest, TheCurrentPasswordIsCheckedAgainBeforeAChange)
{
    const auto signedIn = login(demotest::kDemoLogin, demotest::kDemoPassword);
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    const std::string token = signedIn.data.value("access_token", "");
    // A wrong password here is an ordinary refusal with a message; the session survives it, and
    // the next request uses the same token.
    const auto wrong = call("user/passwordauth", ApiRequestMethod::POST, { { "password", "not-it" } }, token);
    EXPECT_TRUE(wrong.message);
    const auto right = call("user/passwordauth", ApiRequestMethod::POST, { { "password", demotest::kDemoPassword } }, token);
    EXPECT_FALSE(right.message);
    EXPECT_EQ(right.data, Json({ { "result", "1" } }));
}

TEST_F(DemoAccountsTest, TheLoginMobileChangesWithTheCodeSentToTheNewNumberOnce)
{
    const auto signedIn = login(kDemoLogin, kDemoPassword);
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    const std::string token = signedIn.data.value("access_token", "");
    constexpr const char* kNewMobile = "13912345678";

    // Neither a malformed number nor a colleague's login gets a code.
    for (const char* refused : { "1391234567", "13800138001", "" }) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(call("user/verifycode", ApiRequestMethod::POST, { { "mobile", refused } }, token).message);
    }
    // The code is printed under the new number, which is why the pattern below looks for that one
    // and not for the login's.
    const auto sent = call("user/verifycode", ApiRequestMethod::POST, { { "mobile", kNewMobile } }, token);
    ASSERT_FALSE(sent.message) << *sent.message;
    const std::string code = lastCode(R"(SMS to 13912345678: 验证码 (\d{6}))");
    ASSERT_EQ(code.size(), 6u) << console.str();

    // The code belongs to the number it was sent to.
    EXPECT_TRUE(call("user/updatemobile", ApiRequestMethod::POST, { { "mobile", "13912345679" }, { "code", code } }, token).message);
    // An empty code is refused as well. Neither refusal uses up the real code, since the change
    // right after succeeds with it.
    EXPECT_TRUE(call("user/updatemobile", ApiRequestMethod::POST, { { "mobile", kNewMobile }, { "code", "" } }, token).message);
    const auto changed = call("user/updatemobile", ApiRequestMethod::POST, { { "mobile", kNewMobile }, { "code", code } }, token);
    ASSERT_FALSE(changed.message) << *changed.message;
    EXPECT_TRUE(call("user/updatemobile", ApiRequestMethod::POST, { { "mobile", kNewMobile }, { "code", code } }, token).message)
        << "a code is good once";

    // The token was issued under the old number and still works after the change; the profile it
    // reads already has the new one.
    EXPECT_EQ(call("profile", ApiRequestMethod::GET, nullptr, token).data.value("loginAccount", ""), kNewMobile);
    // The old number is now answered with the same text as a wrong password, while the password
    // itself moves along to the new number.
    EXPECT_EQ(login(kDemoLogin, kDemoPassword).message, "用户名或密码错误");
    EXPECT_FALSE(login(kNewMobile, kDemoPassword).message);
}

TEST_F(DemoAccountsTest, APasswordChangedInTheOtherOrganisationIsTheAccountsPassword)
{
    const auto signedIn = login(kDemoLogin, kDemoPassword);
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    // Switching gives a token of its own. The password is changed with that token, then tried
    // through the ordinary sign-in, so the change has to reach the account and not just this
    // organisation's user.
    const auto switched = call("profile/runas", ApiRequestMethod::POST, { { "id", "1101" }, { "imei", "X" } },
        signedIn.data.value("access_token", ""));
    ASSERT_FALSE(switched.message) << *switched.message;
    const std::string token = switched.data.value("access_token", "");

    const auto changed = call("profile/password", ApiRequestMethod::POST,
        { { "oldPassword", kDemoPassword }, { "newPassword", "other_2026" } }, token);
    ASSERT_FALSE(changed.message) << *changed.message;
    EXPECT_FALSE(call("profile", ApiRequestMethod::GET, nullptr, token).message) << "the session goes on";
    // Needed beside the check above: a 401 would also leave the message empty, but it would raise
    // this count.
    EXPECT_EQ(refusedSessions, 0);
    EXPECT_EQ(login(kDemoLogin, kDemoPassword).message, "用户名或密码错误");
    EXPECT_FALSE(login(kDemoLogin, "other_2026").message);
}

TEST_F(DemoAccountsTest, AReminderToCompleteAProfileIsTakenOncePerUser)
{
    const auto signedIn = login(kDemoLogin, kDemoPassword);
    ASSERT_FALSE(signedIn.message) << *signedIn.message;
    const std::string token = signedIn.data.value("access_token", "");
    // The user's id is part of the path, taken from the sign-in reply.
    const std::string path = "assistant/remind/complete/" + signedIn.data.value("id", "");
    const auto first = call(path, ApiRequestMethod::GET, Json(), token);
    // Checked separately because a request that got no completion has no message either and would
    // pass the next line.
    EXPECT_TRUE(first.done);
    EXPECT_FALSE(first.message);
    const auto again = call(path, ApiRequestMethod::GET, Json(), token);
    EXPECT_EQ(again.message, "今天已经提醒过了");
}

TEST_F(DemoAccountsTest, SigningInSetsTheLoginCookieOfTheVotePages)
{
    // Filled by the hook through a reference to this local, so the hook must not outlive the test
    // body.
    std::vector<std::string> setCookies;
    AppShellHook::shared().signedInWithCookies = [&](const std::string&, const std::vector<std::string>& cookies) {
        setCookies = cookies;
    };
    EXPECT_FALSE(login(kDemoLogin, "wrong-password").message->empty());
    EXPECT_TRUE(setCookies.empty()) << "a refused sign-in sets nothing";
    const auto reply = login(kDemoLogin, kDemoPassword);
    // Cleared before the assertions that follow, since a failing one returns at once and would
    // leave the shared hook pointing at a dead local; TearDown does not reset this one.
    AppShellHook::shared().signedInWithCookies = nullptr;
    ASSERT_FALSE(reply.message) << *reply.message;
    // Exactly one cookie, so the refused attempt before added nothing and the successful one set
    // no others.
    ASSERT_EQ(setCookies.size(), 1u);
    const std::regex cookie("TQUID=[0-9a-f]{40}; Path=/; HttpOnly");
    // regex_match has to cover the whole header: forty lowercase hex digits, then these two
    // attributes and nothing after them.
    EXPECT_TRUE(std::regex_match(setCookies.front(), cookie)) << setCookies.front();
}
