/*
 * Runs the customer editor on a navigation stack against canned CRM routes and checks what it
 * sends, shows and hands on. A test sets its routes, opens the editor with a record, then saves by
 * the bar button or by inline calls and reads the request log, the record and the change counter.
 * Gates keep a chosen reply back, so that a second save or a reload can overlap the first. Time
 * comes from a clock the tests move by hand, which makes the delayed change notice countable. The
 * last two tests leave the editor aside and cover the table that applies a card's values and the
 * draft form of a linked customer.
 */
#include "crm/customers/CrmCustomerInfoController.h"

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmContactFormCells.h"
#include "crm/customers/CrmContactInfoController.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/customers/CrmContactWithOrgInfo.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/customers/CrmCustomerDraft.h"
#include "crm/customers/CrmCustomerInfoTableViewController.h"
#include "platform/ui/TableViewCell.h"
#include "../CrmScreenTest.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;

// Stands for the record the service returns. `extra` is written last and replaces keys of the same
// name, so `{ "createdAt": null }` takes the creation time away and `{ "fax": "C" }` changes the
// fax number.
Json editorCustomer(int id, bool mayEdit, const Json& extra = Json::object())
{
    // The rights travel inside the record. CUSTOMER_EDIT is what makes the editor open with form
    // style 1 instead of 2.
    Json ops = Json::array({ "CUSTOMER_ACCESS" });
    if (mayEdit)
        ops.push_back("CUSTOMER_EDIT");
    // 1767254400000 is in milliseconds and means 2026-01-01 08:00 UTC, the time the footer check
    // expects to read.
    Json c = { { "id", id }, { "name", "星辰科技" }, { "fax", "021-1" }, { "zipcode", "200000" },
        { "createdAt", 1767254400000LL }, { "operations", ops } };
    for (const auto& [k, v] : extra.items())
        c[k] = v;
    return c;
}

// The record carries an id, which is what makes the editor treat it as existing: it gets another
// title, no save button, and updates instead of a create.
std::shared_ptr<CrmCustomer> existing(int id, bool mayEdit)
{
    return std::make_shared<CrmCustomer>(editorCustomer(id, mayEdit));
}

// Adds to the CRM screen test what the editor needs: an empty cache, the registered screens and a
// count of the change notices.
class CrmCustomerInfoControllerTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        // The cache is shared by the whole process, so a record left by an earlier test could
        // otherwise turn up here.
        CrmCache::shared().removeAllMemoryObjects();
        CrmCustomerInfoController::registerScreen();
        // The contact screens are registered as well because one test starts in the contact editor
        // and reaches the customer editor by a tap.
        registerCrmContactScreens();
        // The handler captures the fixture, so the observer has to be gone before the fixture is.
        // TearDown removes it by the same `this` key.
        platform::NotificationCenter::defaultCenter().addObserver(this, CrmCustomerInfoController::kCustomerChanged,
            [this](const platform::Notification&) { ++changed; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        CrmScreenTest::TearDown();
    }
    // Returns once the screen is laid out and the requests it made on opening are answered. For an
    // existing customer that includes the read of `customer/<id>/view`, so its route must be set
    // before the call.
    std::shared_ptr<CrmCustomerInfoController> open(const std::shared_ptr<CrmCustomer>& customer)
    {
        auto editor = std::make_shared<CrmCustomerInfoController>();
        editor->setCustomer(customer);
        navigation->pushViewController(editor, false);
        driver.settle();
        settleRequests();
        return editor;
    }
    // True means that the save button was there and was triggered, not that anything was sent: a
    // blank name also gives true. An existing customer has no such button, so its tests call
    // saveWhenFree instead.
    bool tapSave(platform::ViewController& screen)
    {
        auto item = screen.navigationItem().rightBarButtonItem();
        if (!item || item->title() != "保存")
            return false;
        item->trigger();
        return true;
    }

    // Counts kCustomerChanged notices. These come a second after a save, so a check has to move
    // the clock first.
    int changed = 0;
};

