/*
 * Tests the reordering of table rows by dragging, with one object as both data source and
 * delegate. A drag asks it for a target, and a drop that changes the row's place calls moveRow,
 * which edits the source's lists. The tests then compare the recorded moves, the lists and the
 * texts of the cells on screen, which must agree. Drags come whole from the driver's dragRow, or
 * touch by touch through the window where a test has to look at the table mid-drag. A test must
 * call build() first, as the fixture makes no table by itself.
 */
#include "ScreenFixture.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using namespace platform;

namespace {

constexpr const char* kAddRow = "添加";

// Lists whose items the user may reorder within their list, above the list's
// add row, as a form of list-valued rows does.
class ListsSource : public TableViewDataSource, public TableViewDelegate {
public:
    // Each inner list is one table section and ends with kAddRow; the clamp in
    // targetIndexPathForMoveFromRow relies on that.
    std::vector<std::vector<std::string>> sections;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::vector<IndexPath> proposals;

    const std::string& item(const IndexPath& ip) const { return sections[std::size_t(ip.section)][std::size_t(ip.row)]; }
    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[std::size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText(item(ip));
        return cell;
    }
    bool canMoveRow(TableView&, const IndexPath& ip) override { return item(ip) != kAddRow; }
    // The destination is an index into the list after the row has been taken out, so the erase
    // must come before the insert. Moving A from 0 to 2 in A B C D first leaves B C D, and
    // inserting at 2 then gives B C A D. The text is copied beforehand because the erase
    // invalidates the element.
    void moveRow(TableView&, const IndexPath& from, const IndexPath& to) override
    {
        moves.push_back({ from, to });
        auto& src = sections[std::size_t(from.section)];
        std::string moved = src[std::size_t(from.row)];
        src.erase(src.begin() + from.row);
        auto& dst = sections[std::size_t(to.section)];
        dst.insert(dst.begin() + to.row, moved);
    }
    // Keeps a row in its own list and above the add row. The row count still includes the dragged
    // row, so the count less 2 is the last item's index: with five rows, a proposal of 4 becomes
    // 3. A proposal in another section gives back the starting path, which ends as no move.
    IndexPath targetIndexPathForMoveFromRow(TableView& t, const IndexPath& from, const IndexPath& proposed) override
    {
        proposals.push_back(proposed);
        if (proposed.section != from.section)
            return from;
        return { from.section, std::min(proposed.row, t.numberOfRows(from.section) - 2) };
    }
};

} // namespace

class TableEditing : public ScreenFixture {
protected:
    // Replaces both source and table, so a test that loops over cases starts each one with
    // untouched lists and an empty move log.
    void build()
    {
        source = std::make_shared<ListsSource>();
        source->sections = { { "A", "B", "C", "D", kAddRow }, { "X", "Y", kAddRow } };
        auto root = std::make_shared<ViewController>();
        table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row"); });
        table->setDataSource(source);
        table->setDelegate(source);
        root->view()->addSubview(table);
        show(root);
        table->setEditing(true);
        driver.settle();
    }

    // The texts of the realised cells, section by section.
    std::vector<std::vector<std::string>> shownRows()
    {
        std::vector<std::vector<std::string>> out(std::size_t(table->numberOfSections()));
        for (auto& ip : table->indexPathsForVisibleRows())
            out[std::size_t(ip.section)].push_back(table->cellForRow(ip)->textLabel()->text());
        return out;
    }

    // Needs a realised cell, as the result of cellForRow is used unchecked. It reads the cell's
    // own position, so it follows a row that is being dragged.
    double windowY(const IndexPath& ip) { return table->cellForRow(ip)->convertPoint({ 0, 0 }, nullptr).y; }

    std::shared_ptr<ListsSource> source;
    std::shared_ptr<TableView> table;
};

TEST_F(TableEditing, DraggedRowMovesOnceToTheDelegatesTargetAndTheTableStaysInStep)
{
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        IndexPath from, to;
        std::vector<std::pair<IndexPath, IndexPath>> moves;
        Rows rows;
    };
    const std::vector<Case> cases {
        { "down", { 0, 0 }, { 0, 2 }, { { { 0, 0 }, { 0, 2 } } }, { { "B", "C", "A", "D", kAddRow }, { "X", "Y", kAddRow } } },
        { "up", { 0, 3 }, { 0, 1 }, { { { 0, 3 }, { 0, 1 } } }, { { "A", "D", "B", "C", kAddRow }, { "X", "Y", kAddRow } } },
        { "onto the add row stops above it", { 0, 1 }, { 0, 4 }, { { { 0, 1 }, { 0, 3 } } },
            { { "A", "C", "D", "B", kAddRow }, { "X", "Y", kAddRow } } },
        { "into another list stays", { 1, 0 }, { 0, 1 }, {}, { { "A", "B", "C", "D", kAddRow }, { "X", "Y", kAddRow } } },
        { "back to its own place", { 0, 2 }, { 0, 2 }, {}, { { "A", "B", "C", "D", kAddRow }, { "X", "Y", kAddRow } } },
    };
    for (auto& c : cases) {
        build();
        // True here means that the drag was carried out, not that a row moved: the last two cases
        // expect it too, with no moves.
        ASSERT_TRUE(driver.dragRow(*table, c.from, c.to)) << c.name;
        EXPECT_FALSE(table->isReordering()) << c.name;
        EXPECT_EQ(source->moves, c.moves) << c.name;
        EXPECT_EQ(source->sections, c.rows) << c.name;
        EXPECT_EQ(shownRows(), c.rows) << c.name;
        EXPECT_EQ(table->lastUpdateError(), "") << c.name;
        // Cells sit in their rows' places again.
        for (auto& ip : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRow(ip)->frame(), table->rectForRow(ip)) << c.name << " " << ip.description();
        // Later updates are checked against the moved rows and pass.
        source->sections[0].insert(source->sections[0].begin(), "N");
        // The source already holds "N", so the table has to be told of one insert for the counts
        // to match: section 0 goes from five rows to six.
        EXPECT_TRUE(table->performBatchUpdates([&] { table->insertRows({ { 0, 0 } }); })) << c.name << ": " << table->lastUpdateError();
        EXPECT_EQ(shownRows(), source->sections) << c.name;
    }
}

