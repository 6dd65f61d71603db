/*
 * Exercises a table view through a shown screen: reuse of cells and headers, selection, batch
 * updates, swipe to delete, the section index, pinned headers, estimated heights and scrolling
 * within insets. Tests put texts into a RowsSource, which is both data source and delegate, and
 * build() hangs a table over it; most then act through the driver or the table and read back the
 * realised cells. The source is the truth throughout: a test changes its sections first and tells
 * the table afterwards, and a batch that does not match is refused. Subclasses of the source add
 * titles, headers or real heights where a test needs them.
 */
#include "ScreenFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <set>

using namespace platform;

namespace {

// Rows are texts; cells show them. Counts how many cells it ever made.
class RowsSource : public TableViewDataSource, public TableViewDelegate {
public:
    // The text of row r in section s is sections[s][r]. Tests edit this directly, and the table
    // knows nothing of it until it is told or reloaded.
    std::vector<std::vector<std::string>> sections;
    int cellsMade = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deleted;

    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[std::size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        // A dequeued cell may have shown another row before, so its text is set on each call.
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText(sections[std::size_t(ip.section)][std::size_t(ip.row)]);
        return cell;
    }
    void didSelectRow(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& ip) override
    {
        deleted.push_back(ip);
        auto& rows = sections[std::size_t(ip.section)];
        // The row leaves the data before the table hears of it. The table checks its counts
        // against the source when an update ends, so deleting in the other order would be refused.
        rows.erase(rows.begin() + ip.row);
        t.deleteRows({ ip });
    }
};

std::vector<std::string> numbered(const std::string& prefix, int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(prefix + std::to_string(i));
    return v;
}

} // namespace

class Table : public ScreenFixture {
protected:
    // A test that wants another source or its own makeCell sets it before this call, because the
    // source is handed over here and show() brings up the first cells.
    void build(std::vector<std::vector<std::string>> sections)
    {
        source->sections = std::move(sections);
        auto root = std::make_shared<ViewController>();
        table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
        table->registerCell("row", [this] {
            // This runs when a new cell has to be made and not when a used one is handed out
            // again, which is what lets cellsMade measure reuse.
            ++source->cellsMade;
            return makeCell ? makeCell() : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
        });
        table->setDataSource(source);
        table->setDelegate(source);
        root->view()->addSubview(table);
        show(root);
    }

    // The texts of the realised cells, top to bottom.
    std::vector<std::string> shownRows()
    {
        std::vector<std::string> out;
        for (auto& ip : table->indexPathsForVisibleRows())
            out.push_back(table->cellForRow(ip)->textLabel()->text());
        return out;
    }

    std::shared_ptr<RowsSource> source = std::make_shared<RowsSource>();
    std::shared_ptr<TableView> table;
    // The cells the table makes, when not the default ones.
    std::function<std::shared_ptr<TableViewCell>()> makeCell;
};

TEST_F(Table, TenThousandRowsRealiseOnlyWhatIsInViewWhileScrolledEndToEnd)
{
    build({ numbered("row ", 10000) });
    // Fifteen whole rows take 660 of the 667 points. Scrolled by 40, the screen shows 4 points of
    // one row, fifteen whole rows and 3 points of another, so 17 is the most that can be in view.
    const std::size_t onScreen = std::size_t(667 / 44) + 2;
    EXPECT_LE(table->visibleCells().size(), onScreen);
    EXPECT_EQ(table->contentSize().height, 10000 * 44);
    // A stride of 97 rows is far longer than a screen, so the rows of one stop are gone by the
    // next and their cells have to be taken over.
    for (int row = 0; row < 10000; row += 97) {
        ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, row }));
        EXPECT_LE(table->visibleCells().size(), onScreen);
        EXPECT_EQ(table->cellForRow({ 0, row })->textLabel()->text(), "row " + std::to_string(row));
    }
    ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, 9999 }));
    EXPECT_TRUE(driver.isShown("row 9999"));
    EXPECT_FALSE(driver.isShown("row 0"));
    // Cells are reused: only a screenful (and the pool) was ever made.
    EXPECT_LE(source->cellsMade, int(onScreen) + 2);
}

