/*
 * Turns server JSON into request values, one object at a time or a whole array.
 */
#include "contacts/QZInviteItem.h"

#include "SDK/NetClient/JsonAccess.h"

#include <nlohmann/json.hpp>

// The approval keys differ from the field names: "approvalTime" fills passedAt and
// "approverFullname" fills passBy. The fallback status 0 equals kPending.
QZInviteItem::QZInviteItem(const Json& dict)
    : itemId(jsonStringAtPath(dict, "id"))
    , fullname(jsonStringAtPath(dict, "fullname"))
    , avatar(jsonStringAtPath(dict, "avatar"))
    , mobile(jsonStringAtPath(dict, "mobile"))
    , jobTitle(jsonStringAtPath(dict, "jobTitle"))
    , joinedAt(jsonStringAtPath(dict, "joinedAt"))
    , passedAt(jsonStringAtPath(dict, "approvalTime"))
    , passBy(jsonStringAtPath(dict, "approverFullname"))
    , result(static_cast<int>(jsonIntegerAtPath(dict, "status", 0)))
{
}

// Anything but an array gives an empty list. Elements that are not objects are skipped, so
// positions may differ from the input.
std::vector<std::shared_ptr<QZInviteItem>> QZInviteItem::fromRawItems(const Json& items)
{
    std::vector<std::shared_ptr<QZInviteItem>> list;
    if (!items.is_array())
        return list;
    for (const auto& item : items)
        if (item.is_object())
            list.push_back(std::make_shared<QZInviteItem>(item));
    return list;
}
