#include "files/ThreadFileCenterRecord.h"

#include "files/OAFileCenterRecordScope.h"

#include <nlohmann/json.hpp>

std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> ThreadFileCenterRecord::instancesFromArray(
    const Json& array)
{
    if (!array.is_array() || array.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<OAFileCenterRecord>> records;
    for (const auto& element : array)
        if (element.is_object())
            records.push_back(std::make_shared<ThreadFileCenterRecord>(element));
    return records;
}

std::string ThreadFileCenterRecord::formatSourceDescription() const
{
    if (scopes().empty())
        return {};
    return "来自" + scopes().front()->name();
}
