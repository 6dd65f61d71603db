/*
 * Builds contact values from directory users, departments, chat threads, the signed-in user,
 * phone-book entries and two JSON forms, then compares, lists, filters, sorts and writes them
 * back. Most sources start from the defaults and overwrite what they know, so an untouched type or
 * status reads 404; the cache reader starts from blanks instead. The type code steers equality,
 * display name, selectability and splitting. Pinyin is the one field filled lazily: reading it
 * derives it from the full name under a lock and stores it, which sorting and the cache form both
 * trigger. List helpers tolerate null entries, mostly by skipping them.
 */
#include "contacts/Contact.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/categories/StringPinyin.h"
#include "SDK/categories/StringToNumber.h"
#include "chat/Thread.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Utf16.h"

namespace {

// Name and icon of a navigation entry, looked up by group number in createWithSpecialGroup.
struct SpecialGroupLook {
    std::int32_t group;
    const char* fullname;
    const char* defaultIcon;
};

// A group without a row here is still created, but keeps an empty name and the default icon: group
// 2 gives id "2", name "" and "man100.png".
constexpr SpecialGroupLook kSpecialGroups[] = {
    { Contact::kGroupDepartment, "部门", "contacts_icon_p@2x.png" },
    { Contact::kGroupThread, "群组", "contacts_icon_group@2x.png" },
};

// Phone-book ids: -1, -2, ... for the life of the process.
std::atomic<std::int64_t> systemContactCounter { 0 };

// A JSON number or an all-digit text; 404 for anything else.
std::uint64_t codeFrom(const Json& dict, const char* key)
{
    const Json value = jsonObjectAtPath(dict, key);
    // The unsigned test must come first, because nlohmann's is_number_integer is also true for
    // unsigned numbers; reading those as int64 would spoil values above the signed range.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer())
        return value.get<std::int64_t>() >= 0 ? std::uint64_t(value.get<std::int64_t>()) : Contact::kTypeUnknown;
    if (value.is_number_float()) {
        const std::int64_t n = jsonNumberAsInt64(value);
        return n >= 0 ? std::uint64_t(n) : Contact::kTypeUnknown;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::uint64_t n = 0;
        // The full-length check on end rejects trailing characters, so "2" gives 2 while "2a"
        // gives 404. For an unsigned target from_chars accepts no minus sign or leading space and
        // reports overflow as an error, so those texts end at 404 too.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size())
            return n;
    }
    return Contact::kTypeUnknown;
}


} // namespace

// --- Creation ---

Contact::Contact(Blank)
    : defaultIcon_()
    , contactType_(0)
    , contactStatus_(0)
{
}

Contact::Contact(const QPAddressBookUser& user)
{
    cid_ = user.userID();
    fullname_ = user.fullName();
    // The directory works the pinyin out once per item; a user that came
    // without it has it worked out here, on first read.
    if (auto pinyin = user.pinyinName(); !pinyin.empty())
        pinyin_.set(&Pinyin::name, std::move(pinyin));
    if (auto first = user.firstPinyin(); !first.empty())
        pinyin_.set(&Pinyin::first, std::move(first));
    imageUrl_ = user.thumbnail();
    jobTitle_ = user.jobTitle();
    mobile_ = user.mobile();
    // The secretary type matters beyond display: isSelectable refuses it and splitContacts drops
    // it, while a plain user passes both.
    contactType_ = user.isSecretary() ? kTypeSecretary : kTypeUser;
}

Contact::Contact(const QZDepartment& department)
{
    cid_ = department.departId();
    cParentId_ = department.parentId();
    fullname_ = department.fullName();
    imageUrl_ = department.avatar();
    defaultIcon_ = "contacts_icon_p.png";
    contactType_ = kTypeDepartment;
}

Contact::Contact(const Thread& thread)
{
    // The target id is used so that a department's chat can meet its department: operator== treats
    // a chat group and a department with the same id as equal.
    cid_ = thread.targetId();
    fullname_ = thread.title();
    imageUrl_ = thread.logo();
    defaultIcon_ = "contacts_icon_group.png";
    contactType_ = kTypeChatGroup;
}

Contact::Contact(const QZUser& user)
{
    cid_ = user.userId();
    fullname_ = user.fullname();
    imageUrl_ = user.thumbnail();
    mobile_ = user.phone();
    email_ = user.email();
    const std::int32_t status = intValue(user.status());
    // A negative status becomes 404. The type is left at its default 404, which operator== accepts
    // against every type, so this contact equals the company-user contact with the same id.
    contactStatus_ = status >= 0 ? std::uint64_t(status) : kStatusUnknown;
}

