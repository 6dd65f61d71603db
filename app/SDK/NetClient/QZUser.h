#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/Guarded.h"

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
    // Tests only: the next currentUser() rebuilds the user from "DefaultUser"
    // as at the first use in a process (same object, fields read again).
    static void resetForTesting();
    static bool isLogin();
    // True for an empty id, or the current user's id.
    static bool isCurrentUser(const std::string& userId);
    // Ends the stored session: production environment, no id or token.
    static void logout();
    // GET "profile"; a successful reply refills and saves the current user.
    static void updateCurrentUser();
    // A profile reply that may replace the stored user: an object naming its
    // user. A success without one (no "data", or an empty one) would wipe the
    // signed-in user, token and password.
    static bool isUserProfile(const Json& data);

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
    bool isSuperManager() const { return fields_.withLock([](const Fields& f) { return f.root == "1"; }); }
    bool isManager() const { return fields_.withLock([](const Fields& f) { return f.role == "1"; }); }
    bool isMailEnabled() const { return fields_.withLock([](const Fields& f) { return f.mailEnabled != "0"; }); }
    bool isReviewEnabled() const { return fields_.withLock([](const Fields& f) { return f.reviewEnabled != "0"; }); }
    bool isManageSubordinateEnabled() const
    {
        return fields_.withLock([](const Fields& f) { return f.manageSubordinateEnabled == "1"; });
    }

    // --- Fields ("" when unset) ---
    std::string userId() const { return text(&Fields::userId); }
    void setUserId(std::optional<std::string> v) { fields_.set(&Fields::userId, std::move(v)); }
    std::string loginAccount() const { return text(&Fields::loginAccount); }
    void setLoginAccount(std::optional<std::string> v) { fields_.set(&Fields::loginAccount, std::move(v)); }
    std::string email() const { return text(&Fields::email); }
    void setEmail(std::optional<std::string> v) { fields_.set(&Fields::email, std::move(v)); }
    std::string emailPassword() const { return text(&Fields::emailPassword); }
    void setEmailPassword(std::optional<std::string> v) { fields_.set(&Fields::emailPassword, std::move(v)); }
    std::string password() const { return text(&Fields::password); }
    void setPassword(std::optional<std::string> v) { fields_.set(&Fields::password, std::move(v)); }
    std::string sex() const { return text(&Fields::sex); }
    void setSex(std::optional<std::string> v) { fields_.set(&Fields::sex, std::move(v)); }
    std::string organizationName() const { return text(&Fields::organizationName); }
    void setOrganizationName(std::optional<std::string> v) { fields_.set(&Fields::organizationName, std::move(v)); }
    std::optional<std::string> organizationId() const { return fields_.get(&Fields::organizationId); }
    void setOrganizationId(std::optional<std::string> v) { fields_.set(&Fields::organizationId, std::move(v)); }
    std::string phone() const { return text(&Fields::phone); }
    void setPhone(std::optional<std::string> v) { fields_.set(&Fields::phone, std::move(v)); }
    bool defaultAvatar() const { return fields_.get(&Fields::defaultAvatar); }
    void setDefaultAvatar(bool v) { fields_.set(&Fields::defaultAvatar, v); }
    std::string thumbnail() const { return text(&Fields::thumbnail); }
    void setThumbnail(std::optional<std::string> v) { fields_.set(&Fields::thumbnail, std::move(v)); }
    std::string fullname() const { return text(&Fields::fullname); }
    void setFullname(std::optional<std::string> v) { fields_.set(&Fields::fullname, std::move(v)); }
    std::string position() const { return text(&Fields::position); }
    void setPosition(std::optional<std::string> v) { fields_.set(&Fields::position, std::move(v)); }
    std::string tel() const { return text(&Fields::tel); }
    void setTel(std::optional<std::string> v) { fields_.set(&Fields::tel, std::move(v)); }
    std::string cellPhoneNum() const { return text(&Fields::cellPhoneNum); }
    void setCellPhoneNum(std::optional<std::string> v) { fields_.set(&Fields::cellPhoneNum, std::move(v)); }
    std::string QQ() const { return text(&Fields::QQ); }
    void setQQ(std::optional<std::string> v) { fields_.set(&Fields::QQ, std::move(v)); }
    std::string introduction() const { return text(&Fields::introduction); }
    void setIntroduction(std::optional<std::string> v) { fields_.set(&Fields::introduction, std::move(v)); }
    std::string activedCount() const { return text(&Fields::activedCount); }
    void setActivedCount(std::optional<std::string> v) { fields_.set(&Fields::activedCount, std::move(v)); }
    std::string createdById() const { return text(&Fields::createdById); }
    void setCreatedById(std::optional<std::string> v) { fields_.set(&Fields::createdById, std::move(v)); }
    std::string accessToken() const { return text(&Fields::accessToken); }
    // The current user announces a changed token to the app shell.
    void setAccessToken(std::optional<std::string> v);
    std::string root() const { return text(&Fields::root); }
    void setRoot(std::optional<std::string> v) { fields_.set(&Fields::root, std::move(v)); }
    std::string role() const { return text(&Fields::role); }
    void setRole(std::optional<std::string> v) { fields_.set(&Fields::role, std::move(v)); }
    std::string status() const { return text(&Fields::status); }
    void setStatus(std::optional<std::string> v) { fields_.set(&Fields::status, std::move(v)); }
    // Company dictionaries; null when unset.
    Json allCompanies() const { return fields_.get(&Fields::allCompanies); }
    void setAllCompanies(Json v) { fields_.set(&Fields::allCompanies, std::move(v)); }
    std::string mailEnabled() const { return text(&Fields::mailEnabled); }
    void setMailEnabled(std::optional<std::string> v) { fields_.set(&Fields::mailEnabled, std::move(v)); }
    std::string reviewEnabled() const { return text(&Fields::reviewEnabled); }
    void setReviewEnabled(std::optional<std::string> v) { fields_.set(&Fields::reviewEnabled, std::move(v)); }
    std::string manageSubordinateEnabled() const { return text(&Fields::manageSubordinateEnabled); }
    void setManageSubordinateEnabled(std::optional<std::string> v) { fields_.set(&Fields::manageSubordinateEnabled, std::move(v)); }
    std::string marketingUrl() const { return text(&Fields::marketingUrl); }
    void setMarketingUrl(std::optional<std::string> v) { fields_.set(&Fields::marketingUrl, std::move(v)); }

