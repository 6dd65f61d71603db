/*
 * Checks a drag over a board without any view, by comparing what the columns would show and which
 * move would be reported with plain lists of titles. A drag is built from the card's start path,
 * setShown gives it the place under the finger, and then shownCount, isPlaceholder and
 * adaptedIndexPath turn the unchanged data into the picture on screen. The same start and shown
 * pair feeds reportableMove, which is checked against the list sizes at the time of the drop. The
 * last test moves a list of names and a project's boards by the same steps and expects the same
 * order from both.
 */
#include "projects/KVDKanbanDrag.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tasks/KVDProject.h"
#include "tasks/QRBTask.h"

namespace {

using Path = KVDKanbanIndexPath;

// Lists of task titles, the board's data.
using Lists = std::vector<std::vector<std::string>>;

// What each column's table shows while the drag lasts: the data's titles
// through the translation, "·" for the placeholder, "?" for no card.
std::vector<std::vector<std::string>> shown(const KVDKanbanDrag& drag, const Lists& lists)
{
    // A board index past the lists counts as empty, so the drag can ask about a column that has
    // vanished without reading out of range.
    auto count = [&](std::size_t board) { return board < lists.size() ? lists[board].size() : 0; };
    std::vector<std::vector<std::string>> columns;
    for (std::size_t b = 0; b < lists.size(); ++b) {
        std::vector<std::string> cards;
        // The drag decides the number of rows, not the list: the source column shows one card less
        // than its data and the target one more. With a1 of {a0, a1, a2} over {b0, b1}, both
        // bounds change, to 2 and 3.
        for (std::size_t s = 0; s < drag.shownCount(b, lists[b].size()); ++s) {
            const Path q = Path::forCard(s, b);
            // The placeholder is sorted out before the translation, because its path stands for
            // the dragged card itself and would come back as that card's title.
            if (drag.isPlaceholder(q)) {
                cards.push_back("·");
                continue;
            }
            const Path data = drag.adaptedIndexPath(q, count);
            // Indexing the lists is in range only because a card path from adaptedIndexPath has
            // been checked against count. Anything else becomes "?", which makes a wrong
            // translation visible in the comparison.
            cards.push_back(data.isCard() ? lists[data.whichBoard()][data.section()] : "?");
        }
        columns.push_back(cards);
    }
    return columns;
}

TEST(KanbanDragTest, TablesShowTheBoardAsItWillBeAfterTheDrop)
{
    struct Case {
        const char* label;
        Lists lists;
        Path start, shownAt;
        std::vector<std::vector<std::string>> expected;
    };
    // forCard takes the card's section first and the list second. The shown place is counted with
    // the dragged card already taken out: a0 shown at 2 in {a0, a1, a2, a3} leaves a1, a2, a3 and
    // goes between a2 and a3.
    const Case cases[] = {
        { "a1 to the top of B", { { "a0", "a1", "a2" }, { "b0", "b1" } }, Path::forCard(1, 0), Path::forCard(0, 1),
          { { "a0", "a2" }, { "·", "b0", "b1" } } },
        { "a0 to the third place", { { "a0", "a1", "a2", "a3" } }, Path::forCard(0, 0), Path::forCard(2, 0),
          { { "a1", "a2", "·", "a3" } } },
        { "a3 up to the top", { { "a0", "a1", "a2", "a3" } }, Path::forCard(3, 0), Path::forCard(0, 0),
          { { "·", "a0", "a1", "a2" } } },
        { "into an empty list", { { "a0" }, {} }, Path::forCard(0, 0), Path::forCard(0, 1), { {}, { "·" } } },
        { "not moved yet", { { "a0", "a1" }, { "b0" } }, Path::forCard(1, 0), Path::forCard(1, 0),
          { { "a0", "·" }, { "b0" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KVDKanbanDrag drag(c.start);
        // Set even when it equals the start, as in the last case, where the placeholder just
        // stands in the card's own place.
        drag.setShown(c.shownAt);
        EXPECT_EQ(shown(drag, c.lists), c.expected);
    }
}

TEST(KanbanDragTest, StalePlacesGiveNoCardNeverAPlacePastTheEnd)
{
    // a2 of A ({a0, a1, a2}) shown second in B ({b0, b1}).
    KVDKanbanDrag drag(Path::forCard(2, 0));
    drag.setShown(Path::forCard(1, 1));
    // The source list lost two cards under the drag (a reload).
    const Lists shrunk { { "a0" }, { "b0", "b1" } };
    // List A now holds one card and the drag still takes one away, so its column shows 1 - 1 = 0
    // rows and a0 is not seen until the drag ends.
    const auto columns = shown(drag, shrunk);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], std::vector<std::string>({}));
    // The dragged card itself is gone: its place asks for no card.
    auto count = [&](std::size_t b) { return b < shrunk.size() ? shrunk[b].size() : 0; };
    // The placeholder's path translates back to the start, section 2 of A. A has one card left, so
    // 2 is past the end and the answer must be a path that is no card.
    EXPECT_FALSE(drag.adaptedIndexPath(Path::forCard(1, 1), count).isCard());
    EXPECT_EQ(columns[1], std::vector<std::string>({ "b0", "·", "b1" }));
    // A path of a column that is gone, a column path and a table path.
    EXPECT_FALSE(drag.adaptedIndexPath(Path::forCard(0, 7), count).isCard());
    // Paths without a section or without a column have nothing to look up, so they must not be
    // turned into a card by chance.
    EXPECT_FALSE(drag.adaptedIndexPath(Path::indexPathForWhichBoard(0), count).isCard());
    EXPECT_FALSE(drag.adaptedIndexPath(Path::forTable(0, 0), count).isCard());
    // Without a drag a stale path is checked the same way.
    EXPECT_FALSE(KVDKanbanDrag().adaptedIndexPath(Path::forCard(5, 0), count).isCard());
}

TEST(KanbanDragTest, OnlyMovesTheDataStillHoldsAreReported)
{
    struct Case {
        const char* label;
        Path start, shownAt;
        std::vector<std::size_t> counts;
        bool reported;
    };
    // Across lists the target may equal the count, since the list grows by one: place 2 in a list
    // of 2 is its new end. Within a list the card is taken out first, so with 3 cards the last
    // place is 2 and 3 is refused. A column move needs both indexes below the number of columns.
    const Case cases[] = {
        { "across lists", Path::forCard(1, 0), Path::forCard(0, 1), { 3, 2 }, true },
        { "to the end of another list", Path::forCard(1, 0), Path::forCard(2, 1), { 3, 2 }, true },
        { "dropped where it started", Path::forCard(1, 0), Path::forCard(1, 0), { 3, 2 }, false },
        { "source list shrank", Path::forCard(2, 0), Path::forCard(0, 1), { 1, 2 }, false },
        { "target list shrank", Path::forCard(0, 0), Path::forCard(2, 1), { 3, 1 }, false },
        { "within a list past its end", Path::forCard(0, 0), Path::forCard(3, 0), { 3 }, false },
        { "source column vanished", Path::forCard(0, 2), Path::forCard(0, 0), { 3, 2 }, false },
        { "target column vanished", Path::forCard(0, 0), Path::forCard(0, 2), { 3, 2 }, false },
        { "a column", Path::indexPathForWhichBoard(0), Path::indexPathForWhichBoard(1), { 3, 2 }, true },
        { "a column that vanished", Path::indexPathForWhichBoard(0), Path::indexPathForWhichBoard(2), { 3, 2 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KVDKanbanDrag drag(c.start);
        drag.setShown(c.shownAt);
        // Columns beyond the counts answer 0, so a vanished list looks empty here. The column
        // total passed beside it is what tells a missing list from an empty one.
        auto count = [&](std::size_t b) { return b < c.counts.size() ? c.counts[b] : 0; };
        const auto move = drag.reportableMove(c.counts.size(), count);
        EXPECT_EQ(move.has_value(), c.reported);
        // Guards the reads below, as the unreported cases hold no pair. A reported move carries
        // the two paths exactly as they were given.
        if (move) {
            EXPECT_EQ(move->first, c.start);
            EXPECT_EQ(move->second, c.shownAt);
        }
    }
}

// The view's columns and the data's lists must agree after a column jumps
// over several others between two switches.
TEST(KanbanDragTest, ColumnsMoveInTheViewAsTheDataMovesThem)
{
    auto project = std::make_shared<KVDProject>();
    KVDProjectBoard::List boards;
    for (const char* id : { "A", "B", "C", "D" }) {
        auto board = std::make_shared<KVDProjectBoard>();
        board->setObjectId(id);
        boards.push_back(board);
    }
    project->setTaskBoards(boards);
    std::vector<std::string> columns { "A", "B", "C", "D" };
    struct Step {
        std::size_t from, to;
    };
    // Both sides take the item out and put it in at the target index, and each step starts from
    // the order the last one left: A B C D, then B C A D, D B C A, D C A B, and unchanged for 2 to
    // 2. Exchanging the two items instead would give C B A D at the first step. A move onto itself
    // still counts as done.
    for (const Step step : { Step { 0, 2 }, Step { 3, 0 }, Step { 1, 3 }, Step { 2, 2 } }) {
        ASSERT_TRUE(kvd_moveItem(columns, step.from, step.to));
        ASSERT_TRUE(project->moveWhichBoard(step.from, step.to));
        std::vector<std::string> data;
        for (const auto& board : project->taskBoards())
            data.push_back(board->objectId());
        EXPECT_EQ(columns, data);
    }
    // Four columns have the indexes 0 to 3, so 4 is refused both as the source and as the target.
    EXPECT_FALSE(kvd_moveItem(columns, 4, 0));
    EXPECT_FALSE(kvd_moveItem(columns, 0, 4));
}

} // namespace