Contact::Contact(const Contact& other)
{
    // The members already hold their defaults here; copyFrom overwrites them all.
    copyFrom(other);
}

Contact& Contact::operator=(const Contact& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void Contact::copyFrom(const Contact& other)
{
    // The source's pinyin is fetched in full before set is entered on this object. It is copied as
    // stored, so pinyin not yet worked out stays unset in the copy and is derived there on first
    // read.
    pinyin_.set(other.pinyin_.get());
    // Fields are copied by hand, and both copy operations depend on this list. A new member must
    // be added here, or a copy constructed from another contact silently gets the default and an
    // assigned one keeps its old value.
    bHasSubData_ = other.bHasSubData_;
    cid_ = other.cid_;
    cParentId_ = other.cParentId_;
    fullname_ = other.fullname_;
    imageUrl_ = other.imageUrl_;
    defaultIcon_ = other.defaultIcon_;
    mobile_ = other.mobile_;
    email_ = other.email_;
    jobTitle_ = other.jobTitle_;
    contactType_ = other.contactType_;
    contactStatus_ = other.contactStatus_;
    specialData_ = other.specialData_;
    sectionNumber_ = other.sectionNumber_;
}

std::shared_ptr<Contact> Contact::createWithCompany(const std::string& organizationId, const std::string& name)
{
    auto contact = std::make_shared<Contact>();
    contact->cid_ = organizationId;
    contact->fullname_ = name;
    contact->defaultIcon_ = "quan.png";
    // With this type displayName shows the fixed company name, while fullname_ keeps the given one
    // and still supplies the pinyin used for sorting.
    contact->contactType_ = kTypeCompany;
    return contact;
}

std::shared_ptr<Contact> Contact::createWithSpecialGroup(std::int32_t group, const std::optional<std::string>& data)
{
    auto contact = std::make_shared<Contact>();
    // isSpecialType compares against the same decimal text, so the id must stay the plain number.
    contact->cid_ = std::to_string(group);
    for (const auto& look : kSpecialGroups) {
        if (look.group == group) {
            contact->fullname_ = look.fullname;
            contact->defaultIcon_ = look.defaultIcon;
        }
    }
    contact->contactType_ = kTypeSpecialGroup;
    contact->specialData_ = data.value_or("");
    // Taken once at creation; the contact does not follow a later change of organisation. Without
    // an organisation the parent is "".
    contact->cParentId_ = currentOrganizationId().value_or("");
    return contact;
}

std::shared_ptr<Contact> Contact::createWithSystem(const std::string& name, const std::string& mobile)
{
    auto contact = std::make_shared<Contact>();
    // The atomic pre-decrement returns the new value, so the first entry gets "-1" and the next
    // "-2", and two threads never draw the same id. The counter restarts with the process, so
    // these ids do not identify an entry across runs.
    contact->cid_ = std::to_string(--systemContactCounter);
    contact->fullname_ = name;
    contact->contactType_ = kTypeSystem;
    contact->mobile_ = mobile;
    // Only dashes go: "12-34 5" becomes "1234 5", with the space kept.
    std::erase(contact->mobile_, '-');
    return contact;
}

std::shared_ptr<Contact> Contact::fromDict(const Json& dict)
{
    if (!dict.is_object())
        return nullptr;
    auto contact = std::make_shared<Contact>();
    contact->cid_ = jsonStringAtPath(dict, "id");
    contact->fullname_ = jsonStringAtPath(dict, "fullname");
    // Kept as read, empty included: the sender decides the pinyin.
    contact->pinyin_.set(&Pinyin::name, jsonStringAtPath(dict, "pinyinName"));
    contact->pinyin_.set(&Pinyin::first, jsonStringAtPath(dict, "firstPinyin"));
    contact->imageUrl_ = jsonStringAtPath(dict, "avatar");
    contact->mobile_ = jsonStringAtPath(dict, "mobile");
    contact->email_ = jsonStringAtPath(dict, "email");
    contact->jobTitle_ = jsonStringAtPath(dict, "jobTitle");
    // A missing or unreadable type gives 404, which is the value toDict leaves out, so an unknown
    // type survives writing and reading.
    contact->contactType_ = codeFrom(dict, "type");
    contact->contactStatus_ = codeFrom(dict, "status");
    // The largest number marks a contact read from a dictionary until setSectionNumber is called;
    // contacts built from directory objects start at 0.
    contact->sectionNumber_ = std::numeric_limits<std::int64_t>::max();
    return contact;
}

Contact::List Contact::fromDicts(const Json& dicts)
{
    List contacts;
    if (!dicts.is_array())
        return contacts;
    for (const auto& dict : dicts)
        if (auto contact = fromDict(dict))
            contacts.push_back(std::move(contact));
    return contacts;
}

std::shared_ptr<Contact> Contact::fromStuff(const Stuff& stuff)
{
    // A null pointer inside the variant gives no contact, which fromStuffs then leaves out.
    if (auto thread = std::get_if<std::shared_ptr<Thread>>(&stuff))
        return *thread ? std::make_shared<Contact>(**thread) : nullptr;
    if (auto dict = std::get_if<Json>(&stuff))
        return fromDict(*dict);
    if (auto user = std::get_if<std::shared_ptr<QPAddressBookUser>>(&stuff))
        return *user ? std::make_shared<Contact>(**user) : nullptr;
    if (auto department = std::get_if<std::shared_ptr<QZDepartment>>(&stuff))
        return *department ? std::make_shared<Contact>(**department) : nullptr;
    // The wrapper always refers to a user, so no null test is needed. The constructor reads the
    // fields during this call and keeps no reference to the user.
    if (auto me = std::get_if<std::reference_wrapper<const QZUser>>(&stuff))
        return std::make_shared<Contact>(me->get());
    // All five alternatives are tested above, so only a variant left valueless by an exception
    // gets here.
    return nullptr;
}

Contact::List Contact::fromStuffs(const std::vector<Stuff>& stuffs)
{
    List contacts;
    for (const auto& stuff : stuffs)
        if (auto contact = fromStuff(stuff))
            contacts.push_back(std::move(contact));
    return contacts;
}

std::shared_ptr<Contact> Contact::fromCacaheDic(const Json& dict)
{
    if (!dict.is_object())
        return nullptr;
    // The Blank constructor is private and out of reach for make_shared, hence the plain new. It
    // gives type 0, which is also kTypeUser, so a dictionary without "contactType" reads as a
    // company user.
    auto contact = std::shared_ptr<Contact>(new Contact(Blank {}));
    // Keys are handled as they come and unknown ones are ignored; no field depends on another, so
    // their order does not matter.
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "contactType") {
            const std::int64_t n = jsonIntegerAtPath(dict, key, 0);
            // A negative type falls back to the blank 0 here, not to 404 as in fromDict.
            contact->contactType_ = n >= 0 ? std::uint64_t(n) : 0;
        } else if (key == "bHasSubData") {
            contact->bHasSubData_ = value.is_boolean() ? value.get<bool>() : jsonIntegerAtPath(dict, key, 0) != 0;
        } else if (key == "cid") {
            contact->cid_ = jsonDescription(value);
        } else if (key == "cParentId") {
            contact->cParentId_ = jsonDescription(value);
        } else if (key == "fullname") {
            contact->fullname_ = jsonDescription(value);
        } else if (key == "pinyinName") {
            contact->pinyin_.set(&Pinyin::name, jsonDescription(value));
        } else if (key == "firstPinyin") {
            contact->pinyin_.set(&Pinyin::first, jsonDescription(value));
        } else if (key == "imageUrl") {
            contact->imageUrl_ = jsonDescription(value);
        } else if (key == "defaultIcon") {
            contact->defaultIcon_ = jsonDescription(value);
        } else if (key == "specialData") {
            contact->specialData_ = jsonDescription(value);
        }
    }
    return contact;
}

