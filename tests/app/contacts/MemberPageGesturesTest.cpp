// The member page under the finger: the administrator's and the work kinds'
// sheets pop up where it touched, the header folds away before a table
// scrolls, and pulling the work list down reloads its first page.
#include "contacts/QZContactDetails1ViewController.h"

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/contacts/MemberScreensFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverActionSheet.h"
#include "platform/ui/ScrollView.h"

#include <nlohmann/json.hpp>

using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

class MemberPageGesturesTest : public MemberScreensFixture {
protected:
    // Name and number are fixed, so merging the same id again changes only its status and roles.
    // The wait is needed because merging finishes later; a page opened earlier could still see the
    // old status.
    void mergeMember(const std::string& id, const std::string& status, Json roles = { "4" })
    {
        doc.mergeContacts(Json::array({ { { "id", id }, { "type", "1" }, { "status", status }, { "fullname", "周八" },
                                            { "mobile", "13800000006" }, { "roles", roles } } }),
            false);
        doc.waitForMerges();
    }
    // Goes through the app's own profile opening and takes whatever page ends on top, so callers
    // check the result before using it.
    std::shared_ptr<QZContactDetails1ViewController> openPage(const std::string& userId)
    {
        openProfileForId(userId);
        driver->settle();
        return top<QZContactDetails1ViewController>();
    }
    static std::vector<std::string> entryTitles(const platform::PopoverActionSheet& sheet)
    {
        std::vector<std::string> titles;
        for (const auto& entry : sheet.entries())
            titles.push_back(entry.title);
        return titles;
    }
    // Converting to a null target gives window coordinates, which is what the driver's taps and
    // drags are given. A frame at x 100 with width 40 gives 120.
    platform::Point centreInWindow(const platform::View& view) const
    {
        const auto frame = view.convertRect(view.bounds(), nullptr);
        return { frame.x() + frame.width() / 2, frame.y() + frame.height() / 2 };
    }
};

} // namespace

TEST_F(MemberPageGesturesTest, AdministratorSheetPopsUpAtTheTouchWithTheMembersActions)
{
    struct Case {
        const char* name;
        const char* status;
        std::vector<std::string> titles;
        // The status sent is the opposite of the member's own: "1" sends "2" and "2" sends "1". A
        // member with "0" has no such entry, hence the null.
        const char* sentStatus;
    } cases[] = {
        { "active member", "1", { "设为管理员", "停用该账号", "删除该账号" }, "2" },
        { "blocked member", "2", { "设为管理员", "启用该账号", "删除该账号" }, "1" },
        { "member not yet activated", "0", { "设为管理员", "删除该账号" }, nullptr },
    };
    // The sheet depends on who is looking, so the signed-in user's role and root value are set up
    // before a page is opened.
    mergeMember("u1", "1", { "1" });
    QZUser::currentUser().setRoot(std::optional<std::string>("1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mergeMember("u6", c.status);
        auto page = openPage("u6");
        ASSERT_TRUE(page);
        const platform::Point touch { 260, 90 };
        page->showActionSheet(touch);
        auto sheet = platform::PopoverActionSheet::visibleSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet, page->roleActionSheet());
        EXPECT_EQ(entryTitles(*sheet), c.titles);
        EXPECT_EQ(sheet->shownAt().x, touch.x);
        EXPECT_EQ(sheet->shownAt().y, touch.y);
        EXPECT_EQ(sheet->sheetView()->frame().width(), 150);
        if (c.sentStatus) {
            // Requests pile up over the rounds: the second one starts with the first one's request
            // already recorded, so only growth beyond this count proves a new one.
            const auto before = requestsTo("POST", "contacts/status").size();
            // Index 1 is the enable or disable entry only where a status is expected. For the
            // member with "0" the same index is the delete entry, so that case must not come here.
            ASSERT_TRUE(driver->tap(c.titles[1]));
            EXPECT_FALSE(platform::PopoverActionSheet::visibleSheet()) << "the sheet goes before the action";
            EXPECT_FALSE(page->roleActionSheet());
            ASSERT_TRUE(waitForRequests("POST", "contacts/status", before + 1));
            EXPECT_EQ(requestsTo("POST", "contacts/status").back().json()->at("data")[0]["status"], c.sentStatus);
        } else {
            // Closed by hand, since no entry was tapped and an open sheet would still be visible
            // afterwards.
            sheet->dismiss();
        }
        navigation->popToRootViewController(false);
        driver->settle();
    }
    // The current user is shared, so a root value left behind would carry over into tests that run
    // later.
    QZUser::currentUser().setRoot(std::nullopt);
}

