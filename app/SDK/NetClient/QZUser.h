#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The signed-in user: identity, organisation, contact data, role, feature
// flags, the companies of the account and the access token that authorises
// every request. One current user lives for the process; it is refilled (never
// replaced) from the login reply, saved as JSON under "DefaultUser" after every
// change and emptied at logout. Changed on the main thread only; its fields
// may be read from any thread.
//
// Texts that are "unset" are left out of the stored JSON. The two passwords
// are kept in the keychain, never in the stored JSON.
class QZUser {
public:
    QZUser() = default;
    QZUser(const QZUser&) = delete;
    QZUser& operator=(const QZUser&) = delete;

    // A user read from a login, profile or stored dictionary; nullptr for an
    // empty or missing one.
    static std::shared_ptr<QZUser> createWithData(const Json& data);
    // The current user, rebuilt from "DefaultUser" on first use.
    static QZUser& currentUser();
    static bool isLogin();
    // True for an empty id, or the current user's id.
    static bool isCurrentUser(const std::string& userId);
    // Ends the stored session: production environment, no id or token.
    static void logout();
    // GET "profile"; a successful reply refills and saves the current user.
    static void updateCurrentUser();

    // The login reply's server setting, stored under "mySetting" (absent
    // stores an empty one); the environment is applied again.
    static void saveMySetting(const Json& setting);
    // A broker announced by the device registration replaces the one of the
    // stored login setting; MQTT reconnects 0.2 s later.
    static void changeMqttSetting(const Json& mqtt);

    void setData(const Json& data);
    Json proxyForJson() const;
    // Stores this user, refills the current user from it and posts
    // "kProfileChanged".
    void save();

    std::size_t companyCount() const;
    // The mobile number, else the e-mail address, else "".
    std::string getBasicAuth() const;
    bool isSuperManager() const { std::lock_guard lock(fieldsLock_); return root_ == "1"; }
    bool isManager() const { std::lock_guard lock(fieldsLock_); return role_ == "1"; }
    bool isMailEnabled() const { std::lock_guard lock(fieldsLock_); return mailEnabled_ != "0"; }
    bool isReviewEnabled() const { std::lock_guard lock(fieldsLock_); return reviewEnabled_ != "0"; }
    bool isManageSubordinateEnabled() const { std::lock_guard lock(fieldsLock_); return manageSubordinateEnabled_ == "1"; }