// --- Dictionary forms ---

Json Contact::toDict() const
{
    Json dict = Json::object();
    auto text = [&](const char* key, const std::string& value) {
        if (!value.empty())
            dict[key] = value;
    };
    text("id", cid_);
    text("fullname", fullname_);
    // One snapshot serves both pinyin fields. An empty but set pinyin is written as "", unlike the
    // other texts, so the reader gets it back as set and does not work it out anew.
    const auto pinyin = pinyin_.get();
    if (pinyin.name)
        dict["pinyinName"] = *pinyin.name;
    if (pinyin.first)
        dict["firstPinyin"] = *pinyin.first;
    text("avatar", imageUrl_);
    text("mobile", mobile_);
    text("email", email_);
    text("jobTitle", jobTitle_);
    // Written as text and read back by codeFrom: type 1 becomes "1" and then 1 again.
    if (contactType_ != kTypeUnknown)
        dict["type"] = std::to_string(contactType_);
    if (contactStatus_ != kStatusUnknown)
        dict["status"] = std::to_string(contactStatus_);
    return dict;
}

Json Contact::toDicts(const List& contacts)
{
    Json dicts = Json::array();
    for (const auto& contact : contacts)
        if (contact)
            dicts.push_back(contact->toDict());
    return dicts;
}

