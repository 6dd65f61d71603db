/*
 * Puts the contract list, the contract detail and the contract, plan and record editors on a
 * navigation stack and checks what they send, show and post against scripted replies. Pushing a
 * screen starts its loads, so routes are set first. Saves and deletes post list-changed notices,
 * on which the detail loads again. Delays run on a clock that the tests advance by hand, while
 * requests finish through settleRequests(), so a test that needs both has to do both, in the order
 * it means to check.
 */
#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/sales/CrmContract.h"
#include "crm/sales/CrmContractDetailViewController.h"
#include "crm/sales/CrmContractInfoViewController.h"
#include "crm/sales/CrmContractPaymentPlan.h"
#include "crm/sales/CrmContractPaymentPlanInfoController.h"
#include "crm/sales/CrmContractPaymentPlanTableViewController.h"
#include "crm/sales/CrmContractPaymentRecord.h"
#include "crm/sales/CrmContractPaymentRecordInfoController.h"
#include "crm/sales/CrmContractPaymentRecordTableViewController.h"
#include "crm/sales/CrmContractScreens.h"
#include "crm/sales/CrmContractViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "crm/sales/CrmSlideSwitchContractView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ValueControls.h"

namespace crmcontractscreenstest {

using testsupport::CrmRoutes;
using testsupport::FakeRestReply;

// A brace list of plain strings becomes a JSON array. A list becomes an object when each of its
// elements is a pair led by a string, which is how contractJson gets its object.
const Json kAllRights = { "CONTRACT_ACCESS", "CONTRACT_EDIT", "CONTRACT_DELETE", "CONTRACT_CREATE", "CONTRACT_PLAN_ACCESS",
    "CONTRACT_PLAN_CREATE", "CONTRACT_PLAN_EDIT", "CONTRACT_RECORD_ACCESS", "CONTRACT_RECORD_CREATE",
    "CONTRACT_RECORD_EDIT" };

// The operations default to every right listed above; a test of a refusal passes a shorter list.
// The customer id 7 and the owner name 李娜 are met again in the customer feed routes and in the
// detail's signer label.
Json contractJson(std::int64_t id, const std::string& name, const Json& operations = kAllRights)
{
    return { { "id", id }, { "name", name }, { "customerId", 7 }, { "customerName", "星河" }, { "totalAmount", 3000 },
        { "paidAmount", 1000 }, { "customerOwnerIdInfo", { { "fullname", "李娜" } } }, { "operations", operations } };
}

// The names posted, in order, with the clock's time of each.
struct Posted {
    std::vector<std::pair<std::string, double>> names;
    // Leaves out the times, so that an expected order can be compared as a plain list of names.
    std::vector<std::string> only() const
    {
        std::vector<std::string> out;
        for (const auto& [name, at] : names)
            out.push_back(name);
        return out;
    }
};

// Keeps a record of the three list-changed notices for the length of a test and holds the helpers
// that route, push and open the detail.
class CrmContractScreensTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        registerCrmContractScreens();
        for (const char* name : { "crmContractListChanged", "crmContractPlanListChanged", "crmContractRecordListChanged" })
            platform::NotificationCenter::defaultCenter().addObserver(this, name,
                [this, name](const platform::Notification&) { posted.names.emplace_back(name, clock.now()); });
    }
    void TearDown() override
    {
        // The observers hold this fixture's address and write into posted, so they are removed
        // before anything is torn down; a notice sent later would otherwise reach a dead object.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmScreenTest::TearDown();
    }
    // Returns after the requests started by the new screen have been answered. A reply held at a
    // gate therefore has to be set up after the push, or the wait here would not end well.
    void push(const std::shared_ptr<platform::ViewController>& screen)
    {
        navigation->pushViewController(screen, false);
        settleRequests();
    }
    std::shared_ptr<CrmContractDetailViewController> showDetail(const Json& contract = contractJson(9, "年框"))
    {
        auto detail = CrmContractDetailViewController::controllerForContract(std::make_shared<CrmContract>(contract));
        push(detail);
        return detail;
    }
    // Answers the three loads of the detail: the contract, its plans and its records. The paths
    // hold id 9, so they fit showDetail() with its default contract and no other id.
    void routeDetail(const Json& plans, const Json& records)
    {
        crm.route("GET", "contract/9/portal", CrmRoutes::success({ { "item", contractJson(9, "年框") }, { "operations", kAllRights } }));
        crm.route("GET", "contract/9/plan/feed", CrmRoutes::success({ { "items", plans }, { "operations", kAllRights } }));
        crm.route("GET", "contract/9/record/feed", CrmRoutes::success({ { "items", records }, { "operations", kAllRights } }));
    }

    Posted posted;
};

