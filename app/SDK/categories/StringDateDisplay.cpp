/*
 * Turns millisecond texts into display texts in a set of fixed styles. Each style reads the
 * seconds with date(), may place them against the current time through the shared calendar, and
 * then picks a pattern for format(). That function is the one place that owns formatters, cached
 * by pattern and used under a lock, so a worker can fill the cache ahead of the main thread.
 * Styles that depend on the day test today first, then the older days, and fall back to a date
 * pattern.
 */
#include "SDK/categories/StringDateDisplay.h"

#include "SDK/categories/CalendarAdditions.h"
#include "SDK/categories/StringAdditions.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/RunLoop.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr double kOneDay = 86400;
constexpr double kOneWeek = 604800;

// One formatter per pattern, made on first use and kept; it follows the shared
// calendar's zone when the process zone changes.
std::string format(const char* pattern, double date)
{
    static platform::Guarded<std::map<std::string, std::unique_ptr<KRDateFormatter>>> formatters;
    // Read before taking the lock: the calendar guards its zone with a lock of its own.
    const auto zone = Calendar::defaultCalendar().timeZoneId();
    // The lock is held through the formatting itself, so no formatter is used by two threads at
    // once or has its zone changed in the middle.
    return formatters.withLock([&](auto& byPattern) {
        auto& formatter = byPattern[pattern];
        if (!formatter) {
            formatter = std::make_unique<KRDateFormatter>();
            formatter->setDateFormat(pattern);
        }
        // Checked on each call because the cached formatter may date from before a zone change; an
        // unchanged zone costs only the comparison.
        if (formatter->timeZone() != zone)
            formatter->setTimeZone(zone);
        return formatter->stringFromDate(date);
    });
}

double now()
{
    return platform::RunLoop::main().now();
}

bool isToday(double date)
{
    return Calendar::defaultCalendar().isDateInSameDayAsDate(date, now());
}

bool isYesterday(double date)
{
    // Moves the date forward instead of moving now back: yesterday 23:30 plus 86400 seconds is
    // today 23:30, the same day as now.
    return Calendar::defaultCalendar().isDateInSameDayAsDate(date + kOneDay, now());
}

bool isDayBeforeYesterday(double date)
{
    return Calendar::defaultCalendar().isDateInSameDayAsDate(date + 2 * kOneDay, now());
}

bool isThisYear(double date)
{
    // Compares calendar years, not a span of twelve months: on 1 January, the day before is
    // already another year.
    return Calendar::defaultCalendar().compareDate(date, now(), CalendarUnit::Year) == 0;
}

} // namespace

std::string formatedDateString(std::string_view ms) { return formatedDateStringStyle1(ms); }
std::string formatedDateStringStyle0(std::string_view ms) { return format("yyyy-MM-dd HH:mm", date(ms)); }
std::string formatedDateStringStyle01(std::string_view ms) { return format("yyyy年M月d日 HH:mm", date(ms)); }
std::string formatedDateStringStyle02(std::string_view ms)
{
    // Task rows show this for every due date in sight, and a formatter pass
    // costs several times the calendar's own reading of the day: years of
    // four digits are written from the components, the rest as the pattern
    // writes them.
    const double d = date(ms);
    const auto day = Calendar::defaultCalendar().components(d);
    if (day.year < 1900 || day.year > 9999 || day.month < 1 || day.day < 1)
        return format("yyyy年M月d日", d);
    // to_string adds no leading zeros, which agrees with the single M and d of the pattern:
    // 2024年3月5日.
    return std::to_string(day.year) + "年" + std::to_string(day.month) + "月" + std::to_string(day.day) + "日";
}
std::string formatedDateStringStyle03(std::string_view ms) { return format("yyyy-M-d EEEE HH:mm", date(ms)); }
std::string formatedDateStringStyle04(std::string_view ms) { return format("yyyy年M月d日 EEEE", date(ms)); }

