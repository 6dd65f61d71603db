/*
 * Drives the API client against a fake HTTP server, from building the URL and headers to reading
 * the reply envelope of status, message and data. A test registers a reply, sends a request and
 * turns the run loop until the completion has run or the operation has finished. Much of it
 * concerns the session: which URLs may carry the access token, when a 401 logs the user out, and
 * which replies are dropped because the token changed. The client is one shared instance, so
 * settings changed on it have to be put back.
 */
#include "ApiOutcome.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpOperation.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::FakeRestService;
using testsupport::runUntil;

namespace {

using Outcome = ApiOutcome;

// Absent data leave the member out, while nullptr writes "data": null; the reply tests rely on
// that difference. Status "0" is the only one the client takes as success.
Json envelope(const Json& data, std::string status = "0", std::string message = "")
{
    Json reply = { { "status", status }, { "message", message } };
    if (!isAbsent(data))
        reply["data"] = data;
    return reply;
}

// Counts what the client reports to the app shell: logouts forced by the server and replies that
// show the network works.
class QZClientTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // The hooks live in a shared object and capture this fixture, so TearDown has to clear
        // them before the fixture is gone; otherwise a later reply would call into a destroyed
        // object.
        AppShellHook::shared().logoutByServer = [this] { ++logouts; };
        AppShellHook::shared().onNetworkOK = [this] { ++networkOKs; };
    }

    void TearDown() override
    {
        AppShellHook::shared().logoutByServer = nullptr;
        AppShellHook::shared().onNetworkOK = nullptr;
        AppShellHook::shared().accessTokenChanged = nullptr;
        // One test shortens the deadline to 2 seconds; as the client outlives the fixture, the
        // later tests would inherit it.
        client.setRequestTimeoutSeconds(QZClient::kRequestTimeoutSeconds);
    }

    // Sends and turns the loop until the completion ran.
    Outcome request(const std::string& api, ApiRequestMethod method = ApiRequestMethod::GET,
                    const Json& params = nullptr)
    {
        Outcome outcome;
        client.requestWithAPI(api, method, params, outcome.completion());
        EXPECT_TRUE(runUntil([&] { return outcome.calls > 0; }));
        return outcome;
    }

    FakeRestService service;
    QZClient& client = QZClient::instance();
    int logouts = 0;
    int networkOKs = 0;
};