// Each case types a name into a new record and compares the body sent. The name is trimmed at both
// ends and cut to 100 characters, and a name that is blank after trimming stops the save before
// any request.
TEST_F(CrmCustomerInfoControllerTest, ANewCustomerIsSavedOnceTrimmedAndWithinItsLimits)
{
    struct Case {
        const char* what;
        std::string typed;
        // No value means that the save must be refused without a request.
        std::optional<std::string> sent;
    };
    const std::string longName(150, 'n');
    const Case cases[] = {
        { "only blanks", " \n\t ", std::nullopt },
        { "blanks around", "  星辰科技 \n", "星辰科技" },
        { "longer than its row", longName, std::string(100, 'n') },
    };
    crm.route("POST", "customer/create", CrmRoutes::success(Json("88")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertBox::removeBoxes();
        // The request log grows over the cases, so each compares with its own start: the blank
        // name leaves 0 at 0, the next goes from 0 to 1 and the long one from 1 to 2.
        const auto before = sentTo("customer/create");
        auto customer = std::make_shared<CrmCustomer>();
        customer->setName(c.typed);
        // 120 digits go in and 100 come out, which shows that the fax number has its own limit
        // whatever the name is.
        customer->setFax(std::string(120, '9'));
        auto editor = open(customer);
        EXPECT_EQ(editor->title(), "新建客户");
        EXPECT_EQ(editor->getPageCode(), "");
        ASSERT_TRUE(tapSave(*editor));
        settleRequests();
        if (!c.sent) {
            EXPECT_TRUE(driver.isShown("请填写客户姓名"));
            EXPECT_EQ(sentTo("customer/create"), before);
            // A refused save leaves the editor open, so it is popped here. After a successful save
            // the editor closes by itself.
            navigation->popToRootViewController(false);
        } else {
            ASSERT_EQ(sentTo("customer/create"), before + 1);
            const auto body = crm.bodiesSentTo("POST", "customer/create").back();
            EXPECT_EQ(body["name"], *c.sent);
            EXPECT_EQ(body["fax"], std::string(100, '9'));
        }
        driver.settle();
    }
}

TEST_F(CrmCustomerInfoControllerTest, ACreatedCustomerClosesTheEditorAndIsHandedOnWithItsId)
{
    crm.route("POST", "customer/create", CrmRoutes::success(Json("88")));
    // Holding the reply keeps the first save on its way while the test tries to save again.
    auto gate = crm.hold("POST", "customer/create");
    std::shared_ptr<CrmCustomer> handed;
    auto editor = std::make_shared<CrmCustomerInfoController>();
    auto customer = std::make_shared<CrmCustomer>();
    customer->setName("星辰科技");
    editor->setCustomer(customer);
    // Set before the screen is pushed. The check runs inside the callback because the order
    // matters: a receiver that pushes or pops screens must not find the editor still on top.
    editor->setDidCreatedCustomer([&](const std::shared_ptr<CrmCustomer>& created) {
        EXPECT_NE(navigation->topViewController(), editor) << "the editor has closed first";
        handed = created;
    });
    navigation->pushViewController(editor, false);
    driver.settle();

    ASSERT_TRUE(tapSave(*editor));
    // Waits until the first request has really arrived. Only then do the second tap and the direct
    // saveForm call below meet a save in progress.
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/create") == 1; }));
    ASSERT_TRUE(tapSave(*editor));
    editor->saveForm();
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("customer/create"), 1u) << "the save sends once until its reply";
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->customerId(), 88);
    // The id from the reply goes into the editor's own copy and from there to the callback. The
    // object passed to setCustomer still has none.
    EXPECT_EQ(customer->customerId(), std::nullopt) << "the caller's record is not the editor's";
    EXPECT_TRUE(driver.isShown("保存成功"));
    EXPECT_EQ(changed, 0);
    clock.advance(1);
    EXPECT_EQ(changed, 1) << "the lists hear of it a second later";
}

