/*
 * Checks a time range whose start and end may each be missing: when it is valid, how many days it
 * spans, and how it combines, compares, hashes and prints. An invalid operand makes an
 * intersection or a union come back empty. The tests share one fixed moment and build their ranges
 * from offsets to it.
 */
#include "work/calendar/OATimeRange.h"

#include <gtest/gtest.h>

namespace {

constexpr double kTen = 1772445600;  // 2026-03-02 10:00:00 UTC
constexpr double kHour = 3600;

TEST(OATimeRangeTest, ValidityAndDaysSpanned)
{
    // Days are started spans of 24 hours, not calendar dates: 10:00 to 10:00 on the next day
    // touches two dates but counts as 1, and one second more makes it 2. An empty range is valid
    // with 0 days.
    struct Case {
        std::optional<double> start, end;
        bool valid;
        std::uint64_t days;
    } cases[] = {
        { std::nullopt, kTen, false, 0 },
        { kTen, std::nullopt, false, 0 },
        { kTen + 1, kTen, false, 0 },
        { kTen, kTen, true, 0 },
        { kTen, kTen + 1, true, 1 },
        { kTen, kTen + 86400, true, 1 },
        { kTen, kTen + 86401, true, 2 },
    };
    for (const auto& c : cases) {
        OATimeRange range(c.start, c.end);
        EXPECT_EQ(range.isValid(), c.valid) << range.description();
        EXPECT_EQ(OATimeRange::daysInRange(range), c.days) << range.description();
    }
}

TEST(OATimeRangeTest, IntersectionCountsTouchingRanges)
{
    // Both ends belong to a range, so 10:00 to 11:00 and 11:00 to 12:00 share the single moment
    // 11:00, returned as a valid range of zero length. Each case runs in both directions because
    // the order must not matter.
    const OATimeRange morning(kTen, kTen + kHour);
    struct Case {
        OATimeRange other;
        std::optional<OATimeRange> common;
    } cases[] = {
        { { kTen + kHour, kTen + 2 * kHour }, OATimeRange(kTen + kHour, kTen + kHour) },
        { { kTen + kHour + 1, kTen + 2 * kHour }, std::nullopt },
        { { kTen - kHour, kTen + 60 }, OATimeRange(kTen, kTen + 60) },
        { { kTen + 60, kTen + 120 }, OATimeRange(kTen + 60, kTen + 120) },
        { { kTen + 60, std::nullopt }, std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(morning.intersectWith(c.other), c.common) << c.other.description();
        EXPECT_EQ(c.other.intersectWith(morning), c.common) << c.other.description();
    }
}

TEST(OATimeRangeTest, UnionCoversTheGap)
{
    // The hour from 11:00 to 12:00 lies in neither range, yet the union runs from 10:00 to 13:00
    // without a break.
    const OATimeRange a(kTen, kTen + kHour), b(kTen + 2 * kHour, kTen + 3 * kHour);
    EXPECT_EQ(a.unionWith(b), OATimeRange(kTen, kTen + 3 * kHour));
    EXPECT_EQ(b.unionWith(a), OATimeRange(kTen, kTen + 3 * kHour));
    EXPECT_EQ(a.unionWith(OATimeRange(kTen + 1, kTen)), std::nullopt);
}

TEST(OATimeRangeTest, EqualRangesHashAlikeAndDescribeTheirMoments)
{
    const OATimeRange a(kTen, kTen + kHour);
    OATimeRange copy = a;
    EXPECT_TRUE(copy.isEqualToRange(a));
    EXPECT_EQ(copy.hash(), a.hash());
    // With XOR, swapped ends give the same hash and a range of zero length gives 0, so equal
    // hashes do not prove equal ranges.
    EXPECT_EQ(a.hash(), std::size_t(std::int64_t(kTen) ^ std::int64_t(kTen + kHour)));
    EXPECT_FALSE(a == OATimeRange(kTen, std::nullopt));
    EXPECT_TRUE(OATimeRange() == OATimeRange());
    EXPECT_EQ(a.description(), "[2026-03-02 10:00:00 +0000 ~ 2026-03-02 11:00:00 +0000]");
    EXPECT_EQ(OATimeRange().description(), "[(null) ~ (null)]");
}

} // namespace
