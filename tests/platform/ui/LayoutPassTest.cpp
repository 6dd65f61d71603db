/*
 * Checks which views a layout pass lays out again, by counting layouts in subclasses of View and
 * TableViewCell. The first test builds a fresh five-view tree for each case, shows it, applies one
 * change, settles the driver and compares the views whose count rose with the expected set. The
 * second test keeps one table through all its cases, so a case starts from the state the one
 * before it left. Its rows share one global counter, and row 3 is looked up again after the
 * change.
 */
#include "ScreenFixture.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <map>
#include <set>

using namespace platform;

namespace {

// Counts its own layouts; may run one extra step when it lays out.
class PassCountingView : public View {
public:
    using View::View;
    int layouts = 0;
    std::function<void()> duringLayout;
    void layoutSubviews() override
    {
        View::layoutSubviews();
        ++layouts;
        // std::exchange empties the member before the step runs, so a step works for one layout
        // only and cannot repeat if it causes another pass.
        if (auto step = std::exchange(duringLayout, nullptr))
            step();
    }
};

// Layouts of all rows: a reload may hand a row another cell from the pool.
int passCellLayouts = 0;

// A row that counts its layouts and remembers the size and text it had then.
class PassCountingCell : public TableViewCell {
public:
    PassCountingCell() : TableViewCell(TableViewCellStyle::Default, "row") { }
    Size laidOutSize;
    std::string laidOutText;
    void layoutSubviews() override
    {
        // The base class goes first, so the size and text noted below are those the finished
        // layout used.
        TableViewCell::layoutSubviews();
        ++passCellLayouts;
        laidOutSize = bounds().size;
        laidOutText = textLabel()->text();
    }
};

class PassRows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> texts;
    // Keyed by row number. Rows without an entry are left to the table's own height.
    std::map<int, double> heights;
    int numberOfRows(TableView&, int) override { return int(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        // A cell from the pool may still carry another row's text, so the text is set on every
        // request.
        cell->textLabel()->setText(texts[std::size_t(ip.row)]);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath& ip) override
    {
        auto it = heights.find(ip.row);
        // The empty optional means no height of its own: row 3 is expected at 44 until the second
        // case stores 90 for it.
        return it == heights.end() ? std::optional<double>() : it->second;
    }
};

} // namespace

class LayoutPass : public ScreenFixture { };

// The window's pass reaches every view that waits, however deep and however
// it came to wait, and lays out no view where nothing changed.
TEST_F(LayoutPass, ReachesEveryWaitingViewAndOnlyThose)
{
    // root holds branchA and branchB, and each branch holds its own leaf.
    struct Tree {
        std::shared_ptr<PassCountingView> root, branchA, leafA, branchB, leafB;
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        // The exact set of views whose count must rise; a view laid out without being named here
        // fails the case too.
        std::set<std::string> laidOut;
    };
    const Case cases[] = {
        { "nothing changed", [](Tree&) { }, {} },
        { "a deep view asks", [](Tree& t) { t.leafA->setNeedsLayout(); }, { "leafA" } },
        { "a deep view is resized", [](Tree& t) { t.leafB->setFrame(Rect(0, 0, 80, 30)); }, { "leafB" } },
        { "a deep view only moves", [](Tree& t) { t.leafB->setFrame(Rect(5, 5, 40, 20)); }, {} },
        { "a branch off the window waits, then comes back",
            [](Tree& t) {
                // Taking the branch out and putting it back changes root and branchA as well, so
                // both are expected beside the leaf; branchB and leafB stay untouched.
                t.branchA->removeFromSuperview();
                t.leafA->setNeedsLayout();
                t.root->addSubview(t.branchA);
            },
            { "root", "branchA", "leafA" } },
        { "a branch whose leaf waits moves under the other branch",
            [](Tree& t) {
                // leafB asks while its branch is off the window. root loses a child and leafA
                // gains one, so both lay out, but branchA, which lies between them, does not.
                t.branchB->removeFromSuperview();
                t.leafB->setNeedsLayout();
                t.leafA->addSubview(t.branchB);
            },
            { "root", "leafA", "branchB", "leafB" } },
        { "one leaf's layout asks for a leaf further on",
            [](Tree& t) {
                t.leafA->setNeedsLayout();
                // The request comes in the middle of the pass, from leafA's own layout, and must
                // still be met by the time the driver has settled.
                t.leafA->duringLayout = [leaf = t.leafB] { leaf->setNeedsLayout(); };
            },
            { "leafA", "leafB" } },
    };
    for (const auto& c : cases) {
        Tree t;
        // The list holds pointers to the members, so that the loop fills the tree itself and not
        // copies.
        for (auto* v : { &t.root, &t.branchA, &t.leafA, &t.branchB, &t.leafB })
            *v = std::make_shared<PassCountingView>(Rect(0, 0, 40, 20));
        auto controller = std::make_shared<ViewController>();
        controller->view()->addSubview(t.root);
        t.root->addSubview(t.branchA);
        t.branchA->addSubview(t.leafA);
        t.root->addSubview(t.branchB);
        t.branchB->addSubview(t.leafB);
        show(controller);
        const std::pair<const char*, PassCountingView*> named[] = { { "root", t.root.get() }, { "branchA", t.branchA.get() },
            { "leafA", t.leafA.get() }, { "branchB", t.branchB.get() }, { "leafB", t.leafB.get() } };
        std::map<std::string, int> before;
        for (auto& [name, v] : named) {
            // Showing must lay out each view exactly once. This also makes sure that no view still
            // waits from the set-up, which would blur what the change causes.
            ASSERT_EQ(v->layouts, 1) << c.name << ": " << name << " on first showing";
            before[name] = v->layouts;
        }
        c.change(t);
        driver.settle();
        std::set<std::string> laidOut;
        for (auto& [name, v] : named)
            if (v->layouts != before[name])
                laidOut.insert(name);
        EXPECT_EQ(laidOut, c.laidOut) << c.name;
        // A count that rose is not enough: a view left marked would be laid out again on a later
        // pass for no reason.
        for (auto& [name, v] : named)
            EXPECT_FALSE(v->needsLayout()) << c.name << ": " << name << " still waits";
    }
}

