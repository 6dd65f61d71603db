/*
 * Tests the contact editor and the check form that leads to it, from typing to the saved request.
 * The fixture opens a screen on a given contact and lets its requests finish; a test then taps,
 * types or calls the screen and compares the requests sent with what is shown. Several tests hold
 * a reply back, which keeps a save running while a second one is tried. The clock is virtual, so a
 * delayed notification can be checked on both sides of its moment.
 */
#include "crm/customers/CrmContactInfoController.h"

#include <nlohmann/json.hpp>

#include "../../AppTest.h"
#include "../../FakeServer.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/VorlixAlertView/VorlixAlertView.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactCardCheckController.h"
#include "crm/customers/CrmContactForCheck.h"
#include "crm/customers/CrmContactFormCells.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/customers/CrmCustomer.h"
#include "crm/foundation/CrmCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/CrmRoutes.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace {

using testsupport::CrmRoutes;

// The edit right is the one part that varies. Fax and address are set to differ from those of the
// card below, so that an update has something to change.
Json customerJson(int id, const std::string& name, bool mayEdit = true)
{
    Json ops = Json::array({ "CUSTOMER_ACCESS" });
    if (mayEdit)
        ops.push_back("CUSTOMER_EDIT");
    return { { "id", id }, { "name", name }, { "fax", "021-1" }, { "address", "旧地址" }, { "operations", ops } };
}

// A card as a recogniser would deliver it. The company name is the caller's, since that is what is
// matched against customers.
std::shared_ptr<CrmContactForCheck> card(const std::string& organization)
{
    CrmContactForCheck::Card read;
    read.name = "王小明";
    read.phones = { "13800000001" };
    read.organization = organization;
    read.fax = "021-9";
    read.address = "上海市浦东新区";
    return CrmContactForCheck::fromCard(read);
}

class CrmContactInfoControllerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        QZClient::instance().setAccessToken("T1");
        QZUser::currentUser().setUserId(std::string("501"));
        CrmCache::shared().removeAllMemoryObjects();
        registerCrmContactScreens();
        window->makeKeyAndVisible();
        window->setRootViewController(navigation);
        driver.settle();
    }
    // The observer has to be removed here, because its block refers to a counter local to the test
    // that registered it.
    void TearDown() override
    {
        AlertBox::removeBoxes();
        if (auto dialog = driver.find<VorlixAlertView>())
            dialog->close();
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // The argument is the number of requests a test is holding back. Waiting for zero while one of
    // them is held could not succeed.
    void settleRequests(std::size_t stillHeld = 0)
    {
        clock.advance(0.01);
        EXPECT_TRUE(testsupport::runUntil([&] { return platform::HttpClient::shared().unfinishedCount() <= stillHeld; }));
        clock.advance(0.01);
    }
    // Counts by path whatever the method, over the whole test, so callers compare with an earlier
    // count or use a path not requested before.
    std::size_t sentTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& s : crm.sent())
            if (s.path == path)
                ++n;
        return n;
    }
    template<class Screen>
    std::shared_ptr<Screen> open(const std::shared_ptr<CrmContact>& contact)
    {
        // The contact is set before the push, because the screen builds its form from it on
        // loading. The second settle shows what the answers changed.
        auto screen = std::make_shared<Screen>();
        screen->setContact(contact);
        navigation->pushViewController(screen, false);
        driver.settle();
        settleRequests();
        driver.settle();
        return screen;
    }
    // Compares the title first, so the test also fails when the button is there but means
    // something else, for instance in another state of the form.
    bool tapBarButton(platform::ViewController& screen, const std::string& title)
    {
        auto item = screen.navigationItem().rightBarButtonItem();
        if (!item || item->title() != title)
            return false;
        item->trigger();
        return true;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    CrmRoutes crm { service };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation
        = platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// Saves four names and checks that a name of nothing but blanks is refused without a request,
// while blanks around a name are cut off before it is sent.
TEST_F(CrmContactInfoControllerTest, TheNameIsTrimmedAndRequiredBeforeASave)
{
    struct Case {
        const char* what;
        std::string typed;
        std::optional<std::string> sent;
    };
    // The ideographic space U+3000 is a case of its own, since trimming ASCII blanks alone would
    // leave it and pass it as a name.
    const Case cases[] = {
        { "only blanks", "  \n ", std::nullopt },
        { "only an ideographic space", "\u3000", std::nullopt },
        { "blanks around", " 李雷 \n", "李雷" },
        { "nothing to trim", "韩梅梅", "韩梅梅" },
    };
    crm.route("POST", "contact/create", CrmRoutes::success(Json(901)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The hint of an earlier case could still be up, and would then make a missing hint look
        // present.
        AlertBox::removeBoxes();
        const auto before = sentTo("contact/create");
        auto contact = std::make_shared<CrmContact>();
        contact->setContactName(c.typed);
        auto editor = open<CrmContactInfoController>(contact);
        EXPECT_EQ(editor->title(), "新建联系人");
        ASSERT_TRUE(tapBarButton(*editor, "保存"));
        settleRequests();
        if (!c.sent) {
            EXPECT_TRUE(driver.isShown("请填写联系人姓名"));
            EXPECT_EQ(sentTo("contact/create"), before);
            // A refused save leaves the editor open, so the test has to remove it; a successful
            // one closes the editor itself.
            navigation->popToRootViewController(false);
        } else {
            ASSERT_EQ(sentTo("contact/create"), before + 1);
            EXPECT_EQ(crm.bodiesSentTo("POST", "contact/create").back()["name"], *c.sent);
        }
        driver.settle();
    }
}

// Goes from the check form through the editor to the save and tries a double tap at both steps.
// Neither may open a second editor or send a second request.
TEST_F(CrmContactInfoControllerTest, TheCheckFormLeadsToOneEditorWhoseSaveLeavesBoth)
{
    crm.route("POST", "customer/search/my", CrmRoutes::success(Json { { "items", Json::array() } }));
    auto check = open<CrmContactCardCheckController>(card("星辰科技"));
    EXPECT_EQ(check->title(), "核对名片信息");
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/search/my").at(0)["limit"], 100);

    // Both taps come before the screen is settled, as with a fast double tap, when the first push
    // may not be finished.
    ASSERT_TRUE(tapBarButton(*check, "下一步"));
    ASSERT_TRUE(tapBarButton(*check, "下一步"));
    driver.settle();
    // Three screens are the root, the check form and one editor; a second editor would make four.
    ASSERT_EQ(navigation->viewControllers().size(), 3u) << "two taps open one editor";
    auto editor = std::dynamic_pointer_cast<CrmContactInfoController>(navigation->topViewController());
    ASSERT_TRUE(editor && editor != check);
    settleRequests();
    EXPECT_EQ(editor->title(), "新建联系人");
    EXPECT_EQ(editor->contact()->contactName(), "王小明");

    int changed = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, "crmContactChanged",
        [&changed](const platform::Notification&) { ++changed; });
    crm.route("POST", "contact/create", CrmRoutes::success(Json(902)));
    // Holding the reply keeps the first save unfinished, so the direct call to saveForm below
    // really meets a running one.
    auto gate = crm.hold("POST", "contact/create");
    ASSERT_TRUE(tapBarButton(*editor, "保存"));
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("contact/create") == 1; }));
    editor->saveForm();
    gate->release();
    settleRequests();
    driver.settle();
    EXPECT_EQ(sentTo("contact/create"), 1u) << "a second save while the first runs sends nothing";
    EXPECT_EQ(crm.bodiesSentTo("POST", "contact/create").at(0)["phone"], "13800000001");
    EXPECT_TRUE(driver.isShown("保存成功"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the editor takes the check form with it";
    // Settling the requests moves the clock by just 0.02 seconds, far short of the half second, so
    // a notification sent at once would be caught here.
    EXPECT_EQ(changed, 0);
    clock.advance(0.5);
    EXPECT_EQ(changed, 1) << "the lists hear of it half a second later";
}

// Opens the editor on a card's company with different search results. One exact match is taken
// over as the customer, several give a row to choose from, and none gives a row to add one.
TEST_F(CrmContactInfoControllerTest, TheCardsCompanyMatchesCustomersByTheExactNameOnly)
{
    struct Case {
        const char* what;
        Json found;
        bool mayEdit;
        const char* customerShown;
        bool addRow;
        const char* chooseRow;
        bool updateRow;
    };
    // In the case with two matches, three customers are found but "Acme Ltd" is not counted, hence
    // the 2 in the text. "acme" fails on its case alone, so the comparison respects upper and
    // lower case.
    const Case cases[] = {
        { "the same name", Json::array({ customerJson(7, "Acme") }), true, "Acme", false, nullptr, true },
        { "the same name, not editable", Json::array({ customerJson(7, "Acme") }), false, "Acme", false, nullptr, false },
        { "another case", Json::array({ customerJson(8, "acme") }), true, nullptr, true, nullptr, false },
        { "only the beginning", Json::array({ customerJson(9, "Acme Ltd") }), true, nullptr, true, nullptr, false },
        { "two matches", Json::array({ customerJson(7, "Acme"), customerJson(10, "Acme"), customerJson(9, "Acme Ltd") }),
            true, nullptr, false, "共有2个相似客户匹配，请选择", false },
        { "none", Json::array(), true, nullptr, true, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crm.reply("POST", "customer/search/my", CrmRoutes::success(Json { { "items", c.found } }));
        // The right to edit comes from this view and not from the search: in the second case the
        // search result still holds the right, the view does not, and the update row must stay
        // away.
        crm.route("GET", "customer/7/view", CrmRoutes::success(customerJson(7, "Acme", c.mayEdit)));
        auto editor = open<CrmContactInfoController>(card("Acme")->contactForCreate());
        auto contact = std::dynamic_pointer_cast<CrmContactWithOrgInfo>(editor->contact());
        ASSERT_TRUE(contact && contact->likeCustomers());
        EXPECT_EQ(contact->customerName(), c.customerShown ? c.customerShown : "");
        EXPECT_EQ(driver.isShown(CrmContactAddCustomerCell::kText), c.addRow);
        // Where no choice is expected, the opening words of that row are looked for, so a row with
        // any other count would be noticed too.
        EXPECT_EQ(driver.isShown(c.chooseRow ? c.chooseRow : "共有"), c.chooseRow != nullptr);
        EXPECT_EQ(driver.find<CrmContactUpdateCustomerCell>() != nullptr, c.updateRow);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

// The dialog offers the card's values for the customer. Cancelling must send nothing, and
// confirming sends the ticked fields from the card and the customer's own value for the rest.
TEST_F(CrmContactInfoControllerTest, TheUpdateDialogSavesTheTickedFieldsOnceAndCancelSavesNothing)
{
    crm.reply("POST", "customer/search/my", CrmRoutes::success(Json { { "items", Json::array({ customerJson(7, "Acme") }) } }));
    crm.route("GET", "customer/7/view", CrmRoutes::success(customerJson(7, "Acme")));
    auto editor = open<CrmContactInfoController>(card("Acme")->contactForCreate());
    auto row = driver.find<CrmContactUpdateCustomerCell>();
    ASSERT_TRUE(row);

    row->updateCustomer();
    driver.settle();
    ASSERT_TRUE(driver.isShown("更新客户信息"));
    ASSERT_TRUE(driver.tap("取消"));
    driver.settle();
    EXPECT_EQ(sentTo("customer/7/update"), 0u);

    // Unticking the address keeps the customer's own.
    row->updateCustomer();
    driver.settle();
    ASSERT_TRUE(row->infoTable());
    // Row 1 is the address, as the body below shows: the fax becomes the card's "021-9", while the
    // address stays the customer's "旧地址".
    row->infoTable()->setTicked(1, false);
    crm.route("POST", "customer/7/update", CrmRoutes::success(Json::object()));
    auto gate = crm.hold("POST", "customer/7/update");
    ASSERT_TRUE(driver.tap("确定"));
    EXPECT_TRUE(testsupport::runUntil([&] { return sentTo("customer/7/update") == 1; }));
    // Opens the dialog again while the first update is still held, so that its second confirmation
    // meets a running request.
    row->updateCustomer();
    driver.settle();
    ASSERT_TRUE(driver.tap("确定"));
    gate->release();
    settleRequests();
    EXPECT_EQ(sentTo("customer/7/update"), 1u) << "a second confirmation before the answer sends nothing";
    auto body = crm.bodiesSentTo("POST", "customer/7/update").at(0);
    EXPECT_EQ(body["fax"], "021-9");
    EXPECT_EQ(body["address"], "旧地址");
    EXPECT_TRUE(driver.isShown("客户信息已更新！"));
    // The customer held by the contact must change along with the server, or the form would go on
    // showing the old fax.
    EXPECT_EQ(editor->contact()->customer()->fax(), "021-9");
}

} // namespace

namespace {

// The form keeps one empty phone row at the end. Typing its first character must add the next
// empty row, and further characters in the same row must not.
TEST_F(CrmContactInfoControllerTest, TypingIntoTheLastPhoneRowAddsExactlyOneRow)
{
    auto editor = open<CrmContactInfoController>(std::make_shared<CrmContact>());
    // Rows are counted by their label, which a filled row and the empty one have in common; the
    // empty row is found by its placeholder.
    auto phoneRows = [&] {
        return driver.findAll([](const platform::View& v) { return platform::testing::ScreenDriver::shownText(v) == "电话"; }).size();
    };
    auto emptyPhone = [&] { return driver.findText("添加新电话"); };
    ASSERT_EQ(phoneRows(), 1u);
    ASSERT_TRUE(emptyPhone());

    struct Step {
        bool intoEmptyRow;  // else on in the row being typed in
        const char* typed;
        std::size_t rows;
        std::vector<std::string> phones;  // the record's, the empty last one included
    };
    // After "1" the record holds "1" and an empty entry. The next step types on in that row and
    // makes it "13800000001", still with two rows. Only "021" in the empty row brings a third.
    const Step steps[] = {
        { true, "1", 2, { "1", "" } },
        { false, "3800000001", 2, { "13800000001", "" } },
        { true, "021", 3, { "13800000001", "021", "" } },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        if (s.intoEmptyRow) {
            ASSERT_TRUE(driver.tap(emptyPhone()));
        }
        // Text goes to the field that has the focus, so a step that continues in a row leaves out
        // the tap.
        ASSERT_TRUE(driver.type(s.typed));
        driver.settle();
        EXPECT_EQ(phoneRows(), s.rows);
        EXPECT_EQ(editor->contact()->contactPhones(), s.phones);
        EXPECT_TRUE(emptyPhone()) << "one empty row stays last";
    }
}

} // namespace

namespace {

// In the inline style a change made while a save is on its way is sent when
// that save ends; the contact is read again after the last save only.
TEST_F(CrmContactInfoControllerTest, APhoneDeletedWhileASaveRunsIsSentWhenItEnds)
{
    // One text holds both numbers, separated by a comma, and the form takes them apart into rows.
    // The edit right is needed for the changes that follow.
    const Json stored = { { "id", 31 }, { "name", "李雷" }, { "phone", "13800000001,13800000002" },
        { "operations", { "CONTACT_ACCESS", "CONTACT_EDIT" } } };
    crm.route("GET", "contact/31/view", CrmRoutes::success(stored));
    crm.route("POST", "contact/31/update", CrmRoutes::success(Json::object()));
    auto editor = open<CrmContactInfoController>(std::make_shared<CrmContact>(stored));
    ASSERT_EQ(editor->formStyle(), 1);
    // Opening the editor has already read the contact, so later reads are counted from here.
    const auto loads = sentTo("contact/31/view");

    auto first = crm.hold("POST", "contact/31/update");
    editor->contact()->setDuty("经理");
    editor->saveForm();
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("contact/31/update") == 1; }));
    // Deletes the first number while the save of the new duty is held. This change misses the
    // request already sent and has to be remembered until that one ends.
    editor->deletePhoneAtRow(CrmContactInfoController::kFirstPhoneRow);
    // One request may stay open, the held one; anything the deletion sent too early would be
    // finished and counted by now.
    settleRequests(1);
    EXPECT_EQ(sentTo("contact/31/update"), 1u) << "one save on its way at a time";

    first->release();
    settleRequests();
    driver.settle();
    const auto bodies = crm.bodiesSentTo("POST", "contact/31/update");
    ASSERT_EQ(bodies.size(), 2u);
    // The first body was made before the deletion and still has both numbers; the second has only
    // the one that remained.
    EXPECT_EQ(bodies[0]["phone"], "13800000001,13800000002");
    EXPECT_EQ(bodies[1]["phone"], "13800000002");
    // A read after the first save would bring the deleted number back into the form, so one read,
    // after the second save, is expected.
    EXPECT_EQ(sentTo("contact/31/view"), loads + 1) << "read again once, after the last save";
}

} // namespace