Json Contact::toCacaheDic() const
{
    // Calling the getters works out missing pinyin and stores it in this contact, so even this
    // const method can fill the cache. Phone, e-mail, job title, status and section number are not
    // part of this form; after fromCacaheDic they are blank or 0.
    return Json {
        { "cid", cid_ },
        { "cParentId", cParentId_ },
        { "fullname", fullname_ },
        { "pinyinName", pinyinName() },
        { "firstPinyin", firstPinyin() },
        { "imageUrl", imageUrl_ },
        { "defaultIcon", defaultIcon_ },
        { "contactType", contactType_ },
        { "specialData", specialData_ },
        { "bHasSubData", bHasSubData_ },
    };
}

// --- Identity ---

bool Contact::operator==(const Contact& other) const
{
    if (this == &other)
        return true;
    if (cid_ != other.cid_)
        return false;
    const auto a = contactType_;
    const auto b = other.contactType_;
    auto isGroupLike = [](std::uint64_t t) { return t == kTypeDepartment || t == kTypeChatGroup; };
    // For the id "7", types 1 and 2 are equal and so are 0 and 404, but 0 and 1 are not. Two empty
    // ids also count as the same id, so validity has to be checked separately.
    return a == b || a == kTypeUnknown || b == kTypeUnknown || (isGroupLike(a) && isGroupLike(b));
}

std::string Contact::description() const
{
    return "id:" + cid_ + "  fullname:" + fullname_ + "  mobile:" + mobile_ + "  avatar:" + imageUrl_;
}

bool Contact::qrb_isValid(const std::shared_ptr<const Contact>& contact)
{
    return contact && !contact->cid_.empty();
}

// --- Derived properties ---

std::string Contact::displayName() const
{
    return contactType_ == kTypeCompany ? kCompanyName : fullname_;
}

std::string Contact::headUrl() const
{
    return imageUrl_.empty() ? std::string() : imageUrl_ + "/small";
}

bool Contact::isSelectable() const
{
    return contactType_ != kTypeSpecialGroup && contactType_ != kTypeSecretary;
}

bool Contact::isSpecialType(std::int32_t group) const
{
    return contactType_ == kTypeSpecialGroup && cid_ == std::to_string(group);
}

bool Contact::isCompany() const
{
    const auto organizationId = currentOrganizationId();
    // Only the id is compared, not the type, so this can differ from a test for kTypeCompany.
    // Without a current organisation the answer is false, even for an empty id.
    return organizationId && cid_ == *organizationId;
}

// --- Lists ---

Json Contact::toIds(const List& contacts)
{
    Json ids = Json::array();
    for (const auto& contact : contacts)
        if (contact)
            ids.push_back(contact->cid_);
    return ids;
}

Json Contact::toIds(const std::vector<ListItem>& items)
{
    Json ids = Json::array();
    for (const auto& item : items) {
        if (auto contact = std::get_if<std::shared_ptr<Contact>>(&item.value)) {
            if (*contact)
                ids.push_back((*contact)->cid_);
        } else if (auto list = std::get_if<std::vector<ListItem>>(&item.value)) {
            // The recursion keeps the shape: A, then a list of B and C, gives ["a", ["b", "c"]].
            // An empty inner list stays as an empty array.
            ids.push_back(toIds(*list));
        }
    }
    return ids;
}

bool Contact::contactsContainsId(const List& contacts, const std::string& id)
{
    if (id.empty())
        return false;
    // The validity check comes first because it also guards the id access against a null entry.
    return std::any_of(contacts.begin(), contacts.end(),
        [&](const auto& contact) { return qrb_isValid(contact) && contact->cid_ == id; });
}

std::vector<std::string> Contact::userNamesForContacts(const List& contacts)
{
    std::vector<std::string> names;
    for (const auto& contact : contacts)
        if (contact)
            names.push_back(contact->displayName());
    return names;
}

