#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"
#include "SDK/utils/GuardedFields.h"

// One member of the organisation as the directory holds him: contact data,
// account status and roles, read from the address-book item the server sends.
//
// Account status travels as a text: "0" not activated (invited, never signed
// in), "1" activated, "2" blocked, "3" deleted. Roles are texts: "1"
// administrator, "4" announcement administrator; "root" "1" marks the
// organisation's super administrator. A deleted user stays in the directory
// so old names still resolve; lists leave him out (isUserVisible).
//
// The directory builds and replaces records on background threads while
// screens read them on the main thread, so every field is read and written
// as a whole under the record's own lock.
class QPAddressBookUser : public QZModel, public GuardedFields, public std::enable_shared_from_this<QPAddressBookUser> {
public:
    // The empty user: every text empty, status "1" (activated).
    QPAddressBookUser();
    // Texts are taken only when they are texts; "id", "root" and "type" also
    // take other values in their printed form. No status (or an empty one)
    // reads as "1".
    explicit QPAddressBookUser(const Json& dict);
    QPAddressBookUser(const QPAddressBookUser&) = delete;
    QPAddressBookUser& operator=(const QPAddressBookUser&) = delete;

    // The directory's user of the id; an empty user (never nothing) for an
    // unknown id or while no directory is open.
    static std::shared_ptr<QPAddressBookUser> getUserWithId(const std::string& userId);
    // A user with a non-empty id.
    static bool qrb_isValid(const std::shared_ptr<const QZModel>& object);

    // The dictionary the JSON writer emits: only the fields that are not
    // empty, "avatar" from thumbnail(); the roles are not written.
    Json proxyForJson() const;

    // --- Account ---
    bool isCurrentUser() const;
    bool isUnActivated() const { return status() == kStatusUnActivated; }
    bool isActivated() const { return status() == kStatusActivated; }
    bool isBlocked() const { return status() == kStatusBlocked; }
    bool isDeleted() const { return status() == kStatusDeleted; }
    // The one visibility rule of the directory: everybody but the deleted.
    bool isUserVisible() const { return !isDeleted(); }
    bool isAdmin() const;
    bool isAnnounceAdmin() const;
    // Has roles, none of them the administrator's.
    bool isNormal() const;
    bool isRoot() const { return root() == "1"; }
    // The system assistant: type "5", or the assistant's fixed name.
    bool isSecretary() const;
    // Adds the administrator role (once) or removes every copy of it.
    void SetAsAdmin(bool admin);

    // Name of the status badge image, "" for none. The super administrator
    // outranks every other badge, a blocked or not activated account outranks
    // the administrator's.
    std::string getStatusImagePath() const;
    std::string getCellStatusImagePath() const { return getStatusImagePath(); }

    // --- Administrator requests (main thread) ---
    // Toggles the administrator role on the server (PUT "contacts/<id>"); on
    // success the record follows. The completion runs once either way.
    void makeChangeAdminRoleRequest(std::function<void()> completion);
    // Marks the account deleted on the server (POST "contacts/status"); on
    // success the record's status becomes "3". The completion gets whether
    // it worked.
    void deleteAccount(std::function<void(bool deleted)> completion);

    // --- Fields ---
    // The signed-in user's own record answers his current avatar, so a
    // picture changed in the profile shows everywhere at once.
    std::string thumbnail() const;
    void setThumbnail(std::string v) { write(thumbnail_, std::move(v)); }
    std::string userID() const { return read(userID_); }
    void setUserID(std::string v) { write(userID_, std::move(v)); }
    std::string fullName() const { return read(fullName_); }
    void setFullName(std::string v) { write(fullName_, std::move(v)); }
    std::string name() const { return read(name_); }
    void setName(std::string v) { write(name_, std::move(v)); }
    std::string jobTitle() const { return read(jobTitle_); }
    void setJobTitle(std::string v) { write(jobTitle_, std::move(v)); }
    std::string email() const { return read(email_); }
    void setEmail(std::string v) { write(email_, std::move(v)); }
    std::string mobile() const { return read(mobile_); }
    void setMobile(std::string v) { write(mobile_, std::move(v)); }
    // The landline number.
    std::string phone() const { return read(phone_); }
    void setPhone(std::string v) { write(phone_, std::move(v)); }
    std::string status() const { return read(status_); }
    void setStatus(std::string v) { write(status_, std::move(v)); }
    std::string introduction() const { return read(introduction_); }
    void setIntroduction(std::string v) { write(introduction_, std::move(v)); }
    // As the server sent it; null when absent.
    Json sex() const;
    void setSex(Json v);
    std::string root() const { return read(root_); }
    void setRoot(std::string v) { write(root_, std::move(v)); }
    Json managerId() const;
    void setManagerId(Json v);
    std::string qqId() const { return read(qqId_); }
    void setQqId(std::string v) { write(qqId_, std::move(v)); }
    // Milliseconds since 1970 as decimal text.
    std::string birthday() const { return read(birthday_); }
    void setBirthday(std::string v) { write(birthday_, std::move(v)); }
    std::string joinAt() const { return read(joinAt_); }
    void setJoinAt(std::string v) { write(joinAt_, std::move(v)); }
    std::vector<std::string> roles() const { return read(roles_); }
    void setRoles(std::vector<std::string> v) { write(roles_, std::move(v)); }
    std::string pinyinName() const { return read(pinyinName_); }
    void setPinyinName(std::string v) { write(pinyinName_, std::move(v)); }
    std::string firstPinyin() const { return read(firstPinyin_); }
    void setFirstPinyin(std::string v) { write(firstPinyin_, std::move(v)); }
    // The directory item type: "1" an ordinary user, "5" the system assistant.
    std::string type() const { return read(type_); }
    void setType(std::string v) { write(type_, std::move(v)); }

    static constexpr const char* kStatusUnActivated = "0";
    static constexpr const char* kStatusActivated = "1";
    static constexpr const char* kStatusBlocked = "2";
    static constexpr const char* kStatusDeleted = "3";
    static constexpr const char* kRoleAdmin = "1";
    static constexpr const char* kRoleAnnounceAdmin = "4";

private:
    bool hasRole(const char* role) const;

    std::string thumbnail_;
    std::string userID_;
    std::string fullName_;
    std::string name_;
    std::string jobTitle_;
    std::string email_;
    std::string mobile_;
    std::string phone_;
    std::string status_ = kStatusActivated;
    std::string introduction_;
    Json sex_;
    std::string root_;
    Json managerId_;
    std::string qqId_;
    std::string birthday_;
    std::string joinAt_;
    std::vector<std::string> roles_;
    std::string pinyinName_;
    std::string firstPinyin_;
    std::string type_;
};
