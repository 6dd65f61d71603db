#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/AppShellHook.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmCache.h"
#include "crm/foundation/forms/GNFormField.h"
#include "crm/foundation/forms/GNFormTableController.h"
#include "crm/sales/CrmBaseCommentCell.h"
#include "crm/sales/CrmChooseOpportunityController.h"
#include "crm/sales/CrmComment.h"
#include "crm/sales/CrmCommentDetailController.h"
#include "crm/sales/CrmOpportunity.h"
#include "crm/sales/CrmOpportunityController.h"
#include "crm/sales/CrmOpportunityDetailController.h"
#include "crm/sales/CrmOpportunityInfoController.h"
#include "crm/sales/CrmOpportunityListViewController.h"
#include "crm/sales/CrmSalesScreenRequests.h"
#include "crm/sales/CrmSalesScreens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"
#include "shell/CrmSubjectHook.h"
#include "shell/QZPlaceholderViewController.h"

namespace crmopportunityscreenstest {

using testsupport::CrmRoutes;

const Json kDictionary = Json::parse(R"({"progress":[{"id":1,"name":"初步接洽","percentage":10},
    {"id":3,"name":"方案报价","percentage":"60"}],"level":[{"id":1,"name":"重要"},{"id":2,"name":"一般"}]})");

const Json kAllRights = { "OPPORTUNITY_ACCESS", "OPPORTUNITY_EDIT", "OPPORTUNITY_DELETE", "COMMENT_ACCESS",
    "COMMENT_CREATE", "COMMENT_ENTER", "CUSTOMER_ENTER" };

Json opportunity(std::int64_t id, const std::string& name, Json operations = kAllRights)
{
    return { { "id", id }, { "name", name }, { "customerId", 7001 }, { "customerName", "华东精密" },
        { "expectedAmount", 1234.5 }, { "progress", 3 }, { "level", 1 }, { "ownerInfo", { { "fullname", "王小明" } } },
        { "operations", operations } };
}

// The list's server side: the records of each path, paged as sent.
struct Lists {
    std::mutex mutex;
    std::map<std::string, std::vector<Json>> rows;
};

class CrmOpportunityScreensTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        QZGetTextViewController::resetForTesting();
        CrmCache::shared().removeAllMemoryObjects();
        CrmOpportunity::resetDic();
        crm.route("GET", "opportunity/dict", CrmRoutes::success(kDictionary));
        CrmOpportunity::reloadDic();
        settleRequests();
        registerCrmSalesScreens();
        for (const char* path : { "opportunity/my", "opportunity/sub", "opportunity/all" })
            crm.answer("POST", path, [lists = lists, path = std::string(path)](const CrmRoutes::Sent& request) {
                std::lock_guard lock(lists->mutex);
                const Json body = request.body();
                const auto& rows = lists->rows[path];
                Json items = Json::array();
                for (auto i = std::size_t(body.value("offset", 0)); i < rows.size() && items.size() < body.value("limit", 20u); ++i)
                    items.push_back(rows[i]);
                return CrmRoutes::success({ { "items", items } });
            });
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
    }
    void TearDown() override
    {
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            sheet->dismiss();
        CrmOpportunity::resetDic();
        auto& hook = CrmSubjectHook::shared();
        hook.customer = hook.opportunity = hook.comment = nullptr;
        for (const char* name : { "CrmCommentDetailController", "CrmOpportunityListViewController", "CrmOpportunityController",
                 "CrmChooseOpportunityController", "CrmOpportunityInfoController", "CrmOpportunityDetailController" })
            ScreenFactoryRegistry::unregisterFactory(name);
        CrmScreenTest::TearDown();
    }

    void serve(const std::string& path, std::int64_t count, std::int64_t firstId = 1, Json operations = kAllRights)
    {
        std::lock_guard lock(lists->mutex);
        auto& rows = lists->rows[path];
        rows.clear();
        for (std::int64_t i = 0; i < count; ++i)
            rows.push_back(opportunity(firstId + i, "机会" + std::to_string(firstId + i), operations));
    }
    void serveRows(const std::string& path, std::vector<Json> rows)
    {
        std::lock_guard lock(lists->mutex);
        lists->rows[path] = std::move(rows);
    }
    template <class Screen> std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen)
    {
        navigation->pushViewController(screen, false);
        driver.settle();
        settleRequests();
        return screen;
    }
    std::vector<Json> bodies(const std::string& path) const { return crm.bodiesSentTo("POST", path); }
    static std::vector<std::int64_t> ids(const CrmOpportunityList& list)
    {
        std::vector<std::int64_t> out;
        for (const auto& o : list)
            out.push_back(o->opportunityId().value_or(-1));
        return out;
    }
    static std::shared_ptr<CrmCustomer> customer(Json extra = Json::object())
    {
        Json c = { { "id", 7001 }, { "name", "华东精密" }, { "ownerInfo", { { "fullname", "李娜" } } } };
        c.update(extra);
        return std::make_shared<CrmCustomer>(c);
    }
    void routeFeed(Json operations, std::int64_t count)
    {
        Json items = Json::array();
        for (std::int64_t i = 0; i < count; ++i)
            items.push_back(opportunity(100 + i, "客户机会" + std::to_string(i)));
        crm.route("GET", "opportunity/feed/customer/7001", CrmRoutes::success({ { "items", items }, { "operations", operations } }));
    }

    std::shared_ptr<Lists> lists = std::make_shared<Lists>();
    std::vector<std::string> codes;
};