TEST_F(Table, DraggingScrollsAndRealisesTheRowsBelow)
{
    build({ numbered("row ", 100) });
    // The finger travels 400 points upwards in 20 moves. The bound of 300 below leaves some slack
    // and is still well past the 44 points of row 0.
    driver.drag({ 200, 600 }, { 200, 200 }, 20);
    EXPECT_GT(table->contentOffset().y, 300);
    EXPECT_FALSE(driver.isShown("row 0"));
    EXPECT_LE(table->visibleCells().size(), std::size_t(667 / 44) + 2);
    EXPECT_TRUE(source->selected.empty());  // a drag selects nothing
}

TEST_F(Table, TapSelectsTheRowUnderTheFinger)
{
    build({ { "张三", "李四" }, { "王五" } });
    EXPECT_TRUE(driver.tap("王五"));
    ASSERT_EQ(source->selected.size(), 1u);
    // The tapped name is the third one shown but row 0 of section 1, so a row number counted
    // across sections would fail here.
    EXPECT_EQ(source->selected[0], (IndexPath { 1, 0 }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 1, 0 }));
}

TEST_F(Table, BatchUpdatesKeepRowsAndDataInStep)
{
    build({ { "A", "B", "C" }, { "X" } });
    struct Case {
        const char* name;
        std::function<void(RowsSource&, TableView&)> change;
        std::vector<std::string> expected;  // realised rows after
    };
    // The cases run on one table, and each starts from the rows the one before it left, so their
    // order matters.
    std::vector<Case> cases {
        { "insert at top", [](RowsSource& s, TableView& t) {
             s.sections[0].insert(s.sections[0].begin(), "N");
             t.insertRows({ { 0, 0 } });
         }, { "N", "A", "B", "C", "X" } },
        { "delete and insert in one batch", [](RowsSource& s, TableView& t) {
             s.sections[0] = { "N", "C", "D" };  // B out, D in
             t.performBatchUpdates([&] {
                 // Deletes count rows as they were before the batch: in N A B C, rows 2 and 1 are
                 // B and A. Their order within the batch does not matter.
                 t.deleteRows({ { 0, 2 }, { 0, 1 } });
                 // Inserts count rows as they will be afterwards: with N and C left, D becomes row
                 // 2.
                 t.insertRows({ { 0, 2 } });
             });
         }, { "N", "C", "D", "X" } },
        { "move across sections", [](RowsSource& s, TableView& t) {
             s.sections[0] = { "N", "C" };
             s.sections[1] = { "D", "X" };
             // D only crosses the section boundary, so the list of texts reads the same as before,
             // while the counts go from 3 and 1 to 2 and 2.
             t.moveRow({ 0, 2 }, { 1, 0 });
         }, { "N", "C", "D", "X" } },
        { "delete a section", [](RowsSource& s, TableView& t) {
             s.sections.erase(s.sections.begin());
             t.deleteSections({ 0 });
         }, { "D", "X" } },
        { "insert a section", [](RowsSource& s, TableView& t) {
             s.sections.push_back({ "Y", "Z" });
             t.insertSections({ 1 });
         }, { "D", "X", "Y", "Z" } },
    };
    for (auto& k : cases) {
        k.change(*source, *table);
        driver.settle();
        // An accepted update leaves the error empty. A refused one would still show the right
        // rows, since the table then follows the data, so the rows alone would not prove that the
        // batch was taken.
        EXPECT_EQ(table->lastUpdateError(), "") << k.name;
        EXPECT_EQ(shownRows(), k.expected) << k.name;
    }
}

