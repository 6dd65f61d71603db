/*
 * Reads and changes ICU's process-wide default time zone, keeping no state of its own. Zones that
 * ICU creates belong to the caller, so they are held in unique pointers until freed or handed back
 * to ICU.
 */
#include "platform/foundation/TimeZone.h"

#include <memory>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

std::string idOf(const icu::TimeZone& zone)
{
    icu::UnicodeString id;
    zone.getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

} // namespace

std::string TimeZone::defaultName()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return zone ? idOf(*zone) : std::string();
}

bool TimeZone::setDefault(const std::string& name)
{
    if (name.empty())
        return false;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // For a name it does not know, ICU gives its "unknown" zone rather than null, so that is
    // compared as well.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return false;
    // ICU takes ownership of the zone, hence release().
    icu::TimeZone::adoptDefault(zone.release());
    return true;
}

std::string TimeZone::systemName()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    return zone ? idOf(*zone) : std::string();
}

void TimeZone::resetDefault()
{
    if (icu::TimeZone* zone = icu::TimeZone::detectHostTimeZone())
        icu::TimeZone::adoptDefault(zone);
}

int TimeZone::secondsFromGMT(double atSeconds)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone)
        return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds, and `false` says the moment is in GMT, not local time. New York
    // in summer gives -18000000 and 3600000, so -14400 seconds.
    zone->getOffset(atSeconds * 1000.0, false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

} // namespace platform