// --- The list ---------------------------------------------------------------

TEST_F(CrmOpportunityScreensTest, TheListStartsOnMineUnlessItListsOneStage)
{
    serve("opportunity/my", 3);
    serve("opportunity/all", 2);
    struct Case {
        std::int64_t mode;
        const char* path;
        bool menu;
    } cases[] = { { 0, "opportunity/my", true }, { 4, "opportunity/my", true }, { 5, "opportunity/all", false } };
    for (const auto& c : cases) {
        CrmOpportunitySearchParam param;
        param.searchMode = c.mode;
        param.progress = { 3 };
        const auto before = bodies(c.path).size();
        auto list = show(CrmOpportunityListViewController::controllerWithParam(param));
        ASSERT_EQ(bodies(c.path).size(), before + 1) << c.mode;
        EXPECT_EQ(bodies(c.path).back()["offset"], 0) << c.mode;
        EXPECT_EQ(list->searchParam().searchMode, c.menu ? 1 : 5);
        EXPECT_EQ(bool(list->topButton()), c.menu) << c.mode;
        EXPECT_EQ(bool(list->navigationItem().rightBarButtonItem()), c.menu) << "the add button";
        EXPECT_EQ(list->canEditRow(*list->tableView(), platform::IndexPath::forRow(0, 0)), c.menu);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityScreensTest, TheMenuSwitchesModeFromTheFirstRecordAndTheOldPageIsDropped)
{
    serve("opportunity/my", 25);
    serve("opportunity/sub", 2, 500);
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    ASSERT_EQ(list->opps().size(), 20u);
    // More of "mine" on its way when the menu switches: its page never
    // joins the subordinates' list.
    auto more = crm.hold("POST", "opportunity/my");
    list->loadOpps();
    list->loadOpps();  // one page at a time
    EXPECT_TRUE(testsupport::runUntil([&] { return bodies("opportunity/my").size() == 2; }));
    list->chooseSheet(1);
    settleRequests(1);
    more->release();
    settleRequests();
    EXPECT_EQ(bodies("opportunity/my").size(), 2u);
    EXPECT_EQ(bodies("opportunity/my").back()["offset"], 20);
    EXPECT_EQ(bodies("opportunity/sub").back()["offset"], 0);
    EXPECT_EQ(ids(list->opps()), (std::vector<std::int64_t> { 500, 501 }));
    EXPECT_EQ(list->topButton()->title(), "我下属的机会");
}

TEST_F(CrmOpportunityScreensTest, AnEmptyPageIsAskedAgainOnTheNextPullNeverTwiceAtOnce)
{
    serve("opportunity/my", 20);
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    for (int pull = 0; pull < 2; ++pull) {
        list->loadOpps();
        list->loadOpps();
        settleRequests();
    }
    const auto sent = bodies("opportunity/my");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1]["offset"], 20);
    EXPECT_EQ(sent[2]["offset"], 20);
    EXPECT_EQ(list->opps().size(), 20u);
}

