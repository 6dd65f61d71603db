#pragma once
#include <functional>
#include <memory>
#include <string>

#include "SDK/categories/CalendarAdditions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

class KRCalendar;

// The settings of the calendar widget. Main thread.
class KRCalendarAppearance {
public:
    using MonthBlock = std::function<std::string(double date, const KRCalendar& calendar)>;

    KRCalendarAppearance();
    KRCalendarAppearance(const KRCalendarAppearance&) = delete;
    KRCalendarAppearance& operator=(const KRCalendarAppearance&) = delete;

    void setDefaultValues();
    void setDayDotColorForAll(platform::Color color);
    void setDayTextColorForAll(platform::Color color);

    // The widget's own copy of the app calendar, made at the first read, so
    // the screen may change its first weekday alone.
    const Calendar& calendar();
    void setCalendar(const Calendar& calendar) { calendar_ = std::make_unique<Calendar>(calendar); }
    // The zh_CN standalone name of the date's month in the widget calendar.
    static std::string defaultMonthName(double date, const KRCalendar& calendar);

    bool isYearMode = false;
    bool isWeekMode = false;
    bool enableWeekToMonthSwitch = false;
    bool useCacheSystem = true;
    bool focusSelectedDayChangeMode = false;
    bool autoChangeMonth = true;
    double ratioContentMenu = 1.0;
    MonthBlock monthBlock;
    // 0 one character, 1 short, 2 full names, else none.
    long weekDayFormat = 0;
    platform::Color weekDayTextColor;
    platform::Font weekDayTextFont = platform::Font::systemFont(11);
    std::string dayFormat = "d";

    // Kept for the screens; the day cell draws with colours of its own.
    platform::Color menuMonthTextColor = platform::Color::black();
    platform::Font menuMonthTextFont = platform::Font::systemFont(17);
    platform::Font dayTextFont = platform::Font::systemFont(13);
    platform::Font dayLunarTextFont = platform::Font::systemFont(8);
    platform::Color dayBackgroundColor = platform::Color::whiteColor();
    double dayBorderWidth = 0;
    platform::Color dayBorderColor = platform::Color::clear();
    double dayCircleRatio = 1.0;
    double dayDotRatio = 17.0 / 90.0;
    platform::Color dayCircleColorSelected, dayCircleColorSelectedOtherMonth;
    platform::Color dayCircleColorToday, dayCircleColorTodayOtherMonth;
    platform::Color dayDotColor, dayDotColorSelected, dayDotColorOtherMonth, dayDotColorSelectedOtherMonth,
        dayDotColorToday, dayDotColorTodayOtherMonth;
    platform::Color dayTextColor, dayTextColorSelected, dayTextColorOtherMonth, dayTextColorSelectedOtherMonth,
        dayTextColorToday, dayTextColorTodayOtherMonth;

private:
    std::unique_ptr<Calendar> calendar_;
};
