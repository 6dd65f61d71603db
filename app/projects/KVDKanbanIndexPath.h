#pragma once
#include <compare>
#include <cstddef>
#include <optional>
#include <string>

// A place on the board. Board paths have three parts (section, row, column);
// the tables' own paths have two (section, row). Every card is the one row of
// its own section, so a card's place in its column is its section. An absent
// part is kNotFound, which is a mark and never a number to compute with:
// callers ask hasSection()/hasBoard() before they use a part.
class KVDKanbanIndexPath {
public:
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The table path (section, row).
    KVDKanbanIndexPath() = default;
    static KVDKanbanIndexPath forTable(std::size_t section, std::size_t row) { return { 2, section, row, kNotFound }; }
    static KVDKanbanIndexPath indexPathForRow(std::size_t row, std::size_t section, std::size_t whichBoard)
    {
        return { 3, section, row, whichBoard };
    }
    static KVDKanbanIndexPath forCard(std::size_t section, std::size_t whichBoard) { return indexPathForRow(0, section, whichBoard); }
    static KVDKanbanIndexPath indexPathForWhichBoard(std::size_t whichBoard)
    {
        return { 3, kNotFound, kNotFound, whichBoard };
    }
    // Over no column at all.
    static KVDKanbanIndexPath nowhere() { return { 3, kNotFound, kNotFound, kNotFound }; }

    std::size_t length() const { return length_; }
    bool isForBoard() const { return length_ == 3; }
    bool isForTableView() const { return length_ == 2; }
    std::size_t section() const { return section_; }
    std::size_t row() const { return row_; }
    std::size_t whichBoard() const { return isForBoard() ? board_ : kNotFound; }
    bool hasSection() const { return section_ != kNotFound; }
    bool hasRow() const { return row_ != kNotFound; }
    bool hasBoard() const { return whichBoard() != kNotFound; }
    // A card's place: a section and a row.
    bool isCard() const { return hasSection() && hasRow(); }

    // The table path of a board path; a table path of two absent parts for
    // anything else.
    KVDKanbanIndexPath removeBoardIndex() const;
    // The board path of a table path in the given column; a table path of two
    // absent parts for anything else.
    KVDKanbanIndexPath installBoardIndex(std::size_t whichBoard) const;

    // Equal length and equal at every part.
    bool operator==(const KVDKanbanIndexPath&) const = default;
    // Part by part, as the platform orders index paths. Paths of different
    // length are not ordered against each other (the shorter comes first).
    std::strong_ordering operator<=>(const KVDKanbanIndexPath& other) const;
    // Two absent paths compare the same, exactly one absent compares as
    // after the other.
    static std::strong_ordering compare(const std::optional<KVDKanbanIndexPath>& a,
                                        const std::optional<KVDKanbanIndexPath>& b);

    std::string description() const;

private:
    KVDKanbanIndexPath(std::size_t length, std::size_t section, std::size_t row, std::size_t board)
        : length_(length), section_(section), row_(row), board_(board)
    {
    }

    std::size_t length_ = 2;
    std::size_t section_ = kNotFound;
    std::size_t row_ = kNotFound;
    std::size_t board_ = kNotFound;
};
