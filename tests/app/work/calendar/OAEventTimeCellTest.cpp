/*
 * Drives the time row of the event form directly, with no screen around it: how a given date is
 * rounded, how the row opens on its picker, and which separator lines it shows. Dates go in
 * through setDate and come out of date() already rounded, with the label following them. A pick in
 * the picker takes the same path and also reaches the delegate. The date tests fix both the clock
 * and the time zone, because a cell given no date falls back on the current time.
 */
#include "work/calendar/OAEventTimeCell.h"

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "SDK/customViews/OASeparatorView.h"


namespace {

class TimeCellListener : public OAEventCellDelegate {
public:
    void eventCellDidChangeValue(OAEventTableViewCell&) override { ++changes; }
    int changes = 0;
};

// The form's time cell in Asia/Shanghai; now is 2026-03-02 10:20.
class OAEventTimeCellTest : public apptest::AppTest {
protected:
    // The default time zone belongs to the whole process, so TearDown has to reset it, or later
    // tests would read their local times in this one.
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
    static double at(int y, int m, int d, int h, int mi, int s = 0)
    {
        return Calendar::defaultCalendar().dateFromComponents(y, m, d, h, mi, s);
    }
    testsupport::VirtualClock clock { 1772418000 };
};

TEST_F(OAEventTimeCellTest, DatesRoundUpToTheQuarterWithoutSeconds)
{
    struct Case {
        const char* name;
        double given, kept;
    };
    // Seconds are dropped before the rounding, not after it: 10:30:42 becomes 10:30 and stays
    // there, while 10:01:30 becomes 10:01 and goes up to 10:15.
    const Case cases[] = {
        { "10:07 to 10:15", at(2026, 3, 4, 10, 7), at(2026, 3, 4, 10, 15) },
        { "10:50 into the next hour", at(2026, 3, 4, 10, 50), at(2026, 3, 4, 11, 0) },
        { "23:59 into the next day", at(2026, 3, 4, 23, 59), at(2026, 3, 5, 0, 0) },
        { "on the quarter, seconds dropped", at(2026, 3, 4, 10, 30, 42), at(2026, 3, 4, 10, 30) },
        { "10:01:30 to 10:15", at(2026, 3, 4, 10, 1, 30), at(2026, 3, 4, 10, 15) },
    };
    auto cell = OAEventTimeCell::create();
    for (const auto& c : cases) {
        cell->setDate(c.given);
        EXPECT_EQ(cell->date(), c.kept) << c.name;
    }
    // Without a date the cell takes the clock's time, 10:20, and rounds it up to 10:30.
    cell->setDate(std::nullopt);
    EXPECT_EQ(cell->date(), at(2026, 3, 2, 10, 30)) << "now, rounded";
    EXPECT_EQ(cell->timeLabel()->text(), "2026-3-2 星期一 10:30");
}

TEST_F(OAEventTimeCellTest, ThePickerComesWithTheFirstExpansionAndReportsPicks)
{
    auto cell = OAEventTimeCell::create();
    auto listener = std::make_shared<TimeCellListener>();
    cell->setDelegate(listener);
    cell->setFrame({ 0, 0, 375, 44 });
    cell->setDate(at(2026, 3, 4, 9, 0));
    EXPECT_FALSE(cell->datePicker());
    EXPECT_EQ(cell->eventCellHeight(), 44);
    cell->setExpanded(true);
    ASSERT_TRUE(cell->datePicker());
    EXPECT_EQ(cell->eventCellHeight(), 202);
    EXPECT_EQ(cell->timeLabel()->textColor(), OAEventTimeCell::kExpandedTextColor);
    EXPECT_EQ(cell->datePicker()->minuteInterval(), 15);
    EXPECT_EQ(cell->datePicker()->date(), at(2026, 3, 4, 9, 0));
    cell->datePicker()->pick(at(2026, 3, 4, 14, 30));
    EXPECT_EQ(cell->date(), at(2026, 3, 4, 14, 30));
    EXPECT_EQ(cell->timeLabel()->text(), "2026-3-4 星期三 14:30");
    // The one change is the pick. The setDate above ran with the delegate already set and was not
    // reported.
    EXPECT_EQ(listener->changes, 1);
    cell->setExpanded(false);
    EXPECT_EQ(cell->eventCellHeight(), 44);
    EXPECT_EQ(cell->timeLabel()->textColor(), platform::Color::black());
}

} // namespace

namespace {

TEST(OAEventTimeCellSeparatorTest, TheStartRowOpensThePairAndTheEndRowClosesIt)
{
    struct Case {
        bool start;
        bool top, bottom, bottom1;
        double bottomX;
    } cases[] = {
        { true, true, true, false, 15 },
        { false, false, false, true, 100 },
    };
    for (const auto& c : cases) {
        auto cell = OAEventTimeCell::create();
        cell->setIsStartTimeCell(c.start);
        cell->setFrame({ 0, 0, 375, 44 });
        cell->layoutIfNeeded();
        EXPECT_EQ(!cell->topSeperator()->isHidden(), c.top) << c.start;
        EXPECT_EQ(!cell->bottomSperator()->isHidden(), c.bottom) << c.start;
        EXPECT_EQ(!cell->bottomSperator1()->isHidden(), c.bottom1) << c.start;
        // Checked for the end row too, where this line is hidden: it is still laid out, starting
        // at 100 instead of 15.
        EXPECT_EQ(cell->bottomSperator()->frame().x(), c.bottomX) << c.start;
        EXPECT_EQ(cell->bottomSperator()->frame().maxY(), 44) << "at the row's bottom edge";
        EXPECT_EQ(cell->bottomSperator()->seperatorColor(),
            c.start ? OAEventTableViewCell::kShrinkSeperatorLineColor : OAEventTableViewCell::kNonShrinkSeperatorLineColor);
        if (c.start) {
            EXPECT_EQ(cell->topSeperator()->seperatorColor(), OAEventTableViewCell::kNonShrinkSeperatorLineColor);
        }
        cell->setExpanded(true);
        // Expanding changes the height the cell asks for, not its frame, so the frame must be set
        // again before the layout can put the last line under the picker.
        cell->setFrame({ 0, 0, 375, cell->eventCellHeight() });
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->bottomSperator1()->frame().maxY(), OAEventTimeCell::kExpandedHeight) << "below the picker";
    }
}

} // namespace
