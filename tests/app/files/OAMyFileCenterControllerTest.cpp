/*
 * Runs the document list screens, and the cell that shows one record, against a scripted server
 * and a clock that moves only when told to. A fixture signs a user in, opens the local store and
 * puts a window with a navigation controller on screen; each of its tests then sets up the
 * server's answers, pushes a screen and waits until a reply has changed the rows. What is checked
 * afterwards is the screen's records, the queries the server received, the texts on display and
 * what the store kept. Answers have to be registered before the screen is pushed, because showing
 * it already asks for the first page.
 */
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/RefreshTableHeaderView.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "files/OAFileCenterRecordCell.h"
#include "files/FileItems.h"
#include "files/FileSelectListVC.h"
#include "files/FilesActionBarView.h"
#include "files/OAMyFileCenterController.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/LocalCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// 2026-03-02 09:00 UTC, 17:00 in Shanghai.
constexpr double kCentreNow = testsupport::VirtualClock::kDefaultStart;

// Builds one record in the service's JSON shape, used both for replies and for records put
// straight into the store. The time goes out in whole milliseconds and the length as a string; id
// 7 gives carrier "c7" and file "F7".
Json centreItem(std::int64_t id, double createdSeconds, const std::string& name)
{
    return { { "id", id }, { "carrierId", "c" + std::to_string(id) }, { "carrierType", 0 },
        { "createdAt", static_cast<std::int64_t>(createdSeconds * 1000) },
        { "fileMetaDataDTO", { { "id", "F" + std::to_string(id) }, { "name", name }, { "length", "2048" } } } };
}

// The service's documents: ids from `top` down, one hour apart, served in
// pages of the requested count below the "id" cursor.
class DocumentsService {
public:
    // The handler keeps a pointer to this object, so the object has to stay in place for as long
    // as requests to the path can arrive.
    DocumentsService(testsupport::FakeRestService& service, const std::string& path, std::int64_t top)
        : top_(top)
    {
        service.on("GET", path, [this](const FakeRestRequest& request) {
            // The handler reads overlap_ and gate_ under the same lock the setters take, so a test
            // can change them between pages.
            std::lock_guard lock(mutex_);
            const std::int64_t cursor = std::stoll(request.queryValue("id"));
            const std::int64_t count = std::stoll(request.queryValue("count"));
            Json items = Json::array();
            // A negative cursor means the first page. With top 45 and a count of 20, cursor -1
            // gives 45 to 26; cursor 26 with an overlap of 5 starts at 26 - 1 + 5 = 30 and gives
            // 30 to 11. Ids end at 1, so cursor 1 without overlap gives an empty page.
            for (std::int64_t id = cursor < 0 ? top_ : cursor - 1 + overlap_; id >= 1 && std::int64_t(items.size()) < count; --id)
                items.push_back(centreItem(id, kCentreNow - 3600.0 * double(top_ - id + 1), "文档" + std::to_string(id) + ".txt"));
            auto reply = FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items } } } });
            // The gate is looked up while a request is being answered, so holding replies affects
            // only the requests handled after that call.
            return gate_ ? FakeRestReply::heldBy(gate_, std::move(reply)) : reply;
        });
    }
    // The replies wait for the gate: a test looks at the screen before any.
    void holdReplies(std::shared_ptr<testsupport::FakeRestGate> gate)
    {
        std::lock_guard lock(mutex_);
        gate_ = std::move(gate);
    }
    // Pages start this many records before the cursor (a server that repeats).
    void setOverlap(std::int64_t overlap)
    {
        std::lock_guard lock(mutex_);
        overlap_ = overlap;
    }

private:
    // Guards overlap_ and gate_; top_ is set once in the constructor and not changed afterwards.
    std::mutex mutex_;
    std::int64_t top_;
    std::int64_t overlap_ = 0;
    std::shared_ptr<testsupport::FakeRestGate> gate_;
};

