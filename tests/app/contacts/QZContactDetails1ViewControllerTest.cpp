/*
 * Tests the member page from opening a profile to what it shows and starts: personal rows, the
 * settings button, calls, text messages, the avatar viewer and the paged list of recent work. Each
 * test merges the members it needs into the contact book, opens the page through the app's own
 * entry point and then works it through the driver. Calls, messages and requests end in fakes that
 * record them, so tests compare what went out. Rows are rebuilt when the page appears again, so
 * cells are fetched anew before each use.
 */
#include "contacts/QZContactDetails1ViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/contacts/MemberScreensFixture.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "contacts/ContactDetailsCell.h"
#include "contacts/ContactInfoItem.h"
#include "contacts/ContactMessaging.h"
#include "contacts/DepartmentNames.h"
#include "contacts/QZOtherDetailSetting.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/TableView.h"

#include <map>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;

class MemberPageTest : public MemberScreensFixture {
protected:
    void TearDown() override
    {
        // Whether texts can be sent is set on the class, not on one composer, so it would outlast
        // the test that turned it off.
        platform::MessageComposeViewController::reset();
        // No viewer window outlives its test: it would sit above the next
        // test's window and take its taps.
        if (auto shown = VWImageViewerViewController::shownWindow())
            if (auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()))
                viewer->dismissCurrentVC();
        // The driver is missing if set-up stopped early. Settling lets the viewer finish closing
        // before the window is taken down.
        if (driver)
            driver->settle();
        MemberScreensFixture::TearDown();
    }

    // Adds or replaces one member. The type is always "1", whatever was passed; the status is "1"
    // only if none was given. It waits for the merge, so a page opened next reads the new record.
    void mergeUser(Json user)
    {
        user["type"] = "1";
        if (!user.contains("status"))
            user["status"] = "1";
        doc.mergeContacts(Json::array({ user }), false);
        doc.waitForMerges();
    }
    // Returns null if another screen ended up on top, so tests assert on it first.
    std::shared_ptr<QZContactDetails1ViewController> openPage(const std::string& userId)
    {
        openProfileForId(userId);
        driver->settle();
        return top<QZContactDetails1ViewController>();
    }
    // Turns the page's data into sections of name and value pairs. The value is read from the
    // prepared cell, so shortening and formatting done for display are part of the comparison.
    static Rows rowsOf(const QZContactDetails1ViewController& page)
    {
        Rows rows;
        for (const auto& section : page.personalInfoData()) {
            rows.emplace_back();
            for (const auto& item : section)
                rows.back().emplace_back(item->name, item->prepareCell()->value()->text());
        }
        return rows;
    }
    // The record's own id is the object id with an "a" in front, so "0" gives "a0" and a test can
    // tell which of the two was used.
    static Json workItem(const std::string& objectId, long long createdAt, int objectType = 101)
    {
        return { { "id", "a" + objectId }, { "objectId", objectId }, { "createdAt", createdAt }, { "objectType", objectType },
            { "title", "标题" + objectId }, { "content", "内容" } };
    }
    // The total is given apart from the items, so a page can announce more than it holds, such as
    // 20 items of 25.
    static FakeRestReply pageReply(const Json& items, int total)
    {
        return FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items }, { "total", total } } } });
    }
    // Makes consecutive items, each a second older than the one before, so the list is newest
    // first. With count 5 and first 20 it gives the objects "20" to "24", which follow on from a
    // first page of 20.
    static Json items(int count, int first = 0)
    {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(workItem(std::to_string(first + i), 1700000000000LL - (first + i) * 1000LL));
        return list;
    }
    // Counts the rows of the work list, including the load-more row when there is one.
    int workRows(QZContactDetails1ViewController& page)
    {
        return page.numberOfRows(*page.workItemsTableview(), 0);
    }
};

} // namespace

