#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

// The busy map of one day for the invitees of an event being set up: for
// each of the day's 96 quarter hours, the server's list of busy items (empty
// when everyone is free). Any thread; a value once made.
class OASuggestedTime {
public:
    static constexpr long long kQuartersPerDay = 96;

    // The day with 96 free quarters, then every pair of the map whose key is
    // a quarter 0 to 95 and whose value is a list of at least one item.
    static std::shared_ptr<OASuggestedTime> initWithDateQuarterMap(double date, const Json& quarterMap);
    // The days of a reply's "busyQuarterMap" (day keys are texts of
    // milliseconds since 1970), in the reply's order; nothing for a reply
    // without such an object.
    static std::vector<std::shared_ptr<OASuggestedTime>> instancesFromDictionary(const Json& data);

    double date() const { return date_; }
    // The quarter's busy items, each as its text (a text item as it is, any
    // other item as its JSON); none outside 0 to 95.
    std::span<const std::string> busyListInQuarter(long long quarter) const;
    bool isBusyInQuarter(long long quarter) const { return !busyListInQuarter(quarter).empty(); }

private:
    double date_ = 0;
    // A busy map is read thousands of quarters at a time: the day's items sit
    // in one list, quarter q owning [quarterStart_[q], quarterStart_[q + 1]),
    // so a day costs two allocations however many people are busy.
    std::vector<std::string> items_;
    std::vector<std::uint32_t> quarterStart_;
};
