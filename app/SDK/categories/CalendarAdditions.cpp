/*
 * Wraps one ICU Gregorian calendar per Calendar object and turns seconds since 1970 into local
 * fields and back. ICU answers a question by changing the calendar object itself, so an operation
 * keeps its zone check, its setting of the time and its reading together under one lock. The date
 * comparisons go through components, which takes the lock separately for each date. A calendar
 * with an empty zone id is brought to the process zone before it reckons. ICU failures are not
 * thrown: they come back as zeroed fields, 0 or the date unchanged.
 */
#include "SDK/categories/CalendarAdditions.h"

#include "platform/foundation/TimeZone.h"

#include <cmath>
#include <cstdint>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

// Defined here so that the header needs no ICU include.
struct Calendar::Engine {
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

std::string zoneIdOf(const icu::TimeZone& zone)
{
    icu::UnicodeString id;
    zone.getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

UDate toUDate(double seconds)
{
    return seconds * 1000.0;
}

// The engine counts days in 32 bits from 4713 BC and reaches about 5.8
// million years either way; these keep a year, plus the days added to it,
// well inside that.
constexpr std::int64_t kMostYears = 5'000'000;
constexpr int kMostDays = 100'000'000;

} // namespace

Calendar& Calendar::defaultCalendar()
{
    // Never deleted, so code that runs while the process is ending can still use it.
    static Calendar* shared = new Calendar();
    return *shared;
}

Calendar::Calendar(std::string timeZoneId, std::string localeId, int firstWeekday, int minimumDaysInFirstWeek)
    : timeZoneId_(std::move(timeZoneId))
    , localeId_(std::move(localeId))
    , firstWeekday_(firstWeekday)
    , minimumDaysInFirstWeek_(minimumDaysInFirstWeek)
    , engine_(std::make_unique<Engine>())
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::Locale(localeId_.c_str()), status);
    if (U_FAILURE(status))
        calendar = std::make_unique<icu::GregorianCalendar>(status = U_ZERO_ERROR);
    // ICU numbers weekdays from 1 for Sunday to 7 for Saturday, as the header does, so a cast is
    // enough.
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday_));
    calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(minimumDaysInFirstWeek_));
    // Lenient mode is what lets dateFromComponents roll over a day 31 of April; a strict calendar
    // would report an error instead.
    calendar->setLenient(true);
    // Without an id the calendar starts in ICU's default zone, and syncZone corrects it before
    // use. adoptTimeZone takes ownership of the new zone.
    if (!timeZoneId_.empty())
        calendar->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId_)));
    engine_.withLock([&](std::unique_ptr<Engine>& engine) { engine->calendar = std::move(calendar); });
}

// Must stay in this file: the unique_ptr can only destroy Engine where the type is complete.
Calendar::~Calendar() = default;

// Builds a separate ICU calendar from the settings, so the copy shares neither lock nor state with
// the original. An empty zone id is passed on as empty, so the copy follows the process zone too.
Calendar::Calendar(const Calendar& other)
    : Calendar(other.timeZoneId_, other.localeId_, other.firstWeekday_, other.minimumDaysInFirstWeek_)
{
}

std::string Calendar::timeZoneId() const
{
    if (!timeZoneId_.empty())
        return timeZoneId_;
    return platform::TimeZone::defaultName();
}

namespace {

// Follows the process zone when the calendar has none of its own; the zone
// may have been changed since the last call (the Beijing-time rule does so).
void syncZone(icu::Calendar& calendar, bool followsDefault)
{
    if (!followsDefault)
        return;
    std::string name = platform::TimeZone::defaultName();
    // Comparing ids first avoids building a zone object on calls where nothing changed. The caller
    // must hold the engine's lock, since this alters the calendar.
    if (zoneIdOf(calendar.getTimeZone()) != name)
        calendar.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

DateComponents read(icu::Calendar& calendar, double date)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    DateComponents c;
    // The extended year runs on through zero (1 BC is 0, 2 BC is -1), so no era is needed to tell
    // years apart.
    c.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, so January arrives as 0 and leaves as 1.
    c.month = calendar.get(UCAL_MONTH, status) + 1;
    c.day = calendar.get(UCAL_DATE, status);
    c.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar.get(UCAL_MINUTE, status);
    c.second = calendar.get(UCAL_SECOND, status);
    c.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    c.weekOfYear = calendar.get(UCAL_WEEK_OF_YEAR, status);
    c.yearForWeekOfYear = calendar.get(UCAL_YEAR_WOY, status);
    // ICU functions do nothing once the status holds a failure, so one check after the last read
    // covers the whole chain.
    if (U_FAILURE(status))
        return DateComponents {};
    return c;
}

} // namespace

DateComponents Calendar::components(double date) const
{
    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        syncZone(*engine->calendar, timeZoneId_.empty());
        return read(*engine->calendar, date);
    });
}

