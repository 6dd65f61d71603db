/*
 * Drives LocationPlacePaging with scroll positions and reply sizes as plain numbers, without a
 * screen or a network. A start call hands out a request, the accept call for that request takes
 * the number of places received, and a next call yields the following request or nothing. A reply
 * counts only for the request that is still open, so a late or repeated one is refused.
 */
#include <gtest/gtest.h>

#include "work/attendances/LocationPlacePaging.h"

TEST(LocationPlacePaging, TheEndOfTheListIsReachedAtOrBeyondItWithinHalfAPoint)
{
    struct Case {
        double offset;
        double content;
        double visible;
        bool atEnd;
    };
    // The end means offset plus visible extent within half a point of the content: 999.5 + 500 =
    // 1499.5 still counts against 1500, while 999.4 falls short by 0.6. Empty content is no end,
    // although 0 + 500 exceeds 0.
    const Case cases[] = {
        { 1000, 1500, 500, true },
        { 999.6, 1500, 500, true },
        { 999.5, 1500, 500, true },
        { 999.4, 1500, 500, false },
        { 1030, 1500, 500, true },
        { 400, 1500, 500, false },
        { 0, 0, 500, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocationPlacePaging::isScrolledToEnd(c.offset, c.content, c.visible), c.atEnd)
            << c.offset << " " << c.content << " " << c.visible;
}

TEST(LocationPlacePaging, OneAroundPageAtATimeAndNoPageListedTwice)
{
    LocationPlacePaging paging;
    auto first = paging.startAround();
    EXPECT_EQ(first.page, 1);
    // Scrolling to the end while page 1 is still on its way asks for nothing.
    EXPECT_FALSE(paging.nextAroundPage(1000, 1500, 500));
    EXPECT_TRUE(paging.acceptAround(first, 30));
    EXPECT_FALSE(paging.acceptAround(first, 30)) << "a repeated reply is listed once";

    auto second = paging.nextAroundPage(999.75, 1500, 500);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->page, 2);
    // The bounce past the end sends more scroll events: still one request.
    EXPECT_FALSE(paging.nextAroundPage(1010, 1500, 500));
    EXPECT_FALSE(paging.acceptAround(first, 30)) << "an old page arriving late";
    EXPECT_TRUE(paging.acceptAround(*second, 29));
    // 30 places on page 1 left more to ask for; 29 on page 2 count as a short page and close the
    // paging.
    EXPECT_FALSE(paging.hasMoreAround());
    EXPECT_FALSE(paging.nextAroundPage(2000, 2500, 500)) << "a short page ends the paging";
}

TEST(LocationPlacePaging, AnEmptyPageEndsThePagingAndANewFixVoidsOlderReplies)
{
    LocationPlacePaging paging;
    auto first = paging.startAround();
    ASSERT_TRUE(paging.acceptAround(first, 30));
    auto second = paging.nextAroundPage(1000, 1500, 500);
    ASSERT_TRUE(second);
    ASSERT_TRUE(paging.acceptAround(*second, 0));
    EXPECT_FALSE(paging.nextAroundPage(1000, 1500, 500));

    // Starting again reopens a paging that had ended. Both requests are for page 1, so the page
    // number alone cannot tell the old reply from the new one.
    auto stale = paging.startAround();
    auto fresh = paging.startAround();
    EXPECT_FALSE(paging.acceptAround(stale, 30)) << "the reply of a fix that was replaced";
    EXPECT_TRUE(paging.acceptAround(fresh, 30));
}

TEST(LocationPlacePaging, AReplyForAnOlderKeywordNeverReplacesTheNewerResults)
{
    LocationPlacePaging paging;
    auto coffee = paging.startKeyword("咖啡");
    auto bank = paging.startKeyword("银行");
    EXPECT_EQ(paging.keyword(), "银行");
    EXPECT_FALSE(paging.acceptKeyword(coffee, 30));
    EXPECT_TRUE(paging.acceptKeyword(bank, 30));

    auto next = paging.nextKeywordPage();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->page, 2);
    EXPECT_FALSE(paging.nextKeywordPage()) << "one keyword page at a time";
    EXPECT_TRUE(paging.acceptKeyword(*next, 3));
    EXPECT_FALSE(paging.nextKeywordPage()) << "a short page was the last";
}
