/*
 * Tests a list that merges pages of file records, orders them and splits them under day headings.
 * addRecords drops repeated ids, sorts and groups in one call, and regroupIfDayChanged moves the
 * same records to new headings once the day has turned. The tests pass the current time in, so the
 * machine's clock plays no part. The fixture fixes the zone to Shanghai, because a heading depends
 * on local midnight.
 */
#include "files/FileCenterRecordList.h"
#include "files/OAFileCenterRecord.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

namespace {

// 2026-03-02 is a Monday; the clock reads Shanghai time.
constexpr double kMidnightMarch2 = 1772380800;  // 2026-03-02 00:00 +08:00
constexpr double kHour = 3600;

std::shared_ptr<OAFileCenterRecord> centreRecord(std::int64_t id, double created)
{
    auto record = std::make_shared<OAFileCenterRecord>();
    record->setId(id);
    record->setCreatedTime(created);
    return record;
}

std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<OAFileCenterRecord>>& records)
{
    std::vector<std::int64_t> ids;
    for (const auto& r : records)
        ids.push_back(r->Id());
    return ids;
}

class FileCenterRecordListTest : public ::testing::Test {
protected:
    void SetUp() override { platform::TimeZone::setDefault("Asia/Shanghai"); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    FileCenterRecordList list;
};

TEST_F(FileCenterRecordListTest, OverlappingPagesKeepEachRecordOnceInTimeThenIdOrder)
{
    const double now = kMidnightMarch2 + 10 * kHour;
    list.addRecords({ centreRecord(40, now - 1 * kHour), centreRecord(39, now - 2 * kHour),
                        centreRecord(38, now - 3 * kHour) }, now);
    // The next page overlaps the first, carries a newer copy of 39, and a
    // record with a lower id but a later time (edited carrier).
    auto newer39 = centreRecord(39, now - 2 * kHour);
    list.addRecords({ newer39, centreRecord(38, now - 3 * kHour), centreRecord(37, now - 0.5 * kHour),
                        centreRecord(36, now - 3 * kHour) }, now);
    // 37 was created at 09:30 and so leads 40 from 09:00 despite its lower id. 38 and 36 share
    // 07:00, where the higher id goes first.
    EXPECT_EQ(idsOf(list.records()), (std::vector<std::int64_t> { 37, 40, 39, 38, 36 }));
    // Compares pointers: the later copy of a record replaces the one already held.
    EXPECT_EQ(list.records()[2], newer39);
    EXPECT_EQ(list.nextPageId(), 36);
}

TEST_F(FileCenterRecordListTest, HeadingsFollowTheDayAcrossMidnight)
{
    struct Case {
        double created;
        // One second before midnight is yesterday on 2 March but two days ago on 3 March, so it
        // moves from heading 1 to 2. Six days back becomes seven and still counts as within the
        // week.
        std::size_t heading;  // at 23:59 on 2 March
        std::size_t headingNextDay;
    };
    const Case cases[] = {
        { kMidnightMarch2 + 23 * kHour, 0, 1 },           // 今天 → 昨天
        { kMidnightMarch2, 0, 1 },                        // midnight itself is today
        { kMidnightMarch2 - 1, 1, 2 },                    // 昨天 → 一周内
        { kMidnightMarch2 - 6 * 86400, 2, 2 },            // 一周内
        { kMidnightMarch2 - 20 * 86400, 3, 3 },           // 一个月内
        { kMidnightMarch2 - 40 * 86400, 4, 4 },           // 一个月前
    };
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    // Ids count down from 100 with the cases, so case i is record 100 - i in the checks below.
    std::int64_t id = 100;
    for (const Case& c : cases)
        records.push_back(centreRecord(id--, c.created));
    const double beforeMidnight = kMidnightMarch2 + 86400 - 60;
    list.addRecords(records, beforeMidnight);
    ASSERT_EQ(list.timeLines().at(0).title(), "今天");
    auto headingOf = [&](std::int64_t recordId) {
        for (std::size_t g = 0; g < list.groupCount(); ++g)
            for (const auto& r : list.group(g))
                if (r->Id() == recordId)
                    return g;
        // No group has index 99, so a record lost from the list fails the comparison.
        return std::size_t(99);
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(headingOf(100 - std::int64_t(i)), cases[i].heading) << i;

    // 30 seconds on it is 23:59:30, still the same day; 120 seconds on it is 00:01 on 3 March.
    EXPECT_FALSE(list.regroupIfDayChanged(beforeMidnight + 30));
    EXPECT_TRUE(list.regroupIfDayChanged(beforeMidnight + 120)) << "the day changed at midnight";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(headingOf(100 - std::int64_t(i)), cases[i].headingNextDay) << i;
    // No record is left under today after midnight, yet the count stays five: empty headings keep
    // their place, so the indexes stay stable.
    EXPECT_EQ(list.groupCount(), 5u);
}

TEST_F(FileCenterRecordListTest, OnePullUpAtATime)
{
    // An empty list has no last id to page from and gives -1.
    EXPECT_EQ(list.nextPageId(), -1);
    // beginPullUp claims the one running load and refuses further ones until endPullUp, so each
    // true answer needs a matching end.
    EXPECT_TRUE(list.beginPullUp());
    EXPECT_FALSE(list.beginPullUp());
    list.endPullUp();
    EXPECT_TRUE(list.beginPullUp());
}

} // namespace
