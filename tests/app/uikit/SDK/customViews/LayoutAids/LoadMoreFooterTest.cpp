/*
 * Runs a loading footer inside a real table that fetches rows in pages. Scrolling near the end
 * sets the loading flag, shows the footer and queues a page for one second later; its arrival adds
 * 20 rows, hides the footer and reloads the table. The tests step through this with a virtual
 * clock and check where the footer lies and when it can be seen. A separate test checks that two
 * footers made in a row share nothing.
 */
#include "SDK/customViews/LayoutAids/LoadMoreFooter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using platform::IndexPath;
using platform::Rect;

namespace {

// A search result list that asks for 20 more rows when the user reaches the
// end; the page takes a second to come. The footer shows only meanwhile.
class FooterListScreen : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
public:
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        table = std::make_shared<platform::TableView>(view()->bounds());
        auto self = std::dynamic_pointer_cast<FooterListScreen>(shared_from_this());
        table->setDataSource(self);
        table->setDelegate(self);
        footer = LoadMoreFooter::loadMoreFooter();
        // Hidden before it is handed to the table, so it does not show before the first page is
        // asked for.
        footer->setHidden(true);
        table->setTableFooterView(footer);
        view()->addSubview(table);
    }
    int numberOfRows(platform::TableView&, int) override { return rows; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const IndexPath& path) override
    {
        auto cell = std::make_shared<platform::TableViewCell>();
        cell->textLabel()->setText("聊天记录 " + std::to_string(path.row + 1));
        return cell;
    }
    void scrollViewDidScroll(platform::ScrollView& scrollView) override
    {
        // The offset from which a page is asked for, 42 points short of the furthest scroll. With
        // 1000 points of content in a view 667 high this is 291.
        const double end = scrollView.contentSize().height - scrollView.bounds().height() - 42;
        // Called on scrolling, so it can run many times near the end; the flag lets one request
        // through per page. At 60 rows the list is complete and asks no more.
        if (loading || rows >= 60 || scrollView.contentOffset().y < end)
            return;
        loading = true;
        footer->setHidden(false);
        // A weak pointer, so a waiting page does not keep the screen alive; if the screen is gone
        // by then, the page is dropped.
        std::weak_ptr<FooterListScreen> weakSelf = std::dynamic_pointer_cast<FooterListScreen>(shared_from_this());
        platform::DispatchQueue::main().asyncAfter(1.0, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                // The row count changes before the reload, because the table asks for it again
                // there. Clearing the flag lets the next end ask for another page.
                self->rows += 20;
                self->loading = false;
                self->footer->setHidden(true);
                self->table->reloadData();
            }
        });
    }

    std::shared_ptr<platform::TableView> table;
    std::shared_ptr<LoadMoreFooter> footer;
    int rows = 20;
    bool loading = false;
};

class LoadMoreFooterTest : public apptest::AppTest {
protected:
    // Settling loads the screen and lays out the table, so the tests can reach the table and
    // footer, which are null before that.
    LoadMoreFooterTest()
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // Declared before the window and driver, so it is already in place when they start and still
    // there when they go.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<FooterListScreen> screen = std::make_shared<FooterListScreen>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(LoadMoreFooterTest, ShowsUnderTheLastRowWhileThePageComesAndGoesWithIt)
{
    auto& footer = *screen->footer;
    auto& table = *screen->table;
    // Row 5 of 20 is far from the end, so no page is asked for yet.
    ASSERT_TRUE(driver.scrollTableToRow(table, IndexPath::forRow(5, 0)));
    EXPECT_FALSE(driver.isVisible(footer));
    EXPECT_FALSE(driver.isShown(LoadMoreFooter::kLoadingText));

    // Reaching the end: the footer turns under the last row.
    ASSERT_TRUE(driver.scrollTableToRow(table, IndexPath::forRow(19, 0)));
    // Scrolling to the last row must have started the request; without it the footer checks below
    // would have nothing to look at.
    ASSERT_TRUE(screen->loading);
    // The footer starts exactly where the last row ends and takes the full width of the screen.
    EXPECT_EQ(footer.frame(), Rect(0, table.rectForRow(IndexPath::forRow(19, 0)).maxY(), 375, 44));
    EXPECT_TRUE(driver.isVisible(footer));
    EXPECT_TRUE(driver.isShown(LoadMoreFooter::kLoadingText));
    EXPECT_TRUE(footer.spinner()->isAnimating());
    EXPECT_TRUE(driver.isVisible(*footer.spinner()));
    // Spinner and text sit side by side, centred together.
    const Rect spinner = footer.spinner()->frame(), text = footer.label()->frame();
    // A gap of 8 points separates them. The space to the left of the spinner must match that to
    // the right of the text, within a point for rounding, and 22 is half the footer's height of
    // 44.
    EXPECT_EQ(spinner.maxX() + 8, text.x());
    EXPECT_NEAR(spinner.x(), 375 - text.maxX(), 1);
    EXPECT_EQ(spinner.midY(), 22);
    EXPECT_TRUE(driver.screenshot("load_more_footer.png"));

    // The page comes: more rows, the footer gone until the next end.
    driver.wait(1.0);
    EXPECT_EQ(table.numberOfRows(0), 40);
    EXPECT_FALSE(driver.isVisible(footer));
    // Though hidden, the footer has moved below the new last row, ready for the next request.
    EXPECT_EQ(footer.frame().y(), table.rectForRow(IndexPath::forRow(39, 0)).maxY());
    ASSERT_TRUE(driver.scrollTableToRow(table, IndexPath::forRow(39, 0)));
    EXPECT_TRUE(driver.isVisible(footer));
    // The second page brings the list to 60 rows, the limit at which the screen stops asking.
    driver.wait(1.0);
    EXPECT_EQ(table.numberOfRows(0), 60);
    EXPECT_FALSE(driver.isVisible(footer));
}

TEST_F(LoadMoreFooterTest, EachCallGivesANewFooterFromTheInterfaceFile)
{
    auto first = LoadMoreFooter::loadMoreFooter();
    auto second = LoadMoreFooter::loadMoreFooter();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The parts must differ as well: a shared spinner could sit in just one footer at a time.
    EXPECT_NE(first->spinner(), second->spinner());
    EXPECT_EQ(first->label()->text(), "正在加载...");
    EXPECT_EQ(first->frame().height(), 44);
    // The width follows the table, while the height stays at 44.
    EXPECT_EQ(first->autoresizingMask(), platform::Autoresizing::FlexibleWidth);
}
