/*
 * Wraps an ICU SimpleDateFormat to format and parse dates given in seconds and to list standalone
 * weekday and month names. It starts with the zh_CN locale, the default calendar's time zone, a
 * Gregorian calendar and strict parsing. The pattern is also kept as text, because a change of
 * locale builds a new ICU formatter from it and carries the time zone over.
 */
#include "work/calendar/KRCalendar/KRDateFormatter.h"

#include "SDK/categories/CalendarAdditions.h"

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

struct KRDateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace {

std::string utf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Weekday names come Sunday first, month names January first. The width applies to weekdays only;
// months are always wide. The ICU array belongs to the format, so the names are copied out as
// UTF-8.
std::vector<std::string> symbols(const icu::SimpleDateFormat& format, bool weekdays,
    icu::DateFormatSymbols::DtWidthType width = icu::DateFormatSymbols::WIDE)
{
    std::vector<std::string> out;
    const icu::DateFormatSymbols* table = format.getDateFormatSymbols();
    if (!table)
        return out;
    int32_t count = 0;
    const icu::UnicodeString* names = weekdays
        ? table->getWeekdays(count, icu::DateFormatSymbols::STANDALONE, width)
        : table->getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    // The weekday table starts with an empty slot so that UCAL_SUNDAY (1)
    // indexes Sunday.
    for (int32_t i = weekdays ? 1 : 0; i < count; ++i)
        out.push_back(utf8(names[i]));
    return out;
}

} // namespace

KRDateFormatter::KRDateFormatter() : d_(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale("zh_CN");
    d_->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), locale, status);
    auto zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(Calendar::defaultCalendar().timeZoneId()));
    // The calendar adopts the zone and the format adopts the calendar, so neither is deleted here.
    d_->format->adoptCalendar(new icu::GregorianCalendar(zone, locale, status));
    // Has to follow adoptCalendar, since leniency is stored in the calendar and a new one is
    // lenient. Strict parsing refuses 31 February instead of rolling it into March.
    d_->format->setLenient(false);
}

// Defined here because destroying the Impl needs its complete type.
KRDateFormatter::~KRDateFormatter() = default;

void KRDateFormatter::setDateFormat(std::string_view pattern)
{
    dateFormat_ = std::string(pattern);
    d_->format->applyPattern(icu::UnicodeString::fromUTF8(dateFormat_));
}

void KRDateFormatter::setTimeZone(std::string_view timeZoneId)
{
    d_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId)));
}

std::string KRDateFormatter::timeZone() const
{
    icu::UnicodeString id;
    d_->format->getTimeZone().getID(id);
    return utf8(id);
}

void KRDateFormatter::setLocale(std::string_view localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(std::string(localeId).c_str());
    // Built aside and swapped in only on success, so a failure leaves the current formatter
    // working.
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(dateFormat_), locale, status);
    if (U_FAILURE(status))
        return;
    // The zone is cloned because the new calendar takes ownership, while the original still
    // belongs to the old format.
    format->adoptCalendar(new icu::GregorianCalendar(d_->format->getTimeZone().clone(), locale, status));
    format->setLenient(false);
    if (U_SUCCESS(status))
        d_->format = std::move(format);
}

std::string KRDateFormatter::stringFromDate(double date) const
{
    icu::UnicodeString out;
    // ICU counts milliseconds since 1970, the callers seconds; dateFromString divides by the same
    // 1000.
    d_->format->format(date * 1000.0, out);
    return utf8(out);
}

std::optional<double> KRDateFormatter::dateFromString(std::string_view text) const
{
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate date = d_->format->parse(input, position);
    // The whole text has to match. With the pattern yyyy-MM-dd, "2024-05-01x" stops at index 10 of
    // 11 and gives no date, as does empty text.
    if (input.isEmpty() || position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return date / 1000.0;
}

std::vector<std::string> KRDateFormatter::standaloneWeekdaySymbols() const
{
    return symbols(*d_->format, true);
}

std::vector<std::string> KRDateFormatter::standaloneMonthSymbols() const
{
    return symbols(*d_->format, false);
}

std::vector<std::string> KRDateFormatter::standaloneShortWeekdaySymbols() const
{
    return symbols(*d_->format, true, icu::DateFormatSymbols::ABBREVIATED);
}

std::vector<std::string> KRDateFormatter::standaloneVeryShortWeekdaySymbols() const
{
    return symbols(*d_->format, true, icu::DateFormatSymbols::NARROW);
}
