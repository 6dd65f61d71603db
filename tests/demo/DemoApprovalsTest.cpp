/*
 * Drives the demo service's approval endpoints through the app's own request functions and checks
 * the replies for expense claims, forms, plain records, lists, decisions and approval flows. Each
 * test passes a request lambda to ask, which waits for the completion and returns its three
 * arguments as one Reply. A refusal is an ordinary result here, recognised by its message or
 * status. Changes persist between the requests of a test, so later expectations depend on earlier
 * calls and their order matters.
 */
#include "DemoService.h"
#include "DemoWorld.h"
#include "DemoWorldState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ApiTypes.h"
#include "app/AppTest.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimClaimRules.h"
#include "approvals/ReviewFieldType.h"
#include "approvals/ReviewRequests.h"
#include "demo/DemoSignedInTest.h"
#include "platform/foundation/Reachability.h"
#include "support/TestHome.h"

namespace demoapprovalstest {

using testsupport::runUntil;

// The arguments of one completion. An accepted request leaves message empty, which is why the
// tests look at message before they read data.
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
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // any step added below would still run on a fixture that never came up.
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
        // Stays empty until the completion runs, so has_value alone ends the wait, even when the
        // reply carries neither data nor message.
        std::optional<Reply> reply;
        request([&](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>& status) {
            reply = Reply { data, message, status };
        });
        // Non-fatal because gtest's ASSERT macros need a void function. If the wait fails, the
        // caller gets a default Reply, which has no message and so resembles success; the failure
        // recorded here is the one to read first.
        EXPECT_TRUE(runUntil([&] { return reply.has_value(); })) << console.str();
        return reply.value_or(Reply {});
    }

};

