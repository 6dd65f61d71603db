/*
 * Calls the static functions of CrmContractDic against scripted routes and checks which requests
 * leave, how replies become model objects and which callback runs. A route is set before the call
 * that needs it, the call returns before its reply, and settle() then waits until nothing is
 * outstanding. The callbacks write into locals captured by reference, so the results are read
 * after that wait and the locals have to live through it.
 */
#include <nlohmann/json.hpp>

#include "CrmSalesDicFixture.h"
#include "crm/foundation/CrmCustomField.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDic.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractSearchParam.h"
#include "platform/net/HttpClient.h"

namespace crmcontractdictest {

using crmsalesdic::Outcome;
using testsupport::CrmRoutes;

class CrmContractDicTest : public crmsalesdic::CrmSalesDicFixture {
protected:
    // Every request sent has had its answer, and one more turn of the loop
    // went by so that a late (wrong) call would be seen.
    void settle()
    {
        // A failed ASSERT leaves just this helper, not the test that called it, so a timeout here
        // is reported and the test still goes on to its own checks.
        ASSERT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() == 0; }));
        turnLoopOnce();
    }
};

// The operations beside the items replace those of the single records: contract 1 arrives with
// CONTRACT_DELETE and ends up with the feed's ACCESS and CREATE instead, and contract 2, which
// brought none, gets the same. The customer id 3000000001 is above 2147483647, so an id cut to 32
// bits would miss its route.
TEST_F(CrmContractDicTest, FeedsGiveEveryRecordTheFeedsOperations)
{
    crm.route("GET", "contract/feed/customer/3000000001",
        CrmRoutes::success({ { "items", { { { "id", 1 }, { "operations", { "CONTRACT_DELETE" } } }, { { "id", 2 } } } },
            { "operations", { "CONTRACT_ACCESS", "CONTRACT_CREATE" } } }));
    crm.route("GET", "contract/9/plan/feed",
        CrmRoutes::success({ { "items", { { { "id", 5 }, { "stage", "1" } } } }, { "operations", { "CONTRACT_PLAN_EDIT" } } }));
    // A success whose data is null still counts as a reply: the callback gets an empty list and
    // empty operations. The counter proves it ran once; without it the checks inside the callback
    // could be skipped unseen.
    crm.route("GET", "contract/9/record/feed", CrmRoutes::success(nullptr));

    std::vector<std::shared_ptr<CrmContract>> contracts;
    std::vector<std::shared_ptr<CrmContractPaymentPlan>> plans;
    int recordReplies = 0;
    CrmContractDic::contractsForCustomerId(3000000001, [&](const auto& c, const Json&) { contracts = c; }, nullptr);
    CrmContractDic::contractPlanForContractId(9, [&](const auto& p, const Json&) { plans = p; }, nullptr);
    CrmContractDic::contractRecordForContractId(9, [&](const auto& r, const Json& ops) {
        EXPECT_TRUE(r.empty());
        EXPECT_TRUE(ops.empty());
        ++recordReplies;
    }, nullptr);
    settle();
    ASSERT_EQ(contracts.size(), 2u);
    EXPECT_FALSE(contracts[0]->hasAuthorization("CONTRACT_DELETE"));
    EXPECT_TRUE(contracts[0]->hasAuthorization("CONTRACT_CREATE"));
    EXPECT_TRUE(contracts[1]->hasAuthorization("CONTRACT_ACCESS"));
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0]->formStyle(), 1);
    EXPECT_EQ(recordReplies, 1);
    for (const auto& sent : crm.sent())
        if (sent.path == "contract/feed/customer/3000000001") {
            EXPECT_EQ(sent.query.at("offset"), "0");
            EXPECT_EQ(sent.query.at("limit"), "500");
        }
}

