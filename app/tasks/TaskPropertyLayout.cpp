/*
 * Works out from a task's values which rows of the property panel are visible, and from measured
 * name widths how many principal chips go on its first row. Neither function draws or measures
 * anything itself.
 */
#include "tasks/TaskPropertyLayout.h"

#include <nlohmann/json.hpp>

#include "tasks/QRBTask.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskValues.h"

namespace taskproperty {

std::array<bool, kRowCount> rowsShown(const QRBTask& task, bool expanded)
{
    const bool empty = isPropertyEmpty(task);
    const bool collapsed = !expanded;
    const bool hasPictures = task.images().is_array() && !task.images().empty();
    const bool hasFiles = task.accessorys() && !task.accessorys()->empty();
    const bool hasSubtasks = task.subTasks() && !task.subTasks()->empty();
    std::array<bool, kRowCount> shown {};
    // With no property set, empty is true and these three rows stay even when collapsed. A
    // collapsed task that has just a due date shows that row and hides the other two.
    shown[kPrincipals - 1] = !(!empty && collapsed && task.principalUsers().empty());
    shown[kPriority - 1] = !(!empty && collapsed && isUnsetInteger(task.priority()));
    shown[kDueDate - 1] = !(!empty && collapsed && task.dueDate().empty());
    shown[kAttachments - 1] = !(collapsed && !hasPictures && !hasFiles);
    shown[kSubtasks - 1] = !(collapsed && !hasSubtasks);
    shown[kCustomer - 1] = !(collapsed && !task.customer());
    shown[kScope - 1] = !(isProjectTask(task) || (collapsed && task.superScopeInfo().empty()));
    return shown;
}

ChipFit fitPrincipalChips(const std::vector<double>& nameWidths, double screenWidth)
{
    const double available = screenWidth - kRowMargins;
    ChipFit fit;
    double used = 0;
    // The ellipsis room is demanded for each chip, the last one included. A screen 320 wide leaves
    // 240; names 60 wide take 86 each, so two fit (172 + 25) and a third (258 + 25) ends the row.
    for (double width : nameWidths) {
        const double next = used + width + kChipInsets + kChipSpacing;
        if (next + kEllipsisReserve > available) {
            fit.ellipsis = true;
            break;
        }
        used = next;
        ++fit.chips;
    }
    return fit;
}

} // namespace taskproperty
