/*
 * Turns a minimum, a maximum and a date into two linked wheels, and a choice on them back into a
 * date. resetContent fills components_ with one month list per year, where the list's index is the
 * year row and minYear_ plus that row is the year. The data source methods answer from those
 * lists, and the month wheel always looks up the list of the selected year row, so it has to be
 * reloaded whenever the year wheel moves.
 */
#include "SDK/customViews/QZYearAndMonthPickerView.h"

#include "SDK/categories/CalendarAdditions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>

namespace {

// How far past the maximum the unset minimum lies.
constexpr double kUnsetMinimumOffset = 1141367296;

} // namespace

std::shared_ptr<QZYearAndMonthPickerView> QZYearAndMonthPickerView::create(platform::Rect frame)
{
    // The wiring needs a shared pointer to the picker, which does not exist yet inside the
    // constructor. resetContent calls sharedFromThis, so a picker has to be owned by a shared
    // pointer there too.
    auto picker = std::make_shared<QZYearAndMonthPickerView>(frame);
    picker->setDataSource(picker);
    picker->setDelegate(picker);
    return picker;
}

QZYearAndMonthPickerView::QZYearAndMonthPickerView(platform::Rect frame)
    : PickerView(frame)
{
}

double QZYearAndMonthPickerView::date() const
{
    // The clock is read once and kept, so later calls give the same moment instead of a moving
    // one.
    if (!date_)
        date_ = platform::RunLoop::main().now();
    return *date_;
}

double QZYearAndMonthPickerView::maximumDate() const
{
    // The copy is kept as well: once an unset maximum has been read, a later setDate no longer
    // moves it.
    if (!maximumDate_)
        maximumDate_ = date();
    return *maximumDate_;
}

double QZYearAndMonthPickerView::minimumDate() const
{
    if (!minimumDate_)
        minimumDate_ = maximumDate() + kUnsetMinimumOffset;
    return *minimumDate_;
}

void QZYearAndMonthPickerView::resetContent()
{
    components_.clear();
    const double minimum = minimumDate(), maximum = maximumDate();
    // With the range reversed the lists stay empty, both wheels have no rows, and no selection is
    // scheduled.
    if (minimum > maximum) {
        reloadAllComponents();
        return;
    }
    // Only this local copy is moved into the range; date_ keeps its value and dateChangedBlock is
    // not called.
    double chosen = date();
    if (chosen < minimum)
        chosen = minimum;
    else if (chosen > maximum)
        chosen = maximum;

    auto& calendar = Calendar::defaultCalendar();
    const auto d = calendar.components(chosen);
    const auto low = calendar.components(minimum);
    const auto high = calendar.components(maximum);
    minYear_ = low.year;
    int yearRow = 0, monthRow = 0;
    // Only the first and last years can be partial. November 2014 to February 2016 gives {11, 12},
    // {1 to 12} and {1, 2}; a date in March 2015 is then year row 1, month row 2.
    for (int year = low.year; year <= high.year; ++year) {
        std::vector<int> months;
        for (int month = year == low.year ? low.month : 1; month <= (year == high.year ? high.month : 12); ++month) {
            if (year == d.year && month == d.month) {
                yearRow = static_cast<int>(components_.size());
                monthRow = static_cast<int>(months.size());
            }
            months.push_back(month);
        }
        components_.push_back(std::move(months));
    }
    reloadAllComponents();

    // The weak pointer keeps the waiting block from prolonging the picker's life.
    std::weak_ptr<QZYearAndMonthPickerView> weak = std::static_pointer_cast<QZYearAndMonthPickerView>(sharedFromThis());
    platform::DispatchQueue::main().asyncAfter(kSelectDelaySeconds, [weak, yearRow, monthRow] {
        auto self = weak.lock();
        if (!self)
            return;
        // The year goes first because the month wheel takes its rows from the selected year; it is
        // reloaded before its own row is picked.
        self->selectRow(yearRow, kYearWheel, true);
        self->reloadComponent(kMonthWheel);
        self->selectRow(monthRow, kMonthWheel, true);
    });
}

const std::vector<int>* QZYearAndMonthPickerView::monthsOfYearRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(components_.size()))
        return nullptr;
    return &components_[static_cast<std::size_t>(row)];
}

int QZYearAndMonthPickerView::numberOfComponents(platform::PickerView&)
{
    return 2;
}

int QZYearAndMonthPickerView::numberOfRows(platform::PickerView&, int component)
{
    if (component == kYearWheel)
        return static_cast<int>(components_.size());
    if (component == kMonthWheel) {
        auto* months = monthsOfYearRow(selectedRow(kYearWheel));
        return months ? static_cast<int>(months->size()) : 0;
    }
    return 0;
}

std::string QZYearAndMonthPickerView::titleForRow(platform::PickerView&, int row, int component)
{
    char title[32];
    if (component == kYearWheel) {
        std::snprintf(title, sizeof title, "%ld年", static_cast<long>(minYear_) + row);
        return title;
    }
    if (component == kMonthWheel) {
        auto* months = monthsOfYearRow(selectedRow(kYearWheel));
        // A row can be asked for that the selected year's shorter list does not have.
        if (!months || row < 0 || row >= static_cast<int>(months->size()))
            return "";
        std::snprintf(title, sizeof title, "%d月", (*months)[static_cast<std::size_t>(row)]);
        return title;
    }
    return "";
}

void QZYearAndMonthPickerView::didSelectRow(platform::PickerView&, int, int component)
{
    if (component == kYearWheel)
        reloadComponent(kMonthWheel);
    auto* months = monthsOfYearRow(selectedRow(kYearWheel));
    const int monthRow = selectedRow(kMonthWheel);
    // When the month row does not exist in the selected year, date_ stays as it was and nothing is
    // reported.
    if (!months || monthRow < 0 || monthRow >= static_cast<int>(months->size()))
        return;
    const int year = minYear_ + selectedRow(kYearWheel);
    date_ = Calendar::defaultCalendar().dateFromComponents(year, (*months)[static_cast<std::size_t>(monthRow)], 1);
    if (dateChangedBlock)
        dateChangedBlock(*date_);
}