// A read succeeds when the reply's operations hold the code for that kind of object. The view has
// none, so its message goes to the failure callback. Plan 6 brings CONTRACT_ACCESS, which does not
// open a plan, and with no message in the reply the text is empty. Record 7 has its own code and
// is read from the top level, since it has no item.
TEST_F(CrmContractDicTest, SingleReadsNeedTheirAccessCode)
{
    crm.route("GET", "contract/4/view", CrmRoutes::success({ { "message", "无权查看" }, { "operations", Json::array() },
        { "item", { { "id", 4 }, { "name", "甲" } } } }));
    crm.route("GET", "contract/4/portal", CrmRoutes::success({ { "name", "旧" }, { "operations", { "CONTRACT_ACCESS" } },
        { "item", { { "id", 4 }, { "name", "新" } } } }));
    crm.route("GET", "contract/plan/6/view", CrmRoutes::success({ { "id", 6 }, { "operations", { "CONTRACT_ACCESS" } } }));
    crm.route("GET", "contract/record/7/view",
        CrmRoutes::success({ { "id", 7 }, { "operations", { "CONTRACT_RECORD_ACCESS" } } }));

    Outcome view, plan;
    std::shared_ptr<CrmContract> portal;
    std::shared_ptr<CrmContractPaymentRecord> record;
    CrmContractDic::contractInfoForContractId(4, [&](const auto&) { ++view.successes; }, view.failure());
    CrmContractDic::contractDetailForContractId(4, [&](const auto& c) { portal = c; }, nullptr);
    CrmContractDic::planForPlanId(6, [&](const auto&) { ++plan.successes; }, plan.failure());
    CrmContractDic::recordForRecordId(7, [&](const auto& r) { record = r; }, nullptr);
    settle();
    EXPECT_EQ(view.successes, 0);
    EXPECT_EQ(view.message, "无权查看");
    EXPECT_EQ(view.status, "0");
    ASSERT_TRUE(portal);
    // Where the reply has both a name of its own and an item, the item wins: "新" and not "旧".
    EXPECT_EQ(portal->name(), "新");
    EXPECT_EQ(plan.successes, 0);
    EXPECT_EQ(plan.message, "");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->paymentId(), 7);
}

TEST_F(CrmContractDicTest, NoIdSendsNothing)
{
    Outcome outcome;
    // Takes arguments of any type and number, so one callback fits the differing success
    // signatures of the calls below.
    auto never = [&](const auto&...) { ++outcome.successes; };
    CrmContractDic::contractsForCustomerId(std::nullopt, never, outcome.failure());
    CrmContractDic::contractInfoForContractId(std::nullopt, never, outcome.failure());
    CrmContractDic::contractDetailForContractId(std::nullopt, never, outcome.failure());
    CrmContractDic::contractPlanForContractId(std::nullopt, never, outcome.failure());
    CrmContractDic::contractRecordForContractId(std::nullopt, never, outcome.failure());
    CrmContractDic::planForPlanId(std::nullopt, never, outcome.failure());
    CrmContractDic::recordForRecordId(std::nullopt, never, outcome.failure());
    settle();
    // A read without an id is silent: neither callback runs. The sum is 0 only if both counters
    // are, as they do nothing but grow.
    EXPECT_EQ(outcome.successes + outcome.failures, 0);
    // Deletes end in a failure, so that the screen's indicator goes.
    CrmContractDic::deleteContract(std::nullopt, never, outcome.failure());
    CrmContractDic::deletePlan(std::nullopt, never, outcome.failure());
    CrmContractDic::deleteRecord(std::nullopt, never, outcome.failure());
    ASSERT_TRUE(testsupport::runUntil([&] { return outcome.failures == 3; }));
    EXPECT_EQ(outcome.message, "请求失败");
    // A record read without an id updates nothing: it is created or refused.
    CrmContractPaymentRecord noId(Json::parse(R"({"stage":1,"operations":["CONTRACT_RECORD_EDIT"]})"));
    EXPECT_EQ(noId.formStyle(), 2);
    EXPECT_TRUE(crm.sent().empty());
}