double Calendar::dateFromComponents(int year, int month, int day, int hour, int minute, int second) const
{
    // Whole years of months carry into the year here, in 64 bits: the month's
    // index overflows an int for the lowest month, and the engine's own day
    // arithmetic (32 bits) wraps into nonsense long before its limits.
    // Components past the years it can reckon fail as any failed
    // computation does. Hours, minutes and seconds it adds up in doubles.
    const std::int64_t monthIndex = std::int64_t { month } - 1;
    std::int64_t carriedYears = monthIndex / 12;
    std::int64_t monthOfYear = monthIndex % 12;
    // Division cuts toward zero, so a negative remainder has to borrow a year. Month 0 has index
    // -1, giving 0 years and remainder -1, which becomes 11 and one year less: December of the
    // year before. Month 14 has index 13 and needs no borrowing: February of the next year.
    if (monthOfYear < 0) {
        monthOfYear += 12;
        --carriedYears;
    }
    const std::int64_t fullYear = std::int64_t { year } + carriedYears;
    if (fullYear < -kMostYears || fullYear > kMostYears || day < -kMostDays || day > kMostDays)
        return 0;

    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        auto& calendar = *engine->calendar;
        syncZone(calendar, timeZoneId_.empty());
        // Drops the fields left by the previous operation. Otherwise its milliseconds would leak
        // into this result, and its weekday or week fields could compete with the day set below.
        // Zone and week settings survive the call.
        calendar.clear();
        calendar.set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(fullYear));
        calendar.set(UCAL_MONTH, static_cast<int32_t>(monthOfYear));
        calendar.set(UCAL_DATE, day);
        calendar.set(UCAL_HOUR_OF_DAY, hour);
        calendar.set(UCAL_MINUTE, minute);
        calendar.set(UCAL_SECOND, second);
        UErrorCode status = U_ZERO_ERROR;
        UDate ms = calendar.getTime(status);
        return U_FAILURE(status) ? 0.0 : ms / 1000.0;
    });
}

bool Calendar::isDateInSameDayAsDate(std::optional<double> a, std::optional<double> b) const
{
    if (!a || !b)
        return !a && !b;
    auto ca = components(*a);
    auto cb = components(*b);
    return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

bool Calendar::isDateInSameWeekAsDate(std::optional<double> a, std::optional<double> b) const
{
    if (!a || !b)
        return !a && !b;
    // Weeks that span New Year match: in the default calendar both 31 December 2024 and 1 January
    // 2025 lie in week 1.
    return components(*a).weekOfYear == components(*b).weekOfYear;
}

bool Calendar::isDateInSameMonthAsDate(std::optional<double> a, std::optional<double> b) const
{
    if (!a || !b)
        return !a && !b;
    return components(*a).month == components(*b).month;
}

int Calendar::compareDate(double a, double b, CalendarUnit unit) const
{
    if (unit != CalendarUnit::Year)
        return 0;
    int ya = components(a).year;
    int yb = components(b).year;
    return ya == yb ? 0 : (ya < yb ? -1 : 1);
}

namespace {

// Shared by the day and month arithmetic; call it with the engine locked.
double addCalendarField(icu::Calendar& calendar, bool followsDefault, double date, UCalendarDateFields field,
    int amount)
{
    if (amount < -kMostDays || amount > kMostDays)
        return date;
    syncZone(calendar, followsDefault);
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(toUDate(date), status);
    // Works on local fields, not on a fixed number of seconds: a day added across a daylight
    // saving change keeps the clock time and may be 23 or 25 hours long.
    calendar.add(field, amount, status);
    const UDate ms = calendar.getTime(status);
    return U_FAILURE(status) ? date : ms / 1000.0;
}

} // namespace

double Calendar::dateByAddingDays(double date, int days) const
{
    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        return addCalendarField(*engine->calendar, timeZoneId_.empty(), date, UCAL_DATE, days);
    });
}

double Calendar::dateByAddingWeeks(double date, int weeks) const
{
    // Checked before multiplying, so that weeks * 7 cannot overflow an int. The largest count let
    // through is 14,285,714, which makes 99,999,998 days and stays within kMostDays.
    if (weeks < -kMostDays / 7 || weeks > kMostDays / 7)
        return date;
    return dateByAddingDays(date, weeks * 7);
}

double Calendar::dateByAddingMonths(double date, int months) const
{
    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        return addCalendarField(*engine->calendar, timeZoneId_.empty(), date, UCAL_MONTH, months);
    });
}

double Calendar::startOfDay(double date) const
{
    const auto day = components(date);
    // The time arguments default to 0. Both calls lock for themselves, so this must not be wrapped
    // in withLock.
    return dateFromComponents(day.year, day.month, day.day);
}

int Calendar::weekOfMonth(double date) const
{
    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        auto& calendar = *engine->calendar;
        syncZone(calendar, timeZoneId_.empty());
        UErrorCode status = U_ZERO_ERROR;
        calendar.setTime(toUDate(date), status);
        const int week = calendar.get(UCAL_WEEK_OF_MONTH, status);
        return U_FAILURE(status) ? 0 : week;
    });
}

int Calendar::weeksInMonth(double date) const
{
    return engine_.withLock([&](const std::unique_ptr<Engine>& engine) {
        auto& calendar = *engine->calendar;
        syncZone(calendar, timeZoneId_.empty());
        UErrorCode status = U_ZERO_ERROR;
        calendar.setTime(toUDate(date), status);
        // The count depends on the first weekday. June 2025 begins on a Sunday: with one day
        // enough for a first week it spans 6 weeks counted from Monday, but 5 counted from Sunday.
        const int weeks = calendar.getActualMaximum(UCAL_WEEK_OF_MONTH, status);
        return U_FAILURE(status) ? 0 : weeks;
    });
}

Calendar Calendar::withFirstWeekday(int firstWeekday) const
{
    // The result has its own engine, so changing the week start here leaves this calendar, perhaps
    // the shared one, as it was.
    return Calendar(timeZoneId_, localeId_, firstWeekday, minimumDaysInFirstWeek_);
}
