#include "approvals/ReimClaimRules.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/QZSingleReimItem.h"
#include "approvals/ReimMoney.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewFormPacker.h"
#include "platform/foundation/UserDefaults.h"

namespace reimclaim {

namespace {

Json childrenOf(const Json& node)
{
    auto it = node.is_object() ? node.find("children") : node.end();
    if (!node.is_object() || it == node.end() || !it->is_array())
        return Json::array();
    return *it;
}

void sortByIntegerWeight(Json& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        return reviewIntegerValue(jsonObjectAtPath(a, "weight")) < reviewIntegerValue(jsonObjectAtPath(b, "weight"));
    });
}

// A text that holds a JSON object or array is that; anything else nothing.
Json jsonInText(const Json& value)
{
    if (!value.is_string())
        return jsonAbsent();
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty() || (text.front() != '{' && text.front() != '['))
        return jsonAbsent();
    return dictionaryWithJsonString(text);
}

const Json* memberOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An id as text, read in place: a save body of a long claim reads
// thousands of them.
std::string idTextOf(const Json* value)
{
    if (!value || value->is_null())
        return {};
    return value->is_string() ? value->get<std::string>() : jsonDescription(*value);
}

const Json& emptyList()
{
    static const Json empty = Json::array();
    return empty;
}

// The fields of an item's small category, in place: its "children", or the
// "children" of their first element when that holds the fields.
const Json& itemFields(const QZSingleReimItem& item, const Json** small)
{
    *small = nullptr;
    const Json* categories = memberOf(item.dict(), "children");
    if (!categories || !categories->is_array() || categories->empty())
        return emptyList();
    *small = &(*categories)[0];
    const Json* fields = memberOf(**small, "children");
    if (!fields || !fields->is_array() || fields->empty())
        return emptyList();
    const Json* nested = memberOf((*fields)[0], "children");
    if (nested && nested->is_array() && !nested->empty())
        return *nested;
    return *fields;
}

} // namespace

// --- The category tree ---

void storeCategoryTree(const Json& tree)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(jsonStringFromObject(tree), kReimItemsDictDepth3);
    defaults.synchronize();
}

bool isCategoryTree(const Json& tree)
{
    if (!tree.is_object())
        return false;
    auto it = tree.find("children");
    if (it == tree.end())
        return true;
    if (!it->is_array())
        return false;
    return std::all_of(it->begin(), it->end(), [](const Json& big) { return big.is_object(); });
}

Json storedCategoryTree()
{
    auto text = platform::UserDefaults::standard().stringForKey(kReimItemsDictDepth3);
    if (!text)
        return Json::object();
    Json tree = dictionaryWithJsonString(*text);
    return isCategoryTree(tree) ? tree : Json::object();
}

Json filterSourceData(const Json& tree)
{
    Json kept = Json::array();
    for (const auto& big : childrenOf(tree)) {
        Json smalls = childrenOf(big);
        if (!big.is_object() || smalls.empty())
            continue;
        Json copy = big;
        sortByIntegerWeight(smalls);
        copy["children"] = std::move(smalls);
        kept.push_back(std::move(copy));
    }
    if (kept.empty())
        return jsonAbsent();
    sortByIntegerWeight(kept);
    Json result = tree;
    result["children"] = std::move(kept);
    return result;
}

std::string categoryPairText(std::string_view big, std::string_view small)
{
    if (small.empty())
        return std::string(big);
    std::string text(big);
    text += '>';
    text += small;
    return text;
}

// --- Groups ---

std::int64_t itemFen(const QZSingleReimItem& item)
{
    const Json* amount = memberOf(item.dict(), "amount");
    return amount ? reimmoney::fenFromJson(*amount) : 0;
}

std::int64_t groupFen(const Group& group)
{
    std::int64_t total = 0;
    for (const auto& item : group)
        if (item)
            total = reimmoney::add(total, itemFen(*item));
    return total;
}

std::int64_t claimFen(const std::vector<Group>& groups)
{
    std::int64_t total = 0;
    for (const auto& group : groups)
        total = reimmoney::add(total, groupFen(group));
    return total;
}

void addItem(std::vector<Group>& groups, Item item)
{
    if (!item)
        return;
    auto id = item->category0ID();
    for (auto& group : groups) {
        if (!group.empty() && group.front()->category0ID() == id) {
            group.push_back(std::move(item));
            return;
        }
    }
    groups.push_back(Group { std::move(item) });
}

bool removeItem(std::vector<Group>& groups, std::size_t group, std::size_t index)
{
    if (group >= groups.size() || index >= groups[group].size())
        return false;
    auto& items = groups[group];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (items.empty())
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(group));
    return true;
}

// --- The save body ---

