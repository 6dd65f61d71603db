#include "crm/customers/CrmCustomerContactsController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <set>

#include "../CrmScreenTest.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/customViews/QRBPopTipView.h"
#include "crm/customers/CrmChooseContactController.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmContactInfoController.h"
#include "crm/customers/CrmContactScreens.h"
#include "crm/customers/CrmCustomer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverActionSheet.h"

namespace {

using testsupport::CrmRoutes;

// The server's side: the customer's linked contact ids, paged as the feed
// pages them, and replaced by each update.
struct LinkedContacts {
    // Guards ids and operations, which the route handlers and the test body both use; the handlers
    // and the two accessors take it before they touch either.
    std::mutex mutex;
    std::vector<std::int64_t> ids;
    Json operations = Json::array({ "CONTACT_ACCESS", "CONTACT_CREATE", "CONTACT_EDIT", "CONTACT_DELETE" });
};

class CrmCustomerContactsTest : public crmtest::CrmScreenTest {
protected:
    void SetUp() override
    {
        CrmScreenTest::SetUp();
        registerCrmContactScreens();
        crm.route("POST", "contact/search/my", CrmRoutes::success(Json { { "items", Json::array() } }));
        // The handler copies the shared pointer instead of capturing the fixture, so the data
        // lives as long as the route does.
        crm.answer("GET", "contact/feed/customer/7", [server = server](const CrmRoutes::Sent& request) {
            std::lock_guard lock(server->mutex);
            const auto number = [&](const char* key) {
                const auto it = request.query.find(key);
                return it == request.query.end() ? 0 : std::stoll(it->second);
            };
            const auto offset = std::size_t(number("offset"));
            const auto limit = std::size_t(number("limit"));
            Json items = Json::array();
            // With 250 ids, offset 0 and limit 200 this stops after 200 items. An offset past the
            // end gives an empty page, and so does a request without a limit, which number() reads
            // as 0.
            for (std::size_t i = offset; i < server->ids.size() && items.size() < limit; ++i)
                items.push_back({ { "id", server->ids[i] }, { "name", "联系人" + std::to_string(server->ids[i]) },
                                  { "phone", "1390000" + std::to_string(i) } });
            return CrmRoutes::success({ { "items", items }, { "operations", server->operations } });
        });
        // An update carries the whole set, not a difference: an id left out is unlinked, and an
        // empty or absent contactIds unlinks everything.
        crm.answer("POST", "customer/contacts/update", [server = server](const CrmRoutes::Sent& request) {
            std::lock_guard lock(server->mutex);
            server->ids.clear();
            for (const auto& id : request.body().value("contactIds", Json::array()))
                server->ids.push_back(id.get<std::int64_t>());
            return CrmRoutes::success(Json::object());
        });
        AppShellHook::shared().saveAmbushPointWithCode = [this](const std::string& code) { codes.push_back(code); };
    }
    void TearDown() override
    {
        // The hook captured this fixture, so a code saved after the test would be written into a
        // destroyed object.
        AppShellHook::shared().saveAmbushPointWithCode = nullptr;
        if (auto sheet = platform::PopoverActionSheet::visibleSheet())
            sheet->dismiss();
        CrmScreenTest::TearDown();
    }