TEST_F(MemberPageTest, PersonalRowsFollowTheMembersFields)
{
    // Noon keeps the date the same in time zones up to almost twelve hours away from UTC.
    constexpr long long kNoon = 1700049600000LL;  // 2023-11-15 12:00 UTC
    // Sections without rows are dropped, so departments move up when there are no numbers. The
    // introduction is trimmed and keeps its row even when nothing is left. Of the 16 characters
    // "1380000000112345" the first 15 are shown, then the ellipsis.
    struct Case {
        const char* name;
        Json fields;
        Rows rows;
    } cases[] = {
        { "every field",
            { { "mobile", "13800000001" }, { "phone", "010-6666" }, { "email", "a@b.cn" }, { "joinedAt", std::to_string(kNoon) },
                { "birthday", std::to_string(kNoon) }, { "qq", "10001" }, { "introduction", " 你好\n" } },
            { { { "手机号", "13800000001" }, { "座机", "010-6666" }, { "电子邮箱", "a@b.cn" } },
                { { "部门", "销售部、上海组" }, { "入职时间", "2023-11-15" }, { "生日", "2023-11-15" }, { "QQ号", "10001" } },
                { { "介绍", "你好" } } } },
        { "no numbers: departments first", { { "introduction", "  " } }, { { { "部门", "销售部、上海组" } }, { { "介绍", "" } } } },
        { "a 16-character mobile shows 15 and an ellipsis", { { "mobile", "1380000000112345" } },
            { { { "手机号", "138000000011234…" } }, { { "部门", "销售部、上海组" } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json user = { { "id", "u1" }, { "fullname", "张三" } };
        user.update(c.fields);
        // Every case writes the same member, and the later ones expect the earlier fields to be
        // gone, so a merge has to replace the record rather than add to it.
        mergeUser(user);
        auto page = openPage("u1");
        ASSERT_TRUE(page);
        EXPECT_EQ(rowsOf(*page), c.rows);
        // The first section starts almost at the top edge, and the next one is set off by 10.
        EXPECT_EQ(page->heightForHeader(*page->personalInfoTableView(), 0), 0.01);
        EXPECT_EQ(page->heightForHeader(*page->personalInfoTableView(), 1), 10);
        // Takes the page off the stack, so the next case opens on the root alone.
        navigation->popToRootViewController(false);
        driver->settle();
    }
}

TEST_F(MemberPageTest, DepartmentNamesLeaveOutTheOrganisationAndUnknownIds)
{
    // The organisation and ids that match no department are left out without a stray separator,
    // and the names keep the order of the ids. A department without members, "d5", still counts.
    struct Case {
        std::vector<std::string> ids;
        const char* joined;
    } cases[] = {
        { { "d1", kOrganizationId, "d4" }, "销售部、研发部" },
        { { kOrganizationId }, "" },
        { { "d1", kOrganizationId }, "销售部" },
        { { "nowhere", "d5" }, "空部门" },
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinDepartmentNames(c.ids), c.joined);
}

TEST_F(MemberPageTest, MoreButtonBySignedInRoleAndMemberRole)
{
    // An administrator gets the button only for normal members, which needs role "4" and no "1"; a
    // member with no roles is not one. A super administrator gets it for administrators too. The
    // assistant has none, even with role "4".
    struct Case {
        const char* name;
        Json myRoles;
        bool root;
        const char* member;
        Json memberRoles;
        bool shown;
    } cases[] = {
        { "administrator on a normal member", { "1" }, false, "u6", { "4" }, true },
        { "administrator on an administrator", { "1" }, false, "u6", { "1" }, false },
        { "administrator on a member without roles", { "1" }, false, "u6", Json::array(), false },
        { "administrator on the assistant", { "1" }, false, "u99", { "4" }, false },
        { "super administrator on an administrator", { "1" }, true, "u6", { "1" }, true },
        { "normal member on a normal member", { "4" }, false, "u6", { "4" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mergeUser({ { "id", "u1" }, { "fullname", "张三" }, { "roles", c.myRoles } });
        Json member = { { "id", c.member }, { "fullname", "周八" }, { "roles", c.memberRoles } };
        // The assistant has to keep its name: mergeUser sets the type to "1", so only "Vessa"
        // still marks it.
        if (std::string(c.member) == "u99")
            member = { { "id", "u99" }, { "fullname", "Vessa" }, { "roles", c.memberRoles } };
        mergeUser(member);
        // Root is read from the signed-in user and not from the merged record, so it is set on its
        // own for each case.
        QZUser::currentUser().setRoot(c.root ? std::optional<std::string>("1") : std::nullopt);
        auto page = openPage(c.member);
        ASSERT_TRUE(page);
        auto more = page->navigationItem().rightBarButtonItem();
        EXPECT_EQ(more != nullptr, c.shown);
        if (more && more->action) {
            more->action(*more);
            driver->settle();
            auto settings = std::dynamic_pointer_cast<QZOtherDetailSetting>(driver->topController());
            ASSERT_TRUE(settings) << "opens the member settings";
            // The settings must be for the member on the page, not for the signed-in user.
            EXPECT_EQ(settings->userId(), c.member);
        }
        navigation->popToRootViewController(false);
        driver->settle();
    }
    // The signed-in user is shared by the whole process, so root must not stay set for later
    // tests.
    QZUser::currentUser().setRoot(std::nullopt);
}

TEST_F(MemberPageTest, TelephoneLinksKeepOnlyWhatADialerTakes)
{
    struct Case {
        const char* number;
        const char* url;
    } cases[] = {
        { "+86 138-0000 0001", "tel://+8613800000001" },
        { "10086,,1#*", "tel://10086,,1#*" },
        { "1/../x?y=2", "tel://12" },
        { "无号码", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        platform::UrlOpener::shared().clearOpenedURLs();
        EXPECT_EQ(ContactMessaging::telephoneURL(c.number), c.url);
        // Dialling reports success only when there is a link; the test for a non-empty link is its
        // first character.
        EXPECT_EQ(ContactMessaging::dial(c.number), *c.url != 0);
        EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), *c.url ? std::vector<std::string> { c.url } : std::vector<std::string> {});
    }
}

TEST_F(MemberPageTest, CallAndTextFromTheRowsGoThroughTheStandIns)
{
    // The separators are there to show where they are dropped: the question and the composer keep
    // the number as stored, and only the dialer link loses them.
    mergeUser({ { "id", "u6" }, { "fullname", "周八" }, { "mobile", "138 0000-0006" } });
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // The first row of the first section is the mobile number; btn1 sends a text and btn2 calls.
    auto cell = page->personalInfoData().at(0).at(0)->prepareCell();
    ASSERT_FALSE(cell->btn1()->isHidden());
    ASSERT_FALSE(cell->btn2()->isHidden());

    // Call: asked first, then the whole number goes out as a dialer takes it.
    ASSERT_TRUE(driver->tap(cell->btn2()));
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->message(), "确定要给138 0000-0006拨打电话吗？");
    ASSERT_TRUE(driver->answerAlert("确定"));
    EXPECT_EQ(platform::UrlOpener::shared().openedURLs(), std::vector<std::string> { "tel://13800000006" });
    driver->wait(1);

    // Text: the composer with the number; a failure is told, and the
    // composer closes whatever the outcome.
    struct Case {
        // Only a failure is told to the user; sending and cancelling both close the composer
        // without a word.
        platform::MessageComposeResult result;
        bool toldFailure;
    } cases[] = { { platform::MessageComposeResult::Failed, true }, { platform::MessageComposeResult::Sent, false },
        { platform::MessageComposeResult::Cancelled, false } };
    for (const auto& c : cases) {
        // The rows are built anew each time the page appears again.
        cell = page->personalInfoData().at(0).at(0)->prepareCell();
        ASSERT_TRUE(driver->tap(cell->btn1()));
        auto composer = std::dynamic_pointer_cast<platform::MessageComposeViewController>(driver->presentedController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), std::vector<std::string> { "138 0000-0006" });
        EXPECT_EQ(composer->body(), "");
        // Stands in for the user and the device ending the message with this outcome.
        composer->finish(c.result);
        driver->settle();
        EXPECT_FALSE(driver->presentedController());
        EXPECT_EQ(driver->isShown(ContactMessaging::kTextFailedText), c.toldFailure);
        // Gives the failure notice time to go, or the next case would still find it and take it
        // for its own.
        driver->wait(2.5);
    }

    // When the device cannot send texts, the button must open no composer and say why instead.
    platform::MessageComposeViewController::setCanSendText(false);
    cell = page->personalInfoData().at(0).at(0)->prepareCell();
    ASSERT_TRUE(driver->tap(cell->btn1()));
    EXPECT_FALSE(driver->presentedController());
    EXPECT_TRUE(driver->isShown(ContactMessaging::kNoTextMessagingText));
}

TEST_F(MemberPageTest, TheTextComposerShowsItsPartsAndSendsOrCancelsByItsButtons)
{
    // The number has no separators here, so the recipient line and the log line can be compared as
    // they stand.
    mergeUser({ { "id", "u6" }, { "fullname", "周八" }, { "mobile", "13800138006" } });
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // The two cases differ in the button that ends the message; only the sent text may reach the
    // log.
    struct Case {
        const char* typed;
        const char* button;
        bool sent;
    } cases[] = { { "明天九点见", "发送", true }, { "不发了", "取消", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh capture for each case, so the line logged by the sent message is not found again
        // in the cancelled one.
        platform::Log::Capture log;
        auto cell = page->personalInfoData().at(0).at(0)->prepareCell();
        ASSERT_TRUE(driver->tap(cell->btn1()));
        auto composer = std::dynamic_pointer_cast<platform::MessageComposeViewController>(driver->presentedController());
        ASSERT_TRUE(composer);
        driver->settle();
        EXPECT_TRUE(driver->isShown("收件人：13800138006"));
        // Searches for the button itself and not just its title, because the test needs to ask
        // whether it is enabled.
        auto send = std::dynamic_pointer_cast<platform::Button>(driver->findIf([](const platform::View& v) {
            auto* button = dynamic_cast<const platform::Button*>(&v);
            return button && button->currentTitle() == "发送";
        }));
        ASSERT_TRUE(send);
        ASSERT_TRUE(driver->findText("取消"));
        EXPECT_FALSE(send->isEnabled()) << "nothing to send yet";
        auto body = driver->findId("MessageComposeViewController.body");
        ASSERT_TRUE(body);
        // The empty text shows its hint and has the keyboard already.
        EXPECT_TRUE(driver->isShown(platform::MessageComposeViewController::kBodyPlaceholder));
        EXPECT_TRUE(body->isFirstResponder());
        ASSERT_TRUE(driver->typeInto(body, c.typed));
        EXPECT_FALSE(driver->isShown(platform::MessageComposeViewController::kBodyPlaceholder));
        EXPECT_TRUE(send->isEnabled());
        ASSERT_TRUE(driver->tap(c.button));
        driver->settle();
        EXPECT_FALSE(driver->presentedController()) << "the composer closes";
        // The typed text stays readable after the composer has closed, whichever button closed it,
        // so the log check below is what tells sending from cancelling.
        EXPECT_EQ(composer->body(), c.typed);
        EXPECT_EQ(log.text().find(std::string("13800138006: ") + c.typed) != std::string::npos, c.sent) << log.text();
        driver->wait(2.5);
    }
}

TEST_F(MemberPageTest, TheAvatarOpensTheViewerWindow)
{
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // Makes sure the viewer found after the tap was opened by it and is not one left over from
    // before.
    EXPECT_FALSE(VWImageViewerViewController::shownWindow());
    ASSERT_TRUE(driver->tap(std::static_pointer_cast<platform::View>(page->thumbIcon())));
    EXPECT_TRUE(VWImageViewerViewController::shownWindow());
}

TEST_F(MemberPageTest, RecentWorkShowsTheCachedPageThenPagesByTwenty)
{
    // The kind's last first page, stored for this member.
    LocalCache::instance().insertWorkItems(
        Json({ { "items", items(2) }, { "total", 2 } }).dump(), 0, "u6");
    // The reply never comes, so the rows checked next can only be the cached ones.
    service.on("GET", "/api/activities/u6", FakeRestReply::never());
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // Two cached items plus the load-more row make three.
    EXPECT_EQ(workRows(*page), 3) << "the cached two, and more may come";
    EXPECT_EQ(page->workItemsCountLabel()->text(), "(2)");

    // A full first page (one item repeated, out of order), then the next page
    // at offset 20 when the load-more row shows.
    Json first = items(20);
    // The last item repeats object "0" with a much older time, so 20 are received but only 19 are
    // different.
    first[19] = workItem("0", 1600000000000LL);
    // Puts object "5" in front of "0", so the newest-first check fails unless the page sorts.
    std::swap(first[0], first[5]);
    // Replaces the silent reply and answers by offset: 20 items at 0, the remaining 5 at any
    // other, both with a total of 25.
    service.on("GET", "/api/activities/u6", [&](const testsupport::FakeRestRequest& request) {
        if (request.queryValue("offset") == "0")
            return pageReply(first, 25);
        return pageReply(items(5, 20), 25);
    });
    page->pullDownToRefresh();
    // The next offset counts the 20 items received, not the 19 shown; counting the shown ones
    // would fetch one item twice.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return page->nextOffsetForType(0) == 20; }));
    auto shown = page->workItemDataForType(0);
    ASSERT_EQ(shown.size(), 19u) << "the repeated object once";
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        EXPECT_GT(shown[i]->createdTime, shown[i + 1]->createdTime) << "newest first";
    // The first copy of a repeated object is kept. With the later copy's older time, "0" would be
    // last instead of first.
    EXPECT_EQ(shown[0]->objectID, "0") << "as first received";
    // 19 items and the load-more row.
    EXPECT_EQ(workRows(*page), 20);

    // Asking for row 19, the load-more row, is what requests the next page, as happens when it
    // scrolls into view. The 5 new items then bring 19 to 24.
    page->cellForRow(*page->workItemsTableview(), platform::IndexPath::forRow(19, 0));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return page->workItemDataForType(0).size() == 24; }));
    auto next = requestsTo("GET", "activities/u6");
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.back().queryValue("offset"), "20");
    EXPECT_EQ(next.back().queryValue("limit"), "20");
    EXPECT_EQ(next.back().queryValue("type"), "0");
    EXPECT_FALSE(page->hasMoreDataForType(0)) << "a short page ends paging";
    // The load-more row has gone, so only the 24 items are left.
    EXPECT_EQ(workRows(*page), 24);

    // A later full first page offers further pages again.
    page->pullDownToRefresh();
    // The short page had ended paging; a refresh has to undo that, or the list could not grow
    // again.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return page->hasMoreDataForType(0); }));

    // Stored for the next opening.
    auto stored = LocalCache::instance().queryWorkItemsWithType(0, "u6");
    ASSERT_TRUE(stored);
    // The total of 25 comes from the service's first page, so the reply has replaced the stored
    // two items.
    EXPECT_EQ(Json::parse(*stored).at("total"), 25);
}