// Fixture for the screen tests. The user, the client, the store and the time zone are shared by
// the whole process, so SetUp puts them into a known state and TearDown undoes what the next test
// would otherwise inherit.
class DocumentCentreTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // Records are grouped by local day, so the zone must be fixed for the day boundary to fall
        // at the same place on every machine.
        platform::TimeZone::setDefault("Asia/Shanghai");
        useFakeServer(service);
        QZUser::currentUser().setUserId(std::string("1001"));
        QZUser::currentUser().setOrganizationId(std::string("3003"));
        QZClient::instance().setAccessToken("T1");
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a store that did not open.
        ASSERT_TRUE(store.openCommonDB());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    void TearDown() override
    {
        AlertBox::removeBoxes();
        // The store is one shared instance: records left in it would show up as the stored first
        // page of the next test. They are removed while the database is still open.
        store.removeAllFileRecords();
        store.closeDB();
        platform::TimeZone::resetDefault();
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    // Pushes without animation and lets the screen settle. The screen is handed back so that a
    // test can create and show it in one expression; tests that need settings in place beforehand
    // create it first.
    template<class Screen>
    std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen)
    {
        navigation->pushViewController(screen, false);
        driver.settle();
        return screen;
    }
    std::size_t rowCount(const OAMyFileCenterController& screen) const
    {
        return screen.list().records().size();
    }
    // Compares the whole path, so requests for the chat list do not count as requests for the
    // plain list. The service's order is kept: tests read the first request at index 0 and the
    // latest at the back.
    std::vector<FakeRestRequest> requestsTo(const std::string& path) const
    {
        std::vector<FakeRestRequest> found;
        for (auto& r : service.requests())
            if (r.path == path)
                found.push_back(r);
        return found;
    }
    // Scrolls to the end of the list, which shows the load-more row.
    void scrollToEnd(OAMyFileCenterController& screen)
    {
        auto& table = *screen.tableView;
        // Needs at least one section and a last section that is not empty, otherwise the row index
        // would be -1.
        const int last = table.numberOfSections() - 1;
        driver.scrollTableToRow(table, platform::IndexPath::forRow(table.numberOfRows(last) - 1, last));
        driver.settle();
    }

    // Members are built in this order: the clock stands at kCentreNow before the others exist, and
    // driver is made from window, so it has to follow it.
    testsupport::VirtualClock clock { kCentreNow };
    testsupport::FakeRestService service;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::NavigationController> navigation =
        platform::NavigationController::create(std::make_shared<platform::ViewController>());
    platform::testing::ScreenDriver driver { window };
};

