/*
 * Reads receiver scopes from JSON and writes them back. Names are resolved when asked for, not
 * when parsed: name() consults the contact lookup before the stored text, so dict() and jsonText()
 * carry whatever name resolves at that moment.
 */
#include "files/OAFileCenterRecordScope.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

#include <nlohmann/json.hpp>

std::shared_ptr<OAFileCenterRecordScope> OAFileCenterRecordScope::instanceFromDict(const Json& dict)
{
    if (!dict.is_object() || dict.empty())
        return nullptr;
    auto scope = std::make_shared<OAFileCenterRecordScope>();
    scope->Id_ = getStringValueForKey(dict, "scopeId", "");
    scope->name_ = getStringValueForKey(dict, "scopeName", "");
    scope->type_ = getIntValueForKey(dict, "scopeType", -1);
    return scope;
}

std::optional<std::vector<std::shared_ptr<OAFileCenterRecordScope>>> OAFileCenterRecordScope::instancesFromArray(
    const Json& array)
{
    if (!array.is_array() || array.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<OAFileCenterRecordScope>> scopes;
    for (const auto& element : array)
        if (auto scope = instanceFromDict(element))
            scopes.push_back(std::move(scope));
    // An array holding only unusable elements gives an empty vector, not nullopt.
    return scopes;
}

Json OAFileCenterRecordScope::dict() const
{
    Json dict = Json::object();
    // An empty id or name leaves its key out, while the type is written even at its initial 0.
    if (!Id_.empty())
        dict["scopeId"] = Id_;
    if (!name().empty())
        dict["scopeName"] = name();
    dict["scopeType"] = type_;
    return dict;
}

std::string OAFileCenterRecordScope::jsonText() const
{
    return jsonStringFromObject(dict());
}

std::string OAFileCenterRecordScope::name() const
{
    // Without an id the lookup is skipped. A user wins over a department with the same id, and an
    // empty full name counts as no match.
    if (!Id_.empty()) {
        if (auto user = ContactLookup::getUserWithId(Id_); user && !user->fullName().empty())
            return user->fullName();
        if (auto department = ContactLookup::getDepartWithId(Id_); department && !department->fullName().empty())
            return department->fullName();
    }
    return name_;
}
