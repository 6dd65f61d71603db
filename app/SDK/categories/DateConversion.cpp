#include "SDK/categories/DateConversion.h"

#include "SDK/categories/CalendarAdditions.h"

#include <nlohmann/json.hpp>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

// Parses the whole text with the pattern in the process time zone.
std::optional<double> parseWhole(std::string_view text, const char* pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The Gregorian calendar keeps dates of any locale's default calendar
    // (a Buddhist or Japanese one) from shifting the year.
    format.adoptCalendar(new icu::GregorianCalendar(icu::TimeZone::createDefault(), locale, status));
    if (U_FAILURE(status))
        return std::nullopt;
    format.setLenient(false);
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate date = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return date / 1000.0;
}

} // namespace

std::optional<double> dateFromString(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return parseWhole(text, "yyyy-MM-dd HH:mm:ss", icu::Locale::getDefault());
}

std::optional<double> dateFromRFC1123String(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string pattern;
    if (text.find(',') != std::string_view::npos)
        pattern += "EEE, ";
    pattern += "dd MMM yyyy HH:mm";
    std::size_t colons = 0;
    for (char c : text)
        colons += c == ':';
    if (colons == 2)
        pattern += ":ss";
    pattern += " z";
    return parseWhole(text, pattern.c_str(), icu::Locale("en_US_POSIX"));
}

Json dateDictionary(double date)
{
    // Digits in ASCII whatever the user's locale: callers read these back
    // with the number conversions.
    Calendar calendar("", icu::Locale::getDefault().getName());
    DateComponents c = calendar.components(date);
    return Json {
        { "year", std::to_string(c.year) },
        { "month", std::to_string(c.month) },
        { "day", std::to_string(c.day) },
        { "hour", std::to_string(c.hour) },
        { "minute", std::to_string(c.minute) },
        { "dayOfWeek", std::to_string(c.weekday - 1) },
    };
}

std::vector<std::string> daysOfMonth(int month, int year)
{
    std::vector<std::string> days;
    Calendar& calendar = Calendar::defaultCalendar();
    for (int day = 1; day <= 31; ++day) {
        // Noon keeps a zone's midnight change from moving the day.
        double date = calendar.dateFromComponents(year, month, day, 12);
        if (calendar.components(date).day == day)
            days.push_back(std::to_string(day));
    }
    return days;
}
