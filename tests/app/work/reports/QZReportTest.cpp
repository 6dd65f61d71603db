/*
 * Checks how a report is read from JSON, and how the days, weeks and months a report can cover are
 * listed, dated and restored from a draft. The period functions take the current time as an
 * argument, so the tables fix it and spell out the expected entries. An index counts periods back
 * from that time, with 0 for the current one, and titles, dateForIndex and restore agree on this
 * count. The fixture sets the default time zone, because one instant can fall on different days in
 * different zones.
 */
#include "work/reports/QZReport.h"
#include "work/reports/ReportPeriods.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/categories/CalendarAdditions.h"
#include "contacts/Contact.h"
#include "files/WorkFile.h"
#include "platform/foundation/TimeZone.h"

namespace {

class ReportPeriodsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no date is compared in the wrong zone.
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    // The default zone is shared by the whole process and would otherwise carry over into other
    // tests.
    void TearDown() override { platform::TimeZone::resetDefault(); }

    // Gives seconds as a double, at 10:30 unless told otherwise. The time of day counts:
    // dateForIndex keeps it, and its results are compared exactly.
    static double at(int year, int month, int day, int hour = 10, int minute = 30)
    {
        return Calendar::defaultCalendar().dateFromComponents(year, month, day, hour, minute);
    }
};

TEST_F(ReportPeriodsTest, ReportReadsItsMembersAndIgnoresWrongKinds)
{
    const Json dict { { "id", "r1" }, { "title", "周总结" }, { "content", "正文" }, { "type", "2" },
        { "createdAt", "1772442000000" }, { "createdByIdInfo", { { "id", "u1" }, { "fullname", "张三" } } },
        { "newAttachments", Json::array({ { { "id", "f1" }, { "name", "a.pdf" } }, "junk" }) },
        { "reportToIdsInfo", Json::array({ { { "id", "u2" }, { "fullname", "李四" } } }) },
        { "scopeInfo", Json::array({ { { "id", "u3" }, { "fullname", "王五" } }, { { "id", "u4" } } }) } };
    const QZReport report(dict);
    EXPECT_EQ(report.reportId(), "r1");
    EXPECT_EQ(report.title(), "周总结");
    EXPECT_EQ(report.content(), "正文");
    EXPECT_EQ(report.type(), "周报");
    EXPECT_EQ(report.time(), "1772442000000");
    ASSERT_TRUE(report.createdByUser());
    // The string "junk" among the attachments is dropped, which leaves one file.
    EXPECT_EQ(report.files().size(), 1u);
    EXPECT_EQ(report.toUsers().size(), 1u);
    // u4 has an id but no name and is still counted.
    EXPECT_EQ(report.toScope().size(), 2u);

    // Numbers where texts belong, and no arrays at all: empty, never a crash.
    const QZReport odd(Json { { "id", 17 }, { "title", Json::array() }, { "type", "9" }, { "createdByIdInfo", "x" },
        { "newAttachments", "x" }, { "reportToIdsInfo", 3 } });
    // The number 17 is not turned into the text "17"; an id of the wrong kind reads as empty.
    EXPECT_EQ(odd.reportId(), "");
    EXPECT_EQ(odd.title(), "");
    EXPECT_EQ(odd.type(), "一般汇报");
    // The creator was given as a string, yet there is a user object to point to.
    ASSERT_TRUE(odd.createdByUser());
    EXPECT_TRUE(odd.files().empty());
    EXPECT_TRUE(odd.toUsers().empty());
    EXPECT_TRUE(QZReport(Json("not an object")).reportId().empty());

    // Equality and hash go by the id alone: this report has no title and no people and still
    // equals the full one. The two have to agree, or a hashed container would miss equal reports.
    EXPECT_TRUE(QZReport(Json { { "id", "r1" } }) == report);
    EXPECT_EQ(QZReport(Json { { "id", "r1" } }).hash(), report.hash());
    EXPECT_FALSE(QZReport(Json { { "id", "r2" } }) == report);
}

TEST_F(ReportPeriodsTest, TypesOutsideTheFourAreGeneralReports)
{
    struct Case {
        int type;
        const char* name;
        const char* title;
    };
    // 7 and -1 lie on either side of the range 0 to 3, and both fall back to the general names.
    for (const Case& c : { Case { 0, "一般汇报", "发汇报" }, Case { 1, "日报", "发日报" }, Case { 2, "周报", "发周报" },
             Case { 3, "月报", "发月报" }, Case { 7, "一般汇报", "发汇报" }, Case { -1, "一般汇报", "发汇报" } }) {
        EXPECT_EQ(ReportPeriods::typeName(c.type), c.name) << c.type;
        EXPECT_EQ(ReportPeriods::screenTitle(c.type), c.title) << c.type;
    }
    EXPECT_EQ(ReportPeriods::normalizedType(7), ReportPeriods::kGeneral);
    // A general report covers no period, so it has no entries to choose from, and type 7 counts as
    // general.
    EXPECT_TRUE(ReportPeriods::titles(7, at(2026, 12, 14)).empty());
}