TEST_F(TableEditing, RowMovesLiveUnderTheFingerAndAnEndedDragChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(Point)> end;
    };
    // Each ending gets the finger's last position. The two that change the table first still send
    // the Ended touch, which must not drop the row.
    const std::vector<Case> cases {
        { "touch cancelled", [this](Point p) { window->sendTouch(Touch::Phase::Cancelled, p); } },
        { "editing ends mid-drag", [this](Point p) {
             table->setEditing(false);
             window->sendTouch(Touch::Phase::Ended, p);
         } },
        { "table reloaded mid-drag", [this](Point p) {
             table->reloadData();
             window->sendTouch(Touch::Phase::Ended, p);
         } },
    };
    for (auto& c : cases) {
        build();
        const double rowA = windowY({ 0, 0 }), rowB = windowY({ 0, 1 }), rowC = windowY({ 0, 2 });
        auto grip = table->cellForRow({ 0, 0 })->reorderControl();
        ASSERT_TRUE(grip) << c.name;
        Point finger = grip->convertPoint({ grip->bounds().width() / 2, grip->bounds().height() / 2 }, nullptr);
        window->sendTouch(Touch::Phase::Began, finger);
        // Ten moves of 10 points carry the row 100 points down, the offset expected of A below.
        for (int step = 0; step < 10; ++step) {
            finger.y += 10;
            window->sendTouch(Touch::Phase::Moved, finger);
        }
        // Only a layout pass is run here, so that the table is looked at while the finger is still
        // down.
        window->layoutIfNeeded();
        // A's middle is over C: A follows the finger, B and C have moved up.
        EXPECT_TRUE(table->isReordering()) << c.name;
        EXPECT_EQ(table->reorderDestination(), (IndexPath { 0, 2 })) << c.name;
        EXPECT_DOUBLE_EQ(windowY({ 0, 0 }), rowA + 100) << c.name;
        EXPECT_DOUBLE_EQ(windowY({ 0, 1 }), rowA) << c.name;
        EXPECT_DOUBLE_EQ(windowY({ 0, 2 }), rowB) << c.name;
        EXPECT_NE(driver.dump().find("reordering=[0,0]->[0,2]"), std::string::npos) << c.name;
        c.end(finger);
        driver.settle();
        EXPECT_FALSE(table->isReordering()) << c.name;
        EXPECT_TRUE(source->moves.empty()) << c.name;
        EXPECT_EQ(source->sections[0], (std::vector<std::string> { "A", "B", "C", "D", kAddRow })) << c.name;
        EXPECT_EQ(shownRows()[0], source->sections[0]) << c.name;
        EXPECT_DOUBLE_EQ(windowY({ 0, 0 }), rowA) << c.name;
        EXPECT_DOUBLE_EQ(windowY({ 0, 2 }), rowC) << c.name;
    }
}

TEST_F(TableEditing, OnlyMovableRowsInEditingModeShowTheReorderControl)
{
    build();
    for (auto& ip : table->indexPathsForVisibleRows()) {
        bool movable = source->item(ip) != kAddRow;
        EXPECT_EQ(table->cellForRow(ip)->showsReorderControl(), movable) << ip.description();
    }
    std::string dump = driver.dump();
    std::size_t grips = 0;
    for (auto at = dump.find("id=reorder-control"); at != std::string::npos; at = dump.find("id=reorder-control", at + 1))
        ++grips;
    // Four items in the first list and two in the second; the add rows have no grip.
    EXPECT_EQ(grips, 6u);
    EXPECT_FALSE(driver.dragRow(*table, { 0, 4 }, { 0, 0 }));

    table->setEditing(false);
    driver.settle();
    EXPECT_FALSE(driver.findId("reorder-control"));
    EXPECT_FALSE(driver.dragRow(*table, { 0, 0 }, { 0, 2 }));
    EXPECT_TRUE(source->moves.empty());
}

TEST_F(TableEditing, DraggingTheGripDoesNotScrollTheTable)
{
    build();
    // With eighteen rows the clamp allows targets up to 16, so the drop at 10 goes through as
    // proposed.
    source->sections[0] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", kAddRow };
    table->reloadData();
    table->setEditing(true);
    driver.settle();
    ASSERT_TRUE(driver.dragRow(*table, { 0, 0 }, { 0, 10 }));
    EXPECT_EQ(table->contentOffset().y, 0);
    ASSERT_EQ(source->moves.size(), 1u);
    EXPECT_EQ(source->moves[0], (std::pair<IndexPath, IndexPath> { { 0, 0 }, { 0, 10 } }));
}
