/*
 * Answers questions about the directory from the indexes in data_: records and contacts by id,
 * departments by member, children by parent, users by mobile. Each access to these indexes runs
 * inside data_.withLock and copies out what it needs, so the answers can be used after the lock is
 * released. Contacts are made on demand outside the lock and cached only while data.changes still
 * has the value read before. Lookups of a single user, department or chat fall back to
 * storedObjectWithId; the list queries read only what data_ holds.
 */
#include "contacts/QZContactDoc.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"

namespace contactdoclookup {

// A department's own chat, made afresh for each asking.
QZContactDoc::ThreadPtr makeDepartmentThread(const QZDepartment& department)
{
    auto thread = std::make_shared<Thread>();
    thread->setTitle(department.fullName());
    thread->setTargetId(department.departId());
    thread->setLogo(department.avatar());
    thread->setTargetType("11");
    return thread;
}

} // namespace contactdoclookup

using contactdoclookup::makeDepartmentThread;

QZContactDoc::ContactPtr QZContactDoc::contactForObject(const std::string&, const DirectoryObject& object)
{
    // The type held picks the Contact constructor. The pointer is dereferenced untested, so an
    // object must not hold a null one.
    return std::visit([](const auto& p) { return std::make_shared<Contact>(*p); }, object);
}

// Takes the lock twice, with the building in between. The first pass returns the cached contact or
// copies out the record and the change count; the second stores what was built. An id without a
// record gives nullContact_, unless it is the company's, which has a contact of its own.
QZContactDoc::ContactPtr QZContactDoc::getContactWithId(const std::string& id)
{
    std::optional<DirectoryObject> object;
    std::uint64_t changes = 0;
    ContactPtr cached = data_.withLock([&](const Data& data) -> ContactPtr {
        if (auto it = data.contactById.find(id); it != data.contactById.end())
            return it->second;
        if (auto it = data.byId.find(id); it != data.byId.end())
            object = it->second;
        changes = data.changes;
        return nullptr;
    });
    if (cached)
        return cached;
    ContactPtr built;
    if (object) {
        built = contactForObject(id, *object);
    } else {
        const std::string company = getCompanyId();
        // getCompanyId answers "" when there is no organisation, so without the first test an
        // empty id would pass for the company.
        if (id.empty() || id != company)
            return nullContact_;
        built = Contact::createWithCompany(company, Contact::kCompanyName);
    }
    // Built outside the lock (a user's contact asks for the signed-in
    // user's avatar); kept only when no change came in between.
    return data_.withLock([&](Data& data) {
        // Another thread may have stored a contact for this id during the building. The stored one
        // wins, so that callers share one object.
        if (auto it = data.contactById.find(id); it != data.contactById.end())
            return it->second;
        // If the count went from 7 to 8 during the building, the record copied may be out of date:
        // the caller still gets this contact, but the next asking builds a new one.
        if (data.changes == changes)
            data.contactById.emplace(id, built);
        return built;
    });
}

Contact::List QZContactDoc::contactsForIds(const std::vector<std::string>& ids, bool usersOnly)
{
    auto contacts = contactsAt(ids, usersOnly);
    // Closes the gaps, so positions no longer match those of the ids; a caller that needs the
    // match uses contactsAt.
    contacts.erase(std::remove(contacts.begin(), contacts.end(), nullptr), contacts.end());
    return contacts;
}

// Keeps positions: contacts[i] belongs to ids[i] and stays null when the id has no record or, with
// usersOnly, names no user. For a user, an unknown id and a department, usersOnly gives a contact,
// null, null. searchPlainly relies on this to pair contacts with its matches.
Contact::List QZContactDoc::contactsAt(const std::vector<std::string>& ids, bool usersOnly)
{
    // One pass under the lock for what is cached; the rest is built outside.
    Contact::List contacts(ids.size());
    std::vector<std::pair<std::size_t, DirectoryObject>> missing;
    std::uint64_t changes = 0;
    data_.withLock([&](const Data& data) {
        changes = data.changes;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto object = data.byId.find(ids[i]);
            // The record is tested before the cache, so usersOnly holds for cached contacts too,
            // and a cached contact without a record is not handed out.
            if (object == data.byId.end() || (usersOnly && !std::holds_alternative<UserPtr>(object->second)))
                continue;
            if (auto it = data.contactById.find(ids[i]); it != data.contactById.end())
                contacts[i] = it->second;
            else
                missing.emplace_back(i, object->second);
        }
    });
    if (!missing.empty()) {
        for (auto& [index, object] : missing)
            contacts[index] = contactForObject(ids[index], object);
        data_.withLock([&](Data& data) {
            for (auto& [index, object] : missing) {
                // Looks up and stores in one step. An entry already there replaces the contact
                // just built, so an id listed twice ends as one shared contact when no change came
                // in between. If the count has moved, the new entry is taken out again and nothing
                // outdated stays cached.
                auto [it, inserted] = data.contactById.emplace(ids[index], contacts[index]);
                if (!inserted)
                    contacts[index] = it->second;
                else if (data.changes != changes)
                    data.contactById.erase(it);
            }
        });
    }
    return contacts;
}

