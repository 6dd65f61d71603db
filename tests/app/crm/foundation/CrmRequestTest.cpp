/*
 * Runs the CRM request functions against a fake REST service and checks three things: which of the
 * caller's blocks a reply reaches, what goes over the wire, and how model values and pictures
 * become JSON parameters. A test scripts its replies through the route helper, makes the call,
 * then spins the main run loop until an outcome or a counter shows that the work is done. Session
 * state lives in shared singletons, so the fixture sets the token and the hooks again before each
 * test. The upload tests differ in that the conversion itself waits for the reply before it
 * returns.
 */
#include "crm/foundation/CrmRequest.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "../CrmOutcome.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "crm/foundation/CrmUtil.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"

namespace {

using testsupport::CrmRoutes;
using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::FakeRestService;

class CrmRequestTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // The client is shared between tests and some of them move on to token "T2", so each test
        // has to start from a known session.
        QZClient::instance().setAccessToken("T1");
        // These hooks capture the fixture. Assigning them in each SetUp makes them count into the
        // test now running and not into an earlier one.
        AppShellHook::shared().logoutByServer = [this] { ++logouts; };
        AppShellHook::shared().onNetworkOK = [this] { ++repliesRead; };
    }

    std::shared_ptr<platform::Image> picture() const
    {
        return platform::Image::solid({ 4, 4 }, platform::Color::black());
    }

    FakeRestService service;
    // Built from the service, so it must stay declared after it: members are initialised in
    // declaration order.
    CrmRoutes crm { service };
    int logouts = 0;
    // Lets a test wait for a reply that is expected to reach neither block, where an outcome would
    // give nothing to wait on.
    int repliesRead = 0;
};

TEST_F(CrmRequestTest, MapsEveryReplyOntoOneOfTheTwoBlocks)
{
    // A row with successes of 1 is checked against reply_; a row with 0 is checked against message
    // and status, and its null reply_ is not compared. An empty status skips the status check, as
    // in the last row, where the envelope carries the list [1] but its message "x" must still
    // arrive.
    struct Case {
        const char* name;
        FakeRestReply reply;
        int successes;
        Json reply_;
        const char* message;
        const char* status;
    } cases[] = {
        { "success without data holds only the status", FakeRestReply::json({ { "status", "0" } }), 1,
          { { "status", "0" } }, "", "" },
        { "data of any kind goes as it came", FakeRestReply::json({ { "status", "0" }, { "data", "text" } }), 1,
          { { "data", "text" }, { "status", "0" } }, "", "" },
        { "a list", FakeRestReply::json({ { "status", "0" }, { "data", { 1, 2 } } }), 1,
          { { "data", { 1, 2 } }, { "status", "0" } }, "", "" },
        { "refusal without a message", FakeRestReply::json({ { "status", "40012" }, { "message", "" } }), 0, nullptr,
          "未知错误", "40012" },
        { "refusal with its message", FakeRestReply::json({ { "status", "3" }, { "message", "没有权限" } }), 0, nullptr,
          "没有权限", "3" },
        { "no JSON", FakeRestReply::text("<html>oops</html>", 200, "text/html"), 0, nullptr,
          "您当前的网络状况不佳或者不可用", "1" },
        { "a JSON list is no envelope", FakeRestReply::json({ 1, 2, 3 }), 0, nullptr,
          "您当前的网络状况不佳或者不可用", "1" },
        { "a status of the wrong kind", FakeRestReply::json({ { "status", { 1 } }, { "message", "x" } }), 0, nullptr,
          "x", "" },
    };
    for (auto& c : cases) {
        crm.reply("GET", "crm/probe", c.reply);
        CrmOutcome outcome;
        crmGetRequest("crm/probe", Json::object(), outcome.success(), outcome.failure());
        // Waits for any call, not for exactly one, so a request that fires both blocks still
        // leaves the loop and is caught by the count below.
        ASSERT_TRUE(testsupport::runUntil([&] { return outcome.calls() > 0; })) << c.name;
        EXPECT_EQ(outcome.calls(), 1) << c.name;
        EXPECT_EQ(outcome.successes, c.successes) << c.name;
        if (c.successes) {
            EXPECT_EQ(outcome.reply, c.reply_) << c.name;
        } else {
            EXPECT_EQ(outcome.message, c.message) << c.name;
            if (*c.status) {
                EXPECT_EQ(outcome.status, c.status) << c.name;
            }
        }
    }
}