// The steps build on each other: each mends what the last message complained about and may plant
// the next mistake, so the sequence of messages proves the order of the checks. The bounds are
// tried from both sides: 1000000000000 has 13 digits and fails, 999999999999.99 passes and lets
// the discount check speak.
TEST_F(CrmContractScreensTest, EditorChecksRunInOrderAndEmptyAmountsBecomeZeroAndNoDiscount)
{
    auto editor = std::make_shared<CrmContractInfoViewController>();
    push(editor);
    EXPECT_EQ(editor->title(), "新建合同");
    // A reference to the editor's own contract, so the steps change what checkContract() reads
    // without setting it again.
    auto& c = *editor->contract();
    struct Step {
        std::function<void()> fix;
        const char* message;
    } steps[] = {
        { [] {}, "请填写标题内容" },
        { [&] { c.setName("框架"); }, "请填写客户内容" },
        { [&] { c.setCustomerId(7); c.setTotalAmount(CrmAmount::fromText("1000000000000")); },
            "合同金额整数位不能超过12位，小数保留两位" },
        { [&] { c.setTotalAmount(CrmAmount::fromText("-0.01")); }, "合同金额整数位不能超过12位，小数保留两位" },
        { [&] { c.setTotalAmount(CrmAmount::fromText("999999999999.99")); c.setDiscount(CrmAmount::fromText("10.5")); },
            "请填写的正确折扣信息，0到10" },
        { [&] { c.setDiscount(CrmAmount::fromText("-1")); }, "请填写的正确折扣信息，0到10" },
        { [&] { c.setDiscount({}); c.setSignedDate(std::nullopt); }, "请填写签约日期内容" },
        { [&] { c.setSignedDate(1456790400); c.setSignedPerson(std::nullopt); }, "请填写我方签约人内容" },
        { [&] { c.setSignedPerson(501); }, "请填写付款方式内容" },
        { [&] { c.setPayType(6); }, nullptr },
    };
    for (const auto& step : steps) {
        step.fix();
        // A passed check returns no message; both sides turn that into an empty string so that one
        // comparison serves the whole table.
        EXPECT_EQ(editor->checkContract().value_or(""), step.message ? step.message : "");
    }
    // The check also fills in what was left empty. The discount was cleared in a step above and
    // now stands at 10, held in hundredths as 1000; the total cleared below becomes 0 and passes.
    EXPECT_EQ(c.discount().cents, 1000);
    c.setTotalAmount({});
    EXPECT_FALSE(editor->checkContract());
    EXPECT_EQ(c.totalAmount().cents, 0);
}

// Follows a new contract from the list's add button to the notice. Adding twice in a row asks for
// one create check, and saving twice while the first create is still held sends one body.
TEST_F(CrmContractScreensTest, ANewContractIsSentOnceAndItsNoticeComesHalfASecondLater)
{
    crm.route("GET", "contract/create/pre", CrmRoutes::success({ { "isCreate", true } }));
    auto gate = crm.hold("POST", "contract/create");
    crm.route("POST", "contract/create", CrmRoutes::success(55));
    auto list = std::make_shared<CrmContractViewController>();
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", Json::array() } }));
    push(list);
    list->addContract();
    list->addContract();
    settleRequests();
    EXPECT_EQ(sentTo("contract/create/pre"), 1u);
    auto editor = std::dynamic_pointer_cast<CrmContractInfoViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    auto& c = *editor->contract();
    // The signing date and the signer are not set here: a new contract already carries both, or
    // the save would stop at their checks.
    c.setName("框架");
    c.setCustomerId(7);
    c.setTotalAmount(CrmAmount::fromText("0.29"));
    // 0 passes as a pay type, while the same field left unset would be stopped with a message.
    c.setPayType(0);
    editor->saveForm();
    editor->saveForm();
    // The create is still held at the gate, so this wait is given 1 instead of expecting every
    // request to be finished.
    settleRequests(1);
    gate->release();
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "contract/create");
    ASSERT_EQ(bodies.size(), 1u);
    // No discount was entered, so the body carries the 10 that the check fills in. The total is
    // compared as printed text: 0.29 times 100 is slightly under 29 in binary floating point, and
    // an amount that lost a cent or gained a tail of digits on the way would show here.
    EXPECT_EQ(bodies[0]["discount"], 10);
    EXPECT_EQ(bodies[0]["totalAmount"].dump(), "0.29");
    // The editor of a new contract closes itself.
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_TRUE(posted.names.empty());
    // The clock has stood still since the save, so the notice is still waiting although the reply
    // is in and the editor closed. Half a second more brings it out.
    clock.advance(0.5);
    settleRequests();
    ASSERT_FALSE(posted.names.empty());
    EXPECT_EQ(posted.names.front().first, "crmContractListChanged");
}

