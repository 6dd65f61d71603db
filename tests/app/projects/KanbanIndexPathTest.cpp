/*
 * Pins down the path value used for cards, columns and table rows: which parts each kind has, how
 * a column is added or removed, and how two paths compare. A card path loses its column to become
 * a table path and gets one back on the way to the board, while absent parts stay absent. Code
 * that converts or compares paths relies on these results.
 */
#include "projects/KVDKanbanIndexPath.h"

#include <gtest/gtest.h>

namespace {

using Path = KVDKanbanIndexPath;
constexpr auto kNone = Path::kNotFound;

TEST(KanbanIndexPathTest, PartsOfEveryKindOfPath)
{
    struct Case {
        const char* label;
        Path path;
        std::size_t section, row, board;
        bool forBoard;
    };
    // A card is a section of its own, so its row is 0. The path to nowhere has no part at all and
    // still counts as a board path, so isForBoard alone does not prove that there is a column.
    const Case cases[] = {
        { "card", Path::forCard(2, 1), 2, 0, 1, true },
        { "column", Path::indexPathForWhichBoard(3), kNone, kNone, 3, true },
        { "nowhere", Path::nowhere(), kNone, kNone, kNone, true },
        { "table path", Path::forTable(4, 0), 4, 0, kNone, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.path.section(), c.section);
        EXPECT_EQ(c.path.row(), c.row);
        EXPECT_EQ(c.path.whichBoard(), c.board);
        EXPECT_EQ(c.path.isForBoard(), c.forBoard);
        EXPECT_EQ(c.path.isForTableView(), !c.forBoard);
    }
}

TEST(KanbanIndexPathTest, AddingAndRemovingTheColumnKeepsAbsentParts)
{
    // Only the column is dropped: section 2 and row 0 stay as they were.
    EXPECT_EQ(Path::forCard(2, 1).removeBoardIndex(), Path::forTable(2, 0));
    // A column path keeps its two absent parts.
    const Path fromColumn = Path::indexPathForWhichBoard(3).removeBoardIndex();
    EXPECT_TRUE(fromColumn.isForTableView());
    EXPECT_FALSE(fromColumn.hasSection());
    EXPECT_FALSE(fromColumn.hasRow());
    EXPECT_EQ(Path::forTable(2, 0).installBoardIndex(5), Path::forCard(2, 5));
    // A board path gets no second column.
    EXPECT_EQ(Path::forCard(2, 1).installBoardIndex(5), Path::forTable(kNone, kNone));
    EXPECT_EQ(Path::forTable(2, 0).removeBoardIndex(), Path::forTable(kNone, kNone));
}

TEST(KanbanIndexPathTest, AbsentPathsCompareAsTheBoardExpects)
{
    using O = std::strong_ordering;
    EXPECT_EQ(Path::compare(std::nullopt, std::nullopt), O::equal);
    // One absent side gives greater whichever side it is, so these results cannot be used to sort
    // a range that contains absent paths.
    EXPECT_EQ(Path::compare(Path::forCard(0, 0), std::nullopt), O::greater);
    EXPECT_EQ(Path::compare(std::nullopt, Path::forCard(0, 0)), O::greater);
    EXPECT_EQ(Path::compare(Path::forCard(1, 0), Path::forCard(1, 0)), O::equal);
    // The section is compared before the column: section 0 in column 1 comes before section 1 in
    // column 0. The column decides only between equal sections, as in the next line.
    EXPECT_EQ(Path::compare(Path::forCard(0, 1), Path::forCard(1, 0)), O::less);
    EXPECT_EQ(Path::compare(Path::forCard(1, 0), Path::forCard(1, 2)), O::less);
    EXPECT_NE(Path::forCard(1, 0), Path::indexPathForWhichBoard(0));
}

} // namespace
