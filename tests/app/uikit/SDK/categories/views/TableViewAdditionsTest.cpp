/*
 * Checks the table view helpers against a live table in a window: separators added to cells,
 * deletion of a section or a row, refresh by moving kept rows, and the summed content size. One
 * object serves as data source and delegate, and it adds the separators while it hands out cells.
 * A test changes that object's `sections`, directly or in the block given to a helper, lets the
 * driver settle and reads the cells back. `cellsAsked` tells an animated update from a reload, so
 * it is zeroed just before the step it measures.
 */
#include "SDK/categories/views/TableViewAdditions.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <algorithm>
#include <string>
#include <vector>

using platform::IndexPath;
using platform::Rect;

namespace {

// Sections of titled rows, 60 points high, each cell showing its separator
// 14 points in; counts the cells it was asked for.
class SeparatedRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfSections(platform::TableView&) override { return int(sections.size()); }
    int numberOfRows(platform::TableView&, int section) override { return int(sections[std::size_t(section)].size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const IndexPath& path) override
    {
        // Counted before the dequeue, so a reused cell counts just like a new one.
        ++cellsAsked;
        auto cell = table.dequeueReusableCell("row", path);
        cell->textLabel()->setText(sections[std::size_t(path.section)][std::size_t(path.row)]);
        // Called for the last row of a section too: the helper hides the separator there, which
        // matters because a reused cell may bring a visible one along.
        qrb_showSeparatorAtIndexPath(table, path, *cell, 14, 0);
        return cell;
    }
    std::optional<double> heightForRow(platform::TableView&, const IndexPath&) override { return 60; }

    std::vector<std::vector<std::string>> sections;
    int cellsAsked = 0;
};

class TableViewAdditionsTest : public apptest::AppTest {
protected:
    // The table is attached while `sections` is still empty, so a test starts with no cells made
    // and can still choose its separator style before the first load.
    TableViewAdditionsTest()
    {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        // The helper adds its line only to tables that draw none themselves; with another style
        // the separator tests would find nothing.
        table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
        table->registerCell("row", [] { return std::make_shared<platform::TableViewCell>(); });
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->view()->addSubview(table);
        driver.settle();
    }

    // Can be null when the table has no cell for that row, so tests assert it before use.
    std::shared_ptr<platform::TableViewCell> cellAt(int section, int row) { return table->cellForRow({ section, row }); }

    // The cell's subviews that are its separator (one at most).
    static long separatorsIn(const platform::TableViewCell& cell)
    {
        // Null when the cell has no separator, which then counts as 0.
        auto separator = qrb_cellSeparator(cell);
        return std::count(cell.subviews().begin(), cell.subviews().end(), separator);
    }