// Runs both payment editors through a save or a delete and compares the notices in their exact
// order. A record's change touches the record, plan and contract lists either way. A plan's save
// reaches the plan and contract lists, its delete the plan list alone.
TEST_F(CrmContractScreensTest, EachSaveAndDeletePostsItsNamesAtItsTime)
{
    crm.route("POST", "contract/plan/create", CrmRoutes::success(3));
    crm.route("POST", "contract/record/create", CrmRoutes::success(4));
    crm.route("POST", "contract/plan/8/delete", CrmRoutes::success(nullptr));
    crm.route("POST", "contract/record/2147483648/delete", CrmRoutes::success(nullptr));
    crm.route("GET", "contract/plan/8/view", CrmRoutes::success({ { "id", 8 }, { "stage", "1" }, { "operations", kAllRights } }));
    crm.route("GET", "contract/record/2147483648/view",
        CrmRoutes::success({ { "id", 2147483648LL }, { "stage", 1 }, { "operations", kAllRights } }));
    // make builds the editor inside the loop, when its row is reached, and returns it as the
    // common base class, so one body can save or delete either kind.
    struct Case {
        std::function<std::shared_ptr<CrmContractPaymentInfoController>()> make;
        bool save;
        std::vector<std::string> names;
    } cases[] = {
        { [] {
              auto plan = std::make_shared<CrmContractPaymentPlan>();
              plan->setContractId(9);
              plan->setStage("1");
              plan->setPaidDate(1456790400);
              auto e = std::make_shared<CrmContractPaymentPlanInfoController>();
              e->setPlan(plan);
              return e;
          },
            true, { "crmContractPlanListChanged", "crmContractListChanged" } },
        { [] {
              auto record = std::make_shared<CrmContractPaymentRecord>();
              record->setContractId(9);
              record->setStage("2");
              record->setPayType(3);
              auto e = std::make_shared<CrmContractPaymentRecordInfoController>();
              e->setRecord(record);
              return e;
          },
            true, { "crmContractRecordListChanged", "crmContractPlanListChanged", "crmContractListChanged" } },
        { [] {
              auto e = std::make_shared<CrmContractPaymentPlanInfoController>();
              e->setPlan(std::make_shared<CrmContractPaymentPlan>(Json { { "id", 8 }, { "operations", kAllRights } }));
              return e;
          },
            false, { "crmContractPlanListChanged" } },
        { [] {
              auto e = std::make_shared<CrmContractPaymentRecordInfoController>();
              e->setRecord(std::make_shared<CrmContractPaymentRecord>(
                  Json { { "id", 2147483648LL }, { "operations", kAllRights } }));
              return e;
          },
            false, { "crmContractRecordListChanged", "crmContractPlanListChanged", "crmContractListChanged" } },
    };
    for (const auto& c : cases) {
        // Drops what the row before posted, or its names would be counted into this one.
        posted.names.clear();
        auto editor = c.make();
        push(editor);
        if (c.save) {
            editor->saveForm();
        } else {
            editor->deletePayment();
            ASSERT_TRUE(driver.answerAlert("确认"));
            // The alert's answer has already confirmed the delete; this second confirmation must
            // not send another. The counts after the loop check that each delete path was called
            // once.
            editor->confirmDelete();
        }
        settleRequests();
        // A delete's names come with the reply, a save's half a second on.
        EXPECT_EQ(posted.names.size(), c.save ? 0u : c.names.size());
        // 0.6 goes past the half second that a save waits before its notices. A delete has posted
        // by then, and the full comparison below shows that it adds nothing later.
        clock.advance(0.6);
        settleRequests();
        EXPECT_EQ(posted.only(), c.names);
        EXPECT_NE(navigation->topViewController(), editor);
        // Back to the root screen, so the next row's editor is pushed onto the same stack as this
        // one.
        navigation->popToRootViewController(false);
        driver.settle();
    }
    EXPECT_EQ(sentTo("contract/record/2147483648/delete"), 1u);
    EXPECT_EQ(sentTo("contract/plan/8/delete"), 1u);
}