// Whether a record is new is decided by its id, not by how it was made: this one is read from JSON
// with a name and a fax number, yet it goes to the create path.
TEST_F(CrmCustomerInfoControllerTest, ACustomerReadWithoutAnIdIsSavedAsANewOne)
{
    crm.route("POST", "customer/create", CrmRoutes::success(Json("89")));
    auto editor = open(std::make_shared<CrmCustomer>(Json { { "name", "星辰科技" }, { "fax", "021-1" } }));
    EXPECT_EQ(editor->title(), "新建客户");
    ASSERT_TRUE(tapSave(*editor));
    settleRequests();
    ASSERT_EQ(sentTo("customer/create"), 1u);
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/create").back()["name"], "星辰科技");
    // The whole log is searched because without an id there is no single update path to look for.
    for (const auto& sent : crm.sent())
        EXPECT_EQ(sent.path.find("/update"), std::string::npos) << sent.path;
}

TEST_F(CrmCustomerInfoControllerTest, AFailedSaveSaysSoAndKeepsTheForm)
{
    crm.fail("POST", "customer/create", "30001", "名称已存在");
    auto customer = std::make_shared<CrmCustomer>();
    customer->setName("星辰科技");
    customer->setAddress("上海");
    auto editor = open(customer);
    ASSERT_TRUE(tapSave(*editor));
    settleRequests();
    EXPECT_TRUE(driver.isShown("名称已存在"));
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_EQ(editor->customer()->address(), "上海");
    EXPECT_TRUE(editor->rightButton() && editor->rightButton()->isEnabled()) << "the user may try again";
    // Moves past the moment when a successful save would have sent its notice, so a count of zero
    // means that none was scheduled.
    clock.advance(1);
    EXPECT_EQ(changed, 0);
}

