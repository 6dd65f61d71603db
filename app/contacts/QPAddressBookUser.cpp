#include "contacts/QPAddressBookUser.h"

#include <algorithm>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "SDK/categories/StringBase64.h"
#include "contacts/ContactLookup.h"

namespace {

// The system assistant's account predates its item type and is still known
// by this name in older organisations.
constexpr const char* kSecretaryName = "Vessa";
constexpr const char* kSecretaryType = "5";

std::string textOnly(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json valueAsItComes(const Json& dict, const char* key)
{
    auto it = dict.find(key);
    return it != dict.end() ? *it : Json();
}

std::vector<std::string> textList(const Json& dict, const char* key)
{
    std::vector<std::string> list;
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_array())
        return list;
    for (const auto& element : *it)
        if (element.is_string())
            list.push_back(element.get<std::string>());
    return list;
}

bool isPresent(const Json& value)
{
    return !value.is_null() && !isAbsent(value) && !(value.is_string() && value.get_ref<const std::string&>().empty());
}

} // namespace

QPAddressBookUser::QPAddressBookUser() = default;

QPAddressBookUser::QPAddressBookUser(const Json& dict)
{
    if (!dict.is_object())
        return;
    thumbnail_ = textOnly(dict, "avatar");
    userID_ = getStringValueForKey(dict, "id", "");
    fullName_ = textOnly(dict, "fullname");
    name_ = textOnly(dict, "name");
    jobTitle_ = textOnly(dict, "jobTitle");
    email_ = textOnly(dict, "email");
    mobile_ = textOnly(dict, "mobile");
    phone_ = textOnly(dict, "phone");
    status_ = textOnly(dict, "status");
    if (status_.empty())
        status_ = kStatusActivated;
    introduction_ = textOnly(dict, "introduction");
    sex_ = valueAsItComes(dict, "sex");
    root_ = getStringValueForKey(dict, "root", "");
    managerId_ = valueAsItComes(dict, "managerId");
    qqId_ = textOnly(dict, "qq");
    birthday_ = textOnly(dict, "birthday");
    joinAt_ = textOnly(dict, "joinedAt");
    roles_ = textList(dict, "roles");
    pinyinName_ = textOnly(dict, "pinyinName");
    firstPinyin_ = textOnly(dict, "firstPinyin");
    type_ = getStringValueForKey(dict, "type", "");
}

std::shared_ptr<QPAddressBookUser> QPAddressBookUser::getUserWithId(const std::string& userId)
{
    if (auto user = ContactLookup::getUserWithId(userId))
        return user;
    // A fresh one each time: a caller that changes what it got must not
    // change what everybody else gets for unknown ids.
    return std::make_shared<QPAddressBookUser>();
}

bool QPAddressBookUser::qrb_isValid(const std::shared_ptr<const QZModel>& object)
{
    auto user = dynamic_cast<const QPAddressBookUser*>(object.get());
    return user && !user->userID().empty();
}

Json QPAddressBookUser::proxyForJson() const
{
    const std::string avatar = thumbnail();
    std::lock_guard guard(lock_);
    Json dict = Json::object();
    auto text = [&](const char* key, const std::string& value) {
        if (!value.empty())
            dict[key] = value;
    };
    auto value = [&](const char* key, const Json& v) {
        if (isPresent(v))
            dict[key] = v;
    };
    text("root", root_);
    text("name", name_);
    text("jobTitle", jobTitle_);
    text("email", email_);
    text("mobile", mobile_);
    text("phone", phone_);
    text("introduction", introduction_);
    text("avatar", avatar);
    text("fullname", fullName_);
    value("sex", sex_);
    text("id", userID_);
    text("pinyinName", pinyinName_);
    text("firstPinyin", firstPinyin_);
    value("managerId", managerId_);
    text("status", status_);
    text("qq", qqId_);
    text("birthday", birthday_);
    text("joinedAt", joinAt_);
    text("type", type_);
    return dict;
}

bool QPAddressBookUser::isCurrentUser() const
{
    // The signed-in user's check counts an empty id as his; a record without
    // an id (the empty user of an unknown id) is nobody's.
    const std::string id = userID();
    return !id.empty() && QZUser::isCurrentUser(id);
}

bool QPAddressBookUser::hasRole(const char* role) const
{
    std::lock_guard guard(lock_);
    return std::find(roles_.begin(), roles_.end(), role) != roles_.end();
}

bool QPAddressBookUser::isAdmin() const { return hasRole(kRoleAdmin); }

bool QPAddressBookUser::isAnnounceAdmin() const { return hasRole(kRoleAnnounceAdmin); }

bool QPAddressBookUser::isNormal() const
{
    return !roles().empty() && !isAdmin();
}

bool QPAddressBookUser::isSecretary() const
{
    return type() == kSecretaryType || fullName() == kSecretaryName;
}

namespace {

std::vector<std::string> rolesWithAdmin(std::vector<std::string> roles, bool admin)
{
    const bool present = std::find(roles.begin(), roles.end(), QPAddressBookUser::kRoleAdmin) != roles.end();
    if (admin && !present)
        roles.push_back(QPAddressBookUser::kRoleAdmin);
    if (!admin)
        std::erase(roles, QPAddressBookUser::kRoleAdmin);
    return roles;
}

} // namespace

void QPAddressBookUser::SetAsAdmin(bool admin)
{
    std::lock_guard guard(lock_);
    roles_ = rolesWithAdmin(std::move(roles_), admin);
}

std::string QPAddressBookUser::getStatusImagePath() const
{
    if (isRoot())
        return "contact_status_root";
    if (isUnActivated())
        return "contact_status_unactivated";
    if (isBlocked())
        return "contact_status_block";
    if (isAdmin())
        return "contact_status_admin";
    return "";
}

std::string QPAddressBookUser::thumbnail() const
{
    if (isCurrentUser())
        return QZUser::currentUser().thumbnail();
    return read(thumbnail_);
}

void QPAddressBookUser::makeChangeAdminRoleRequest(std::function<void()> completion)
{
    const bool makeAdmin = !isAdmin();
    Json roles = Json::array();
    for (auto& role : rolesWithAdmin(this->roles(), makeAdmin))
        roles.push_back(std::move(role));
    // The record is held until the answer so the change lands on it even
    // when the screen that asked is gone.
    auto self = weak_from_this().lock();
    apiRequest("contacts/" + encodeAsURIComponent(userID()), ApiRequestMethod::PUT, Json { { "roles", roles } },
        [self, makeAdmin, completion = std::move(completion)](const Json& data, const std::optional<std::string>&,
                                                               const std::optional<std::string>&) {
            if (!isAbsent(data) && self)
                self->SetAsAdmin(makeAdmin);
            if (completion)
                completion();
        });
}

void QPAddressBookUser::deleteAccount(std::function<void(bool deleted)> completion)
{
    Json body { { "data", Json::array({ Json { { "id", userID() }, { "status", kStatusDeleted } } }) } };
    auto self = weak_from_this().lock();
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [self, completion = std::move(completion)](const Json& data, const std::optional<std::string>&,
                                                   const std::optional<std::string>&) {
            const bool deleted = !isAbsent(data);
            if (deleted && self)
                self->setStatus(kStatusDeleted);
            if (completion)
                completion(deleted);
        });
}

Json QPAddressBookUser::sex() const { return read(sex_); }

void QPAddressBookUser::setSex(Json v) { write(sex_, std::move(v)); }

Json QPAddressBookUser::managerId() const { return read(managerId_); }

void QPAddressBookUser::setManagerId(Json v) { write(managerId_, std::move(v)); }