TEST_F(CrmOpportunityScreensTest, SearchingFiltersTheLoadedRecordsAndSendsNothing)
{
    const auto made = [](std::vector<std::string> names) {
        CrmOpportunityList list;
        for (std::size_t i = 0; i < names.size(); ++i)
            list.push_back(std::make_shared<CrmOpportunity>(opportunity(std::int64_t(i), names[i])));
        return list;
    };
    const auto loaded = made({ "ERP 大单", "erp 小单", "考勤", "大单二期" });
    struct Case {
        const char* text;
        std::vector<std::int64_t> found;
    } cases[] = { { "大单", { 0, 3 } }, { "ERP", { 0 } }, { "erp", { 1 } }, { "", {} }, { "无此", {} } };
    for (const auto& c : cases)
        EXPECT_EQ(ids(CrmOpportunityBaseController::oppsMatching(loaded, c.text)), c.found) << c.text;

    serve("opportunity/my", 20);
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    const auto sent = crm.sent().size();
    list->searchDisplay()->setActive(true, false);
    list->shouldReloadTableForSearchString(*list->searchDisplay(), "  机会1 ");
    settleRequests();
    EXPECT_EQ(list->searchString(), "机会1");
    EXPECT_EQ(list->searchOpps().size(), 11u) << "机会1 and 机会10 to 机会19";
    EXPECT_EQ(crm.sent().size(), sent);
}

TEST_F(CrmOpportunityScreensTest, ADeleteActsOnTheSwipedRecordAndSendsOnce)
{
    serveRows("opportunity/my", { opportunity(1, "甲"), opportunity(2, "乙"), opportunity(3, "丙", { "OPPORTUNITY_ACCESS" }) });
    crm.route("DELETE", "opportunity/1/delete", CrmRoutes::success(Json::object()));
    int changes = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, CrmOpportunityBaseController::kOppChanged,
        [&](const platform::Notification&) { ++changes; });
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    auto table = list->tableView();
    auto actions = list->editActionsForRow(*table, platform::IndexPath::forRow(0, 0));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->title(), CrmOpportunityListViewController::kSwipeTitle);
    EXPECT_TRUE(actions[0]->backgroundPattern());

    // A reload puts another record in the swiped row before "确定".
    serveRows("opportunity/my", { opportunity(2, "乙"), opportunity(1, "甲") });
    list->refresh();
    settleRequests();
    ASSERT_EQ(ids(list->opps()), (std::vector<std::int64_t> { 2, 1 }));
    auto gate = crm.hold("DELETE", "opportunity/1/delete");
    // The server's list once the delete has gone through.
    serveRows("opportunity/my", { opportunity(2, "乙") });
    actions[0]->handler(*actions[0], platform::IndexPath::forRow(0, 0));
    driver.settle();
    ASSERT_TRUE(driver.visibleAlert());
    EXPECT_EQ(driver.visibleAlert()->title(), "删除机会");
    EXPECT_TRUE(driver.answerAlert("确定"));
    settleRequests(1);
    // Swiped and confirmed again while the first is on its way.
    actions[0]->handler(*actions[0], platform::IndexPath::forRow(0, 0));
    driver.settle();
    if (driver.visibleAlert())
        driver.answerAlert("确定");
    settleRequests(1);
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("opportunity/1/delete"), 1u);
    EXPECT_EQ(sentTo("opportunity/2/delete"), 0u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ids(list->opps()), (std::vector<std::int64_t> { 2 }));

    // Without the right nothing is asked or sent.
    serveRows("opportunity/my", { opportunity(3, "丙", { "OPPORTUNITY_ACCESS" }) });
    list->refresh();
    settleRequests();
    auto refused = list->editActionsForRow(*table, platform::IndexPath::forRow(0, 0));
    refused[0]->handler(*refused[0], platform::IndexPath::forRow(0, 0));
    driver.settle();
    EXPECT_FALSE(driver.visibleAlert());
    EXPECT_TRUE(driver.isShown("无权删除该机会"));
    EXPECT_EQ(sentTo("opportunity/3/delete"), 0u);
}

