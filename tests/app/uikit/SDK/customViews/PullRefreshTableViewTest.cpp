/*
 * Pulls a list down with a simulated finger and checks when a reload starts, how the header looks
 * meanwhile and which time text is stored. The source judges the offset at which the finger lets
 * go; far enough down, it calls reloadTableViewDataSource and holds the rows 60 points down until
 * doneLoadingTableViewData closes the gap and stores the time. Clock and time zone are fixed so
 * that the texts can be compared word for word. A stored text outlives the header that wrote it,
 * so it matters whether it is set before or after a header is made.
 */
#include "SDK/customViews/PullRefreshTableView.h"
#include "SDK/customViews/PullRefreshTableViewDataSource.h"
#include "SDK/customViews/RefreshTableHeaderView.h"

#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using platform::Point;
using platform::Rect;

namespace {

// 2016-03-07 14:05 in Shanghai.
constexpr double kPullRefreshMarch7 = 1457330700.0;

// A list of 20 rows that counts its reloads and notes what the drag saw.
class PullRefreshTestSource : public PullRefreshTableViewDataSource {
public:
    int numberOfRows(platform::TableView&, int) override { return 20; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath& path) override
    {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText("日程 " + std::to_string(path.row + 1));
        return cell;
    }
    // It only counts, so a reload stays open until the test itself calls doneLoadingTableViewData.
    void reloadTableViewDataSource() override { ++reloads; }
    void scrollViewDidScroll(platform::ScrollView& scrollView) override
    {
        // The base class goes first, so the state noted is the one after it has reacted to this
        // offset. Moves after the finger has let go are left out.
        PullRefreshTableViewDataSource::scrollViewDidScroll(scrollView);
        if (scrollView.isDragging())
            headerStates.push_back(tableView()->refreshHeaderView()->state());
    }
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool decelerate) override
    {
        // The offset is taken before the base class runs, because that call may start a reload and
        // move the rows to their resting place.
        releasedAt = scrollView.contentOffset().y;
        PullRefreshTableViewDataSource::scrollViewDidEndDragging(scrollView, decelerate);
    }

    int reloads = 0;
    double releasedAt = 0;
    std::vector<int> headerStates;
};

class PullRefreshTableViewTest : public apptest::AppTest {
protected:
    PullRefreshTableViewTest()
    {
        // The zone has to be set before the first header is made, since that header may write the
        // time as text.
        platform::TimeZone::setDefault("Asia/Shanghai");
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    ~PullRefreshTableViewTest() override { platform::TimeZone::resetDefault(); }

    // The list on the screen, made now (so after any stored text is set).
    void showList()
    {
        // Every call makes a new table and a new source, so the reload count and the noted states
        // start empty. The old table is not removed here; a caller that needs several lists takes
        // each one off the screen itself.
        table = std::make_shared<PullRefreshTableView>(Rect(0, 0, 375, 667));
        table->setRowHeight(44);
        source = PullRefreshTableViewDataSource::create<PullRefreshTestSource>(table);
        screen->view()->addSubview(table);
        driver.settle();
    }
    // A finger pulls the rows down by `distance` points and lets go.
    void pull(double distance) { driver.drag({ 180, 200 }, { 180, 200 + distance }, 20); }
    std::optional<std::string> storedText() const
    {
        return platform::UserDefaults::standard().stringForKey(RefreshTableHeaderView::kLastRefreshKey);
    }

    testsupport::VirtualClock clock { kPullRefreshMarch7 };
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<PullRefreshTableView> table;
    std::shared_ptr<PullRefreshTestSource> source;
};

} // namespace

TEST_F(PullRefreshTableViewTest, HeaderIsASpinnerAboveTheRows)
{
    showList();
    auto header = table->refreshHeaderView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->superview(), table);
    // The header is as tall as the table and ends where the rows begin, so a pull uncovers its
    // lower end first.
    EXPECT_EQ(header->frame(), Rect(0, -667, 375, 667));
    EXPECT_EQ(header->state(), RefreshTableHeaderView::Loading);
    EXPECT_TRUE(header->activityView()->isAnimating());
    // The spinner sits centred on the screen's width, 28 points above the
    // header's bottom edge; the rest stays hidden.
    EXPECT_EQ(header->activityView()->frame(), Rect(375.0 / 2 - 10, 667 - 38, 20, 20));
    // These three are built and laid out although hidden, which is why their texts and frames can
    // still be checked.
    EXPECT_TRUE(header->lastUpdatedLabel()->isHidden());
    EXPECT_TRUE(header->statusLabel()->isHidden());
    EXPECT_TRUE(header->arrowImage()->isHidden());
    EXPECT_EQ(header->statusLabel()->text(), "装载中...");
    EXPECT_EQ(table->separatorStyle(), platform::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(table->dataSource(), source);
    EXPECT_EQ(table->numberOfRows(0), 20);

    // Asking for either of these states changes nothing: the header stays in Loading and the
    // spinner keeps turning.
    for (int asked : { 0, 1 }) {
        header->setState(asked);
        EXPECT_EQ(header->state(), RefreshTableHeaderView::Loading);
        EXPECT_TRUE(header->activityView()->isAnimating());
    }
}

