/*
 * Tests the list of a user's own field-work records, its row cell and the ways a record leaves the
 * list, on a signed-in store and a fake service. SetUp answers by the requested type, waits for
 * the first three rows and closes the feature card, so the fixture's tests start from a plain list
 * of type "0". The service handler runs on other threads and notes the types under a lock, and the
 * tests read them as copies. Deletions enter through deleteCell, onRecordDeleted or the opened
 * detail's callback, and ids() shows what is left. The cell tests need no fixture and feed records
 * straight to a cell.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>

#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "app/FakeServer.h"
#include "app/store/SignedInStoreTest.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/FakeRestService.h"
#include "work/attendances/OutDoorDetailVC.h"
#include "work/attendances/QZMyAttendanceViewController.h"
#include "work/attendances/QZReceiveAttendanceTableViewCell.h"

using platform::IndexPath;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// The ids join type and position, counted from 1: type "0" with count 3 gives o0-1, o0-2 and o0-3.
// The tests name these ids and the titles 客户1 to 客户3 directly, so the pattern has to stay.
Json outdoorRecords(const std::string& type, int count)
{
    Json items = Json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back({ { "id", "o" + type + "-" + std::to_string(i) },
                          { "type", type },
                          { "title", "客户" + std::to_string(i) },
                          { "place", "北京市朝阳区阜通东大街" + std::to_string(i) + "号" },
                          { "createdAt", "1772442000000" },
                          { "createdByIdInfo", { { "id", "1002" }, { "fullname", "李娜" } } } });
    return items;
}

class QZMyAttendanceViewControllerTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        ASSERT_TRUE(store.openCommonDB());
        useFakeServer(service);
        // The route is set before the list is created, because the list sends its first request as
        // soon as it is shown.
        service.on("GET", "/api/outdoor/my", [this](const FakeRestRequest& request) {
            const auto type = request.queryValue("type");
            {
                // The inner block holds the lock just for the write, so the reply is built without
                // it.
                std::lock_guard lock(typesLock);
                types.push_back(type);
            }
            // Type "0" gets three rows, "1" gets two and the others one, so the row count shows
            // whether a filter's own reply has arrived.
            const int count = type == "0" ? 3 : type == "1" ? 2 : 1;
            // Any later offset gets an empty page, which ends the paging after the first.
            // std::stoi throws on text without a number, so the list has to send an offset with
            // each request.
            const Json items = std::stoi(request.queryValue("offset")) == 0 ? outdoorRecords(type, count) : Json::array();
            return FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } });
        });
        list = QZMyAttendanceViewController::create();
        window->setRootViewController(wrapInNavigationController(list));
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::testing::ScreenDriver>(window);
        driver->settle();
        clock.advance(0.2);
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test runs on
        // a half-loaded list.
        ASSERT_TRUE(waitForRows(3));
        // The first visit shows the feature card over the list; it goes
        // with its button, as a user closes it.
        cardAtFirstVisit = driver->findTextContaining("外勤工作轻松记录") != nullptr;
        if (driver->isShown("我知道了")) {
            driver->tap("我知道了");
            driver->settle();
        }
    }
    bool cardAtFirstVisit = false;
    void TearDown() override
    {
        // The registry outlives the test, and the factories set below capture local variables of
        // the test by reference. Clearing the entry keeps a later test from calling into a dead
        // frame.
        ScreenFactoryRegistry::registerFactory<std::string>(QZMyAttendanceViewController::kDetailScreen, nullptr);
        list.reset();
        window.reset();
        SignedInStoreTest::TearDown();
    }
    // Wants the exact number of rows with loading finished, so rows of the filter before, still on
    // screen during a load, do not end the wait. It looks at the first list alone.
    bool waitForRows(int rows)
    {
        return runUntil([&] {
            driver->settle();
            return !list->isLoading(0) && static_cast<int>(list->activities(0).size()) == rows;
        });
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> result;
        for (const auto& item : list->activities(0))
            result.push_back(item.value("id", ""));
        return result;
    }

    // The types the service was asked for, written on its threads. Declared
    // before the service, so they outlive a request still served at the end.
    std::vector<std::string> sentTypes()
    {
        std::lock_guard lock(typesLock);
        return types;
    }
    void forgetSentTypes()
    {
        std::lock_guard lock(typesLock);
        types.clear();
    }
    std::mutex typesLock;
    std::vector<std::string> types;
    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    std::shared_ptr<QZMyAttendanceViewController> list;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::unique_ptr<platform::testing::ScreenDriver> driver;
};

} // namespace

TEST_F(QZMyAttendanceViewControllerTest, EachFilterSendsItsOwnType)
{
    EXPECT_EQ(list->title(), "我的外勤");
    EXPECT_EQ(sentTypes().front(), "0");
    struct Case {
        const char* name;
        const char* type;
        int place;
        int rows;
    };
    // The type sent and the place in the menu are two different numbers: 抄送我的 sends "4" but sits
    // at place 3, and type() returns the place. 全部外勤 comes last because the list starts on it, and
    // only from another filter does choosing it change anything.
    const Case cases[] = {
        { "我发出的", "1", 1, 2 },
        { "我接收的", "2", 2, 1 },
        { "抄送我的", "4", 3, 1 },
        { "全部外勤", "0", 0, 3 },
    };
    for (const auto& c : cases) {
        // Drops what SetUp and the earlier cases sent, so the type found below belongs to this
        // tap.
        forgetSentTypes();
        list->onTapButton(c.name);
        // The clock stands still by itself, so a reload held back by the refresh delay would not
        // start without this step.
        clock.advance(TwoCardTableViewController::kPullToRefreshDelay);
        ASSERT_TRUE(waitForRows(c.rows)) << c.name;
        const auto sent = sentTypes();
        ASSERT_FALSE(sent.empty()) << c.name;
        EXPECT_EQ(sent.back(), c.type) << c.name;
        EXPECT_EQ(list->type(), c.place) << c.name;
    }
}

TEST_F(QZMyAttendanceViewControllerTest, RowsAre104PointsAndShowTheRecord)
{
    auto table = list->firstTableView();
    EXPECT_EQ(table->rectForRow(IndexPath { 0, 0 }).size.height, 104);
    auto cell = std::dynamic_pointer_cast<QZReceiveAttendanceTableViewCell>(table->cellForRow(IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->customerNameLabel->text(), "客户1");
    EXPECT_EQ(cell->placeLabel->text(), "北京市朝阳区阜通东大街1号");
    EXPECT_EQ(cell->fromUserNameLabel->text(), "李娜");
    EXPECT_FALSE(cell->timeLabel->text().empty());

    // One list right under the search bar: no cards of "进行中" and "已结束".
    for (const char* header : { "进行中", "已结束" }) {
        auto shown = driver->findText(header);
        EXPECT_FALSE(shown && driver->isVisible(*shown)) << header;
    }
    // The table fills its card from the top, and the card ends at the bottom of the screen's view,
    // which leaves no room for a second card below it.
    EXPECT_EQ(table->frame().y(), 0);
    EXPECT_EQ(table->frame().height(), list->firstCardView()->bounds().height());
    EXPECT_EQ(list->firstCardView()->frame().y() + list->firstCardView()->frame().height(),
              list->view()->bounds().height());
    for (const auto& subview : list->firstCardView()->subviews())
        EXPECT_TRUE(subview == table || subview->isHidden());
}

TEST(QZReceiveAttendanceTableViewCellTest, ARecordShownAgainShowsWhatChangedInIt)
{
    const Json shown = outdoorRecords("0", 1)[0];
    using Cell = QZReceiveAttendanceTableViewCell;
    struct Case {
        const char* key;
        Json value;
        std::function<std::string(const Cell&)> label;
        const char* expected;
    };
    // Each case changes a single key and keeps the record's id, so a cell that compared ids alone
    // would go on showing the old text.
    const Case cases[] = {
        { "title", "客户1（已改名）", [](const Cell& c) { return c.customerNameLabel->text(); }, "客户1（已改名）" },
        { "place", "北京市海淀区中关村大街1号", [](const Cell& c) { return c.placeLabel->text(); }, "北京市海淀区中关村大街1号" },
        { "createdByIdInfo", { { "id", "1003" }, { "fullname", "张伟" } }, [](const Cell& c) { return c.fromUserNameLabel->text(); }, "张伟" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto cell = std::make_shared<Cell>();
        cell->setAttendance(std::make_shared<QZAttendance>(shown));
        Json changed = shown;
        changed[c.key] = c.value;
        cell->setAttendance(std::make_shared<QZAttendance>(changed));
        EXPECT_EQ(c.label(*cell), c.expected);
    }
    // The same record unchanged leaves the row as it is.
    auto cell = std::make_shared<Cell>();
    auto first = std::make_shared<QZAttendance>(shown);
    cell->setAttendance(first);
    cell->setAttendance(std::make_shared<QZAttendance>(shown));
    // Compares pointers: the second record has equal content but is another object, and the cell
    // has to keep the first one.
    EXPECT_EQ(cell->attendance(), first);
}

TEST(QZReceiveAttendanceTableViewCellTest, ARecordWithoutATitleShowsItsPlaceUnderTheAuthor)
{
    using Cell = QZReceiveAttendanceTableViewCell;
    const Json titled = outdoorRecords("0", 1)[0];
    Json untitled = titled;
    untitled["title"] = "";
    auto cell = std::make_shared<Cell>();
    cell->setFrame({ 0, 0, 375, Cell::kRowHeight });
    // Without a title the place moves up by 24 points, from 64 to 40. The untitled record comes a
    // second time to prove that a reused cell moves its label back.
    for (const auto& [record, placeTop] : { std::pair { untitled, 40.0 }, std::pair { titled, 64.0 }, std::pair { untitled, 40.0 } }) {
        cell->setAttendance(std::make_shared<QZAttendance>(record));
        cell->layoutIfNeeded();
        const bool hasTitle = !record.value("title", "").empty();
        EXPECT_EQ(cell->customerNameLabel->isHidden(), !hasTitle);
        EXPECT_EQ(cell->placeLabel->frame().y(), placeTop) << "no empty line above the place";
        // The place may overlap the bottom of the author's label by less than one point.
        EXPECT_GT(cell->placeLabel->frame().y(), cell->fromUserNameLabel->frame().maxY() - 1);
    }
}

TEST_F(QZMyAttendanceViewControllerTest, ARowOutsideTheListDeletesNothing)
{
    // The valid rows are 0 to 2, so 3 is the first one past the end. Row 1 below is valid and
    // takes o0-2 with it, and the table's row count has to follow.
    for (int row : { -1, 3, 40 })
        list->deleteCell(IndexPath { 0, row });
    EXPECT_EQ(ids(), (std::vector<std::string> { "o0-1", "o0-2", "o0-3" }));
    list->deleteCell(IndexPath { 0, 1 });
    EXPECT_EQ(ids(), (std::vector<std::string> { "o0-1", "o0-3" }));
    EXPECT_EQ(list->firstTableView()->numberOfRows(0), 2);
}

TEST_F(QZMyAttendanceViewControllerTest, ARecordDeletedInItsDetailLeavesTheListAndItsStoredCopyOnce)
{
    std::vector<std::string> opened;
    ScreenFactoryRegistry::registerFactory<std::string>(QZMyAttendanceViewController::kDetailScreen,
        [&](const std::string& id) {
            opened.push_back(id);
            return std::make_shared<platform::ViewController>();
        });
    ASSERT_TRUE(driver->tap("客户2"));
    EXPECT_EQ(opened, std::vector<std::string> { "o0-2" });
    // The stored copy is found by the list's name and the filter dumped as text, here
    // {"type":"0"}, so the text has to match what the list stored.
    ASSERT_FALSE(store.queryMyListItems("outdoor/my", Json { { "type", "0" } }.dump(), 0, 100).empty());

    // The detail reports the deletion twice (a repeated notice): one row goes.
    list->onRecordDeleted("o0-2");
    list->onRecordDeleted("o0-2");
    // The stored rows of this filter are gone at once, and not just the deleted one, while the row
    // on screen waits for the delay.
    EXPECT_TRUE(store.queryMyListItems("outdoor/my", Json { { "type", "0" } }.dump(), 0, 100).empty());
    EXPECT_EQ(ids().size(), 3u) << "the row stays for a moment";
    // The extra 0.01 takes the clock past the delay, so the result does not hang on an exact
    // comparison of doubles.
    clock.advance(QZMyAttendanceViewController::kDeleteDelay + 0.01);
    EXPECT_EQ(ids(), (std::vector<std::string> { "o0-1", "o0-3" }));
    EXPECT_EQ(list->deleteObjectId, "o0-2");

    // Deleting the last ones leaves the empty list.
    list->onRecordDeleted("o0-1");
    list->onRecordDeleted("o0-3");
    clock.advance(QZMyAttendanceViewController::kDeleteDelay + 0.01);
    EXPECT_TRUE(ids().empty());
    // The empty list still has a row to draw: the table asks for row 0 and gets the empty cell.
    EXPECT_TRUE(list->shouldShowEmptyCellInTableView(*list->firstTableView()));
    // The empty row shows the field-work list's own picture above its text.
    auto shown = list->cellForRow(*list->firstTableView(), IndexPath { 0, 0 });
    ASSERT_EQ(shown, list->emptyCell());
    ASSERT_TRUE(list->blankPageImage() && list->blankPageImage()->image());
    EXPECT_EQ(list->blankPageImage()->superview().get(), shown->contentView().get());
}

TEST_F(QZMyAttendanceViewControllerTest, TheDetailOpenedFromARowReportsItsDeletionToTheList)
{
    std::shared_ptr<OutDoorDetailVC> opened;
    ScreenFactoryRegistry::registerFactory<std::string>(QZMyAttendanceViewController::kDetailScreen,
        [&](const std::string& id) {
            // The factory builds a real detail but sets no callback on it. That onDelete is set
            // after the tap shows that the list and the detail were joined while it was opened.
            opened = OutDoorDetailVC::create(id);
            return opened;
        });
    ASSERT_TRUE(driver->tap("客户2"));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->onDelete);
    // What the detail does once the service has deleted the record.
    opened->onDelete("o0-2");
    clock.advance(QZMyAttendanceViewController::kDeleteDelay + 0.01);
    EXPECT_EQ(ids(), (std::vector<std::string> { "o0-1", "o0-3" }));
}

TEST_F(QZMyAttendanceViewControllerTest, TheFeatureCardShowsOnceOnTheFirstVisit)
{
    EXPECT_TRUE(cardAtFirstVisit);
    EXPECT_FALSE(driver->isShown("我知道了"));
    // A second list object in the same signed-in session: that the card was seen has to be
    // remembered outside the list that showed it.
    auto again = QZMyAttendanceViewController::create();
    list->navigationController()->pushViewController(again, false);
    driver->settle();
    clock.advance(1);
    driver->settle();
    EXPECT_FALSE(driver->isShown("我知道了"));
}
