/*
 * Tests a picker for customers against a fake server that holds customers 1 to 60 and hands them
 * out by offset. Customers chosen beforehand head the list, the server's pages follow, and the
 * result goes either to a delegate or to the callback of a request made through the screen
 * registry. show() opens the picker and waits for its first page, tapRow() taps a customer by id,
 * and ids() turns lists into numbers to compare. The cache is shared by the process, so it is
 * emptied before and after each test.
 */
#include "crm/customers/CrmChooseCustomerController.h"

#include <set>

#include <nlohmann/json.hpp>

#include "../CrmScreenTest.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerCell.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/customers/CrmScreenRequests.h"
#include "crm/foundation/CrmCache.h"
#include "platform/ui/Button.h"

namespace crmchoosecustomertest {

using testsupport::CrmRoutes;
using CustomerList = std::vector<std::shared_ptr<CrmCustomer>>;

Json customerJson(int id)
{
    return { { "id", id }, { "name", "客户" + std::to_string(id) }, { "statusName", "意向" } };
}

// Ids first to first + count - 1 of a server list that ends at last.
Json page(int first, int count, int last = 1000)
{
    Json items = Json::array();
    // The list stops at whichever bound comes first. With last = 60, first = 41 and count = 20
    // give 41 to 60, while first = 61 gives an empty page.
    for (int i = first; i < first + count && i <= last; ++i)
        items.push_back(customerJson(i));
    return { { "items", items } };
}

// The id is taken as Json so that a test can pass it as a number or as text.
std::shared_ptr<CrmCustomer> customer(const Json& id)
{
    return std::make_shared<CrmCustomer>(Json { { "id", id }, { "name", "已选" } });
}

// Stands in for the screen that opened the picker: it answers whether several customers may be
// chosen and keeps each ending, so a test can tell one ending with an empty list from no ending at
// all.
struct Delegate : CrmChooseCustomerDelegate {
    bool multiple = false;
    std::vector<CustomerList> endings;
    bool chooseCustomerAllowMultipleSelection() override { return multiple; }
    void chooseCustomerEnding(const CustomerList& customers) override { endings.push_back(customers); }
};

// A customer without an id becomes -1, so it shows up in a comparison instead of dropping out of
// the list.
std::vector<std::int64_t> ids(const CustomerList& list)
{
    std::vector<std::int64_t> out;
    for (const auto& c : list)
        out.push_back(c->customerId().value_or(-1));
    return out;
}

class CrmChooseCustomerTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        CrmCache::shared().removeAllMemoryObjects();
        registerCrmCustomerScreens();
        // The server's list: customers 1 to 60, 20 a page, by offset.
        crm.answer("POST", "customer/search/my", [](const CrmRoutes::Sent& sent) {
            // The offset counts from 0 and the ids from 1, hence the + 1: offset 20 starts at
            // customer 21.
            const Json body = sent.body();
            return CrmRoutes::success(page(body.value("offset", 0) + 1, body.value("limit", 20), 60));
        });
    }
    void TearDown() override
    {
        CrmCache::shared().removeAllMemoryObjects();
        CrmScreenTest::TearDown();
    }

    std::shared_ptr<CrmChooseCustomerController> show(const CustomerList& chosen, const std::shared_ptr<Delegate>& delegate)
    {
        auto picker = CrmChooseCustomerController::controllerForSelectedCustomers(chosen);
        // The delegate is set before the push, so it can already answer the question about
        // multiple choice when the screen loads.
        picker->setDelegate(delegate);
        navigation->pushViewController(picker, false);
        driver.settle();
        settleRequests();
        return picker;
    }
    // Looks the row up by id, because chosen customers at the head shift the others down. The row
    // is scrolled into view first, since the driver taps what is on screen. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void tapRow(CrmChooseCustomerController& picker, std::int64_t id)
    {
        const auto& rows = *picker.customers();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->customerId() == id) {
                auto table = picker.tableView();
                ASSERT_TRUE(driver.scrollTableToRow(*table, platform::IndexPath::forRow(int(i), 0)));
                ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(table->cellForRow(platform::IndexPath::forRow(int(i), 0)))));
                driver.settle();
                // Returning at once also ends the walk over rows, which refers to the picker's own
                // list and may have changed with the tap.
                return;
            }
        FAIL() << "no row " << id;
    }
    // Compares the row alone and ignores the section; the tests here use section 0 only.
    bool rowSelected(CrmChooseCustomerController& picker, int row)
    {
        const auto selected = picker.tableView()->indexPathsForSelectedRows();
        return std::any_of(selected.begin(), selected.end(), [&](const platform::IndexPath& p) { return p.row == row; });
    }
};