// Takes one claim through form, POST, PUT, GET and DELETE, ending with a GET that must fail. The
// body holds its nodes under "children", while the record returns the claim's root node at
// "categories/0", so the paths checked carry that prefix.
TEST_F(DemoApprovalsTest, ClaimsAreSavedUpdatedAndDeletedUnderTheCategoryTree)
{
    auto tree = ask([](ApiCompletion done) { reviewrequests::loadForm("reimburse", 3, std::move(done)); });
    ASSERT_FALSE(tree.message) << *tree.message;
    EXPECT_EQ(jsonStringAtPath(tree.data, "id"), "reimburse");
    EXPECT_EQ(jsonStringAtPath(tree.data, "children/0/name"), "差旅");
    // Numbers in a path are array indexes: this one is the first group, its first item, then that
    // item's second field.
    EXPECT_EQ(jsonStringAtPath(tree.data, "children/0/children/0/children/1/name"), "报销说明");

    Json body = { { "status", "1" }, { "id", "reimburse" }, { "amount", 20 },
        { "children", Json::array({ { { "id", "rb-travel" }, { "amount", 20 },
                          { "children", Json::array({ { { "id", "rb-taxi" }, { "amount", 20 }, { "properties", Json::object() } } }) } } }) } };
    auto saved = ask([&](ApiCompletion done) { apiRequest("reimburse", ApiRequestMethod::POST, body, std::move(done)); });
    ASSERT_FALSE(saved.message) << *saved.message;
    const std::string id = jsonStringAtPath(saved.data, "id");
    ASSERT_FALSE(id.empty());
    // Sent as the number 20 and compared as text, so it must come out without a decimal part.
    EXPECT_EQ(jsonStringAtPath(saved.data, "categories/0/amount"), "20");
    EXPECT_EQ(jsonStringAtPath(saved.data, "categories/0/children/0/id"), "rb-travel");

    // Only the root amount changes; both nodes below still say 20. Getting "0.3" back therefore
    // shows that the root figure is kept as sent and not summed from the children. As 0.3 has no
    // exact binary form, it also shows that no stray digits reach the text.
    body["amount"] = 0.3;
    auto updated = ask([&](ApiCompletion done) { apiRequest("reimburse/" + id, ApiRequestMethod::PUT, body, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(updated.data, "categories/0/amount"), "0.3");
    auto read = ask([&](ApiCompletion done) { reviewrequests::loadRecord("reimburse", id, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(read.data, "categories/0/amount"), "0.3");
    auto removed = ask([&](ApiCompletion done) {
        apiRequest("reimburse/" + id, ApiRequestMethod::DELETE, { { "id", id } }, std::move(done));
    });
    EXPECT_FALSE(removed.message);
    // Reading the record again proves that it went, which the delete's own reply can't.
    auto gone = ask([&](ApiCompletion done) { reviewrequests::loadRecord("reimburse", id, std::move(done)); });
    EXPECT_TRUE(gone.message);
}

// The node of `tree` at "children" index `index`.
Json childAt(const Json& tree, std::size_t index)
{
    // at throws when the index is out of range, so a form with fewer children than expected fails
    // the test instead of being read past its end.
    return jsonArrayAtPath(tree, "children").at(index);
}

// A round trip through the composer's helpers: collectedFieldEntry makes the field entries,
// itemDictionary an item and saveBody the claim. After the POST and GET,
// instancesFromMultiItemsDictionary turns the stored group back into items. Building the body
// again from those and comparing it with the first catches a lost field even if no check names it.
TEST_F(DemoApprovalsTest, AClaimComesBackWithEveryFieldItsComposerHeld)
{
    auto tree = ask([](ApiCompletion done) { reviewrequests::loadForm("reimburse", 3, std::move(done)); });
    ASSERT_FALSE(tree.message) << *tree.message;
    const Json travel = childAt(tree.data, 0);
    const Json taxi = childAt(travel, 0);
    const Json hotel = childAt(travel, 1);
    // The nodes were picked by position, so their names are verified before entries are built from
    // them; a reordered form stops the test here.
    ASSERT_EQ(jsonStringAtPath(taxi, "name"), "打车");
    ASSERT_EQ(jsonStringAtPath(hotel, "name"), "住宿");

    // The item editor's entries: a date, a text, attachments and a period of
    // three half days.
    const Json file = Json::array({ { { "id", "f9" }, { "name", "发票.jpg" } } });
    // The two ends differ by 86,400,000, one day in milliseconds. The three half days aren't
    // worked out from them but passed to collectedFieldEntry separately.
    const Json ranges = Json::array({ { { "start", 1772409600000 }, { "end", 1772496000000 } } });
    Json taxiEntries = Json::array();
    for (const auto& field : jsonArrayAtPath(taxi, "children")) {
        const std::string type = jsonStringAtPath(field, "type");
        // The form's own field list drives the loop, so a type that is neither date nor attachment
        // falls through to the text.
        Json value = type == "date" ? Json("1772442000000") : type == "attachment" ? file : Json("机场往返");
        taxiEntries.push_back(reimclaim::collectedFieldEntry(field, value, std::nullopt));
    }
    Json hotelEntries = Json::array();
    for (const auto& field : jsonArrayAtPath(hotel, "children")) {
        const std::string type = jsonStringAtPath(field, "type");
        // A period's value is the array dumped to text, not the array itself, and it is the one
        // type given a count. The empty attachment list is what hasAttachments must report as
        // false after the reload.
        Json value = type == "period" ? Json(ranges.dump()) : type == "attachment" ? Json::array() : Json("两晚");
        hotelEntries.push_back(
            reimclaim::collectedFieldEntry(field, value, type == "period" ? std::optional<std::int64_t>(3) : std::nullopt));
    }
    Json bigNode = travel;
    // Works on a copy of the group node, so the items carry the group's own keys without the whole
    // form beneath it, while travel stays intact.
    bigNode.erase("children");
    std::vector<reimclaim::Group> groups { { std::make_shared<QZSingleReimItem>(
                                               reimclaim::itemDictionary(bigNode, taxi, taxiEntries, "36.5")),
        std::make_shared<QZSingleReimItem>(reimclaim::itemDictionary(bigNode, hotel, hotelEntries, "600")) } };
    const Json body = reimclaim::saveBody("reimburse", groups, false);

    // The lower bound for startTime. The upper bound is read after the reply, so the check holds
    // however long the request takes.
    const std::int64_t before = demoworld::nowMs();
    auto saved = ask([&](ApiCompletion done) { apiRequest("reimburse", ApiRequestMethod::POST, body, std::move(done)); });
    ASSERT_FALSE(saved.message) << *saved.message;
    // Stamped when it was made, not when the service started.
    EXPECT_GE(std::stoll(jsonStringAtPath(saved.data, "startTime")), before);
    EXPECT_LE(std::stoll(jsonStringAtPath(saved.data, "startTime")), demoworld::nowMs());
    auto read = ask([&](ApiCompletion done) {
        reviewrequests::loadRecord("reimburse", jsonStringAtPath(saved.data, "id"), std::move(done));
    });
    ASSERT_FALSE(read.message) << *read.message;

    // As the detail and the composer's edit mode split the stored claim.
    const Json bigs = jsonArrayAtPath(read.data, "categories/0/children");
    // Both items were filed under one big node, so one group must come back, not two. The check is
    // fatal because bigs[0] is read next.
    ASSERT_EQ(bigs.size(), 1u) << read.data.dump();
    EXPECT_EQ(jsonStringAtPath(bigs[0], "name"), "差旅");
    auto items = QZSingleReimItem::instancesFromMultiItemsDictionary(bigs[0]);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->category1Name(), "打车");
    EXPECT_EQ(items[0]->desc(), "机场往返");
    EXPECT_TRUE(items[0]->hasAttachments());
    // 36.5 has an exact binary value, so plain equality is enough.
    EXPECT_EQ(items[0]->amount(), 36.5);
    EXPECT_EQ(items[1]->category1Name(), "住宿");
    EXPECT_EQ(items[1]->desc(), "两晚");
    EXPECT_FALSE(items[1]->hasAttachments());

    // Saved again unchanged, the claim sends what it sent the first time.
    const Json again = reimclaim::saveBody("reimburse", { items }, false);
    EXPECT_EQ(again, body) << again.dump() << "\n" << body.dump();
}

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
    // Comparing sets ignores field order and repeats, but fails on a type missing from the form as
    // well as on one unknown to the array. begin and end come from separate calls, so
    // typeStringArray has to return a reference to one container.
    EXPECT_EQ(kinds, std::set<std::string>(typeStringArray().begin(), typeStringArray().end()));

    // The same form requested with 1 in place of 3 answers with its id but without its children.
    auto check = ask([](ApiCompletion done) { reviewrequests::loadForm("vacate", 1, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(check.data, "id"), "vacate");
    EXPECT_FALSE(check.data.contains("children"));

    // The two refusals have different statuses, so a form too new for the app can be told from one
    // that is gone.
    EXPECT_EQ(ask([](ApiCompletion done) { reviewrequests::loadForm("newkind", 3, std::move(done)); }).status,
        kReviewStatusTooOld);
    EXPECT_EQ(ask([](ApiCompletion done) { reviewrequests::loadForm("gone", 3, std::move(done)); }).status, "30510");
}

TEST_F(DemoApprovalsTest, CreateUpdateAndDeleteAnswerWithTheRecord)
{
    // The reason is sent only under properties, with an empty children array. It is expected back
    // as the value of child 1, the form's textarea, so the service has to merge properties into
    // the form's fields.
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
    // An update must keep the id and not file a second record.
    EXPECT_EQ(jsonStringAtPath(updated.data, "id"), id);

    EXPECT_FALSE(ask([&](ApiCompletion done) { reviewrequests::deleteReview(id, std::move(done)); }).message);
    // A repeated delete is refused with its own status, not quietly accepted.
    auto again = ask([&](ApiCompletion done) { reviewrequests::deleteReview(id, std::move(done)); });
    EXPECT_EQ(again.status, "40012");
}

// The ids of a list's items.
std::vector<std::string> listedIds(const Json& data)
{
    std::vector<std::string> ids;
    for (const auto& item : jsonArrayAtPath(data, "items"))
        ids.push_back(jsonStringAtPath(item, "id"));
    return ids;
}

TEST_F(DemoApprovalsTest, TheListsHoldTheDemoUsersRecordsInEveryState)
{
    auto list = [&](const std::string& path, int offset = 0, int limit = 25) {
        return ask([&](ApiCompletion done) {
            apiRequest(path, ApiRequestMethod::GET,
                { { "limit", std::to_string(limit) }, { "offset", std::to_string(offset) } }, std::move(done));
        });
    };
    // One set gathers both outbox lists, so repeats don't count and a state may sit in either
    // list.
    std::set<std::string> statuses;
    for (const char* path : { "approval/outbox/uncomplete", "approval/outbox/complete" })
        for (const auto& item : jsonArrayAtPath(list(path).data, "items")) {
            EXPECT_EQ(jsonStringAtPath(item, "owner"), "1001");
            statuses.insert(jsonStringAtPath(item, "status"));
        }
    EXPECT_EQ(statuses.size(), 11u) << "every status 0 to 10";

    auto waiting = list("approval/inbox/uncomplete");
    // Fatal because the loop below would pass without checking anything on an empty list.
    ASSERT_FALSE(listedIds(waiting.data).empty());
    for (const auto& item : jsonArrayAtPath(waiting.data, "items")) {
        EXPECT_EQ(jsonStringAtPath(item, "status"), "2");
        EXPECT_EQ(jsonStringAtPath(item, "approver"), "1001");
    }
    auto claims = 0;
    for (const auto& item : jsonArrayAtPath(waiting.data, "items"))
        claims += jsonStringAtPath(item, "type") == "reimburse";
    EXPECT_GE(claims, 1);

    auto all = list("approval/complete", 0, 10);
    auto second = list("approval/complete", 10, 10);
    // The first page must be full for a second to exist. If the offset were ignored, both pages
    // would start with the same record, which the comparison of their first ids rules out.
    ASSERT_EQ(listedIds(all.data).size(), 10u);
    ASSERT_FALSE(listedIds(second.data).empty()) << "the next page";
    EXPECT_NE(listedIds(all.data).front(), listedIds(second.data).front());
}

// Records are chosen by id for the state each step needs. Those on ap0014 depend on order: the
// malformed approval must leave it untouched, the valid one passes it on, and the last is refused
// because of that.
TEST_F(DemoApprovalsTest, ARecordsActionsAreRefusedWhereItsStateForbidsThem)
{
    auto record = ask([](ApiCompletion done) { reviewrequests::loadRecord("vacate", "ap0014", std::move(done)); });
    ASSERT_FALSE(record.message) << *record.message;
    EXPECT_EQ(jsonStringAtPath(record.data, "approver"), "1001");

    // Built by hand because approve takes a bool and makes the body itself; here agree goes out as
    // a JSON true, which the service must reject.
    auto asBoolean = ask([](ApiCompletion done) {
        apiRequest("vacate/ap0014/approval", ApiRequestMethod::POST, { { "agree", true }, { "cause", "" } }, std::move(done));
    });
    EXPECT_EQ(asBoolean.status, "40001") << "agree goes as text";

    auto approved = ask([](ApiCompletion done) { reviewrequests::approve("vacate", "ap0014", true, "同意", std::move(done)); });
    ASSERT_FALSE(approved.message) << *approved.message;
    // Approving one step doesn't finish the flow: the status is still 2 and the approver moves
    // from 1001 to 1006.
    EXPECT_EQ(jsonStringAtPath(approved.data, "status"), "2");
    EXPECT_EQ(jsonStringAtPath(approved.data, "approver"), "1006") << "on to the next step";
    auto again = ask([](ApiCompletion done) { reviewrequests::approve("vacate", "ap0014", false, "", std::move(done)); });
    EXPECT_EQ(again.status, "30100") << "no longer the demo user's turn";

    // 1004 filed this claim and can't be given its decision. The refused attempt changes nothing,
    // so handing it to 1003 next still works.
    auto toFiler = ask([](ApiCompletion done) { reviewrequests::depute("reimburse", "ap0035", 0, "1004", "", std::move(done)); });
    EXPECT_EQ(toFiler.message, "不能将审批发起者设置为委托人");
    auto handedOn = ask([](ApiCompletion done) { reviewrequests::depute("reimburse", "ap0035", 0, "1003", "出差", std::move(done)); });
    ASSERT_FALSE(handedOn.message) << *handedOn.message;
    EXPECT_EQ(jsonStringAtPath(handedOn.data, "approver"), "1003");

    auto rejectOwn = ask([](ApiCompletion done) { reviewrequests::approve("vacate", "ap0023", false, "", std::move(done)); });
    EXPECT_FALSE(rejectOwn.message) << "filer and approver in 2 may decide";
    // One rejection settles the record, taking it from 2 to 3, whereas the approval above left
    // ap0014 at 2.
    EXPECT_EQ(jsonStringAtPath(rejectOwn.data, "status"), "3");

    auto deleteRunning = ask([](ApiCompletion done) { reviewrequests::deleteReview("ap0003", std::move(done)); });
    EXPECT_EQ(deleteRunning.status, "30100");
    auto deleteOthers = ask([](ApiCompletion done) { reviewrequests::deleteReview("ap0012", std::move(done)); });
    // 30100 answers for a running record, for someone else's and for a decision out of turn, so
    // the status alone doesn't tell which rule refused.
    EXPECT_EQ(deleteOthers.status, "30100");
    EXPECT_FALSE(ask([](ApiCompletion done) { reviewrequests::deleteReview("ap0024", std::move(done)); }).message)
        << "a claim of the user's own, not submitted";
}

// ap0001 passes through the steps in order: an unknown flow is refused, saving keeps it editable,
// submitting starts it, and submitting again is refused because it is already running.
TEST_F(DemoApprovalsTest, FlowsSubmitAndSave)
{
    auto flows = ask([](ApiCompletion done) { reviewrequests::loadFlows("vacate", "ap0001", std::move(done)); });
    ASSERT_GE(jsonArrayAtPath(flows.data, "items").size(), 2u);
    EXPECT_EQ(jsonStringAtPath(flows.data, "items/0/type"), "0") << "the system flow first";
    EXPECT_EQ(jsonStringAtPath(flows.data, "items/1/type"), "1");

    auto unknown = ask([](ApiCompletion done) { reviewrequests::submitProcess("vacate", "ap0001", "nope", false, std::move(done)); });
    EXPECT_EQ(unknown.message, "请选择审批流");
    // The fourth argument separates saving from submitting. With the same flow, true leaves the
    // status at 0, while false moves it to 2 and puts 1003 in charge.
    auto saved = ask([](ApiCompletion done) { reviewrequests::submitProcess("vacate", "ap0001", "cf-v2", true, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(saved.data, "status"), "0");
    auto submitted = ask([](ApiCompletion done) { reviewrequests::submitProcess("vacate", "ap0001", "cf-v2", false, std::move(done)); });
    EXPECT_EQ(jsonStringAtPath(submitted.data, "status"), "2");
    EXPECT_EQ(jsonStringAtPath(submitted.data, "approver"), "1003");
    auto twice = ask([](ApiCompletion done) { reviewrequests::submitProcess("vacate", "ap0001", "cf-v2", false, std::move(done)); });
    EXPECT_EQ(twice.status, "30100");

    auto created = ask([](ApiCompletion done) { reviewrequests::createFlow("vacate", { "1002", "1005" }, std::move(done)); });
    // Only ids were sent; the service makes the title by joining the approvers' names with an
    // arrow, in the order given.
    EXPECT_EQ(jsonStringAtPath(created.data, "title"), "李娜→陈静");
    const auto id = jsonStringAtPath(created.data, "id");
    EXPECT_FALSE(ask([&](ApiCompletion done) { reviewrequests::deleteFlow("vacate", id, std::move(done)); }).message);
    EXPECT_EQ(ask([](ApiCompletion done) { reviewrequests::deleteFlow("vacate", "sys-vacate", std::move(done)); }).message,
        "系统审批流不可删除");
    EXPECT_EQ(jsonStringAtPath(
                  ask([](ApiCompletion done) { reviewrequests::loadCustomFlowEnabled("allkinds", std::move(done)); }).data,
                  "enabled"),
        "0");

    auto groups = ask([](ApiCompletion done) { reviewrequests::loadFormGroups(std::move(done)); });
    std::set<std::string> forms;
    // Forms sit one level below their groups, so the nested loops flatten them; the checks hold
    // whichever group a form is in.
    for (const auto& group : jsonArrayAtPath(groups.data, "children"))
        for (const auto& form : jsonArrayAtPath(group, "children"))
            forms.insert(jsonStringAtPath(form, "id"));
    EXPECT_TRUE(forms.count("allkinds"));
    EXPECT_TRUE(forms.count("blank"));
}

} // namespace demoapprovalstest
