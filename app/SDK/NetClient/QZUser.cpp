#include "SDK/NetClient/QZUser.h"

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/categories/DictionaryAdditions.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kSecretsService = "com.quorbel.DefaultUser";
constexpr const char* kPasswordAccount = "password";
constexpr const char* kEmailPasswordAccount = "emailPassword";
constexpr double kMqttReconnectDelaySeconds = 0.2;

const QZUser* theCurrentUser = nullptr;

bool hasValue(const Json& dict, const char* key)
{
    if (!dict.is_object())
        return false;
    auto it = dict.find(key);
    return it != dict.end() && !it->is_null();
}

// The reply's member as a text (numbers as their text), or unset when it is
// missing or null.
std::optional<std::string> textOrNil(const Json& dict, const char* key)
{
    if (!hasValue(dict, key))
        return std::nullopt;
    return getStringValueForKey(dict, key, "");
}

// A number's or a text's integer value; 0 for anything else.
std::int64_t integerValueOf(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return jsonNumberAsInt64(value);
    if (value.is_string())
        return intValue(value.get<std::string>());
    return 0;
}

std::string textOrEmpty(const Json& dict, const char* key)
{
    return getStringValueForKey(dict, key, "");
}

void putText(Json& dict, const char* key, const std::optional<std::string>& value)
{
    if (value)
        dict[key] = *value;
}

void storeSecret(const std::optional<std::string>& value, const char* account)
{
    if (value && !value->empty())
        platform::Keychain::setPassword(*value, kSecretsService, account);
    else
        platform::Keychain::deletePasswordForService(kSecretsService, account);
}

// Settings hold no nulls, and a reply may carry some (an unused member):
// they are left out rather than losing the whole setting.
Json withoutNulls(const Json& value)
{
    if (value.is_object()) {
        Json result = Json::object();
        for (const auto& [key, member] : value.items())
            if (!member.is_null())
                result[key] = withoutNulls(member);
        return result;
    }
    if (value.is_array()) {
        Json result = Json::array();
        for (const auto& element : value)
            if (!element.is_null())
                result.push_back(withoutNulls(element));
        return result;
    }
    return value;
}

std::optional<std::string> readSecret(const char* account)
{
    return platform::Keychain::passwordForService(kSecretsService, account);
}

} // namespace

std::shared_ptr<QZUser> QZUser::createWithData(const Json& data)
{
    if (!data.is_object() || data.empty())
        return nullptr;
    auto user = std::make_shared<QZUser>();
    user->setData(data);
    return user;
}

QZUser& QZUser::currentUser()
{
    // Set before the stored user is read, so the token it restores counts as
    // the current user's.
    static QZUser* user = nullptr;
    if (user)
        return *user;
    user = new QZUser();
    theCurrentUser = user;
    auto& defaults = platform::UserDefaults::standard();
    const Json stored = dictionaryWithJsonString(defaults.stringForKey(kDefaultUserKey).value_or(""));
    if (isDictionary(stored)) {
        user->setData(stored);
        // Older versions kept the passwords in the stored JSON: move them to
        // the keychain and store the JSON without them.
        if (stored.contains("password") || stored.contains("emailPassword")) {
            user->saveSecrets();
            defaults.setString(jsonStringFromObject(user->proxyForJson()), kDefaultUserKey);
            defaults.synchronize();
        }
    }
    user->loadSecrets();
    return *user;
}

bool QZUser::isLogin()
{
    return !currentUser().userId().empty();
}

bool QZUser::isCurrentUser(const std::string& userId)
{
    return userId.empty() || userId == currentUser().userId();
}

bool QZUser::isTheCurrentUser() const
{
    return this == theCurrentUser;
}

void QZUser::setAccessToken(std::optional<std::string> v)
{
    bool changed;
    {
        std::lock_guard lock(fieldsLock_);
        changed = v.value_or("") != accessToken_.value_or("");
        accessToken_ = std::move(v);
    }
    if (changed && isTheCurrentUser()) {
        if (auto& announce = AppShellHook::shared().accessTokenChanged)
            announce(accessToken());
    }
}

