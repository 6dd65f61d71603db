/*
 * Supplies a factory so the shared array reader creates this subclass, and names only the first
 * scope as the source, checking for an empty list before front() is called.
 */
#include "files/ThreadFileCenterRecord.h"

#include "files/OAFileCenterRecordScope.h"

#include <nlohmann/json.hpp>

std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> ThreadFileCenterRecord::instancesFromArray(
    const Json& array)
{
    return recordsFromArray(array, [](const Json& dict) -> std::shared_ptr<OAFileCenterRecord> {
        return std::make_shared<ThreadFileCenterRecord>(dict);
    });
}

std::string ThreadFileCenterRecord::formatSourceDescription() const
{
    if (scopes().empty())
        return {};
    return "来自" + scopes().front()->name();
}
