// The directory's users and departments and the contacts built from them, as
// the directory sync, the pickers and the screens' caches read them.
#include "FuzzTarget.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FlatJsonObject.h"
#include "SDK/NetClient/JsonAccess.h"
#include "contacts/Contact.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/JsonParse.h"

namespace {

// Takes contacts from every source fuzzContacts gathers. Entries are dereferenced unchecked, so
// the list must hold no null.
void readContacts(const Contact::List& contacts)
{
    for (const auto& contact : contacts) {
        contact->description();
        contact->displayName();
        contact->headUrl();
        // Only the id is compared, so another field may change on the way without failing. The
        // dictionary must read back even when the id is empty.
        const auto again = Contact::fromDict(contact->toDict());
        fuzzCheck(again && again->cid() == contact->cid(), "a written contact reads back its id");
        Contact::fromCacaheDic(contact->toCacaheDic());
    }
    Contact::toIds(contacts);
    Contact::userNamesForContacts(contacts);
    Contact::contactsJoinedBy(Contact::sortByName(contacts), ",");
    Contact::qzcr_convertContactsToUserIds(contacts);
    Contact::splitContacts(contacts, [](const Contact::List&, const Contact::List&, const Contact::List&) { });
}

// A stored row read in place reads as its tree does.
void readFlatRow(std::string_view data)
{
    // A JSON object holds a key once, so for {"a":1,"a":2} the flat reader must either refuse the
    // text or report a size of 1.
    const auto flat = FlatJsonObject::parse(data);
    if (!flat)
        return;
    const Json tree = platform::parseJson(data);
    fuzzCheck(tree.is_object() && tree.size() == flat->size(), "a row read in place is the same object");
    const auto user = QPAddressBookUser::fromFlatItem(*flat);
    if (!user)
        return;
    const QPAddressBookUser fromTree(tree);
    // The getters are compared besides the written form, so a difference that form does not carry
    // still shows.
    fuzzCheck(user->proxyForJson() == fromTree.proxyForJson() && user->roles() == fromTree.roles()
            && user->type() == fromTree.type() && user->status() == fromTree.status()
            && user->pinyinName() == fromTree.pinyinName() && user->sex() == fromTree.sex()
            && user->managerId() == fromTree.managerId() && user->root() == fromTree.root(),
        "a member read in place is the member of its tree");
}

void fuzzContacts(std::string_view data)
{
    readFlatRow(data);
    const Json value = dictionaryWithJsonString(data);
    // Anything but an array, null included, becomes the one item of a new array, so a single
    // object takes the same path as a list.
    const Json items = value.is_array() ? value : Json::array({ value });

    Contact::List contacts = Contact::fromDicts(items);
    std::vector<std::shared_ptr<QZDepartment>> departments = QZDepartment::formDicts(items);
    for (const auto& item : items) {
        if (auto cached = Contact::fromCacaheDic(item))
            contacts.push_back(cached);
        // The item is read as a user whether or not it also read as a cached contact, so one item
        // can add several contacts.
        const QPAddressBookUser user(item);
        user.proxyForJson();
        user.isAdmin();
        user.isNormal();
        user.isSecretary();
        contacts.push_back(std::make_shared<Contact>(user));
    }
    // Going through sortByName runs the department sort on the same input before the contacts are
    // built.
    for (const auto& department : QZDepartment::sortByName(departments))
        contacts.push_back(std::make_shared<Contact>(*department));
    readContacts(contacts);
}

[[maybe_unused]] const bool registeredContacts = registerFuzzTarget("contacts", fuzzContacts);

} // namespace