TEST_F(CrmOpportunityScreensTest, TheListsAddAsksNoRightAndARefusedSaveSaysSaveFailed)
{
    serve("opportunity/my", 1);
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    list->addOpportunity();
    driver.settle();
    auto editor = std::dynamic_pointer_cast<CrmOpportunityInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "新建机会");
    EXPECT_EQ(editor->formStyle(), 0);
    crm.fail("POST", "opportunity/create", "403", "没有创建机会的权限");
    editor->opportunity()->setName("新单");
    editor->opportunity()->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7001 }, { "name", "华东精密" } }));
    editor->saveForm();
    settleRequests();
    EXPECT_EQ(sentTo("opportunity/create"), 1u);
    EXPECT_TRUE(driver.isShown("保存失败"));
    EXPECT_FALSE(driver.isShown("没有创建机会的权限"));
    EXPECT_EQ(navigation->topViewController(), editor);
}

// --- A customer's opportunities ---------------------------------------------

TEST_F(CrmOpportunityScreensTest, TheCustomersListFollowsTheRightsThatCameWithIt)
{
    struct Case {
        const char* name;
        Json operations;
        std::int64_t count;
        Json customerExtra;
        bool addButton;
        const char* blankTitle;
        const char* addMessage;
    } cases[] = {
        { "all rights", { "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE" }, 2, Json::object(), true, nullptr, nullptr },
        { "no access", Json::array(), 0, Json::object(), true, "无权限", "您无权限添加机会，请联系客户的负责人李娜授权。" },
        { "empty", { "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE" }, 0, Json::object(), true, "暂无机会", nullptr },
        { "open sea", { "OPPORTUNITY_ACCESS" }, 1, { { "openseaId", "1" } }, false, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        routeFeed(c.operations, c.count);
        auto screen = show(CrmOpportunityController::controllerForCustomer(customer(c.customerExtra)));
        EXPECT_EQ(screen->opps().size(), std::size_t(c.count)) << c.name;
        auto add = screen->navigationItem().rightBarButtonItem();
        EXPECT_EQ(bool(add), c.addButton) << c.name;
        if (add) {
            EXPECT_TRUE(add->isEnabled()) << c.name << ": enabled by the first load";
        }
        if (c.blankTitle) {
            EXPECT_TRUE(driver.isShown(c.blankTitle)) << c.name;
        } else {
            EXPECT_FALSE(screen->blankView() && !screen->blankView()->isHidden()) << c.name;
        }
        if (c.addMessage) {
            screen->addOpportunity();
            driver.settle();
            EXPECT_TRUE(driver.isShown(c.addMessage)) << c.name;
            EXPECT_EQ(navigation->topViewController(), screen) << c.name;
        }
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityScreensTest, AChangedOpportunityReloadsTheListsShowingIt)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CrmOpportunityBaseController>()> open;
        // The server's records after the change.
        std::function<void()> change;
        std::size_t before;
        std::size_t after;
    } cases[] = {
        { "the home tile's list", [] { return std::make_shared<CrmOpportunityListViewController>(); },
            [this] { serve("opportunity/my", 3); }, 2, 3 },
        { "a customer's list", [] { return CrmOpportunityController::controllerForCustomer(customer()); },
            [this] { routeFeed({ "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE" }, 1); }, 2, 1 },
    };
    serve("opportunity/my", 2);
    routeFeed({ "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE" }, 2);
    for (const auto& c : cases) {
        auto screen = show(c.open());
        ASSERT_EQ(screen->opps().size(), c.before) << c.name;
        c.change();
        platform::NotificationCenter::defaultCenter().post(CrmOpportunityBaseController::kOppChanged);
        driver.settle();
        settleRequests();
        EXPECT_EQ(screen->opps().size(), c.after) << c.name;
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityScreensTest, ANewOpportunityOfTheCustomerNeverAsksForOne)
{
    routeFeed({ "OPPORTUNITY_ACCESS", "OPPORTUNITY_CREATE" }, 1);
    auto screen = show(CrmOpportunityController::controllerForCustomer(customer()));
    screen->addOpportunity();
    driver.settle();
    auto editor = std::dynamic_pointer_cast<CrmOpportunityInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->opportunity()->customerId(), 7001);
    auto field = editor->formController()->fieldForIndexPath(platform::IndexPath::forRow(0, 1));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->key(), "customerName");
    EXPECT_EQ(field->type(), "label") << "read-only";
}