TEST_F(ReportPeriodsTest, PeriodListsOnAFixedClock)
{
    struct Case {
        const char* what;
        int type;
        double now;
        std::vector<std::string> entries;
    };
    // Entries run from the newest back: four for weeks and months, seven for days. A week names
    // its years only where its two ends differ: 29 December 2025 to 4 January 2026 carries both,
    // while the week before it carries none. Weeks start on Monday, so Sunday 13 December belongs
    // to the week of the 7th.
    const std::vector<Case> cases {
        { "Monday starts its own week", ReportPeriods::kWeekly, at(2026, 12, 14),
            { "12月14日 - 12月20日", "12月7日 - 12月13日", "11月30日 - 12月6日", "11月23日 - 11月29日" } },
        { "Sunday ends the week begun six days earlier", ReportPeriods::kWeekly, at(2026, 12, 13, 23, 50),
            { "12月7日 - 12月13日", "11月30日 - 12月6日", "11月23日 - 11月29日", "11月16日 - 11月22日" } },
        { "the New Year week carries both years", ReportPeriods::kWeekly, at(2026, 1, 1),
            { "2025年12月29日 - 2026年1月4日", "12月22日 - 12月28日", "12月15日 - 12月21日", "12月8日 - 12月14日" } },
        { "seven days back from a Monday", ReportPeriods::kDaily, at(2026, 12, 14),
            { "2026年12月14日 星期一", "2026年12月13日 星期日", "2026年12月12日 星期六", "2026年12月11日 星期五",
                "2026年12月10日 星期四", "2026年12月9日 星期三", "2026年12月8日 星期二" } },
        { "months back from 31 March", ReportPeriods::kMonthly, at(2027, 3, 31),
            { "2027年3月", "2027年2月", "2027年1月", "2026年12月" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportPeriods::titles(c.type, c.now), c.entries) << c.what;
}

TEST_F(ReportPeriodsTest, SentDateLiesInsideTheChosenEntry)
{
    const double now = at(2027, 3, 31);
    // Three days before 31 March at 10:30 is 28 March, still at 10:30.
    EXPECT_EQ(ReportPeriods::dateForIndex(ReportPeriods::kDaily, 3, now), at(2027, 3, 28));
    // Index 2 goes back 14 days, from 31 to 17 March, and so keeps the weekday instead of moving
    // to the week's Monday.
    EXPECT_EQ(ReportPeriods::dateForIndex(ReportPeriods::kWeekly, 2, now), at(2027, 3, 17));
    // One month before 31 March is the calendar's last day of February.
    EXPECT_EQ(ReportPeriods::dateForIndex(ReportPeriods::kMonthly, 1, now), at(2027, 2, 28));
    // The index 3 has no effect on a general report: the date is the current time itself.
    EXPECT_EQ(ReportPeriods::dateForIndex(ReportPeriods::kGeneral, 3, now), now);
}

TEST_F(ReportPeriodsTest, RestoredDraftsFindTheirEntryOrKeepTheirOwnDay)
{
    const double now = at(2026, 12, 14);
    struct Case {
        const char* what;
        int type;
        double draftDate;
        bool restored;
        const char* title;
        // Empty for a restored draft whose day is not among the listed entries.
        std::optional<int> index;
        // True when restore also returns a date, equal to the draft's own, because no index can
        // stand for it.
        bool sentForDraftDate;
    };
    // The daily list for 14 December ends at the 8th. A draft from seven days less a minute ago
    // falls on the 7th at 10:31: it has no entry but is young enough to keep its own date, while
    // one eight days old is not. The weekly limit is Monday 23 November itself, whatever the hour,
    // and the monthly list ends at September, so August is too old.
    const std::vector<Case> cases {
        { "eight days back reopens on today", ReportPeriods::kDaily, now - 8 * 86400.0, false, "", std::nullopt, false },
        { "five days back selects that entry", ReportPeriods::kDaily, now - 5 * 86400.0, true, "2026年12月9日 星期三", 5,
            false },
        { "just under seven days shows that day and is sent for it", ReportPeriods::kDaily, now - 7 * 86400.0 + 60, true,
            "2026年12月7日 星期一", std::nullopt, true },
        { "last week", ReportPeriods::kWeekly, at(2026, 12, 9), true, "12月7日 - 12月13日", 1, false },
        { "early on the oldest week's Monday", ReportPeriods::kWeekly, at(2026, 11, 23, 8, 0), true,
            "11月23日 - 11月29日", 3, false },
        { "before the oldest week", ReportPeriods::kWeekly, at(2026, 11, 22, 23, 0), false, "", std::nullopt, false },
        { "two months back", ReportPeriods::kMonthly, at(2026, 10, 1, 0, 0), true, "2026年10月", 2, false },
        { "four months back", ReportPeriods::kMonthly, at(2026, 8, 31, 23, 0), false, "", std::nullopt, false },
        { "a general report keeps its title", ReportPeriods::kGeneral, now, false, "", std::nullopt, false },
    };
    for (const auto& c : cases) {
        const auto restored = ReportPeriods::restore(c.type, c.draftDate, now);
        ASSERT_EQ(restored.has_value(), c.restored) << c.what;
        // There is no title or index to compare here, and reading them would dereference an empty
        // optional.
        if (!restored)
            continue;
        EXPECT_EQ(restored->title, c.title) << c.what;
        EXPECT_EQ(restored->index, c.index) << c.what;
        EXPECT_EQ(restored->date.has_value(), c.sentForDraftDate) << c.what;
        if (c.sentForDraftDate) {
            // Compared exactly: the draft's date comes back unchanged, not rounded to the start of
            // its day.
            EXPECT_EQ(*restored->date, c.draftDate) << c.what;
        }
    }
}

} // namespace
