/*
 * Fills the calendar widget's settings with defaults and supplies the calendar and month name that
 * go with them. The constructor runs the same reset a screen can call later, which colours whole
 * groups of day states first and single states after. The default month name is looked up through
 * the owner's widget calendar, so a calendar set by the screen also decides which month a date
 * falls in.
 */
#include "work/calendar/KRCalendar/KRCalendarAppearance.h"

#include "platform/foundation/TimeZone.h"
#include "work/calendar/KRCalendar/KRCalendar.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

// Components out of 256, as the widget's colours were written.
constexpr platform::Color of256(int red, int green, int blue, double alpha = 1)
{
    // The divisor is 256, so a component of 255 comes out as about 0.996 and not as full
    // intensity.
    return { red / 256.0, green / 256.0, blue / 256.0, alpha };
}

} // namespace

KRCalendarAppearance::KRCalendarAppearance() { setDefaultValues(); }

// A later call overwrites what a screen has set, except enableWeekToMonthSwitch and the calendar,
// which are not touched here.
void KRCalendarAppearance::setDefaultValues()
{
    isYearMode = false;
    isWeekMode = false;
    useCacheSystem = true;
    focusSelectedDayChangeMode = false;
    autoChangeMonth = true;
    ratioContentMenu = 1.0;
    monthBlock = &KRCalendarAppearance::defaultMonthName;
    weekDayFormat = 0;
    weekDayTextColor = of256(152, 147, 157);
    weekDayTextFont = platform::Font::systemFont(11);
    dayFormat = "d";
    menuMonthTextColor = platform::Color::black();
    menuMonthTextFont = platform::Font::systemFont(17);
    dayTextFont = platform::Font::systemFont(13);
    dayLunarTextFont = platform::Font::systemFont(8);
    dayBackgroundColor = platform::Color::whiteColor();
    dayBorderWidth = 0;
    dayBorderColor = platform::Color::clear();
    dayCircleRatio = 1.0;
    dayDotRatio = 17.0 / 90.0;
    dayCircleColorSelected = dayCircleColorSelectedOtherMonth = { 1, 0, 0, 1 };
    dayCircleColorToday = dayCircleColorTodayOtherMonth = of256(51, 179, 236, 0.5);

    // Both group setters write all six states, so they must run before the single assignments
    // below, which would otherwise be lost.
    setDayDotColorForAll(of256(43, 88, 134));
    setDayTextColorForAll(platform::Color::black());
    dayTextColorOtherMonth = of256(152, 147, 157);
    dayTextColorSelected = dayDotColorSelected = platform::Color::whiteColor();
    dayTextColorToday = dayDotColorToday = platform::Color::whiteColor();
    dayTextColorSelectedOtherMonth = dayTextColorSelected;
    dayTextColorTodayOtherMonth = dayTextColorToday;
    dayDotColorSelectedOtherMonth = dayDotColorSelected;
    dayDotColorTodayOtherMonth = dayDotColorToday;
}

void KRCalendarAppearance::setDayDotColorForAll(platform::Color color)
{
    dayDotColor = dayDotColorSelected = dayDotColorOtherMonth = dayDotColorSelectedOtherMonth = dayDotColorToday
        = dayDotColorTodayOtherMonth = color;
}

void KRCalendarAppearance::setDayTextColorForAll(platform::Color color)
{
    dayTextColor = dayTextColorSelected = dayTextColorOtherMonth = dayTextColorSelectedOtherMonth = dayTextColorToday
        = dayTextColorTodayOtherMonth = color;
}

// The reference points into calendar_, which setCalendar replaces, so do not hold it across that
// call.
const Calendar& KRCalendarAppearance::calendar()
{
    if (!calendar_)
        calendar_ = std::make_unique<Calendar>(Calendar::defaultCalendar());
    return *calendar_;
}

std::string KRCalendarAppearance::defaultMonthName(double date, const KRCalendar& owner)
{
    const auto& calendar = const_cast<KRCalendar&>(owner).calendarAppearance().calendar();
    const int month = calendar.components(date).month;
    // Made once and kept for the life of the process with the first caller's zone. Only month
    // symbols are read from it; the month number comes from the calendar above.
    static KRDateFormatter* formatter = [&] {
        auto* made = new KRDateFormatter();
        made->setTimeZone(calendar.timeZoneId());
        return made;
    }();
    const auto names = formatter->standaloneMonthSymbols();
    // Months count from 1 and the names from 0, so month 3 reads names[2]. A month without a name
    // gives an empty string.
    if (month < 1 || month > static_cast<int>(names.size()))
        return {};
    return names[static_cast<std::size_t>(month - 1)];
}
