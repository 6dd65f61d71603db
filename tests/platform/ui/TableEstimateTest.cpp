/*
 * Checks that a table given one estimated row height measures rows only as they come on screen and
 * still places them exactly. GuessedRows answers with five repeating real heights and records the
 * questions, and the fixture's build() puts a table over it and shows it. The tests then append,
 * reload, scroll or set insets, let the driver settle, and compare offsets and rectangles with
 * sums of the real heights. The last test drives the row-top bookkeeping alone, without a screen.
 */
#include "ScreenFixture.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableRowTops.h"
#include "platform/ui/TableView.h"

#include <map>
#include <set>

using namespace platform;

namespace {

// Rows of five real heights behind the table's one guess; counts every
// question the table asks about them.
class GuessedRows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> rows;
    std::map<int, int> asked;
    int guessesAsked = 0;

    // Heights run 30, 50, 70, 90, 110 and repeat, so five rows take 350 points and a row averages
    // 70. None equals the usual guess of 60, so a row still standing at its guess shows up in a
    // comparison.
    static double realHeight(int row) { return 30 + (row % 5) * 20; }
    int numberOfRows(TableView&, int) override { return int(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto cell = t.dequeueReusableCell("row", ip);
        cell->textLabel()->setText(rows[std::size_t(ip.row)]);
        return cell;
    }
    std::optional<double> heightForRow(TableView&, const IndexPath& ip) override
    {
        ++asked[ip.row];
        return realHeight(ip.row);
    }
    // Answers 45, unlike the guess set on the table, and counts the call: a height set on the
    // table must win over asking row by row.
    std::optional<double> estimatedHeightForRow(TableView&, const IndexPath&) override
    {
        ++guessesAsked;
        return 45;
    }
};

} // namespace

class TableEstimate : public ScreenFixture {
protected:
    static constexpr double kGuess = 60;

    // The guess is set before the data source, so the first layout already works with it. Rows are
    // added to what the source holds, so a second call in one test needs a fresh source.
    void build(int count, double guess = kGuess)
    {
        for (int i = 0; i < count; ++i)
            source->rows.push_back("row " + std::to_string(i));
        auto root = std::make_shared<ViewController>();
        table = std::make_shared<TableView>(Rect(0, 0, 375, 667));
        table->registerCell("row", [] { return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row"); });
        table->setEstimatedRowHeight(guess);
        table->setDataSource(source);
        table->setDelegate(source);
        root->view()->addSubview(table);
        show(root);
    }

    void append(int count)
    {
        const int from = int(source->rows.size());
        for (int i = from; i < from + count; ++i)
            source->rows.push_back("row " + std::to_string(i));
    }

    // Every row asked since the last call was shown, and how many there were.
    std::size_t askedSinceAndAllShown(const char* name)
    {
        std::set<int> shown;
        for (auto& ip : table->indexPathsForVisibleRows())
            shown.insert(ip.row);
        for (auto& [row, n] : source->asked)
            EXPECT_TRUE(shown.count(row)) << name << ": asked off screen, row " << row;
        std::size_t n = source->asked.size();
        // Without this, rows measured at an earlier position would later count as asked off
        // screen.
        source->asked.clear();
        return n;
    }

    // Where each shown row's cell sits in the window, by its text.
    std::map<std::string, double> shownAt()
    {
        std::map<std::string, double> out;
        for (auto& ip : table->indexPathsForVisibleRows()) {
            auto cell = table->cellForRow(ip);
            out[cell->textLabel()->text()] = cell->convertPoint({ 0, 0 }, nullptr).y;
        }
        return out;
    }

    std::shared_ptr<GuessedRows> source = std::make_shared<GuessedRows>();
    std::shared_ptr<TableView> table;
};

TEST_F(TableEstimate, AReloadOfTenThousandRowsAsksOnlyTheShownRowsHeights)
{
    build(10000);
    // Ten rows in sequence come to 700 points and fill the 667 of the screen; 25 leaves some slack
    // but rules out a pass over all rows.
    EXPECT_LE(askedSinceAndAllShown("first layout"), 25u);
    struct Case {
        const char* name;
        int scrollTo;  // -1: stays
        int appended;
    };
    const Case cases[] = {
        { "plain reload at the top", -1, 0 },
        { "plain reload in the middle", 5000, 0 },
        { "a page appended while at the end", 9999, 20 },
        { "another page appended", -1, 20 },
    };
    for (const auto& c : cases) {
        if (c.scrollTo >= 0) {
            ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, c.scrollTo })) << c.name;
        }
        // Scrolling measured rows too; only what the reload asks is to be counted.
        source->asked.clear();
        append(c.appended);
        table->reloadData();
        driver.settle();
        const std::size_t asked = askedSinceAndAllShown(c.name);
        // Zero would pass the upper bound as well, so this shows that the reload did measure
        // something.
        EXPECT_GT(asked, 0u) << c.name;
        EXPECT_LE(asked, 25u) << c.name;
        EXPECT_EQ(table->numberOfRows(0), int(source->rows.size())) << c.name;
    }
    // The table's one guess stands for every row: no row is guessed apart.
    EXPECT_EQ(source->guessesAsked, 0);
}