Contact::List Contact::sortByName(List contacts)
{
    // Pinyin is read once per contact, not once per comparison. Missing
    // contacts compare with nothing, so they are kept aside and go last.
    std::vector<std::pair<std::string, std::shared_ptr<Contact>>> keyed;
    keyed.reserve(contacts.size());
    std::size_t missing = 0;
    for (auto& contact : contacts) {
        // std::move is only a cast here; the pointer leaves the list when the pair is built, after
        // pinyinName() has returned. The list is a by-value parameter, so the caller's own list
        // keeps its pointers.
        if (contact)
            keyed.emplace_back(contact->pinyinName(), std::move(contact));
        else
            ++missing;
    }
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto& a, const auto& b) { return platform::asciiLessIgnoringCase(a.first, b.first); });
    List sorted;
    sorted.reserve(keyed.size() + missing);
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    // Growing the vector appends null pointers: five entries with two missing give three sorted
    // contacts followed by two nulls.
    sorted.resize(sorted.size() + missing);
    return sorted;
}

std::string Contact::contactsJoinedBy(const List& contacts, const std::string& separator)
{
    std::string joined;
    bool first = true;
    for (const auto& name : userNamesForContacts(contacts)) {
        // A flag is used rather than testing joined for emptiness, so an empty first name still
        // gets its separator: "" and "B" joined by ", " give ", B".
        if (!first)
            joined += separator;
        joined += name;
        first = false;
    }
    return joined;
}

void Contact::splitContacts(const List& contacts,
                            const std::function<void(const List& users, const List& departments, const List& groups)>& block)
{
    List users, departments, groups;
    for (const auto& contact : contacts) {
        if (!contact)
            continue;
        switch (contact->contactType_) {
        case kTypeUser: users.push_back(contact); break;
        case kTypeDepartment:
        case kTypeCompany: departments.push_back(contact); break;
        case kTypeChatGroup: groups.push_back(contact); break;
        default: break;
        }
    }
    // The block runs even when all three lists are empty. It receives references to local lists,
    // so it must copy whatever it wants to keep after returning.
    if (block)
        block(users, departments, groups);
}

Contact::List Contact::filterContacts(const List& contacts, std::uint64_t type)
{
    // The braces make a list holding the one type; parentheses would create that many zeros
    // instead.
    return filterContacts(contacts, std::vector<std::uint64_t> { type });
}

Contact::List Contact::filterContacts(const List& contacts, const std::vector<std::uint64_t>& types)
{
    List filtered;
    // Input order and duplicates are kept, contacts without an id are dropped, and an empty list
    // of types matches nothing.
    for (const auto& contact : contacts)
        if (qrb_isValid(contact) && std::find(types.begin(), types.end(), contact->contactType_) != types.end())
            filtered.push_back(contact);
    return filtered;
}

std::optional<std::vector<std::string>> Contact::qzcr_convertContactsToUserIds(const List& contacts)
{
    std::vector<std::string> ids;
    for (const auto& contact : contacts) {
        // One missing element voids the whole result, whereas toIds skips it. An empty id is
        // merely left out, so the result can be shorter than the input.
        if (!contact)
            return std::nullopt;
        if (!contact->cid_.empty())
            ids.push_back(contact->cid_);
    }
    return ids;
}

// --- Fields ---

std::string Contact::pinyinName() const
{
    // Test and fill happen under one lock, so simultaneous first readers work the pinyin out once,
    // and each gets its own copy. A stored empty text counts as set and is returned as it is.
    return pinyin_.withLock([this](Pinyin& pinyin) {
        if (!pinyin.name)
            pinyin.name = toPinyin(fullname_, "");
        return *pinyin.name;
    });
}

void Contact::setPinyinName(std::optional<std::string> v)
{
    // Passing nothing clears the stored value, and the next read derives it from the full name
    // again.
    pinyin_.set(&Pinyin::name, std::move(v));
}

std::string Contact::firstPinyin() const
{
    // Filled independently of the full pinyin, so one may be stored while the other is still
    // unset.
    return pinyin_.withLock([this](Pinyin& pinyin) {
        if (!pinyin.first)
            pinyin.first = toPinyinFirstChar(fullname_);
        return *pinyin.first;
    });
}

void Contact::setFirstPinyin(std::optional<std::string> v)
{
    pinyin_.set(&Pinyin::first, std::move(v));
}

void Contact::setFullname(std::string v)
{
    // Setting the same name again must not discard pinyin that was supplied from outside.
    if (v == fullname_)
        return;
    fullname_ = std::move(v);
    // This also drops pinyin set explicitly, so when both change, call setFullname before
    // setPinyinName and setFirstPinyin.
    pinyin_.set(Pinyin {});
}
