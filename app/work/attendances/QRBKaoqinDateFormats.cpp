/*
 * Turns optional times into display text, with one formatter per style, built on first use and
 * then kept.
 */
#include "work/attendances/QRBKaoqinDateFormats.h"

#include <memory>

#include "work/calendar/KRCalendar/KRDateFormatter.h"

namespace {

std::string formatted(std::optional<double> date, const char* pattern, std::unique_ptr<KRDateFormatter>& formatter)
{
    if (!date)
        return "--:--";
    // The pattern is applied just once, when the formatter is built, so each style needs its own
    // static one; a shared formatter would keep the first caller's pattern.
    if (!formatter) {
        formatter = std::make_unique<KRDateFormatter>();
        formatter->setDateFormat(pattern);
    }
    return formatter->stringFromDate(*date);
}

} // namespace

std::string formatedDateWithShortStyle1(std::optional<double> date)
{
    static std::unique_ptr<KRDateFormatter> formatter;
    return formatted(date, "HH:mm", formatter);
}

std::string formatedDateWithShortStyle2(std::optional<double> date)
{
    static std::unique_ptr<KRDateFormatter> formatter;
    return formatted(date, "HH mm", formatter);
}

std::string formatedDateWithFullStyle(std::optional<double> date)
{
    static std::unique_ptr<KRDateFormatter> formatter;
    return formatted(date, "yyyy年M月d日 EEEE", formatter);
}