// Follows one list through three pages: 45 to 26, then 30 to 11 with five repeats, then 10 to 1.
// The row count goes 20, 35, 45.
TEST_F(DocumentCentreTest, ShowsTheStoredFirstPageThenPagesOf20ByIdWithoutDuplicates)
{
    // The store holds an older first page; the server has 45 records.
    std::vector<std::shared_ptr<OAFileCenterRecord>> stored;
    // Ids 30 to 11, twenty records. They share ids with the server's pages, so a stored record
    // that survived the first reply would be hard to tell by id alone; the checks on the last id
    // and on the store's size catch it.
    for (std::int64_t id = 30; id > 10; --id)
        stored.push_back(std::make_shared<OAFileCenterRecord>(centreItem(id, kCentreNow - 86400.0 * 3, "旧.txt")));
    store.insertFileRecords(stored);
    DocumentsService documents(service, "/api/documents/list", 45);
    auto screen = std::make_shared<OAMyFileCenterController>();
    show(screen);
    EXPECT_EQ(rowCount(*screen), 20u) << "the stored page shows before any reply";

    // Waits for the first id and not for a row count, since the stored page and the fresh one both
    // have 20 rows.
    ASSERT_TRUE(runUntil([&] { return screen->list().records().front()->Id() == 45; }));
    EXPECT_EQ(rowCount(*screen), 20u);
    EXPECT_EQ(requestsTo("/api/documents/list")[0].queryValue("id"), "-1");
    EXPECT_EQ(requestsTo("/api/documents/list")[0].queryValue("count"), "20");
    EXPECT_TRUE(screen->hasMoreData());
    EXPECT_EQ(store.queryAllFileRecords().size(), 20u) << "the fresh first page replaces the stored one";

    EXPECT_EQ(screen->list().records().back()->Id(), 26) << "the stored records went with the fresh page";

    // The next page repeats 5 records of the first.
    documents.setOverlap(5);
    scrollToEnd(*screen);
    // The page after cursor 26 holds 30 to 11. Records 30 to 26 are already listed, so only 15 of
    // its 20 are added.
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 35; }));
    EXPECT_EQ(requestsTo("/api/documents/list").back().queryValue("id"), "26");
    // A set drops equal ids, so it has as many entries as there are rows only if no id is listed
    // twice.
    std::set<std::int64_t> ids;
    for (const auto& r : screen->list().records())
        ids.insert(r->Id());
    EXPECT_EQ(ids.size(), 35u);

    documents.setOverlap(0);
    scrollToEnd(*screen);
    // The cursor is now 11, so the page holds 10 to 1. Ten records are fewer than the 20 asked
    // for, which is how the screen knows that nothing follows.
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 45; }));
    EXPECT_FALSE(screen->hasMoreData()) << "a page of 5 is the last";
    const auto lastRequests = requestsTo("/api/documents/list").size();
    scrollToEnd(*screen);
    // The condition never holds, so this just lets 0.2 seconds pass in which an unwanted request
    // would turn up.
    runUntil([] { return false; }, 0.2);
    EXPECT_EQ(requestsTo("/api/documents/list").size(), lastRequests);
}

// Three pulls while a reply is outstanding must send a single request. The expected total of 2 is
// the first page plus that one.
TEST_F(DocumentCentreTest, OnePullUpAtATime)
{
    DocumentsService documents(service, "/api/documents/list", 60);
    auto screen = show(std::make_shared<OAMyFileCenterController>());
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 20; }));
    auto gate = testsupport::FakeRestGate::create();
    // From here on the path answers with an empty page that waits for the gate, so the first pull
    // is still under way when the other two come.
    service.on("GET", "/api/documents/list", FakeRestReply::heldBy(gate,
        FakeRestReply::json({ { "status", "0" }, { "data", { { "items", Json::array() } } } })));
    screen->pullUpToRefresh();
    screen->pullUpToRefresh();
    screen->pullUpToRefresh();
    runUntil([] { return false; }, 0.3);
    gate->release();
    // The end of the pull shows that the reply has been handled; only then is the number of
    // requests final.
    ASSERT_TRUE(runUntil([&] { return !screen->list().isPullingUp(); }));
    EXPECT_EQ(requestsTo("/api/documents/list").size(), 2u);
}

TEST_F(DocumentCentreTest, HeadingsMoveOnAtMidnight)
{
    // In Shanghai the first record is from 16:00 today and the second from 17:00 yesterday, so
    // they start out in groups 0 and 1.
    service.on("GET", "/api/documents/list", FakeRestReply::json({ { "status", "0" }, { "data", { { "items",
        Json::array({ centreItem(2, kCentreNow - 3600, "今天的.txt"), centreItem(1, kCentreNow - 86400, "昨天的.txt") }) } } } }));
    auto screen = show(std::make_shared<OAMyFileCenterController>());
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 2; }));
    driver.settle();
    EXPECT_TRUE(driver.isShown("今天"));
    EXPECT_EQ(screen->list().group(0).size(), 1u);

    // Seven hours later it is the next day in Shanghai; the screen comes
    // back from another one.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver.settle();
    // Moves 17:00 to 00:01 of the next day, one minute past midnight. Each record slips one group
    // further: today's to group 1, yesterday's to group 2.
    clock.advance(7 * 3600 + 60);
    navigation->popViewController(false);
    driver.settle();
    EXPECT_TRUE(screen->list().group(0).empty());
    EXPECT_EQ(screen->list().group(1).size(), 1u) << "today's record is yesterday's now";
    EXPECT_EQ(screen->list().group(2).size(), 1u);
    EXPECT_FALSE(driver.isShown("今天"));
}