// --- The picker -------------------------------------------------------------

TEST_F(CrmOpportunityScreensTest, ThePickerReportsTheTappedOneOrNothingForTheChosenOneAndClosesOnce)
{
    serveRows("opportunity/all", { opportunity(5, "五"), opportunity(6, "六") });
    struct Case {
        const char* name;
        Json selectedId;
        int row;
        std::optional<std::int64_t> reported;
    } cases[] = {
        { "another", Json(5), 1, 6 },
        { "the chosen one, same integer", Json("5"), 0, std::nullopt },
        { "nothing chosen yet", Json(), 0, 5 },
    };
    for (const auto& c : cases) {
        int calls = 0;
        std::optional<std::int64_t> reported;
        CrmChooseOpportunityRequest request;
        if (!c.selectedId.is_null())
            request.selected = std::make_shared<CrmOpportunity>(Json { { "id", c.selectedId } });
        request.chosen = [&](std::shared_ptr<CrmOpportunity> chosen) {
            ++calls;
            reported = chosen ? chosen->opportunityId() : std::nullopt;
        };
        auto picker = std::dynamic_pointer_cast<CrmChooseOpportunityController>(
            ScreenFactoryRegistry::make(CrmChooseOpportunityController::kClassName, request));
        ASSERT_TRUE(picker);
        show(picker);
        EXPECT_EQ(bodies("opportunity/all").back()["limit"], 20) << c.name;
        const auto selected = picker->tableView()->indexPathsForSelectedRows();
        EXPECT_EQ(selected.size(), c.selectedId.is_null() ? 0u : 1u) << c.name;
        picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(c.row, 0));
        picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(c.row, 0));
        driver.settle();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
        EXPECT_NE(navigation->topViewController(), picker) << c.name << ": closed itself";
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// --- The editor -------------------------------------------------------------

TEST_F(CrmOpportunityScreensTest, TheEditorRefusesWithoutNameOrCustomerAndSendsTheAmountAsTyped)
{
    crm.route("POST", "opportunity/create", CrmRoutes::success(88));
    struct Case {
        const char* name;
        bool withCustomer;
        const char* amount;
        const char* message;
        const char* sentName;
        const char* sentAmount;
    } cases[] = {
        { "   ", true, "1", "请填写机会名称", nullptr, nullptr },
        { "大单", false, "1", "请选择客户", nullptr, nullptr },
        { "  大单 ", true, "0.1", "保存成功", "大单", "0.1" },
        { "二期", true, "19.99", "保存成功", "二期", "19.99" },
        { "三期", true, "1,234,567.8", "保存成功", "三期", "1234567.8" },
    };
    for (const auto& c : cases) {
        auto record = CrmOpportunity::createNew();
        record->setName(c.name);
        if (c.withCustomer)
            record->setCustomer(std::make_shared<CrmCustomer>(Json { { "id", 7001 }, { "name", "华东精密" } }));
        auto editor = std::make_shared<CrmOpportunityInfoController>();
        editor->setOpportunity(record);
        show(editor);
        auto amount = editor->formController()->fieldForIndexPath(platform::IndexPath::forRow(0, 2));
        ASSERT_TRUE(amount);
        ASSERT_EQ(amount->key(), "expectedAmount");
        amount->setValue(GNValue::text(c.amount));
        const auto before = sentTo("opportunity/create");
        editor->saveForm();
        settleRequests();
        EXPECT_TRUE(driver.isShown(c.message)) << c.name;
        if (c.sentName) {
            ASSERT_EQ(sentTo("opportunity/create"), before + 1) << c.name;
            const auto sent = crm.sent();
            const auto last = std::find_if(sent.rbegin(), sent.rend(), [](const auto& s) { return s.path == "opportunity/create"; });
            EXPECT_NE(last->bodyText.find(std::string("\"expectedAmount\":") + c.sentAmount + ","), std::string::npos)
                << last->bodyText;
            EXPECT_EQ(last->body()["name"], c.sentName);
            EXPECT_NE(navigation->topViewController(), editor) << "a created opportunity closes the editor";
        } else {
            EXPECT_EQ(sentTo("opportunity/create"), before) << c.name;
        }
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityScreensTest, TwoStageChangesInARowLeaveTheSecondOnTheServerAndOnScreen)
{
    Json stored = opportunity(9, "大单");
    stored["progress"] = 1;
    crm.route("GET", "opportunity/9/view", CrmRoutes::success({ { "item", stored } }));
    auto editor = std::make_shared<CrmOpportunityInfoController>();
    editor->setOpportunity(std::make_shared<CrmOpportunity>(stored));
    show(editor);
    ASSERT_EQ(editor->formStyle(), 1);
    EXPECT_EQ(editor->title(), "机会信息");
    crm.route("POST", "opportunity/9/update", CrmRoutes::success(Json::object()));

    auto first = crm.hold("POST", "opportunity/9/update");
    editor->opportunity()->setProgress(3);
    editor->saveWhenFree();
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("opportunity/9/update") == 1; }));
    editor->opportunity()->setProgress(1);
    editor->saveWhenFree();
    settleRequests(1);
    EXPECT_EQ(sentTo("opportunity/9/update"), 1u) << "one save on its way at a time";

    stored["progress"] = 1;
    crm.route("GET", "opportunity/9/view", CrmRoutes::success({ { "item", stored } }));
    first->release();
    settleRequests();
    const auto sent = crm.bodiesSentTo("POST", "opportunity/9/update");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["progress"], 3);
    EXPECT_EQ(sent[1]["progress"], 1);
    EXPECT_EQ(sentTo("opportunity/9/view"), 2u) << "read again after the last save only";
    EXPECT_EQ(editor->opportunity()->progress(), 1);
}

