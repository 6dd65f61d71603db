/*
 * Turns a chosen moment and two limits into the rows of a day wheel and a half-day wheel, and the
 * selected rows back into a moment. A new date or limit reaches the wheels through resetContent,
 * which counts the days and selects the matching rows. Titles are then worked out from the limits
 * one row at a time, as the wheel asks for them.
 */
#include "approvals/QZHalfDayPicker.h"

#include <algorithm>

#include "SDK/NetClient/Timing.h"
#include "SDK/categories/CalendarAdditions.h"
#include "approvals/ReviewTimeMath.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

constexpr double kPickerSpanSeconds = static_cast<double>(kHalfDayPickerSpanDays) * 86400.0;

KRDateFormatter& dayTitleFormatter()
{
    // Built on the first title and never deleted, so scrolling does not set up a formatter for
    // each row.
    static KRDateFormatter* formatter = [] {
        auto* made = new KRDateFormatter();
        made->setDateFormat("M月d日 EEEE");
        return made;
    }();
    return *formatter;
}

} // namespace

std::shared_ptr<QZHalfDayPicker> QZHalfDayPicker::create(platform::Rect frame)
{
    auto picker = std::make_shared<QZHalfDayPicker>(frame);
    // Set here and not in the constructor, where no shared pointer to the picker exists yet.
    picker->setDataSource(std::static_pointer_cast<platform::PickerViewDataSource>(picker));
    picker->setDelegate(std::static_pointer_cast<platform::PickerViewDelegate>(picker));
    return picker;
}

QZHalfDayPicker::QZHalfDayPicker(platform::Rect frame)
    : PickerView(frame)
{
}

double QZHalfDayPicker::date() const
{
    return date_ ? *date_ : currentTimeSeconds();
}

double QZHalfDayPicker::minimumDate() const
{
    return minimumDate_ ? *minimumDate_ : date() - kPickerSpanSeconds;
}

double QZHalfDayPicker::maximumDate() const
{
    return maximumDate_ ? *maximumDate_ : date() + kPickerSpanSeconds;
}

void QZHalfDayPicker::setMinimumDate(std::optional<double> date)
{
    const auto& calendar = Calendar::defaultCalendar();
    // No date means today, not an unset limit. 15:30 becomes 00:00:00 of its day, so the first day
    // is offered whole.
    const double day = date ? *date : currentTimeSeconds();
    minimumDate_ = reviewMomentOfDay(reviewDayNumber(day, calendar), 0, 0, 0, calendar);
}

void QZHalfDayPicker::setMaximumDate(std::optional<double> date)
{
    const auto& calendar = Calendar::defaultCalendar();
    const double day = date ? *date : currentTimeSeconds();
    maximumDate_ = reviewMomentOfDay(reviewDayNumber(day, calendar), 23, 59, 59, calendar);
}

void QZHalfDayPicker::resetContent()
{
    const auto& calendar = Calendar::defaultCalendar();
    daysCount_ = 0;
    const double minimum = minimumDate();
    const double maximum = maximumDate();
    // Crossed limits empty both wheels: the count stays 0, the date is left alone and didSelectRow
    // returns early.
    if (minimum > maximum) {
        reloadAllComponents();
        return;
    }
    HalfDayDays days(minimum, maximum, calendar);
    daysCount_ = days.daysCount();
    const double chosen = date();
    const std::int64_t row = days.rowOfDate(chosen);
    const bool afternoon = isAfternoon(chosen, calendar);
    date_ = halfDayMoment(chosen, calendar);
    reloadAllComponents();
    if (daysCount_ >= 1) {
        selectRow(static_cast<int>(std::max<std::int64_t>(0, row)), 0);
        selectRow(afternoon ? 1 : 0, 1);
    }
}

int QZHalfDayPicker::numberOfRows(platform::PickerView&, int component)
{
    if (component == 0)
        return static_cast<int>(daysCount_);
    return daysCount_ == 0 ? 0 : 2;
}

std::string QZHalfDayPicker::titleForRow(platform::PickerView&, int row, int component)
{
    if (component == 1)
        return row == 0 ? kReviewMorningTitle : kReviewAfternoonTitle;
    if (row < 0 || row >= daysCount_)
        return {};
    ++titlesMade_;
    HalfDayDays days(minimumDate(), maximumDate(), Calendar::defaultCalendar());
    return dayTitleFormatter().stringFromDate(days.dayStart(row));
}

void QZHalfDayPicker::didSelectRow(platform::PickerView&, int, int)
{
    if (daysCount_ == 0)
        return;
    HalfDayDays days(minimumDate(), maximumDate(), Calendar::defaultCalendar());
    // Both wheels are read whichever one moved, since a moment needs day and half. Rows 3 and 1
    // give the fourth day's afternoon, and the block gets false for morning.
    const bool afternoon = selectedRow(1) == 1;
    date_ = days.momentOf(std::max(0, selectedRow(0)), afternoon);
    if (dateChangedBlock)
        dateChangedBlock(*date_, !afternoon);
}