// Opens the same customer with and without the edit right, and once without a creation time. The
// right changes the form style; title, page code and the missing save button stay the same.
TEST_F(CrmCustomerInfoControllerTest, AnExistingCustomerOpensByItsRights)
{
    struct Case {
        bool mayEdit;
        Json extra;
        const char* footer;
    };
    const Case cases[] = {
        { true, Json::object(), "客户录入于 2026-01-01 08:00" },
        { false, Json::object(), "客户录入于 2026-01-01 08:00" },
        { false, { { "createdAt", nullptr } }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.footer);
        // The reply repeats the rights of the record passed in. The editor reads the customer
        // again on opening, and a reply with other rights would blur which of the two the form
        // follows.
        crm.route("GET", "customer/7/view", CrmRoutes::success(editorCustomer(7, c.mayEdit, c.extra)));
        auto editor = open(existing(7, c.mayEdit));
        EXPECT_EQ(editor->title(), "客户信息");
        EXPECT_EQ(editor->getPageCode(), "M00051");
        EXPECT_EQ(editor->navigationItem().rightBarButtonItem(), nullptr) << "no save button";
        EXPECT_EQ(editor->formStyle(), c.mayEdit ? 1 : 2);
        ASSERT_TRUE(editor->footerLabel());
        EXPECT_EQ(editor->footerLabel()->text(), c.footer);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// Follows four fax values through the save queue. A is sent and held, B and C wait, and on A's
// reply the current value C goes out, so B is never sent. D is saved while the reload after C is
// still held and must survive that reload's reply.
TEST_F(CrmCustomerInfoControllerTest, InlineSavesRunOneAfterAnotherAndTheLastValueWins)
{
    crm.route("GET", "customer/7/view", CrmRoutes::success(editorCustomer(7, true)));
    auto editor = open(existing(7, true));
    ASSERT_EQ(editor->formStyle(), 1);
    crm.route("POST", "customer/7/update", CrmRoutes::success(Json::object()));

    auto first = crm.hold("POST", "customer/7/update");
    editor->customer()->setFax("A");
    editor->saveWhenFree();
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/7/update") == 1; }));
    editor->customer()->setFax("B");
    editor->saveWhenFree();
    editor->customer()->setFax("C");
    editor->saveWhenFree();
    // One request, the held save of A, may stay unfinished here. The wait gives a wrongly started
    // second save the time to show up.
    settleRequests(1);
    EXPECT_EQ(sentTo("customer/7/update"), 1u) << "one save on its way at a time";

    // The first save's reply sends the latest values; the record is loaded
    // after the last save only, and that load is held.
    crm.route("GET", "customer/7/view", CrmRoutes::success(editorCustomer(7, true, { { "fax", "C" } })));
    // Held before A is released, because the reload follows as soon as C has been saved.
    auto load = crm.hold("GET", "customer/7/view");
    first->release();
    // The first read came from opening the editor, the second follows the save of C. Three reads
    // would mean that the save of A had loaded the record too.
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/7/view") == 2; }));
    const auto bodies = crm.bodiesSentTo("POST", "customer/7/update");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["fax"], "A");
    EXPECT_EQ(bodies[1]["fax"], "C");

    // A change saved while that load is on its way: the load's older record
    // never replaces it.
    editor->customer()->setFax("D");
    editor->saveWhenFree();
    // Changed before D is saved, so that a reload following that save reads D.
    crm.route("GET", "customer/7/view", CrmRoutes::success(editorCustomer(7, true, { { "fax", "D" } })));
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/7/update") == 3; }));
    load->release();
    settleRequests();
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/7/update").back()["fax"], "D");
    EXPECT_EQ(editor->customer()->fax(), "D");
    clock.advance(1);
    // The three are A, C and D.
    EXPECT_EQ(changed, 3) << "each save is told";
}

// Goes from a read business card through the contact editor to a new customer and back. The search
// for the organisation finds nothing and the service allows a create, so tapping the add row opens
// this editor, filled from the card.
TEST_F(CrmCustomerInfoControllerTest, ACustomerMadeFromACardBecomesTheContactsCustomer)
{
    crm.route("POST", "customer/search/my", CrmRoutes::success(Json { { "items", Json::array() } }));
    crm.route("GET", "customer/create/pre", CrmRoutes::success(Json { { "isCreateCustomer", true } }));
    // The new id comes as a number here and as a string in the tests above. Both forms have to be
    // read.
    crm.route("POST", "customer/create", CrmRoutes::success(Json(77)));
    crm.route("GET", "customer/77/view", CrmRoutes::success(editorCustomer(77, true, { { "name", "星辰科技" } })));
    CrmContactForCheck::Card read;
    read.name = "王小明";
    read.phones = { "13800000001" };
    read.organization = "星辰科技";
    read.fax = "021-9";
    auto contactEditor = std::make_shared<CrmContactInfoController>();
    contactEditor->setContact(CrmContactForCheck::fromCard(read)->contactForCreate());
    navigation->pushViewController(contactEditor, false);
    driver.settle();
    settleRequests();

    ASSERT_TRUE(driver.tap(CrmContactAddCustomerCell::kText));
    settleRequests();
    auto editor = std::dynamic_pointer_cast<CrmCustomerInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->customer()->name(), "星辰科技");
    EXPECT_EQ(editor->customer()->fax(), "021-9");
    ASSERT_TRUE(tapSave(*editor));
    settleRequests();
    // A second round waits for requests that start only as the first round ends.
    settleRequests();
    EXPECT_EQ(navigation->topViewController(), contactEditor);
    auto linked = contactEditor->contact()->customer();
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->customerId(), 77);
    EXPECT_EQ(contactEditor->contact()->customerName(), "星辰科技");
    // Once the contact has its customer, the row offering to add one is gone.
    EXPECT_FALSE(driver.isShown(CrmContactAddCustomerCell::kText));
}

