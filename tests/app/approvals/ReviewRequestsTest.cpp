/*
 * Checks the paths and requests that the approval module sends to its REST service. The path tests
 * call the builders directly, while the request tests go through reviewrequests to a fake service
 * and read back both the replies and what the service recorded. Each request gets a completion
 * from collect(), which appends to a shared list, so a test has to wait for the expected number of
 * replies before it indexes them. A path that cannot be built safely must end in an error reply
 * without any traffic.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "approvals/ReviewRequests.h"
#include "platform/foundation/Reachability.h"
#include "support/ApprovalRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

// Keeps message and status optional, so that a test can tell an absent one from an empty string.
struct Reply {
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
};

class ReviewRequestsTest : public apptest::AppTest {
protected:
    // The fake server has to be in place before a test sends anything. The form added here is the
    // one that loading "vacate" returns.
    void SetUp() override
    {
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        routes.addForm({ { "id", "vacate" }, { "type", "vacate" }, { "name", "请假单" }, { "children", Json::array() } });
    }
    // The override sits on a shared object that outlives the test, so it is cleared to keep it
    // from reaching the next one.
    void TearDown() override { platform::Reachability::shared().setOverride(std::nullopt); }

    // The completion captures this and stores copies of its arguments, so replies can be inspected
    // after the request is over. They are listed in order of arrival.
    ApiCompletion collect()
    {
        return [this](const Json& data, const std::optional<std::string>& message,
                   const std::optional<std::string>& status) { replies.push_back({ data, message, status }); };
    }
    // Accepts more than n replies as well, so a test that cares about an exact count has to check
    // the size itself.
    bool waitFor(std::size_t n)
    {
        return testsupport::runUntil([&] { return replies.size() >= n; });
    }

    testsupport::FakeRestService service;
    // Built from service, so it must stay declared after it: members are initialised in
    // declaration order.
    testsupport::ApprovalRoutes routes { service };
    std::vector<Reply> replies;
};

TEST(ReviewPathsTest, EncodesSegmentsAndRefusesUnsafeOnes)
{
    EXPECT_EQ(reviewpaths::formPath("vacate"), "options/vacate");
    // The slashes become %2F, so the dots between them cannot act as a path step and the whole id
    // remains one segment.
    EXPECT_EQ(reviewpaths::formPath("a/../b"), "options/a%2F..%2Fb");
    EXPECT_EQ(reviewpaths::formPath("请假"), "options/%E8%AF%B7%E5%81%87");
    EXPECT_EQ(reviewpaths::updatePath("vacate", "r 1?x"), "vacate/r%201%3Fx");
    EXPECT_EQ(reviewpaths::deletePath("r1"), "approval/r1");
    // Percent-encoding leaves dots unchanged, and an empty segment would vanish from the path, so
    // these three are refused with an empty optional.
    for (const char* bad : { "", ".", ".." }) {
        EXPECT_FALSE(reviewpaths::formPath(bad)) << bad;
        EXPECT_FALSE(reviewpaths::deletePath(bad)) << bad;
        EXPECT_FALSE(reviewpaths::updatePath("vacate", bad)) << bad;
    }
    // A type becomes the leading part of the path and is refused rather than encoded: "请假" is fine
    // for formPath but not here.
    for (const char* type : { "", ".", "..", "a/b", "reviews?x=1", "请假", "a b", "../approval" })
        EXPECT_FALSE(reviewpaths::createPath(type)) << type;
    for (const char* type : { "vacate", "type_2", "business-trip" })
        EXPECT_EQ(reviewpaths::createPath(type), type);
}

TEST_F(ReviewRequestsTest, SendsFormCreateUpdateAndDelete)
{
    reviewrequests::loadForm("vacate", 3, collect());
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(jsonStringAtPath(replies[0].data, "name"), "请假单");
    EXPECT_EQ(service.lastRequest()->queryValue("depth"), "3");

    Json body { { "id", "vacate" }, { "properties", { { "reason", "事假" } } }, { "children", Json::array() } };
    reviewrequests::createReview("vacate", body, collect());
    ASSERT_TRUE(waitFor(2));
    const std::string id = jsonStringAtPath(replies[1].data, "id");
    EXPECT_EQ(id, "r1");
    reviewrequests::updateReview("vacate", id, body, collect());
    ASSERT_TRUE(waitFor(3));
    reviewrequests::deleteReview(id, collect());
    ASSERT_TRUE(waitFor(4));

    // Four requests were made but three are recorded, because loading the form is not among them.
    // The indexes below therefore start at the create.
    auto sent = routes.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "vacate");
    EXPECT_EQ(sent[0].body(), body);
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].path, "vacate/r1");
    EXPECT_EQ(sent[2].method, "DELETE");
    EXPECT_EQ(sent[2].path, "approval/r1");
    EXPECT_EQ(sent[2].body(), (Json { { "id", "r1" } }));
}

TEST_F(ReviewRequestsTest, RefusedPathsSendNothingAndSayWhy)
{
    // The count is taken first and compared at the end, so the check does not depend on what setup
    // may have sent.
    const std::size_t before = service.requestCount();
    reviewrequests::createReview("../approval", Json::object(), collect());
    reviewrequests::updateReview("vacate", "..", Json::object(), collect());
    reviewrequests::deleteReview("", collect());
    reviewrequests::loadForm(".", 3, collect());
    // A caller may rely on its completion not running inside the call, even when the path is
    // refused at once. The loop run by waitFor delivers the four replies.
    EXPECT_TRUE(replies.empty()) << "the completion runs after the call returns";
    ASSERT_TRUE(waitFor(4));
    for (const auto& reply : replies) {
        EXPECT_TRUE(isAbsent(reply.data));
        EXPECT_EQ(reply.message, kReviewBadRequestMessage);
    }
    EXPECT_EQ(service.requestCount(), before);
}

TEST_F(ReviewRequestsTest, AnEncodedIdStaysOneSegment)
{
    reviewrequests::loadForm("../approval/x", 1, collect());
    ASSERT_TRUE(waitFor(1));
    // The raw path is compared because decoding would turn %2F back into a slash and hide whether
    // the id was split.
    EXPECT_EQ(service.lastRequest()->rawPath, "/api/options/..%2Fapproval%2Fx");
}

TEST_F(ReviewRequestsTest, PassesTheServersStatusOn)
{
    // Both the status and the text of a failed reply must reach the completion unchanged, since
    // the caller recognises this case by its status.
    routes.fail("GET", "options/vacate", "30621", "版本过低");
    reviewrequests::loadForm("vacate", 3, collect());
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(replies[0].status, kReviewStatusTooOld);
    EXPECT_EQ(replies[0].message, "版本过低");
}

TEST(ReviewPathsTest, BuildsTheRecordAndFlowPaths)
{
    EXPECT_EQ(reviewpaths::recordPath("reimburse", "r/1"), "reimburse/r%2F1");
    EXPECT_EQ(reviewpaths::recordActionPath("vacate", "r1", "approval"), "vacate/r1/approval");
    EXPECT_EQ(reviewpaths::flowsPath("vacate", "f 1"), "vacate/reviews/f%201");
    EXPECT_EQ(reviewpaths::newFlowPath("vacate"), "vacate/reviews");
    EXPECT_EQ(reviewpaths::customFlowEnabledPath("vacate"), "vacate/enabled");
    // The type is held to the same rule in each of these builders, whereas an id such as "r/1"
    // above is encoded and accepted.
    for (const char* type : { "", "a/b", "..", "请假", "x?y" }) {
        EXPECT_FALSE(reviewpaths::recordPath(type, "r1")) << type;
        EXPECT_FALSE(reviewpaths::recordActionPath(type, "r1", "depute")) << type;
        EXPECT_FALSE(reviewpaths::flowsPath(type, "f1")) << type;
        EXPECT_FALSE(reviewpaths::customFlowEnabledPath(type)) << type;
    }
    for (const char* id : { "", ".", ".." }) {
        EXPECT_FALSE(reviewpaths::recordPath("vacate", id)) << id;
        EXPECT_FALSE(reviewpaths::flowsPath("vacate", id)) << id;
    }
}

TEST_F(ReviewRequestsTest, SendsTheActionsOfAFiledRecord)
{
    routes.addRecord({ { "id", "r7" }, { "type", "vacate" }, { "status", "2" } });
    routes.setFlows("vacate", Json::array({ { { "id", "sys" }, { "title", "系统审批流" }, { "type", "0" } } }));
    routes.setCustomFlowsEnabled("vacate", false);

    // One at a time, so that the bodies arrive in order.
    auto send = [&](auto request) {
        // The reply count is read after request() returns. A completion that ran inside the call
        // would already be counted, and the wait would then ask for one reply too many.
        request();
        ASSERT_TRUE(waitFor(replies.size() + 1));
    };
    send([&] { reviewrequests::loadRecord("vacate", "r7", collect()); });
    send([&] { reviewrequests::approve("vacate", "r7", true, "同意", collect()); });
    send([&] { reviewrequests::approve("vacate", "r7", false, "", collect()); });
    send([&] { reviewrequests::depute("vacate", "r7", 1, "u9", "", collect()); });
    send([&] { reviewrequests::submitProcess("vacate", "r7", "sys", false, collect()); });
    send([&] { reviewrequests::submitProcess("vacate", "r7", "sys", true, collect()); });
    send([&] { reviewrequests::loadFlows("vacate", "r7", collect()); });
    send([&] { reviewrequests::loadCustomFlowEnabled("vacate", collect()); });
    send([&] { reviewrequests::createFlow("vacate", { "u2", "u3" }, collect()); });
    send([&] { reviewrequests::deleteFlow("vacate", "flow1", collect()); });
    // A failed ASSERT in the lambda leaves just the lambda, so the total is checked again before
    // the fixed indexes are used.
    ASSERT_EQ(replies.size(), 10u);
    for (const auto& reply : replies)
        EXPECT_FALSE(reply.message) << *reply.message;
    EXPECT_EQ(jsonStringAtPath(replies[0].data, "status"), "2");
    EXPECT_EQ(jsonStringAtPath(replies[6].data, "items/0/id"), "sys");
    EXPECT_EQ(jsonStringAtPath(replies[7].data, "enabled"), "0");

    struct Expected {
        const char* method;
        const char* path;
        Json body;
    };
    // Seven of the ten requests are expected, as the three loads are not recorded. Flags travel as
    // text: agree is "true" or "false", and the last argument of submitProcess becomes status "0"
    // or "1". An empty cause is still sent.
    const std::vector<Expected> expected = {
        { "POST", "vacate/r7/approval", { { "agree", "true" }, { "cause", "同意" } } },
        { "POST", "vacate/r7/approval", { { "agree", "false" }, { "cause", "" } } },
        { "POST", "vacate/r7/depute", { { "type", 1 }, { "approverId", "u9" }, { "cause", "" } } },
        { "PUT", "vacate/r7/process", { { "processId", "sys" }, { "status", "0" } } },
        { "PUT", "vacate/r7/process", { { "processId", "sys" }, { "status", "1" } } },
        { "POST", "vacate/reviews", { { "process", { "u2", "u3" } } } },
        { "DELETE", "vacate/reviews/flow1", Json::object() },
    };
    auto sent = routes.sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, expected[i].method) << i;
        EXPECT_EQ(sent[i].path, expected[i].path) << i;
        EXPECT_EQ(sent[i].body(), expected[i].body) << i;
    }
    // Unlike those flags, the type of a depute has to arrive as a JSON number, not as "1".
    EXPECT_TRUE(sent[2].body()["type"].is_number());
}

TEST_F(ReviewRequestsTest, ARecordWithAnUnsafeTypeOrNoIdSendsNothing)
{
    // Each of the seven calls below has one bad part, either the type or an id, and each must
    // still answer its completion exactly as a refused form path does.
    const std::size_t before = service.requestCount();
    reviewrequests::loadRecord("../options", "r1", collect());
    reviewrequests::approve("vacate", "", true, "", collect());
    reviewrequests::depute("a/b", "r1", 0, "u2", "", collect());
    reviewrequests::submitProcess("vacate", "..", "p1", false, collect());
    reviewrequests::loadFlows("", "r1", collect());
    reviewrequests::deleteFlow("vacate", "", collect());
    reviewrequests::loadCustomFlowEnabled("请假", collect());
    ASSERT_TRUE(waitFor(7));
    for (const auto& reply : replies)
        EXPECT_EQ(reply.message, kReviewBadRequestMessage);
    EXPECT_EQ(service.requestCount(), before);
}

} // namespace
