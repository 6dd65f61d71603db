/*
 * Checks the arithmetic that turns scroll offsets and content widths into page numbers, and the
 * gap under a card. Pages are rounded to the nearest whole one, and a width that is zero or
 * negative must still give a usable answer.
 */
#include "projects/KVDKanbanPaging.h"

#include <gtest/gtest.h>

namespace {

TEST(KanbanPagingTest, PagesOfOffsetsAndContent)
{
    struct Case {
        double value, width;
        long pages, current, boardPage;
    };
    // value is both the content width (pages) and the offset (the two pages).
    const Case cases[] = {
        { 1380, 345, 4, 4, 4 },
        { 520, 345, 2, 2, 2 },
        { 172, 345, 0, 0, 0 },
        { 173, 345, 1, 1, 1 },
        { 0, 345, 0, 0, 0 },
        // A board not laid out yet: no division, page 0.
        { 520, 0, 1, 0, 0 },
        { 0, 0, 0, 0, 0 },
        { 520, -1, 1, 0, 0 },
    };
    // The half-way point of a 345 page is 172.5, so 172 gives page 0 and 173 gives page 1.
    // Likewise 520 / 345 is about 1.51 and rounds to 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.width);
        EXPECT_EQ(KVDKanbanPaging::numberOfPages(c.value, c.width), c.pages);
        EXPECT_EQ(KVDKanbanPaging::currentPage(c.value, c.width), c.current);
        EXPECT_EQ(KVDKanbanPaging::pageForContentOffset(c.value, c.width), c.boardPage);
    }
    EXPECT_EQ(KVDKanbanPaging::offsetOfPage(2, 345), 690);
    // Without a width the offset is 0 for page 2 as well.
    EXPECT_EQ(KVDKanbanPaging::offsetOfPage(2, 0), 0);
}

TEST(KanbanPagingTest, GapsUnderThreeCards)
{
    EXPECT_EQ(KVDKanbanPaging::footerHeight(0, 3), 5);
    EXPECT_EQ(KVDKanbanPaging::footerHeight(1, 3), 5);
    // The last of the three cards gets the wider gap, the ones before it 5.
    EXPECT_EQ(KVDKanbanPaging::footerHeight(2, 3), 10);
}

} // namespace
