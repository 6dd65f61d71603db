/*
 * Translates between the board as drawn during a drag and the data, where the card stays at start_
 * until the drop. shownCount sizes each column, adaptedIndexPath leads a drawn place back to the
 * data, and reportableMove decides at the drop whether there is a move to report. All three work
 * from start_ and shown_.
 */
#include "projects/KVDKanbanDrag.h"

std::size_t KVDKanbanDrag::shownCount(std::size_t whichBoard, std::size_t dataCount) const
{
    if (!isMovingCard() || !shown_.hasBoard() || shown_.whichBoard() == start_.whichBoard())
        return dataCount;
    if (whichBoard == shown_.whichBoard())
        return dataCount + 1;
    // The list may have lost its cards during the drag, and 0 - 1 would wrap to a huge count.
    if (whichBoard == start_.whichBoard())
        return dataCount == 0 ? 0 : dataCount - 1;
    return dataCount;
}

KVDKanbanIndexPath KVDKanbanDrag::adaptedIndexPath(const KVDKanbanIndexPath& q, const DataCount& dataCount) const
{
    if (!q.isForBoard() || !q.isCard() || !q.hasBoard())
        return KVDKanbanIndexPath::nowhere();
    KVDKanbanIndexPath data = q;
    if (isMovingCard() && shown_.isCard() && shown_.hasBoard()) {
        std::size_t s = start_.section();
        std::size_t m = shown_.section();
        std::size_t board = q.whichBoard();
        std::size_t section = q.section();
        bool sameColumn = shown_.whichBoard() == start_.whichBoard();
        if (q == shown_) {
            data = start_;
        } else if (sameColumn && board == start_.whichBoard()) {
            // Dragged from 1 to 3, the column draws data cards 0, 2, 3, 1, 4, so places 1 and 2
            // read one further. Dragged from 3 to 1, places 2 and 3 read cards 1 and 2.
            if (s <= section && section < m)
                data = KVDKanbanIndexPath::indexPathForRow(q.row(), section + 1, board);
            else if (m < section && section <= s)
                data = KVDKanbanIndexPath::indexPathForRow(q.row(), section - 1, board);
        } else if (!sameColumn && board == start_.whichBoard()) {
            if (section >= s)
                data = KVDKanbanIndexPath::indexPathForRow(q.row(), section + 1, board);
        } else if (!sameColumn && board == shown_.whichBoard()) {
            // The placeholder pushes down the cards below it: with it at 1, place 2 reads card 1.
            if (section > m)
                data = KVDKanbanIndexPath::indexPathForRow(q.row(), section - 1, board);
        }
    }
    if (!dataCount || data.section() >= dataCount(data.whichBoard()))
        return KVDKanbanIndexPath::nowhere();
    return data;
}

std::optional<std::pair<KVDKanbanIndexPath, KVDKanbanIndexPath>> KVDKanbanDrag::reportableMove(std::size_t numberOfLists,
                                                                                                const DataCount& dataCount) const
{
    if (start_ == shown_ || !start_.hasBoard() || !shown_.hasBoard())
        return std::nullopt;
    if (start_.whichBoard() >= numberOfLists || shown_.whichBoard() >= numberOfLists)
        return std::nullopt;
    if (isMovingBoard()) {
        if (shown_.hasSection() || shown_.hasRow())
            return std::nullopt;
        return std::make_pair(start_, shown_);
    }
    if (!isMovingCard() || !shown_.isCard() || !dataCount)
        return std::nullopt;
    std::size_t sourceCount = dataCount(start_.whichBoard());
    if (start_.section() >= sourceCount)
        return std::nullopt;
    // The target counts without the card when it stays in its list.
    std::size_t targetCount = dataCount(shown_.whichBoard());
    // Within one list the count is at least 1 here, as the start was just found inside it. A list
    // of 4 takes its own card at 3 at most, another list's card at 4, the end.
    std::size_t room = shown_.whichBoard() == start_.whichBoard() ? targetCount - 1 : targetCount;
    if (shown_.section() > room)
        return std::nullopt;
    return std::make_pair(start_, shown_);
}