// Rows lay out again when their height or their contents change, and not
// when the table is merely laid out again.
TEST_F(LayoutPass, RowsLayOutAgainWhenTheirSizeOrContentsChange)
{
    auto rows = std::make_shared<PassRows>();
    // At 44 points a row, 40 rows take 1760 points, more than the table's 667, so they cannot all
    // be on screen. Row 3 spans 132 to 176 and stays visible in all cases.
    for (int i = 0; i < 40; ++i)
        rows->texts.push_back("row " + std::to_string(i));
    auto controller = std::make_shared<ViewController>();
    auto table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
    // The name must match the one that PassRows asks for, and be registered before the table first
    // wants a cell.
    table->registerCell("row", [] { return std::make_shared<PassCountingCell>(); });
    table->setDataSource(rows);
    table->setDelegate(rows);
    controller->view()->addSubview(table);
    show(controller);
    // The static cast holds because "row" is registered with PassCountingCell alone.
    auto cellAt = [&](int row) { return std::static_pointer_cast<PassCountingCell>(table->cellForRow({ 0, row })); };
    ASSERT_TRUE(cellAt(3));

    struct Case {
        const char* name;
        std::function<void()> change;
        bool laysOutAgain;
        Size size;
        std::string text;
    };
    // The order matters: the height of 90 and the new text stay in force for the cases after the
    // ones that set them.
    const Case cases[] = {
        { "nothing changed", [&] { table->setNeedsLayout(); }, false, { 375, 44 }, "row 3" },
        { "the row grows", [&] { rows->heights[3] = 90; table->reloadData(); }, true, { 375, 90 }, "row 3" },
        { "the row's text changes", [&] { rows->texts[3] = "改名的行"; table->reloadRows({ { 0, 3 } }); }, true, { 375, 90 }, "改名的行" },
        { "the row asks", [&] { cellAt(3)->setNeedsLayout(); }, true, { 375, 90 }, "改名的行" },
        { "the table narrows", [&] { table->setFrame(Rect(0, 0, 320, 667)); }, true, { 320, 90 }, "改名的行" },
    };
    for (const auto& c : cases) {
        auto cell = cellAt(3);
        ASSERT_TRUE(cell) << c.name;
        // The counter covers all rows, so the case that expects no layout fails if even one other
        // row lays out.
        const int before = passCellLayouts;
        c.change();
        driver.settle();
        // A reload may have put a different cell at row 3, so the one fetched before the change
        // can be out of use.
        cell = cellAt(3);
        ASSERT_TRUE(cell) << c.name;
        EXPECT_EQ(passCellLayouts != before, c.laysOutAgain) << c.name;
        EXPECT_EQ(cell->laidOutSize, c.size) << c.name;
        EXPECT_EQ(cell->laidOutText, c.text) << c.name;
        EXPECT_FALSE(cell->needsLayout()) << c.name;
    }
}