TEST_F(CrmOpportunityScreensTest, AnOpportunityWithoutTheEditRightOpensReadOnly)
{
    Json stored = opportunity(9, "大单", { "OPPORTUNITY_ACCESS" });
    crm.route("GET", "opportunity/9/view", CrmRoutes::success({ { "item", stored } }));
    auto editor = std::make_shared<CrmOpportunityInfoController>();
    editor->setOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单")));
    show(editor);
    EXPECT_EQ(editor->formStyle(), 2);
    EXPECT_FALSE(editor->navigationItem().rightBarButtonItem()) << "no save button";
    auto name = editor->formController()->fieldForIndexPath(platform::IndexPath::forRow(0, 0));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->type(), "label");
}

// --- The detail -------------------------------------------------------------

class CrmOpportunityDetailTest : public CrmOpportunityScreensTest {
protected:
    void SetUp() override
    {
        CrmOpportunityScreensTest::SetUp();
        crm.answer("GET", "followup/feed/opportunity/9", [pages = pages](const CrmRoutes::Sent& request) {
            std::lock_guard lock(pages->mutex);
            const auto offset = std::stoll(request.query.at("offset"));
            Json items = Json::array();
            for (std::int64_t i = offset; i < pages->count && i < offset + 20; ++i)
                items.push_back({ { "id", 1000 + i }, { "type", 1 }, { "content", "跟进" + std::to_string(i) },
                    { "createdById", "501" }, { "createdAt", 1500000000000 + i } });
            return CrmRoutes::success({ { "items", items }, { "operations", { "COMMENT_ENTER" } } });
        });
    }
    void routePortal(const Json& record) { crm.route("GET", "opportunity/9/portal", CrmRoutes::success({ { "item", record } })); }
    std::vector<std::int64_t> feedOffsets() const
    {
        std::vector<std::int64_t> out;
        for (const auto& s : crm.sent())
            if (s.path == "followup/feed/opportunity/9")
                out.push_back(std::stoll(s.query.at("offset")));
        return out;
    }
    void setFollowUps(std::int64_t count)
    {
        std::lock_guard lock(pages->mutex);
        pages->count = count;
    }

    struct Pages {
        std::mutex mutex;
        std::int64_t count = 0;
    };
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
};