std::string formatedDateStringStyle1(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d))
        return format("HH:mm", d);
    return format(isThisYear(d) ? "M-d HH:mm" : "yyyy-M-d HH:mm", d);
}

std::string formatedDateStringStyleFull(std::string_view ms) { return format("yyyy-M-d HH:mm", date(ms)); }
std::string formatedDateStringStyle3(std::string_view ms) { return format("M-d", date(ms)); }

std::string formatedDateStringStyle4(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d))
        return format("HH:mm", d);
    // The distance counts in both directions, so tomorrow shows its weekday too. At exactly 604800
    // seconds the date form takes over.
    if (std::fabs(d - now()) < kOneWeek)
        return format("EEEE HH:mm", d);
    return format("M-d", d);
}

std::string formatedDateStringStyle5(std::string_view ms) { return format("M月d号", date(ms)); }
std::string formatedDateStringStyle6(std::string_view ms) { return format("yyyy-M-d", date(ms)); }
std::string formatedDateStringStyle6_1(std::string_view ms) { return format("yyyy-MM-dd", date(ms)); }

std::string formatedDateStringStyle7(std::string_view ms)
{
    const double d = date(ms);
    return format(isToday(d) ? "HH:mm" : "M-d", d);
}

std::string formatedDateStringStyle8(std::string_view ms) { return format("M月d日 HH:mm", date(ms)); }
std::string formatedDateStringStyle9(std::string_view ms) { return format("M-d HH:mm", date(ms)); }

std::string formatedDateStringStyle10(std::string_view ms)
{
    const double d = date(ms);
    // Only the time goes through the formatter, so this shares the "HH:mm" entry with the other
    // styles.
    return isToday(d) ? "今天" + format("HH:mm", d) : format("M-d", d);
}

std::string formatedDateStringStyle11(std::string_view ms) { return formatedDateStringStyle7(ms); }

std::string formatedDateStringStyle12(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d))
        return format("a HH:mm", d);
    if (isYesterday(d))
        return "昨天 " + format("a HH:mm", d);
    if (isDayBeforeYesterday(d))
        return "前天 " + format("a HH:mm", d);
    return format("M-d a HH:mm", d);
}

std::string formatedDateStringStyleForSearch(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d))
        return format("HH:mm", d);
    if (isYesterday(d))
        return "昨天";
    return format(isThisYear(d) ? "M-d" : "yyyy-M-d", d);
}

std::string formatedDateStringStyleForWorkConsole(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d)) {
        const double interval = d - now();
        // The interval is negative for the past, and -3540 is 59 minutes. 61 seconds ago gives
        // ceil(61 / 60) = 2 minutes, and the same second gives 0. A time later today falls through
        // to the clock form.
        if (interval > -3540 && interval <= 0) {
            const int minutes = static_cast<int>(std::ceil(std::fabs(static_cast<float>(interval)) / 60.0f));
            return std::to_string(minutes) + "分钟前";
        }
        return format("今天 HH:mm", d);
    }
    // Reached also for a time a few minutes ago if midnight has passed since, because the minutes
    // form needs the same day.
    if (isYesterday(d))
        return "昨天";
    return format(isThisYear(d) ? "M-d" : "yyyy-M-d", d);
}

void prepareChatListDateFormats()
{
    Calendar::defaultCalendar();
    // The patterns must stay letter for letter those of formatedChatListDateString, since the
    // pattern text is the cache key; "a HH:mm" would make a different formatter. The formatted
    // results are thrown away.
    format("aa HH:mm", 0);
    format("M-d", 0);
}

std::string formatedChatListDateString(std::string_view ms)
{
    const double d = date(ms);
    if (isToday(d))
        return format("aa HH:mm", d);
    if (isYesterday(d))
        return "昨天";
    if (isDayBeforeYesterday(d))
        return "前天";
    // Dates in the future, tomorrow included, also end here.
    return format("M-d", d);
}
