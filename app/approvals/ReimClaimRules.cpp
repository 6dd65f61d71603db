/*
 * Turns an expense claim into the JSON a save sends, and keeps the category tree and each user's
 * approver ids in the standard user defaults. The item editor's result goes through
 * collectedFieldEntry and then itemDictionary; items gather in groups by big category through
 * addItem. On saving, saveBody calls submissionChildren, which calls itemSaveEntry for each item
 * and valueForSave for each field, and the amounts are summed in whole fen on the way back up.
 * Apart from the user defaults there is no shared state: the groups belong to the caller and are
 * passed in on each call.
 */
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

// Returns a copy, so callers may sort or move the result without touching the tree. A node that is
// no object, or whose "children" is missing or no array, counts as having none.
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

// The pointer leads into the object itself and holds only while that object lives unchanged. A
// member that is present but null gives a pointer to a null value, not nullptr.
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
    // A missing id and a null one both become empty text, which submissionChildren takes as "not
    // found yet".
    if (!value || value->is_null())
        return {};
    return value->is_string() ? value->get<std::string>() : jsonDescription(*value);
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
    // A tree without "children" passes, so an empty object is a valid tree with no categories.
    if (it == tree.end())
        return true;
    if (!it->is_array())
        return false;
    return std::all_of(it->begin(), it->end(), [](const Json& big) { return big.is_object(); });
}

Json storedCategoryTree()
{
    auto text = platform::UserDefaults::standard().stringForKey(kReimItemsDictDepth3);
    // Nothing stored and a stored text that fails the check look the same to the caller: both give
    // an empty object.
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
        // A big category without small ones is dropped, since there would be nothing to pick under
        // it.
        if (!big.is_object() || smalls.empty())
            continue;
        Json copy = big;
        sortByIntegerWeight(smalls);
        copy["children"] = std::move(smalls);
        kept.push_back(std::move(copy));
    }
    // Absent, rather than a tree with an empty list, tells the caller that no category can be
    // chosen.
    if (kept.empty())
        return jsonAbsent();
    sortByIntegerWeight(kept);
    Json result = tree;
    result["children"] = std::move(kept);
    return result;
}

std::string categoryPairText(std::string_view big, std::string_view small)
{
    // "Travel" with "Taxi" gives "Travel>Taxi"; "Travel" with an empty small category gives
    // "Travel" without the sign.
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
    return item.amountFen();
}

std::int64_t groupFen(const Group& group)
{
    std::int64_t total = 0;
    // Empty slots are skipped, as they are in submissionChildren, so the total shown and the total
    // sent count the same items.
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
        // The first item stands for its whole group, so a group must not begin with an empty
        // pointer. Groups built here cannot, because empty items are turned away above.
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
    // No empty group stays behind. Once one goes, the groups after it move down by one, so indexes
    // the caller kept for them are out of date.
    if (items.empty())
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(group));
    return true;
}

// --- The save body ---

Json jsonInText(const Json& value)
{
    if (!value.is_string())
        return jsonAbsent();
    const auto& text = value.get_ref<const std::string&>();
    // The first character decides, which spares plain text a parse. Text with a space before its
    // brace is therefore plain too.
    if (text.empty() || (text.front() != '{' && text.front() != '['))
        return jsonAbsent();
    return dictionaryWithJsonString(text);
}