Json fieldValueForSave(const Json& field)
{
    static const Json kNone = jsonAbsent();
    const Json* found = memberOf(field, "value");
    const Json& value = found ? *found : kNone;
    const Json* type = memberOf(field, "type");
    if (type && type->is_string() && type->get_ref<const std::string&>() == "period") {
        // Half units, so the sum is exact: 3 halves are "1.5".
        const Json* halfCount = memberOf(field, "halfCount");
        auto halves = halfCount ? reviewIntegerValue(*halfCount) : 0;
        std::string sum = std::to_string(halves / 2) + ((halves % 2) != 0 ? ".5" : ".0");
        if (halves < 0 && halves / 2 == 0)
            sum = "-" + sum;
        Json items = value.is_array() ? value : jsonInText(value);
        return { { "sum", sum }, { "accuracy", jsonStringAtPath(field, "properties/accuracy") },
            { "items", items.is_array() ? std::move(items) : Json::array() } };
    }
    if (value.is_array() || value.is_object())
        return value;
    if (value.is_string()) {
        Json parsed = jsonInText(value);
        return parsed.is_array() || parsed.is_object() ? std::move(parsed) : value;
    }
    return ReviewFormPacker::convertObj2String(value);
}

Json itemSaveEntry(const QZSingleReimItem& item, std::int64_t& fen)
{
    const Json* small = nullptr;
    Json properties = Json::object();
    for (const auto& field : itemFields(item, &small)) {
        if (!field.is_object())
            continue;
        properties[idTextOf(memberOf(field, "id"))] = fieldValueForSave(field);
    }
    const Json* amount = memberOf(item.dict(), "amount");
    fen = amount ? reimmoney::fenFromJson(*amount) : 0;
    return { { "properties", std::move(properties) }, { "amount", reimmoney::number(fen) },
        { "id", small ? idTextOf(memberOf(*small, "id")) : std::string() } };
}

Json submissionChildren(const std::vector<Group>& groups, std::int64_t& totalFen)
{
    totalFen = 0;
    Json children = Json::array();
    children.get_ref<Json::array_t&>().reserve(groups.size());
    for (const auto& group : groups) {
        Json items = Json::array();
        items.get_ref<Json::array_t&>().reserve(group.size());
        std::int64_t groupTotal = 0;
        std::string bigId;
        for (const auto& item : group) {
            if (!item)
                continue;
            groupTotal = reimmoney::add(groupTotal, item->saveFen());
            if (bigId.empty())
                bigId = idTextOf(memberOf(item->dict(), "id"));
            items.push_back(item->saveEntry());
        }
        if (items.empty())
            continue;
        totalFen = reimmoney::add(totalFen, groupTotal);
        children.push_back(
            { { "amount", reimmoney::number(groupTotal) }, { "id", bigId }, { "children", std::move(items) } });
    }
    return children;
}

Json saveBody(const std::string& rootId, const std::vector<Group>& groups, bool submit)
{
    std::int64_t total = 0;
    Json children = submissionChildren(groups, total);
    return { { "status", submit ? "0" : "1" }, { "id", rootId }, { "children", std::move(children) },
        { "amount", reimmoney::number(total) } };
}

// --- The item editor's result ---

Json collectedFieldEntry(const Json& field, const Json& value, std::optional<std::int64_t> halfCount)
{
    Json entry = field.is_object() ? field : Json::object();
    if (value.is_array() || value.is_object()) {
        entry["value"] = value;
    } else if (value.is_string()) {
        Json parsed = jsonInText(value);
        entry["value"] = parsed.is_array() || parsed.is_object() ? parsed : value;
    } else {
        entry["value"] = ReviewFormPacker::convertObj2String(value);
    }
    if (halfCount)
        entry["halfCount"] = *halfCount;
    return entry;
}

Json itemDictionary(const Json& bigNode, const Json& smallNode, Json fieldEntries, std::string_view amountText)
{
    Json small = smallNode.is_object() ? smallNode : Json::object();
    small["children"] = fieldEntries.is_array() ? std::move(fieldEntries) : Json::array();
    Json item = bigNode.is_object() ? bigNode : Json::object();
    item["children"] = Json::array({ std::move(small) });
    item["amount"] = reimmoney::plainText(reimmoney::fenFromText(amountText));
    return item;
}

// --- Approvers ---

std::string principalIdsKey(std::string_view userId)
{
    return std::string(kPrincipalIdsKey) + "/" + std::string(userId);
}

std::vector<std::string> storedPrincipalIds(std::string_view userId)
{
    std::vector<std::string> ids;
    Json stored = platform::UserDefaults::standard().objectForKey(principalIdsKey(userId));
    if (!stored.is_array())
        return ids;
    for (const auto& id : stored)
        if (id.is_string() && !id.get_ref<const std::string&>().empty())
            ids.push_back(id.get<std::string>());
    return ids;
}

void storePrincipalIds(std::string_view userId, const std::vector<std::string>& ids)
{
    platform::UserDefaults::standard().setObject(Json(ids), principalIdsKey(userId));
}

bool keepFirstApprovers(std::vector<std::string>& ids)
{
    if (ids.size() <= kMaxApprovers)
        return false;
    ids.resize(kMaxApprovers);
    return true;
}

} // namespace reimclaim