TEST_F(Table, InconsistentBatchIsRefusedWithAClearErrorAndTheTableFollowsTheData)
{
    build({ { "A", "B", "C" } });
    struct Case {
        const char* name;
        std::function<void(RowsSource&, TableView&)> change;
        const char* error;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases {
        { "row added without telling", [](RowsSource& s, TableView& t) {
             s.sections[0].push_back("D");
             // Three rows less the deleted one make two, but the source now holds four.
             t.deleteRows({ { 0, 0 } });
         }, "invalid number of rows in section 0", { "A", "B", "C", "D" } },
        { "delete past the end", [](RowsSource& s, TableView& t) {
             s.sections[0].pop_back();
             // Four rows less one make the three the source holds, so the counts agree; the batch
             // is refused because there is no row 40.
             t.deleteRows({ { 0, 40 } });
         }, "attempt to delete row 40 from section 0", { "A", "B", "C" } },
        { "section count off", [](RowsSource& s, TableView& t) {
             s.sections.push_back({ "X" });
             // Reloading a section adds none, so the table still expects one section where the
             // source has two.
             t.reloadSections({ 0 });
         }, "invalid number of sections", { "A", "B", "C", "X" } },
    };
    for (auto& k : cases) {
        bool ok = true;
        // The open batch holds back the check until endUpdates(), whose result then tells whether
        // the whole change was accepted.
        table->beginUpdates();
        k.change(*source, *table);
        ok = table->endUpdates();
        driver.settle();
        EXPECT_FALSE(ok) << k.name;
        EXPECT_NE(table->lastUpdateError().find(k.error), std::string::npos) << k.name << ": " << table->lastUpdateError();
        // A refused batch still ends with the table showing the source's rows, which are also the
        // starting point of the next case.
        EXPECT_EQ(shownRows(), k.rows) << k.name;
    }
}

TEST_F(Table, BatchesWhoseCountsAddUpAreStillRefusedWhenTheyGiveARowTwoFates)
{
    build({ { "A", "B", "C" }, { "X" } });
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> data;  // what the source holds after
        std::function<void(TableView&)> change;
        const char* error;
    };
    // The data of each case are chosen so that counting alone finds nothing wrong. Deleting B, for
    // example, leaves A and C, the two rows the source holds, so only the reload of that same row
    // gives the batch away. In the last case the new section does have one row, but the insert
    // names row 5 of it.
    std::vector<Case> cases {
        { "row moved twice", { { "B", "C", "A" }, { "A", "X" } },
            [](TableView& t) { t.moveRow({ 0, 0 }, { 0, 2 }); t.moveRow({ 0, 0 }, { 1, 0 }); },
            "attempt to move row [0,0] twice in one update" },
        { "row deleted and reloaded", { { "A", "C" }, { "X" } },
            [](TableView& t) { t.deleteRows({ { 0, 1 } }); t.reloadRows({ { 0, 1 } }); },
            "attempt to delete and reload the same row [0,1]" },
        { "deleted row also moved", { { "B", "C" }, { "A", "X" } },
            [](TableView& t) { t.deleteRows({ { 0, 0 } }); t.moveRow({ 0, 0 }, { 1, 0 }); },
            "attempt to move row [0,0], which is also deleted or reloaded" },
        { "two rows sent to one place", { { "N", "C", "A", "B" }, { "X" } },
            [](TableView& t) { t.insertRows({ { 0, 0 } }); t.moveRow({ 0, 2 }, { 0, 0 }); },
            "two rows inserted or moved to [0,0]" },
        { "deleted section also moved", { { "X" }, { "A", "B", "C" } },
            [](TableView& t) { t.deleteSections({ 0 }); t.moveSection(0, 1); },
            "attempt to move section 0, which is also deleted or reloaded" },
        { "row past the end of a new section", { { "A", "B", "C" }, { "X" }, { "N" } },
            [](TableView& t) { t.insertSections({ 2 }); t.insertRows({ { 2, 5 } }); },
            "attempt to insert row 5 into section 2, but there are only 1 rows in section 2" },
    };
    for (auto& k : cases) {
        source->sections = { { "A", "B", "C" }, { "X" } };
        // A refused batch leaves the table on that case's data, so each case first goes back to
        // three rows and one.
        table->reloadData();
        driver.settle();
        table->beginUpdates();
        // The source changes after the batch is opened, so the table's own counts are still those
        // of the reload above when the changes are recorded.
        source->sections = k.data;
        k.change(*table);
        EXPECT_FALSE(table->endUpdates()) << k.name;
        driver.settle();
        EXPECT_NE(table->lastUpdateError().find(k.error), std::string::npos) << k.name << ": " << table->lastUpdateError();
        std::vector<std::string> all;
        for (auto& sec : k.data)
            all.insert(all.end(), sec.begin(), sec.end());
        EXPECT_EQ(shownRows(), all) << k.name;  // refused, the table follows the data
    }
}