    // Without operations, a null Json, the grants stay as they were. An empty array is not null
    // and takes them all away, which the no-permission case relies on.
    void linked(std::vector<std::int64_t> ids, Json operations = nullptr)
    {
        std::lock_guard lock(server->mutex);
        server->ids = std::move(ids);
        if (!operations.is_null())
            server->operations = std::move(operations);
    }
    std::vector<std::int64_t> linkedNow()
    {
        std::lock_guard lock(server->mutex);
        return server->ids;
    }
    static std::vector<std::int64_t> range(std::int64_t from, std::int64_t count)
    {
        std::vector<std::int64_t> ids;
        for (std::int64_t i = 0; i < count; ++i)
            ids.push_back(from + i);
        return ids;
    }
    // Returns once the first page is in. A test that holds the feed has to push the screen itself.
    // Customer data passed in needs the id 7, because the feed route is scripted for that path.
    std::shared_ptr<CrmCustomerContactsController> show(Json customer = Json { { "id", 7 }, { "name", "华东精密" } })
    {
        auto screen = CrmCustomerContactsController::controllerForCustomer(CrmCustomer(customer));
        navigation->pushViewController(screen, false);
        driver.settle();
        settleRequests();
        return screen;
    }
    // Sorted, so tests need not know the order in which the screen sends ids. An update that was
    // not sent gives the same empty result as one with an empty list.
    std::vector<std::int64_t> sentUpdate(std::size_t index)
    {
        const auto bodies = crm.bodiesSentTo("POST", "customer/contacts/update");
        std::vector<std::int64_t> ids;
        if (index < bodies.size())
            for (const auto& id : bodies[index].value("contactIds", Json::array()))
                ids.push_back(id.get<std::int64_t>());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::map<std::int64_t, std::shared_ptr<CrmContact>> chosen(const std::vector<std::int64_t>& ids)
    {
        std::map<std::int64_t, std::shared_ptr<CrmContact>> out;
        for (const auto id : ids) {
            auto contact = std::make_shared<CrmContact>();
            contact->setContactId(id);
            out[id] = contact;
        }
        return out;
    }

    std::shared_ptr<LinkedContacts> server = std::make_shared<LinkedContacts>();
    std::vector<std::string> codes;
};

TEST_F(CrmCustomerContactsTest, TheEmptyStateFollowsTheGrants)
{
    struct Case {
        Json operations;
        std::vector<std::int64_t> ids;
        const char* title;
        const char* text;
    } cases[] = {
        { { "CONTACT_ACCESS", "CONTACT_CREATE" }, {}, "暂无联系人", "点击右上方按钮关联该客户的联系人吧~" },
        { { "CONTACT_ACCESS" }, {}, "暂无联系人", "空空如也，还没有内容哦~" },
        { Json::array(), {}, "无权限", "无权查看联系人信息" },
        { { "CONTACT_ACCESS" }, { 1, 2 }, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        linked(c.ids, c.operations);
        auto screen = show();
        EXPECT_EQ(screen->contacts().size(), c.ids.size());
        // Looks for all five texts in each case, so a title paired with the wrong hint fails as
        // well as a missing one. With contacts listed, none of them may show.
        for (const char* text : { "暂无联系人", "无权限", "点击右上方按钮关联该客户的联系人吧~", "空空如也，还没有内容哦~", "无权查看联系人信息" }) {
            const bool expected = (c.title && std::string(text) == c.title) || (c.text && std::string(text) == c.text);
            EXPECT_EQ(driver.isShown(text), expected) << text;
        }
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(CrmCustomerContactsTest, TheAddButtonWaitsForTheListAndIsAbsentInAnOpenSea)
{
    linked({ 1 });
    auto gate = crm.hold("GET", "contact/feed/customer/7");
    auto screen = CrmCustomerContactsController::controllerForCustomer(CrmCustomer(Json { { "id", 7 }, { "name", "甲" } }));
    navigation->pushViewController(screen, false);
    driver.settle();
    ASSERT_TRUE(screen->navigationItem().rightBarButtonItem());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    gate->release();
    settleRequests();
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());

    // The openseaId comes as a string here and still has to count as an open sea. The button is
    // gone, yet the contact is listed.
    auto sea = show({ { "id", 7 }, { "name", "乙" }, { "openseaId", "2" } });
    EXPECT_FALSE(sea->navigationItem().rightBarButtonItem());
    EXPECT_EQ(sea->contacts().size(), 1u);
}

TEST_F(CrmCustomerContactsTest, TheAddMenuOpensThePickerOrTheEditorOrSaysWhoToAsk)
{
    linked({ 1 }, { "CONTACT_ACCESS" });
    auto screen = show({ { "id", 7 }, { "name", "甲" }, { "ownerInfo", { { "fullname", "李娜" } } } });
    screen->showActionSheet({ 300, 64 });
    EXPECT_FALSE(screen->rightAddSheet());
    EXPECT_TRUE(driver.isShown("您无权限新增联系人，请联系客户的负责人李娜授权。"));

    linked({ 1 }, { "CONTACT_ACCESS", "CONTACT_CREATE" });
    // The grants arrive with the feed, so the new ones reach the screen when it reads its contacts
    // again.
    screen->reloadContacts();
    settleRequests();
    screen->showActionSheet({ 300, 64 });
    ASSERT_TRUE(screen->rightAddSheet());
    EXPECT_EQ(screen->rightButtonNames(), std::vector<std::string>({ "已有联系人", "新增联系人" }));
    // The menu's entries have the tags 1, the picker, and 2, the editor. Any choice closes the
    // menu, hence a new showActionSheet() before the next one.
    screen->onTapTopButton(7);
    EXPECT_FALSE(screen->rightAddSheet()) << "another tag only closes the menu";
    EXPECT_EQ(driver.topController(), screen);

    screen->showActionSheet({ 300, 64 });
    screen->onTapTopButton(1);
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CrmChooseContactController>(driver.topController()));
    navigation->popToViewController(screen.get(), false);
    driver.settle();

    screen->showActionSheet({ 300, 64 });
    screen->onTapTopButton(2);
    driver.settle();
    auto editor = std::dynamic_pointer_cast<CrmContactInfoController>(driver.topController());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->contact()->fixedCustomer());
    EXPECT_EQ(editor->contact()->customerId(), 7);
    // Two codes in the order of the choices: the refused menu, the opened menus and tag 7 record
    // none.
    EXPECT_EQ(codes, std::vector<std::string>({ "M10257", "M10258" }));
}

TEST_F(CrmCustomerContactsTest, TheAddMenusHintLiesBelowTheMenuAndShowsOnce)
{
    linked({ 1 });
    auto screen = show();
    const auto tipsShown = [this] {
        std::vector<std::shared_ptr<QRBPopTipView>> tips;
        for (const auto& view : window->subviews())
            if (auto tip = std::dynamic_pointer_cast<QRBPopTipView>(view))
                tips.push_back(tip);
        return tips;
    };
    // Near the right edge, as the add button sits.
    screen->showActionSheet({ 350, 64 });
    ASSERT_TRUE(screen->rightAddSheet());
    const auto menu = screen->rightAddSheet()->sheetView();
    // The hint is a direct subview of the window, so the menu's frame has to be in window
    // coordinates before the two can be compared.
    const auto menuFrame = menu->convertRect(menu->bounds(), window.get());
    auto tips = tipsShown();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0]->text(), "选择未关联客户的联系人");
    EXPECT_FALSE(tips[0]->frame().intersects(menuFrame)) << "the hint covers none of the menu's entries";
    EXPECT_GE(tips[0]->frame().minY(), menuFrame.maxY());

