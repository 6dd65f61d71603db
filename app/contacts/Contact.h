#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Guarded.h"

using Json = nlohmann::json;

class QPAddressBookUser;
class QZDepartment;
class QZUser;
class Thread;

// The unified contact: the one selectable entry every part of the app passes
// around — whatever a user picks in a contact book, whatever a post, task or
// chat names as scope, mention or creator, every row of a contact list. One
// type covers company users, departments, chat groups, the whole company,
// the contact books' navigation entries and phone-book entries; contactType()
// tells them apart. A contact carries display data and an id; the directory
// object behind it is looked up by the id when needed.
//
// A plain value: built on one thread, then read, or built and changed on the
// main thread. Only the pinyin that is worked out on first read is guarded,
// since several readers may ask for it at once.
class Contact {
public:
    // contactType().
    enum : std::uint64_t {
        kTypeUser = 0,
        kTypeDepartment = 1,
        kTypeChatGroup = 2,
        kTypeCompany = 3,
        kTypeSpecialGroup = 4,
        kTypeSystem = 5,       // an entry of the device's phone book
        kTypeUnknown = 404,    // the default; also the signed-in user
        kTypeSecretary = 405,  // the system assistant
    };
    // Numbers of the special groups (the id of a special-group contact).
    enum ContactSpecialGroup : std::int32_t {
        kGroupDepartment = 0,           // the department tree
        kGroupThread = 1,               // my chat groups
        kGroupSystem = 2,               // the device's phone book
        kGroupThreadMember = 4,         // members of one group or department; the data is its id
        kGroupMyDepartmentAndMember = 6,
        kGroupDepartmentPath = 7,       // the breadcrumb row of a department's listing
        kGroupAllDepartments = 8,       // the department picker's root
    };
    // contactStatus(): 0 not activated, 1 activated, 2 blocked, 3 deleted.
    static constexpr std::uint64_t kStatusUnknown = 404;
    static constexpr const char* kDefaultIcon = "man100.png";
    static constexpr const char* kCompanyName = "全公司";

    // Anything a contact can be made of.
    using Stuff = std::variant<std::shared_ptr<Thread>, Json, std::shared_ptr<QPAddressBookUser>,
                               std::shared_ptr<QZDepartment>, std::reference_wrapper<const QZUser>>;
    // An element of a list that may nest lists (toIds).
    struct ListItem {
        ListItem(std::shared_ptr<Contact> contact) : value(std::move(contact)) { }
        ListItem(std::vector<ListItem> list) : value(std::move(list)) { }
        std::variant<std::shared_ptr<Contact>, std::vector<ListItem>> value;
    };
    using List = std::vector<std::shared_ptr<Contact>>;

    // --- Creation ---
    // Defaults: icon "man100.png", type and status 404.
    Contact() = default;
    // A company user; the system assistant gets type 405. Takes the user's
    // stored pinyin, not his e-mail or status.
    explicit Contact(const QPAddressBookUser& user);
    explicit Contact(const QZDepartment& department);
    // A chat group, or a department's chat.
    explicit Contact(const Thread& thread);
    // The signed-in user: type 404, status from his status text.
    explicit Contact(const QZUser& user);
    Contact(const Contact& other);
    Contact& operator=(const Contact& other);

    static std::shared_ptr<Contact> createWithCompany(const std::string& organizationId, const std::string& name);
    // Parent: the signed-in user's organisation.
    static std::shared_ptr<Contact> createWithSpecialGroup(std::int32_t group, const std::optional<std::string>& data);
    // A phone-book entry. Ids count down from -1 for the process, so they
    // never meet a server id; dashes are dropped from the number.
    static std::shared_ptr<Contact> createWithSystem(const std::string& name, const std::string& mobile);
    // The contact dictionary (toDict); nothing for anything but a dictionary.
    static std::shared_ptr<Contact> fromDict(const Json& dict);
    // fromDict of each dictionary; an empty list for anything but a list.
    static List fromDicts(const Json& dicts);
    static std::shared_ptr<Contact> fromStuff(const Stuff& stuff);
    // Things that give no contact are left out.
    static List fromStuffs(const std::vector<Stuff>& stuffs);
    // The screens' cache dictionary (toCacaheDic); nothing for anything but
    // a dictionary. Fields absent from it stay blank: type and status 0, no
    // default icon.
    static std::shared_ptr<Contact> fromCacaheDic(const Json& dict);

    // --- Dictionary forms ---
    // Texts that are set; "type" and "status" as decimal texts unless 404;
    // the pinyin only as stored, never worked out for writing.
    Json toDict() const;
    static Json toDicts(const List& contacts);
    Json toCacaheDic() const;

    // --- Identity ---
    // Same id and compatible types: equal, either 404, or department and
    // chat group (a department and its department chat are one entry).
    bool operator==(const Contact& other) const;
    // The id alone, so that contacts equal by the rule above hash alike.
    std::size_t hash() const { return std::hash<std::string>()(cid_); }
    // "id:…  fullname:…  mobile:…  avatar:…".
    std::string description() const;
    // A contact with a non-empty id.
    static bool qrb_isValid(const std::shared_ptr<const Contact>& contact);