TEST_F(TableEstimate, AReloadAfterAppendingLeavesWhatIsShownWhereItWas)
{
    build(2000);
    // Scrolled down a row at a time: the rows above are measured.
    for (int row = 0; row <= 300; row += 5)
        ASSERT_TRUE(driver.scrollTableToRow(*table, { 0, row }));
    table->setContentOffset({ 0, table->contentOffset().y + 17 });
    driver.settle();
    const auto before = shownAt();
    const double height = table->contentSize().height;
    // Sixty rounds of five rows give 21000 points, against 18000 had the 300 rows stayed at their
    // guess.
    double measuredAbove = 0;
    for (int row = 0; row < 300; ++row)
        measuredAbove += GuessedRows::realHeight(row);
    ASSERT_GT(table->rectForRow({ 0, 300 }).y(), measuredAbove - 1);
    ASSERT_LT(table->rectForRow({ 0, 300 }).y(), measuredAbove + 1);

    append(20);
    table->reloadData();
    driver.settle();
    EXPECT_EQ(shownAt(), before);
    // Only the new rows add height, 20 * 60 = 1200 points. Heights measured before the reload must
    // survive it, or the rows above would fall back to 60 and row 300 would no longer start at
    // 21000.
    EXPECT_DOUBLE_EQ(table->contentSize().height, height + 20 * kGuess);
    EXPECT_DOUBLE_EQ(table->rectForRow({ 0, 300 }).y(), measuredAbove);
}

TEST_F(TableEstimate, ScrollingToAGuessedRowLandsItExactlyWithinTheInsets)
{
    build(10000);
    table->setContentInset({ 64, 0, 300, 0 });  // shown: 64 to 367 of 667
    const double shown = 667 - 64 - 300;
    struct Case {
        TableViewScrollPosition position;
        int row;
    };
    const Case cases[] = {
        { TableViewScrollPosition::Top, 7001 },
        { TableViewScrollPosition::Middle, 4002 },
        { TableViewScrollPosition::Bottom, 8503 },
        { TableViewScrollPosition::None, 2004 },
        { TableViewScrollPosition::Bottom, 9999 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row);
        // The target is still a guess when the scroll is asked for. Measuring the rows around it
        // on arrival changes its top and height, so the offset has to follow.
        table->scrollToRow({ 0, c.row }, c.position, false);
        driver.settle();
        const Rect r = table->rectForRow({ 0, c.row });
        EXPECT_EQ(r.height(), GuessedRows::realHeight(c.row));
        auto cell = table->cellForRow({ 0, c.row });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame(), r);
        const double y = table->contentOffset().y;
        // A row's place less the offset is its distance from the table's top: 64 for Top, 64 +
        // 151.5 = 215.5 for the centre in Middle, 367 for the lower edge in Bottom. Row 2004 is
        // reached from 8503, hence from further down.
        switch (c.position) {
        // From further down, the least scrolling puts the row at the top.
        case TableViewScrollPosition::None:
        case TableViewScrollPosition::Top: EXPECT_DOUBLE_EQ(r.y() - y, 64); break;
        case TableViewScrollPosition::Middle: EXPECT_DOUBLE_EQ(r.midY() - y, 64 + shown / 2); break;
        case TableViewScrollPosition::Bottom: EXPECT_DOUBLE_EQ(r.maxY() - y, 64 + shown); break;
        }
        EXPECT_DOUBLE_EQ(table->contentSize().height, table->rectForRow({ 0, 9999 }).maxY());
    }
}

