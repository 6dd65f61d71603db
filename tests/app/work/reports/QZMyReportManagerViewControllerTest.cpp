/*
 * Exercises the report manager: the request it sends for a mode and date, the texts and row
 * heights it derives, reminders to people who have not submitted, and the list view of both
 * groups. The fixture's statistics route returns whatever reply is current when a request arrives,
 * so a test swaps the reply and then makes the screen ask again. openManager waits until a first
 * result has been applied, successful or not. Expected dates rest on a fixed time zone and on the
 * test clock. The last test uses the list view on its own, without the manager.
 */
#include "work/reports/QZMyReportManagerViewController.h"

#include <nlohmann/json.hpp>

#include "app/work/FeedFixture.h"
#include "SDK/categories/CalendarAdditions.h"
#include "SDK/customViews/QRBProfileIconCollectionView.h"
#include "SDK/customViews/QRBUserIconCollectionViewDelegator.h"
#include "SDK/customViews/CopyableLabel/WQCopyableLabel.h"
#include "baseViewController/QZGetTextViewController.h"
#include "contacts/Contact.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "work/reports/QRBMoreProfileTableViewController.h"
#include "work/reports/QZReceiveReportTableViewCell.h"
#include "work/reports/QZReport.h"
#include "work/reports/QZReportSubordinatesListView.h"

using testsupport::FakeRestGate;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

Json person(const std::string& id)
{
    return { { "id", id }, { "fullname", "同事" + id }, { "type", "0" } };
}

// The two groups differ in shape: a submitted person is wrapped in userIdInfo beside a "delayed"
// flag, a missing one is listed directly. The totals follow from the list sizes, so counts and
// people agree.
Json statistics(const std::vector<std::string>& committed, const std::vector<std::string>& uncommitted,
    Json reports = Json::array())
{
    Json done = Json::array();
    for (const auto& id : committed)
        done.push_back({ { "userIdInfo", person(id) }, { "delayed", id == "late" ? "1" : "0" } });
    Json missing = Json::array();
    for (const auto& id : uncommitted)
        missing.push_back(person(id));
    return { { "committedUsers", done }, { "uncommittedUsersInfo", missing },
        { "reportList", { { "items", reports } } }, { "committed", committed.size() },
        { "uncommitted", uncommitted.size() } };
}

// The creation time is a string of milliseconds, and the author is the same person in each report.
Json report(const std::string& id, const std::string& content = "今天的工作")
{
    return { { "id", id }, { "title", "日报" }, { "content", content }, { "type", "1" },
        { "createdAt", "1772442000000" }, { "createdByIdInfo", person("u2") } };
}

} // namespace

class QZMyReportManagerViewControllerTest : public FeedFixture {
protected:
    void SetUp() override
    {
        FeedFixture::SetUp();
        // Day and week texts depend on the zone. Fixing it keeps the expected strings the same on
        // machines set to another one.
        platform::TimeZone::setDefault("Asia/Shanghai");
        QZGetTextViewController::resetForTesting();
        // Returns a copy made under the lock, so replacing the reply later does not alter one
        // already given out.
        service.on("GET", "/api/reports/statistics", [this](const FakeRestRequest&) {
            std::lock_guard lock(mutex);
            return reply;
        });
        setReply(ok(statistics({ "u3" }, { "u4", "u5" })));
    }
    void TearDown() override
    {
        // The default zone is shared by the process and must not reach other tests.
        platform::TimeZone::resetDefault();
        FeedFixture::TearDown();
    }
    void setReply(FakeRestReply next)
    {
        std::lock_guard lock(mutex);
        reply = std::move(next);
    }
    std::size_t statisticsRequests() const { return requestsTo("GET", "/api/reports/statistics").size(); }
    // Shown, its first reply applied.
    std::shared_ptr<QZMyReportManagerViewController> openManager(int mode = 0)
    {
        auto screen = std::make_shared<QZMyReportManagerViewController>();
        // Set before the push, so the first request already asks for this mode.
        screen->setDisplayMode(mode);
        navigation->pushViewController(screen, false);
        driver->settle();
        // The reports have no value until a reply is applied. A failure sets them to an empty
        // list, so this wait ends for failures too.
        EXPECT_TRUE(runUntil([&] { return screen->reports().has_value(); }));
        return screen;
    }

    std::mutex mutex;
    FakeRestReply reply;
};