TEST_F(MemberPageGesturesTest, WorkFilterPopsUpAtTheFilterAndSwitchesTheKind)
{
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // The filter belongs to the work tab, so that tab is selected before the filter is looked up.
    page->didTouchSwithButton(QZContactDetails1ViewController::kWorkTabTag);
    driver->settle();
    auto filter = driver->findId("QZContactDetails1ViewController.filter");
    ASSERT_TRUE(filter);
    const auto at = centreInWindow(*filter);
    ASSERT_TRUE(driver->tapAt(at));
    auto sheet = platform::PopoverActionSheet::visibleSheet();
    ASSERT_TRUE(sheet) << "the filter's sheet";
    EXPECT_EQ(entryTitles(*sheet), (std::vector<std::string> { "全部", "外勤", "汇报", "任务", "分享", "公告" }));
    // The point comes from a real tap, unlike the administrator's sheet above, where it is passed
    // in directly; hence a tolerance of 1.
    EXPECT_NEAR(sheet->shownAt().x, at.x, 1);
    EXPECT_NEAR(sheet->shownAt().y, at.y, 1);
    EXPECT_EQ(sheet->sheetView()->frame().width(), 80);
    EXPECT_LE(sheet->sheetView()->frame().height(), 150);

    const auto before = requestsTo("GET", "activities/u6").size();
    ASSERT_TRUE(driver->tap("任务"));
    EXPECT_FALSE(platform::PopoverActionSheet::visibleSheet());
    // The kind's number is kept on the page and sent as text in the query, so 103 here has to
    // match "103" below.
    EXPECT_EQ(page->workType(), 103);
    EXPECT_EQ(page->workItemsTypeLabel()->text(), "任务");
    ASSERT_TRUE(waitForRequests("GET", "activities/u6", before + 1));
    EXPECT_EQ(requestsTo("GET", "activities/u6").back().queryValue("type"), "103");
}

TEST_F(MemberPageGesturesTest, HeaderFoldsAwayBeforeATableScrollsAndComesBack)
{
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    auto table = page->personalInfoTableView();
    // Taken while the header is fully shown; later positions of the pages are measured from it.
    const double pagesTop = page->scrollView()->frame().y();
    EXPECT_EQ(page->headerViewVerticalConstraint(), page->maximumPanOffset());
    // Folding runs from the maximum down to this negative minimum. Without room between them, the
    // drags below would prove nothing.
    ASSERT_LT(page->minimumPanOffset(), 0);

    // Up: the header goes first, as far as the tab bar; the table stays.
    const auto start = centreInWindow(*table);
    driver->drag(start, { start.x, start.y - 60 });
    driver->settle();
    EXPECT_EQ(page->headerViewVerticalConstraint(), -60);
    // Starting from -60, another 300 up would reach -360, but the offset stops at the minimum. The
    // rest of this drag must not move the table either, so its offset stays 0.
    driver->drag(start, { start.x, start.y - 300 });
    driver->settle();
    EXPECT_EQ(page->headerViewVerticalConstraint(), page->minimumPanOffset()) << "never past the tab bar";
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(page->scrollView()->frame().y(), pagesTop + page->minimumPanOffset()) << "the pages follow the header";
    EXPECT_TRUE(page->canScrollTableViewUp());

    // Down with the table at its top: the header comes back, never below its place.
    driver->drag(start, { start.x, start.y + 400 });
    driver->settle();
    EXPECT_EQ(page->headerViewVerticalConstraint(), page->maximumPanOffset());
    EXPECT_EQ(page->scrollView()->frame().y(), pagesTop);
    EXPECT_TRUE(page->canScrollTableViewDown());
}

TEST_F(MemberPageGesturesTest, PullingTheWorkListDownReloadsItsFirstPage)
{
    service.on("GET", "/api/activities/u6",
        FakeRestReply::json({ { "status", "0" },
            { "data", { { "items", Json::array({ { { "id", "a1" }, { "objectId", "1" }, { "createdAt", 1700000000000LL },
                                                        { "objectType", 101 }, { "title", "周报" }, { "content", "内容" } } }) },
                          { "total", 1 } } } }));
    auto page = openPage("u6");
    ASSERT_TRUE(page);
    // The first load belongs to opening the page, before the work tab is chosen. Waiting for its
    // one item keeps that request out of the growth measured below.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return page->workItemDataForType(0).size() == 1; }));
    page->didTouchSwithButton(QZContactDetails1ViewController::kWorkTabTag);
    driver->settle();
    auto table = page->workItemsTableview();
    const auto before = requestsTo("GET", "activities/u6").size();

    // A short pull does nothing.
    const auto start = centreInWindow(*table);
    driver->drag(start, { start.x, start.y + 30 });
    driver->settle();
    EXPECT_EQ(requestsTo("GET", "activities/u6").size(), before);

    // Far enough: the first page again, the header kept in view meanwhile.
    service.on("GET", "/api/activities/u6", FakeRestReply::never());
    // The reply registered above never comes, so the reload stays open and the inset of 60 it
    // holds at the top can still be read after the request was seen.
    driver->drag(start, { start.x, start.y + 200 });
    ASSERT_TRUE(waitForRequests("GET", "activities/u6", before + 1));
    EXPECT_EQ(requestsTo("GET", "activities/u6").back().queryValue("offset"), "0");
    EXPECT_EQ(table->contentInset().top, 60);
    EXPECT_EQ(table->contentInset().bottom, 52);
}
