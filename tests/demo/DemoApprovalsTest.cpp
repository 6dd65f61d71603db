#include "DemoService.h"
#include "DemoWorld.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "app/AppTest.h"
#include "approvals/ReviewFieldType.h"
#include "approvals/ReviewRequests.h"
#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"

namespace demoapprovalstest {

using testsupport::runUntil;

struct Reply {
    Json data;
    std::optional<std::string> message;
    std::optional<std::string> status;
};

// The demo service over the repository's world, signed in as the demo
// account, no broker.
class DemoApprovalsTest : public demotest::SignedInDemoTest {
protected:
    void SetUp() override
    {
        demotest::SignedInDemoTest::SetUp();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        demotest::SignedInDemoTest::TearDown();
    }

    // Runs one request to its reply.
    Reply ask(const std::function<void(ApiCompletion)>& request)
    {
        std::optional<Reply> reply;
        request([&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            reply = Reply { data, message, status };
        });
        EXPECT_TRUE(runUntil([&] { return reply.has_value(); })) << console.str();
        return reply.value_or(Reply {});
    }

};

TEST_F(DemoApprovalsTest, TheFormsAreTheLeaveFormAndOneOfEveryKind)
{
    auto vacate = ask([](ApiCompletion done) { reviewrequests::loadForm("vacate", 3, std::move(done)); });
    ASSERT_FALSE(vacate.message) << *vacate.message;
    EXPECT_EQ(jsonStringAtPath(vacate.data, "name"), "请假单");
    const Json fields = jsonArrayAtPath(vacate.data, "children");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(jsonStringAtPath(fields, "0/type"), "timeRange");
    EXPECT_EQ(jsonStringAtPath(fields, "0/properties/accuracy"), "day");
    EXPECT_EQ(jsonStringAtPath(fields, "1/type"), "textarea");

    auto every = ask([](ApiCompletion done) { reviewrequests::loadForm("allkinds", 3, std::move(done)); });
    std::set<std::string> kinds;
    for (const auto& field : jsonArrayAtPath(every.data, "children"))
        kinds.insert(jsonStringAtPath(field, "type"));
    EXPECT_EQ(kinds, std::set<std::string>(typeStringArray().begin(), typeStringArray().end()));

    auto check = ask([](ApiCompletion done) { reviewrequests::loadForm("vacate", 1, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(check.data, "id"), "vacate");
    EXPECT_FALSE(check.data.contains("children"));

    EXPECT_EQ(ask([](ApiCompletion done) { reviewrequests::loadForm("newkind", 3, std::move(done)); }).status,
        kReviewStatusTooOld);
    EXPECT_EQ(ask([](ApiCompletion done) { reviewrequests::loadForm("gone", 3, std::move(done)); }).status, "30510");
}

TEST_F(DemoApprovalsTest, CreateUpdateAndDeleteAnswerWithTheRecord)
{
    const Json body { { "id", "vacate" }, { "properties", { { "reason", "回家探亲" } } }, { "children", Json::array() } };
    auto created = ask([&](ApiCompletion done) { reviewrequests::createReview("vacate", body, std::move(done)); });
    ASSERT_FALSE(created.message) << *created.message;
    const std::string id = jsonStringAtPath(created.data, "id");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(jsonStringAtPath(created.data, "type"), "vacate");
    EXPECT_EQ(jsonStringAtPath(created.data, "categories/0/children/1/value"), "回家探亲");

    Json changed = body;
    changed["properties"]["reason"] = "看病";
    auto updated = ask([&](ApiCompletion done) { reviewrequests::updateReview("vacate", id, changed, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(updated.data, "properties/reason"), "看病");
    EXPECT_EQ(jsonStringAtPath(updated.data, "id"), id);

    EXPECT_FALSE(ask([&](ApiCompletion done) { reviewrequests::deleteReview(id, std::move(done)); }).message);
    auto again = ask([&](ApiCompletion done) { reviewrequests::deleteReview(id, std::move(done)); });
    EXPECT_EQ(again.status, "40012");
}

} // namespace demoapprovalstest
