/*
 * Makes department records from JSON trees or flat items, and copies, checks and sorts them. Both
 * readers fill a local Fields value and store it with one call, so another thread never sees a
 * half-filled record. Lookup by id is passed on to ContactLookup.
 */
#include "contacts/QZDepartment.h"

#include <algorithm>

#include "SDK/NetClient/FlatJsonObject.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringPinyin.h"
#include "contacts/ContactLookup.h"
#include "platform/foundation/Utf16.h"

QZDepartment::QZDepartment(const Json& dict)
{
    Fields f;
    f.departId = jsonStringAtPath(dict, "id");
    f.fullName = jsonStringAtPath(dict, "fullname");
    f.avatar = jsonStringAtPath(dict, "avatar");
    f.parentId = jsonStringAtPath(dict, "parentId");
    f.managerId = jsonStringAtPath(dict, "managerId");
    // Ids sent as numbers are kept as texts, so 42 becomes "42"; members of other kinds are
    // dropped.
    for (const auto& member : jsonArrayAtPath(dict, "userIds"))
        if (member.is_string() || member.is_number())
            f.members.push_back(jsonDescription(member));
    fields_.set(std::move(f));
}

std::shared_ptr<QZDepartment> QZDepartment::fromFlatItem(const FlatJsonObject& item)
{
    // Null here tells the caller that the flat reader cannot give this record's texts; it does not
    // mean that the department is invalid. A missing field passes this check.
    for (const char* key : { "id", "fullname", "avatar", "parentId", "managerId" })
        if (const auto* value = item.find(key); value && value->isArray)
            return nullptr;
    Fields f;
    f.departId = item.text("id");
    f.fullName = item.text("fullname");
    f.avatar = item.text("avatar");
    f.parentId = item.text("parentId");
    f.managerId = item.text("managerId");
    if (const auto* members = item.find("userIds"); members && members->isArray) {
        f.members.reserve(members->count);
        for (std::size_t i = 0; i < members->count; ++i)
            f.members.emplace_back(item.element(*members, i));
    }
    auto department = std::make_shared<QZDepartment>();
    department->fields_.set(std::move(f));
    return department;
}

// The other record's fields are copied out under its lock, then put in place
// under this one: the two locks are never held together.
QZDepartment::QZDepartment(const QZDepartment& other)
    : QZModel(other)
    , fields_(other.fields_)
{
}

QZDepartment& QZDepartment::operator=(const QZDepartment& other)
{
    if (this == &other)
        return *this;
    QZModel::operator=(other);
    fields_ = other.fields_;
    return *this;
}

std::shared_ptr<QZDepartment> QZDepartment::getDepartWithId(const std::string& departId)
{
    return ContactLookup::getDepartWithId(departId);
}

// A null object or a model of another class fails the cast and counts as invalid.
bool QZDepartment::qrb_isValid(const std::shared_ptr<const QZModel>& object)
{
    auto department = dynamic_cast<const QZDepartment*>(object.get());
    return department && !department->departId().empty();
}

// Works in three steps: split off the null entries, sort the rest by a ready-made key, then join
// the two. The result has as many entries as the list passed in.
std::vector<std::shared_ptr<QZDepartment>> QZDepartment::sortByName(std::vector<std::shared_ptr<QZDepartment>> list)
{
    // Each name is converted once, not once per comparison.
    std::vector<std::pair<std::string, std::shared_ptr<QZDepartment>>> keyed;
    keyed.reserve(list.size());
    std::vector<std::shared_ptr<QZDepartment>> missing;
    for (auto& department : list) {
        // The move is only a cast until the pair is built, and by then the name has been read, so
        // the order of the two arguments does not matter.
        if (department)
            keyed.emplace_back(toPinyin(department->fullName(), ""), std::move(department));
        else
            missing.push_back(nullptr);
    }
    // The sort must be stable: names with the same pinyin, such as 市场 and 试场, keep the order they
    // came in.
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto& a, const auto& b) { return platform::asciiLessIgnoringCase(a.first, b.first); });
    std::vector<std::shared_ptr<QZDepartment>> sorted;
    // The pointers were moved out of the list, but its size still counts all the entries.
    sorted.reserve(list.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    sorted.insert(sorted.end(), missing.begin(), missing.end());
    return sorted;
}

// Anything but an array gives an empty list. Elements that are not objects and departments without
// an id are skipped; repeated ids are all kept.
std::vector<std::shared_ptr<QZDepartment>> QZDepartment::formDicts(const Json& dicts)
{
    std::vector<std::shared_ptr<QZDepartment>> departments;
    if (!dicts.is_array())
        return departments;
    for (const auto& dict : dicts) {
        if (!dict.is_object())
            continue;
        auto department = std::make_shared<QZDepartment>(dict);
        if (!department->departId().empty())
            departments.push_back(std::move(department));
    }
    return departments;
}
