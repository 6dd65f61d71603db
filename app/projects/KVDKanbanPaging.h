#pragma once
#include <cstddef>

// The board's page arithmetic, for any width. A width of zero or less (a
// board not laid out yet) has one page, page 0.
namespace KVDKanbanPaging {

// The nearest page of an offset: floor((x - W/2) / W) + 1, never below 0.
long currentPage(double offsetX, double width);
// floor((content - W/2) / W) + 1, never below 0.
long numberOfPages(double contentWidth, double width);
// The board view's own page: (x + W/2) / W truncated, so half a page rounds up.
long pageForContentOffset(double offsetX, double frameWidth);
// The offset of a page.
double offsetOfPage(long page, double width);

// The gap under a card: 10 after a column's last card, 5 after the others.
constexpr double kCardGap = 5;
constexpr double kLastCardGap = 10;
inline double footerHeight(std::size_t section, std::size_t sections)
{
    return section + 1 >= sections ? kLastCardGap : kCardGap;
}

} // namespace KVDKanbanPaging
