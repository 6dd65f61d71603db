/*
 * Turns the address book's employees, departments and chat groups into ordered contact lists, some
 * cut into sections by first letter, others flat or nested by department. Most section builders
 * gather contacts first, then pass them to splitListToSections, which sorts the whole list and
 * deals it out. The full employee listing instead goes through sortedUsers, which keeps its sorted
 * result in data_ and reuses it until the change counter there moves. The department walks record
 * the ids they have visited, so a looping parent chain still ends. Sectioning also writes the
 * section number into the contact objects themselves, so whoever shares those objects sees it.
 */
#include "contacts/QZContactDoc.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDocPhoneBook.h"
#include "contacts/QZDepartment.h"

namespace contactdocsections {

// Changes the bytes A to Z alone. The bytes of multi-byte UTF-8 characters fall outside that range
// and pass through as they are, and no locale is consulted.
std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// By pinyin name ignoring case; each name is read and folded once.
Contact::List sortedByPinyin(Contact::List contacts)
{
    // Pairing each contact with its folded key keeps the comparison down to a plain string
    // compare. Null entries are dropped here, so the result may be shorter than the input and
    // callers can dereference what they get back.
    std::vector<std::pair<std::string, std::shared_ptr<Contact>>> keyed;
    keyed.reserve(contacts.size());
    for (auto& contact : contacts)
        if (contact)
            keyed.emplace_back(lowerAscii(contact->pinyinName()), std::move(contact));
    // Stable, so contacts with equal keys, such as "Li" and "li", stay in the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Contact::List sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

} // namespace contactdocsections

using contactdocsections::sortedByPinyin;

// Maps a name to 0 to 25 by its first byte, whatever its case: "Ada" gives 0 and "zoe" gives 25.
// An empty name, or one starting with a digit, a symbol or a non-ASCII byte, goes to
// kOtherSection. Callers use the result as a vector index, so kOtherSection has to stay below
// kSectionCount.
std::int64_t QZContactDoc::nameSectionIndex(const std::string& pinyinName)
{
    if (pinyinName.empty())
        return kOtherSection;
    const char c = pinyinName[0];
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return kOtherSection;
}

// Returns kSectionCount sections even for an empty input, so a section's position identifies its
// letter.
QZContactDoc::Sections QZContactDoc::splitListToSections(const Contact::List& contacts)
{
    // Sorted once as a whole, then dealt out: each section keeps the order.
    Sections sections(kSectionCount);
    for (const auto& contact : sortedByPinyin(contacts)) {
        const std::int64_t section = nameSectionIndex(contact->pinyinName());
        contact->setSectionNumber(section);
        sections[static_cast<std::size_t>(section)].push_back(contact);
    }
    return sections;
}

// Counts entries, not distinct contacts: one listed in two sections, say among the favourites and
// under its letter, counts twice.
std::size_t QZContactDoc::getMemberCount(const Sections& sections)
{
    std::size_t count = 0;
    for (const auto& section : sections)
        count += section.size();
    return count;
}

// The letter sections come last, after the optional ones, so their offset depends on the flags:
// "a" is at index 0 with neither flag, 1 with one and 2 with both. A requested favourites section
// is added even when it is empty, which keeps that offset fixed.
QZContactDoc::Sections QZContactDoc::getContactBySectionsWithDefault(bool withDefault, bool needFav)
{
    Sections result;
    if (withDefault)
        result.push_back(defaultListContent());
    if (needFav) {
        Contact::List favourites;
        const std::string company = getCompanyId();
        if (!company.empty())
            favourites.push_back(getContactWithId(company));
        for (const auto& contact : contactsForIds(getUserDepartments(QZUser::currentUser().userId()), false))
            favourites.push_back(contact);
        result.push_back(std::move(favourites));
    }
    // Visibility is asked at each listing: an administrator's deletion marks
    // the record at once, without a merge.
    Sections users(kSectionCount);
    // Holding the shared pointer keeps this list alive through both loops, even if another one
    // replaces it in data_ meanwhile.
    const auto sorted = sortedUsers();
    // Sized first: tens of thousands of members would grow each list many times.
    std::vector<std::size_t> sizes(kSectionCount);
    // Hidden users are counted too, so each size is an upper bound for what the second loop adds.
    for (const auto& entry : *sorted)
        ++sizes[entry.section];
    for (std::size_t i = 0; i < users.size(); ++i)
        users[i].reserve(sizes[i]);
    for (const auto& entry : *sorted)
        if (entry.user->isUserVisible())
            users[entry.section].push_back(entry.contact);
    for (auto& section : users)
        result.push_back(std::move(section));
    return result;
}

// Returns the non-secretary employees that have a contact, sorted by folded pinyin name and tagged
// with their section. Hidden users stay in, because visibility can change without the counter
// moving; the caller filters them.
std::shared_ptr<const std::vector<QZContactDoc::SortedUser>> QZContactDoc::sortedUsers()
{
    std::uint64_t stamp = 0;
    // The counter is read under the same lock as the cached list, before any record is gathered.
    // Gathering and sorting then run outside this lock.
    auto cached = data_.withLock([&](const Data& data) {
        stamp = data.changes;
        return data.sortedUsers && data.sortedUsersAt == data.changes ? data.sortedUsers : nullptr;
    });
    if (cached)
        return cached;
    std::vector<UserPtr> users;
    std::vector<std::string> ids;
    for (auto& user : allEmployee())
        if (!user->isSecretary()) {
            // The id is read before the user is moved away. Both vectors grow together, so ids[i]
            // belongs to users[i].
            ids.push_back(user->userID());
            users.push_back(std::move(user));
        }
    const Contact::List contacts = contactsForIds(ids, true);
    std::vector<std::pair<std::string, SortedUser>> keyed;
    keyed.reserve(contacts.size());
    // Pairs users with contacts in one pass, as some ids may yield no contact. With ids a, b, c
    // and contacts a, c, the index c stays on the second contact while b is skipped, then matches
    // it at the third id. This relies on contacts coming in the order of ids: one that matches no
    // remaining id would hold back all those after it.
    for (std::size_t i = 0, c = 0; i < users.size() && c < contacts.size(); ++i) {
        if (contacts[c]->cid() != ids[i])
            continue;
        const std::string pinyin = contacts[c]->pinyinName();
        const auto section = static_cast<std::size_t>(nameSectionIndex(pinyin));
        contacts[c]->setSectionNumber(static_cast<std::int64_t>(section));
        keyed.emplace_back(contactdocsections::lowerAscii(pinyin), SortedUser { users[i], contacts[c], section });
        ++c;
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto sorted = std::make_shared<std::vector<SortedUser>>();
    sorted->reserve(keyed.size());
    for (auto& entry : keyed)
        sorted->push_back(std::move(entry.second));
    data_.withLock([&](Data& data) {
        // Stored only if nothing changed during the build. Otherwise this caller still gets its
        // list, but the next call builds a new one instead of reusing outdated data.
        if (data.changes == stamp) {
            data.sortedUsers = sorted;
            data.sortedUsersAt = stamp;
        }
    });
    return sorted;
}

// Ids without a valid contact are left out; an id given twice is listed twice.
QZContactDoc::Sections QZContactDoc::getUserObjectsForUserIds(const std::vector<std::string>& userIds)
{
    Contact::List contacts;
    for (const auto& id : userIds)
        if (auto contact = getContactWithId(id); Contact::qrb_isValid(contact))
            contacts.push_back(contact);
    return splitListToSections(contacts);
}

// Fills result with two sections, departments first and members second, either of which may be
// empty. An empty parentId stands for the company.
void QZContactDoc::getSubDepartsAndMembers(Sections& result, const std::string& parentId, bool naviPath)
{
    result.clear();
    const std::string parent = parentId.empty() ? getCompanyId() : parentId;
    Contact::List departments = contactsForIds(childDepartmentIds(parent), false);
    for (const auto& department : departments)
        department->setBHasSubData(true);
    Contact::List members;
    // An unknown id shows as a record with an empty departId, and the member section then stays
    // empty.
    if (auto department = getDepartWithId(parent); !department->departId().empty())
        for (const auto& member : getMembers(parent))
            if (isVisibleUser(member->cid()))
                members.push_back(member);
    // The path entry goes in after sorting, or it would be placed by its pinyin name instead of
    // staying on top.
    departments = sortedByPinyin(std::move(departments));
    if (naviPath)
        departments.insert(departments.begin(),
            Contact::createWithSpecialGroup(Contact::kGroupDepartmentPath, std::nullopt));
    result.push_back(std::move(departments));
    result.push_back(sortedByPinyin(std::move(members)));
}

// Chooses the listing by the kind of parent; a kind that matches no branch leaves result empty.
// Since result is cleared before parent is read, parent must not be an object that only result
// keeps alive.
void QZContactDoc::getMemberSections(Sections& result, const Contact& parent)
{
    result.clear();
    if (parent.isType(Contact::kTypeSpecialGroup)) {
        // A department group lists the department named by its cParentId, while a department or
        // company contact, handled below, lists its own cid.
        if (parent.isSpecialType(Contact::kGroupDepartment))
            getSubDepartsAndMembers(result, parent.cParentId(), true);
        else if (parent.isSpecialType(Contact::kGroupThread))
            result = splitListToSections(getAllThreadContact());
        else if (parent.isSpecialType(Contact::kGroupSystem))
            result = loadSystemContactBySections();
        else if (parent.isSpecialType(Contact::kGroupThreadMember))
            result = splitListToSections(getAllFlatMembers(parent.specialData()));
        else if (parent.isSpecialType(Contact::kGroupAllDepartments))
            result = splitListToSections(getAllFlatDeparts());
        return;
    }
    if (parent.isType(Contact::kTypeDepartment) || parent.isType(Contact::kTypeCompany))
        getSubDepartsAndMembers(result, parent.cid(), true);
}

QZContactDoc::Sections QZContactDoc::getDepartMemberSections(const std::string& departId)
{
    Contact::List visible;
    for (const auto& member : getMembers(departId))
        if (isVisibleUser(member->cid()))
            visible.push_back(member);
    return splitListToSections(visible);
}

// Collects the members of a department and everything beneath it, with a person who belongs to
// several departments listed once. Ids are gathered first so that the contacts are fetched in one
// call; validity and visibility are checked afterwards.
Contact::List QZContactDoc::getAllFlatMembers(const std::string& id)
{
    // Depth first, each department once: a parent chain that loops back on
    // itself ends where it started.
    std::vector<std::string> ids;
    std::unordered_set<std::string> seenUsers;
    std::unordered_set<std::string> seenDepartments;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const std::string&)> visit = [&](const std::string& at) {
        if (!seenDepartments.insert(at).second)
            return;
        for (const auto& member : getMembers(at))
            if (seenUsers.insert(member->cid()).second)
                ids.push_back(member->cid());
        for (const auto& child : getSubDeparts(at))
            visit(child->departId());
    };
    visit(id);
    Contact::List members;
    for (const auto& contact : contactsForIds(ids, true))
        if (Contact::qrb_isValid(contact) && isVisibleUser(contact->cid()))
            members.push_back(contact);
    return members;
}

Contact::List QZContactDoc::getAllFlatDeparts()
{
    std::vector<std::string> ids;
    for (const auto& department : allDepartment())
        ids.push_back(department->departId());
    Contact::List departments = contactsForIds(ids, false);
    for (const auto& department : departments)
        department->setBHasSubData(false);
    return sortedByPinyin(std::move(departments));
}

// Lists the owned chat groups first, then the chats of the current user's departments that are not
// among them yet.
Contact::List QZContactDoc::getAllThreadContact()
{
    Contact::List groups;
    for (const auto& thread : allChatGroup())
        if (thread->isOwned())
            if (auto contact = getContactWithId(thread->targetId()); Contact::qrb_isValid(contact))
                groups.push_back(contact);
    for (const auto& departId : getUserDepartments(QZUser::currentUser().userId())) {
        auto department = getDepartWithId(departId);
        auto chat = std::make_shared<Contact>(*getChatGroupWithId(department->departId()));
        // Compares the contacts by value, since chat is a newly made object whose pointer would
        // match nothing. Chats added in earlier rounds are in groups too, so repeats among the
        // departments are also caught.
        const bool listed = std::any_of(groups.begin(), groups.end(), [&](const auto& c) { return *c == *chat; });
        if (!listed)
            groups.push_back(chat);
    }
    return groups;
}

// Returns one flat, unsorted list in breadth-first order: for departments A and B, where A has a
// child A1, the members come from A, then B, then A1. A department both passed in and reached
// through its parent is handled once.
Contact::List QZContactDoc::getDepartAndSubDeppartsMemberSections(const std::vector<std::string>& departIds)
{
    std::vector<std::string> pending(departIds.begin(), departIds.end());
    std::unordered_set<std::string> seenDepartments;
    std::unordered_set<std::string> seenUsers;
    Contact::List members;
    while (!pending.empty()) {
        const std::string at = pending.front();
        pending.erase(pending.begin());
        if (!seenDepartments.insert(at).second)
            continue;
        for (const auto& member : getDepartWithId(at)->members()) {
            auto user = getUserWithId(member);
            // The insert comes last, so a user is marked as seen only when really added.
            if (user->userID().empty() || !user->isUserVisible() || !seenUsers.insert(member).second)
                continue;
            members.push_back(std::make_shared<Contact>(*user));
        }
        for (const auto& child : childDepartmentIds(at))
            pending.push_back(child);
    }
    return members;
}

// When the current user has no record, result keeps whatever it held; it is not cleared.
void QZContactDoc::_getMyDepartList(Sections& result)
{
    const std::string me = QZUser::currentUser().userId();
    if (getUserWithId(me)->userID().empty())
        return;
    result = splitListToSections(contactsForIds(getUserDepartments(me), false));
}

// Climbs from the department to its topmost ancestor, inserting each step at the front so the root
// comes first. For a team T in department D of company C the path grows as T, then D T, then C D
// T.
Contact::List QZContactDoc::getDepartPath(const std::string& departId)
{
    Contact::List path;
    const std::string company = getCompanyId();
    std::unordered_set<std::string> visited;
    // The loop has no step expression: the body moves id to the parent, and the condition stops
    // the climb at an id already visited.
    for (std::string id = departId; visited.insert(id).second;) {
        auto department = getDepartWithId(id);
        if (!department->departId().empty()) {
            path.insert(path.begin(), getContactWithId(id));
            id = department->parentId();
            continue;
        }
        // The company can lack a department record, so its entry is built from the current user's
        // organization name. Any other id without a record just ends the path.
        if (!id.empty() && id == company)
            path.insert(path.begin(), Contact::createWithCompany(company, QZUser::currentUser().organizationName()));
        break;
    }
    return path;
}

// Lists each department right after its parent, with names indented by depth. Departments that
// cannot be reached from the company's id are left out.
Contact::List QZContactDoc::getDepartTree(bool withCompany)
{
    // Sorted once before grouping, so the children of each parent are already in name order.
    const auto sorted = QZDepartment::sortByName(allDepartment());
    std::unordered_map<std::string, std::vector<DepartmentPtr>> children;
    for (const auto& department : sorted)
        children[department->parentId()].push_back(department);

    const std::string company = getCompanyId();
    Contact::List tree;
    std::unordered_set<std::string> visited;
    std::function<void(const std::string&, const DepartmentPtr&, int)> visit =
        [&](const std::string& id, const DepartmentPtr& department, int depth) {
            if (!visited.insert(id).second)
                return;
            ContactPtr node;
            if (!id.empty() && id == company)
                node = Contact::createWithCompany(company, QZUser::currentUser().organizationName());
            else if (department && !department->departId().empty())
                node = std::make_shared<Contact>(*department);
            if (node) {
                // The node was made for this tree, so the indent does not reach contacts held
                // elsewhere. Both names get the same prefix: a department at depth 2 has
                // kTreeIndent twice in front of each.
                if (depth > 0) {
                    std::string indent;
                    for (int i = 0; i < depth; ++i)
                        indent += kTreeIndent;
                    const std::string pinyin = node->pinyinName();
                    node->setFullname(indent + node->fullname());
                    node->setPinyinName(indent + pinyin);
                }
                tree.push_back(node);
            }
            if (auto list = children.find(id); list != children.end())
                for (const auto& child : list->second)
                    visit(child->departId(), child, depth + 1);
        };
    // Starting at -1 puts the company's direct children at depth 0, without an indent; with the
    // company shown they are at depth 1. The company's node is built either way and taken off the
    // front below when not wanted.
    visit(company, nullptr, withCompany ? 0 : -1);
    if (!withCompany && !tree.empty() && tree.front()->isType(Contact::kTypeCompany))
        tree.erase(tree.begin());
    return tree;
}