void QZUser::setData(const Json& data)
{
    std::lock_guard lock(fieldsLock_);
    userId_ = textOrNil(data, "id");
    loginAccount_ = jsonStringAtPath(data, "loginAccount");
    email_ = textOrNil(data, "email");
    emailPassword_ = textOrNil(data, "emailPassword");
    password_ = textOrNil(data, "password");
    if (hasValue(data, "sex") && data["sex"].is_string()) {
        const std::string sex = data["sex"].get<std::string>();
        if (sex == "2")
            sex_ = "男";
        else if (sex == "1")
            sex_ = "女";
    }

    const Json organization = hasValue(data, "organization") && data["organization"].is_object()
        ? data["organization"] : Json::object();
    Json name = organization.contains("fullname") ? organization["fullname"] : Json(nullptr);
    if (name.is_null() || (name.is_string() && name.get<std::string>().empty()))
        name = data.is_object() && data.contains("organizationname") ? data["organizationname"] : Json(nullptr);
    organizationName_ = getStringValueForKey(Json { { "v", name } }, "v", "");
    organizationId_ = textOrNil(organization, "id");
    if (!organizationId_)
        organizationId_ = textOrNil(data, "kOrganizationId");

    defaultAvatar_ = data.is_object() && data.contains("defaultAvatar")
        ? getBoolValueForKey(data, "defaultAvatar", true) : true;
    thumbnail_ = getStringValueForKey(data, "avatar", "man100.png");
    fullname_ = textOrEmpty(data, "fullname");
    position_ = textOrEmpty(data, "jobTitle");
    tel_ = textOrEmpty(data, "phone");
    cellPhoneNum_ = textOrEmpty(data, "mobile");
    QQ_ = textOrEmpty(data, "qq");
    introduction_ = textOrEmpty(data, "introduction");
    activedCount_ = hasValue(data, "activedCount") && data["activedCount"].is_string()
        ? std::optional<std::string>(data["activedCount"].get<std::string>()) : std::nullopt;
    createdById_ = textOrNil(data, "createdById");
    const std::string token = jsonStringAtPath(data, "access_token");
    if (!token.empty())
        setAccessToken(token);
    root_ = jsonStringAtPath(data, "root");
    role_ = jsonStringAtPath(data, "role");
    status_ = textOrNil(data, "status");

    const Json profiles = jsonArrayAtPath(data, "allProfiles");
    const Json alternatives = jsonArrayAtPath(data, "alternativeProfiles");
    if (profiles.empty() && (!alternatives.empty() || userId_)) {
        Json companies = alternatives;
        Json current = data;
        // The company entry is stored with the user: no passwords in it.
        current.erase("password");
        current.erase("emailPassword");
        companies.push_back(std::move(current));
        allCompanies_ = std::move(companies);
    } else {
        allCompanies_ = profiles;
    }

    reviewEnabled_ = jsonStringAtPath(data, "settings/reviewEnabled");
    marketingUrl_ = jsonStringAtPath(data, "settings/marketingUrl");
    bool manageSubordinate = false;
    for (const auto& role : jsonArrayAtPath(data, "featureRoles"))
        manageSubordinate = manageSubordinate || integerValueOf(role) == 1;
    manageSubordinateEnabled_ = manageSubordinate ? std::optional<std::string>(std::in_place, 1, '1') : std::nullopt;
}