// An id of a department or chat group gives nullUser_, just as an unknown id does. isVisibleUser
// dereferences the answer untested, so nullUser_ must point to an object.
QZContactDoc::UserPtr QZContactDoc::getUserWithId(const std::string& id) const
{
    const auto object = lookedUpObjectWithId(id);
    if (object)
        if (auto user = std::get_if<UserPtr>(&*object))
            return *user;
    return nullUser_;
}

// filterContact reads the members of the answer untested, so nullDepartment_ must point to an
// object as well.
QZContactDoc::DepartmentPtr QZContactDoc::getDepartWithId(const std::string& id) const
{
    const auto object = lookedUpObjectWithId(id);
    if (object)
        if (auto department = std::get_if<DepartmentPtr>(&*object))
            return *department;
    return nullDepartment_;
}

QZContactDoc::ThreadPtr QZContactDoc::getChatGroupWithId(const std::string& id) const
{
    const auto object = lookedUpObjectWithId(id);
    if (object) {
        // A thread that fails qrb_isValid counts as not found: it is no department either, so
        // nullThread_ is answered.
        if (auto thread = std::get_if<ThreadPtr>(&*object); thread && Thread::qrb_isValid(*thread))
            return *thread;
        if (auto department = std::get_if<DepartmentPtr>(&*object))
            return makeDepartmentThread(**department);
    }
    return nullThread_;
}

std::optional<QZContactDoc::DirectoryObject> QZContactDoc::lookedUpObjectWithId(const std::string& id) const
{
    auto object = objectWithId(id);
    // The stored record is asked for only when data_ lacks the id, and after objectWithId has
    // released the lock.
    return object ? object : storedObjectWithId(id);
}

std::optional<QZContactDoc::DirectoryObject> QZContactDoc::objectWithId(const std::string& id) const
{
    return data_.withLock([&](const Data& data) -> std::optional<DirectoryObject> {
        auto it = data.byId.find(id);
        if (it == data.byId.end())
            return std::nullopt;
        return it->second;
    });
}

std::vector<QZContactDoc::DepartmentPtr> QZContactDoc::getUserDepartmentsEntiry(const std::string& userId) const
{
    // Ids and records are read under one lock, so both belong to the same state of the directory.
    // An id without a department record is dropped, so this list can be shorter than that of
    // getUserDepartments.
    return data_.withLock([&](const Data& data) {
        std::vector<DepartmentPtr> departments;
        auto list = data.departmentsByMember.find(userId);
        if (list == data.departmentsByMember.end())
            return departments;
        list->second.forEach([&](std::string_view id) {
            if (auto it = data.byId.find(std::string(id)); it != data.byId.end())
                if (auto department = std::get_if<DepartmentPtr>(&it->second))
                    departments.push_back(*department);
            return true;
        });
        return departments;
    });
}

std::vector<std::string> QZContactDoc::getUserDepartments(const std::string& userId) const
{
    return data_.withLock([&](const Data& data) {
        auto list = data.departmentsByMember.find(userId);
        return list == data.departmentsByMember.end() ? std::vector<std::string>() : list->second.toVector();
    });
}

std::vector<std::string> QZContactDoc::getUserSmallestDepartments(const std::string& userId) const
{
    // Drops each department that is the parent of another one of the user's. Someone in A, its
    // child B and B's child C gets only C. Direct parents alone count: someone in just A and C
    // gets both, since C's parent is B.
    const auto departments = getUserDepartmentsEntiry(userId);
    std::unordered_set<std::string> parents;
    for (const auto& department : departments)
        parents.insert(department->parentId());
    std::vector<std::string> smallest;
    for (const auto& department : departments)
        if (!parents.count(department->departId()))
            smallest.push_back(department->departId());
    return smallest;
}

std::vector<std::string> QZContactDoc::childDepartmentIds(const std::string& parentId) const
{
    // Answers a copy, which lets filterContact move the ids out without touching childrenByParent.
    return data_.withLock([&](const Data& data) {
        auto list = data.childrenByParent.find(parentId);
        return list == data.childrenByParent.end() ? std::vector<std::string>() : list->second;
    });
}

