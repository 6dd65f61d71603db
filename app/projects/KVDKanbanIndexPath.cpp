/*
 * Converts paths between the tables' two-part form and the board's three-part form, orders them
 * and prints them. The conversions only accept the form they start from, so applying the same one
 * twice loses the place.
 */
#include "projects/KVDKanbanIndexPath.h"

KVDKanbanIndexPath KVDKanbanIndexPath::removeBoardIndex() const
{
    if (isForBoard())
        return forTable(section_, row_);
    return forTable(kNotFound, kNotFound);
}

KVDKanbanIndexPath KVDKanbanIndexPath::installBoardIndex(std::size_t whichBoard) const
{
    if (isForTableView())
        return indexPathForRow(row_, section_, whichBoard);
    return forTable(kNotFound, kNotFound);
}

std::strong_ordering KVDKanbanIndexPath::operator<=>(const KVDKanbanIndexPath& other) const
{
    // The section decides before the row and the column comes last, so [0,0,5] sorts before
    // [1,0,0]. An absent part is the largest std::size_t and sorts after any real number.
    if (auto c = section_ <=> other.section_; c != 0)
        return c;
    if (auto c = row_ <=> other.row_; c != 0)
        return c;
    if (isForBoard() && other.isForBoard())
        return board_ <=> other.board_;
    return length_ <=> other.length_;
}

std::strong_ordering KVDKanbanIndexPath::compare(const std::optional<KVDKanbanIndexPath>& a,
                                                 const std::optional<KVDKanbanIndexPath>& b)
{
    if (!a && !b)
        return std::strong_ordering::equal;
    if (!a)
        return std::strong_ordering::greater;
    if (!b)
        return std::strong_ordering::greater;
    return *a <=> *b;
}

std::string KVDKanbanIndexPath::description() const
{
    // The third card of column 1 prints as [2,0,1], the column itself as [-,-,1].
    auto part = [](std::size_t v) { return v == kNotFound ? std::string("-") : std::to_string(v); };
    std::string text = "[" + part(section_) + "," + part(row_);
    if (isForBoard())
        text += "," + part(board_);
    return text + "]";
}
