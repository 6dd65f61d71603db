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
    Fields f;
    f.thumbnail = textOnly(dict, "avatar");
    f.userID = getStringValueForKey(dict, "id", "");
    f.fullName = textOnly(dict, "fullname");
    f.jobTitle = textOnly(dict, "jobTitle");
    f.email = textOnly(dict, "email");
    f.mobile = textOnly(dict, "mobile");
    f.status = textOnly(dict, "status");
    if (f.status.empty())
        f.status = kStatusActivated;
    deleted_.store(f.status == kStatusDeleted, std::memory_order_relaxed);
    RareFields rare;
    rare.name = textOnly(dict, "name");
    rare.phone = textOnly(dict, "phone");
    rare.introduction = textOnly(dict, "introduction");
    rare.sex = valueAsItComes(dict, "sex");
    rare.root = getStringValueForKey(dict, "root", "");
    rare.managerId = valueAsItComes(dict, "managerId");
    rare.qqId = textOnly(dict, "qq");
    rare.birthday = textOnly(dict, "birthday");
    rare.joinAt = textOnly(dict, "joinedAt");
    if (!rare.name.empty() || !rare.phone.empty() || !rare.introduction.empty() || !rare.sex.is_null()
        || !rare.root.empty() || !rare.managerId.is_null() || !rare.qqId.empty() || !rare.birthday.empty()
        || !rare.joinAt.empty())
        f.rare.fields = std::make_unique<RareFields>(std::move(rare));
    for (const auto& role : textList(dict, "roles"))
        f.roles.append(role);
    f.pinyinName = textOnly(dict, "pinyinName");
    f.firstPinyin = textOnly(dict, "firstPinyin");
    f.type = getStringValueForKey(dict, "type", "");
    fields_.set(std::move(f));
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
    const Fields f = fields_.get();
    const RareFields r = f.rare.fields ? *f.rare.fields : RareFields {};
    Json dict = Json::object();
    auto text = [&](const char* key, const std::string& value) {
        if (!value.empty())
            dict[key] = value;
    };
    auto value = [&](const char* key, const Json& v) {
        if (isPresent(v))
            dict[key] = v;
    };
    text("root", r.root);
    text("name", r.name);
    text("jobTitle", f.jobTitle);
    text("email", f.email);
    text("mobile", f.mobile);
    text("phone", r.phone);
    text("introduction", r.introduction);
    text("avatar", avatar);
    text("fullname", f.fullName);
    value("sex", r.sex);
    text("id", f.userID);
    text("pinyinName", f.pinyinName);
    text("firstPinyin", f.firstPinyin);
    value("managerId", r.managerId);
    text("status", f.status);
    text("qq", r.qqId);
    text("birthday", r.birthday);
    text("joinedAt", r.joinAt);
    text("type", f.type);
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
    return fields_.withLock(
        [role](const Fields& f) { return f.roles.contains(role); });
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
    fields_.withLock([admin](Fields& f) {
        PackedIds roles;
        for (const auto& role : rolesWithAdmin(f.roles.toVector(), admin))
            roles.append(role);
        f.roles = std::move(roles);
    });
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
    return fields_.get(&Fields::thumbnail);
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

QPAddressBookUser::RareHolder::~RareHolder() = default;

void QPAddressBookUser::setRoles(const std::vector<std::string>& v)
{
    PackedIds roles;
    for (const auto& role : v)
        roles.append(role);
    fields_.set(&Fields::roles, std::move(roles));
}

Json QPAddressBookUser::sex() const { return rare(&RareFields::sex); }

void QPAddressBookUser::setSex(Json v) { setRare(&RareFields::sex, std::move(v)); }

Json QPAddressBookUser::managerId() const { return rare(&RareFields::managerId); }

void QPAddressBookUser::setManagerId(Json v) { setRare(&RareFields::managerId, std::move(v)); }