namespace {

// The half units of a period as its "sum" text: exact, so 3 halves are "1.5".
std::string periodSum(std::int64_t halves)
{
    // Division rounds toward zero, so -1 half gives "0.5" here and has lost its sign; the next
    // step puts it back as "-0.5". For -3 the whole part is already -1, which gives "-1.5" without
    // help.
    std::string sum = std::to_string(halves / 2) + ((halves % 2) != 0 ? ".5" : ".0");
    if (halves < 0 && halves / 2 == 0)
        sum = "-" + sum;
    return sum;
}

Json periodForSave(const Json& field, const Json& value, const Json* fromText)
{
    const Json* halfCount = memberOf(field, "halfCount");
    // The ranges come from the value itself if it is structured, else from text the item has
    // already parsed, else from parsing the text here.
    Json items = value.is_array() || value.is_object() ? value : fromText ? *fromText : jsonInText(value);
    // A stored claim gives a period back as it was sent, {"sum", "items", ...}:
    // its ranges and its sum go out again as they came.
    std::string storedSum;
    if (items.is_object()) {
        storedSum = jsonStringAtPath(items, "sum");
        // Taken out into a value of its own first, because the ranges sit inside the object that
        // the next line overwrites.
        Json ranges = jsonObjectAtPath(items, "items");
        items = std::move(ranges);
    }
    Json sent(Json::value_t::object);
    auto& members = sent.get_ref<Json::object_t&>();
    members.emplace_hint(members.end(), "accuracy", jsonStringAtPath(field, "properties/accuracy"));
    members.emplace_hint(members.end(), "items", items.is_array() ? std::move(items) : Json::array());
    // A halfCount on the field wins over a stored sum: 3 halves give "1.5" even if the stored sum
    // says "2.0". Without a halfCount the stored sum goes out as it is, and with neither the sum
    // is "0.0".
    members.emplace_hint(members.end(), "sum",
        halfCount || storedSum.empty() ? periodSum(halfCount ? reviewIntegerValue(*halfCount) : 0) : storedSum);
    return sent;
}

bool isPeriod(const Json* type)
{
    return type && type->is_string() && type->get_ref<const std::string&>() == "period";
}

// The value a field is sent with, its members found by the caller. With
// `textRead` the item has already read a value held as JSON text into
// `fromText`, so a text without it is plain.
Json valueForSave(const Json& field, const Json* type, const Json* found, const Json* fromText, bool textRead)
{
    // Lives for the whole run, so the reference below can bind to it when the field has no value.
    static const Json kNone = jsonAbsent();
    const Json& value = found ? *found : kNone;
    // Must come before the check for arrays and objects, or a stored period would go out unchanged
    // instead of being rebuilt with its accuracy, items and sum.
    if (isPeriod(type))
        return periodForSave(field, value, fromText);
    if (value.is_array() || value.is_object())
        return value;
    if (fromText && value.is_string())
        return *fromText;
    if (textRead && value.is_string())
        return value;
    if (value.is_string()) {
        Json parsed = jsonInText(value);
        return parsed.is_array() || parsed.is_object() ? std::move(parsed) : value;
    }
    return ReviewFormPacker::convertObj2String(value);
}

} // namespace

Json fieldValueForSave(const Json& field)
{
    // Nothing has been read beforehand here, so a text value is parsed inside valueForSave, unlike
    // on the path through itemSaveEntry.
    return valueForSave(field, memberOf(field, "type"), memberOf(field, "value"), nullptr, false);
}

Json itemSaveEntry(const QZSingleReimItem& item, std::int64_t& fen)
{
    Json properties(Json::value_t::object);
    auto& values = properties.get_ref<Json::object_t&>();
    for (const auto& parts : item.fieldParts()) {
        // A later field of the same id wins, as it always has.
        values.insert_or_assign(
            idTextOf(parts.id), valueForSave(*parts.field, parts.type, parts.value, parts.valueFromText, true));
    }
    fen = item.amountFen();
    // Members in key order, each put at the end of the object's map.
    Json entry(Json::value_t::object);
    // The hint at the end fits only while the names are added in sorted order: "amount", "id",
    // "properties". A new member belongs at its alphabetical place.
    auto& members = entry.get_ref<Json::object_t&>();
    members.emplace_hint(members.end(), "amount", reimmoney::number(fen));
    members.emplace_hint(members.end(), "id", idTextOf(item.smallCategoryId()));
    members.emplace_hint(members.end(), "properties", std::move(properties));
    return entry;
}