TEST_F(QZMyReportManagerViewControllerTest, AsksForTheDayWithNumbersAndShowsToday)
{
    auto screen = openManager();
    EXPECT_EQ(screen->title(), "汇报管理");
    ASSERT_EQ(statisticsRequests(), 1u);
    const auto request = requestsTo("GET", "/api/reports/statistics").back();
    // The type sent is one above the display mode: mode 0 asks for "1", and mode 2 for "3" in a
    // later test.
    EXPECT_EQ(request.queryValue("type"), "1");
    // The clock counts seconds and the server takes milliseconds, so whole seconds are multiplied
    // by 1000.
    EXPECT_EQ(request.queryValue("reportDate"), std::to_string(std::int64_t(clock.now()) * 1000));
    EXPECT_EQ(request.queryValue("offset"), "0");
    EXPECT_EQ(request.queryValue("limit"), "2147483646");
    EXPECT_EQ(screen->dateLabel()->text(), "2026年3月2日 星期一");
    // The reply names u4 and u5 as missing, and somebody missing is what keeps the remind button
    // visible.
    EXPECT_EQ(screen->unreportedSubordinates().size(), 2u);
    EXPECT_FALSE(screen->remindAllButton()->isHidden());
}

TEST_F(QZMyReportManagerViewControllerTest, DateBarTextPerMode)
{
    const auto& calendar = Calendar::defaultCalendar();
    const double sunday = calendar.dateFromComponents(2026, 3, 8, 20);
    const double newYear = calendar.dateFromComponents(2026, 1, 1, 9);
    // Weeks run from Monday to Sunday. Sunday 8 March closes the week begun on 2 March, and
    // Thursday 1 January 2026 falls in the week from 29 December 2025, across the year's end. A
    // mode outside 0 to 2 gives an empty text.
    struct Case {
        int mode;
        double date;
        const char* text;
    } cases[] = {
        { 0, sunday, "2026年3月8日 星期日" },
        { 1, sunday, "2026年3月2日 - 2026年3月8日" },
        { 1, newYear, "2025年12月29日 - 2026年1月4日" },
        { 2, sunday, "2026年3月" },
        { 7, sunday, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QZMyReportManagerViewController::dateBarText(c.mode, c.date), c.text) << c.mode;
}

TEST_F(QZMyReportManagerViewControllerTest, ModeSwitchGoesBackToNowAndDatesCloserThanATenthAreIgnored)
{
    auto screen = openManager(2);
    const auto& calendar = Calendar::defaultCalendar();
    const double january = calendar.dateFromComponents(2026, 1, 1);
    screen->didSelectDate(january);
    ASSERT_TRUE(runUntil([&] { return statisticsRequests() == 2; }));
    EXPECT_EQ(requestsTo("GET", "/api/reports/statistics").back().queryValue("reportDate"),
        std::to_string(std::int64_t(january) * 1000));
    EXPECT_EQ(requestsTo("GET", "/api/reports/statistics").back().queryValue("type"), "3");

    // 0.09 s to either side counts as the same date, so neither call may load again.
    screen->didSelectDate(january + 0.09);
    screen->didSelectDate(january - 0.09);
    // Gives an unwanted request the chance to show up before the count is checked.
    driver->settle();
    EXPECT_EQ(statisticsRequests(), 2u) << "within 0.1 s of the shown date";

    screen->didTapDisplayMode(2);
    EXPECT_EQ(statisticsRequests(), 2u) << "the mode shown already";
    screen->didTapDisplayMode(0);
    ASSERT_TRUE(runUntil([&] { return statisticsRequests() == 3; }));
    // Switching the mode drops the chosen January date and returns to the present; choosing the
    // current mode again leaves everything alone.
    EXPECT_DOUBLE_EQ(screen->selectedDate(), clock.now());
    EXPECT_EQ(screen->dateLabel()->text(), "2026年3月2日 星期一");
}

TEST_F(QZMyReportManagerViewControllerTest, OnlyTheLatestReplyIsShown)
{
    auto screen = openManager();
    auto gate = FakeRestGate::create();
    // Stands for a slow answer with three people missing; it is held until a newer one has been
    // shown.
    setReply(FakeRestReply::heldBy(gate, ok(statistics({}, { "slow1", "slow2", "slow3" }))));
    const double yesterday = clock.now() - 86400;
    screen->didSelectDate(yesterday);
    // The slow request must have reached the service before the reply is swapped, or it would
    // receive the quick one.
    ASSERT_TRUE(runUntil([&] { return statisticsRequests() == 2; }));
    setReply(ok(statistics({ "u3" }, {})));
    screen->didSelectDate(yesterday - 86400);
    ASSERT_TRUE(runUntil([&] { return statisticsRequests() == 3 && screen->unreportedSubordinates().empty(); }));
    EXPECT_EQ(screen->reportedSubordinates().size(), 1u);
    EXPECT_TRUE(screen->remindAllButton()->isHidden()) << "everybody submitted";
    gate->release();
    // The slow reply for the day already left arrives and changes nothing.
    ASSERT_TRUE(runUntil([&] { return !screen->isLoading(); }));
    driver->settle();
    // The newest answer had nobody missing. Had the late reply been applied, three people would be
    // listed here.
    EXPECT_TRUE(screen->unreportedSubordinates().empty());
}

TEST_F(QZMyReportManagerViewControllerTest, FailuresShowTheirMessageExceptNoSubordinates)
{
    // Having no subordinates is an ordinary state, so status 400034 shows no message; another
    // failure shows the server's text.
    struct Case {
        const char* status;
        const char* message;
        std::string shown;
    } cases[] = {
        { "400034", "没有下属", "" },
        { "500", "服务器出错", "服务器出错" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        setReply(failure(c.status, c.message));
        auto screen = openManager();
        EXPECT_EQ(boxText(), c.shown);
        EXPECT_TRUE(screen->reports()->empty());
        EXPECT_TRUE(screen->remindAllButton()->isHidden());
        auto& table = *screen->tableView();
        // Section 1 keeps one row as a placeholder even though the report list is empty.
        EXPECT_EQ(screen->numberOfRows(table, 1), 1) << "the empty-report row";
        EXPECT_EQ(screen->subordinatesListView()->contentHeight(), QZReportSubordinatesListView::kEmptyHeight);
        // Boxes outlive the screen, so a message left here could be read by a later check.
        AlertBox::removeBoxes();
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(QZMyReportManagerViewControllerTest, RemindingSendsEveryIdInOrder)
{
    // The ids are deliberately out of order: a sorted or regrouped list would not match the
    // request below.
    setReply(ok(statistics({ "u3" }, { "u6", "u4", "u5" })));
    service.on("POST", "/api/assistant/remind/batch", ok(Json::object()));
    auto screen = openManager();
    screen->didPressRemindAllButton();
    driver->settle();
    auto editor = std::dynamic_pointer_cast<QZGetTextViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    // The prepared message is built from the date bar's text and the name of the daily report.
    EXPECT_EQ(editor->myText(), "你2026年3月2日 星期一的日报没有提交，请按时提交。");
    editor->save();
    ASSERT_TRUE(runUntil([&] { return !requestsTo("POST", "/api/assistant/remind/batch").empty(); }));
    const Json body = requestsTo("POST", "/api/assistant/remind/batch").back().json().value_or(Json());
    EXPECT_EQ(body["targetIds"], Json::array({ "u6", "u4", "u5" }));
    EXPECT_EQ(body["messageContent"], editor->myText());
    ASSERT_TRUE(runUntil([&] { return boxText() == "提醒成功"; }));
    driver->settle();
    // After a successful reminder the editor leaves by itself and the manager is on top again.
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(QZMyReportManagerViewControllerTest, ReportRowsShowAHundredCharactersAndTheClipOnlyWithFiles)
{
    std::string longText;
    // 101 characters, one more than a row shows, so the cut is visible. Each takes three bytes in
    // UTF-8, which is why 100 characters are the first 300 bytes further down.
    for (int i = 0; i < 101; ++i)
        longText += "字";
    Json withFile = report("r2");
    withFile["newAttachments"] = Json::array({ { { "id", "f1" }, { "name", "a.pdf" }, { "url", "http://x/a.pdf" } } });
    setReply(ok(statistics({ "u3" }, {}, Json::array({ report("r1", longText), withFile }))));
    auto screen = openManager();
    ASSERT_EQ(screen->reports()->size(), 2u);
    auto& table = *screen->tableView();
    // The index path is section 1, row 0; section 0 holds the summary.
    auto first = std::dynamic_pointer_cast<QZReceiveReportTableViewCell>(screen->cellForRow(table, { 1, 0 }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contentLabel->text(), longText.substr(0, 300));
    EXPECT_TRUE(first->attachmentIcon->isHidden());
    auto second = std::dynamic_pointer_cast<QZReceiveReportTableViewCell>(screen->cellForRow(table, { 1, 1 }));
    ASSERT_TRUE(second);
    ASSERT_EQ(second->report()->files().size(), 1u);
    EXPECT_FALSE(second->attachmentIcon->isHidden());
    // The reused row of a report without files hides the clip again.
    auto reused = std::dynamic_pointer_cast<QZReceiveReportTableViewCell>(screen->cellForRow(table, { 1, 0 }));
    reused->setReport(std::make_shared<QZReport>(report("r3")));
    // This cell showed the clip for its file. Given a report without files it must hide the icon
    // again, or a reused row would show it wrongly.
    second->setReport(std::make_shared<QZReport>(report("r3")));
    EXPECT_TRUE(second->attachmentIcon->isHidden());
    EXPECT_EQ(*screen->heightForRow(table, { 1, 0 }), 112);
}

TEST_F(QZMyReportManagerViewControllerTest, SummaryRowFollowsThePickerAndTheFoldedList)
{
    auto screen = openManager();
    auto& table = *screen->tableView();
    auto list = screen->subordinatesListView();
    // Measured with the picker closed and the list open; the heights below are compared with this
    // one.
    const double open = *screen->heightForRow(table, { 0, 0 });
    EXPECT_DOUBLE_EQ(open, QZMyReportManagerViewController::kModeBarHeight + QZMyReportManagerViewController::kDateBarHeight
            + QZMyReportManagerViewController::kListBarHeight + list->contentHeight());
    screen->didTapDateContainer();
    // Opening the picker adds its height and changes nothing else in the row.
    EXPECT_DOUBLE_EQ(*screen->heightForRow(table, { 0, 0 }), open + QZMyReportManagerViewController::kPickerHeight);
    screen->didPressCollapseButton();
    EXPECT_TRUE(screen->hideSubordinatesListView());
    EXPECT_EQ(screen->collapseButton()->title(), "展开");
    // Folding takes away just the list's own height; the picker is still open and still counted.
    EXPECT_DOUBLE_EQ(*screen->heightForRow(table, { 0, 0 }),
        open + QZMyReportManagerViewController::kPickerHeight - list->contentHeight());
}

// The view is tested alone; the shared set-up supplies the navigation stack that openMoreList
// pushes onto.
class QZReportSubordinatesListViewTest : public FeedFixture { };

TEST_F(QZReportSubordinatesListViewTest, HeightAndHeadingsFollowTheLists)
{
    auto list = std::make_shared<QZReportSubordinatesListView>(platform::Rect(0, 0, 375, 0));
    auto people = [](const char* prefix, int count) {
        Contact::List found;
        for (int i = 0; i < count; ++i)
            found.push_back(Contact::fromDict(person(prefix + std::to_string(i))));
        return found;
    };
    // Nobody set up: the hint.
    list->setReportedSubordinates({}, {}, {});
    // With both groups empty, the view takes a fixed height that leaves room for the hint.
    EXPECT_EQ(list->contentHeight(), 200);
    EXPECT_TRUE(list->emptyLabel() && list->emptyLabel()->superviewPtr() == list.get());

    // Everybody submitted: the submitted heading at the top.
    list->setreportedCount(3, 0, 1);
    // The arguments are submitted, missing and late. The headings show these totals, which are
    // passed separately from the people.
    auto done = people("d", 3);
    list->setReportedSubordinates(done, {}, { done[1] });
    list->layoutIfNeeded();
    EXPECT_EQ(list->reportHeading()->text(), "已提交  3");
    EXPECT_EQ(list->reportHeading()->frame().origin.y, 14);
    const double rowHeight = list->reportProfilesView()->delegator()->collectionViewContentHeight();
    EXPECT_GT(rowHeight, 0);
    // 35 points for the heading, then the rows as measured by the collection, then 4 points below.
    EXPECT_DOUBLE_EQ(list->contentHeight(), 35 + rowHeight + 4);
    // The hint label is kept but taken out of the view once there are people.
    EXPECT_FALSE(list->emptyLabel()->superviewPtr());
    // One entry for the one late person, done[1].
    EXPECT_EQ(list->reportProfilesView()->delegator()->metaData().size(), 1u);

    // Thirty missing: two rows, the last place the more icon.
    list->setreportedCount(3, 30, 1);
    list->setReportedSubordinates(done, people("m", 30), { done[1] });
    auto missing = list->unreportProfilesView()->delegator();
    const int perRow = missing->countOfItemPerRow();
    ASSERT_GT(perRow, 0);
    EXPECT_EQ(missing->addIconMode(), QRBUserIconCollectionViewDelegator::kAddIconAfter);
    // Two rows hold 2 × perRow places, and the last goes to the icon. With seven in a row, 13
    // people and the icon fill them, while the heading still says 30.
    EXPECT_EQ(int(missing->users().size()), 2 * perRow - 1);
    EXPECT_EQ(list->unreportHeading()->text(), "未提交  30");

    // Two taps within 0.5 s open one list.
    list->openMoreList(false);
    // 0.3 s lies inside the 0.5 s window, so the second call must be ignored.
    clock.advance(0.3);
    list->openMoreList(false);
    driver->settle();
    auto more = std::dynamic_pointer_cast<QRBMoreProfileTableViewController>(navigation->topViewController());
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title(), "未提交(30)");
    // The root and a single list; a second push would make three.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}