TEST_F(TableEstimate, MeasuringKeepsAnOffsetPastAnEdgeAndBringsAShrunkEndDownToTheBottom)
{
    // A list under a tall header, as the detail pages lay theirs out.
    constexpr double kInset = 180;
    enum class Where { PulledPastTheTop, BouncingPastTheEnd, AtTheEnd };
    struct Case {
        const char* name;
        Where where;
        double guess;
    };
    const Case cases[] = {
        { "pulled 80 past the top", Where::PulledPastTheTop, kGuess },
        { "bouncing 300 past the end", Where::BouncingPastTheEnd, kGuess },
        // The last rows measure smaller than guessed: the end would float
        // above a blank.
        { "at the end, rows smaller than their guess", Where::AtTheEnd, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // build() appends to the source, so a new one keeps each case at 2000 rows with 1999 the
        // last.
        source = std::make_shared<GuessedRows>();
        build(2000, c.guess);
        table->setContentInset({ kInset, 0, 0, 0 });
        driver.settle();
        const double end = table->maximumContentOffset().y;
        const double offset = c.where == Where::PulledPastTheTop ? -kInset - 80
            : c.where == Where::BouncingPastTheEnd                ? end + 300
                                                                  : end;
        table->setContentOffset({ 0, offset });
        driver.settle();
        const double y = table->contentOffset().y;
        // With a guess of 100 and a mean of 70, measuring the last rows shortens the content. The
        // old offset then lies past the new end and must come down until row 1999 ends at 667.
        if (c.where == Where::AtTheEnd) {
            EXPECT_LT(y, offset);
            EXPECT_DOUBLE_EQ(y, table->maximumContentOffset().y);
            EXPECT_DOUBLE_EQ(table->rectForRow({ 0, 1999 }).maxY() - y, 667);
        } else {
            // An offset beyond an edge belongs to a pull or a bounce, so measuring must not clamp
            // it: -180 - 80 stays -260.
            EXPECT_EQ(y, offset);
        }
        for (auto& ip : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->rectForRow(ip).height(), GuessedRows::realHeight(ip.row)) << "row " << ip.row;
    }
}

TEST(TableRowTops, GuessedAndMeasuredRowsGiveTopsAndRowsAtPoints)
{
    TableRowTops tops;
    tops.reset(6, 10);
    tops.append(2, 25, true);  // a better guess, measured before
    EXPECT_TRUE(tops.measure({ { 0, 10 }, { 1, 30 }, { 4, 0 } }));
    EXPECT_FALSE(tops.measure({ { 0, 10 } }));
    // Heights 10 30 25 10 0 10.
    struct Case {
        double y;
        int row;
    };
    const std::vector<double> expectedTops { 0, 10, 40, 65, 75, 75, 85 };
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(tops.top(i), expectedTops[std::size_t(i)]) << i;
    // A row owns its top edge but not its bottom one, so 10 gives row 1. Row 4 has no height, so
    // 75 goes to row 5. Above the rows the answer is -1, and from the total of 85 on it is the row
    // count, 6.
    const Case at[] = { { -1, -1 }, { 0, 0 }, { 9.5, 0 }, { 10, 1 }, { 64, 2 }, { 75, 5 }, { 84, 5 }, { 85, 6 }, { 500, 6 } };
    for (const auto& c : at)
        EXPECT_EQ(tops.rowAt(c.y), c.row) << c.y;
    EXPECT_FALSE(tops.isGuess(1));
    EXPECT_TRUE(tops.isGuess(2));
    EXPECT_TRUE(tops.isGuess(3));
    EXPECT_EQ(tops.height(3), 10);
    EXPECT_EQ(tops.measured(), (std::vector<std::pair<int, double>> { { 0, 10 }, { 1, 30 }, { 4, 0 } }));

    // Every row known: the same answers without a guess.
    TableRowTops dense;
    dense.reset(3, 0);
    // Heights 20, 21 and 22 put the tops at 0, 20 and 41, so 40 still falls in row 1.
    for (int i = 0; i < 3; ++i)
        dense.append(i, 20 + i, false);
    EXPECT_EQ(dense.total(), 63);
    EXPECT_EQ(dense.rowAt(40), 1);
    EXPECT_EQ(dense.rowAt(41), 2);
}
