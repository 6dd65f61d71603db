#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

constexpr double kSecondsPerDay = 86400;

// The closed span between two moments (seconds since 1970): an event's start
// and end, the bounds of a store or server query, a day of the lists. Valid
// when both moments are there and the start is not after the end; a range of
// one instant is valid.
class OATimeRange {
public:
    OATimeRange() = default;
    OATimeRange(std::optional<double> startTime, std::optional<double> endTime)
        : startTime_(startTime), endTime_(endTime) { }
    static OATimeRange rangeWithStartTime(std::optional<double> startTime, std::optional<double> endTime)
    {
        return OATimeRange(startTime, endTime);
    }

    // Whole days the range spans, rounded up; 0 for an invalid range.
    static std::uint64_t daysInRange(const OATimeRange& range);

    bool isValid() const;
    // The span from the earlier start to the later end, gap included; nothing
    // unless both are valid.
    std::optional<OATimeRange> unionWith(const OATimeRange& other) const;
    // The common span; nothing unless both are valid and they meet. Ranges
    // that only touch meet in one instant.
    std::optional<OATimeRange> intersectWith(const OATimeRange& other) const;
    bool isEqualToRange(const OATimeRange& other) const;
    bool operator==(const OATimeRange& other) const { return isEqualToRange(other); }
    // Whole seconds of the start exclusive-or those of the end (absent is 0).
    std::size_t hash() const;
    // "[<start> ~ <end>]", each as "yyyy-MM-dd HH:mm:ss +0000" or "(null)".
    std::string description() const;

    std::optional<double> startTime() const { return startTime_; }
    void setStartTime(std::optional<double> v) { startTime_ = v; }
    std::optional<double> endTime() const { return endTime_; }
    void setEndTime(std::optional<double> v) { endTime_ = v; }

private:
    std::optional<double> startTime_;
    std::optional<double> endTime_;
};
