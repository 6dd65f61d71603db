/*
 * Reads a member's record from a server item, answers questions about his account and sends the
 * administrator's changes. Two small readers, one for a JSON tree and one for a flat item, offer
 * the same calls, so a single fill() builds the record from either form. It assembles the fields
 * aside and puts them behind the lock in one step. The two requests alter the record only once the
 * server has answered with data, and they run the completion in either case.
 */
#include "contacts/QPAddressBookUser.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "SDK/NetClient/FlatJsonObject.h"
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

// The two forms an item is read from, and the members read of them.
namespace addressbookitem {

// The members fill() reads, each with its place among a flat item's
// members (FlatSource), so that a flat item is walked once, not once per
// member read.
struct Key {
    const char* name;
    int slot;
    // Worked out at compile time, so that FlatSource can compare lengths before it compares bytes.
    std::size_t size = std::char_traits<char>::length(name);
};
constexpr Key kAvatar { "avatar", 0 };
constexpr Key kId { "id", 1 };
constexpr Key kFullname { "fullname", 2 };
constexpr Key kJobTitle { "jobTitle", 3 };
constexpr Key kEmail { "email", 4 };
constexpr Key kMobile { "mobile", 5 };
constexpr Key kStatus { "status", 6 };
constexpr Key kName { "name", 7 };
constexpr Key kPhone { "phone", 8 };
constexpr Key kIntroduction { "introduction", 9 };
constexpr Key kSex { "sex", 10 };
constexpr Key kRoot { "root", 11 };
constexpr Key kManagerId { "managerId", 12 };
constexpr Key kQq { "qq", 13 };
constexpr Key kBirthday { "birthday", 14 };
constexpr Key kJoinedAt { "joinedAt", 15 };
constexpr Key kRoles { "roles", 16 };
constexpr Key kPinyinName { "pinyinName", 17 };
constexpr Key kFirstPinyin { "firstPinyin", 18 };
constexpr Key kType { "type", 19 };
// FlatSource matches member names against this list only, so a key left out would read as absent
// from flat items. Slots must be unique and below kKeyCount: with 20 keys they run from 0 to 19.
constexpr Key kKeys[] = { kAvatar, kId, kFullname, kJobTitle, kEmail, kMobile, kStatus, kName, kPhone,
    kIntroduction, kSex, kRoot, kManagerId, kQq, kBirthday, kJoinedAt, kRoles, kPinyinName, kFirstPinyin, kType };
constexpr std::size_t kKeyCount = std::size(kKeys);

// The item as the server's tree.
struct TreeSource {
    // Borrowed, not copied: the tree has to live as long as the reader, which here is one call of
    // fill().
    const Json& dict;

    // Texts only: another kind of value reads as empty.
    std::string text(Key key) const
    {
        auto it = dict.find(key.name);
        return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    // Any value in its printed form.
    std::string printed(Key key) const { return getStringValueForKey(dict, key.name, ""); }
    Json value(Key key) const
    {
        // A missing member gives a null Json, which fill() takes as not filled in.
        auto it = dict.find(key.name);
        return it != dict.end() ? *it : Json();
    }
    // The texts of an array.
    template <class F>
    void eachOf(Key key, F&& take) const
    {
        auto it = dict.find(key.name);
        if (it == dict.end() || !it->is_array())
            return;
        for (const auto& element : *it)
            if (element.is_string())
                take(element.get_ref<const std::string&>());
    }
};

// The item in the flat form; fromFlatItem() has refused arrays where a
// printed form is asked.
class FlatSource {
public:
    explicit FlatSource(const FlatJsonObject& item)
        : item_(item)
    {
        // Keys are unique in a flat item: each member fills at most one slot.
        item.forEach([&](std::string_view name, const FlatJsonObject::Value& value) {
            for (const Key& key : kKeys)
                if (name.size() == key.size && name == std::string_view(key.name, key.size)) {
                    // Points into the item, so the item must outlive this reader and stay
                    // unchanged meanwhile.
                    slots_[static_cast<std::size_t>(key.slot)] = &value;
                    // Leaves only the visitor; the walk goes on with the item's next member.
                    return;
                }
        });
    }

