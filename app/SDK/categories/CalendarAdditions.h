#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Guarded.h"

// Calendar days, weeks and years. Every "today", "yesterday", week and year
// test of the app is made in the one shared calendar (defaultCalendar) so that
// list cells, calendar screens and day pickers agree.
//
// Dates are seconds since 1970 (double); an absent date is std::nullopt.

enum class CalendarUnit { Era, Year, Month, Day, Hour, Minute, Second, Weekday, WeekOfYear };

struct DateComponents {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;  // 1 Sunday to 7 Saturday
    int weekOfYear = 0;
    int yearForWeekOfYear = 0;  // differs from `year` around New Year
};

// A Gregorian calendar. Safe to use from several threads at once.
class Calendar {
public:
    // Gregorian, the process time zone (followed when it changes), locale
    // "zh_CN", weeks from Monday, one day in the first week. Made once.
    static Calendar& defaultCalendar();

    // An empty zone id follows the process default time zone at every call.
    explicit Calendar(std::string timeZoneId = "", std::string localeId = "zh_CN", int firstWeekday = 2,
        int minimumDaysInFirstWeek = 1);
    ~Calendar();
    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar&) = delete;

    // The zone the calendar reckons in right now (the process zone when it
    // follows it).
    std::string timeZoneId() const;
    const std::string& localeId() const { return localeId_; }
    int firstWeekday() const { return firstWeekday_; }
    int minimumDaysInFirstWeek() const { return minimumDaysInFirstWeek_; }

    DateComponents components(double date) const;
    // The date of the given local time; out-of-range fields roll over (day 31
    // of April is 1 May), as the day lists rely on. Components beyond what
    // the calendar reckons (a year, after the months roll over, past five
    // million either way, or more than 100 million days) give 0.
    double dateFromComponents(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;

    // Both absent: YES; one absent: NO; else same year, month and day.
    bool isDateInSameDayAsDate(std::optional<double> a, std::optional<double> b) const;
    // Both absent: YES; one absent: NO; else the same week-of-year number. The
    // year is not compared.
    bool isDateInSameWeekAsDate(std::optional<double> a, std::optional<double> b) const;
    // Both absent: YES; one absent: NO; else the same month number. The year
    // is not compared.
    bool isDateInSameMonthAsDate(std::optional<double> a, std::optional<double> b) const;
    // -1, 0 or 1 by the years of the two dates. Only the year is reckoned:
    // every other unit gives 0.
    int compareDate(double a, double b, CalendarUnit unit) const;

    // --- Arithmetic of the calendar widget ---
    // The same local time so many days, weeks or months on; months carry
    // into years, and a day past the end of the month it lands in becomes
    // that month's last (31 January plus one month is 28 or 29 February).
    // Counts past what the calendar reckons (see dateFromComponents) give
    // the date unchanged.
    double dateByAddingDays(double date, int days) const;
    double dateByAddingWeeks(double date, int weeks) const;
    double dateByAddingMonths(double date, int months) const;
    // The local midnight that starts the date's day.
    double startOfDay(double date) const;
    // The week of its month the date lies in (1 for the first, which may be
    // short), and how many such weeks its month spans, by the first weekday.
    int weekOfMonth(double date) const;
    int weeksInMonth(double date) const;
    // A copy reckoning weeks from another first weekday (1 Sunday to 7
    // Saturday), in the same zone and locale.
    Calendar withFirstWeekday(int firstWeekday) const;

private:
    struct Engine;
    std::string timeZoneId_;
    std::string localeId_;
    int firstWeekday_ = 2;
    int minimumDaysInFirstWeek_ = 1;
    // The ICU calendar is not safe for concurrent use.
    mutable platform::Guarded<std::unique_ptr<Engine>> engine_;
};