// Twelve paths are routed and twelve calls made, so done reaches 12 when each call found its
// route. Whether an object has an id picks the path: the fresh contract goes to create, the one
// with 3000000001 to its update. 2147483648 is one more than a signed 32-bit number can hold.
TEST_F(CrmContractDicTest, WritesGoToTheirPaths)
{
    for (const char* path : { "contract/create", "contract/3000000001/update", "contract/3000000001/delete",
             "contract/plan/create", "contract/plan/8/update", "contract/plan/8/delete", "contract/record/create",
             "contract/record/2147483648/update", "contract/record/2147483648/delete", "contract/search/my",
             "contract/search/sub", "contract/search/owner_month" })
        crm.route("POST", path, CrmRoutes::success({ { "items", { { { "id", 1 } } } } }));
    int done = 0;
    auto ok = [&](const auto&...) { ++done; };
    CrmContract fresh;
    CrmContractDic::saveContract(fresh, ok, nullptr);
    CrmContract known(Json::parse(R"({"id":3000000001})"));
    CrmContractDic::saveContract(known, ok, nullptr);
    CrmContractDic::deleteContract(3000000001, ok, nullptr);
    CrmContractPaymentPlan newPlan;
    CrmContractDic::savePlan(newPlan, ok, nullptr);
    // The plan is a temporary that is gone before settle() runs, so savePlan has to take what it
    // sends during the call.
    CrmContractDic::savePlan(CrmContractPaymentPlan(Json::parse(R"({"id":8})")), ok, nullptr);
    CrmContractDic::deletePlan(8, ok, nullptr);
    CrmContractDic::saveRecord(CrmContractPaymentRecord(), ok, nullptr);
    CrmContractDic::saveRecord(CrmContractPaymentRecord(Json::parse(R"({"id":2147483648})")), ok, nullptr);
    CrmContractDic::deleteRecord(2147483648, ok, nullptr);
    CrmContractSearchParam param;
    param.setYear(2016);
    param.setMonth(3);
    CrmContractDic::myContractForParam(param, ok, nullptr);
    CrmContractDic::mySubContractForParam(param, ok, nullptr);
    CrmContractDic::contractForOwnerMonth(param, ok, nullptr);
    settle();
    EXPECT_EQ(done, 12);
    const auto month = crm.bodiesSentTo("POST", "contract/search/owner_month");
    ASSERT_EQ(month.size(), 1u);
    // Year 2016 and month 3 are sent as one moment in milliseconds: 1456790400000 is 1 March 2016,
    // 00:00 UTC.
    EXPECT_EQ(month[0]["month"], 1456790400000);
}

TEST_F(CrmContractDicTest, TheCreateCheckReadsItsFlagOrFailsWithTheMessage)
{
    // A false isCreate is an answer, not an error: the success callback runs with false. A message
    // turns the reply into a failure even beside a true isCreate, as in the last row.
    struct Case {
        Json data;
        int successes;
        bool mayCreate;
        std::size_t fields;
        const char* message;
    } cases[] = {
        { { { "isCreate", true }, { "customFieldView", { { { "id", "f1" }, { "name", "区域" } } } } }, 1, true, 1u, "" },
        { { { "isCreate", false } }, 1, false, 0u, "" },
        { { { "message", "该客户不能新建合同" }, { "isCreate", true } }, 0, false, 0u, "该客户不能新建合同" },
    };
    for (const auto& c : cases) {
        crm.reply("GET", "contract/create/pre", CrmRoutes::success(c.data));
        // The results start afresh for each row, so a true or a field count left from the first
        // row cannot show up in the third, where the success callback must not run.
        Outcome outcome;
        bool mayCreate = false;
        std::size_t fields = 0;
        CrmContractDic::preCreateContract([&](bool may, const auto& f) {
            ++outcome.successes;
            mayCreate = may;
            fields = f.size();
        }, outcome.failure());
        settle();
        EXPECT_EQ(outcome.successes, c.successes) << c.data.dump();
        EXPECT_EQ(mayCreate, c.mayCreate) << c.data.dump();
        EXPECT_EQ(fields, c.fields) << c.data.dump();
        EXPECT_EQ(outcome.message, c.message) << c.data.dump();
    }
}

} // namespace crmcontractdictest