    // A view into the item: the record copies what it keeps.
    std::string_view text(Key key) const
    {
        // An array reads as empty here, just as a value that is no text does in TreeSource.
        const auto* found = slot(key);
        return found && !found->isArray ? found->text : std::string_view();
    }
    // A flat value that is no array is already a text, so its printed form is the text itself.
    std::string_view printed(Key key) const { return text(key); }
    Json value(Key key) const
    {
        // Rebuilds the Json the tree would have held: null for a missing member, a text, or an
        // array of texts.
        const auto* found = slot(key);
        if (!found)
            return Json();
        if (!found->isArray)
            return Json(std::string(found->text));
        Json array = Json::array();
        for (std::size_t i = 0; i < found->count; ++i)
            array.push_back(std::string(item_.element(*found, i)));
        return array;
    }
    template <class F>
    void eachOf(Key key, F&& take) const
    {
        const auto* found = slot(key);
        if (found && found->isArray)
            for (std::size_t i = 0; i < found->count; ++i)
                take(item_.element(*found, i));
    }

    bool isArray(Key key) const { return slot(key) && slot(key)->isArray; }

private:
    const FlatJsonObject::Value* slot(Key key) const { return slots_[static_cast<std::size_t>(key.slot)]; }

    const FlatJsonObject& item_;
    std::array<const FlatJsonObject::Value*, kKeyCount> slots_ {};
};

} // namespace addressbookitem

// Stricter than the test in fill(), which looks only for null: a "sex" of "" is kept in the
// record, but proxyForJson() does not write it.
bool isPresent(const Json& value)
{
    return !value.is_null() && !isAbsent(value) && !(value.is_string() && value.get_ref<const std::string&>().empty());
}

} // namespace

QPAddressBookUser::QPAddressBookUser() = default;

QPAddressBookUser::QPAddressBookUser(const Json& dict)
{
    // Anything but an object leaves the record as the empty user, with the status "1" that Fields
    // sets.
    if (dict.is_object())
        fill(addressbookitem::TreeSource { dict });
}

std::shared_ptr<QPAddressBookUser> QPAddressBookUser::fromFlatItem(const FlatJsonObject& item)
{
    using namespace addressbookitem;
    const FlatSource source(item);
    // These are the keys fill() reads with printed(). Another printed() call there needs its key
    // in this list too, or an array would silently read as empty.
    for (Key key : { kId, kRoot, kType })
        if (source.isArray(key))
            return nullptr;
    auto user = std::make_shared<QPAddressBookUser>();
    user->fill(source);
    return user;
}