// Record 99 is in the store beforehand: it must neither appear in the group's list nor be replaced
// by the group's records.
TEST_F(DocumentCentreTest, TheGroupsDocumentsComeFromTheServerOnly)
{
    std::vector<std::shared_ptr<OAFileCenterRecord>> stored { std::make_shared<OAFileCenterRecord>(
        centreItem(99, kCentreNow, "别处.txt")) };
    store.insertFileRecords(stored);
    DocumentsService documents(service, "/api/documents/list/chat", 3);
    auto gate = testsupport::FakeRestGate::create();
    // With the reply held back, the empty list below shows that nothing was taken from the store
    // in the meantime.
    documents.holdReplies(gate);
    auto screen = std::make_shared<ThreadFileVC>();
    screen->setThreadTargetId("G 7/x");
    show(screen);
    EXPECT_EQ(screen->title(), "群文档");
    EXPECT_EQ(rowCount(*screen), 0u);
    gate->release();
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 3; }));
    // The decoded value proves that the id arrives whole; the raw query proves how it was sent,
    // with the space as %20 and the slash as %2F.
    const auto request = requestsTo("/api/documents/list/chat").at(0);
    EXPECT_EQ(request.queryValue("groupChat"), "G 7/x");
    EXPECT_NE(request.query.find("groupChat=G%207%2Fx"), std::string::npos) << request.query;
    EXPECT_FALSE(screen->hasMoreData());
    EXPECT_EQ(store.queryAllFileRecords().size(), 1u) << "the group's documents are not cached";
}

// Picks B.doc and a.doc, then c.doc, which goes over the limit of 2: it is refused with a message
// and the first two picks stay.
TEST_F(DocumentCentreTest, SelectionStopsAtTheMaximumAndHandsRecordsOverByName)
{
    service.on("GET", "/api/documents/list", FakeRestReply::json({ { "status", "0" }, { "data", { { "items",
        Json::array({ centreItem(4, kCentreNow - 60, "c.doc"), centreItem(3, kCentreNow - 120, "B.doc"),
            centreItem(2, kCentreNow - 180, "a.doc") }) } } } }));
    auto screen = std::make_shared<OAMyFileCenterController>();
    screen->selectMode = true;
    screen->maxSelectedCount = 2;
    std::vector<std::string> handed;
    screen->selectFilesDone = [&](const OAMyFileCenterController::Items& items) {
        for (const auto& item : items)
            handed.push_back(fileOfFileItem(item)->fileName());
    };
    show(screen);
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 3; }));
    const auto& records = screen->list().records();
    screen->changeSelectFile(records[1]);
    screen->changeSelectFile(records[2]);
    screen->changeSelectFile(records[0]);
    driver.settle();
    EXPECT_EQ(screen->selectedRecords().size(), 2u);
    EXPECT_TRUE(driver.isShown("最多添加2个文档!"));
    screen->done();
    // Names are compared without regard to case: in plain byte order "B.doc" would come before
    // "a.doc". The order of picking, B.doc first, does not matter either.
    EXPECT_EQ(handed, (std::vector<std::string> { "a.doc", "B.doc" }));
}

