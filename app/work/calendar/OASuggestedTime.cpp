#include "work/calendar/OASuggestedTime.h"

#include <nlohmann/json.hpp>

#include <array>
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

} // namespace

std::shared_ptr<OASuggestedTime> OASuggestedTime::initWithDateQuarterMap(double date, const Json& quarterMap)
{
    auto time = std::make_shared<OASuggestedTime>();
    time->date_ = date;
    time->quarterStart_.assign(kQuartersPerDay + 1, 0);
    if (!quarterMap.is_object())
        return time;
    // The map's keys come in text order ("0", "1", "10", ...): find each
    // quarter's list first, then copy them in quarter order.
    std::array<const Json*, kQuartersPerDay> lists {};
    std::size_t total = 0;
    for (const auto& [key, value] : quarterMap.items()) {
        const long long quarter = suggestedTimeKeyNumber(key);
        if (quarter < 0 || quarter >= kQuartersPerDay || !value.is_array() || value.empty())
            continue;
        auto& slot = lists[static_cast<std::size_t>(quarter)];
        // "7" and "07" name one quarter; the later one wins, as a map would.
        if (slot)
            total -= slot->size();
        slot = &value;
        total += value.size();
    }
    time->items_.reserve(total);
    for (std::size_t q = 0; q < lists.size(); ++q) {
        if (lists[q]) {
            for (const auto& item : *lists[q])
                time->items_.push_back(item.is_string() ? item.get_ref<const std::string&>() : item.dump());
        }
        time->quarterStart_[q + 1] = static_cast<std::uint32_t>(time->items_.size());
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
        // A day that is no object reads as all free, without a copy of it.
        days.push_back(initWithDateQuarterMap(date, quarters));
    }
    return days;
}

std::span<const std::string> OASuggestedTime::busyListInQuarter(long long quarter) const
{
    if (quarter < 0 || quarter >= kQuartersPerDay || quarterStart_.size() != kQuartersPerDay + 1)
        return {};
    const auto q = static_cast<std::size_t>(quarter);
    return std::span<const std::string>(items_).subspan(quarterStart_[q], quarterStart_[q + 1] - quarterStart_[q]);
}
