/*
 * Finds the midnight of a moment's day in the shared calendar and measures five heading spans from
 * it in fixed counts of seconds.
 */
#include "files/OAMyFileCenterTimeLine.h"

#include "SDK/categories/CalendarAdditions.h"

#include <limits>

double OAMyFileCenterTimeLine::midnightOf(double now)
{
    const auto& calendar = Calendar::defaultCalendar();
    const DateComponents day = calendar.components(now);
    return calendar.dateFromComponents(day.year, day.month, day.day);
}

std::vector<OAMyFileCenterTimeLine> OAMyFileCenterTimeLine::timeLinesForDate(double now)
{
    const double midnight = midnightOf(now);
    // The middle three spans all start at midnight and overlap, so order decides: midnight minus
    // 3600 passes 今天 and stops at 昨天.
    return {
        { "今天", midnight + kDaySeconds, midnight },
        { "昨天", midnight, midnight - kDaySeconds },
        { "一周内", midnight, midnight - kWeekSeconds },
        { "一个月内", midnight, midnight - kMonthSeconds },
        { "一个月前", midnight - kMonthSeconds, -std::numeric_limits<double>::infinity() },
    };
}
