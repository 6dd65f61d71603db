/*
 * Turns scroll offsets and content widths into page numbers and back, moving to the next page at
 * the middle of a page.
 */
#include "projects/KVDKanbanPaging.h"

#include <algorithm>
#include <cmath>

namespace KVDKanbanPaging {

long currentPage(double offsetX, double width)
{
    if (!(width > 0))
        return 0;
    // At width 100, offset 149 gives page 1 and 150 gives page 2; offset -60 would give -1 and is
    // raised to 0.
    return std::max(0L, static_cast<long>(std::floor((offsetX - width / 2) / width)) + 1);
}

long numberOfPages(double contentWidth, double width)
{
    if (!(width > 0))
        return contentWidth > 0 ? 1 : 0;
    return std::max(0L, static_cast<long>(std::floor((contentWidth - width / 2) / width)) + 1);
}

long pageForContentOffset(double offsetX, double frameWidth)
{
    if (!(frameWidth > 0))
        return 0;
    return std::max(0L, static_cast<long>((offsetX + frameWidth / 2) / frameWidth));
}

double offsetOfPage(long page, double width)
{
    return width > 0 ? static_cast<double>(std::max(0L, page)) * width : 0;
}

} // namespace KVDKanbanPaging