Json QZUser::proxyForJson() const
{
    std::lock_guard lock(fieldsLock_);
    Json dict = Json::object();
    putText(dict, "id", userId_);
    putText(dict, "loginAccount", loginAccount_);
    putText(dict, "email", email_);
    putText(dict, "sex", sex_);
    putText(dict, "organizationname", organizationName_);
    putText(dict, "kOrganizationId", organizationId_);
    if (defaultAvatar_)
        dict["defaultAvatar"] = true;
    putText(dict, "avatar", thumbnail_);
    putText(dict, "fullname", fullname_);
    putText(dict, "jobTitle", position_);
    putText(dict, "phone", tel_);
    putText(dict, "mobile", cellPhoneNum_);
    putText(dict, "qq", QQ_);
    putText(dict, "introduction", introduction_);
    putText(dict, "activedCount", activedCount_);
    putText(dict, "createdById", createdById_);
    putText(dict, "access_token", accessToken_);
    putText(dict, "root", root_);
    putText(dict, "status", status_);
    if (allCompanies_.is_array())
        dict["allProfiles"] = allCompanies_;
    Json settings = Json::object();
    putText(settings, "reviewEnabled", reviewEnabled_);
    putText(settings, "marketingUrl", marketingUrl_);
    dict["settings"] = std::move(settings);
    dict["featureRoles"] = isManageSubordinateEnabled() ? Json::array({ "1" }) : Json::array();
    return dict;
}

void QZUser::saveSecrets() const
{
    std::lock_guard lock(fieldsLock_);
    storeSecret(password_, kPasswordAccount);
    storeSecret(emailPassword_, kEmailPasswordAccount);
}

void QZUser::loadSecrets()
{
    std::lock_guard lock(fieldsLock_);
    if (auto password = readSecret(kPasswordAccount))
        password_ = std::move(password);
    if (auto emailPassword = readSecret(kEmailPasswordAccount))
        emailPassword_ = std::move(emailPassword);
}

void QZUser::save()
{
    const std::string text = jsonStringFromObject(proxyForJson());
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(text, kDefaultUserKey);
    defaults.synchronize();
    saveSecrets();

    QZUser& current = currentUser();
    current.setData(dictionaryWithJsonString(text));
    current.loadSecrets();
    platform::NotificationCenter::defaultCenter().post(kProfileChanged);
}

void QZUser::logout()
{
    saveMySetting(nullptr);
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(kDefaultUserKey);
    defaults.setString("", kAppDownloadUrlKey);
    defaults.synchronize();

    QZUser& user = currentUser();
    {
        std::lock_guard lock(user.fieldsLock_);
        user.userId_.reset();
        user.loginAccount_.reset();
        user.cellPhoneNum_.reset();
        user.email_.reset();
        user.emailPassword_.reset();
        user.status_.reset();
        user.allCompanies_ = nullptr;
        user.introduction_.reset();
    }
    user.setAccessToken(std::nullopt);
    user.save();
    platform::NotificationCenter::defaultCenter().post(kUserDidLogoutNotification);
}

void QZUser::updateCurrentUser()
{
    apiRequest("profile", ApiRequestMethod::GET, nullptr,
        [](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (message || isAbsent(data))
                return;
            QZUser& user = currentUser();
            user.setData(data);
            user.save();
        });
}

std::size_t QZUser::companyCount() const
{
    std::lock_guard lock(fieldsLock_);
    return allCompanies_.is_array() ? allCompanies_.size() : 0;
}

std::string QZUser::getBasicAuth() const
{
    if (!cellPhoneNum().empty())
        return cellPhoneNum();
    return email();
}

void QZUser::saveMySetting(const Json& setting)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(setting.is_object() ? withoutNulls(setting) : Json::object(), kMySettingKey);
    defaults.synchronize();
    ServerEnvironment::instance().reset();
}

void QZUser::changeMqttSetting(const Json& mqtt)
{
    if (!mqtt.is_object())
        return;
    auto& environment = ServerEnvironment::instance();
    const std::string host = jsonStringAtPath(mqtt, "host");
    const std::string port = jsonStringAtPath(mqtt, "port");
    if (host == environment.MQTT_SERVER() && intValue(port) == environment.MQTT_PORT())
        return;
    Json setting = platform::UserDefaults::standard().objectForKey(kMySettingKey);
    if (!setting.is_object() || setting.empty())
        return;
    setting["mqtt"] = mqtt;
    saveMySetting(setting);
    platform::RunLoop::main().schedule(kMqttReconnectDelaySeconds, [] {
        if (auto& reconnect = AppShellHook::shared().makeMqttConnect)
            reconnect();
    });
}