TEST_F(Table, SwipeRevealsDeleteAndCommitsThroughTheDataSource)
{
    build({ { "A", "B", "C" } });
    ASSERT_TRUE(driver.swipe(driver.findText("B"), SwipeDirection::Left));
    EXPECT_EQ(table->swipedRow(), (IndexPath { 0, 1 }));
    // Tapping the revealed button leads to commitEditingStyle() in the source, which drops B from
    // its data and then has the table delete the row.
    EXPECT_TRUE(driver.tap("删除"));
    ASSERT_EQ(source->deleted.size(), 1u);
    EXPECT_EQ(source->deleted[0], (IndexPath { 0, 1 }));
    EXPECT_EQ(shownRows(), (std::vector<std::string> { "A", "C" }));
    // Neither the swipe nor the tap on the button may pass for a tap on the row.
    EXPECT_TRUE(source->selected.empty());
}

TEST_F(Table, SectionIndexScrollsToTheSection)
{
    class Indexed : public RowsSource {
    public:
        std::vector<std::string> sectionIndexTitles(TableView&) override { return { "A", "B" }; }
    };
    // The source is replaced before build(), which fills in the sections of whatever source is set
    // and hands it to the table.
    source = std::make_shared<Indexed>();
    build({ numbered("a", 30), numbered("b", 30) });
    EXPECT_TRUE(table->selectSectionIndexTitle("B"));
    // Section 0 is 30 * 44 = 1320 points long, so section 1 starts off screen. The content of 2640
    // points allows offsets up to 1973, so its first row can reach the top.
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath { 1, 0 }));
    // A title that is not in the index is reported by the result.
    EXPECT_FALSE(table->selectSectionIndexTitle("Q"));
}

TEST_F(Table, TheIndexSearchEntryIsASymbolNotItsName)
{
    class Indexed : public RowsSource {
    public:
        std::vector<std::string> sectionIndexTitles(TableView&) override { return { TableView::kIndexSearch, "A" }; }
    };
    source = std::make_shared<Indexed>();
    build({ numbered("a", 30) });
    // The entry's name is a marker for the table and must not turn up as text on screen, while the
    // ordinary entry next to it must.
    EXPECT_FALSE(driver.findText(TableView::kIndexSearch));
    EXPECT_TRUE(driver.findText("A"));
}

namespace {

class TitledSource : public RowsSource {
public:
    std::vector<std::string> titles;
    // Left empty, the table settles the height itself; a titled header then takes 28 points.
    std::optional<double> headerHeight;
    // Indexed by section without a check, so a test has to give one title for each section before
    // the table is built.
    std::string titleForHeader(TableView&, int s) override { return titles[std::size_t(s)]; }
    std::optional<double> heightForHeader(TableView&, int) override { return headerHeight; }
};

// Rows of five different real heights behind a guess; counts every question.
class MeasuredSource : public RowsSource {
public:
    // Empty means that the delegate offers no estimate, and the table has to rely on its own
    // property.
    std::optional<double> guess;
    std::map<IndexPath, int> asked;

    static double realHeight(int row) { return 30 + (row % 5) * 20; }
    std::optional<double> heightForRow(TableView&, const IndexPath& ip) override
    {
        ++asked[ip];
        return realHeight(ip.row);
    }
    std::optional<double> estimatedHeightForRow(TableView&, const IndexPath&) override { return guess; }
};

} // namespace

