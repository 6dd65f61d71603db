/*
 * Generates CRM customers purely from their index, so nothing is stored and the same index gives
 * the same customer each time. Ids, owners, statuses and field values follow from remainders of
 * the index, and their ranges match the options that dictionary() and customFieldDefinitions()
 * hand out. serve() registers handlers on CrmRoutes that walk the indexes, filter by cheap derived
 * values and build whole customers just for the page asked for.
 */
#include "support/CrmCustomerWorld.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "support/CrmRoutes.h"

namespace testsupport {

namespace {

constexpr std::int64_t kFirstId = 100000;
constexpr std::int64_t kFirstField = 1000;
const char* const kOwners[] = { "501", "502", "503" };
const char* const kOwnerNames[] = { "测试员", "李娜", "张伟" };

Json options(const char* prefix, int count)
{
    Json list = Json::array();
    // Ids start at 1, so a count of 4 gives 1 to 4, which is what "n % 4 + 1" in customer() can
    // produce.
    for (int i = 1; i <= count; ++i)
        list.push_back({ { "id", i }, { "name", std::string(prefix) + std::to_string(i) } });
    return list;
}

// Accepts an integer or text that starts with one, so 20 and "20" are equal. Other types, text
// without a number and values too large for the type give the fallback.
std::int64_t numberAt(const Json& body, const char* key, std::int64_t fallback)
{
    const auto it = body.is_object() ? body.find(key) : body.end();
    if (it == body.end())
        return fallback;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_string()) {
        try {
            return std::stoll(it->get<std::string>());
        } catch (...) {
            return fallback;
        }
    }
    return fallback;
}

// The search filters by this name without building the customer, so customer() must take its name
// from here too.
std::string nameOf(std::size_t index)
{
    return "客户" + std::to_string(kFirstId + std::int64_t(index));
}

} // namespace

Json CrmCustomerWorld::dictionary(std::int64_t version)
{
    // The option counts 4, 5, 3 and 3 go with the remainders used in customer(); a smaller count
    // would leave customers pointing at options that do not exist.
    return { { "version", version }, { "statusDefault", 1 }, { "status", options("状态", 4) },
             { "source", options("来源", 5) }, { "category", options("分类", 3) }, { "level", options("级别", 3) },
             { "statusName", "客户状态" } };
}

Json CrmCustomerWorld::customFieldDefinitions(std::size_t count)
{
    static const int types[] = { 1, 4, 7, 10, 11 };
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const int type = types[i % 5];
        Json d = { { "id", kFirstField + std::int64_t(i) }, { "type", type }, { "name", "字段" + std::to_string(i) },
                   { "orderIndex", i } };
        // Types 10 and 11 alone carry options. Field 3, for example, has id 1003, type 10 and the
        // options 1 to 6.
        if (type == 10 || type == 11)
            d["optionList"] = { { "optionItemList", options("选项", 6) } };
        list.push_back(std::move(d));
    }
    return list;
}

Json CrmCustomerWorld::customer(std::size_t index, std::size_t customFields)
{
    const auto n = std::int64_t(index);
    // Index 4 gives id 100004, phone "021-5550004", status 1, source 5, category 2, level 2, owner
    // "502" and createdAt 1700000240000. Phones repeat after 10,000 customers, ids do not.
    Json c = { { "id", kFirstId + n }, { "name", nameOf(index) }, { "phone", "021-" + std::to_string(5550000 + n % 10000) },
               { "status", n % 4 + 1 }, { "source", n % 5 + 1 }, { "category", n % 3 + 1 }, { "level", n % 3 + 1 },
               { "owner", kOwners[index % 3] },
               { "ownerInfo", { { "id", kOwners[index % 3] }, { "fullname", kOwnerNames[index % 3] } } },
               { "createdAt", 1700000000000 + n * 60000 }, { "updatedAt", 1700000000000 + n * 90000 },
               { "operations", { "CUSTOMER_ACCESS", "CUSTOMER_EDIT", "CUSTOMER_PUT_OPENSEA" } } };
    // With no custom fields both keys are left out rather than sent empty.
    if (customFields == 0)
        return c;
    c["customFieldList"] = customFieldDefinitions(customFields);
    Json values = Json::array();
    for (std::size_t i = 0; i < customFields; ++i) {
        Json value;
        // The cases follow the order of the types array in customFieldDefinitions(), so a change
        // there needs one here. Case 3 stays within 1 to 6, the ids of the six options.
        switch (i % 5) {
        case 0: value = "备注" + std::to_string(n * 7 + std::int64_t(i)); break;
        case 1: value = std::to_string(n) + ".5"; break;
        case 2: value = std::to_string(1457312700000 + n * 1000); break;
        case 3: value = std::to_string(1 + n % 6); break;
        default: value = "1,3"; break;
        }
        values.push_back({ { "id", kFirstField + std::int64_t(i) }, { "value", value } });
    }
    // The values travel as JSON text inside a string, unlike customFieldList, which is a plain
    // array; a reader has to parse them a second time.
    c["customField"] = Json { { "customValueItemList", values } }.dump();
    return c;
}