// Each row spoils one field and leaves the others good, so the message can come from one check
// alone. The stage has to be a whole number from 1 to 30: "1.5", "31" and "0" fail. The date
// counts for plans and the pay type for records; the flag of the other kind is not used.
TEST_F(CrmContractScreensTest, PaymentChecksStopTheSaveWithTheirMessage)
{
    struct Case {
        bool plan;
        const char* stage;
        const char* amount;
        bool date;
        bool payType;
        const char* message;
    } cases[] = {
        { true, "1.5", "10", true, true, "期数必须在1～30之间" },
        { true, "31", "10", true, true, "期数必须在1～30之间" },
        { true, "2", "1000000000000", true, true, "应收金额整数位不能超过12位，小数保留两位" },
        { true, "2", "10", false, true, "请选择回款计划日期" },
        { false, "0", "10", true, true, "期数必须在1～30之间" },
        { false, "3", "-0.01", true, true, "实收金额整数位不能超过12位，小数保留两位" },
        { false, "3", "10", true, false, "请选择付款方式" },
    };
    for (const auto& c : cases) {
        std::optional<std::string> message;
        if (c.plan) {
            auto plan = std::make_shared<CrmContractPaymentPlan>();
            plan->setStage(c.stage);
            plan->setAmount(CrmAmount::fromText(c.amount));
            if (c.date)
                plan->setPaidDate(1456790400);
            // The editor is neither pushed nor shown: the check needs just the plan, and the empty
            // list of requests after the loop confirms that nothing was loaded or saved.
            CrmContractPaymentPlanInfoController editor;
            editor.setPlan(plan);
            message = editor.checkPlan();
        } else {
            auto record = std::make_shared<CrmContractPaymentRecord>();
            record->setStage(c.stage);
            record->setAmount(CrmAmount::fromText(c.amount));
            if (c.payType)
                record->setPayType(2);
            CrmContractPaymentRecordInfoController editor;
            editor.setRecord(record);
            message = editor.checkRecord();
        }
        EXPECT_EQ(message.value_or(""), c.message) << c.stage << " " << c.amount;
    }
    EXPECT_TRUE(crm.sent().empty());
}

// Choosing another owner saves the whole record, so the checks look at fields the user did not
// touch. The stored stage "40" lies outside 1 to 30 and stops the update with its message.
TEST_F(CrmContractScreensTest, ARecordsNewOwnerGoesThroughTheChecks)
{
    auto record = std::make_shared<CrmContractPaymentRecord>(
        Json { { "id", 12 }, { "stage", "40" }, { "payType", 1 }, { "operations", kAllRights } });
    crm.route("GET", "contract/record/12/view", CrmRoutes::success({ { "item", record->toSearchParam() },
        { "id", 12 }, { "stage", "40" }, { "payType", 1 }, { "operations", kAllRights } }));
    // The update has a route although none is expected: were it sent, it would succeed and be
    // counted below.
    crm.route("POST", "contract/record/12/update", CrmRoutes::success(12));
    auto editor = std::make_shared<CrmContractPaymentRecordInfoController>();
    editor->setRecord(record);
    push(editor);
    editor->chooseOwnerEnding("1002");
    settleRequests();
    EXPECT_EQ(sentTo("contract/record/12/update"), 0u);
    EXPECT_TRUE(driver.isShown("期数必须在1～30之间"));
}

// The proposed stage is one above the highest loaded, not the number of plans plus one: stages 1,
// 2 and 5 give 6, where counting would give 4. Without any records the first stage, 1, is
// proposed. The new plan takes the 6 as text, along with the contract's id.
TEST_F(CrmContractScreensTest, TheDetailProposesTheNextStageOnceItsTabHasLoaded)
{
    routeDetail(Json::array({ { { "id", 1 }, { "stage", "1" } }, { { "id", 2 }, { "stage", "2" } }, { { "id", 3 }, { "stage", "5" } } }),
        Json::array());
    auto detail = showDetail();
    EXPECT_EQ(detail->title(), "合同详情");
    EXPECT_TRUE(detail->isPlanView());
    EXPECT_EQ(detail->maxPlanStage(), 6);
    EXPECT_EQ(detail->maxRecordStage(), 1);
    EXPECT_EQ(driver.shownText(*detail->customerSignedName()), "李娜");
    detail->addPaymentInfo();
    driver.settle();
    auto editor = std::dynamic_pointer_cast<CrmContractPaymentPlanInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->plan()->stage(), "6");
    EXPECT_EQ(editor->plan()->contractId(), 9);
    EXPECT_EQ(editor->title(), "新建回款计划");
}