    // Texts of section 0 in row order, with "?" for a row without a cell, so a gap shows up in the
    // comparison instead of crashing.
    std::vector<std::string> shownTexts()
    {
        std::vector<std::string> out;
        for (int row = 0; row < table->numberOfRows(0); ++row)
            out.push_back(cellAt(0, row) ? cellAt(0, row)->textLabel()->text() : "?");
        return out;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> screen = std::make_shared<platform::ViewController>();
    // 600 points hold ten 60-point rows; the largest data set here has six, so its rows are on
    // screen together.
    std::shared_ptr<platform::TableView> table = std::make_shared<platform::TableView>(Rect(0, 0, 375, 600));
    std::shared_ptr<SeparatedRows> rows = std::make_shared<SeparatedRows>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(TableViewAdditionsTest, SeparatorsSitAtTheRowBottomAndSkipEachSectionsLastRow)
{
    rows->sections = { { "甲", "乙", "丙" }, { "丁", "戊" } };
    table->reloadData();
    driver.settle();

    for (int section = 0; section < 2; ++section) {
        for (int row = 0; row < table->numberOfRows(section); ++row) {
            auto cell = cellAt(section, row);
            ASSERT_TRUE(cell);
            auto separator = qrb_cellSeparator(*cell);
            ASSERT_TRUE(separator);
            EXPECT_EQ(separatorsIn(*cell), 1);
            // With sections of 3 and 2 rows this is true for 0/2 and 1/1; their separators exist
            // but are hidden.
            const bool last = row == table->numberOfRows(section) - 1;
            EXPECT_EQ(separator->isHidden(), last) << section << "/" << row;
            if (last)
                continue;
            // Only the right spacing narrows the line.
            EXPECT_EQ(separator->frame(), Rect(14, 59.5, 375, 0.5));
            // Last among the subviews means drawn on top, so the cell's content cannot cover the
            // line.
            EXPECT_EQ(cell->subviews().back(), separator);
            EXPECT_EQ(separator->backgroundColor(), (platform::Color { 0.894, 0.902, 0.91, 1 }));
        }
    }

    // A row appended under the former last row: showing it again brings its
    // separator back, on the same view.
    auto formerLast = cellAt(0, 2);
    auto separator = qrb_cellSeparator(*formerLast);
    rows->sections[0].push_back("己");
    table->reloadData();
    driver.settle();
    // Looked up again, because after a reload the row may be shown by a different cell.
    auto again = cellAt(0, 2);
    ASSERT_TRUE(again);
    EXPECT_FALSE(qrb_cellSeparator(*again)->isHidden());
    EXPECT_TRUE(qrb_cellSeparator(*cellAt(0, 3))->isHidden());

    // Calling it twice for one cell keeps one separator view.
    qrb_showSeparatorAtIndexPath(*table, { 0, 0 }, *again, 0, 20);
    // The path only decides whether the row is a last one, and { 0, 0 } is not among four rows.
    // The line is changed on the cell passed in, here the one showing row 2.
    qrb_showSeparatorAtIndexPath(*table, { 0, 0 }, *again, 0, 20);
    EXPECT_EQ(separatorsIn(*again), 1);
    // The right spacing of 20 narrows the line from 375 to 355, and the bottom edge stays at 60:
    // 59.5 + 0.5.
    EXPECT_EQ(qrb_cellSeparator(*again)->frame(), Rect(0, 59.5, 355, 0.5));
}

TEST_F(TableViewAdditionsTest, TableWithItsOwnSeparatorsGetsNoCellSeparators)
{
    rows->sections = { { "甲", "乙" } };
    // Set before the reload, so no cell is ever made under the None style and the data source's
    // own calls add nothing either.
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    table->reloadData();
    driver.settle();
    auto cell = cellAt(0, 0);
    ASSERT_TRUE(cell);
    const auto before = cell->subviews().size();
    qrb_showSeparatorAtIndexPath(*table, { 0, 0 }, *cell);
    EXPECT_FALSE(qrb_cellSeparator(*cell));
    EXPECT_EQ(cell->subviews().size(), before);
}

// The animated path is for exactly one section fewer after the block; with none or two gone the
// table reloads, which keeps it in step with the data.
TEST_F(TableViewAdditionsTest, SafeSectionDeletionAnimatesOnlyOneSectionGone)
{
    struct Case {
        const char* what;
        int section;
        int removed;        // sections the block takes away from the front of `section`
        bool animated;      // the other rows keep their cells
    };
    const Case cases[] = {
        { "one section", 1, 1, true },
        { "nothing removed", 1, 0, false },
        { "two sections", 0, 2, false },
    };
    for (const auto& c : cases) {
        // Rebuilt for each case, since the block erases from it.
        rows->sections = { { "甲", "乙" }, { "丙" }, { "丁", "戊" } };
        table->reloadData();
        driver.settle();
        auto kept = cellAt(0, 0);
        rows->cellsAsked = 0;
        qzSafelyDeleteSection(*table, c.section, [&] {
            auto& s = rows->sections;
            // With `removed` 0 the range is empty and the erase does nothing.
            s.erase(s.begin() + c.section, s.begin() + c.section + c.removed);
        });
        driver.settle();
        EXPECT_EQ(table->numberOfSections(), 3 - c.removed) << c.what;
        EXPECT_TRUE(table->lastUpdateError().empty()) << c.what << ": " << table->lastUpdateError();
        // An animated deletion leaves the cell of 0/0 as the same object and asks for none. A
        // reload asks again for what is left: 5 rows when nothing was removed, 2 when two sections
        // went.
        if (c.animated) {
            EXPECT_EQ(rows->cellsAsked, 0) << c.what;
            EXPECT_EQ(cellAt(0, 0), kept) << c.what;
        } else {
            // Reloaded: every shown row was asked for again.
            EXPECT_EQ(rows->cellsAsked, int(table->visibleCells().size())) << c.what;
        }
    }
}

// Unlike the deletion of one section, removing a row asks for both remaining cells again; an
// animated deletion would leave the count at 0.
TEST_F(TableViewAdditionsTest, SafeRowDeletionReloadsTheWholeTable)
{
    rows->sections = { { "甲", "乙", "丙" } };
    table->reloadData();
    driver.settle();
    rows->cellsAsked = 0;
    qzSafelyDeleteRow(*table, { 0, 1 }, [&] { rows->sections[0].erase(rows->sections[0].begin() + 1); });
    driver.settle();
    EXPECT_EQ(shownTexts(), (std::vector<std::string> { "甲", "丙" }));
    EXPECT_EQ(rows->cellsAsked, 2);
}

TEST_F(TableViewAdditionsTest, RefreshMovesKeptRowsAndFadesTheRest)
{
    // The newer list comes first. "B" is only in the older one, so its old row 1 is deleted; "D"
    // is only in the newer one, so its new row 1 is inserted.
    const auto plan = qrb_listRefresh<std::string>({ "C", "D", "A" }, { "A", "B", "C" });
    EXPECT_EQ(plan.deleted, (std::vector<IndexPath> { { 0, 1 } }));
    EXPECT_EQ(plan.inserted, (std::vector<IndexPath> { { 0, 1 } }));
    using Move = std::pair<IndexPath, IndexPath>;
    // Moves follow the newer order and run from old row to new row: "C" from 2 to 0, then "A" from
    // 0 to 2.
    EXPECT_EQ(plan.moved, (std::vector<Move> { { { 0, 2 }, { 0, 0 } }, { { 0, 0 }, { 0, 2 } } }));

    // Repeats count at their first place; unchanged places still move.
    const auto repeated = qrb_listRefresh<int>({ 1, 2, 2, 3 }, { 1, 1, 3 });
    // Rows are counted after repeats are dropped: the older list becomes 1, 3 and the newer 1, 2,
    // 3. So 3 moves from row 1 to row 2, although it stood at places 2 and 3 of the full lists.
    EXPECT_TRUE(repeated.deleted.empty());
    EXPECT_EQ(repeated.inserted, (std::vector<IndexPath> { { 0, 1 } }));
    EXPECT_EQ(repeated.moved, (std::vector<Move> { { { 0, 0 }, { 0, 0 } }, { { 0, 1 }, { 0, 2 } } }));

    // On a table: the kept cells travel, only the new row is asked for.
    rows->sections = { { "A", "B", "C" } };
    table->reloadData();
    driver.settle();
    auto cellA = cellAt(0, 0), cellC = cellAt(0, 2);
    rows->cellsAsked = 0;
    // A copy, because the block overwrites the source while the older list is still needed.
    const std::vector<std::string> older = rows->sections[0];
    const std::vector<std::string> newer { "C", "D", "A" };
    refreshAutomaticallyWithNewStuff(*table, newer, older, [&] { rows->sections[0] = newer; });
    driver.settle();
    EXPECT_TRUE(table->lastUpdateError().empty()) << table->lastUpdateError();
    EXPECT_EQ(shownTexts(), newer);
    EXPECT_EQ(cellAt(0, 0), cellC);
    EXPECT_EQ(cellAt(0, 2), cellA);
    // Only "D" needs a cell; a full reload would have asked for three.
    EXPECT_EQ(rows->cellsAsked, 1);
}

TEST_F(TableViewAdditionsTest, ContentSizeAddsUpTheSections)
{
    // Without sections only the extra 0.1 in each direction is left. The width is 0.1 as well, so
    // it comes from the sections and not from the table's own 375.
    EXPECT_EQ(qrb_contentSize(*table), (platform::Size { 0.1, 0.1 }));
    rows->sections = { { "甲", "乙" }, { "丙" } };
    table->reloadData();
    driver.settle();
    double height = 0;
    for (int s = 0; s < table->numberOfSections(); ++s)
        height += table->rectForSection(s).height();
    // Three rows of 60 make 180; anything a section adds around its rows is covered by measuring
    // its rectangle.
    EXPECT_GE(height, 180);
    const auto size = qrb_contentSize(*table);
    EXPECT_DOUBLE_EQ(size.width, 375.1);
    EXPECT_DOUBLE_EQ(size.height, height + 0.1);
}
