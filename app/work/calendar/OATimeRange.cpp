#include "work/calendar/OATimeRange.h"

#include <cmath>
#include <ctime>

namespace {

constexpr double kSecondsPerDay = 86400;

std::string dateDescription(const std::optional<double>& date)
{
    if (!date)
        return "(null)";
    const auto seconds = static_cast<std::time_t>(std::floor(*date));
    std::tm parts {};
    if (!gmtime_r(&seconds, &parts))
        return "(null)";
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

std::int64_t wholeSeconds(const std::optional<double>& date)
{
    if (!date || !std::isfinite(*date))
        return 0;
    return static_cast<std::int64_t>(*date);
}

} // namespace

std::uint64_t OATimeRange::daysInRange(const OATimeRange& range)
{
    if (!range.isValid())
        return 0;
    return static_cast<std::uint64_t>(std::ceil((*range.endTime_ - *range.startTime_) / kSecondsPerDay));
}

bool OATimeRange::isValid() const
{
    return startTime_ && endTime_ && !(*startTime_ > *endTime_);
}

std::optional<OATimeRange> OATimeRange::unionWith(const OATimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return std::nullopt;
    return OATimeRange(*startTime_ < *other.startTime_ ? startTime_ : other.startTime_,
        *endTime_ > *other.endTime_ ? endTime_ : other.endTime_);
}

std::optional<OATimeRange> OATimeRange::intersectWith(const OATimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return std::nullopt;
    if (*endTime_ < *other.startTime_ || *startTime_ > *other.endTime_)
        return std::nullopt;
    return OATimeRange(*startTime_ > *other.startTime_ ? startTime_ : other.startTime_,
        *endTime_ < *other.endTime_ ? endTime_ : other.endTime_);
}

bool OATimeRange::isEqualToRange(const OATimeRange& other) const
{
    return startTime_ == other.startTime_ && endTime_ == other.endTime_;
}

std::size_t OATimeRange::hash() const
{
    return static_cast<std::size_t>(wholeSeconds(startTime_) ^ wholeSeconds(endTime_));
}

std::string OATimeRange::description() const
{
    return "[" + dateDescription(startTime_) + " ~ " + dateDescription(endTime_) + "]";
}