// Runs only on a record that is still being built, from the constructor or fromFlatItem(), before
// anybody else can hold it.
template <class Source>
void QPAddressBookUser::fill(const Source& source)
{
    using namespace addressbookitem;
    Fields f;
    // Held here while the texts are packed: the tree's reader gives texts
    // of its own, the flat reader views into the item.
    const auto thumbnail = source.text(kAvatar);
    const auto userID = source.printed(kId);
    const auto fullName = source.text(kFullname);
    const auto jobTitle = source.text(kJobTitle);
    const auto email = source.text(kEmail);
    const auto mobile = source.text(kMobile);
    const auto statusText = source.text(kStatus);
    // A missing, empty or non-text status becomes "1". The view points into statusText or the
    // constant, and both outlive the packing below.
    const std::string_view status = statusText.empty() ? std::string_view(kStatusActivated) : std::string_view(statusText);
    const auto pinyinName = source.text(kPinyinName);
    const auto firstPinyin = source.text(kFirstPinyin);
    const auto type = source.printed(kType);
    // The position is all that ties a value to its field, so the order must be that of enum Text.
    // For the avatar "a.png", id "42" and name "Ann" the stored ends begin 5, 7, 10, and the id is
    // read back as the two bytes from 5 up to 7.
    f.texts.assign({ thumbnail, userID, fullName, jobTitle, email, mobile, status, pinyinName, firstPinyin, type });
    // Stored without raising visibilityChanges_, since no list can have included a record that is
    // not yet handed out.
    deleted_.store(status == kStatusDeleted, std::memory_order_relaxed);
    RareFields rare;
    rare.name = source.text(kName);
    rare.phone = source.text(kPhone);
    rare.introduction = source.text(kIntroduction);
    rare.sex = source.value(kSex);
    rare.root = source.printed(kRoot);
    rare.managerId = source.value(kManagerId);
    rare.qqId = source.text(kQq);
    rare.birthday = source.text(kBirthday);
    rare.joinAt = source.text(kJoinedAt);
    // The rare part is allocated only if one of its fields holds something; without it the getters
    // answer empty values. A new rare field must join this condition, or a record with nothing
    // else in that part would lose it.
    if (!rare.name.empty() || !rare.phone.empty() || !rare.introduction.empty() || !rare.sex.is_null()
        || !rare.root.empty() || !rare.managerId.is_null() || !rare.qqId.empty() || !rare.birthday.empty()
        || !rare.joinAt.empty())
        f.rare.fields = std::make_unique<RareFields>(std::move(rare));
    // Keeps the order and any duplicates of the server's list.
    source.eachOf(kRoles, [&](std::string_view role) { f.roles.append(role); });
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
    // The cast gives null for a null object as well as for another kind of model, so both count as
    // invalid.
    auto user = dynamic_cast<const QPAddressBookUser*>(object.get());
    return user && !user->userID().empty();
}

Json QPAddressBookUser::proxyForJson() const
{
    // Asked apart from the snapshot below, because for the signed-in user the avatar comes from
    // his session and not from this record.
    const std::string avatar = thumbnail();
    // One copy under one lock, rare part included, so the other members written all belong to the
    // same moment. The views taken from it stay valid until the function returns.
    const Fields f = fields_.get();
    const RareFields r = f.rare.fields ? *f.rare.fields : RareFields {};
    Json dict = Json::object();
    auto text = [&](const char* key, std::string_view value) {
        if (!value.empty())
            dict[key] = std::string(value);
    };
    auto value = [&](const char* key, const Json& v) {
        if (isPresent(v))
            dict[key] = v;
    };
    text("root", r.root);
    text("name", r.name);
    text("jobTitle", f.texts.get(kTextJobTitle));
    text("email", f.texts.get(kTextEmail));
    text("mobile", f.texts.get(kTextMobile));
    text("phone", r.phone);
    text("introduction", r.introduction);
    text("avatar", avatar);
    text("fullname", f.texts.get(kTextFullName));
    value("sex", r.sex);
    text("id", f.texts.get(kTextUserID));
    text("pinyinName", f.texts.get(kTextPinyinName));
    text("firstPinyin", f.texts.get(kTextFirstPinyin));
    value("managerId", r.managerId);
    text("status", f.texts.get(kTextStatus));
    text("qq", r.qqId);
    text("birthday", r.birthday);
    text("joinedAt", r.joinAt);
    text("type", f.texts.get(kTextType));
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
    // Searches the packed list in place, without building a vector. Whole roles are compared, so
    // "1" does not match "14".
    return fields_.withLock(
        [role](const Fields& f) { return f.roles.contains(role); });
}

bool QPAddressBookUser::isAdmin() const { return hasRole(kRoleAdmin); }

bool QPAddressBookUser::isAnnounceAdmin() const { return hasRole(kRoleAnnounceAdmin); }

bool QPAddressBookUser::isNormal() const
{
    // A member without roles is neither normal nor an administrator. Roles of just "4" count as
    // normal, "1" and "4" together do not.
    return !roles().empty() && !isAdmin();
}

