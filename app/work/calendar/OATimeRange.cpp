/*
 * Works on a time range whose two ends are optional moments in seconds. Union, intersection and
 * day count first ask isValid and give nothing, or 0, for a range that fails it. Equality, hash
 * and description take ranges in whatever state they are.
 */
#include "work/calendar/OATimeRange.h"

#include "SDK/categories/StringToNumber.h"

#include <cmath>
#include <ctime>

namespace {

// The doubles that truncate to a uint64: [0, 2^64).
constexpr double kUint64Bound = 18446744073709551616.0;

// Guards the casts below: converting a double that the integer type cannot hold is undefined in
// C++.
bool fitsInt64(double value)
{
    return int64IfRepresentable(value).has_value();
}

std::string dateDescription(const std::optional<double>& date)
{
    // Floor, not truncation, keeps moments before 1970 in their own second: -0.5 becomes -1,
    // printed as 1969-12-31 23:59:59.
    if (!date || !fitsInt64(std::floor(*date)))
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
    if (!date || !fitsInt64(*date))
        return 0;
    return static_cast<std::int64_t>(*date);
}

} // namespace

// A started day counts as a whole one: a day and an hour gives 2, while equal ends give 0.
std::uint64_t OATimeRange::daysInRange(const OATimeRange& range)
{
    if (!range.isValid())
        return 0;
    // Moments so far apart that no integer holds the days give as many as
    // one holds; two infinite ones, whose difference is no number, give none.
    const double days = std::ceil((*range.endTime_ - *range.startTime_) / kSecondsPerDay);
    if (std::isnan(days))
        return 0;
    return days < kUint64Bound ? static_cast<std::uint64_t>(days) : UINT64_MAX;
}

bool OATimeRange::isValid() const
{
    // Equal ends are valid. A NaN end passes too, since comparing it is false, so daysInRange
    // tests its result for NaN.
    return startTime_ && endTime_ && !(*startTime_ > *endTime_);
}

std::optional<OATimeRange> OATimeRange::unionWith(const OATimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return std::nullopt;
    // The result also covers a gap between the two: [1, 2] and [5, 6] give [1, 6].
    return OATimeRange(*startTime_ < *other.startTime_ ? startTime_ : other.startTime_,
        *endTime_ > *other.endTime_ ? endTime_ : other.endTime_);
}

std::optional<OATimeRange> OATimeRange::intersectWith(const OATimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return std::nullopt;
    // Strict comparisons let ranges that only touch meet in one moment: [1, 3] and [3, 5] give [3,
    // 3].
    if (*endTime_ < *other.startTime_ || *startTime_ > *other.endTime_)
        return std::nullopt;
    return OATimeRange(*startTime_ > *other.startTime_ ? startTime_ : other.startTime_,
        *endTime_ < *other.endTime_ ? endTime_ : other.endTime_);
}

bool OATimeRange::isEqualToRange(const OATimeRange& other) const
{
    // Two absent ends count as equal, an absent and a present one do not.
    return startTime_ == other.startTime_ && endTime_ == other.endTime_;
}

std::size_t OATimeRange::hash() const
{
    // Equal ranges hash alike, as a hash table needs. Fractions are dropped, so ranges that differ
    // only within a second share a hash and are told apart by isEqualToRange.
    return static_cast<std::size_t>(wholeSeconds(startTime_) ^ wholeSeconds(endTime_));
}

std::string OATimeRange::description() const
{
    return "[" + dateDescription(startTime_) + " ~ " + dateDescription(endTime_) + "]";
}
