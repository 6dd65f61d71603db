#pragma once
#include <array>
#include <cstddef>
#include <vector>

class QRBTask;

// Which rows of the task property panel show, and how many principal chips
// fit on its first row. Plain values so the panel's rebuild is cheap.
namespace taskproperty {

// Rows by key, top to bottom.
enum Row : int {
    kPrincipals = 1,
    kPriority = 2,
    kDueDate = 3,
    kAttachments = 4,
    kSubtasks = 5,
    kCustomer = 6,
    kScope = 7,
};
constexpr int kRowCount = 7;

// Indexed by key − 1. A collapsed panel shows only rows with a value, except
// that a task with no property at all keeps its first three invitations; the
// cc scope row never shows for a project task.
std::array<bool, kRowCount> rowsShown(const QRBTask& task, bool expanded);

// The principal chips' fitting: each chip takes the name's width plus its
// insets (16) and the spacing (10); the row ends in an ellipsis (25 wide
// with its spacing) when the next chip would pass the available width.
constexpr double kChipInsets = 16;
constexpr double kChipSpacing = 10;
constexpr double kEllipsisReserve = 25;
constexpr double kRowMargins = 80;
struct ChipFit {
    std::size_t chips = 0;
    bool ellipsis = false;
};
ChipFit fitPrincipalChips(const std::vector<double>& nameWidths, double screenWidth);

} // namespace taskproperty