bool QPAddressBookUser::isSecretary() const
{
    return type() == kSecretaryType || fullName() == kSecretaryName;
}

namespace {

// Works on its own copy of the list. Adding to "4" gives "4", "1"; removing from "1", "4", "1"
// leaves "4"; a list that already has the role is not given it twice.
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
    // Reading, changing and storing happen under one hold of the lock, so a role change from
    // another thread cannot slip in between and be lost.
    fields_.withLock([admin](Fields& f) {
        PackedIds roles;
        for (const auto& role : rolesWithAdmin(f.roles.toVector(), admin))
            roles.append(role);
        f.roles = std::move(roles);
    });
}

std::string QPAddressBookUser::getStatusImagePath() const
{
    // The first match wins: an administrator with status "0" gets the badge for a not activated
    // account.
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
    // For his own record setThumbnail() changes the stored text but not this answer.
    if (isCurrentUser())
        return QZUser::currentUser().thumbnail();
    return text(kTextThumbnail);
}

void QPAddressBookUser::makeChangeAdminRoleRequest(std::function<void()> completion)
{
    // Decided once and carried to the answer: asking isAdmin() again there could turn the role the
    // wrong way if the record had changed meanwhile.
    const bool makeAdmin = !isAdmin();
    Json roles = Json::array();
    // The request carries the full list of roles, not just the difference. The local list hides
    // the getter's name, hence this->.
    for (auto& role : rolesWithAdmin(this->roles(), makeAdmin))
        roles.push_back(std::move(role));
    // The record is held until the answer so the change lands on it even
    // when the screen that asked is gone.
    auto self = weak_from_this().lock();
    apiRequest("contacts/" + encodeAsURIComponent(userID()), ApiRequestMethod::PUT, Json { { "roles", roles } },
        [self, makeAdmin, completion = std::move(completion)](const Json& data, const std::optional<std::string>&,
                                                               const std::optional<std::string>&) {
            // Absent data means the request failed and leaves the record alone. self is null when
            // no shared_ptr owns the record; then only the completion runs.
            if (!isAbsent(data) && self)
                self->SetAsAdmin(makeAdmin);
            if (completion)
                completion();
        });
}

void QPAddressBookUser::deleteAccount(std::function<void(bool deleted)> completion)
{
    // The account goes as a list of one: for id "42" the body is {"data": [{"id": "42", "status":
    // "3"}]}.
    Json body { { "data", Json::array({ Json { { "id", userID() }, { "status", kStatusDeleted } } }) } };
    auto self = weak_from_this().lock();
    apiRequest("contacts/status", ApiRequestMethod::POST, body,
        [self, completion = std::move(completion)](const Json& data, const std::optional<std::string>&,
                                                   const std::optional<std::string>&) {
            const bool deleted = !isAbsent(data);
            // setStatus() also turns the deleted flag and raises visibilityChanges(), which tells
            // lists built earlier that they are out of date.
            if (deleted && self)
                self->setStatus(kStatusDeleted);
            if (completion)
                completion(deleted);
        });
}

QPAddressBookUser::RareHolder::~RareHolder() = default;

void QPAddressBookUser::setRoles(const std::vector<std::string>& v)
{
    // Packed before the lock is taken, so readers wait only for the finished list to be stored.
    PackedIds roles;
    for (const auto& role : v)
        roles.append(role);
    fields_.set(&Fields::roles, std::move(roles));
}

Json QPAddressBookUser::sex() const { return rare(&RareFields::sex); }

// The first rare field set on a record allocates its rare part, even when the value is null.
void QPAddressBookUser::setSex(Json v) { setRare(&RareFields::sex, std::move(v)); }

Json QPAddressBookUser::managerId() const { return rare(&RareFields::managerId); }

void QPAddressBookUser::setManagerId(Json v) { setRare(&RareFields::managerId, std::move(v)); }