    tips[0]->dismiss();
    screen->onTapTopButton(7);
    screen->showActionSheet({ 350, 64 });
    EXPECT_TRUE(tipsShown().empty()) << "seen once, the hint stays away";
}

// The list holds 200 of 250 contacts, but an update replaces the whole set: built from the list,
// it would unlink 201 to 250. The expected body is 1 to 250 plus 300 and 301, 252 ids, with 5 not
// repeated. The update is held so that the second confirmation comes while the first is under way.
TEST_F(CrmCustomerContactsTest, LinkingReadsTheWholeSetBeyondTwoHundredAndSendsItOnce)
{
    linked(range(1, 250));
    auto screen = show();
    EXPECT_EQ(screen->contacts().size(), 200u) << "the list shows its one page";
    auto gate = crm.hold("POST", "customer/contacts/update");
    // Already linked ids go once; a double confirmation sends once.
    screen->chooseContactEnding(chosen({ 5, 300, 301 }));
    screen->chooseContactEnding(chosen({ 5, 300, 301 }));
    EXPECT_TRUE(testsupport::runUntil([&] { return !crm.bodiesSentTo("POST", "customer/contacts/update").empty(); }));
    gate->release();
    settleRequests();
    EXPECT_EQ(crm.bodiesSentTo("POST", "customer/contacts/update").size(), 1u);
    auto expected = range(1, 250);
    expected.push_back(300);
    expected.push_back(301);
    EXPECT_EQ(sentUpdate(0), expected);
    EXPECT_FALSE(screen->isChanging());
}

// Row 1 is contact 2. The screen knows 1, 2 and 3, the server also 40; taking 2 from the screen's
// own list would send 1 and 3 and undo the link made elsewhere. Reading the server's set first
// gives 1, 3 and 40.
TEST_F(CrmCustomerContactsTest, UnlinkingStartsFromTheServersSetSoALinkMadeMeanwhileSurvives)
{
    linked({ 1, 2, 3 });
    auto screen = show();
    ASSERT_EQ(screen->contacts().size(), 3u);
    // Linked elsewhere since the list was read.
    linked({ 1, 2, 3, 40 });
    screen->removeContactAtRow(1);
    EXPECT_EQ(screen->contacts().size(), 2u) << "the row goes at once";
    settleRequests();
    EXPECT_EQ(sentUpdate(0), std::vector<std::int64_t>({ 1, 3, 40 }));
    EXPECT_EQ(codes, std::vector<std::string>({ "M10259" }));
    EXPECT_EQ(screen->contacts().size(), 3u) << "the change reloads the list";

    // A link and an unlink in quick succession both land.
    screen->chooseContactEnding(chosen({ 50 }));
    // Called before the link to 50 is settled. From 1, 3 and 40 the two changes have to give 3, 40
    // and 50; if both started from the same read, the later update would wipe out the earlier.
    screen->removeContactAtRow(0);
    settleRequests();
    auto now = linkedNow();
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, std::vector<std::int64_t>({ 3, 40, 50 }));
}