TEST_F(CrmRequestTest, SendsNothingToAnEarlierSessionOrAfterA401)
{
    // A 401 signs the user out and answers nobody.
    crm.reply("POST", "crm/probe", FakeRestReply::json({ { "status", "1" } }, 401));
    CrmOutcome unauthorized;
    crmPostRequest("crm/probe", { { "a", 1 } }, unauthorized.success(), unauthorized.failure());
    // Neither block is expected to run, so the logout counter is the signal that the 401 was
    // handled.
    ASSERT_TRUE(testsupport::runUntil([&] { return logouts == 1; }));

    // A reply that comes after the token changed reaches nobody.
    auto gate = crm.hold("DELETE", "crm/probe");
    CrmOutcome late;
    crmDeleteRequest("crm/probe", Json::object(), late.success(), late.failure());
    // The count is 2 because the POST above was the first request. Waiting for it makes sure the
    // DELETE left under "T1" before the token changes; otherwise it would belong to the new
    // session.
    ASSERT_TRUE(testsupport::runUntil([&] { return service.requestCount() == 2; }));
    QZClient::instance().setAccessToken("T2");
    gate->release();
    ASSERT_TRUE(testsupport::runUntil([&] { return repliesRead >= 1; }));
    // One more turn lets work queued by the reply run, so a block called late would still be
    // counted.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(late.calls(), 0);
    EXPECT_EQ(unauthorized.calls(), 0);

    // A method code outside 0 to 3 sends nothing and calls nothing.
    CrmOutcome refused;
    // 4 and -1 are the nearest values on either side of the valid range.
    crmSendRequest(4, "crm/probe", Json::object(), refused.success(), refused.failure());
    crmSendRequest(-1, "crm/probe", Json::object(), refused.success(), refused.failure());
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(service.requestCount(), 2u);
    EXPECT_EQ(refused.calls(), 0);
}

TEST_F(CrmRequestTest, ParametersGoInTheQueryOrTheBodyUnchanged)
{
    crm.reply("GET", "crm/probe", CrmRoutes::success(Json::object()));
    crm.reply("POST", "crm/probe", CrmRoutes::success(Json::object()));
    CrmOutcome get, post;
    // With no failure block, a failed request leaves the sum of calls below 2 and the wait below
    // reports it.
    crmGetRequest("crm/probe", { { "offset", "0" }, { "limit", "20" } }, get.success(), nullptr);
    crmPostRequest("crm/probe", { { "name", "客户" }, { "n", 3 } }, post.success(), nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return get.calls() + post.calls() == 2; }));
    auto sent = crm.sent();
    ASSERT_EQ(sent.size(), 2u);
    // Both are in flight at once: the service may take either first.
    if (sent[0].method != "GET")
        std::swap(sent[0], sent[1]);
    ASSERT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].query.at("offset"), "0");
    EXPECT_EQ(sent[0].query.at("limit"), "20");
    // The body keeps JSON types: 3 arrives as a number, not as "3".
    EXPECT_EQ(sent[1].body(), (Json { { "name", "客户" }, { "n", 3 } }));
}

TEST_F(CrmRequestTest, ConvertsModelValuesIntoRequestParameters)
{
    auto record = std::make_shared<OAFileCenterRecord>(
        Json { { "id", 41 }, { "fileMetaDataDTO", { { "id", "F1" }, { "name", "a.pdf" }, { "version", "2" } } } });
    auto other = std::make_shared<OAFileCenterRecord>(Json { { "id", 42 } });
    auto file = OAFileCenterFile::instanceFromDict({ { "id", "F9" }, { "name", "b.doc" } });
    // The kind of the default decides how a list is converted. With a text default it is joined
    // with commas; with a list default it stays a list, and files in it become attachment objects.
    // The same empty list therefore gives "" with one and [] with the other.
    const GNValue empty = GNValue::text("");
    const GNValue noList = GNValue::list({});
    // Dates drop the fraction before scaling: 1.9999 becomes 1 and then 1000, while -1.5 becomes
    // -1 and then -1000, where rounding down would give -2000. Joining skips the empty text and
    // the integer 5, so four items end as "a,b".
    struct Case {
        const char* name;
        GNValue value;
        GNValue defaultValue;
        Json expected;
    } cases[] = {
        { "a date is whole seconds in milliseconds", GNValue::date(1.9999), empty, 1000 },
        { "a date before 1970 truncates toward zero", GNValue::date(-1.5), empty, -1000 },
        { "no value gives the default", GNValue(), empty, "" },
        { "a joined list keeps non-empty texts",
          GNValue::list({ GNValue::text("a"), GNValue::text(""), GNValue::integer(5), GNValue::text("b") }), empty, "a,b" },
        { "nested lists join alike",
          GNValue::list({ GNValue::list({ GNValue::text("x"), GNValue::text("y") }), GNValue::text("z") }), empty, "x,y,z" },
        { "an empty list joins to nothing", GNValue::list({}), empty, "" },
        { "an empty attachment list is the default", GNValue::list({}), noList, Json::array() },
        { "texts are no files", GNValue::list({ GNValue::text("p"), GNValue::text("q") }), noList, { "p", "q" } },
        { "file records become attachments", GNValue::list({ GNValue::object(record), GNValue::object(other) }), noList,
          { { { "id", "F1" }, { "version", "2" }, { "name", "a.pdf" }, { "type", "" }, { "length", 0 },
              { "url", record->file()->fileUrl() }, { "recordId", 41 } },
            { { "id", "" }, { "version", "" }, { "name", "" }, { "type", "" }, { "length", 0 }, { "url", "" },
              { "recordId", 42 } } } },
        { "a bare file has no record id", GNValue::list({ GNValue::object(file) }), noList,
          { { { "id", "F9" }, { "version", file->fileVersion() }, { "name", "b.doc" }, { "type", file->fileType() },
              { "length", file->fileSize() }, { "url", file->fileUrl() }, { "recordId", "" } } } },
        { "a text goes as it is", GNValue::text("t"), empty, "t" },
        { "a number goes as it is", GNValue::integer(7), empty, 7 },
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a failure flagged by one conversion cannot show up in the next.
        CrmParamFailure failure;
        EXPECT_EQ(crmParamFromValue(c.value, c.defaultValue, &failure), c.expected) << c.name;
        EXPECT_FALSE(failure.failed) << c.name;
    }
    EXPECT_EQ(crmParamFromValueOrEmpty(GNValue()), "");
}

