/*
 * Translates a status title and a filter position into captions and request values through tables
 * matched by position.
 */
#include "tasks/MyTaskFilters.h"

#include <nlohmann/json.hpp>

namespace mytasks {

namespace {

// Rows follow kFilterTypes and columns kStatusNames, so reordering either means reordering this
// too.
constexpr std::array<std::array<const char*, 2>, kFilterCount> kFilterTitles { {
    { "待办列表", "完成记录" },
    { "我负责的", "我负责的" },
    { "我创建的", "我创建的" },
    { "抄送我的", "抄送我的" },
} };

std::size_t statusIndexOf(const std::string& statusName)
{
    for (std::size_t i = 0; i < kStatusNames.size(); ++i)
        if (statusName == kStatusNames[i])
            return i;
    // The table's size means not found; both callers check the bound before indexing.
    return kStatusNames.size();
}

} // namespace

std::string statusTypeOf(const std::string& statusName)
{
    const auto index = statusIndexOf(statusName);
    return index < kStatusTypes.size() ? kStatusTypes[index] : "";
}

std::string filterTitle(std::size_t filterIndex, const std::string& statusName)
{
    // Filter 0 with "已完成" finds status 1 and yields "完成记录".
    const auto status = statusIndexOf(statusName);
    if (filterIndex >= kFilterCount || status >= kStatusNames.size())
        return {};
    return kFilterTitles[filterIndex][status];
}

Json requestParams(const std::string& filterType, const std::string& statusType)
{
    return Json { { "type", filterType }, { "status", statusType } };
}

} // namespace mytasks