std::vector<QZContactDoc::DepartmentPtr> QZContactDoc::getSubDeparts(const std::string& id)
{
    return data_.withLock([&](const Data& data) {
        std::vector<DepartmentPtr> children;
        auto self = data.byId.find(id);
        // The parent itself must be a department: for any other id the answer is empty, even when
        // childrenByParent lists children for it.
        if (self == data.byId.end() || !std::holds_alternative<DepartmentPtr>(self->second))
            return children;
        auto list = data.childrenByParent.find(id);
        if (list == data.childrenByParent.end())
            return children;
        for (const auto& child : list->second)
            if (auto it = data.byId.find(child); it != data.byId.end())
                if (auto department = std::get_if<DepartmentPtr>(&it->second))
                    children.push_back(*department);
        return children;
    });
}

bool QZContactDoc::_hasSubData(const QZDepartment& department) const
{
    // The members are on the record itself, so a department that has some is answered without the
    // lock.
    if (!department.members().empty())
        return true;
    return data_.withLock([&](const Data& data) {
        auto list = data.childrenByParent.find(department.departId());
        return list != data.childrenByParent.end() && !list->second.empty();
    });
}

Contact::List QZContactDoc::getMembers(const std::string& id)
{
    const auto object = objectWithId(id);
    if (!object)
        return {};
    std::vector<std::string> members;
    if (auto department = std::get_if<DepartmentPtr>(&*object))
        members = (*department)->members();
    else if (auto thread = std::get_if<ThreadPtr>(&*object))
        members = (*thread)->members();
    // Member ids that have no user record in the directory drop out here, so the list can be
    // shorter than the membership. A user's id leaves the members empty.
    return contactsForIds(members, true);
}

QZContactDoc::UserPtr QZContactDoc::firstUserWithMobile(const std::string& mobile) const
{
    // A miss here is nullptr, not nullUser_, so callers must test the answer as getContactStatus
    // does.
    if (mobile.empty())
        return nullptr;
    return data_.withLock([&](const Data& data) -> UserPtr {
        // Asked for by the phone book's screens only: the numbers are
        // sorted on the first asking after a change, not kept beside every
        // record. Sorted stably from directory order, so the first of a
        // number is the directory's first.
        if (!data.usersByMobile || data.usersByMobileAt != data.changes) {
            auto sorted = std::make_shared<std::vector<std::pair<std::string, UserPtr>>>();
            sorted->reserve(data.employees.slots.size());
            // Slots can be empty, so the size reserved above is an upper limit.
            for (const auto& user : data.employees.slots)
                if (user)
                    if (std::string number = user->mobile(); !number.empty())
                        sorted->emplace_back(std::move(number), user);
            std::stable_sort(sorted->begin(), sorted->end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
            data.usersByMobile = std::move(sorted);
            // Stored together with the list, so that the next asking after a change sees a
            // different count and sorts again.
            data.usersByMobileAt = data.changes;
        }
        const auto& sorted = *data.usersByMobile;
        // Needs the order made above. In [130, 135, 135, 139], asking for 135 stops at the first
        // 135; asking for 136 stops at 139, and the equality test below turns that into nullptr.
        auto it = std::lower_bound(sorted.begin(), sorted.end(), mobile,
            [](const auto& entry, const std::string& number) { return entry.first < number; });
        return it != sorted.end() && it->first == mobile ? it->second : nullptr;
    });
}

bool QZContactDoc::isVisibleUser(const std::string& id) const
{
    return getUserWithId(id)->isUserVisible();
}

std::size_t QZContactDoc::getDepartmentCount() const
{
    return data_.withLock([](const Data& data) { return data.departments.slotById.size(); });
}

std::size_t QZContactDoc::getVisibleContactCount() const
{
    std::size_t visible = 0;
    // Walks the whole staff on each call, as no count is kept.
    for (const auto& user : allEmployee())
        if (user->isUserVisible())
            ++visible;
    return visible;
}

// --- Conversions ---

std::vector<QZContactDoc::DirectoryObject> QZContactDoc::toObjs(const std::vector<std::string>& ids)
{
    std::vector<DirectoryObject> objects;
    auto& doc = instance();
    // Ids without a record in data_ are skipped, so positions need not match those of the ids.
    for (const auto& id : ids)
        if (auto object = doc.objectWithId(id))
            objects.push_back(*object);
    return objects;
}

std::vector<std::string> QZContactDoc::toIds(const std::vector<DirectoryObject>& objects)
{
    std::vector<std::string> ids;
    for (const auto& object : objects)
        std::visit([&](const auto& p) {
            // Null pointers give no id, so the answer can be shorter than the objects.
            if (!p)
                return;
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, UserPtr>)
                ids.push_back(p->userID());
            else if constexpr (std::is_same_v<P, DepartmentPtr>)
                ids.push_back(p->departId());
            else
                ids.push_back(p->targetId());
        }, object);
    return ids;
}

std::string QZContactDoc::getCompanyId()
{
    return currentOrganizationId().value_or("");
}