TEST_F(PullRefreshTableViewTest, LettingGoAt65PointsOrMoreReloads)
{
    struct Case {
        double finger;   // the rows follow at half speed past the top
        double offset;
        int reloads;
    };
    // A finger path of 129 points moves the rows by 64.5 and falls just short. A path of 130 gives
    // exactly 65, which already counts, so the limit is inclusive.
    const Case cases[] = {
        { 60, -30, 0 },
        { 129, -64.5, 0 },
        { 130, -65, 1 },
        { 240, -120, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finger);
        showList();
        pull(c.finger);
        EXPECT_DOUBLE_EQ(source->releasedAt, c.offset);
        EXPECT_EQ(source->reloads, c.reloads);
        EXPECT_EQ(source->isReloading(), c.reloads == 1);
        // The header keeps its loading look at every offset of the drag.
        ASSERT_FALSE(source->headerStates.empty());
        // The assertion above keeps this loop from passing with nothing to look at.
        for (int state : source->headerStates)
            EXPECT_EQ(state, RefreshTableHeaderView::Loading);
        if (c.reloads) {
            // The inset holds the rows at -60 after the release. Without it they would spring back
            // to 0 and cover the spinner while the reload runs.
            EXPECT_EQ(table->contentInset(), (platform::EdgeInsets { 60, 0, 0, 0 }));
            EXPECT_DOUBLE_EQ(table->contentOffset().y, -60) << "rests with the header's spinner uncovered";
        } else {
            EXPECT_EQ(table->contentInset(), platform::EdgeInsets {});
            EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
        }
        // The cases that reload are never finished, so the table is removed to leave the screen
        // free for the next list.
        table->removeFromSuperview();
    }
}

TEST_F(PullRefreshTableViewTest, APullWhileReloadingStartsNothingAndDoneClosesTheHeader)
{
    showList();
    const auto before = storedText();
    ASSERT_TRUE(before) << "the first header stored its text";

    // A path of 150 points moves the rows by 75, which is past the limit of 65.
    pull(150);
    ASSERT_TRUE(source->isReloading());
    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(driver.screenshot((dir / "pull_to_refresh_loading.png").string()));
    // This pull is long enough to count as well. The reload still running is the reason that the
    // count stays at 1 and the inset does not grow.
    pull(200);
    EXPECT_EQ(source->reloads, 1);
    EXPECT_EQ(table->contentInset().top, 60);

    clock.advance(5);  // 14:05:05
    // The flag and the stored text change at once, while the gap closes with an animation. That is
    // why the inset is read only after the clock has moved by another 0.3 seconds.
    source->doneLoadingTableViewData();
    EXPECT_FALSE(source->isReloading());
    // The text has no seconds, so five seconds later it still names the same minute, with 14:05
    // written as 02:05 and PM.
    EXPECT_EQ(storedText(), "上次更新时间: 03/07/2016 02:05:PM");
    EXPECT_EQ(table->refreshHeaderView()->lastUpdatedLabel()->text(), "上次更新时间: 03/07/2016 02:05:PM");
    clock.advance(0.3);
    EXPECT_EQ(table->contentInset(), platform::EdgeInsets {});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0) << "the rows close over the header";

    // Ready for the next pull.
    pull(150);
    EXPECT_EQ(source->reloads, 2);
}

TEST_F(PullRefreshTableViewTest, HeaderTakesOverTheStoredTextOrStoresTheTimeNow)
{
    // None stored: the first header stores the time it was made (a morning
    // time keeps AM, whatever the locale calls it).
    platform::TimeZone::setDefault("UTC");
    showList();
    // Shanghai is eight hours ahead of UTC, so 14:05 there is 06:05 here and the text ends in AM.
    EXPECT_EQ(storedText(), "上次更新时间: 03/07/2016 06:05:AM");

    // One stored: a later header shows it and leaves it as it was.
    platform::UserDefaults::standard().setObject("上次更新时间: 01/02/2016 09:30:AM", RefreshTableHeaderView::kLastRefreshKey);
    // An hour later the time would read 07:05, so a header that took the current time could not be
    // mistaken for one that shows the stored text.
    clock.advance(3600);
    auto header = std::make_shared<RefreshTableHeaderView>(Rect(0, 0, 375, 200));
    EXPECT_EQ(header->lastUpdatedLabel()->text(), "上次更新时间: 01/02/2016 09:30:AM");
    EXPECT_EQ(storedText(), "上次更新时间: 01/02/2016 09:30:AM");
    // The places count from the lower edge of the 200 point header: the labels start 50 and 30
    // points above it and the arrow 65. Both labels reach the right edge, as 80 + 295 = 375.
    EXPECT_EQ(header->lastUpdatedLabel()->frame(), Rect(80, 150, 295, 20));
    EXPECT_EQ(header->statusLabel()->frame(), Rect(80, 170, 295, 20));
    EXPECT_EQ(header->arrowImage()->frame(), Rect(25, 135, 30, 55));
}

TEST_F(PullRefreshTableViewTest, ADifferentTableIsTakenOverAndReloaded)
{
    showList();
    auto other = std::make_shared<PullRefreshTableView>(Rect(0, 0, 375, 300));
    screen->view()->addSubview(other);
    // One call has to move the data source, the delegate and the source's own link. Without the
    // delegate the new table would show its rows but take no notice of a pull.
    source->setTableView(other);
    EXPECT_EQ(other->dataSource(), source);
    EXPECT_EQ(other->delegate(), source);
    EXPECT_EQ(other->numberOfRows(0), 20);
    EXPECT_EQ(source->tableView(), other);
}