// A relative path gets the API base in front and lang=utf8 behind it, joined by "?" or, if there
// is a query already, by "&". A full http or https URL is left as it is, without lang.
TEST_F(QZClientTest, BuildsFullUrlsFromPaths)
{
    const std::string base = service.url("/api/");
    struct Case {
        std::string api;
        std::string url;
    } cases[] = {
        { "tasks", base + "tasks?lang=utf8" },
        { "tasks?page=2", base + "tasks?page=2&lang=utf8" },
        { "http://cdn.example.com/a.png", "http://cdn.example.com/a.png" },
        { "https://example.com/x?y=1", "https://example.com/x?y=1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.requestCompleteURLWithAPI(c.api), c.url) << c.api;
}

TEST_F(QZClientTest, SendsParametersByMethodWithDeviceIdOnlyOnGet)
{
    platform::UserDefaults::standard().setString("DEV-42", "deviceId");
    service.on("*", "/api/tasks", FakeRestReply::json(envelope(Json::object())));
    // GET carries these in the query, the other methods as a JSON body. lang is in the query for
    // all four, but dev_uuid only for GET.
    const Json params = { { "page", "2" } };
    struct Case {
        ApiRequestMethod method;
        const char* verb;
        bool inQuery;
    } cases[] = {
        { ApiRequestMethod::GET, "GET", true },
        { ApiRequestMethod::POST, "POST", false },
        { ApiRequestMethod::PUT, "PUT", false },
        { ApiRequestMethod::DELETE, "DELETE", false },
    };
    for (const auto& c : cases) {
        request("tasks", c.method, params);
        const auto sent = service.lastRequest().value();
        EXPECT_EQ(sent.method, c.verb);
        EXPECT_EQ(sent.queryValue("lang"), "utf8") << c.verb;
        if (c.inQuery) {
            EXPECT_EQ(sent.queryValue("dev_uuid"), "DEV-42");
            EXPECT_EQ(sent.queryValue("page"), "2");
            // rfind from position 0 can match only at the start, so this tests a prefix.
            EXPECT_EQ(sent.query.rfind("lang=utf8&", 0), 0u) << "the parameters follow lang: " << sent.query;
        } else {
            EXPECT_EQ(sent.queryValue("dev_uuid"), "") << c.verb;
            EXPECT_EQ(sent.json().value_or(Json()), params) << c.verb;
        }
    }
}

TEST_F(QZClientTest, SendsTheStandardHeadersAndTheTokenOnlyWhenThereIsOne)
{
    service.on("GET", "/api/me", FakeRestReply::json(envelope(Json::object())));
    client.setAgentString("morvaneOA;5.0;iPhone");
    // An empty token has to leave the header out altogether, not send "Bearer " with nothing
    // behind it.
    client.setAccessToken("");
    request("me");
    auto sent = service.lastRequest().value();
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_EQ(sent.header("User-Agent"), "morvaneOA;5.0;iPhone");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("X-Requested-With"), "XMLHttpRequest");

    client.setAccessToken("T1");
    request("me");
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer T1");
}

TEST_F(QZClientTest, KeepsTheTokenFromOtherHosts)
{
    // A second server on the same address but another port. That is enough to make it foreign,
    // since the port is part of what is compared.
    FakeRestService elsewhere;
    elsewhere.on("GET", "/x", FakeRestReply::json(envelope(Json::object())));
    service.on("GET", "/files/x", FakeRestReply::json(envelope(Json::object())));
    client.setAccessToken("T1");

    request(elsewhere.url("/x"));
    EXPECT_FALSE(elsewhere.lastRequest()->hasHeader("Authorization"));
    request(service.url("/files/x"));
    EXPECT_EQ(service.lastRequest()->header("Authorization"), "Bearer T1");

    // Scheme, host and port must all match, and the scheme is compared without regard to case. In
    // the row with "@", the address and port in front of it are only user name and password, and
    // the host is what follows. In the next row the service's address is merely the beginning of a
    // longer host name.
    struct Case {
        std::string url;
        bool trusted;
    } cases[] = {
        { service.url("/api/tasks"), true },
        { "HTTP://127.0.0.1:" + std::to_string(service.port()) + "/files/a", true },
        { "https://127.0.0.1:" + std::to_string(service.port()) + "/api/", false },
        { "http://127.0.0.1:" + std::to_string(service.port()) + "@evil.example.com/api/", false },
        { "http://127.0.0.1.evil.example.com/api/", false },
        { "file:///etc/passwd", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.isTrustedUrl(c.url), c.trusted) << c.url;
}

// The transport reads a URL as curl does: up to a NUL, with "\\" inside the
// user part, numeric hosts normalised. The trust check must judge the host
// the request really goes to, and a URL that only looks like the service's
// must carry the token nowhere.
TEST_F(QZClientTest, TokenNeverFollowsAUrlThatCurlReadsOtherwise)
{
    FakeRestService elsewhere;
    elsewhere.on("*", "/*", FakeRestReply::text("x"));
    service.on("*", "/*", FakeRestReply::json(envelope(Json::object())));
    client.setAccessToken("T1");
    const std::string api = "127.0.0.1:" + std::to_string(service.port());
    const std::string other = "127.0.0.1:" + std::to_string(elsewhere.port());
    // Read up to the NUL, this URL names the other server; read in full, that part becomes user
    // information and the host is the service. The NUL is added as a std::string of length 1,
    // because inside a literal it would end the text.
    const std::string hostile = "http://" + other + std::string(1, '\0') + "@" + api + "/files/x";

    struct Trust {
        std::string url;
        bool trusted;
    } trust[] = {
        { hostile, false },
        { "http://" + api + std::string(1, '\0') + "/files/x", false },
        { "http://" + api + "\t/files/x", false },
        { "http://" + other + "\\@" + api + "/files/x", true },
        { "http://127.1:" + std::to_string(service.port()) + "/files/x", true },
        { "http://LOCALHOST:" + std::to_string(service.port()) + "/files/x", false },
        { "http://" + other + "#@" + api + "/files/x", false },
        { "http://" + other + "?@" + api + "/files/x", false },
        { "http://user:pw@" + api + "/files/x", true },
        { "http://" + api + "/files/x?next=http://" + other, true },
        { service.url("/api"), true },
    };
    // dump() writes the NUL as an escape, so the message shows the whole URL.
    for (const auto& c : trust)
        EXPECT_EQ(client.isTrustedUrl(c.url), c.trusted) << nlohmann::json(c.url).dump();

    // Every way a URL from content reaches the transport (a pushed voice
    // message: the store's tests).
    struct Case {
        const char* name;
        // Starts the transfer and calls ended when the client reports the end, whether it
        // succeeded or not; both ways take the same checks.
        std::function<void(std::function<void()> ended)> send;
    } cases[] = {
        { "request with a full URL",
          [&](std::function<void()> ended) {
              client.requestWithAPI(hostile, ApiRequestMethod::GET, nullptr,
                  [ended](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
                      ended();
                  });
          } },
        { "download",
          [&](std::function<void()> ended) {
              client.downloadFileWithOption(nullptr, hostile, platform::Sandbox::documents() + "/x",
                  [ended](bool) { ended(); }, nullptr);
          } },
    };
    for (const auto& c : cases) {
        bool ended = false;
        c.send([&ended] { ended = true; });
        ASSERT_TRUE(runUntil([&] { return ended; })) << c.name;
        // No request at all may reach the other server, which is stricter than only leaving out
        // the header; the loop after it would name a header that did get there.
        EXPECT_EQ(elsewhere.requestCount(), 0u) << c.name;
        for (const auto& sent : elsewhere.requests())
            EXPECT_FALSE(sent.hasHeader("Authorization")) << c.name;
    }
    EXPECT_EQ(service.requestCount(), 0u) << "the transport refuses such a URL outright";
}

// Most URLs are one of the bases with a path behind it; whatever follows the
// base, the judgement is the parser's, and it follows the bases when they
// change.
TEST_F(QZClientTest, JudgesUrlsOnTheBasesAsTheParserReadsThem)
{
    FakeRestService elsewhere;
    // This base ends in "/", so nothing added to it can change the host. bare ends right after the
    // port, and the text behind it can still alter the address.
    const std::string api = service.url("/api/");
    const std::string bare = "http://127.0.0.1:" + std::to_string(service.port());
    // With the closed base only the characters matter: the row with "../.." leaves the API path
    // but stays on the service, and "#" turns the rest into a fragment, while a space, NUL or line
    // break refuses the URL. With the open base, "@" turns address and port into user information,
    // ".evil" spoils the port, and an added 0 names another port, as 4100 would become 41000.
    struct Case {
        std::string apiBase;
        std::string fileBase;
        std::string url;
        bool trusted;
    } cases[] = {
        { api, service.url("/files/"), api + "tasks?lang=utf8", true },
        { api, service.url("/files/"), api + "../../elsewhere#@evil.example.com/", true },
        { api, service.url("/files/"), api + "a b", false },
        { api, service.url("/files/"), api + "a" + std::string(1, '\0') + "b", false },
        { api, service.url("/files/"), api + "a\r\nHost: evil.example.com", false },
        { api, service.url("/files/"), api + std::string(10000, 'a'), true },
        // A base that does not end its host part leaves it open to what follows.
        { bare, service.url("/files/"), bare + "/tasks", true },
        { bare, service.url("/files/"), bare + "@evil.example.com/tasks", false },
        { bare, service.url("/files/"), bare + ".evil.example.com/tasks", false },
        { bare, elsewhere.url("/files/"), bare + "0/tasks", false },
        // The bases moved: the old one's URLs are foreign now.
        { elsewhere.url("/api/"), elsewhere.url("/files/"), api + "tasks", false },
        { elsewhere.url("/api/"), elsewhere.url("/files/"), elsewhere.url("/api/tasks"), true },
    };
    for (const auto& c : cases) {
        // The bases come from the saved setting, so each row stores its own before the check. The
        // ASSERT below makes sure that the new base is in force, as otherwise the row would be
        // judged on the previous one.
        QZUser::saveMySetting({ { "api", { { "baseUri", c.apiBase } } }, { "file", { { "baseUri", c.fileBase } } },
                                { "mqtt", { { "host", "127.0.0.1" } } } });
        ASSERT_EQ(ServerEnvironment::instance().API_BASE_URL(), c.apiBase);
        // Cut to 200 characters, since one row's URL is over ten thousand long.
        EXPECT_EQ(client.isTrustedUrl(c.url), c.trusted) << nlohmann::json(c.url.substr(0, 200)).dump();
    }
}

TEST_F(QZClientTest, SendsNothingForUnknownMethodCodes)
{
    service.on("*", "/api/tasks", FakeRestReply::json(envelope(Json::object())));
    // Stays in scope to the end of the test, so a completion that ran late would still be counted.
    Outcome refused;
    for (int code : { 4, -1 })
        EXPECT_EQ(client.requestWithAPI("tasks", static_cast<ApiRequestMethod>(code), nullptr, refused.completion()),
                  nullptr);
    // A proper request after the refused ones gives anything sent earlier the time to arrive. A
    // count of 1 then proves that the two unknown codes sent nothing.
    request("tasks");
    EXPECT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(refused.calls, 0);
}

TEST_F(QZClientTest, ReadsTheReplyEnvelope)
{
    const std::string network = kNetworkUnavailableMessage;
    // The envelope decides before the HTTP status does: a 404 with a readable envelope gives that
    // envelope's message and status. Any status but "0", or none, withholds the data, and an empty
    // message becomes a general one. Where no envelope can be read at all, the answer is the
    // network message with status "1", the same for HTML, an array, an empty body or a dropped
    // connection.
    struct Case {
        const char* name;
        FakeRestReply reply;
        Json data;  // absent: no data
        std::optional<std::string> message;
        std::optional<std::string> status;
    } cases[] = {
        { "array data", FakeRestReply::json(envelope(Json::array({ 1, 2 }))), Json::array({ 1, 2 }), {}, "0" },
        { "no data member", FakeRestReply::json(envelope(jsonAbsent())), jsonAbsent(), {}, "0" },
        { "null data", FakeRestReply::json(envelope(nullptr)), nullptr, {}, "0" },
        { "refused, empty message", FakeRestReply::json(envelope(Json::object(), "40012")), jsonAbsent(),
          "未知错误", "40012" },
        { "refused with message", FakeRestReply::json(envelope(Json::object(), "3", "没有权限")), jsonAbsent(),
          "没有权限", "3" },
        { "no status", FakeRestReply::json({ { "message", "" } }), jsonAbsent(), "未知错误", {} },
        { "error status with envelope", FakeRestReply::json(envelope(nullptr, "7", "已删除"), 404), jsonAbsent(),
          "已删除", "7" },
        { "HTTP 500 with HTML", FakeRestReply::text("<html>oops</html>", 500, "text/html"), jsonAbsent(), network,
          "1" },
        { "JSON that is no object", FakeRestReply::json(Json::array({ 1 })), jsonAbsent(), network, "1" },
        { "empty body", FakeRestReply::text("", 200, "application/json"), jsonAbsent(), network, "1" },
        { "connection dropped", FakeRestReply::drop(), jsonAbsent(), network, "1" },
    };
    for (auto& c : cases) {
        service.on("GET", "/api/reply", c.reply);
        const Outcome outcome = request("reply");
        EXPECT_EQ(outcome.calls, 1) << c.name;
        // Whether data are absent is compared first and apart, because "null data" must arrive as
        // null while "no data member" must arrive as absent.
        EXPECT_EQ(isAbsent(outcome.data), isAbsent(c.data)) << c.name;
        if (!isAbsent(c.data)) {
            EXPECT_EQ(outcome.data, c.data) << c.name;
        }
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
    }
}

// A reply read by its caller from the text, its list handed out element by
// element, reads as the same reply read as a value: data (less the list),
// message and status; the list's elements in order, and none from a reply
// that failed. A 401 and a reply of an earlier session reach nobody.
TEST_F(QZClientTest, AReplyReadFromItsTextReadsAsTheValueReply)
{
    // A dictionary, a number and a text, so the list reader has to pass on elements of any kind.
    const Json items = Json::array({ Json { { "id", "u1" } }, 2, "三" });
    // Two texts are written by hand to fix the order of their members: data comes before status.
    // In the refused one the reader meets the list before it knows that the reply failed, yet no
    // element may be handed out. The status there and in the row above is a number once and a text
    // once, and both must read alike. Another text breaks off inside the list.
    const std::vector<FakeRestReply> replies = {
        FakeRestReply::json(envelope(Json { { "updatedAt", "v1" }, { "items", items } })),
        FakeRestReply::text(R"({"data":{"items":[{"id":"u1"},2,"三"],"updatedAt":"v1"},"status":0})", 200,
            "application/json"),
        FakeRestReply::text(R"({"data":{"items":[{"id":"u1"}]},"status":"3","message":"没有权限"})", 200,
            "application/json"),
        FakeRestReply::json(envelope(Json::array({ 1 }))),
        FakeRestReply::json(envelope(nullptr, "7", "已删除"), 404),
        FakeRestReply::text("<html>oops</html>", 500, "text/html"),
        FakeRestReply::text(R"({"status":"0","data":{"items":[1,2)", 200, "application/json"),
        FakeRestReply::drop(),
    };
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        service.on("GET", "/api/reply", replies[i]);
        // The same reply read as a value gives the expectation, so this test needs no table of its
        // own.
        const Outcome value = request("reply");
        std::shared_ptr<std::string> text;
        int calls = 0;
        auto operation = client.requestTextWithAPI("reply", ApiRequestMethod::GET, nullptr,
            [&](std::shared_ptr<std::string> body) {
                ++calls;
                text = std::move(body);
            });
        // text and calls are captured by reference and belong to this round, so the completion has
        // to run before the round ends.
        ASSERT_TRUE(runUntil([&] { return calls == 1; }));
        Json elements = Json::array();
        Json readData;
        // The body can be null when nothing was received; an empty text is read in its place and
        // must give the same failure as the value reply.
        const auto read = QZClient::readReplyWithList(text ? *text : std::string(), "items",
            [&](Json&& element) { elements.push_back(std::move(element)); }, readData);
        EXPECT_EQ(read.message, value.message);
        EXPECT_EQ(read.status, value.status);
        Json data = value.data;
        // For the first reply the three items go to elements in order, and readData keeps
        // {"items": [], "updatedAt": "v1"}: the list stays as a member but is emptied. The
        // expectation is changed in the same way before the two are compared.
        if (data.is_object() && data.contains("items")) {
            EXPECT_EQ(elements, data["items"]);
            data["items"] = Json::array();
        } else {
            EXPECT_TRUE(elements.empty());
        }
        EXPECT_EQ(isAbsent(readData), isAbsent(data));
        if (!isAbsent(data)) {
            EXPECT_EQ(readData, data);
        }
    }

    // Two replies that must reach no caller: a 401, which logs out, and one whose token changed
    // from USER-A to USER-B after sending.
    service.on("*", "/api/tasks", FakeRestReply::json(envelope(nullptr, "401", "token expired"), 401));
    service.on("*", "/api/other", FakeRestReply::json(envelope(Json::object())));
    int calls = 0;
    auto unauthorized = client.requestTextWithAPI("tasks", ApiRequestMethod::GET, nullptr,
        [&](std::shared_ptr<std::string>) { ++calls; });
    client.setAccessToken("USER-A");
    auto stale = client.requestTextWithAPI("other", ApiRequestMethod::GET, nullptr,
        [&](std::shared_ptr<std::string>) { ++calls; });
    client.setAccessToken("USER-B");
    // Neither completion is expected to run, so the wait is for the operations; waiting for calls
    // would not end.
    ASSERT_TRUE(runUntil([&] { return unauthorized->isFinished() && stale->isFinished(); }));
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(calls, 0);
}

// The caller that keeps a reply gets the reply's own data to move from, and
// reads every reply as a caller that only reads does: data, failures,
// a 401 of a service with its own session, a reply of an earlier session.
TEST_F(QZClientTest, AKeptReplyIsHandedOverAsEveryReplyIsRead)
{
    const Json big = Json { { "items", Json::array({ Json { { "id", "r1" }, { "title", "外勤" } }, 2, "三" }) } };
    // A 401 under this path belongs to a session of its own: it goes to the caller and must not
    // log the user out, which the last line of the test checks.
    client.addSeparateSessionPath("kept/session/");
    service.on("GET", "/api/kept/session/day", FakeRestReply::json(envelope(nullptr, "401", "会话过期"), 401));
    struct Case {
        const char* name;
        std::string api;
        FakeRestReply reply;
        // Switches the token after both requests are sent and before the loop turns, so that both
        // replies come from an earlier session.
        bool tokenChanges;
    } cases[] = {
        { "object data", "reply", FakeRestReply::json(envelope(big)), false },
        { "array data", "reply", FakeRestReply::json(envelope(Json::array({ 1, 2 }))), false },
        { "no data member", "reply", FakeRestReply::json(envelope(jsonAbsent())), false },
        { "refused", "reply", FakeRestReply::json(envelope(big, "3", "没有权限")), false },
        { "not JSON", "reply", FakeRestReply::text("<html>oops</html>", 500, "text/html"), false },
        { "dropped", "reply", FakeRestReply::drop(), false },
        { "own session refused", "kept/session/day", FakeRestReply::json(envelope(nullptr)), false },
        { "earlier session", "reply", FakeRestReply::json(envelope(big)), true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row with its own path does not use this reply; it gets the 401 registered above the
        // table.
        service.on("GET", "/api/reply", c.reply);
        client.setAccessToken("USER-A");
        // Both forms are sent side by side under the same token, so a difference between the two
        // outcomes comes from how the reply is handed over.
        Outcome read, kept;
        auto readOperation = client.requestWithAPI(c.api, ApiRequestMethod::GET, nullptr, read.completion());
        auto keptOperation = client.requestOwnedWithAPI(c.api, ApiRequestMethod::GET, nullptr, kept.ownedCompletion());
        if (c.tokenChanges)
            client.setAccessToken("USER-B");
        // Waits for the operations rather than the completions, because in the last row neither
        // completion runs.
        ASSERT_TRUE(runUntil([&] { return readOperation->isFinished() && keptOperation->isFinished(); }));
        EXPECT_EQ(kept.calls, c.tokenChanges ? 0 : 1);
        EXPECT_EQ(kept.calls, read.calls);
        EXPECT_EQ(isAbsent(kept.data), isAbsent(read.data));
        if (!isAbsent(read.data)) {
            EXPECT_EQ(kept.data, read.data);
        }
        EXPECT_EQ(kept.message, read.message);
        EXPECT_EQ(kept.status, read.status);
    }
    // The token belongs to the shared client, so it is taken away again.
    client.setAccessToken("");
    EXPECT_EQ(logouts, 0);
}

// The upload form reads only the envelope's data: it is handed over out of
// the parsed reply, the same value, and a reply without an object or a list
// there gives an empty object.
TEST_F(QZClientTest, TheDataOfAReadReplyIsTakenOutOfIt)
{
    // A response made by hand lets the parsing be called directly, without a server or the loop;
    // the completion has run by the time the call returns.
    platform::HttpResponse response;
    response.statusCode = 200;
    // "refused" is the only row without data at all. A text or a missing member under status "0"
    // still counts as success and gives an empty object, so a caller can read members without a
    // check.
    struct Case {
        const char* name;
        Json body;
        Json data;
        std::optional<std::string> status;
    } cases[] = {
        { "object", envelope(Json { { "id", "f1" }, { "length", 10 } }), Json { { "id", "f1" }, { "length", 10 } }, "0" },
        { "list", envelope(Json::array({ "a", "b" })), Json::array({ "a", "b" }), "0" },
        { "text", envelope("x"), Json::object(), "0" },
        { "none", envelope(jsonAbsent()), Json::object(), "0" },
        { "refused", envelope(Json { { "id", "f1" } }, "5", "太大"), jsonAbsent(), "5" },
    };
    // Not const, because the data are taken out of the body; c.body must not be read after the
    // call.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        // The client's present token is passed as the one the request was sent with, so the reply
        // counts as belonging to this session.
        client.parseHttpResult(c.body, service.url("/api/upload"), client.accessToken(), &response, false,
                               outcome.ownedCompletion());
        ASSERT_EQ(outcome.calls, 1);
        EXPECT_EQ(isAbsent(outcome.data), isAbsent(c.data));
        if (!isAbsent(c.data)) {
            EXPECT_EQ(outcome.data, c.data);
        }
        EXPECT_EQ(outcome.status, c.status);
    }
}

// A request that cannot end well still ends, with the answer a network
// failure gets, so whatever waits on it (a sync, a spinner) moves on.
TEST_F(QZClientTest, RequestsThatNeverEndWellGetTheNetworkFailureAnswer)
{
    auto& transport = platform::HttpClient::shared();
    // The limit is for a pause without data, not for the whole transfer. One second keeps the test
    // short.
    transport.setInactivityTimeout(1);
    // The dripping reply sends one byte every 3 seconds, so the 1 second limit strikes between two
    // bytes. The large reply is one byte over the cap and would otherwise be fine in status and
    // type; being all spaces, it could not be read as an envelope either.
    struct Case {
        const char* name;
        FakeRestReply reply;
    } cases[] = {
        { "server never answers", FakeRestReply::never() },
        { "server drips slower than the limit", FakeRestReply::streamed(envelope(Json::object()).dump(), 1, 3) },
        { "reply larger than the in-memory cap",
          FakeRestReply::text(std::string(platform::HttpClient::kMaxReplyBodyBytes + 1, ' '), 200,
                              "application/json") },
    };
    for (auto& c : cases) {
        service.on("GET", "/api/slow", c.reply);
        const Outcome outcome = request("slow");
        EXPECT_EQ(outcome.calls, 1) << c.name;
        EXPECT_TRUE(isAbsent(outcome.data)) << c.name;
        EXPECT_EQ(outcome.message, kNetworkUnavailableMessage) << c.name;
        EXPECT_EQ(outcome.status, "1") << c.name;
    }
    // The transport is shared like the client, and TearDown does not reset this value. The checks
    // above are EXPECTs, so a failed one still gets here.
    transport.setInactivityTimeout(platform::HttpClient::kDefaultInactivityTimeoutSeconds);
}

// A reply that trickles in keeps the no-data limit from firing; the
// request's own deadline still ends it, as a network failure, even when what
// came before it reads as a whole envelope.
TEST_F(QZClientTest, ATricklingReplyEndsAtTheRequestDeadline)
{
    EXPECT_EQ(client.requestTimeoutSeconds(), QZClient::kRequestTimeoutSeconds);
    client.setRequestTimeoutSeconds(2);
    // Longer than 40 bytes, so at a byte a second it takes over 40 seconds, far past the 2 second
    // deadline.
    const std::string whole = envelope({ { "a", std::string(40, 'x') } }).dump();
    // In the last row the first piece is the whole envelope, followed by eight pieces of spaces of
    // the same size, one a second. JSON allows such spaces, so a client that read what it had at
    // the deadline would report success; the reply must fail because it had not ended.
    struct Case {
        const char* name;
        ApiRequestMethod method;
        FakeRestReply reply;
    } cases[] = {
        { "a byte a second", ApiRequestMethod::GET, FakeRestReply::streamed(whole, 1, 1) },
        { "a byte a second to a post", ApiRequestMethod::POST, FakeRestReply::streamed(whole, 1, 1) },
        { "the envelope, then padding a piece a second", ApiRequestMethod::GET,
          FakeRestReply::streamed(whole + std::string(whole.size() * 8, ' '), whole.size(), 1) },
    };
    for (auto& c : cases) {
        service.on("*", "/api/trickle", c.reply);
        // Runs under the 2 seconds set above. A byte a second is no pause to the no-data limit, so
        // only the deadline can end these.
        const Outcome outcome = request("trickle", c.method, Json::object());
        EXPECT_EQ(outcome.calls, 1) << c.name;
        EXPECT_TRUE(isAbsent(outcome.data)) << c.name;
        EXPECT_EQ(outcome.message, kNetworkUnavailableMessage) << c.name;
        EXPECT_EQ(outcome.status, "1") << c.name;
    }
}

// The sign-in and every other API request stay with the service: a redirect
// to another port sends nothing there and fails the request, while one within
// the service's origin still leads to the reply.
TEST_F(QZClientTest, ApiRequestsFollowNoRedirectOffTheServiceOrigin)
{
    FakeRestService elsewhere;
    // Answers whatever is asked of it, so a request that was led there would come back as a
    // success and show in the outcome as well as in the count.
    elsewhere.on("*", "/*", FakeRestReply::json(envelope({ { "token", "stolen" } })));
    service.on("*", "/api/landed", FakeRestReply::json(envelope({ { "landed", true } })));
    const Json password = { { "mobile", "13800000000" }, { "password", "secret" } };
    struct Case {
        const char* api;
        ApiRequestMethod method;
        Json params;
    } cases[] = {
        { "profile/login", ApiRequestMethod::POST, password },
        { "tasks", ApiRequestMethod::GET, nullptr },
        { "tasks", ApiRequestMethod::PUT, { { "title", "t" } } },
    };
    for (const int status : { 301, 302, 307 }) {
        for (const auto& c : cases) {
            const std::string name = std::to_string(status) + " " + c.api;
            // The redirect has a readable envelope of its own with status "0". It must not be
            // taken for the reply, so the outcome has to be the network failure and not {"moved":
            // true}.
            FakeRestReply away = FakeRestReply::json(envelope({ { "moved", true } }), status);
            away.headers = { { "Location", elsewhere.url(std::string("/api/") + c.api + "?lang=utf8") } };
            // Registering the same path again replaces the reply, so each round sets its own
            // redirect, first the one leading away and then the one leading home.
            service.on("*", std::string("/api/") + c.api, away);
            const Outcome refused = request(c.api, c.method, c.params);
            EXPECT_EQ(refused.calls, 1) << name;
            EXPECT_TRUE(isAbsent(refused.data)) << name;
            EXPECT_EQ(refused.message, kNetworkUnavailableMessage) << name;
            EXPECT_EQ(refused.status, "1") << name;
            // The count runs over all nine rounds, so it shows that none of them reached the other
            // port, with or without a body.
            EXPECT_EQ(elsewhere.requestCount(), 0u) << name;

            // curl keeps a PUT's body across a redirect at 307 and 308 only.
            const int homeStatus = c.method == ApiRequestMethod::PUT ? 307 : status;
            FakeRestReply home = FakeRestReply::json(envelope({ { "moved", true } }), homeStatus);
            // 302 uses a path without a host and the others a full URL, so both forms of Location
            // are followed within the service.
            home.headers = { { "Location", status == 302 ? "/api/landed" : service.url("/api/landed") } };
            service.on("*", std::string("/api/") + c.api, home);
            const Outcome followed = request(c.api, c.method, c.params);
            // The data of the landing route show that the redirect was followed to its end; its
            // own envelope said "moved".
            EXPECT_EQ(followed.data, Json({ { "landed", true } })) << name;
            EXPECT_EQ(followed.status, "0") << name;
        }
    }
    EXPECT_EQ(logouts, 0);
}

// This form does not unpack the reply: outcome.data is the entire object with status, message and
// data. A reply that was read also tells the shell once that the network works.
TEST_F(QZClientTest, WholeEnvelopeFormGetsTheEnvelope)
{
    const Json reply = envelope(Json::array({ "a" }));
    service.on("GET", "/api/whole", FakeRestReply::json(reply));
    Outcome outcome;
    client.httpRequestWithURL("whole", ApiRequestMethod::GET, nullptr, outcome.completion());
    ASSERT_TRUE(runUntil([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.data, reply);
    EXPECT_EQ(networkOKs, 1);
}

// On the login path a 401 means a wrong password, so the caller gets the server's message and
// nobody is logged out. On another path it means that the session has ended: the shell is told and
// the completion does not run.
TEST_F(QZClientTest, UnauthorizedLogsOutExceptOnTheLoginPath)
{
    service.on("*", "/api/profile/login", FakeRestReply::json(envelope(nullptr, "1001", "密码错误"), 401));
    service.on("*", "/api/tasks", FakeRestReply::json(envelope(nullptr, "401", "token expired"), 401));

    const Outcome login = request("profile/login", ApiRequestMethod::POST, { { "mobile", "1" } });
    EXPECT_EQ(login.message, "密码错误");
    EXPECT_EQ(login.status, "1001");
    EXPECT_EQ(logouts, 0);

    Outcome other;
    auto operation = client.requestWithAPI("tasks", ApiRequestMethod::GET, nullptr, other.completion());
    // As the completion stays silent here, finishing is the only sign that the reply was handled.
    ASSERT_TRUE(runUntil([&] { return operation->isFinished(); }));
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(other.calls, 0);
}

TEST_F(QZClientTest, UnauthorizedFromAServiceWithItsOwnSessionReachesTheCallerInstead)
{
    // The closing slash is part of the match: "own/api/day" lies under the path, while "own/apix"
    // merely begins with similar letters and is treated as an ordinary API path, with a logout and
    // no completion.
    client.addSeparateSessionPath("own/api/");
    service.on("*", "/api/own/api/day", FakeRestReply::json(envelope(nullptr, "401", "会话过期"), 401));
    service.on("*", "/api/own/apix", FakeRestReply::json(envelope(nullptr, "401", "token expired"), 401));

    const Outcome own = request("own/api/day", ApiRequestMethod::GET, nullptr);
    EXPECT_EQ(own.message, "会话过期");
    EXPECT_EQ(own.status, "401");
    EXPECT_EQ(logouts, 0);

    Outcome beside;
    auto operation = client.requestWithAPI("own/apix", ApiRequestMethod::GET, nullptr, beside.completion());
    ASSERT_TRUE(runUntil([&] { return operation->isFinished(); }));
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(beside.calls, 0);
}

TEST_F(QZClientTest, DropsRepliesThatArriveAfterTheTokenChanged)
{
    service.on("*", "/api/tasks", FakeRestReply::json(envelope(Json::object())));
    service.on("*", "/api/profile/login", FakeRestReply::json(envelope(Json::object())));
    // A reply is delivered only if the token is the same as at sending, and two empty tokens count
    // as the same. After a user switch or a logout it would bring one user's data into another's
    // session. The login path is exempt, since signing in is what changes the token.
    struct Case {
        const char* name;
        std::string api;
        std::string tokenAtSending;
        std::string tokenAtReply;
        bool delivered;
    } cases[] = {
        { "user switch", "tasks", "USER-A", "USER-B", false },
        { "logout", "tasks", "USER-A", "", false },
        { "signed out throughout", "tasks", "", "", true },
        { "same session", "tasks", "USER-A", "USER-A", true },
        { "login path", "profile/login", "", "USER-A", true },
    };
    for (const auto& c : cases) {
        client.setAccessToken(c.tokenAtSending);
        Outcome outcome;
        // The operation is kept because a dropped reply can only be noticed by its finishing.
        auto operation = client.requestWithAPI(c.api, ApiRequestMethod::GET, nullptr, outcome.completion());
        client.setAccessToken(c.tokenAtReply);  // before the main loop can deliver anything
        ASSERT_TRUE(runUntil([&] { return operation->isFinished(); })) << c.name;
        EXPECT_EQ(outcome.calls, c.delivered ? 1 : 0) << c.name;
    }
}

TEST_F(QZClientTest, UserTokenChangeReachesTheClient)
{
    // The user object does not know the client; this hook is the link between them, and without it
    // the client would go on with its old token. TearDown removes it.
    AppShellHook::shared().accessTokenChanged = [](const std::string& token) {
        QZClient::instance().setAccessToken(token);
    };
    // The token has to follow three events: saving a new user, changing the data of the current
    // one, and logging out, which leaves it empty.
    QZUser::createWithData({ { "id", "7" }, { "access_token", "TOKEN-7" } })->save();
    EXPECT_EQ(client.accessToken(), "TOKEN-7");

    QZUser::currentUser().setData({ { "id", "7" }, { "access_token", "TOKEN-8" } });
    EXPECT_EQ(client.accessToken(), "TOKEN-8");

    QZUser::logout();
    EXPECT_EQ(client.accessToken(), "");
}

// Slashes at the end are skipped before the last part is taken, so "/a/b/" gives "b" and "a//"
// gives "a"; a path of slashes alone has no part left and gives "".
TEST(QZClientUtil, FileNamesAndKinds)
{
    struct Case {
        std::string path;
        std::string name;
    } cases[] = {
        { "/a/b/c.txt", "c.txt" }, { "/a/b/", "b" }, { "plain", "plain" }, { "a//", "a" }, { "/", "" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZClient::getFileNameFromPath(c.path), c.name) << c.path;
    EXPECT_TRUE(QZClient::isValidString("x"));
    // A text is valid only if it is not empty, whereas an empty dictionary or array passes: for
    // containers the kind alone decides.
    EXPECT_FALSE(QZClient::isValidString(""));
    EXPECT_FALSE(QZClient::isValidString(5));
    EXPECT_TRUE(QZClient::isValidDictionary(Json::object()));
    EXPECT_TRUE(QZClient::isValidArray(Json::array()));
    EXPECT_FALSE(QZClient::isValidArray(Json::object()));
}

} // namespace
