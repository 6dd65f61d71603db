#include "work/calendar/OASuggestedTime.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The whole number a text starts with, as the server's keys carry them; a
// text that is no number counts as 0.
long long suggestedTimeKeyNumber(const std::string& key)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(key.c_str(), &end, 10);
    return errno == ERANGE || end == key.c_str() ? 0 : value;
}

const Json& suggestedTimeEmptyList()
{
    static const Json empty = Json::array();
    return empty;
}

} // namespace

std::shared_ptr<OASuggestedTime> OASuggestedTime::initWithDateQuarterMap(double date, const Json& quarterMap)
{
    auto time = std::make_shared<OASuggestedTime>();
    time->date_ = date;
    // Free quarters stay null until asked for: most of a day is free.
    time->quarterList_.resize(kQuartersPerDay);
    if (!quarterMap.is_object())
        return time;
    for (const auto& [key, value] : quarterMap.items()) {
        const long long quarter = suggestedTimeKeyNumber(key);
        if (quarter < 0 || quarter >= kQuartersPerDay || !value.is_array() || value.empty())
            continue;
        time->quarterList_[static_cast<std::size_t>(quarter)] = value;
    }
    return time;
}

std::vector<std::shared_ptr<OASuggestedTime>> OASuggestedTime::instancesFromDictionary(const Json& data)
{
    std::vector<std::shared_ptr<OASuggestedTime>> days;
    if (!data.is_object())
        return days;
    const auto map = data.find("busyQuarterMap");
    if (map == data.end() || !map->is_object())
        return days;
    days.reserve(map->size());
    for (const auto& [key, quarters] : map->items()) {
        // Milliseconds, truncated to whole seconds.
        const double date = std::trunc(static_cast<double>(suggestedTimeKeyNumber(key)) / 1000);
        days.push_back(initWithDateQuarterMap(date, quarters.is_object() ? quarters : Json::object()));
    }
    return days;
}

const Json& OASuggestedTime::busyListInQuarter(long long quarter) const
{
    if (quarter < 0 || quarter >= static_cast<long long>(quarterList_.size()))
        return suggestedTimeEmptyList();
    const Json& list = quarterList_[static_cast<std::size_t>(quarter)];
    return list.is_array() ? list : suggestedTimeEmptyList();
}