TEST_F(Table, PlainTablePinsTheHeaderOfTheSectionUnderTheTopEdgeAndHandsItOver)
{
    // Three sections of ten 44-point rows under 28-point titled headers: a
    // section spans 468 points.
    struct Case {
        const char* name;
        TableViewStyle style;
        double insetTop;
        double offset;
        std::optional<int> pinned;
        int section;  // whose header is checked
        double headerY;
    };
    // Section 1's header starts at 468. At offset 450 it leaves section 0's header no room at the
    // top edge, so that one is pushed up to 468 - 28 = 440. At 500 the boundary has passed and
    // header 1 sits at the edge itself. With an inset of 64 the edge lies lower, so offset 200
    // pins at 264.
    const std::vector<Case> cases {
        { "at rest nothing is pinned", TableViewStyle::Plain, 0, 0, std::nullopt, 0, 0 },
        { "rows under the top edge", TableViewStyle::Plain, 0, 100, 0, 0, 100 },
        { "pushed up by the next header", TableViewStyle::Plain, 0, 450, 0, 0, 440 },
        { "the next header follows its own rows", TableViewStyle::Plain, 0, 450, 0, 1, 468 },
        { "handed over past the boundary", TableViewStyle::Plain, 0, 500, 1, 1, 500 },
        { "deep in the second section", TableViewStyle::Plain, 0, 700, 1, 1, 700 },
        { "pinned below the top inset", TableViewStyle::Plain, 64, 200, 0, 0, 264 },
        { "grouped tables do not pin", TableViewStyle::Grouped, 0, 480, std::nullopt, 1, 0 },
    };
    for (auto& c : cases) {
        auto titled = std::make_shared<TitledSource>();
        titled->titles = { "A", "B", "C" };
        source = titled;
        build({ numbered("a", 10), numbered("b", 10), numbered("c", 10) });
        // build() makes a plain table, so the grouped one is made by hand and takes its place. It
        // is added before the old table is removed, because the superview is reached through the
        // old one.
        if (c.style == TableViewStyle::Grouped) {
            auto grouped = std::make_shared<TableView>(table->frame(), TableViewStyle::Grouped);
            grouped->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row"); });
            grouped->setDataSource(source);
            grouped->setDelegate(source);
            table->superview()->addSubview(grouped);
            table->removeFromSuperview();
            table = grouped;
        }
        table->setContentInset({ c.insetTop, 0, 0, 0 });
        table->setContentOffset({ 0, c.offset });
        driver.settle();
        EXPECT_EQ(table->pinnedHeaderSection(), c.pinned) << c.name;
        // A grouped header stays where the layout put it, so the expected place is read from the
        // table and the case's headerY is not used.
        double expected = c.style == TableViewStyle::Grouped ? table->rectForHeader(c.section).y() : c.headerY;
        auto header = table->headerView(c.section);
        ASSERT_TRUE(header) << c.name;
        EXPECT_EQ(header->frame().y(), expected) << c.name;
        // Drawn over the rows: a touch there lands on the header, not a row.
        Point inHeader = header->convertPoint({ 20, header->bounds().height() / 2 }, nullptr);
        auto hit = window->hitTest(inHeader);
        // The touch may land on a view inside the header, such as its label, so a descendant
        // counts as well.
        EXPECT_TRUE(hit && (hit == header || hit->isDescendantOf(header.get()))) << c.name;
        // A swipe there leaves the rows beneath alone.
        driver.swipe(header, SwipeDirection::Left);
        EXPECT_FALSE(table->swipedRow()) << c.name;
        if (c.pinned) {
            EXPECT_NE(driver.dump().find("pinned-header=" + std::to_string(*c.pinned)), std::string::npos) << c.name;
        }
        // Only headers in view are realised, as cells are.
        for (int s = 0; s < table->numberOfSections(); ++s)
            if (auto h = table->headerView(s)) {
                // The table's bounds move with its offset, so meeting them means being in view.
                // Headers that are not realised come back null and are skipped.
                EXPECT_TRUE(h->frame().intersects(table->bounds())) << c.name << " header " << s;
            }
    }
}

TEST_F(Table, AutomaticHeaderHeightIsTheTitlesHeight)
{
    struct Case {
        std::string title;
        double height;
    };
    for (auto& c : std::vector<Case> { { "已完成", 28 }, { "", 0 } }) {
        auto titled = std::make_shared<TitledSource>();
        titled->titles = { c.title };
        // Asking for the automatic height must leave the title in charge: an empty title gives a
        // header of no height, not an empty band of 28 points.
        titled->headerHeight = TableViewAutomaticDimension;
        source = titled;
        build({ { "a" } });
        EXPECT_EQ(table->rectForHeader(0).height(), c.height) << c.title;
    }
}

