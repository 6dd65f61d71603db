/*
 * Keeps an event's reminder as an on/off flag and an offset in seconds, and shows it both as a
 * label and as a wheel position. Values set from outside go through resetTimeLabel, which turns
 * the offset into an option and moves the wheel to it. A turn of the wheel comes back through
 * pickRow, which stores the choice and reports the change. Wheel row 0 stands for no reminder, so
 * option i sits at row i + 1 in both directions.
 */
#include "work/calendar/OAEventRemindCell.h"

#include <array>
#include <cstdlib>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "work/calendar/OAEventTimeCell.h"

namespace {

struct RemindOption {
    const char* title;
    double offset;
};

// The offsets must keep falling from first to last, because indexOfTimeLabelForTime stops at the
// first one that is not later than its argument.
constexpr std::array<RemindOption, 9> kRemindOptions { {
    { "准时提醒", 0 },
    { "5分钟前", -300 },
    { "15分钟前", -900 },
    { "30分钟前", -1800 },
    { "1小时前", -3600 },
    { "2小时前", -7200 },
    { "1天前", -86400 },
    { "2天前", -172800 },
    { "1周前", -604800 },
} };

// Negating after the cast to unsigned keeps the lowest long long from overflowing. An index of -10
// has magnitude 10, and 10 % 9 gives option 1.
std::size_t remindOptionIndex(long long index)
{
    // The magnitude first: -1 is option 1, not the last one.
    const unsigned long long magnitude = index < 0 ? 0ULL - static_cast<unsigned long long>(index)
                                                   : static_cast<unsigned long long>(index);
    return static_cast<std::size_t>(magnitude % kRemindOptions.size());
}

} // namespace

// The wheel's rows: "无", then the options. Owned by the cell, whose picker
// it serves.
class OAEventRemindCell::Wheel : public platform::PickerViewDataSource, public platform::PickerViewDelegate {
public:
    explicit Wheel(OAEventRemindCell& cell)
        : cell_(cell)
    {
    }
    int numberOfComponents(platform::PickerView&) override { return 1; }
    int numberOfRows(platform::PickerView&, int) override { return timeLabelCount() + 1; }
    std::string titleForRow(platform::PickerView&, int row, int) override
    {
        return row == 0 ? kNoReminderTitle : timeLabelAtIndex(row - 1);
    }
    void didSelectRow(platform::PickerView&, int row, int) override { cell_.pickRow(row); }

private:
    OAEventRemindCell& cell_;
};

// The constructor is private, so make_shared could not reach it.
std::shared_ptr<OAEventRemindCell> OAEventRemindCell::create()
{
    return std::shared_ptr<OAEventRemindCell>(new OAEventRemindCell());
}

OAEventRemindCell::OAEventRemindCell()
    : OAEventTableViewCell("OAEventRemindCell")
{
    // The wheel starts at y = 44, just below the collapsed row, and clipping is what hides it
    // until the row grows.
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    titleLabel_->setText("提醒");
    remindTimeLabel_ = std::make_shared<platform::Label>();
    remindTimeLabel_->setFont(platform::Font::systemFont(15));
    remindTimeLabel_->setTextColor(platform::Color::black());
    remindTimeLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(titleLabel_);
    contentView()->addSubview(remindTimeLabel_);
    wheel_ = std::make_shared<Wheel>(*this);
    pickerView_ = std::make_shared<platform::PickerView>(platform::Rect(0, 44, 320, kPickerHeight));
    pickerView_->setDataSource(wheel_);
    pickerView_->setDelegate(wheel_);
    addSubview(pickerView_);
    resetTimeLabel();
}

OAEventRemindCell::~OAEventRemindCell() = default;

int OAEventRemindCell::timeLabelCount() { return static_cast<int>(kRemindOptions.size()); }

double OAEventRemindCell::timeIntervalAtIndex(long long index) { return kRemindOptions[remindOptionIndex(index)].offset; }

std::string OAEventRemindCell::timeLabelAtIndex(long long index) { return kRemindOptions[remindOptionIndex(index)].title; }

// Rounds to the earlier option when the offset falls between two: -4000 passes over -3600 and
// stops at -7200, index 5.
int OAEventRemindCell::indexOfTimeLabelForTime(double offset)
{
    for (std::size_t i = 0; i < kRemindOptions.size(); ++i) {
        if (kRemindOptions[i].offset <= offset)
            return static_cast<int>(i);
    }
    // Earlier than a week before: the earliest there is, so the wheel still
    // shows a row of its own.
    return timeLabelCount() - 1;
}

std::string OAEventRemindCell::timeLabelForTime(double offset) { return timeLabelAtIndex(indexOfTimeLabelForTime(offset)); }

void OAEventRemindCell::setEnableAlarm(bool enable)
{
    enableAlarm_ = enable;
    resetTimeLabel();
}

// The offset is kept as given, even between two options: -4000 shows "2小时前" while relativeTime()
// still answers -4000, until the user picks a row.
void OAEventRemindCell::setRelativeTime(double seconds)
{
    relativeTime_ = seconds;
    resetTimeLabel();
}

void OAEventRemindCell::setTitle(const std::string& title) { titleLabel_->setText(title); }

// Changes the colour and the answer of eventCellHeight; the table has to ask for the height again
// before the wheel shows.
void OAEventRemindCell::setExpanded(bool expanded)
{
    expanded_ = expanded;
    remindTimeLabel_->setTextColor(expanded ? OAEventTimeCell::kExpandedTextColor : platform::Color::black());
}

void OAEventRemindCell::resetTimeLabel()
{
    // With the alarm on, -900 is option 2 and so row 3; with it off the row is 0, whatever the
    // offset.
    const int row = enableAlarm_ ? indexOfTimeLabelForTime(relativeTime_) + 1 : 0;
    remindTimeLabel_->setText(row == 0 ? kNoReminderTitle : timeLabelAtIndex(row - 1));
    pickerView_->selectRow(row, 0, false);
}

void OAEventRemindCell::pickRow(int row)
{
    if (row <= 0) {
        // The offset stays, ready for the reminder to come back.
        enableAlarm_ = false;
        remindTimeLabel_->setText(kNoReminderTitle);
    } else {
        enableAlarm_ = true;
        relativeTime_ = timeIntervalAtIndex(row - 1);
        remindTimeLabel_->setText(timeLabelAtIndex(row - 1));
    }
    // Told last, so a listener reads the new flag and offset. The setters do not report, so
    // filling the cell from an event does not count as a change by the user.
    tellValueChanged();
}

void OAEventRemindCell::layoutSubviews()
{
    OAEventTableViewCell::layoutSubviews();
    const double width = bounds().width();
    titleLabel_->setFrame({ 15, 0, 80, 44 });
    // Starts where the title ends and leaves 15 at the right: at width 320 it runs from 95 to 305.
    remindTimeLabel_->setFrame({ 95, 0, width - 110, 44 });
    pickerView_->setFrame({ 0, 44, width, kPickerHeight });
}