private:
    struct Fields {
        std::optional<std::string> userId;
        std::optional<std::string> loginAccount;
        std::optional<std::string> email;
        std::optional<std::string> emailPassword;
        std::optional<std::string> password;
        std::optional<std::string> sex;
        std::optional<std::string> organizationName;
        std::optional<std::string> organizationId;
        std::optional<std::string> phone;
        bool defaultAvatar = false;
        std::optional<std::string> thumbnail;
        std::optional<std::string> fullname;
        std::optional<std::string> position;
        std::optional<std::string> tel;
        std::optional<std::string> cellPhoneNum;
        std::optional<std::string> QQ;
        std::optional<std::string> introduction;
        std::optional<std::string> activedCount;
        std::optional<std::string> createdById;
        std::optional<std::string> accessToken;
        std::optional<std::string> root;
        std::optional<std::string> role;
        std::optional<std::string> status;
        Json allCompanies;
        std::optional<std::string> mailEnabled;
        std::optional<std::string> reviewEnabled;
        std::optional<std::string> manageSubordinateEnabled;
        std::optional<std::string> marketingUrl;
    };

    bool isTheCurrentUser() const;
    // Refills every field from "DefaultUser" and the keychain.
    void restoreStored();
    void saveSecrets() const;
    void loadSecrets();
    // Tells the app shell about a changed token of the current user; called
    // with no lock held.
    void announceAccessToken(bool changed) const;
    // Fills every field from a dictionary; true when it brought a new token.
    static bool fill(Fields& f, const Json& data);
    std::string text(std::optional<std::string> Fields::*field) const
    {
        return fields_.withLock([field](const Fields& f) { return (f.*field).value_or(""); });
    }

    // The current user is refilled on main while the push queue and the
    // synchronisation threads read its id and name: every field sits behind
    // this one lock, and a refill or a logout changes them in one step.
    platform::Guarded<Fields> fields_;
};

constexpr const char* kDefaultUserKey = "DefaultUser";
constexpr const char* kAppDownloadUrlKey = "__kAPP_DOWNLOAD_URL__";
constexpr const char* kProfileChanged = "kProfileChanged";
constexpr const char* kUserDidLogoutNotification = "kUserDidLogoutNotification";