TEST_F(CrmContractScreensTest, TheTabIconsKeepTheirSizeLeftOfTheirTitles)
{
    routeDetail(Json::array(), Json::array());
    auto detail = showDetail();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto tab = std::dynamic_pointer_cast<platform::Button>(driver.findId("crmContractTab" + std::to_string(i)));
        ASSERT_TRUE(tab);
        // The frames are compared below, so the layout has to be done first; before that they may
        // still hold old values.
        tab->layoutIfNeeded();
        auto icon = tab->imageView();
        ASSERT_TRUE(icon && icon->image());
        EXPECT_EQ(icon->frame().size, icon->image()->size()) << "not squashed";
        EXPECT_LT(icon->frame().maxX(), tab->titleLabel()->frame().x()) << "a gap before the title";
    }
}

// The rights are narrowed in the contract handed over and in the reply, so the load cannot bring
// the missing ones back. The refusal then names plans or records, depending on the tab that is
// open.
TEST_F(CrmContractScreensTest, AddingIsGatedByTheContractsRights)
{
    crm.route("GET", "contract/9/portal", CrmRoutes::success({ { "item", contractJson(9, "年框", { "CONTRACT_ACCESS" }) },
        { "operations", { "CONTRACT_ACCESS" } } }));
    crm.route("GET", "contract/9/plan/feed", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("GET", "contract/9/record/feed", CrmRoutes::success({ { "items", Json::array() } }));
    auto detail = showDetail(contractJson(9, "年框", { "CONTRACT_ACCESS" }));
    // Counted after the screen has loaded, so the comparison at the end shows that neither refused
    // add sent a request.
    const auto before = crm.sent().size();
    detail->addPaymentInfo();
    driver.settle();
    EXPECT_TRUE(driver.isShown("没有添加回款计划的权限"));
    // Tells the detail directly that tab 1, the records, was chosen, as the tab bar does on a tap.
    detail->slideSwitchViewDidSelectTab(*detail->sliderSwitchView(), 1);
    detail->addPaymentInfo();
    driver.settle();
    EXPECT_TRUE(driver.isShown("没有添加回款记录的权限"));
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(crm.sent().size(), before);
}

// Tells two bad outcomes of a reload apart. An error leaves the screen as it was and shows the
// text. A successful reply with a message and no operations is a refusal, which takes the detail
// off the stack wherever it stands.
TEST_F(CrmContractScreensTest, AFailedReloadKeepsTheDetailAndARefusalClosesOnlyIt)
{
    routeDetail(Json::array(), Json::array());
    auto detail = showDetail();
    // A server error on the reload after a notice: the screen stays.
    crm.fail("GET", "contract/9/portal", "500", "服务器忙");
    platform::NotificationCenter::defaultCenter().post("crmContractListChanged");
    settleRequests();
    // A close that was merely delayed would fall into this second, so the detail still being on
    // top means that none was planned.
    clock.advance(1);
    driver.settle();
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_TRUE(driver.isShown("服务器忙"));

    // Access refused while an editor is open over it: the detail goes, the
    // editor stays on top of what was below the detail, with what was typed.
    auto editor = std::make_shared<CrmContractPaymentRecordInfoController>();
    editor->setRecord(std::make_shared<CrmContractPaymentRecord>());
    push(editor);
    editor->record()->setStage("3");
    crm.reply("GET", "contract/9/portal", CrmRoutes::success({ { "message", "合同已删除" }, { "operations", Json::array() } }));
    platform::NotificationCenter::defaultCenter().post("crmContractListChanged");
    settleRequests();
    clock.advance(0.6);
    driver.settle();
    // Two screens are left, the root and the editor. Popping the top screen would also leave two,
    // but the wrong two, so the detail is looked for by itself and the editor expected on top.
    const auto stack = navigation->viewControllers();
    EXPECT_EQ(std::count(stack.begin(), stack.end(), detail), 0);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.back(), editor);
    EXPECT_EQ(editor->record()->stage(), "3");

    // Refused with the detail on top: it goes, back to the screen below.
    navigation->popToRootViewController(false);
    // The portal answers with rights again here; with the refusal still in place the new detail
    // would close before the part under test begins.
    routeDetail(Json::array(), Json::array());
    auto alone = showDetail();
    ASSERT_EQ(navigation->topViewController(), alone);
    crm.reply("GET", "contract/9/portal", CrmRoutes::success({ { "message", "合同已删除" }, { "operations", Json::array() } }));
    platform::NotificationCenter::defaultCenter().post("crmContractListChanged");
    settleRequests();
    clock.advance(0.6);
    driver.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_NE(navigation->topViewController(), alone);
}