    // --- Fields ("" when unset) ---
    std::string userId() const { std::lock_guard lock(fieldsLock_); return userId_.value_or(""); }
    void setUserId(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); userId_ = std::move(v); }
    std::string loginAccount() const { std::lock_guard lock(fieldsLock_); return loginAccount_.value_or(""); }
    void setLoginAccount(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); loginAccount_ = std::move(v); }
    std::string email() const { std::lock_guard lock(fieldsLock_); return email_.value_or(""); }
    void setEmail(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); email_ = std::move(v); }
    std::string emailPassword() const { std::lock_guard lock(fieldsLock_); return emailPassword_.value_or(""); }
    void setEmailPassword(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); emailPassword_ = std::move(v); }
    std::string password() const { std::lock_guard lock(fieldsLock_); return password_.value_or(""); }
    void setPassword(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); password_ = std::move(v); }
    std::string sex() const { std::lock_guard lock(fieldsLock_); return sex_.value_or(""); }
    void setSex(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); sex_ = std::move(v); }
    std::string organizationName() const { std::lock_guard lock(fieldsLock_); return organizationName_.value_or(""); }
    void setOrganizationName(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); organizationName_ = std::move(v); }
    std::optional<std::string> organizationId() const { std::lock_guard lock(fieldsLock_); return organizationId_; }
    void setOrganizationId(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); organizationId_ = std::move(v); }
    std::string phone() const { std::lock_guard lock(fieldsLock_); return phone_.value_or(""); }
    void setPhone(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); phone_ = std::move(v); }
    bool defaultAvatar() const { std::lock_guard lock(fieldsLock_); return defaultAvatar_; }
    void setDefaultAvatar(bool v) { std::lock_guard lock(fieldsLock_); defaultAvatar_ = v; }
    std::string thumbnail() const { std::lock_guard lock(fieldsLock_); return thumbnail_.value_or(""); }
    void setThumbnail(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); thumbnail_ = std::move(v); }
    std::string fullname() const { std::lock_guard lock(fieldsLock_); return fullname_.value_or(""); }
    void setFullname(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); fullname_ = std::move(v); }
    std::string position() const { std::lock_guard lock(fieldsLock_); return position_.value_or(""); }
    void setPosition(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); position_ = std::move(v); }
    std::string tel() const { std::lock_guard lock(fieldsLock_); return tel_.value_or(""); }
    void setTel(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); tel_ = std::move(v); }
    std::string cellPhoneNum() const { std::lock_guard lock(fieldsLock_); return cellPhoneNum_.value_or(""); }
    void setCellPhoneNum(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); cellPhoneNum_ = std::move(v); }
    std::string QQ() const { std::lock_guard lock(fieldsLock_); return QQ_.value_or(""); }
    void setQQ(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); QQ_ = std::move(v); }
    std::string introduction() const { std::lock_guard lock(fieldsLock_); return introduction_.value_or(""); }
    void setIntroduction(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); introduction_ = std::move(v); }
    std::string activedCount() const { std::lock_guard lock(fieldsLock_); return activedCount_.value_or(""); }
    void setActivedCount(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); activedCount_ = std::move(v); }
    std::string createdById() const { std::lock_guard lock(fieldsLock_); return createdById_.value_or(""); }
    void setCreatedById(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); createdById_ = std::move(v); }
    std::string accessToken() const { std::lock_guard lock(fieldsLock_); return accessToken_.value_or(""); }
    // The current user announces a changed token to the app shell.
    void setAccessToken(std::optional<std::string> v);
    std::string root() const { std::lock_guard lock(fieldsLock_); return root_.value_or(""); }
    void setRoot(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); root_ = std::move(v); }
    std::string role() const { std::lock_guard lock(fieldsLock_); return role_.value_or(""); }
    void setRole(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); role_ = std::move(v); }
    std::string status() const { std::lock_guard lock(fieldsLock_); return status_.value_or(""); }
    void setStatus(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); status_ = std::move(v); }
    // Company dictionaries; null when unset.
    Json allCompanies() const { std::lock_guard lock(fieldsLock_); return allCompanies_; }
    void setAllCompanies(Json v) { std::lock_guard lock(fieldsLock_); allCompanies_ = std::move(v); }
    std::string mailEnabled() const { std::lock_guard lock(fieldsLock_); return mailEnabled_.value_or(""); }
    void setMailEnabled(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); mailEnabled_ = std::move(v); }
    std::string reviewEnabled() const { std::lock_guard lock(fieldsLock_); return reviewEnabled_.value_or(""); }
    void setReviewEnabled(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); reviewEnabled_ = std::move(v); }
    std::string manageSubordinateEnabled() const { std::lock_guard lock(fieldsLock_); return manageSubordinateEnabled_.value_or(""); }
    void setManageSubordinateEnabled(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); manageSubordinateEnabled_ = std::move(v); }
    std::string marketingUrl() const { std::lock_guard lock(fieldsLock_); return marketingUrl_.value_or(""); }
    void setMarketingUrl(std::optional<std::string> v) { std::lock_guard lock(fieldsLock_); marketingUrl_ = std::move(v); }

private:
    bool isTheCurrentUser() const;
    void saveSecrets() const;
    void loadSecrets();

    // The current user is refilled on main while the push queue and the
    // synchronisation threads read its id and name: every field is read and
    // written under this lock.
    mutable std::recursive_mutex fieldsLock_;
    std::optional<std::string> userId_;
    std::optional<std::string> loginAccount_;
    std::optional<std::string> email_;
    std::optional<std::string> emailPassword_;
    std::optional<std::string> password_;
    std::optional<std::string> sex_;
    std::optional<std::string> organizationName_;
    std::optional<std::string> organizationId_;
    std::optional<std::string> phone_;
    bool defaultAvatar_ = false;
    std::optional<std::string> thumbnail_;
    std::optional<std::string> fullname_;
    std::optional<std::string> position_;
    std::optional<std::string> tel_;
    std::optional<std::string> cellPhoneNum_;
    std::optional<std::string> QQ_;
    std::optional<std::string> introduction_;
    std::optional<std::string> activedCount_;
    std::optional<std::string> createdById_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> root_;
    std::optional<std::string> role_;
    std::optional<std::string> status_;
    Json allCompanies_;
    std::optional<std::string> mailEnabled_;
    std::optional<std::string> reviewEnabled_;
    std::optional<std::string> manageSubordinateEnabled_;
    std::optional<std::string> marketingUrl_;
};

constexpr const char* kDefaultUserKey = "DefaultUser";
constexpr const char* kAppDownloadUrlKey = "__kAPP_DOWNLOAD_URL__";
constexpr const char* kProfileChanged = "kProfileChanged";
constexpr const char* kUserDidLogoutNotification = "kUserDidLogoutNotification";