TEST_F(CrmChooseCustomerTest, TheChoiceFollowsSingleAndMultipleRules)
{
    struct Case {
        const char* what;
        bool multiple;
        Json chosenId;
        std::vector<std::int64_t> taps;
        const char* okTitle;
        std::vector<std::int64_t> returned;
    };
    // Without multiple choice the tap itself ends the picker, so there is no button title to
    // expect. With it the count includes the customer chosen beforehand: 45 plus taps on 2 and 7
    // gives 3, returned in the order of choosing.
    const Case cases[] = {
        { "single: another customer replaces the chosen one", false, 45, { 3 }, nullptr, { 3 } },
        { "single: the chosen customer tapped again is taken back", false, 45, { 45 }, nullptr, {} },
        { "multiple: the only chosen one deselected counts 0", true, 45, { 45 }, "确定(0)", {} },
        { "multiple: two more", true, 45, { 2, 7 }, "确定(3)", { 45, 2, 7 } },
        { "an id held as text matches the loaded number", false, "5", { 5 }, nullptr, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto delegate = std::make_shared<Delegate>();
        delegate->multiple = c.multiple;
        auto picker = show({ customer(c.chosenId) }, delegate);
        EXPECT_EQ(picker->allowsMultipleChoice(), c.multiple);
        EXPECT_EQ(bool(picker->okButton()), c.multiple);
        const auto shown = ids(*picker->customers());
        // The first row is the chosen customer. Id 5 also comes with page 1, so a failure to match
        // the text "5" with the number 5 would show as a second row; 45 is only on page 3.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), 1) << "the chosen customer shows once";
        EXPECT_TRUE(rowSelected(*picker, 0)) << "the chosen customer heads the list, ticked";
        for (auto id : c.taps)
            tapRow(*picker, id);
        if (c.multiple) {
            EXPECT_EQ(picker->okButton()->title(), c.okTitle);
            ASSERT_TRUE(driver.tap(std::static_pointer_cast<platform::View>(picker->okButton())));
            driver.settle();
        }
        ASSERT_EQ(delegate->endings.size(), 1u);
        EXPECT_EQ(ids(delegate->endings[0]), c.returned);
        EXPECT_NE(navigation->topViewController(), picker) << "the picker closes itself";
        // Back to the empty root, so the next case opens its picker on the same stack.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmChooseCustomerTest, AChosenCustomerOffTheFirstPagePagesWithoutSkippingOrRepeating)
{
    auto delegate = std::make_shared<Delegate>();
    delegate->multiple = true;
    auto picker = show({ customer(45), customer(52) }, delegate);
    EXPECT_EQ(ids(*picker->customers()).front(), 52) << "the last chosen first";
    // Two chosen customers plus the 20 of page 1, none of which is 45 or 52.
    EXPECT_EQ(picker->customers()->size(), 22u);
    EXPECT_TRUE(rowSelected(*picker, 0));
    EXPECT_TRUE(rowSelected(*picker, 1));
    EXPECT_FALSE(rowSelected(*picker, 2));
    picker->loadMore();
    settleRequests();
    picker->loadMore();
    settleRequests();
    picker->loadMore();  // past the end: an empty page
    settleRequests();
    const auto bodies = crm.bodiesSentTo("POST", "customer/search/my");
    ASSERT_EQ(bodies.size(), 4u);
    // The offset counts what the server has sent, not the rows on show. There are 22 rows after
    // page 1, and asking from 22 would skip customers 21 and 22.
    EXPECT_EQ(bodies[1]["offset"], 20);
    EXPECT_EQ(bodies[2]["offset"], 40);
    EXPECT_EQ(bodies[3]["offset"], 60);
    EXPECT_EQ(bodies[0]["customerType"], 2) << "the customers the user is responsible for";
    const auto shown = ids(*picker->customers());
    // Page 3 brings 45 and 52 again and both are dropped: 22 + 20 + 18 = 60. Together with 60
    // different ids and a highest id of 60, that means each customer shows exactly once.
    EXPECT_EQ(shown.size(), 60u);
    EXPECT_EQ(std::set<std::int64_t>(shown.begin(), shown.end()).size(), 60u);
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 60);
}

TEST_F(CrmChooseCustomerTest, TheRegistryPickerHandsOneCustomerToTheRequestAndClosesOnce)
{
    std::vector<CustomerList> chosen;
    CrmChooseCustomerRequest request;
    request.title = "关联客户";
    request.selected = customer(9);
    request.searchMode = 1;
    // No delegate is set on this path; the request's callback receives the choice.
    request.chosen = [&](const CustomerList& list) { chosen.push_back(list); };
    auto screen = ScreenFactoryRegistry::make("CrmChooseCustomerController", request);
    auto picker = std::dynamic_pointer_cast<CrmChooseCustomerController>(screen);
    ASSERT_TRUE(picker);
    EXPECT_EQ(AmbushPointManager::pageCodeOf(*picker), "M00031");
    navigation->pushViewController(picker, false);
    driver.settle();
    settleRequests();
    EXPECT_EQ(picker->title(), "关联客户");
    // The search mode of the request goes out as customerType, where the picker opened without a
    // request sent 2.
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/search/my").at(0)["customerType"], 1);
    EXPECT_FALSE(picker->allowsMultipleChoice());
    // Row 0 is the linked customer 9, so row 1 is customer 1 and row 2 is customer 2.
    auto cell = std::dynamic_pointer_cast<CrmCustomerCell>(picker->tableView()->cellForRow(platform::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->allowSelected());
    EXPECT_EQ(picker->tableView()->rectForRow(platform::IndexPath::forRow(1, 0)).height(), 72);
    // Both rows are selected by direct calls with no settling between them, so the second arrives
    // before the picker is gone. Only customer 1 may be handed over.
    picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(1, 0));
    picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(2, 0));  // a second tap as it leaves
    driver.settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(ids(chosen[0]), (std::vector<std::int64_t> { 1 }));

    // The linked customer tapped again: an empty choice removes the link.
    chosen.clear();
    request.selected = customer(1);
    picker = std::dynamic_pointer_cast<CrmChooseCustomerController>(ScreenFactoryRegistry::make("CrmChooseCustomerController", request));
    navigation->pushViewController(picker, false);
    driver.settle();
    settleRequests();
    EXPECT_EQ(picker->customers()->size(), 20u) << "the linked customer is on page 1 and shows once";
    // Customer 1 now heads the list at row 0. Selecting it undoes the link, and the callback still
    // runs once, with an empty list.
    picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(0, 0));
    driver.settle();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(chosen[0].empty());
}

} // namespace crmchoosecustomertest
