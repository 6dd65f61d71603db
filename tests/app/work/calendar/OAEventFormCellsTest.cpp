/*
 * Checks the cells of the event form one by one: reminder, invitees, location, content and time
 * summary. A listener takes the place of the form: it counts the changes a cell reports and
 * answers which display mode is on. Several cells take their height from that mode, so the tests
 * change it on the listener and ask the same cell again.
 */
#include <nlohmann/json.hpp>

#include <limits>

#include "SDK/categories/CalendarAdditions.h"
#include "app/AppTest.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/TextView.h"
#include "contacts/Contact.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "work/calendar/OAEventContentCell.h"
#include "work/calendar/OAEventInviteeCell.h"
#include "work/calendar/OAEventLocationCell.h"
#include "work/calendar/OAEventRemindCell.h"
#include "work/calendar/OAEvent.h"
#include "work/calendar/OAEventTimeSummaryCell.h"

namespace {

// Starts without a mode, which is a case of its own for the cells that ask. In these tests 0 is
// view mode, while 1 and 2 give the form heights.
class FormCellListener : public OAEventCellDelegate {
public:
    void eventCellDidChangeValue(OAEventTableViewCell&) override { ++changes; }
    std::optional<int> eventDisplayMode() const override { return mode; }
    int changes = 0;
    std::optional<int> mode;
};

// The type is passed as text, as in a dictionary from the service. The tests use 0 for people, 2
// for groups and 3 for departments.
std::shared_ptr<Contact> formCellContact(const std::string& id, const std::string& name, int type)
{
    return Contact::fromDict({ { "id", id }, { "fullname", name }, { "type", std::to_string(type) } });
}

using OAEventRemindCellTest = apptest::AppTest;

TEST_F(OAEventRemindCellTest, OptionsAndTheirOffsets)
{
    const std::vector<std::pair<std::string, double>> options = { { "准时提醒", 0 }, { "5分钟前", -300 },
        { "15分钟前", -900 }, { "30分钟前", -1800 }, { "1小时前", -3600 }, { "2小时前", -7200 }, { "1天前", -86400 },
        { "2天前", -172800 }, { "1周前", -604800 } };
    ASSERT_EQ(OAEventRemindCell::timeLabelCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(OAEventRemindCell::timeLabelAtIndex(i), options[i].first);
        EXPECT_EQ(OAEventRemindCell::timeIntervalAtIndex(i), options[i].second);
    }
    // Nine options, so index 10 becomes 10 % 9 = 1. A negative index counts by its size: -2 gives
    // option 2.
    EXPECT_EQ(OAEventRemindCell::timeLabelAtIndex(10), "5分钟前") << "indexes wrap";
    EXPECT_EQ(OAEventRemindCell::timeLabelAtIndex(-2), "15分钟前") << "by their magnitude";
    // The smallest value has no positive counterpart in long long, so its magnitude is written as
    // an unsigned number. Its remainder by 9 is 8, the last option.
    EXPECT_EQ(OAEventRemindCell::timeLabelAtIndex(std::numeric_limits<long long>::min()),
        OAEventRemindCell::timeLabelAtIndex(static_cast<long long>(9223372036854775808ULL % 9)));

    // Offsets that match no option still get one: -600 lies halfway between 5 and 15 minutes and
    // reads as 15, a time after the start counts as on time, and ten days stop at one week. Row 0
    // is 无, so the picker row is the option's index plus one.
    struct Case {
        bool enabled;
        double offset;
        std::string label;
        int row;
    } cases[] = {
        { true, -600, "15分钟前", 3 },
        { true, 120, "准时提醒", 1 },
        { true, -86400, "1天前", 7 },
        { true, -10 * 86400.0, "1周前", 9 },
        { false, -600, "无", 0 },
    };
    auto cell = OAEventRemindCell::create();
    for (const auto& c : cases) {
        cell->setRelativeTime(c.offset);
        cell->setEnableAlarm(c.enabled);
        EXPECT_EQ(cell->remindTimeLabel()->text(), c.label) << c.offset;
        EXPECT_EQ(cell->pickerView()->selectedRow(0), c.row) << c.offset;
    }
}

TEST_F(OAEventRemindCellTest, PickingNoneKeepsTheOffsetForLater)
{
    auto cell = OAEventRemindCell::create();
    auto listener = std::make_shared<FormCellListener>();
    cell->setDelegate(listener);
    cell->setFrame({ 0, 0, 375, 44 });
    EXPECT_EQ(cell->pickerView()->numberOfRows(0), 10);
    EXPECT_EQ(cell->pickerView()->titleFor(0, 0), "无");
    // Row 7 is option 6, one day or 86400 s before.
    ASSERT_TRUE(cell->pickerView()->pickRow(7, 0));
    EXPECT_TRUE(cell->enableAlarm());
    EXPECT_EQ(cell->relativeTime(), -86400);
    // Row 0 only switches the alarm off; the stored offset stays at one day.
    ASSERT_TRUE(cell->pickerView()->pickRow(0, 0));
    EXPECT_FALSE(cell->enableAlarm());
    EXPECT_EQ(cell->relativeTime(), -86400);
    EXPECT_EQ(cell->remindTimeLabel()->text(), "无");
    ASSERT_TRUE(cell->pickerView()->pickRow(7, 0));
    EXPECT_EQ(cell->remindTimeLabel()->text(), "1天前");
    // Each of the three picks is reported once, including the one that chose 无.
    EXPECT_EQ(listener->changes, 3);
    EXPECT_EQ(cell->eventCellHeight(), 44);
    cell->setExpanded(true);
    EXPECT_EQ(cell->eventCellHeight(), OAEventRemindCell::kExpandedHeight);
}

using OAEventInviteeCellTest = apptest::AppTest;

TEST_F(OAEventInviteeCellTest, NamesDepartmentsGroupsAndPeopleInOrder)
{
    auto cell = OAEventInviteeCell::create();
    auto listener = std::make_shared<FormCellListener>();
    listener->mode = 1;
    cell->setDelegate(listener);
    // The arguments come as people, groups, departments, but the text names them the other way
    // round. The null entry is skipped without leaving a separator, and the department 公司 appears
    // as 全公司.
    cell->showTitleWithUsers({ formCellContact("1002", "Li", 0) }, { formCellContact("g1", "Sales", 2) },
        { formCellContact("2001", "公司", 3), nullptr });
    EXPECT_EQ(cell->inviteeNameLabel()->text(), "全公司、Sales、Li");
    EXPECT_FALSE(cell->inviteeNameLabel()->isHidden());
    EXPECT_TRUE(cell->hintLabel()->isHidden());
    EXPECT_FALSE(cell->suggestionView()->isHidden());
    EXPECT_EQ(cell->eventCellHeight(), OAEventInviteeCell::kHeightWithSuggestion);
    int shown = 0;
    cell->showSuggestedTimeBlock = [&] { ++shown; };
    cell->suggestionView()->sendActionsForControlEvents(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(shown, 1);

    // The cell isn't touched here. Its height changes because it asks the delegate for the mode
    // each time.
    listener->mode = 0;
    EXPECT_EQ(cell->eventCellHeight(), 44) << "view mode";
    listener->mode = 2;
    cell->showTitleWithUsers({}, {}, {});
    EXPECT_FALSE(cell->hintLabel()->isHidden());
    EXPECT_TRUE(cell->suggestionView()->isHidden());
    EXPECT_EQ(cell->eventCellHeight(), 44);

    // This text replaces the names and needs no contacts, so the hint shown for the empty lists
    // has to go as well.
    cell->showTitleWithAcceptedUserCount(3, 12);
    EXPECT_EQ(cell->inviteeNameLabel()->text(), "3人接受(共12人)");
    EXPECT_TRUE(cell->hintLabel()->isHidden());
}

TEST_F(OAEventInviteeCellTest, AWholeCompanyOfPeopleIsNamedInOnePass)
{
    OAEventInviteeCell::ContactList users;
    for (int i = 0; i < 20000; ++i)
        users.push_back(formCellContact(std::to_string(100000 + i), "同事", 0));
    const std::string names = OAEventInviteeCell::inviteeNames(users, {}, {});
    // Each name takes 6 bytes and its separator 3, so 20000 names make 180000 bytes, less the 3 of
    // a separator that must not follow the last name.
    EXPECT_EQ(names.size(), 20000 * std::string("同事、").size() - std::string("、").size());
    EXPECT_EQ(names.substr(0, std::string("同事、同事").size()), "同事、同事");
}

} // namespace

namespace {

using OAEventLocationCellTest = apptest::AppTest;

TEST_F(OAEventLocationCellTest, TypedLocationsStopAtOneHundredCharacters)
{
    // True builds the layout with the text field, false the one that only displays the text.
    auto cell = OAEventLocationCell::create(true);
    auto listener = std::make_shared<FormCellListener>();
    cell->setDelegate(listener);
    cell->setFrame({ 0, 0, 375, 44 });
    cell->layoutIfNeeded();
    auto& field = *cell->locationTextField();
    field.insertText(std::string(99, 'a'));
    EXPECT_EQ(listener->changes, 1);
    // 99 and 2 make 101 characters, so the last is cut. Shortening the field is part of the same
    // edit and must not be reported again.
    field.insertText("bc");
    EXPECT_EQ(cell->location(), std::string(99, 'a') + "b") << "cut to its first 100";
    EXPECT_EQ(listener->changes, 2) << "told once per change";
    field.setText("");
    // Counted as one character, the emoji would be the hundredth and fit. The limit counts smaller
    // units, of which it needs more than one, so the cut would fall inside it and the whole emoji
    // is dropped.
    field.insertText(std::string(99, 'x') + "😀");
    EXPECT_EQ(cell->location(), std::string(99, 'x')) << "no half of a character is kept";
    EXPECT_EQ(cell->eventCellHeight(), 44);
}

TEST_F(OAEventLocationCellTest, TheViewLayoutGrowsWithItsText)
{
    auto cell = OAEventLocationCell::create(false);
    auto listener = std::make_shared<FormCellListener>();
    listener->mode = 0;
    cell->setDelegate(listener);
    cell->setFrame({ 0, 0, 375, 44 });
    cell->setLocation("会议室");
    const double oneLine = cell->eventCellHeight();
    // The limit of 100 applies to typing; a location set from code is kept at its full 300
    // characters.
    cell->setLocation(std::string(300, 'w'));
    EXPECT_GT(cell->eventCellHeight(), oneLine);
    EXPECT_EQ(cell->location(), std::string(300, 'w')) << "shown whole";
    // The text is still long, but outside view mode the height is fixed.
    listener->mode = 1;
    EXPECT_EQ(cell->eventCellHeight(), 44);
}

} // namespace

namespace {

using OAEventContentCellTest = apptest::AppTest;

TEST_F(OAEventContentCellTest, ThePlaceholderShowsOnlyWhileEmptyAndEachEditIsTold)
{
    auto cell = OAEventContentCell::create();
    auto listener = std::make_shared<FormCellListener>();
    cell->setDelegate(listener);
    cell->setFrame({ 0, 0, 375, 100 });
    EXPECT_FALSE(cell->hintTextLabel()->isHidden());
    // The whole insertion is one edit, hence one report for 5000 characters.
    cell->contentTextView()->insertText(std::string(5000, 'x'));
    EXPECT_TRUE(cell->hintTextLabel()->isHidden());
    EXPECT_EQ(cell->content().size(), 5000u) << "no length limit";
    EXPECT_EQ(listener->changes, 1);
    // Emptying the text from code must bring the placeholder back too, not just deleting by hand.
    cell->setContent("");
    EXPECT_FALSE(cell->hintTextLabel()->isHidden());
    EXPECT_EQ(cell->eventCellHeight(), OAEventContentCell::kFormHeight);
    // The listener had no mode until now, which gave the fixed form height. Mode 0 makes the
    // height follow the text.
    listener->mode = 0;
    cell->setContent("评审会");
    const double short_ = cell->eventCellHeight();
    cell->setContent(std::string(600, 'w'));
    EXPECT_GT(cell->eventCellHeight(), short_) << "view mode: as tall as the text";
}

class OAEventTimeSummaryCellTest : public apptest::AppTest {
protected:
    // The summary prints local times, so the expected hours hold only in a fixed zone.
    void SetUp() override { ASSERT_TRUE(platform::TimeZone::setDefault("Asia/Shanghai")); }
    void TearDown() override { platform::TimeZone::resetDefault(); }
};

// When both ends fall on one day, the date is written once and the end is only a time. Here the
// second event lasts 86400 s and ends at 09:00 the next day, so the end gets its own line with its
// own date and the cell grows from 37 to 60.
TEST_F(OAEventTimeSummaryCellTest, OneLineWithinADayElseTwo)
{
    const auto& calendar = Calendar::defaultCalendar();
    const double start = calendar.dateFromComponents(2016, 3, 2, 9, 0);
    auto event = std::make_shared<OAEvent>();
    event->setTimeRange(OATimeRange(start, start + 3600));
    auto cell = OAEventTimeSummaryCell::create();
    cell->setEvent(event);
    EXPECT_EQ(cell->firstLineLabel()->text(), "2016-3-2 星期三 09:00 - 10:00");
    EXPECT_TRUE(cell->secondLineLabel()->isHidden());
    EXPECT_EQ(cell->eventCellHeight(), 37);

    auto longer = std::make_shared<OAEvent>();
    longer->setTimeRange(OATimeRange(start, start + 86400));
    cell->setEvent(longer);
    EXPECT_EQ(cell->firstLineLabel()->text(), "2016-3-2 星期三 09:00");
    EXPECT_EQ(cell->secondLineLabel()->text(), "2016-3-3 星期四 09:00");
    EXPECT_FALSE(cell->secondLineLabel()->isHidden());
    EXPECT_EQ(cell->eventCellHeight(), 60);

    // Without an event the earlier text has to be cleared, as the cell would otherwise go on
    // showing the previous event.
    cell->setEvent(nullptr);
    EXPECT_EQ(cell->firstLineLabel()->text(), "");
}

} // namespace