TEST_F(Table, EstimatedHeightsMeasureOnlyRealisedRowsAndSettleToTheRealContentSize)
{
    struct Case {
        const char* name;
        double property;
        std::optional<double> delegate;
    };
    // The same guess of 60 comes in by two ways: from the table's property, or from the delegate
    // while the property is 0. Both must lead to the same measuring.
    const std::vector<Case> cases {
        { "estimated row height", 60, std::nullopt },
        { "delegate's estimate", 0, 60 },
    };
    constexpr int kRows = 10000;
    for (auto& c : cases) {
        auto measured = std::make_shared<MeasuredSource>();
        measured->guess = c.delegate;
        source = measured;
        // Configured before the first layout, as a screen does in viewDidLoad.
        source->sections = { numbered("row ", kRows) };
        auto root = std::make_shared<ViewController>();
        table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row"); });
        table->setEstimatedRowHeight(c.property);
        table->setDataSource(source);
        table->setDelegate(source);
        root->view()->addSubview(table);
        show(root);

        auto realised = [&] {
            std::set<IndexPath> out;
            for (auto& ip : table->indexPathsForVisibleRows())
                out.insert(ip);
            return out;
        };
        // Starts with the rows of the first layout and grows at each stop, so that in the end it
        // can be compared with the rows whose heights were asked.
        std::set<IndexPath> everRealised = realised();
        EXPECT_LE(measured->asked.size(), 30u) << c.name;
        for (auto& [ip, n] : measured->asked)
            EXPECT_TRUE(everRealised.count(ip)) << c.name << " asked off screen " << ip.description();
        // Five rows take 350 points, about half a screen, so successive stops overlap and no row
        // is passed over without being shown.
        for (int row = 0; row < kRows; row += 5) {
            ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, row })) << c.name << " " << row;
            auto now = realised();
            everRealised.insert(now.begin(), now.end());
        }
        ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, kRows - 1 }));
        // Every row asked once, when it was shown, never again.
        EXPECT_EQ(measured->asked.size(), std::size_t(kRows)) << c.name;
        // A second question for a row would mean that its measured height was lost when it
        // scrolled away.
        EXPECT_TRUE(std::all_of(measured->asked.begin(), measured->asked.end(), [](auto& a) { return a.second == 1; })) << c.name;
        EXPECT_EQ(everRealised.size(), std::size_t(kRows)) << c.name;
        // Two thousand rounds of 350 points give 700000, where the guesses alone made 600000, so
        // the content height is right only once the real heights have replaced them.
        double total = 0;
        for (int row = 0; row < kRows; ++row)
            total += MeasuredSource::realHeight(row);
        EXPECT_EQ(table->contentSize().height, total) << c.name;
        EXPECT_EQ(table->cellForRow({ 0, kRows - 1 })->frame().maxY(), total) << c.name;
        // The measured rows made the content longer than guessed, and the last stop still has to
        // rest at the real end.
        EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << c.name;
    }
}

