#include "ScreenFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using namespace platform;

namespace {

// Rows are texts; cells show them. Counts how many cells it ever made.
class RowsSource : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections;
    int cellsMade = 0;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deleted;

    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[std::size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText(sections[std::size_t(ip.section)][std::size_t(ip.row)]);
        return cell;
    }
    void didSelectRow(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& ip) override
    {
        deleted.push_back(ip);
        auto& rows = sections[std::size_t(ip.section)];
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
    void build(std::vector<std::vector<std::string>> sections)
    {
        source->sections = std::move(sections);
        auto root = std::make_shared<ViewController>();
        table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
        table->registerCell("row", [this] {
            ++source->cellsMade;
            return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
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
};

TEST_F(Table, TenThousandRowsRealiseOnlyWhatIsInViewWhileScrolledEndToEnd)
{
    build({ numbered("row ", 10000) });
    const std::size_t onScreen = std::size_t(667 / 44) + 2;
    EXPECT_LE(table->visibleCells().size(), onScreen);
    EXPECT_EQ(table->contentSize().height, 10000 * 44);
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
    std::vector<Case> cases {
        { "insert at top", [](RowsSource& s, TableView& t) {
             s.sections[0].insert(s.sections[0].begin(), "N");
             t.insertRows({ { 0, 0 } });
         }, { "N", "A", "B", "C", "X" } },
        { "delete and insert in one batch", [](RowsSource& s, TableView& t) {
             s.sections[0] = { "N", "C", "D" };  // B out, D in
             t.performBatchUpdates([&] {
                 t.deleteRows({ { 0, 2 }, { 0, 1 } });
                 t.insertRows({ { 0, 2 } });
             });
         }, { "N", "C", "D", "X" } },
        { "move across sections", [](RowsSource& s, TableView& t) {
             s.sections[0] = { "N", "C" };
             s.sections[1] = { "D", "X" };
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
             t.deleteRows({ { 0, 0 } });
         }, "invalid number of rows in section 0", { "A", "B", "C", "D" } },
        { "delete past the end", [](RowsSource& s, TableView& t) {
             s.sections[0].pop_back();
             t.deleteRows({ { 0, 40 } });
         }, "attempt to delete row 40 from section 0", { "A", "B", "C" } },
        { "section count off", [](RowsSource& s, TableView& t) {
             s.sections.push_back({ "X" });
             t.reloadSections({ 0 });
         }, "invalid number of sections", { "A", "B", "C", "X" } },
    };
    for (auto& k : cases) {
        bool ok = true;
        table->beginUpdates();
        k.change(*source, *table);
        ok = table->endUpdates();
        driver.settle();
        EXPECT_FALSE(ok) << k.name;
        EXPECT_NE(table->lastUpdateError().find(k.error), std::string::npos) << k.name << ": " << table->lastUpdateError();
        EXPECT_EQ(shownRows(), k.rows) << k.name;
    }
}

TEST_F(Table, SwipeRevealsDeleteAndCommitsThroughTheDataSource)
{
    build({ { "A", "B", "C" } });
    ASSERT_TRUE(driver.swipe(driver.findText("B"), SwipeDirection::Left));
    EXPECT_EQ(table->swipedRow(), (IndexPath { 0, 1 }));
    EXPECT_TRUE(driver.tap("删除"));
    ASSERT_EQ(source->deleted.size(), 1u);
    EXPECT_EQ(source->deleted[0], (IndexPath { 0, 1 }));
    EXPECT_EQ(shownRows(), (std::vector<std::string> { "A", "C" }));
    EXPECT_TRUE(source->selected.empty());
}

TEST_F(Table, SectionIndexScrollsToTheSection)
{
    class Indexed : public RowsSource {
    public:
        std::vector<std::string> sectionIndexTitles(TableView&) override { return { "A", "B" }; }
    };
    source = std::make_shared<Indexed>();
    build({ numbered("a", 30), numbered("b", 30) });
    EXPECT_TRUE(table->selectSectionIndexTitle("B"));
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath { 1, 0 }));
    EXPECT_FALSE(table->selectSectionIndexTitle("Q"));
}