TEST_F(MemberPageTest, EachWorkKindOpensItsScreenThroughTheRegistry)
{
    std::vector<std::pair<std::string, std::string>> opened;
    for (const char* name : { "QZReportDetailViewController", "QZTaskDetailViewController2", "OutDoorDetailVC", "ShareDetailVC",
             "PublishDetailVC", "OAEventViewController" }) {
        const std::string screen = name;
        ScreenFactoryRegistry::registerFactory<std::string>(screen, [&opened, screen](const std::string& id) {
            opened.emplace_back(screen, id);
            return std::make_shared<platform::ViewController>();
        });
    }
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // Maps each kind to the one screen it must open. Kind 107 and the unknown 999 open nothing,
    // although the event screen has a factory registered as well.
    struct Case {
        int objectType;
        const char* screen;
    } cases[] = { { 101, "QZReportDetailViewController" }, { 103, "QZTaskDetailViewController2" }, { 106, "OutDoorDetailVC" },
        { 105, "ShareDetailVC" }, { 104, "PublishDetailVC" }, { 107, nullptr }, { 999, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectType);
        opened.clear();
        // The slash in "obj/1" shows that the id reaches the screen unchanged.
        auto item = QZContactWorkItem::instanceFromDict(workItem("obj/1", 1, c.objectType));
        page->openWorkItem(*item);
        driver->settle();
        if (c.screen)
            EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>> { { c.screen, "obj/1" } }));
        else
            EXPECT_TRUE(opened.empty());
        // Goes back to the member page rather than the root, since the next item is opened from
        // this same page.
        navigation->popToViewController(page.get(), false);
        driver->settle();
    }
    EXPECT_EQ(QZContactWorkItem::instanceFromDict(workItem("x", 1, 107))->typeDescription(), "日程");
    EXPECT_EQ(QZContactWorkItem::instanceFromDict(workItem("x", 1, 5))->typeDescription(), "??");
    // The factories refer to the local list of openings, so they must be gone before this test
    // returns.
    for (const char* name : { "QZReportDetailViewController", "QZTaskDetailViewController2", "OutDoorDetailVC", "ShareDetailVC",
             "PublishDetailVC", "OAEventViewController" })
        ScreenFactoryRegistry::unregisterFactory(name);
}

