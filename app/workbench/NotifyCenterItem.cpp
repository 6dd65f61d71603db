/*
 * Converts a subject between its JSON form and its fields, and derives the author's avatar address
 * and the date text from them. The dictionary constructor and proxyForJson mirror each other:
 * author, operation and time sit in the nested "lastSubjectMessage", the rest at the top level. A
 * field added to one side has to be added to the other under the same key, or it is lost when an
 * item is stored and read back.
 */
#include "workbench/NotifyCenterItem.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringDateDisplay.h"
#include "SDK/categories/StringToNumber.h"
#include "contacts/QPAddressBookUser.h"

#include <cstdio>

namespace {

// Leaves the key out for an unset text, while a text that is set but empty is written as "".
void putText(Json& dict, const char* key, const std::optional<std::string>& text)
{
    if (text)
        dict[key] = *text;
}

} // namespace

NotifyCenterItem::NotifyCenterItem(const Json& dict)
{
    notifyId_ = jsonStringAtPath(dict, "id");
    objectId_ = jsonStringAtPath(dict, "objectId");
    objectType_ = jsonStringAtPath(dict, "objectType");
    subType_ = jsonStringAtPath(dict, "subType");
    title_ = jsonStringAtPath(dict, "title");
    // Counts travel as texts or numbers alike; read as the text's int value.
    status_ = static_cast<std::uint32_t>(intValue(jsonStringAtPath(dict, "status")));
    unread_ = static_cast<std::uint32_t>(intValue(jsonStringAtPath(dict, "unread")));
    lastCreateBy_ = jsonStringAtPath(dict, "lastSubjectMessage/createdById");
    lastOperation_ = jsonStringAtPath(dict, "lastSubjectMessage/operation");
    // For likes this time is replaced below by kPraiseUpdateTime. That test reads objectType_,
    // which therefore has to be filled first.
    tmUpdated_ = longLongValue(jsonStringAtPath(dict, "lastSubjectMessage/createdAt"));
    version_ = jsonStringAtPath(dict, "version");
    if (isPraiseType())
        tmUpdated_ = kPraiseUpdateTime;
    atFlag_ = jsonStringAtPath(dict, "atFlag") == "1";
}

std::shared_ptr<NotifyCenterItem> NotifyCenterItem::statusWithJsonDictionary(const Json& dict)
{
    return std::make_shared<NotifyCenterItem>(dict);
}

std::vector<std::shared_ptr<NotifyCenterItem>> NotifyCenterItem::fromItems(const Json& items)
{
    std::vector<std::shared_ptr<NotifyCenterItem>> result;
    if (!items.is_array())
        return result;
    result.reserve(items.size());
    for (const auto& dict : items)
        if (dict.is_object())
            result.push_back(statusWithJsonDictionary(dict));
    return result;
}

Json NotifyCenterItem::proxyForJson() const
{
    Json dict = Json::object();
    putText(dict, "id", notifyId_);
    putText(dict, "objectId", objectId_);
    putText(dict, "objectType", objectType_);
    putText(dict, "subType", subType_);
    putText(dict, "title", title_);
    dict["status"] = status_;
    dict["unread"] = unread_;
    putText(dict, "version", version_);
    dict["atFlag"] = atFlag_ ? "1" : "0";
    // Written even when author and operation are unset, because the time is put in
    // unconditionally.
    Json last = Json::object();
    putText(last, "createdById", lastCreateBy_);
    putText(last, "operation", lastOperation_);
    last["createdAt"] = tmUpdated_;
    dict["lastSubjectMessage"] = std::move(last);
    return dict;
}

std::string NotifyCenterItem::getHeadUrl() const
{
    auto author = QPAddressBookUser::getUserWithId(lastCreateBy());
    if (!QPAddressBookUser::qrb_isValid(author))
        return {};
    // The suffix is added even to an empty thumbnail, so a known user without a picture gives
    // "/small" and not "".
    return author->thumbnail() + "/small";
}

std::string NotifyCenterItem::getFormatedUpdateTm() const
{
    return formatedDateStringStyleForWorkConsole(std::to_string(tmUpdated_));
}

std::string NotifyCenterItem::description() const
{
    // With a 64-bit address printed as 0x and 16 digits the text takes 38 characters and its
    // terminator; snprintf cuts anything longer to the buffer.
    char self[64];
    std::snprintf(self, sizeof self, "<NotifyCenterItem: %p>", static_cast<const void*>(this));
    return std::string(self) + " " + title();
}