// Covers two guards of the list: a pause in typing before a search is sent, and the dropping of a
// reply that a newer load has overtaken.
TEST_F(CrmContractScreensTest, TypingThreeCharactersSendsOneSearchAndAnOlderReplyIsDropped)
{
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", { contractJson(1, "甲") } } }));
    auto list = std::make_shared<CrmContractViewController>();
    list->setMode(0);  // no customer: mode 1
    push(list);
    EXPECT_EQ(list->mode(), 1);
    ASSERT_EQ(list->contracts().size(), 1u);
    // The first load has already asked once, so the searches are counted from here.
    const auto before = crm.bodiesSentTo("POST", "contract/search/my").size();
    // The first search's reply is held; the later one overtakes it.
    auto gate = crm.hold("POST", "contract/search/my");
    list->searchTextChanged("年");
    clock.advance(0.2);
    list->searchTextChanged("年框");
    clock.advance(0.2);
    list->searchTextChanged("年框合");
    clock.advance(0.45);
    settleRequests();
    EXPECT_EQ(crm.bodiesSentTo("POST", "contract/search/my").size(), before);
    // 0.45 and 0.05 make the half second since the last character, and now the search goes out. It
    // is 0.9 since the first one, so each character must have started the wait anew.
    clock.advance(0.05);
    settleRequests(1);
    // A newer load (the title menu) overtakes the held search.
    crm.route("POST", "contract/search/sub", CrmRoutes::success({ { "items", { contractJson(2, "乙"), contractJson(3, "丙") } } }));
    list->chooseMode(2);
    settleRequests(1);
    // The late reply holds one contract, 甲. Had it been taken, the list would shrink from two rows
    // to one; it keeps 乙 and 丙 from the newer load.
    gate->release();
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "contract/search/my");
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_EQ(bodies.back()["term"], "年框合");
    EXPECT_EQ(list->contracts().size(), 2u);
    EXPECT_EQ(list->contracts().front()->name(), "乙");
}