TEST_F(CrmCustomerContactsTest, UnlinkingTheLastContactSendsAnEmptyListAndAFailureSaysSo)
{
    linked({ 9 });
    auto screen = show();
    // The failure stands in for the update handler, so the server keeps contact 9 while the screen
    // has already taken the row away.
    crm.fail("POST", "customer/contacts/update", "40003", "你没有操作该客户的权限");
    screen->removeContactAtRow(0);
    settleRequests();
    EXPECT_TRUE(crm.bodiesSentTo("POST", "customer/contacts/update")[0]["contactIds"].empty());
    EXPECT_TRUE(driver.isShown("你没有操作该客户的权限"));
    EXPECT_TRUE(screen->contacts().empty()) << "the removed row stays removed until the next load";
    EXPECT_FALSE(screen->isChanging());
    EXPECT_EQ(linkedNow(), std::vector<std::int64_t>({ 9 }));
}

TEST_F(CrmCustomerContactsTest, OnlyAGrantedDeleteOffersTheRemoveButton)
{
    linked({ 1 }, { "CONTACT_ACCESS" });
    auto screen = show();
    EXPECT_FALSE(screen->canEditRow(*screen->tableView(), platform::IndexPath { 0, 0 }));
    linked({ 1 }, { "CONTACT_ACCESS", "CONTACT_DELETE" });
    // Posting the change makes the screen read the feed again, which brings the new grant.
    platform::NotificationCenter::defaultCenter().post(CrmCustomerContactsController::kContactChanged);
    settleRequests();
    EXPECT_TRUE(screen->canEditRow(*screen->tableView(), platform::IndexPath { 0, 0 }));
    EXPECT_EQ(screen->titleForDeleteConfirmationButton(*screen->tableView(), platform::IndexPath { 0, 0 }), "移除");
}

} // namespace

namespace {

// The save is on its way when the user leaves the editor. Its reply still has to make the list
// read again, although the editor is off the navigation stack by then.
TEST_F(CrmCustomerContactsTest, AContactSavedAsTheUserLeavesItsEditorStillShowsInTheList)
{
    linked({ 1 }, { "CONTACT_ACCESS", "CONTACT_CREATE" });
    crm.route("POST", "contact/create", CrmRoutes::success(Json(902)));
    auto screen = show();
    ASSERT_EQ(screen->contacts().size(), 1u);
    screen->showActionSheet({ 300, 64 });
    screen->onTapTopButton(2);
    driver.settle();
    auto editor = std::dynamic_pointer_cast<CrmContactInfoController>(driver.topController());
    ASSERT_TRUE(editor);
    editor->contact()->setContactName("新同事");

    // Saved, and left (the form asks first) before the reply comes.
    auto gate = crm.hold("POST", "contact/create");
    editor->navigationItem().rightBarButtonItem()->trigger();
    ASSERT_TRUE(testsupport::runUntil([&] { return sentTo("contact/create") == 1; }));
    editor->navigationItem().leftBarButtonItem()->trigger();
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("确定"));
    driver.settle();
    ASSERT_EQ(driver.topController(), screen);
    std::weak_ptr<CrmContactInfoController> gone = editor;
    // Gives up the test's own hold on the editor, so the weak pointer shows whether anything else
    // keeps it alive after the reply.
    editor.reset();

    // The server has made the contact, one of the customer's now.
    const auto reads = sentTo("contact/feed/customer/7");
    // The create route returns just the new id and leaves LinkedContacts alone, so the link is
    // added by hand before the reply is let go.
    linked({ 1, 902 });
    gate->release();
    settleRequests();
    clock.advance(0.6);
    settleRequests();
    EXPECT_EQ(sentTo("contact/feed/customer/7"), reads + 1);
    EXPECT_EQ(screen->contacts().size(), 2u) << "the customer's contacts are read again";
    EXPECT_TRUE(driver.isShown("联系人902"));
    EXPECT_FALSE(gone.lock()) << "the editor goes once its reply is handled";
}

} // namespace
