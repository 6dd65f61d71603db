/*
 * Folds a flat list of subjects into one row per group key and adds up the unread total. Two fixed
 * tables drive it: one maps object types to groups, the other maps object types to usage codes.
 * The group pass drops subjects that do not count, finds or creates the row for each remaining
 * key, then sorts the rows by time and sums them. It relies on the input being newest first, since
 * a row is made with the first subject met for its key.
 */
#include "workbench/NotifyCenterGroups.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "workbench/NotifyCenterItem.h"

namespace {

struct Group {
    std::string_view key;
    std::vector<std::string_view> members;
};

const std::vector<Group>& groupTable()
{
    // The first match wins, so a code belongs in one group only. The order inside a group is the
    // order objectTypesOfGroup returns. A key may be one of its members, like 218, or a name of
    // its own, like the CRM one.
    static const std::vector<Group> table = {
        { "218", { "211", "212", "213", "214", "215", "216", "217", "221", "219", "218" } },
        { "106", { "102", "106" } },
        { "CONTENT_TYPE_CRM", { "405", "406", "407" } },
        { "600", { "600", "601" } },
    };
    return table;
}

struct AmbushCode {
    std::string_view objectType;
    const char* code;
};

// The array size must equal the number of entries: one too few would leave an entry with an empty
// type and a null code, which std::string cannot be built from.
constexpr std::array<AmbushCode, 15> kAmbushCodes = { {
    { "302", "M10519" }, { "101", "M10071" },
    { "218", "M10065" }, { "211", "M10065" }, { "212", "M10065" }, { "213", "M10065" },
    { "214", "M10065" }, { "215", "M10065" }, { "216", "M10065" }, { "217", "M10065" },
    { "104", "M10518" }, { "103", "M10060" }, { "102", "M10517" }, { "107", "M10076" },
    { "600", "M10081" },
} };

} // namespace

namespace NotifyCenterGroups {

std::string groupKeyForObjectType(const std::string& objectType)
{
    for (const auto& group : groupTable())
        for (const auto& member : group.members)
            if (member == objectType)
                return std::string(group.key);
    return objectType;
}

std::vector<std::string> objectTypesOfGroup(const std::string& groupKey)
{
    for (const auto& group : groupTable())
        if (group.key == groupKey)
            return { group.members.begin(), group.members.end() };
    return { groupKey };
}

std::optional<std::string> ambushCodeForObjectType(const std::string& objectType)
{
    // Matches the exact code without going through the groups: 218 gives M10065, while 221, in the
    // same group, gives none.
    for (const auto& entry : kAmbushCodes)
        if (entry.objectType == objectType)
            return std::string(entry.code);
    return std::nullopt;
}

bool isHiddenSubject(const NotifyCenterItem& item)
{
    return item.objectType() == "221" && item.subType().empty();
}

Result group(const std::vector<std::shared_ptr<NotifyCenterItem>>& items)
{
    Result result;
    // Holds positions rather than pointers, because adding a row can move the others in memory.
    // The positions hold only until the sort below.
    std::unordered_map<std::string, std::size_t> rowOfKey;
    std::unordered_set<std::string> counted;
    for (const auto& item : items) {
        // Tested before the id is recorded, so a read or deleted copy does not use up its notifyId
        // and a later unread copy still counts.
        if (!item || item->unread() == 0 || item->isDeleted() || isHiddenSubject(*item))
            continue;
        // The store holds one copy per subject, but a list handed over twice
        // in one change must not count a subject twice.
        if (!item->notifyId().empty() && !counted.insert(item->notifyId()).second)
            continue;
        const std::string key = groupKeyForObjectType(item->objectType());
        const auto unread = static_cast<std::int64_t>(item->unread());
        const auto found = rowOfKey.find(key);
        if (key == QZNotifyCenterCellItem::kPraiseKey) {
            // The likes subject is one per user; a later copy replaces it.
            if (found != rowOfKey.end())
                result.rows[found->second] = QZNotifyCenterCellItem(key, unread, item);
            else {
                rowOfKey.emplace(key, result.rows.size());
                result.rows.emplace_back(key, unread, item);
            }
        } else if (found != rowOfKey.end()) {
            // Adds only the count: 211 with 2 unread followed by 218 with 3 gives one row "218"
            // with 5, made with the 211 item.
            auto& row = result.rows[found->second];
            row.setCount(row.count() + unread);
        } else {
            rowOfKey.emplace(key, result.rows.size());
            result.rows.emplace_back(key, unread, item);
        }
    }
    // Stable, so rows with the same time stay in the order their keys were first met.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const auto& a, const auto& b) {
        return a.lastItem()->tmUpdated() > b.lastItem()->tmUpdated();
    });
    for (const auto& row : result.rows)
        if (!row.isPraise())
            result.total += row.count();
    return result;
}

} // namespace NotifyCenterGroups
