#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "projects/KVDKanbanIndexPath.h"

// What the board shows while a card or a column is dragged, against the data
// that does not change until the drop. The tables show the board as it will
// be after the drop; every question they ask is translated back to the data
// before the data source hears it.
//
// The data may change under a drag (a reload, a list that shrank): every
// translated place is checked against the data's counts, and a place that
// falls outside them is "no card", never a position past the end.
class KVDKanbanDrag {
public:
    // Cards in a data column; 0 for a column that is not there.
    using DataCount = std::function<std::size_t(std::size_t whichBoard)>;

    KVDKanbanDrag() = default;
    // A drag from `start` (a card or a column path), shown there at first.
    explicit KVDKanbanDrag(KVDKanbanIndexPath start) : start_(start), shown_(start) { }

    const KVDKanbanIndexPath& start() const { return start_; }
    const KVDKanbanIndexPath& shown() const { return shown_; }
    void setShown(const KVDKanbanIndexPath& shown) { shown_ = shown; }
    bool isMovingCard() const { return start_.isCard(); }
    bool isMovingBoard() const { return !start_.hasSection() && !start_.hasRow() && start_.hasBoard(); }

    // The cards a column's table shows for the data's count: one more in the
    // column the card is shown in, one fewer in the one it came from.
    std::size_t shownCount(std::size_t whichBoard, std::size_t dataCount) const;
    // The data place of a shown card place, or nowhere when it names no card
    // of the data (the placeholder's own place translates to the start).
    KVDKanbanIndexPath adaptedIndexPath(const KVDKanbanIndexPath& shownPath, const DataCount& dataCount) const;
    // Whether the table of a column shows the placeholder at the place.
    bool isPlaceholder(const KVDKanbanIndexPath& shownPath) const { return shownPath == shown_; }

    // The move to report at the drop, or none: nothing moved, or the data
    // no longer has the start or the target (a vanished column ends the drag
    // where it started). Card moves give card paths, column moves column
    // paths.
    std::optional<std::pair<KVDKanbanIndexPath, KVDKanbanIndexPath>> reportableMove(std::size_t numberOfLists,
                                                                                     const DataCount& dataCount) const;

private:
    KVDKanbanIndexPath start_ = KVDKanbanIndexPath::nowhere();
    KVDKanbanIndexPath shown_ = KVDKanbanIndexPath::nowhere();
};

// Takes the element out at `from` and puts it in at `to` (counted after the
// removal), as the data source moves a list; false and no change when either
// is out of range. The board's own columns move the same way, so the view
// and the data agree after any jump.
template <class T>
bool kvd_moveItem(std::vector<T>& items, std::size_t from, std::size_t to)
{
    if (from >= items.size() || to >= items.size())
        return false;
    if (from == to)
        return true;
    T item = std::move(items[from]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
    return true;
}
