/*
 * Turns ids, and values that may be ids or contacts, into Contact objects, and turns contacts back
 * into directory objects. fromId is the centre: the list, name and joined-name functions all go
 * through it and leave out what it cannot resolve. withCacheFromId adds a last resort in the user
 * defaults, which it only reads. In the other direction toObject chooses the lookup by contact
 * type. Nothing is kept here between calls, so each answer reflects the stores at that moment.
 */
#include "contacts/ContactContactBook.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZContactDoc.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/UserDefaults.h"
#include "store/LocalCache.h"

namespace ContactBook {

namespace {

// The entry is read as an array of objects with "id", "fullname" and "avatar"; anything of another
// shape is skipped.
constexpr const char* kContactCacheKey = "contactCache";

std::string joinedNames(const std::vector<std::string>& ids, const std::string& separator)
{
    std::string joined;
    // namesFromUserIDS has already dropped empty names, so joined is empty only before the first
    // one and no separator is doubled. "A", an unknown id and "B" joined by ", " give "A, B".
    for (const auto& name : namesFromUserIDS(ids))
        joined += (joined.empty() ? "" : separator) + name;
    return joined;
}

} // namespace

// The first match wins: user, department, the current company, chat group, and last a conversation
// from the local message list. Each record is checked for validity before it is copied into a
// contact, so an invalid one lets the search go on.
std::shared_ptr<Contact> fromId(const std::string& id)
{
    if (id.empty())
        return nullptr;
    if (auto user = ContactLookup::getUserWithId(id); QPAddressBookUser::qrb_isValid(user))
        return std::make_shared<Contact>(*user);
    if (auto department = ContactLookup::getDepartWithId(id); QZDepartment::qrb_isValid(department))
        return std::make_shared<Contact>(*department);
    // Only the signed-in organization's own id is recognised as a company, and its name is the
    // fixed kCompanyName rather than a stored one.
    if (auto organizationId = currentOrganizationId(); organizationId && *organizationId == id)
        return Contact::createWithCompany(id, Contact::kCompanyName);
    if (auto group = ContactLookup::getChatGroupWithId(id); Thread::qrb_isValid(group))
        return std::make_shared<Contact>(*group);
    if (auto thread = LocalCache::instance().queryMsgListItemForDetail(id); Thread::qrb_isValid(thread))
        return std::make_shared<Contact>(*thread);
    return nullptr;
}

// Order and duplicates are kept but unresolved ids are dropped, so three ids may give two
// contacts.
Contact::List fromIds(const std::vector<std::string>& ids)
{
    Contact::List contacts;
    for (const auto& id : ids)
        if (auto contact = fromId(id))
            contacts.push_back(std::move(contact));
    return contacts;
}

std::shared_ptr<Contact> fromStuffWithContactBook(const Stuff& stuff, bool withContactBook)
{
    // A contact is handed back as the same shared object, not a copy, and it may be null.
    if (auto contact = std::get_if<std::shared_ptr<Contact>>(&stuff))
        return *contact;
    // Text is taken as an id and needs withContactBook; without that flag it gives null and no
    // lookup is made.
    if (auto text = std::get_if<std::string>(&stuff))
        return withContactBook && !text->empty() ? fromId(*text) : nullptr;
    return Contact::fromStuff(std::get<Contact::Stuff>(stuff));
}

Contact::List fromStuffsWithContactBook(const std::vector<Stuff>& stuffs, bool withContactBook)
{
    Contact::List contacts;
    for (const auto& stuff : stuffs)
        if (auto contact = fromStuffWithContactBook(stuff, withContactBook))
            contacts.push_back(std::move(contact));
    return contacts;
}

std::shared_ptr<Contact> withCacheFromId(const std::string& id)
{
    if (auto contact = fromId(id))
        return contact;
    // The saved list is consulted only after fromId has failed, so live records take precedence
    // over remembered ones.
    const Json cache = platform::UserDefaults::standard().objectForKey(kContactCacheKey);
    if (!cache.is_array())
        return nullptr;
    for (const auto& entry : cache) {
        // The key is tested first because operator[] on a constant Json object requires it to
        // exist.
        const auto* entryId = entry.is_object() && entry.contains("id") ? &entry["id"] : nullptr;
        // get_ref throws when the value is not a string, so the type test has to come before it.
        if (!entryId || !entryId->is_string() || entryId->get_ref<const std::string&>() != id)
            continue;
        auto contact = std::make_shared<Contact>();
        // Name and picture are each optional: a missing one, or one that is not a string, leaves
        // the new contact's default in place.
        if (auto name = entry.find("fullname"); name != entry.end() && name->is_string())
            contact->setFullname(name->get<std::string>());
        if (auto avatar = entry.find("avatar"); avatar != entry.end() && avatar->is_string())
            contact->setImageUrl(avatar->get<std::string>());
        return contact;
    }
    return nullptr;
}

// An unknown id gives an empty string, the same as a contact without a name.
std::string nameFromUserID(const std::string& id)
{
    auto contact = fromId(id);
    return contact ? contact->fullname() : "";
}

// Ids without a name are left out, so names cannot be paired with ids by position.
std::vector<std::string> namesFromUserIDS(const std::vector<std::string>& ids)
{
    std::vector<std::string> names;
    for (const auto& id : ids)
        if (auto name = nameFromUserID(id); !name.empty())
            names.push_back(std::move(name));
    return names;
}

std::string namesSepByChineseSemiColumnFormUserIDs(const std::vector<std::string>& ids)
{
    return joinedNames(ids, "、");
}

std::string namesStringFromIdsWithSeparator(const std::vector<std::string>& ids, const std::string& separator)
{
    return joinedNames(ids, separator);
}

// The result has two levels: no value for a type without a directory object, and possibly a null
// pointer inside when the lookup finds nothing. Callers test both, as isDepartThread does.
std::optional<QZContactDoc::DirectoryObject> toObject(const Contact& contact)
{
    switch (contact.contactType()) {
    case Contact::kTypeUser:
        return QZContactDoc::instance().getUserWithId(contact.cid());
    case Contact::kTypeDepartment:
        return QZContactDoc::instance().getDepartWithId(contact.cid());
    case Contact::kTypeChatGroup:
        return QZContactDoc::instance().getChatGroupWithId(contact.cid());
    case Contact::kTypeCompany: {
        // A company is not looked up but built as a new department from the contact's id and name,
        // so changing it does not reach the directory.
        auto company = std::make_shared<QZDepartment>();
        company->setDepartId(contact.cid());
        company->setFullName(contact.fullname());
        return company;
    }
    default:
        return std::nullopt;
    }
}

std::string organization(const Contact& contact)
{
    if (!contact.isType(Contact::kTypeUser))
        return "";
    auto departments = QZContactDoc::instance().getUserDepartmentsEntiry(contact.cid());
    // A user in several departments is described by the first one the directory lists; a user with
    // none gives an empty string.
    return departments.empty() ? "" : departments.front()->fullName();
}

bool isDepartThread(const Contact& contact)
{
    // The type is tested before the lookup, so get_if below finds a thread or a null pointer to
    // one, and a group the directory does not know gives false.
    if (!contact.isType(Contact::kTypeChatGroup))
        return false;
    auto object = toObject(contact);
    auto thread = object ? std::get_if<QZContactDoc::ThreadPtr>(&*object) : nullptr;
    return thread && *thread && (*thread)->isDepartment();
}

} // namespace ContactBook