// Works on a bare cell, without the fixture's window, server or store. The same cell is given a
// file and then a folder, as happens when a table reuses its cells.
TEST(OAFileCenterRecordCellTest, ShowsNetDiskFilesAndFoldersAndHonoursItsModes)
{
    auto file = OAFileCenterFile::initFromNetDiskFiles(
        { { "id", "F1" }, { "name", "预算.xls" }, { "length", "2048" }, { "creatorId", "nobody" }, { "downloadTimes", "3" } });
    ASSERT_TRUE(file);
    auto held = std::make_shared<OAFileCenterRecordCell>();
    auto& cell = *held;
    cell.setFrame({ { 0, 0 }, { 375, 80 } });
    cell.setRecord(file);
    EXPECT_EQ(cell.recordSourceLabel->text(), "来自系统     3人下载");
    EXPECT_EQ(cell.fileNameLabel->text(), "预算.xls");
    EXPECT_FALSE(cell.fileSizeLabel->text().empty());

    auto folder = OAFileCenterFile::initFromNetDiskFolders({ { "id", "D1" }, { "name", "制度" }, { "creatorId", "x" } });
    ASSERT_TRUE(folder);
    cell.setRecord(folder);
    // A folder shows no size, so the text left by the file before it has to be cleared.
    EXPECT_EQ(cell.fileSizeLabel->text(), "");
    EXPECT_TRUE(cell.isFolder());

    int selects = 0;
    cell.setSelectBlock([&](const OAFileCenterRecordCell::Item&) { ++selects; });
    cell.setMode(true, false);
    // Disabling selection wins over the mode: select() does not reach the block and the check box
    // is hidden. Once it is enabled again, the same call gets through.
    cell.setIsRecordSelectionDisabled(true);
    cell.select();
    EXPECT_EQ(selects, 0);
    EXPECT_TRUE(cell.checkBox->isHidden());
    cell.setIsRecordSelectionDisabled(false);
    cell.select();
    EXPECT_EQ(selects, 1);

    for (bool showAction : { false, true }) {
        cell.setMode(false, showAction);
        // Frames are worked out during layout, so it has to run before they are measured. The size
        // label ends 10 points from the right edge, or 40 when the action button is shown.
        cell.layoutIfNeeded();
        const auto size = cell.fileSizeLabel->frame();
        EXPECT_EQ(cell.contentView()->bounds().size.width - (size.origin.x + size.size.width), showAction ? 40 : 10);
        EXPECT_EQ(cell.actionButton->isHidden(), !showAction);
    }
}

} // namespace

namespace {

TEST_F(DocumentCentreTest, PullingDownReloadsPullingPastTheEndLoadsOnAndTheTopIsOneTapAway)
{
    // 19 records: no load-more row, so only the footer asks for more.
    DocumentsService documents(service, "/api/documents/list", 19);
    auto screen = show(std::make_shared<OAMyFileCenterController>());
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 19; }));
    ASSERT_FALSE(screen->hasMoreData());
    // The cast is not checked at run time; it relies on the screen having created its table as a
    // PullRefreshTableView.
    auto table = std::static_pointer_cast<PullRefreshTableView>(screen->tableView);
    const auto frame = table->convertRect(table->bounds(), nullptr);
    const platform::Point middle { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };

    // A short pull does nothing; one past the trigger asks for the first
    // page again and the header closes when it is there.
    driver.drag(middle, { middle.x, middle.y + 60 });
    driver.settle();
    EXPECT_EQ(requestsTo("/api/documents/list").size(), 1u);
    driver.drag(middle, { middle.x, middle.y + 200 });
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/documents/list").size() == 2; }));
    EXPECT_EQ(requestsTo("/api/documents/list").back().queryValue("id"), "-1");
    // A closed header leaves a top inset of 0. The 52 at the bottom stays, and is counted in when
    // the end of the list is worked out further down.
    ASSERT_TRUE(runUntil([&] { return table->contentInset() == platform::EdgeInsets { 0, 0, 52, 0 }; }));
    EXPECT_TRUE(table->refreshHeaderView()->lastUpdatedLabel()->text().starts_with("上次更新时间"));

    // Dragged past the end: a footer shows and 0.3 s later the next page
    // is asked for after the last record; the footer goes with the reply.
    table->layoutIfNeeded();
    // The furthest resting offset: with content 1500 high, an inset of 52 and 600 visible it would
    // be 952. Starting there, the whole drag goes past the end.
    const double end = table->contentSize().height + table->contentInset().bottom - table->bounds().size.height;
    table->setContentOffset({ 0, end });
    auto gate = testsupport::FakeRestGate::create();
    // Must come before the drag, so that the next page's reply is held and the footer can be seen
    // waiting for it.
    documents.holdReplies(gate);
    driver.drag(middle, { middle.x, middle.y - 120 });
    // On a busy machine the drag itself can outlast the 0.3 s, so the footer
    // may already be gone with the reply.
    EXPECT_TRUE(table->refreshFooterView() || requestsTo("/api/documents/list").size() == 3);
    ASSERT_TRUE(runUntil([&] { return requestsTo("/api/documents/list").size() == 3; }));
    EXPECT_TRUE(table->refreshFooterView()) << "until the page is there";
    gate->release();
    // The last of the 19 records has id 1, so the page after it is empty. The footer has to go for
    // an empty page as well.
    EXPECT_EQ(requestsTo("/api/documents/list").back().queryValue("id"), "1");
    ASSERT_TRUE(runUntil([&] { return !table->refreshFooterView(); }));

    // Resting far down offers the way back to the first record.
    driver.settle();
    EXPECT_TRUE(driver.isVisible(*screen->gotoTopButton));
    ASSERT_TRUE(driver.tap("回到顶部"));
    // The button goes to offset 74 and not to 0, so the search and the heading stay scrolled out
    // above the first row.
    EXPECT_EQ(table->contentOffset().y, 44 + 30) << "the first record's row at the top: above it the search and its heading";
    EXPECT_FALSE(driver.isVisible(*screen->gotoTopButton));
}

} // namespace