TEST_F(Table, RowsMeasuredAboveTheScreenDoNotMoveWhatTheFingerHolds)
{
    auto measured = std::make_shared<MeasuredSource>();
    source = measured;
    source->sections = { numbered("row ", 2000) };
    auto root = std::make_shared<ViewController>();
    table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
    table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row"); });
    table->setEstimatedRowHeight(60);
    table->setDataSource(source);
    table->setDelegate(source);
    root->view()->addSubview(table);
    show(root);
    // Straight to the end: everything above is still a guess.
    ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, 1999 }));
    const double heightBefore = table->contentSize().height;
    // The finger pulls the content down step by step; rows entering at the
    // top are measured, yet a row on screen moves exactly with the finger.
    Point finger { 200, 100 };
    window->sendTouch(Touch::Phase::Began, finger);
    // This first move gets the drag going before anything is compared; the steps in the loop then
    // have to match the finger exactly.
    finger.y += 20;
    window->sendTouch(Touch::Phase::Moved, finger);
    for (int step = 0; step < 25; ++step) {
        // The fourth visible row has rows above it and is far enough from the lower edge to stay
        // on screen through a step of 20 points.
        auto held = table->indexPathsForVisibleRows()[3];
        double before = table->cellForRow(held)->convertPoint({ 0, 0 }, nullptr).y;
        finger.y += 20;
        window->sendTouch(Touch::Phase::Moved, finger);
        // Lays out at once, so a row that enters at the top is measured within this very step.
        window->layoutIfNeeded();
        auto cell = table->cellForRow(held);
        ASSERT_TRUE(cell) << step;
        // A row above that measures 110 instead of 60 pushes the held row 50 points down in the
        // content. The offset has to grow by the same 50, or the row would jump away from the
        // finger.
        EXPECT_DOUBLE_EQ(cell->convertPoint({ 0, 0 }, nullptr).y, before + 20) << "step " << step;
    }
    window->sendTouch(Touch::Phase::Ended, finger);
    driver.settle();
    // Shows that guesses really were replaced on the way; with an unchanged height the steps above
    // would have proved little.
    EXPECT_NE(table->contentSize().height, heightBefore);
    EXPECT_GT(measured->asked.size(), 20u);
}

TEST_F(Table, SectionHeadersAreReusedAsTheyScrollAway)
{
    class Headed : public RowsSource {
    public:
        int headersMade = 0;
        std::shared_ptr<View> viewForHeader(TableView& t, int s) override
        {
            auto v = t.dequeueReusableHeaderFooterView("header");
            // The cast relies on the factory registered below, which puts a label in as the first
            // subview.
            if (v)  // registered only after the first layout
                static_cast<Label&>(*v->subviews().front()).setText("第" + std::to_string(s) + "组");
            return v;
        }
        std::optional<double> heightForHeader(TableView&, int) override { return 30; }
    };
    auto headed = std::make_shared<Headed>();
    source = headed;
    std::vector<std::vector<std::string>> sections;
    for (int s = 0; s < 40; ++s)
        sections.push_back(numbered(std::to_string(s) + "-", 5));
    build(sections);
    // The lambda holds its own reference to the source, so the counter stays valid for as long as
    // the table keeps the factory.
    table->registerHeaderFooter("header", [headed] {
        ++headed->headersMade;
        auto v = std::make_shared<View>();
        v->addSubview(std::make_shared<Label>());
        return v;
    });
    // The first layout ran before the factory was registered and got no header views; the reload
    // asks for them again.
    table->reloadData();
    // A section is 30 + 5 * 44 = 250 points, so a stride of three sections is longer than the
    // screen and the headers change over from stop to stop.
    for (int s = 0; s < 40; s += 3) {
        ASSERT_TRUE(driver.scrollTableToRow(*table, { s, 2 }));
        EXPECT_TRUE(driver.isShown("第" + std::to_string(s) + "组")) << s;
    }
    // A screenful of sections at a time, never one per section.
    EXPECT_LE(headed->headersMade, 6);
}

namespace {

// Remembers the text it showed when it last laid itself out.
class LayoutRecordingCell : public TableViewCell {
public:
    LayoutRecordingCell() : TableViewCell(TableViewCellStyle::Default, "row") { }
    void layoutSubviews() override
    {
        // The text is noted after the base class has laid the cell out. A cell that gets a new
        // text but is not laid out again keeps the old row's text here, which gives it away.
        TableViewCell::layoutSubviews();
        laidOutText = textLabel()->text();
    }
    std::string laidOutText;
};

} // namespace