TEST_F(CrmRequestTest, PicturesAreUploadedAndAFailedUploadFailsTheSave)
{
    // Uploads take these answers in order, so the two conversions below must keep theirs. A
    // picture on its own turns into the uploaded id, "P1"; a picture inside a list turns into its
    // imageUrl, joined with the texts beside it.
    crm.setNextUploads({ { { "id", "P1" }, { "imageUrl", "http://f/p1.jpg" } },
                         { { "id", "P2" }, { "imageUrl", "http://f/p2.jpg" } } });
    CrmParamFailure failure;
    EXPECT_EQ(crmParamFromValueOrEmpty(GNValue::image(picture()), &failure), "P1");
    EXPECT_EQ(crmParamFromValueOrEmpty(GNValue::list({ GNValue::image(picture()), GNValue::text("old") }), &failure),
              "http://f/p2.jpg,old");
    EXPECT_FALSE(failure.failed);

    // A refused upload is left out of the request, and the save is told why.
    crm.failUploads("9", "图片太大");
    CrmParamFailure refused;
    EXPECT_EQ(crmParamFromValueOrEmpty(GNValue::list({ GNValue::image(picture()), GNValue::text("old") }), &refused),
              "old");
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.message, "图片太大");
    CrmParamFailure single;
    // A lone picture that is refused falls back to the default, here "none", so the result alone
    // does not reveal the failure; the failure object does.
    EXPECT_EQ(crmParamFromValue(GNValue::image(picture()), GNValue::text("none"), &single), "none");
    EXPECT_EQ(single.message, "图片太大");
}

TEST_F(CrmRequestTest, TheUploadWaitEndsAfterSixtySecondsOrAtATokenChange)
{
    // Time moves by hand here, so the sixty-second limit is passed without really waiting.
    testsupport::VirtualClock clock;
    auto& loop = platform::RunLoop::main();

    // The reply is held past the limit: the wait gives up on the loop's clock.
    auto gate = crm.holdUploads();
    // postImage runs the loop while it waits and does not return until it is done. Whatever should
    // happen during the wait must therefore be posted before the call.
    loop.post([this, &loop] {
        // Once the upload is under way, 61 s pass.
        testsupport::runUntil([this] { return service.requestCount() == 1; });
        loop.advance(61);
    });
    std::string message;
    EXPECT_TRUE(isAbsent(CrmUtil::postImage(picture(), &message)));
    EXPECT_EQ(message, CrmUtil::kPostImageTimeoutMessage);
    // The busy state has to be cleared on timeout too, or later uploads would be turned away.
    EXPECT_FALSE(CrmUtil::isPostingImage());
    // Released only after the checks, so the reply cannot arrive before the limit does.
    gate->release();

    // A token change ends the wait at once: the client would drop the reply.
    auto second = crm.holdUploads();
    loop.post([this] {
        // The timed-out upload was request 1, so this one is request 2.
        testsupport::runUntil([this] { return service.requestCount() == 2; });
        QZClient::instance().setAccessToken("T2");
    });
    EXPECT_TRUE(isAbsent(CrmUtil::postImage(picture(), &message)));
    second->release();

    // A second upload asked for while one waits is refused.
    QZClient::instance().setAccessToken("T1");
    // Lifts the hold, so the next upload is answered straight from the queue.
    crm.holdUploads(nullptr);
    crm.setNextUploads({ { { "id", "P3" }, { "imageUrl", "u" } } });
    Json nested = Json::object();
    std::string nestedMessage;
    // Runs inside the wait of the outer call below. One answer is queued, and the outer call still
    // gets "P3", so the refused call must not use it up.
    loop.post([&] { nested = CrmUtil::postImage(picture(), &nestedMessage); });
    EXPECT_EQ(jsonStringAtPath(CrmUtil::postImage(picture()), "id"), "P3");
    EXPECT_TRUE(isAbsent(nested));
    EXPECT_EQ(nestedMessage, CrmUtil::kPostImageBusyMessage);
}

} // namespace