// The table sets the customer's current values against the card's. All four fields start ticked,
// even address and url, for which this card has nothing. Unticking a field puts the customer's
// former value back.
TEST_F(CrmCustomerInfoControllerTest, TheCardTableStartsAllTickedAndUntickingKeepsTheCustomersValue)
{
    // Keeps the arguments of the latest call, so the checks see the state after the last change of
    // ticks.
    struct Delegate : CrmCustomerInfoTableDelegate {
        void updateCustomerInfoArray(const std::set<std::string>& f, const std::shared_ptr<CrmCustomer>& c) override
        {
            fields = f;
            customer = c;
            ++calls;
        }
        std::set<std::string> fields;
        std::shared_ptr<CrmCustomer> customer;
        int calls = 0;
    };
    auto delegate = std::make_shared<Delegate>();
    auto customer = existing(7, true);
    auto card = std::make_shared<CrmContactWithOrgInfo>();
    card->setZipcode("201108");
    card->setFax("021-9");
    auto table = std::make_shared<CrmCustomerInfoTableViewController>();
    table->setCrmCustomer(customer);
    table->setCamContact(card);
    table->setDelegate(delegate);
    // High enough for all four rows, since visibleCells returns just the rows on screen.
    table->view()->setFrame(platform::Rect(0, 0, 300, 420));
    navigation->pushViewController(table, false);
    driver.settle();
    EXPECT_EQ(delegate->fields, (std::set<std::string> { "fax", "address", "zipcode", "url" }));
    EXPECT_TRUE(driver.isShown("当前：200000"));
    EXPECT_TRUE(driver.isShown("替换：201108"));
    EXPECT_TRUE(driver.isShown("替换："));
    const auto rows = table->tableView()->visibleCells();
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows)
        EXPECT_TRUE(row->isSelected()) << "every row shows its tick";

    // Changed behind the table's back. Unticking row 2, the zip code, must bring back 200000,
    // which the table noted when it was given the customer, and not this text.
    customer->setZipcode("changed meanwhile");
    table->setTicked(2, false);
    EXPECT_EQ(delegate->fields, (std::set<std::string> { "fax", "address", "url" }));
    EXPECT_EQ(customer->zipcode(), "200000") << "the customer's own value as the table got it";
    ASSERT_TRUE(delegate->customer);
    EXPECT_NE(delegate->customer, customer) << "the delegate gets a copy";
}

// A draft holds id and name, with the id written as a string: 42 becomes "42" and is read back as
// 42.
TEST(CrmCustomerDraft, ALinkedCustomerGoesToADraftAndBack)
{
    CrmCustomer named;
    named.setCustomerId(42);
    named.setName("星辰科技");
    const Json draft = qrb_toDraftDict(named);
    EXPECT_EQ(draft, (Json { { "id", "42" }, { "name", "星辰科技" } }));
    auto back = qrb_fromDraftDict(draft);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->customerId(), 42);
    EXPECT_EQ(back->name(), "星辰科技");

    CrmCustomer nameless;
    nameless.setCustomerId(42);
    nameless.setName("");
    // A draft needs a name, a request parameter needs just the id. The same record is therefore
    // absent as a draft but present as a parameter, and a record without an id gives no parameter
    // either.
    EXPECT_TRUE(isAbsent(qrb_toDraftDict(nameless)));
    EXPECT_EQ(qrb_toParam(nameless), (Json { { "id", "42" }, { "name", "" } }));
    EXPECT_TRUE(isAbsent(qrb_toParam(CrmCustomer())));

    // Reading a draft is strict. A numeric id, a missing name, an id that is not all digits such
    // as "4x", and values that are not objects give null, never a half-filled customer.
    const Json refused[] = {
        Json { { "id", 42 }, { "name", "星辰科技" } },
        Json { { "id", "42" } },
        Json { { "id", "" }, { "name", "星辰科技" } },
        Json { { "id", "42" }, { "name", "" } },
        Json { { "id", "4x" }, { "name", "星辰科技" } },
        Json::array({ "42", "星辰科技" }),
        Json("42"),
    };
    for (const auto& value : refused) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(qrb_fromDraftDict(value), nullptr);
    }
}

} // namespace