namespace {

// The bar, the list it opens and the screen work on one selection: a change made in the list shows
// in the screen's picks and in the count on the button.
TEST_F(DocumentCentreTest, ThePicksBarListsThePicksWhichUntickAndTickAgain)
{
    service.on("GET", "/api/documents/list", FakeRestReply::json({ { "status", "0" }, { "data", { { "items",
        Json::array({ centreItem(4, kCentreNow - 60, "c.doc"), centreItem(3, kCentreNow - 120, "B.doc") }) } } } }));
    auto screen = std::make_shared<OAMyFileCenterController>();
    screen->selectMode = true;
    screen->maxSelectedCount = 8;
    // The button's text is this word followed by the number of picks in brackets, which is why the
    // taps below look for a different label after each change.
    screen->doneBtnText = "发送";
    int dones = 0;
    screen->selectFilesDone = [&](const OAMyFileCenterController::Items&) { ++dones; };
    show(screen);
    ASSERT_TRUE(runUntil([&] { return rowCount(*screen) == 2; }));
    ASSERT_TRUE(screen->actionBarView);
    EXPECT_TRUE(driver.isShown("发送(0)"));
    ASSERT_TRUE(driver.tap("发送(0)"));
    EXPECT_EQ(dones, 0) << "nothing picked, nothing handed over";

    screen->changeSelectFile(screen->list().records()[0]);
    driver.settle();
    EXPECT_TRUE(driver.isShown("发送(1)"));
    ASSERT_TRUE(driver.tap("查看已选的1个文件"));
    auto list = screen->actionBarView->selectListVC();
    ASSERT_TRUE(list);
    EXPECT_TRUE(driver.isShown("已选1个文件"));
    // Unticks through the list and not through the screen. The pick leaves the selection but keeps
    // its row, so that it can be ticked again.
    list->changeSelectFile(screen->list().records()[0]);
    driver.settle();
    EXPECT_TRUE(screen->selectedRecords().empty());
    EXPECT_TRUE(driver.isShown("发送(0)"));
    EXPECT_EQ(list->allFiles().size(), 1u) << "the unticked pick stays listed";
    list->changeSelectFile(screen->list().records()[0]);
    EXPECT_EQ(screen->selectedRecords().size(), 1u);
    ASSERT_TRUE(driver.tap("关闭"));
    ASSERT_TRUE(driver.tap("发送(1)"));
    // Only the tap made with a pick in place counts; the earlier one at zero did not call the
    // block.
    EXPECT_EQ(dones, 1);
}

} // namespace
