#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The date formatter every date text of the app is built on: locale "zh_CN"
// (Chinese month and weekday names) and the time zone of the shared calendar,
// so that what a user reads as a local date or time agrees everywhere. Each
// instance is its own; callers that format often keep one. An instance is
// used on one thread at a time.
class KRDateFormatter {
public:
    KRDateFormatter();
    ~KRDateFormatter();
    KRDateFormatter(const KRDateFormatter&) = delete;
    KRDateFormatter& operator=(const KRDateFormatter&) = delete;

    // Unicode date pattern letters (yyyy, M, dd, HH, mm, EEEE, a ...).
    void setDateFormat(std::string_view pattern);
    const std::string& dateFormat() const { return dateFormat_; }
    void setTimeZone(std::string_view timeZoneId);
    std::string timeZone() const;
    void setLocale(std::string_view localeId);

    // `date` in seconds since 1970.
    std::string stringFromDate(double date) const;
    // Nothing unless the whole text matches the pattern.
    std::optional<double> dateFromString(std::string_view text) const;

    // Sunday first, as the locale names them standing alone (星期日 ...).
    std::vector<std::string> standaloneWeekdaySymbols() const;
    // The same, abbreviated (周日 ...) and in one character (日 ...).
    std::vector<std::string> standaloneShortWeekdaySymbols() const;
    std::vector<std::string> standaloneVeryShortWeekdaySymbols() const;
    // January first (一月 ...).
    std::vector<std::string> standaloneMonthSymbols() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string dateFormat_;
};