    // --- Derived properties ---
    // "全公司" for the whole company, else the full name.
    std::string displayName() const;
    // The avatar's small variant; "" without avatar.
    std::string headUrl() const;
    // Everything but special groups and the system assistant.
    bool isSelectable() const;
    bool isType(std::int32_t type) const { return contactType_ == std::uint64_t(std::int64_t(type)); }
    bool isSpecialType(std::int32_t group) const;
    bool isDepartmentGroup() const { return isSpecialType(kGroupDepartment); }
    bool isThreadGroup() const { return isSpecialType(kGroupThread); }
    bool isSystemGroup() const { return isSpecialType(kGroupSystem); }
    bool isThreadMemberGroup() const { return isSpecialType(kGroupThreadMember); }
    bool isMyDepartmentAndMemberGroup() const { return isSpecialType(kGroupMyDepartmentAndMember); }
    // The id is the signed-in user's organisation.
    bool isCompany() const;

    // --- Lists ---
    // The ids in order ("" for a contact without one); a nested list gives a
    // nested list of ids; missing contacts are left out.
    static Json toIds(const List& contacts);
    static Json toIds(const std::vector<ListItem>& items);
    // A valid contact of the list has exactly this (non-empty) id.
    static bool contactsContainsId(const List& contacts, const std::string& id);
    static std::vector<std::string> userNamesForContacts(const List& contacts);
    // By pinyin name ignoring case; equal names keep their order, missing
    // contacts go last.
    static List sortByName(List contacts);
    static std::string contactsJoinedBy(const List& contacts, const std::string& separator);
    // Calls the block once, at once, with the users (type 0), the
    // departments (1, and the whole company 3) and the chat groups (2), each
    // in input order; other types are dropped.
    static void splitContacts(const List& contacts,
                              const std::function<void(const List& users, const List& departments, const List& groups)>& block);
    static List filterContacts(const List& contacts, std::uint64_t type);
    static List filterContacts(const List& contacts, const std::vector<std::uint64_t>& types);
    // The non-empty ids in order; nothing when an element is missing.
    static std::optional<std::vector<std::string>> qzcr_convertContactsToUserIds(const List& contacts);

    // --- Fields ---
    // Worked out from the full name on first read unless set.
    std::string pinyinName() const;
    void setPinyinName(std::optional<std::string> v);
    std::string firstPinyin() const;
    void setFirstPinyin(std::optional<std::string> v);
    // Has children to open (a department or group in a listing).
    bool bHasSubData() const { return bHasSubData_; }
    void setBHasSubData(bool v) { bHasSubData_ = v; }
    const std::string& cid() const { return cid_; }
    void setCid(std::string v) { cid_ = std::move(v); }
    const std::string& cParentId() const { return cParentId_; }
    void setCParentId(std::string v) { cParentId_ = std::move(v); }
    const std::string& fullname() const { return fullname_; }
    // A different name drops the pinyin, so it follows the new name.
    void setFullname(std::string v);
    const std::string& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::string v) { imageUrl_ = std::move(v); }
    const std::string& defaultIcon() const { return defaultIcon_; }
    void setDefaultIcon(std::string v) { defaultIcon_ = std::move(v); }
    const std::string& mobile() const { return mobile_; }
    void setMobile(std::string v) { mobile_ = std::move(v); }
    const std::string& email() const { return email_; }
    void setEmail(std::string v) { email_ = std::move(v); }
    const std::string& jobTitle() const { return jobTitle_; }
    void setJobTitle(std::string v) { jobTitle_ = std::move(v); }
    std::uint64_t contactType() const { return contactType_; }
    void setContactType(std::uint64_t v) { contactType_ = v; }
    std::uint64_t contactStatus() const { return contactStatus_; }
    void setContactStatus(std::uint64_t v) { contactStatus_ = v; }
    const std::string& specialData() const { return specialData_; }
    void setSpecialData(std::string v) { specialData_ = std::move(v); }
    // The alphabetical section of the last sectioning.
    std::int64_t sectionNumber() const { return sectionNumber_; }
    void setSectionNumber(std::int64_t v) { sectionNumber_ = v; }

private:
    struct Blank { };
    explicit Contact(Blank);
    void copyFrom(const Contact& other);

    // Filled on first read, from whichever thread reads first.
    struct Pinyin {
        std::optional<std::string> name;
        std::optional<std::string> first;
    };
    mutable platform::Guarded<Pinyin> pinyin_;
    bool bHasSubData_ = false;
    std::string cid_;
    std::string cParentId_;
    std::string fullname_;
    std::string imageUrl_;
    std::string defaultIcon_ = kDefaultIcon;
    std::string mobile_;
    std::string email_;
    std::string jobTitle_;
    std::uint64_t contactType_ = kTypeUnknown;
    std::uint64_t contactStatus_ = kStatusUnknown;
    std::string specialData_;
    std::int64_t sectionNumber_ = 0;
};

template <>
struct std::hash<Contact> {
    std::size_t operator()(const Contact& contact) const { return contact.hash(); }
};