// For a customer, mode 0, the feed's operations decide: with the create right the text invites
// adding, with access alone the title stands without a text, and with neither the screen says that
// access is missing. A search term replaces the title and takes the invitation away.
TEST_F(CrmContractScreensTest, EmptyStatesFollowModeRightsAndSearch)
{
    struct Case {
        std::int64_t mode;
        Json operations;  // the customer's, mode 0
        const char* term;
        const char* title;
        const char* text;
    } cases[] = {
        { 1, Json::array(), "", "暂无合同", "暂时还没有合同哦，点击右上角录入吧~" },
        { 2, Json::array(), "", "暂无合同", "" },
        { 1, Json::array(), "x", "没有相关搜索结果", "" },
        { 0, { "CONTRACT_ACCESS", "CONTRACT_CREATE" }, "", "暂无合同", "暂时还没有合同哦，点击右上角录入吧~" },
        { 0, { "CONTRACT_ACCESS" }, "", "暂无合同", "" },
        { 0, Json::array(), "", "无权限", "无权查看合同信息" },
    };
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", Json::array() } }));
    crm.route("POST", "contract/search/sub", CrmRoutes::success({ { "items", Json::array() } }));
    for (const auto& c : cases) {
        crm.route("GET", "contract/feed/customer/7", CrmRoutes::success({ { "items", Json::array() }, { "operations", c.operations } }));
        auto list = std::make_shared<CrmContractViewController>();
        if (c.mode == 0)
            list->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7 }, { "name", "星河" } }));
        // Subordinates' contracts are reached through the title menu.
        list->setMode(c.mode == 2 ? 1 : c.mode);
        // Set before the push, so the first load is already a search.
        list->param().setTerm(c.term);
        push(list);
        if (c.mode == 2) {
            list->chooseMode(2);
            settleRequests();
        }
        ASSERT_TRUE(list->blankTitleLabel());
        EXPECT_EQ(list->blankTitleLabel()->text(), c.title) << c.mode << c.term;
        // A hidden label counts as no text, whatever it may still hold.
        EXPECT_EQ(list->blankLabel()->isHidden() ? "" : list->blankLabel()->text(), c.text) << c.mode << c.term;
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// A finger pulling the list past its top and letting go. The list holds a
// screen of rows, so its load-more footer stays out of sight and asks
// nothing; only first-page bodies are counted all the same.
TEST_F(CrmContractScreensTest, APullTurnsTheSpinnerWhileTheReloadRunsAndStopsItWhenTheReplyLands)
{
    // Twenty contracts numbered from first on, so the first name tells the pages apart: 合同1 before
    // a good reload, 合同31 after it.
    const auto screenful = [](int first) {
        Json items = Json::array();
        for (int i = first; i < first + 20; ++i)
            items.push_back(contractJson(i, "合同" + std::to_string(i)));
        return items;
    };
    // The order of the rows matters: both failures expect the old page, so they come before the
    // reply that replaces it. A null shown means that no message is looked for.
    struct Case {
        const char* name;
        FakeRestReply reply;
        const char* firstAfter;
        const char* shown;
    } cases[] = {
        { "a refusal", CrmRoutes::failure("1", "服务器繁忙"), "合同1", "服务器繁忙" },
        { "a server error", FakeRestReply::text("<html>500</html>", 500, "text/html"), "合同1", nullptr },
        { "a reply", CrmRoutes::success({ { "items", screenful(31) } }), "合同31", nullptr },
    };
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", screenful(1) } }));
    auto list = std::make_shared<CrmContractViewController>();
    push(list);
    ASSERT_EQ(list->contracts().size(), 20u);
    auto spinner = list->pullIndicator();
    ASSERT_TRUE(spinner);
    auto table = list->tableView();
    // Counts the bodies that ask from offset 0. A body without an offset reads as -1 and is left
    // out.
    const auto firstPages = [&] {
        std::size_t n = 0;
        for (const auto& body : crm.bodiesSentTo("POST", "contract/search/my"))
            n += body.value("offset", std::int64_t(-1)) == 0;
        return n;
    };
    // The finger moves in window coordinates, so the table's bounds are converted first. The drag
    // starts 100 below the table's top edge, on the rows.
    const platform::Rect shown = table->convertRect(table->bounds(), window.get());
    const platform::Point from { shown.midX(), shown.y() + 100 };
    // The once-tip over the first rows goes at a tap on the navigation bar,
    // as a user sends it away.
    ASSERT_TRUE(driver.findText(CrmContractViewController::kTip));
    driver.tapAt({ 290, 42 });
    driver.settle();
    ASSERT_FALSE(driver.findText(CrmContractViewController::kTip));
    ASSERT_EQ(navigation->topViewController(), list);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Between pulls the grey spinner waits above the rows, still.
        EXPECT_FALSE(list->isPullRefreshing());
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        EXPECT_EQ(table->contentInset().top, 0);
        const auto before = firstPages();
        // The reply is held, so that the state during the reload can be looked at for as long as
        // the test needs.
        auto gate = testsupport::FakeRestGate::create();
        crm.reply("POST", "contract/search/my", FakeRestReply::heldBy(gate, c.reply));

        driver.drag(from, { from.x, from.y + 200 }, 20);
        EXPECT_TRUE(list->isPullRefreshing());
        EXPECT_TRUE(spinner->isAnimating());
        // Waits for the request itself to leave; waiting for its end would not work while the gate
        // is closed.
        ASSERT_TRUE(testsupport::runUntil([&] { return firstPages() == before + 1; }));
        clock.advance(0.5);
        driver.settle();
        // The rows stay open under the turning spinner while the reply is
        // held, and a second pull asks nothing more.
        EXPECT_TRUE(spinner->isAnimating());
        EXPECT_EQ(table->contentInset().top, CrmContractViewController::kPullOpenHeight);
        EXPECT_LE(table->contentOffset().y, 0);
        driver.drag(from, { from.x, from.y + 200 }, 20);
        settleRequests(1);
        EXPECT_EQ(firstPages(), before + 1);

        gate->release();
        settleRequests();
        EXPECT_FALSE(list->isPullRefreshing());
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_FALSE(spinner->isHidden());
        if (c.shown) {
            EXPECT_TRUE(driver.isShown(c.shown));
        }
        // The spinner stops with the reply, while the rows may still be sliding back. This second
        // lets them close before inset and offset are compared with 0.
        clock.advance(1);
        driver.settle();
        EXPECT_EQ(table->contentInset().top, 0);
        EXPECT_EQ(table->contentOffset().y, 0);
        ASSERT_EQ(list->contracts().size(), 20u);
        EXPECT_EQ(list->contracts().front()->name(), c.firstAfter);
        EXPECT_EQ(firstPages(), before + 1);
        // Clears the message of this row, so that it can neither cover the next pull nor pass for
        // the next row's message.
        AlertBox::removeBoxes();
        clock.advance(3);
        driver.settle();
    }
}

