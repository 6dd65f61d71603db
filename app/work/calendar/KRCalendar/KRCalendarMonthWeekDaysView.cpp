/*
 * Shows seven weekday names in equal columns. The names come from KRDateFormatter, are upper-cased
 * and rotated to the calendar's first weekday, and then stay in one process-wide cache that every
 * header reads. When the format or first weekday changes, beforeReloadAppearance has to empty that
 * cache before reloadAppearance runs, or the headers keep showing the old names.
 */
#include "work/calendar/KRCalendar/KRCalendarMonthWeekDaysView.h"

#include <optional>

#include "platform/ui/Label.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

// An unset optional means the names are not built yet; an empty list counts as built and is not
// computed again.
std::optional<std::vector<std::string>>& sharedWeekDayNames()
{
    static std::optional<std::vector<std::string>> names;
    return names;
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside a to z, so
// Chinese names pass through intact.
std::string weekDayNameUpperCased(std::string name)
{
    for (auto& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

} // namespace

std::shared_ptr<KRCalendarMonthWeekDaysView> KRCalendarMonthWeekDaysView::create(platform::Rect frame)
{
    return std::shared_ptr<KRCalendarMonthWeekDaysView>(new KRCalendarMonthWeekDaysView(frame));
}

KRCalendarMonthWeekDaysView::KRCalendarMonthWeekDaysView(platform::Rect frame)
    : View(frame)
{
    for (int i = 0; i < 7; ++i) {
        auto label = std::make_shared<platform::Label>();
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setBackgroundColor(platform::Color::clear());
        addSubview(label);
        labels_.push_back(label);
    }
}

std::vector<std::string> KRCalendarMonthWeekDaysView::daysOfWeek() const
{
    auto& shared = sharedWeekDayNames();
    if (shared)
        return *shared;
    auto calendar = calendarManager_.lock();
    const long format = calendar ? calendar->calendarAppearance().weekDayFormat : 0;
    // Weekdays count from 1 for Sunday, so the fallback of 2 starts the week on Monday.
    const int firstWeekday = calendar ? calendar->calendarAppearance().calendar().firstWeekday() : 2;
    KRDateFormatter formatter;
    std::vector<std::string> names = format == 0 ? formatter.standaloneVeryShortWeekdaySymbols()
        : format == 1                            ? formatter.standaloneShortWeekdaySymbols()
        : format == 2                            ? formatter.standaloneWeekdaySymbols()
                                                 : std::vector<std::string> {};
    for (auto& name : names)
        name = weekDayNameUpperCased(name);
    // An unknown format leaves the list empty, and front() on an empty vector is undefined.
    if (!names.empty()) {
        // The formatter's list starts with Sunday. First weekday 1 needs no turn; 2 needs one,
        // which moves Sunday to the end; 7 needs six, which brings Saturday to the front.
        for (int turn = 0; turn < (firstWeekday + 6) % 7; ++turn) {
            names.push_back(names.front());
            names.erase(names.begin());
        }
    }
    shared = names;
    return names;
}

void KRCalendarMonthWeekDaysView::beforeReloadAppearance() { sharedWeekDayNames().reset(); }

void KRCalendarMonthWeekDaysView::reloadAppearance()
{
    auto calendar = calendarManager_.lock();
    const auto names = daysOfWeek();
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        if (calendar) {
            labels_[i]->setFont(calendar->calendarAppearance().weekDayTextFont);
            labels_[i]->setTextColor(calendar->calendarAppearance().weekDayTextColor);
        }
        // If there are fewer names than labels, the remaining labels are blanked rather than left
        // with old text.
        labels_[i]->setText(i < names.size() ? names[i] : std::string());
    }
}

void KRCalendarMonthWeekDaysView::layoutSubviews()
{
    const double width = bounds().size.width / 7;
    double x = 0;
    for (const auto& label : labels_) {
        label->setFrame({ x, 0, width, kHeight });
        x += width;
    }
}
