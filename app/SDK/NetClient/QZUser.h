#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The signed-in user: identity, organisation, contact data, role, feature
// flags, the companies of the account and the access token that authorises
// every request. One current user lives for the process; it is refilled (never
// replaced) from the login reply, saved as JSON under "DefaultUser" after every
// change and emptied at logout. Main thread only.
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
    bool isSuperManager() const { return root_ == "1"; }
    bool isManager() const { return role_ == "1"; }
    bool isMailEnabled() const { return mailEnabled_ != "0"; }
    bool isReviewEnabled() const { return reviewEnabled_ != "0"; }
    bool isManageSubordinateEnabled() const { return manageSubordinateEnabled_ == "1"; }

    // --- Fields ("" when unset) ---
    std::string userId() const { return userId_.value_or(""); }
    void setUserId(std::optional<std::string> v) { userId_ = std::move(v); }
    std::string loginAccount() const { return loginAccount_.value_or(""); }
    void setLoginAccount(std::optional<std::string> v) { loginAccount_ = std::move(v); }
    std::string email() const { return email_.value_or(""); }
    void setEmail(std::optional<std::string> v) { email_ = std::move(v); }
    std::string emailPassword() const { return emailPassword_.value_or(""); }
    void setEmailPassword(std::optional<std::string> v) { emailPassword_ = std::move(v); }
    std::string password() const { return password_.value_or(""); }
    void setPassword(std::optional<std::string> v) { password_ = std::move(v); }
    std::string sex() const { return sex_.value_or(""); }
    void setSex(std::optional<std::string> v) { sex_ = std::move(v); }
    std::string organizationName() const { return organizationName_.value_or(""); }
    void setOrganizationName(std::optional<std::string> v) { organizationName_ = std::move(v); }
    std::optional<std::string> organizationId() const { return organizationId_; }
    void setOrganizationId(std::optional<std::string> v) { organizationId_ = std::move(v); }
    std::string phone() const { return phone_.value_or(""); }
    void setPhone(std::optional<std::string> v) { phone_ = std::move(v); }
    bool defaultAvatar() const { return defaultAvatar_; }
    void setDefaultAvatar(bool v) { defaultAvatar_ = v; }
    std::string thumbnail() const { return thumbnail_.value_or(""); }
    void setThumbnail(std::optional<std::string> v) { thumbnail_ = std::move(v); }
    std::string fullname() const { return fullname_.value_or(""); }
    void setFullname(std::optional<std::string> v) { fullname_ = std::move(v); }
    std::string position() const { return position_.value_or(""); }
    void setPosition(std::optional<std::string> v) { position_ = std::move(v); }
    std::string tel() const { return tel_.value_or(""); }
    void setTel(std::optional<std::string> v) { tel_ = std::move(v); }
    std::string cellPhoneNum() const { return cellPhoneNum_.value_or(""); }
    void setCellPhoneNum(std::optional<std::string> v) { cellPhoneNum_ = std::move(v); }
    std::string QQ() const { return QQ_.value_or(""); }
    void setQQ(std::optional<std::string> v) { QQ_ = std::move(v); }
    std::string introduction() const { return introduction_.value_or(""); }
    void setIntroduction(std::optional<std::string> v) { introduction_ = std::move(v); }
    std::string activedCount() const { return activedCount_.value_or(""); }
    void setActivedCount(std::optional<std::string> v) { activedCount_ = std::move(v); }
    std::string createdById() const { return createdById_.value_or(""); }
    void setCreatedById(std::optional<std::string> v) { createdById_ = std::move(v); }
    std::string accessToken() const { return accessToken_.value_or(""); }
    // The current user announces a changed token to the app shell.
    void setAccessToken(std::optional<std::string> v);
    std::string root() const { return root_.value_or(""); }
    void setRoot(std::optional<std::string> v) { root_ = std::move(v); }
    std::string role() const { return role_.value_or(""); }
    void setRole(std::optional<std::string> v) { role_ = std::move(v); }
    std::string status() const { return status_.value_or(""); }
    void setStatus(std::optional<std::string> v) { status_ = std::move(v); }
    // Company dictionaries; null when unset.
    const Json& allCompanies() const { return allCompanies_; }
    void setAllCompanies(Json v) { allCompanies_ = std::move(v); }
    std::string mailEnabled() const { return mailEnabled_.value_or(""); }
    void setMailEnabled(std::optional<std::string> v) { mailEnabled_ = std::move(v); }
    std::string reviewEnabled() const { return reviewEnabled_.value_or(""); }
    void setReviewEnabled(std::optional<std::string> v) { reviewEnabled_ = std::move(v); }
    std::string manageSubordinateEnabled() const { return manageSubordinateEnabled_.value_or(""); }
    void setManageSubordinateEnabled(std::optional<std::string> v) { manageSubordinateEnabled_ = std::move(v); }
    std::string marketingUrl() const { return marketingUrl_.value_or(""); }
    void setMarketingUrl(std::optional<std::string> v) { marketingUrl_ = std::move(v); }

private:
    bool isTheCurrentUser() const;
    void saveSecrets() const;
    void loadSecrets();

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