// The delete belongs to the contract that was swiped, not to its row. Row 1 is contract 2 when the
// alert opens and contract 1 after the reload, so a delete that looked the row up again would hit
// the wrong one.
TEST_F(CrmContractScreensTest, ADeleteActsOnTheContractSwipedEvenAfterAReload)
{
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", { contractJson(1, "甲"), contractJson(2, "乙") } } }));
    crm.route("POST", "contract/2/delete", CrmRoutes::success(nullptr));
    auto list = std::make_shared<CrmContractViewController>();
    push(list);
    // The list's once-only hint lies over everything, the alert included:
    // closed first, as a user does.
    ASSERT_TRUE(closeHints());
    list->deleteContractAtRow(1);
    driver.settle();
    ASSERT_TRUE(driver.visibleAlert());
    // The list reloads under the alert: the swiped contract is now first.
    crm.route("POST", "contract/search/my", CrmRoutes::success({ { "items", { contractJson(2, "乙"), contractJson(1, "甲") } } }));
    list->reloadFromFirstPage();
    settleRequests();
    ASSERT_TRUE(driver.answerAlert("确认"));
    settleRequests();
    EXPECT_EQ(sentTo("contract/2/delete"), 1u);
    EXPECT_EQ(sentTo("contract/1/delete"), 0u);
    // The clock was not moved, so the notice has come with the delete's reply.
    ASSERT_FALSE(posted.names.empty());
    EXPECT_EQ(posted.names.front().first, "crmContractListChanged");

    // Without the right nothing is asked.
    crm.route("POST", "contract/search/my",
        CrmRoutes::success({ { "items", { contractJson(4, "丁", { "CONTRACT_ACCESS" }) } } }));
    list->reloadFromFirstPage();
    settleRequests();
    // The right is checked before the question is put: the refusal is shown and no alert opens.
    list->deleteContractAtRow(0);
    driver.settle();
    EXPECT_TRUE(driver.isShown("无权删除该合同"));
    EXPECT_FALSE(driver.visibleAlert());
}

// Adding to a customer passes two gates: the create right from the customer's feed, checked
// without a request, and then the server's create check. The first refusal names the customer's
// owner, taken from ownerInfo.
TEST_F(CrmContractScreensTest, AddingToACustomerWithoutTheRightSendsNothing)
{
    crm.route("GET", "contract/feed/customer/7", CrmRoutes::success({ { "items", Json::array() }, { "operations", { "CONTRACT_ACCESS" } } }));
    auto list = std::make_shared<CrmContractViewController>();
    list->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7 }, { "name", "星河" }, { "ownerInfo", { { "fullname", "李娜" } } } }));
    list->setMode(0);
    push(list);
    list->addContract();
    driver.settle();
    EXPECT_TRUE(driver.isShown("您无权限添加合同信息，请联系客户的负责人李娜授权。"));
    EXPECT_EQ(sentTo("contract/create/pre"), 0u);
    // The refused add sent nothing, so the last request is still the customer's feed, which asks
    // for up to 500 contracts.
    EXPECT_EQ(crm.sent().back().query.at("limit"), "500");

    // A refusal of the create check shows the server's text.
    crm.route("GET", "contract/feed/customer/7",
        CrmRoutes::success({ { "items", Json::array() }, { "operations", { "CONTRACT_ACCESS", "CONTRACT_CREATE" } } }));
    crm.route("GET", "contract/create/pre", CrmRoutes::success({ { "message", "合同数量已达上限" } }));
    // The list has to load again to learn of the new create right; with the old operations the add
    // would stop at the first gate and not reach the server's text.
    list->reloadFromFirstPage();
    settleRequests();
    list->addContract();
    settleRequests();
    EXPECT_TRUE(driver.isShown("合同数量已达上限"));
    EXPECT_EQ(navigation->topViewController(), list);
}

} // namespace crmcontractscreenstest