TEST_F(CrmOpportunityDetailTest, TheHeaderShowsNoneForWhatIsMissingAndAlwaysAFormattedAmount)
{
    struct Case {
        const char* name;
        Json record;
        std::vector<std::string> shown;
    } cases[] = {
        { "full", opportunity(9, "大单"), { "大单", "华东精密", "1234.50", "方案报价", "重要" } },
        { "bare", Json { { "id", 9 }, { "name", "空单" }, { "customerName", "乙" } }, { "空单", "乙", "0.00", "无" } },
    };
    for (const auto& c : cases) {
        routePortal(c.record);
        auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(Json { { "id", 9 } })));
        const std::vector<std::shared_ptr<platform::Label>> labels { detail->oppName(), detail->customerName(),
            detail->expectedAmount(), detail->progress(), detail->level() };
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(labels[i]->text(), c.shown[i]) << c.name << " " << i;
        if (std::string(c.name) == "bare") {
            EXPECT_EQ(detail->expectedTime()->text(), "无");
            EXPECT_EQ(detail->level()->text(), "无");
        }
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityDetailTest, PullsAskTwentyThenTwentyAgainAfterAnEmptyPageAndStartOnTheMainThread)
{
    routePortal(opportunity(9, "大单"));
    setFollowUps(20);
    auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单"))));
    ASSERT_EQ(detail->comments().size(), 20u);
    // The load-more handler starts its load on another thread.
    std::thread pulling([detail] { detail->loadComments(); });
    pulling.join();
    EXPECT_TRUE(testsupport::runUntil([&] { return feedOffsets().size() == 2 && !detail->isLoadingComments(); }));
    detail->loadComments();
    detail->loadComments();
    EXPECT_TRUE(testsupport::runUntil([&] { return feedOffsets().size() == 3 && !detail->isLoadingComments(); }));
    settleRequests();
    EXPECT_EQ(feedOffsets(), (std::vector<std::int64_t> { 0, 20, 20 }));
    EXPECT_EQ(detail->offset(), 20);
    EXPECT_EQ(detail->comments().size(), 20u);
}

TEST_F(CrmOpportunityDetailTest, AChangedOpportunityOrFollowUpReloadsWhatItConcerns)
{
    routePortal(opportunity(9, "大单"));
    setFollowUps(3);
    serve("opportunity/my", 1);
    auto list = show(std::make_shared<CrmOpportunityListViewController>());
    auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单"))));
    const auto lists = bodies("opportunity/my").size();
    Json renamed = opportunity(9, "大单改名");
    routePortal(renamed);
    platform::NotificationCenter::defaultCenter().post(CrmOpportunityBaseController::kOppChanged);
    settleRequests();
    EXPECT_EQ(sentTo("opportunity/9/portal"), 2u);
    EXPECT_EQ(detail->oppName()->text(), "大单改名");
    EXPECT_EQ(bodies("opportunity/my").size(), lists + 1);
    setFollowUps(4);
    platform::NotificationCenter::defaultCenter().post(CrmOpportunityDetailController::kOppCommentChanged);
    settleRequests();
    EXPECT_EQ(feedOffsets().back(), 0);
    EXPECT_EQ(detail->comments().size(), 4u);
}

