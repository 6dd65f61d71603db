/*
 * Drives the contact book screen through taps, long presses and searches, both as the app's tab
 * and as a picker of people, departments and groups. The fixture supplies the directory, the
 * navigation stack, a test clock and a server whose view of the user's rights can differ from the
 * app's. A test signs in with a role first, then pushes the screen, then acts and compares what is
 * shown, selected or sent. The clock matters, because taps that follow each other too closely are
 * ignored across screens, and some actions run only after a delay.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactTableViewCell.h"
#include "contacts/QZDepartPathView.h"
#include "contacts/QZDepartmentCreateViewController.h"
#include "contacts/SelContactList.h"
#include "SDK/customViews/Avatars/OAProfileIconRectView.h"
#include "SDK/customViews/QRBPopTipView.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatScreens.h"
#include "chat/QZChatRoom.h"
#include "shell/QZPlaceholderViewController.h"
#include "ContactScreensFixture.h"

namespace {

using Ids = std::vector<std::string>;

class ContactBookScreenTest : public ContactScreensFixture {
protected:
    std::shared_ptr<QZContactBookViewController> openTab()
    {
        auto screen = QZContactBookViewController::create();
        push(screen);
        return screen;
    }
    void search(QZContactBookViewController& screen, const std::string& text)
    {
        // As the bar reports each change of its text, once it is in use.
        screen.searchBar()->becomeFirstResponder();
        screen.searchBar()->setText(text);
        driver.settle();
    }
    std::vector<std::string> menuTitles() const
    {
        // The menu controller is shared by the whole app, so this reads whatever menu was set
        // last, in display order.
        std::vector<std::string> titles;
        for (const auto& item : platform::MenuController::shared().menuItems())
            titles.push_back(item.title);
        return titles;
    }
    Ids stripIds(QZContactBookViewController& screen) const
    {
        // The strip's tiles are returned in the order shown, which is the order of selection, so
        // the tests can compare against an ordered list.
        Ids ids;
        for (const auto& tile : screen.selectedContactView()->allviews())
            ids.push_back(tile->userContact()->cid());
        return ids;
    }
};

TEST_F(ContactBookScreenTest, AdministratorsTabListsEntriesMembersIndexAndCount)
{
    // The first flag makes the user an administrator, the second a super manager.
    signInAs(true, false);
    auto screen = openTab();
    const auto sections = idsBySection(screen->listContent());
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[0].size(), 2u) << "the departments and groups entries";
    std::size_t people = 0;
    // Section 0 holds the two entries, so people are counted from section 1 on.
    for (std::size_t s = 1; s < sections.size(); ++s) {
        EXPECT_FALSE(sections[s].empty()) << "empty sections are dropped";
        people += sections[s].size();
    }
    // The fixture has ten users and the assistant, eleven in all. Leaving out deleted u4 and the
    // assistant gives 9; blocked and not yet activated colleagues are still listed.
    EXPECT_EQ(people, 9u) << "everybody but the deleted and the assistant";
    ASSERT_GE(screen->sectionTitles().size(), 3u);
    EXPECT_EQ(screen->sectionTitles()[0], "{search}");
    EXPECT_EQ(screen->sectionTitles()[1], "部");
    // The index has one title more than there are sections, because "{search}" comes first. A
    // title at position i therefore belongs to section i - 1.
    EXPECT_EQ(screen->sectionTitles().size(), screen->listContent().size() + 1);
    EXPECT_EQ(screen->tableView()->sectionIndexTitles(), screen->sectionTitles());
    EXPECT_EQ(screen->memberCountLabel()->text(), "9位联系人");
    EXPECT_EQ(screen->navigationItem().title(), "通讯录");
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()) << "the administrator's button";
    EXPECT_TRUE(screen->createDepartmentView()->isHidden()) << "the organisation has departments";
    // Screenshots are written only when CONTACT_SHOTS names a directory, so a normal run leaves no
    // files.
    if (const char* shots = std::getenv("CONTACT_SHOTS"))
        driver.screenshot(std::string(shots) + "/tab.png");
}

TEST_F(ContactBookScreenTest, CreateDepartmentPanelOnlyForAnAdministratorWithoutDepartments)
{
    // Closing and reopening the directory drops the departments merged in SetUp. Without this the
    // panel would stay hidden for the administrator as well.
    doc.closeContactDoc();
    doc.waitForMerges();
    doc.openContactDoc();
    doc.waitForMerges();
    Json onlyPeople = Json::array({ user("u1", "张三", "1"), user("u2", "李四", "1") });
    doc.mergeContacts(onlyPeople, false);
    doc.waitForMerges();
    for (bool admin : { true, false }) {
        SCOPED_TRACE(admin ? "administrator" : "member");
        signInAs(admin, false);
        auto screen = openTab();
        EXPECT_EQ(screen->createDepartmentView()->isHidden(), !admin);
        EXPECT_EQ(bool(screen->navigationItem().rightBarButtonItem()), admin);
        if (admin) {
            ASSERT_TRUE(driver.tap("创建部门"));
            driver.settle();
            EXPECT_TRUE(std::dynamic_pointer_cast<QZDepartmentCreateViewController>(navigation->topViewController()))
                << "the creation screen, not a stand-in";
        }
        // Returning to the root removes both the tab and, for the administrator, the creation
        // screen, so the next pass starts from the same stack.
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(ContactBookScreenTest, GlobalSearchByDigitsLettersAndChinese)
{
    signInAs(false, false);
    auto screen = openTab();
    struct Case {
        const char* text;
        Ids users;
        Ids departments;
        bool blank;
    };
    // u6 and u10 share one mobile number, so the digits must find both. "zhangsan" finds 张三 by the
    // spelling of his name, and "销售" matches a department but no person. The row without results
    // has to stay last, because the checks after the loop need the empty view to exist and to be
    // showing.
    const Case cases[] = {
        { "13800000006", { "u6", "u10" }, {}, false },
        { "zhangsan", { "u1" }, {}, false },
        { "销售", {}, { "d1" }, false },
        { "qqqq", {}, {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search(*screen, c.text);

        const auto& found = screen->filteredListContent();
        // The results have three lists even when nothing is found; the first holds users and the
        // second departments.
        ASSERT_EQ(found.size(), 3u);
        // Both sides are sorted because the order of the users found is not part of this check.
        Ids users = idsOf(found[0]);
        std::sort(users.begin(), users.end());
        Ids expected = c.users;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(users, expected);
        EXPECT_EQ(idsOf(found[1]), c.departments);
        auto blank = screen->emptySearchView();
        // The empty view may not exist before the first search without results, so it is tested
        // for null before its visibility is read.
        EXPECT_EQ(blank && !blank->isHidden(), c.blank);
        if (c.blank) {
            EXPECT_EQ(screen->searchResultsTable()->numberOfRows(0), 1) << "one empty row";
        }
    }
    driver.tap(screen->searchBar()->cancelButton());
    // The last search left the empty view showing, so this proves that cancelling hides it as well
    // as ending the search.
    EXPECT_TRUE(screen->emptySearchView()->isHidden());
    EXPECT_FALSE(screen->searchDisplay()->isActive());
}

TEST_F(ContactBookScreenTest, LongPressMenuByRoleAndMemberState)
{
    struct Case {
        const char* what;
        bool admin;
        bool superManager;
        const char* member;
        std::vector<std::string> items;  // empty: no menu
    };
    // The items depend on the member's state as well as on the user's role. u2 was never activated
    // and can be neither enabled nor disabled, only deleted; blocked u3 can be enabled, and
    // activated u5 disabled. Making someone an administrator is offered to the super manager. The
    // user's own row gives no menu even with every right.
    const Case cases[] = {
        { "a member, anybody", false, false, "u5", { "保存到手机" } },
        { "administrator, never activated", true, false, "u2", { "删除账号", "保存到手机" } },
        { "administrator, blocked", true, false, "u3", { "启用账号", "删除账号", "保存到手机" } },
        { "super manager, activated", true, true, "u5", { "设为管理员", "停用账号", "删除账号", "保存到手机" } },
        { "one's own row", true, true, "u1", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signInAs(c.admin, c.superManager);
        auto screen = openTab();
        // The shared menu outlives the screen, so it is hidden and emptied before each case.
        // Otherwise the last row, which expects no menu, could still see the one from the row
        // before.
        platform::MenuController::shared().setMenuVisible(false);
        platform::MenuController::shared().setMenuItems({});
        auto row = rowOf(*screen->tableView(), screen->listContent(), c.member);
        ASSERT_TRUE(row);
        ASSERT_TRUE(driver.longPress(row));
        EXPECT_EQ(platform::MenuController::shared().isMenuVisible(), !c.items.empty());
        if (!c.items.empty()) {
            EXPECT_EQ(menuTitles(), c.items);
            // The screen remembers whose row was pressed, and the menu's actions apply to that
            // contact.
            EXPECT_EQ(screen->curMenuContact()->cid(), c.member);
        }
        navigation->popToRootViewController(false);
        driver.settle();
    }
    // The entries row stands for no member.
    signInAs(true, true);
    auto screen = openTab();
    platform::MenuController::shared().setMenuVisible(false);
    // Section 0 is the one with the entries, so this row is the departments entry and not a
    // person.
    auto entry = screen->tableView()->cellForRow({ 0, 0 });
    ASSERT_TRUE(entry);
    driver.longPress(entry);
    EXPECT_FALSE(platform::MenuController::shared().isMenuVisible());
}

TEST_F(ContactBookScreenTest, BlockingIsTheServersDecision)
{
    auto blockU5 = [&](QZContactBookViewController& screen) {
        auto row = rowOf(*screen.tableView(), screen.listContent(), "u5");
        ASSERT_TRUE(row);
        driver.longPress(row);
        ASSERT_TRUE(platform::MenuController::shared().performItem("停用账号"));
        // Choosing an item clears the remembered contact at once, without waiting for the server's
        // answer.
        EXPECT_FALSE(screen.curMenuContact());
    };
    // The app thinks u1 an administrator; the server does not.
    signInAs(true, false);
    {
        // The flag is changed only while rightsLock is held, here and again before the second
        // attempt.
        std::lock_guard<std::mutex> lock(rightsLock);
        serverAdmin = false;
    }
    auto screen = openTab();
    blockU5(*screen);
    ASSERT_TRUE(waitForRequests("POST", "/api/contacts/status", 1));
    // The answer arrives some time after the request, so the test keeps running until the refusal
    // is shown. Only then does it mean anything that u5 is still activated.
    ASSERT_TRUE(testsupport::runUntil([&] { return driver.isShown("您没有权限进行此操作"); }));
    EXPECT_TRUE(doc.getUserWithId("u5")->isActivated());

    {
        std::lock_guard<std::mutex> lock(rightsLock);
        serverAdmin = true;
    }
    // The refusal's alert is removed before the row is pressed a second time.
    AlertBox::removeBoxes();
    blockU5(*screen);
    // Requests are counted from the start of the test, so the second attempt waits for 2 and its
    // body is found at index 1.
    ASSERT_TRUE(waitForRequests("POST", "/api/contacts/status", 2));
    // The request names the member and the new status, "2" for blocked, inside a list under
    // "data".
    EXPECT_EQ(requestsTo("POST", "/api/contacts/status")[1].json().value_or(Json()),
        (Json { { "data", Json::array({ { { "id", "u5" }, { "status", "2" } } }) } }));
    // This time the server agrees, and the directory record changes without the test merging
    // anything itself.
    ASSERT_TRUE(testsupport::runUntil([&] { return doc.getUserWithId("u5")->isBlocked(); }));
    driver.settle();
    auto row = std::dynamic_pointer_cast<QZContactTableViewCell>(rowOf(*screen->tableView(), screen->listContent(), "u5"));
    ASSERT_TRUE(row);
    row->enableSelectMode(false, 0);
    EXPECT_EQ(row->shownStatusImage(), "contact_status_block");
}

TEST_F(ContactBookScreenTest, PickerPreselectsLocksAndConfirmsThreeIdLists)
{
    signInAs(false, false);
    // The three lists are users, departments and groups. "ghost" is not in the directory and is
    // dropped without an error, so the count starts at 3: u2, d1 and g1.
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected({ "u2", "ghost" }, { "d1" }, { "g1" });
    // Locked contacts are given before the screen is pushed. Unknown ids are dropped here too, and
    // u3 is neither counted on the button nor shown in the strip.
    picker->setSelNoChanged({ std::string("u3"), std::string("nobody") });
    std::vector<Ids> confirmed;
    picker->setComplectoinBlock([&](const Ids& users, const Ids& departments, const Ids& groups) {
        confirmed = { users, departments, groups };
    });
    push(picker);
    EXPECT_EQ(picker->okbtn()->title(), "确定(3)");
    EXPECT_EQ(stripIds(*picker), (Ids { "u2", "d1", "g1" }));
    EXPECT_EQ(idsOf(picker->selNoChanged()), Ids { "u3" });
    EXPECT_FALSE(picker->topBanner()->isHidden());
    ASSERT_EQ(picker->listContent()[0].size(), 2u) << "the entries, no favourites";

    auto locked = std::dynamic_pointer_cast<QZContactTableViewCell>(rowOf(*picker->tableView(), picker->listContent(), "u3"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->shownCheckBoxImage(), "checkGrayBox.png");
    driver.tap(locked);
    EXPECT_EQ(picker->okbtn()->title(), "确定(3)") << "a locked contact does not change";
    // Taps in quick succession are ignored, so the clock moves on a second to make sure the tap on
    // u5 counts after the one on the locked row.
    clock.advance(1);
    tapRow(*picker->tableView(), picker->listContent(), "u5");
    EXPECT_EQ(picker->okbtn()->title(), "确定(4)");
    EXPECT_EQ(stripIds(*picker), (Ids { "u2", "d1", "g1", "u5" }));
    if (const char* shots = std::getenv("CONTACT_SHOTS"))
        driver.screenshot(std::string(shots) + "/picker.png");
    driver.tap(picker->okbtn());
    // u5 joins the end of the user list while departments and groups stay as preselected. Locked
    // u3 is not reported to the block.
    EXPECT_EQ(confirmed, (std::vector<Ids> { { "u2", "u5" }, { "d1" }, { "g1" } }));
    EXPECT_EQ(navigation->topViewController(), picker) << "confirming never closes the picker";
}

TEST_F(ContactBookScreenTest, SingleTapWithoutBlocksOpensAChatAfterATenthOfASecond)
{
    // The chat room as the app registers it.
    registerChatScreens();
    signInAs(false, false);
    auto picker = QZContactBookViewController::create();
    // With single tap mode on and no block set to receive the choice, the screen opens a
    // conversation itself.
    picker->setSelectMode(QZContactBookViewController::kSelectModeSingleTap);
    push(picker);
    tapRow(*picker->tableView(), picker->listContent(), "u2");
    // Nothing has been pushed at the moment of the tap; the room comes only when the clock reaches
    // 0.1 s.
    EXPECT_EQ(navigation->topViewController(), picker);
    clock.advance(0.1);
    driver.settle();
    auto room = navigation->topViewController();
    ASSERT_NE(room, picker);
    auto chat = std::dynamic_pointer_cast<QZChatRoom>(room);
    ASSERT_TRUE(chat) << "not the chat room: " << driver.dump();
    ASSERT_TRUE(chat->thread());
    EXPECT_EQ(chat->thread()->targetId(), "u2");
    // Type "2" is a conversation with one colleague, as opposed to "1" for a group.
    EXPECT_EQ(chat->thread()->targetType(), "2");
    EXPECT_EQ(room->navigationItem().title(), "李四") << "the room names the colleague";
    // The factory registry is shared, so the registration is undone before other tests run.
    ScreenFactoryRegistry::unregisterFactory(QZChatRoom::kNibName);
}

TEST_F(ContactBookScreenTest, TapsHalfASecondApartActOnceAcrossScreens)
{
    signInAs(false, false);
    Ids picked;
    // Both pickers report to the same list, which makes it visible whether a tap on either screen
    // was acted on.
    auto make = [&] {
        auto picker = QZContactBookViewController::create();
        picker->setSelectMode(QZContactBookViewController::kSelectModeSingleTap);
        picker->setSingleSelectBlock([&](const std::string& id) { picked.push_back(id); });
        return picker;
    };
    auto first = make();
    push(first);
    tapRow(*first->tableView(), first->listContent(), "u2");
    auto second = make();
    push(second);
    // Only 0.3 s have passed since the tap on the first picker, so this one is ignored although it
    // lands on a different screen.
    clock.advance(0.3);
    tapRow(*second->tableView(), second->listContent(), "u5");
    EXPECT_EQ(picked, Ids { "u2" });
    // Now 0.6 s have passed since the tap that counted, but only 0.3 s since the ignored one. The
    // tap is accepted, so an ignored tap does not start the interval again.
    clock.advance(0.3);
    tapRow(*second->tableView(), second->listContent(), "u5");
    EXPECT_EQ(picked, (Ids { "u2", "u5" }));
}

TEST_F(ContactBookScreenTest, SelectionGoesIntoADepartmentAndComesBack)
{
    signInAs(false, false);
    auto picker = QZContactBookViewController::createWithSelectedIds({ "u9" });
    push(picker);
    // The departments entry, then 销售部 in it.
    driver.tap(picker->tableView()->cellForRow({ 0, 0 }));
    auto tree = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(tree);
    // The selection made before the screen opened is handed down to each listing that is pushed.
    EXPECT_EQ(idsOf(tree->selectedContent()), Ids { "u9" });
    clock.advance(1);
    tapRow(*tree->tableView(), tree->listContent(), "d1");
    auto sales = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    ASSERT_TRUE(sales && sales != tree);
    clock.advance(1);
    tapRow(*sales->tableView(), sales->listContent(), "u2");
    // New picks are added at the end, after those handed down, and the button counts both.
    EXPECT_EQ(idsOf(sales->selectedContent()), (Ids { "u9", "u2" }));
    EXPECT_EQ(sales->okbtn()->title(), "确定(2)");
    driver.goBack();
    // Going back brings the pick made inside the department to the listing below it.
    EXPECT_EQ(idsOf(tree->selectedContent()), (Ids { "u9", "u2" }));
    clock.advance(1);
    tapRow(*tree->tableView(), tree->listContent(), "d1");
    // Entering the department again is followed by a new lookup of the top screen, because the
    // earlier pointer refers to the screen that was left.
    sales = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
    clock.advance(1);
    tapRow(*sales->tableView(), sales->listContent(), "u1");
    // The breadcrumb's first segment returns to the picker with the selection.
    auto segment = sales->pathView()->segments().front();
    EXPECT_EQ(segment->text(), "通讯录");
    driver.tap(segment);
    EXPECT_EQ(navigation->topViewController(), picker);
    // One tap on the first segment leaves both listings, and the selection still arrives complete:
    // u9 from the start, u2 from the first visit and u1 from the second.
    EXPECT_EQ(idsOf(picker->selectedContacts()), (Ids { "u9", "u2", "u1" }));
    EXPECT_EQ(picker->okbtn()->title(), "确定(3)");
}

} // namespace

TEST_F(ContactBookScreenTest, TabEntriesOpenTheDepartmentsAndTheGroups)
{
    signInAs(true, false);
    // Both entries open the same class of screen, so the title is what tells the two listings
    // apart.
    for (const char* entry : { "部门", "群组" }) {
        SCOPED_TRACE(entry);
        auto screen = openTab();
        driver.wait(1);
        ASSERT_TRUE(driver.tap(entry));
        driver.settle();
        auto listing = std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController());
        ASSERT_TRUE(listing) << "the entry's listing";
        EXPECT_EQ(listing->navigationItem().title(), entry);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}

TEST_F(ContactBookScreenTest, FirstVisitTipsShowWhereTheyPointAndEachTakesOneTap)
{
    struct Case {
        bool admin;
        std::vector<std::string> tips;
    } cases[] = {
        { true, { "点击可以邀请成员或创建部门", "长按通讯录中的联系人可以将其保存到系统通讯录上!" } },
        { false, { "长按通讯录中的联系人可以将其保存到手机通讯录上!" } },
    };
    // The administrator gets two tips and the member one, although the same three defaults are set
    // for both. The administrator therefore needs three taps on "部门" before the listing opens, and
    // the member two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.admin ? "administrator" : "member");
        signInAs(c.admin, false);
        for (const char* key : { "showContactBookFeatureCard", "adminInviteFeature", "contactExport" })
            setUserDefault(key, "1");
        // The defaults are set before the screen is opened, and set again in each pass so that the
        // second role also counts as a first visit.
        auto screen = openTab();
        driver.wait(1);
        // The feature card comes first and has to be dismissed with its own button before the tips
        // are looked for.
        ASSERT_TRUE(driver.tap("我知道了"));
        driver.wait(1);
        for (const auto& text : c.tips) {
            SCOPED_TRACE(text);
            auto tips = driver.findAll([](const platform::View& v) { return dynamic_cast<const QRBPopTipView*>(&v); });
            // Counting all tip views, and not just finding one, shows that the second tip does not
            // come up until the first is closed.
            ASSERT_EQ(tips.size(), 1u) << "one tip at a time, and only on screen";
            auto tip = std::static_pointer_cast<QRBPopTipView>(tips.front());
            EXPECT_EQ(tip->text(), text);
            // Converting to a null view gives window coordinates, so the frame can be compared
            // with the window here and with the button below.
            const auto frame = tip->convertRect(tip->bounds(), nullptr);
            // The intersection equals the frame only if no part of the tip lies outside the
            // window.
            EXPECT_EQ(window->bounds().intersection(frame), frame) << "wholly on screen";
            // Only the administrator's first tip points at the navigation bar button; its top edge
            // has to meet the button's bottom edge exactly.
            if (text == c.tips.front() && c.admin) {
                auto button = screen->navigationItem().rightBarButtonItem()->view();
                ASSERT_TRUE(button);
                EXPECT_EQ(frame.y(), button->convertRect(button->bounds(), nullptr).maxY()) << "under the button";
            }
            // A tap beside the tip only closes it (another tip may come in
            // its place); the row under it opens nothing.
            ASSERT_TRUE(driver.tap("部门"));
            driver.wait(1);
            // The tab is still on top, so the tap went to the tip and did not reach the row under
            // it.
            EXPECT_EQ(navigation->topViewController(), screen);
        }
        // With no tip left the same tap opens the row at once.
        ASSERT_TRUE(driver.tap("部门"));
        driver.wait(1);
        EXPECT_TRUE(std::dynamic_pointer_cast<QZGroupContactBookViewController>(navigation->topViewController()));
        EXPECT_EQ(driver.find<QRBPopTipView>(), nullptr);
        navigation->popToRootViewController(false);
        driver.settle();
    }
}