Json CrmCustomerWorld::customers(std::size_t count, std::size_t customFields, std::size_t first)
{
    Json items = Json::array();
    for (std::size_t i = first; i < first + count; ++i)
        items.push_back(customer(i, customFields));
    return items;
}

std::string CrmCustomerWorld::listReplyText(std::size_t count, std::size_t customFields, std::size_t first)
{
    // The same envelope as CrmRoutes::success(), as text for callers that need no routes.
    return Json { { "status", "0" }, { "message", "" }, { "data", { { "items", customers(count, customFields, first) } } } }.dump();
}

void CrmCustomerWorld::serve(CrmRoutes& routes, std::size_t count, std::size_t customFields)
{
    const Json dic = dictionary();
    // The dictionary is captured by value because the handler runs after serve() has returned.
    routes.answer("GET", "customer/dict", [dic](const CrmRoutes::Sent& s) {
        const auto asked = s.query.find("version");
        // Query values are text, so the version is compared in its dumped form: 3 matches "3".
        if (asked != s.query.end() && asked->second == dic["version"].dump())
            return CrmRoutes::success({ { "version", dic["version"] } });
        return CrmRoutes::success(dic);
    });
    // Which customers a path and mode list: index -> wanted.
    auto search = [count, customFields](std::function<bool(std::size_t, const Json&)> owned) {
        // Captures are copies for the same reason. The handler runs under the routes' lock and so
        // uses nothing of CrmRoutes but the static success().
        return [count, customFields, owned](const CrmRoutes::Sent& s) {
            const Json body = s.body();
            const std::string term = body.is_object() ? body.value("item", std::string()) : std::string();
            Json statuses = body.is_object() ? body.value("status", Json::array()) : Json::array();
            // A negative offset counts as 0. The limit is 20 when absent and is kept within 0 to
            // 1000; 0 gives an empty page.
            const std::int64_t offset = std::max<std::int64_t>(0, numberAt(body, "offset", 0));
            const std::int64_t limit = std::clamp<std::int64_t>(numberAt(body, "limit", 20), 0, 1000);
            Json items = Json::array();
            std::int64_t matched = 0;
            for (std::size_t i = 0; i < count && std::int64_t(items.size()) < limit; ++i) {
                if (!owned(i, body))
                    continue;
                if (!term.empty() && nameOf(i).find(term) == std::string::npos)
                    continue;
                const std::int64_t status = std::int64_t(i % 4 + 1);
                // Wrapping each id in an object lets numberAt() read numbers and numeric text
                // alike. Its fallback -1 equals no status, as those run from 1 to 4.
                if (!statuses.empty()
                    && std::none_of(statuses.begin(), statuses.end(), [&](const Json& id) { return numberAt(Json { { "v", id } }, "v", -1) == status; }))
                    continue;
                // Counts matches, not indexes. With offset 2 and limit 2 on "all", indexes 0 and 1
                // are passed over, 2 and 3 are built, and the loop ends.
                if (matched++ >= offset)
                    items.push_back(customer(i, customFields));
            }
            return CrmRoutes::success({ { "items", items } });
        };
    };
    // Remainder 0 is owner "501" in kOwners, the signed-in user; customerType 3 matches nobody.
    routes.answer("POST", "customer/search/my", search([](std::size_t i, const Json& body) {
        return numberAt(body, "customerType", 1) != 3 && i % 3 == 0;
    }));
    // Remainder 2 is owner "503", so customers of "502" appear in neither "my" nor "sub".
    routes.answer("POST", "customer/search/sub", search([](std::size_t i, const Json&) { return i % 3 == 2; }));
    routes.answer("POST", "customer/search/all", search([](std::size_t, const Json&) { return true; }));
    routes.answer("POST", "customer/search/company/all", search([](std::size_t, const Json&) { return true; }));
}

} // namespace testsupport
