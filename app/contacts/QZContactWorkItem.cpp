/*
 * Turns the server's JSON for recent work into item objects. instancesFromArray hands each element
 * to instanceFromDict, which gives null for anything but an object, and so drops those elements
 * from the list.
 */
#include "contacts/QZContactWorkItem.h"

#include "SDK/NetClient/JsonAccess.h"
#include "files/OAFileCenterRecord.h"

#include <nlohmann/json.hpp>

namespace {

// Reads a number leniently: a missing key gives 0, a fraction loses its decimals (2.9 becomes 2),
// and a value that is no number is left to the path reader, with 0 as its fallback.
std::int64_t workItemInteger(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    if (it == dict.end())
        return 0;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number())
        return static_cast<std::int64_t>(it->get<double>());
    return jsonIntegerAtPath(dict, key, 0);
}

} // namespace

std::shared_ptr<QZContactWorkItem> QZContactWorkItem::instanceFromDict(const Json& dict)
{
    if (!dict.is_object())
        return nullptr;
    auto item = std::make_shared<QZContactWorkItem>();
    item->ID = jsonStringAtPath(dict, "id");
    // Dividing by 1000.0 keeps the milliseconds as a fraction: 1700000000500 becomes 1700000000.5.
    item->createdTime = static_cast<double>(workItemInteger(dict, "createdAt")) / 1000.0;
    item->title = jsonStringAtPath(dict, "title");
    item->content = jsonStringAtPath(dict, "content");
    item->objectType = workItemInteger(dict, "objectType");
    item->objectID = jsonStringAtPath(dict, "objectId");
    // An empty array still sets images, to an empty list, which differs from no list at all;
    // elements that are not texts are left out.
    if (auto it = dict.find("images"); it != dict.end() && it->is_array()) {
        std::vector<std::string> urls;
        for (const auto& url : *it)
            if (url.is_string())
                urls.push_back(url.get<std::string>());
        item->images = std::move(urls);
    }
    item->filesCount = workItemInteger(dict, "attachTotal");
    return item;
}

QZContactWorkItem::List QZContactWorkItem::instancesFromArray(const Json& array)
{
    List items;
    if (!array.is_array())
        return items;
    for (const auto& element : array)
        if (auto item = instanceFromDict(element))
            items.push_back(std::move(item));
    return items;
}

std::string QZContactWorkItem::typeDescription() const
{
    return OAFileCenterRecord::carrierTypeDescriptionFor(objectType);
}
