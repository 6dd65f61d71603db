/*
 * Writes dates through one formatter that the first call makes and later calls reuse.
 */
#include "SDK/customViews/textLimits/DateExpandCell.h"

#include "SDK/categories/CalendarAdditions.h"
#include "work/calendar/KRCalendar/KRDateFormatter.h"

#include <memory>

std::string titleForFormat(double date, const std::string& format)
{
    static std::unique_ptr<KRDateFormatter> formatter;
    if (!formatter)
        formatter = std::make_unique<KRDateFormatter>();
    // The formatter still holds the previous call's pattern, so it must be set before formatting.
    formatter->setDateFormat(format);
    // The zone may have changed since the formatter was made.
    const std::string zone = Calendar::defaultCalendar().timeZoneId();
    if (formatter->timeZone() != zone)
        formatter->setTimeZone(zone);
    return formatter->stringFromDate(date);
}
