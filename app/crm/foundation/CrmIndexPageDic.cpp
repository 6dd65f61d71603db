/*
 * Turns the tile order of the CRM home into JSON and back over the CRM request functions. Reading
 * takes the reply wrapper through itemsOfReply, where the list arrives as JSON text inside JSON
 * and is parsed a second time; writing numbers the ids by their place in the vector.
 */
#include "crm/foundation/CrmIndexPageDic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/JsonParse.h"

std::vector<Json> CrmIndexPageDic::itemsOfReply(const Json& reply)
{
    const Json text = jsonObjectAtPath(reply, "data/platformItems");
    if (!text.is_string())
        return {};
    const Json list = platform::parseJson(text.get<std::string>());
    if (list.is_discarded() || !list.is_array())
        return {};
    std::vector<Json> items(list.begin(), list.end());
    // The server keeps the positions apart from the list's own order.
    const auto order = [](const Json& item) { return integerValue(jsonStringAtPath(item, "order")); };
    // Stable, so that items with equal positions keep the order the server listed them in.
    std::stable_sort(items.begin(), items.end(), [&](const Json& a, const Json& b) { return order(a) < order(b); });
    return items;
}

void CrmIndexPageDic::pageOrderSuccess(std::function<void(const std::vector<Json>& items)> success, CrmFailureBlock failure)
{
    crmGetRequest(kOrderPath, Json::object(),
        [success = std::move(success)](const Json& reply) {
            if (success)
                success(itemsOfReply(reply));
        },
        std::move(failure));
}

void CrmIndexPageDic::updatePageOrder(const std::vector<std::int64_t>& tileIds, CrmSuccessBlock success, CrmFailureBlock failure)
{
    // An array from the start, so that an empty order is sent as [] and not null; ids 7 and 3 give
    // [{"id": 7, "order": 0}, {"id": 3, "order": 1}].
    Json list = Json::array();
    for (std::size_t position = 0; position < tileIds.size(); ++position)
        list.push_back({ { "id", tileIds[position] }, { "order", position } });
    crmPostRequest(kUpdatePath, { { "itemList", list } }, std::move(success), std::move(failure));
}