Json submissionChildren(const std::vector<Group>& groups, std::int64_t& totalFen)
{
    // Reset first, so whatever the caller's variable held does not leak into the sum.
    totalFen = 0;
    Json children = Json::array();
    auto& list = children.get_ref<Json::array_t&>();
    list.reserve(groups.size());
    for (const auto& group : groups) {
        Json items = Json::array();
        auto& entries = items.get_ref<Json::array_t&>();
        entries.reserve(group.size());
        std::int64_t groupTotal = 0;
        std::string bigId;
        for (const auto& item : group) {
            if (!item)
                continue;
            std::int64_t fen = 0;
            entries.push_back(itemSaveEntry(*item, fen));
            groupTotal = reimmoney::add(groupTotal, fen);
            // The group's id is the first non-empty one among its items' dictionaries; later items
            // do not change it.
            if (bigId.empty())
                bigId = idTextOf(memberOf(item->dict(), "id"));
        }
        // A group with no items to send gets no entry, so the list can be shorter than the groups.
        if (entries.empty())
            continue;
        // Items are summed per group, then groups per claim: 1250 and 300 fen in one group and 99
        // in another give 1550, 99 and a claim total of 1649.
        totalFen = reimmoney::add(totalFen, groupTotal);
        Json entry(Json::value_t::object);
        auto& members = entry.get_ref<Json::object_t&>();
        members.emplace_hint(members.end(), "amount", reimmoney::number(groupTotal));
        members.emplace_hint(members.end(), "children", std::move(items));
        members.emplace_hint(members.end(), "id", std::move(bigId));
        list.push_back(std::move(entry));
    }
    return children;
}

Json saveBody(const std::string& rootId, const std::vector<Group>& groups, bool submit)
{
    std::int64_t total = 0;
    // Has to run before the body is built, since it also fills in the total that "amount" is made
    // from.
    Json children = submissionChildren(groups, total);
    Json body(Json::value_t::object);
    auto& members = body.get_ref<Json::object_t&>();
    members.emplace_hint(members.end(), "amount", reimmoney::number(total));
    members.emplace_hint(members.end(), "children", std::move(children));
    members.emplace_hint(members.end(), "id", rootId);
    members.emplace_hint(members.end(), "status", submit ? "0" : "1");
    return body;
}

// --- The item editor's result ---

Json collectedFieldEntry(const Json& field, const Json& value, std::optional<std::int64_t> halfCount)
{
    // Works on a copy, so the caller's field keeps its old value while the entry's "value" is
    // replaced.
    Json entry = field.is_object() ? field : Json::object();
    if (value.is_array() || value.is_object()) {
        entry["value"] = value;
    } else if (value.is_string()) {
        Json parsed = jsonInText(value);
        entry["value"] = parsed.is_array() || parsed.is_object() ? parsed : value;
    } else {
        entry["value"] = ReviewFormPacker::convertObj2String(value);
    }
    // Without a count given, a "halfCount" already in the field stays in the entry, and
    // periodForSave will read it from there.
    if (halfCount)
        entry["halfCount"] = *halfCount;
    return entry;
}

Json itemDictionary(const Json& bigNode, const Json& smallNode, Json fieldEntries, std::string_view amountText)
{
    Json small = smallNode.is_object() ? smallNode : Json::object();
    // Replaces whatever "children" the small category's node had; fields that are no array become
    // an empty list.
    small["children"] = fieldEntries.is_array() ? std::move(fieldEntries) : Json::array();
    Json item = bigNode.is_object() ? bigNode : Json::object();
    // The full list of small categories under the big node gives way to the chosen one alone,
    // while the node's other members, such as its id, stay.
    item["children"] = Json::array({ std::move(small) });
    // Passing through whole fen brings equal amounts to one spelling, so "12.50" and "12.5" come
    // out alike.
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
    // Entries that are no text, or are empty, are left out one by one; the rest keep their order,
    // duplicates included.
    for (const auto& id : stored)
        if (id.is_string() && !id.get_ref<const std::string&>().empty())
            ids.push_back(id.get<std::string>());
    return ids;
}

void storePrincipalIds(std::string_view userId, const std::vector<std::string>& ids)
{
    // Replaces the user's whole list and does not shorten it; the limit is applied separately by
    // keepFirstApprovers.
    platform::UserDefaults::standard().setObject(Json(ids), principalIdsKey(userId));
}

bool keepFirstApprovers(std::vector<std::string>& ids)
{
    // Exactly kMaxApprovers ids are left alone and give false; with 103 the last three are dropped
    // and the result is true.
    if (ids.size() <= kMaxApprovers)
        return false;
    ids.resize(kMaxApprovers);
    return true;
}

} // namespace reimclaim