TEST_F(Table, CellsTakenBackWhileScrollingAreLaidOutForTheirNewRowAndNoOtherCellStaysOnTheTable)
{
    makeCell = [] { return std::make_shared<LayoutRecordingCell>(); };
    build({ numbered("row ", 200) });
    // Small steps hand a row or two over; screenful steps hand every row over.
    for (double step : { 30.0, 667.0 }) {
        // A step of 30 is less than a row, so cells change hands one or two at a time; 667 is a
        // whole screen, so none of the rows shown stays. The bound of 8133 is the last offset that
        // still fills the screen.
        for (double y = 0; y < 200 * 44 - 667; y += step) {
            table->setContentOffset({ 0, y });
            // Forces the layout for this offset, as the checks below have to see its rows and not
            // those of the step before.
            table->layoutIfNeeded();
            std::set<const View*> shown;
            for (auto& cell : table->visibleCells()) {
                shown.insert(cell.get());
                auto ip = table->indexPathForCell(*cell);
                ASSERT_TRUE(ip);
                EXPECT_EQ(cell->frame(), table->rectForRow(*ip));
                EXPECT_EQ(static_cast<LayoutRecordingCell&>(*cell).laidOutText, "row " + std::to_string(ip->row));
            }
            for (auto& sub : table->subviews()) {
                // The table may hold other subviews besides cells, and those are no concern of
                // this check.
                if (dynamic_cast<TableViewCell*>(sub.get())) {
                    EXPECT_TRUE(shown.count(sub.get())) << "a cell out of view stayed on the table at " << y;
                }
            }
        }
    }
}

TEST_F(Table, ATextFieldBeingEditedInARowThatScrollsAwayStopsEditingBeforeItsCellShowsAnotherRow)
{
    build({ numbered("row ", 200) });
    auto cell = table->cellForRow({ 0, 0 });
    ASSERT_TRUE(cell);
    auto field = std::make_shared<TextField>(Rect(100, 4, 200, 36));
    // The field is put into the cell itself, so it travels with the cell when that is reused.
    // Still being edited, it would take typing for a row it does not belong to.
    cell->contentView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Small steps up to about 45 rows down hand the first row's cell on in the ordinary way, as a
    // scrolling finger would.
    for (double y = 0; y <= 2000; y += 30) {
        table->setContentOffset({ 0, y });
        table->layoutIfNeeded();
    }
    // A row out of view has no cell, which shows that row 0 really was left before the field is
    // checked.
    EXPECT_FALSE(table->cellForRow({ 0, 0 }));
    EXPECT_FALSE(field->isFirstResponder());
}

// A keyboard (or a bar) the insets stand for covers the table's edges:
// scrolling to a row places it in what they leave shown.
TEST_F(Table, ScrollingToARowPlacesItWithinWhatTheInsetsLeaveShown)
{
    build({ numbered("行", 100) });
    table->setRowHeight(44);
    table->reloadData();
    table->setContentInset({ 64, 0, 300, 0 });  // shown: 64 to 367 of 667
    struct Case {
        TableViewScrollPosition position;
        int row;
        double from;
        double offset;
    };
    // Row 50 spans 2200 to 2244 and must fit between 64 and 367. Top gives 2200 - 64 = 2136,
    // Bottom 2244 - 367 = 1877 and Middle 2222 - 215.5 = 2006.5. Row 7 ends at 352, which at
    // offset -64 is 416 in the table, so None scrolls just far enough, to -15. Row 5 lies at 284
    // to 328 and stays put.
    const Case cases[] = {
        { TableViewScrollPosition::Top, 50, -64, 2200 - 64 },
        { TableViewScrollPosition::Bottom, 50, -64, 2244 - 367 },
        { TableViewScrollPosition::Middle, 50, -64, 2222 - 64 - 303.0 / 2 },
        { TableViewScrollPosition::None, 7, -64, 352 - 367 },  // under the keyboard: up to its top
        { TableViewScrollPosition::None, 5, -64, -64 },  // shown: stays
        { TableViewScrollPosition::None, 50, 2500, 2200 - 64 },  // above: down to under the top inset
        { TableViewScrollPosition::Top, 0, 500, -64 },
        { TableViewScrollPosition::Bottom, 99, 0, 4400 + 300 - 667 },  // the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " from " << c.from);
        // Each case sets its own starting offset, because None depends on where the table stands:
        // the same row is brought to the top or the bottom edge, or left alone.
        table->setContentOffset({ 0, c.from });
        table->scrollToRow(IndexPath::forRow(c.row, 0), c.position, false);
        EXPECT_DOUBLE_EQ(table->contentOffset().y, c.offset);
    }
}