// On a phone wider than the rows were first drawn for: the administrator's
// badge reads as a word, the buttons stand apart at the row's right end with
// the call button last, and an e-mail address wraps only where it still
// reads as one.
TEST_F(MemberPageTest, HeaderBadgeAndRowsAreLaidOutToBeRead)
{
    // A screen as wide as the window, as on a phone.
    struct ScreenSize {
        // The destructor puts the size back even when an ASSERT leaves the test early.
        ScreenSize() { platform::Screen::main().setSize(375, 667); }
        ~ScreenSize() { platform::Screen::main().setSize(375, 667); }
    } screen;
    // The fixture's window is only 320 wide, so it has to grow along with the screen before the
    // page opens.
    window->setFrame(platform::Rect(0, 0, 375, 667));
    driver->settle();
    // Too long for one line at this width, which the wrapping checks at the end depend on.
    const std::string email = "anqi.zhang.frontend@qinghe-technology.example";
    mergeUser({ { "id", "u6" }, { "fullname", "安琪" }, { "roles", { "1" } }, { "mobile", "13800138006" },
        { "phone", "010-66668888" }, { "email", email } });
    auto page = openPage("u6");
    ASSERT_TRUE(page);

    auto badge = page->statusView();
    ASSERT_FALSE(badge->isHidden());
    ASSERT_TRUE(badge->image());
    // Compares the shape of the frame with that of the picture, so a badge squeezed into a square
    // fails.
    const auto picture = badge->image()->size();
    EXPECT_NEAR(badge->frame().width() / badge->frame().height(), picture.width / picture.height, 0.01)
        << "the badge keeps its proportions";
    // A word is much wider than it is high, which tells the word badge from a round or square
    // icon.
    EXPECT_GT(badge->frame().width(), 2 * badge->frame().height());

    auto table = page->personalInfoTableView();
    const double width = table->bounds().width();
    // The margins below are worked out from this width, so a different one stops the test here.
    ASSERT_EQ(width, 375);
    std::map<std::string, std::shared_ptr<ContactDetailsCell>> rows;
    // Takes the cells the table has laid out, not newly prepared ones, because only these have
    // their final frames. They are keyed by the name they show.
    for (const auto& cell : table->visibleCells())
        if (auto row = std::dynamic_pointer_cast<ContactDetailsCell>(cell))
            rows[row->name()->text()] = row;
    for (const char* name : { "手机号", "座机", "电子邮箱" })
        ASSERT_TRUE(rows.count(name)) << name;

    auto mobile = rows.at("手机号");
    // With a width of 375 the button's right edge is at 365.
    EXPECT_EQ(mobile->btn2()->frame().maxX(), width - 10) << "the call button ends the row";
    EXPECT_GE(mobile->btn2()->frame().minX() - mobile->btn1()->frame().maxX(), 12) << "the buttons stand apart";
    EXPECT_LE(mobile->value()->frame().maxX(), mobile->btn1()->frame().minX());
    auto landline = rows.at("座机");
    // A landline can be called but not texted, so the text button is hidden and the call button
    // keeps its place at the end.
    EXPECT_TRUE(landline->btn1()->isHidden());
    EXPECT_EQ(landline->btn2()->frame().maxX(), width - 10);
    EXPECT_LE(landline->value()->frame().maxX(), landline->btn2()->frame().minX());
    // Both buttons sit on the middle of their row.
    for (const auto& [row, button] : { std::pair { mobile, mobile->btn1() }, std::pair { mobile, mobile->btn2() },
             std::pair { landline, landline->btn2() } }) {
        // The space above the button must equal the space below it, so it stays centred whatever
        // the row's height.
        const auto frame = button->frame();
        EXPECT_DOUBLE_EQ(frame.minY(), row->frame().height() - frame.maxY()) << row->name()->text();
    }

    // The e-mail as its label lays it out: every line but the first starts
    // at a dot or after "@" or "/", and together they are the address.
    auto value = rows.at("电子邮箱")->value();
    // There are no buttons in this row, so the text may run to 15 from the right edge, which is
    // 360.
    EXPECT_LE(value->frame().maxX(), width - 15);
    // Uses the label's own text, font and width, so the lines are the ones the label draws.
    platform::TextLayout layout(value->text(), value->font(), value->frame().width());
    ASSERT_GT(layout.lineCount(), 1);
    // All lines must fit in the label's height; the 0.01 only allows for rounding.
    EXPECT_LE(layout.size().height, value->frame().height() + 0.01);
    const std::string shown = value->text();
    std::string joined;
    for (int k = 0; k < layout.lineCount(); ++k) {
        auto [start, length] = layout.lineRange(k);
        std::string line = shown.substr(start, length); // ASCII: UTF-16 units are bytes
        // A line break that ends a line is not part of the address, so it is dropped before the
        // lines are joined.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (k > 0) {
            // The last character of the line above, which is the one just before the break.
            char before = joined.back();
            EXPECT_TRUE(line.front() == '.' || before == '@' || before == '/') << shown;
        }
        joined += line;
    }
    // Joined again, the lines must give the exact address, so wrapping may neither lose a
    // character nor add a hyphen.
    EXPECT_EQ(joined, email);
}