TEST_F(CrmOpportunityDetailTest, TheButtonAndTheRowsFollowTheGrants)
{
    setFollowUps(2);
    struct Case {
        const char* name;
        Json record;
        bool button;
        const char* message;
        bool opensRow;
    } cases[] = {
        { "open sea customer", opportunity(9, "甲"), false, nullptr, true },
        { "no create right", opportunity(9, "乙", { "OPPORTUNITY_ACCESS" }), true, "无权添加跟进记录", false },
    };
    for (const auto& c : cases) {
        routePortal(c.record);
        auto record = std::make_shared<CrmOpportunity>(c.record);
        if (!c.button)
            record->customer()->setOpenseaId("3");
        auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(record));
        EXPECT_EQ(bool(detail->addCommentButtonIfAny()), c.button) << c.name;
        if (c.message) {
            detail->tapAddCommentBtn();
            driver.settle();
            EXPECT_TRUE(driver.isShown(c.message)) << c.name;
        }
        detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
        driver.settle();
        EXPECT_EQ(navigation->topViewController() != detail, c.opensRow) << c.name;
        AlertBox::removeBoxes();
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmOpportunityDetailTest, AFollowUpOpensWithTheOpportunitysCustomerAndItsNewCountsShowOnTheRow)
{
    setFollowUps(1);
    routePortal(opportunity(9, "大单"));
    const Json followUp = { { "id", 1000 }, { "type", 1 }, { "content", "跟进0" }, { "createdById", "501" },
        { "createdAt", 1500000000000 }, { "subId", 9 }, { "likeCount", 0 }, { "replyCount", 0 } };
    crm.route("GET", "followup/1000", CrmRoutes::success(followUp));
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::array()));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::array()));
    auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单"))));
    const auto row = [&] {
        return std::dynamic_pointer_cast<CrmBaseCommentCell>(detail->tableView()->cellForRow(platform::IndexPath::forRow(0, 0)));
    };
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->likeButton()->title(), "0");

    detail->didSelectRow(*detail->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    settleRequests();
    auto opened = std::dynamic_pointer_cast<CrmCommentDetailController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->commentRecord()->commentId(), 1000);
    ASSERT_TRUE(opened->customer());
    EXPECT_EQ(opened->customer()->customerId(), 7001);
    EXPECT_EQ(opened->customer()->name(), "华东精密");

    crm.route("POST", "followup/likes", CrmRoutes::success(Json::object()));
    crm.route("GET", "followup/likes", CrmRoutes::success(Json::parse(R"([{"createdById": "501"}])")));
    crm.route("GET", "followup/replies", CrmRoutes::success(Json::parse(R"([{"id": 31, "content": "收到", "createdById": "503"}])")));
    ASSERT_TRUE(driver.tap("QZWorkStatusDetail.like"));
    settleRequests();
    driver.goBack();
    clock.advance(1);
    driver.settle();
    ASSERT_EQ(navigation->topViewController(), detail);
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->likeButton()->title(), "1");
    EXPECT_EQ(row()->replyButton()->title(), "1");
}

// The header reaches down to the timeline at rest (the list starts 214
// below the top) and follows it further down; scrolled up it keeps 148.
TEST_F(CrmOpportunityDetailTest, PullingDownStretchesTheHeader)
{
    routePortal(opportunity(9, "大单"));
    auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单"))));
    struct Case {
        double offset;
        double height;
    } cases[] = { { -148, 148 }, { -100, 148 }, { 300, 148 }, { -200, 200 }, { -214, 214 }, { -400, 400 } };
    for (const auto& c : cases) {
        detail->tableView()->setContentOffset({ 0, c.offset });
        detail->scrollViewDidScroll(*detail->tableView());
        EXPECT_EQ(detail->headerHeight(), c.height) << c.offset;
    }
    // The floating button leaves while the list moves and comes back 0.3 s
    // after the last move.
    EXPECT_LT(detail->addCommentButtonToBottom(), 0);
    clock.advance(0.2);
    detail->scrollViewDidScroll(*detail->tableView());
    clock.advance(0.2);
    EXPECT_LT(detail->addCommentButtonToBottom(), 0);
    clock.advance(0.2);
    EXPECT_EQ(detail->addCommentButtonToBottom(), CrmOpportunityDetailController::kAddButtonMargin);
}

TEST_F(CrmOpportunityDetailTest, ASentFollowUpClosesTheComposerAndReloadsFromTheStart)
{
    routePortal(opportunity(9, "大单"));
    setFollowUps(25);
    crm.route("POST", "opportunity/9/comment", CrmRoutes::success(77));
    auto detail = show(CrmOpportunityDetailController::controllerWithOpportunity(std::make_shared<CrmOpportunity>(opportunity(9, "大单"))));
    detail->loadComments();
    settleRequests();
    ASSERT_EQ(detail->comments().size(), 25u);
    detail->sendComment({ { "type", 0 }, { "content", "新跟进" }, { "attachment", "" }, { "newAttachments", Json::array() } });
    detail->sendComment({ { "type", 0 }, { "content", "新跟进" }, { "attachment", "" }, { "newAttachments", Json::array() } });
    settleRequests();
    EXPECT_EQ(sentTo("opportunity/9/comment"), 1u) << "one follow-up on its way at a time";
    EXPECT_TRUE(driver.isShown("发送成功"));
    EXPECT_EQ(feedOffsets().back(), 0);
    EXPECT_EQ(detail->comments().size(), 20u);
}

} // namespace crmopportunityscreenstest
