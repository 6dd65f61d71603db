#include "SDK/NetClient/QZUser.h"

#include <atomic>
#include <mutex>
#include <utility>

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

#include <tuple>

namespace {

constexpr const char* kSecretsService = "com.quorbel.DefaultUser";
constexpr const char* kPasswordAccount = "password";
constexpr const char* kEmailPasswordAccount = "emailPassword";
constexpr const char* kAccessTokenAccount = "accessToken";
constexpr const char* kAccessTokenKey = "access_token";
constexpr double kMqttReconnectDelaySeconds = 0.2;

std::atomic<const QZUser*> theCurrentUser { nullptr };
std::mutex restoreLock;
std::atomic<bool> userRestored { false };
QZUser* restoredUser = nullptr;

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

// The user as the preferences keep it: the tokens (the user's and those of
// the user's other companies) stay in the keychain and in memory.
Json withoutTokens(Json dict)
{
    dict.erase(kAccessTokenKey);
    if (auto profiles = dict.find("allProfiles"); profiles != dict.end() && profiles->is_array())
        for (auto& profile : *profiles)
            if (profile.is_object())
                profile.erase(kAccessTokenKey);
    return dict;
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
    // Workers read the user's id where they run, so the first call may come
    // from any thread: one of them builds it while the others wait, and none
    // sees it half restored. The object itself is made once and never moves,
    // so references handed out stay good.
    bool restoredHere = false;
    if (!userRestored.load(std::memory_order_acquire)) {
        std::lock_guard guard(restoreLock);
        if (!userRestored.load(std::memory_order_relaxed)) {
            if (!restoredUser)
                restoredUser = new QZUser();
            restoredUser->restoreStored();
            theCurrentUser = restoredUser;
            userRestored.store(true, std::memory_order_release);
            restoredHere = true;
        }
    }
    // The restored token counts as a change of the current user's token. The
    // shell hears of it once the user is in place, so that it may read the
    // user again, and on the main thread, where its hooks run.
    if (restoredHere)
        restoredUser->announceAccessToken(!restoredUser->accessToken().empty());
    return *restoredUser;
}

void QZUser::restoreStored()
{
    fields_.withLock([](Fields& f) { f = Fields {}; });
    auto& defaults = platform::UserDefaults::standard();
    const Json stored = dictionaryWithJsonString(defaults.stringForKey(kDefaultUserKey).value_or(""));
    if (isDictionary(stored)) {
        setData(stored);
        // Older versions kept the passwords and the token in the stored
        // JSON: move them to the keychain and store the JSON without them.
        if (stored.contains("password") || stored.contains("emailPassword") || stored != withoutTokens(stored)) {
            saveSecrets();
            defaults.setString(jsonStringFromObject(withoutTokens(proxyForJson())), kDefaultUserKey);
            defaults.synchronize();
        }
    }
    loadSecrets();
}

void QZUser::resetForTesting()
{
    std::lock_guard guard(restoreLock);
    theCurrentUser = nullptr;
    userRestored.store(false, std::memory_order_release);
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

void QZUser::announceAccessToken(bool changed) const
{
    if (!changed || !isTheCurrentUser())
        return;
    auto announce = [token = accessToken()] {
        if (auto& hook = AppShellHook::shared().accessTokenChanged)
            hook(token);
    };
    if (platform::RunLoop::isMainThread())
        announce();
    else
        platform::RunLoop::main().post(announce);
}

void QZUser::setAccessToken(std::optional<std::string> v)
{
    const bool changed = fields_.withLock([&](Fields& f) {
        const bool differs = v.value_or("") != f.accessToken.value_or("");
        f.accessToken = std::move(v);
        return differs;
    });
    announceAccessToken(changed);
}

void QZUser::setData(const Json& data)
{
    // Every field is replaced in one step, so a reader on another thread
    // sees the user before or after, never a mix; the shell hears of a new
    // token after the lock is let go.
    const bool tokenChanged = fields_.withLock([&](Fields& f) { return fill(f, data); });
    announceAccessToken(tokenChanged);
}

bool QZUser::fill(Fields& f, const Json& data)
{
    f.userId = textOrNil(data, "id");
    f.loginAccount = jsonStringAtPath(data, "loginAccount");
    f.email = textOrNil(data, "email");
    f.emailPassword = textOrNil(data, "emailPassword");
    f.password = textOrNil(data, "password");
    if (hasValue(data, "sex") && data["sex"].is_string()) {
        const std::string sex = data["sex"].get<std::string>();
        if (sex == "2")
            f.sex = "男";
        else if (sex == "1")
            f.sex = "女";
    }

    const Json organization = hasValue(data, "organization") && data["organization"].is_object()
        ? data["organization"] : Json::object();
    Json name = organization.contains("fullname") ? organization["fullname"] : Json(nullptr);
    if (name.is_null() || (name.is_string() && name.get<std::string>().empty()))
        name = data.is_object() && data.contains("organizationname") ? data["organizationname"] : Json(nullptr);
    f.organizationName = getStringValueForKey(Json { { "v", name } }, "v", "");
    f.organizationId = textOrNil(organization, "id");
    if (!f.organizationId)
        f.organizationId = textOrNil(data, "kOrganizationId");

    f.defaultAvatar = data.is_object() && data.contains("defaultAvatar")
        ? getBoolValueForKey(data, "defaultAvatar", true) : true;
    f.thumbnail = getStringValueForKey(data, "avatar", "man100.png");
    f.fullname = textOrEmpty(data, "fullname");
    f.position = textOrEmpty(data, "jobTitle");
    f.tel = textOrEmpty(data, "phone");
    f.cellPhoneNum = textOrEmpty(data, "mobile");
    f.QQ = textOrEmpty(data, "qq");
    f.introduction = textOrEmpty(data, "introduction");
    f.activedCount = hasValue(data, "activedCount") && data["activedCount"].is_string()
        ? std::optional<std::string>(data["activedCount"].get<std::string>()) : std::nullopt;
    f.createdById = textOrNil(data, "createdById");
    bool tokenChanged = false;
    const std::string token = jsonStringAtPath(data, "access_token");
    if (!token.empty()) {
        tokenChanged = token != f.accessToken.value_or("");
        f.accessToken = token;
    }
    f.root = jsonStringAtPath(data, "root");
    f.role = jsonStringAtPath(data, "role");
    f.status = textOrNil(data, "status");

    const Json profiles = jsonArrayAtPath(data, "allProfiles");
    const Json alternatives = jsonArrayAtPath(data, "alternativeProfiles");
    if (profiles.empty() && (!alternatives.empty() || f.userId)) {
        Json companies = alternatives;
        Json current = data;
        // The company entry is stored with the user: no passwords in it.
        current.erase("password");
        current.erase("emailPassword");
        companies.push_back(std::move(current));
        f.allCompanies = std::move(companies);
    } else {
        f.allCompanies = profiles;
    }

    f.reviewEnabled = jsonStringAtPath(data, "settings/reviewEnabled");
    f.marketingUrl = jsonStringAtPath(data, "settings/marketingUrl");
    bool manageSubordinate = false;
    for (const auto& role : jsonArrayAtPath(data, "featureRoles"))
        manageSubordinate = manageSubordinate || integerValueOf(role) == 1;
    f.manageSubordinateEnabled = manageSubordinate ? std::optional<std::string>(std::in_place, 1, '1') : std::nullopt;
    return tokenChanged;
}

Json QZUser::proxyForJson() const
{
    const Fields f = fields_.get();
    Json dict = Json::object();
    putText(dict, "id", f.userId);
    putText(dict, "loginAccount", f.loginAccount);
    putText(dict, "email", f.email);
    putText(dict, "sex", f.sex);
    putText(dict, "organizationname", f.organizationName);
    putText(dict, "kOrganizationId", f.organizationId);
    if (f.defaultAvatar)
        dict["defaultAvatar"] = true;
    putText(dict, "avatar", f.thumbnail);
    putText(dict, "fullname", f.fullname);
    putText(dict, "jobTitle", f.position);
    putText(dict, "phone", f.tel);
    putText(dict, "mobile", f.cellPhoneNum);
    putText(dict, "qq", f.QQ);
    putText(dict, "introduction", f.introduction);
    putText(dict, "activedCount", f.activedCount);
    putText(dict, "createdById", f.createdById);
    putText(dict, "access_token", f.accessToken);
    putText(dict, "root", f.root);
    putText(dict, "status", f.status);
    if (f.allCompanies.is_array())
        dict["allProfiles"] = f.allCompanies;
    Json settings = Json::object();
    putText(settings, "reviewEnabled", f.reviewEnabled);
    putText(settings, "marketingUrl", f.marketingUrl);
    dict["settings"] = std::move(settings);
    dict["featureRoles"] = f.manageSubordinateEnabled == "1" ? Json::array({ "1" }) : Json::array();
    return dict;
}

void QZUser::saveSecrets() const
{
    const auto [password, emailPassword, token] = fields_.withLock(
        [](const Fields& f) { return std::tuple(f.password, f.emailPassword, f.accessToken); });
    storeSecret(password, kPasswordAccount);
    storeSecret(emailPassword, kEmailPasswordAccount);
    storeSecret(token, kAccessTokenAccount);
}

void QZUser::loadSecrets()
{
    auto password = readSecret(kPasswordAccount);
    auto emailPassword = readSecret(kEmailPasswordAccount);
    auto token = readSecret(kAccessTokenAccount);
    fields_.withLock([&](Fields& f) {
        if (password)
            f.password = std::move(password);
        if (emailPassword)
            f.emailPassword = std::move(emailPassword);
        if (token && !token->empty() && !f.accessToken)
            f.accessToken = std::move(token);
    });
}

void QZUser::save()
{
    const Json dict = proxyForJson();
    // The token goes to the keychain with the passwords, never into the
    // preferences' file.
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(jsonStringFromObject(withoutTokens(dict)), kDefaultUserKey);
    defaults.synchronize();
    saveSecrets();

    QZUser& current = currentUser();
    current.setData(dictionaryWithJsonString(jsonStringFromObject(dict)));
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
    user.fields_.withLock([](Fields& f) {
        f.userId.reset();
        f.loginAccount.reset();
        f.cellPhoneNum.reset();
        f.email.reset();
        f.emailPassword.reset();
        f.status.reset();
        f.allCompanies = nullptr;
        f.introduction.reset();
    });
    user.setAccessToken(std::nullopt);
    user.save();
    platform::NotificationCenter::defaultCenter().post(kUserDidLogoutNotification);
}

void QZUser::updateCurrentUser()
{
    apiRequest("profile", ApiRequestMethod::GET, nullptr,
        [](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            if (message || !isUserProfile(data))
                return;
            QZUser& user = currentUser();
            user.setData(data);
            user.save();
        });
}

bool QZUser::isUserProfile(const Json& data)
{
    return data.is_object() && !jsonStringAtPath(data, "id").empty();
}

std::size_t QZUser::companyCount() const
{
    return fields_.withLock([](const Fields& f) { return f.allCompanies.is_array() ? f.allCompanies.size() : 0; });
}

std::string QZUser::getBasicAuth() const
{
    return fields_.withLock([](const Fields& f) {
        const std::string mobile = f.cellPhoneNum.value_or("");
        return mobile.empty() ? f.email.value_or("") : mobile;
    });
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
    // Started against a server whose login setting was not stored (another
    // server's was dropped at start): the broker this server names still
    // counts, over the setting the program was pointed at.
    if (!setting.is_object() || setting.empty())
        setting = environment.startSetting();
    if (!setting.is_object() || setting.empty())
        return;
    // The device registration names the broker's host and port only: the
    // rest of the member (the topic chat messages go up on) stays, or every
    // message sent afterwards would go nowhere and stay "sending".
    Json broker = jsonDictionaryAtPath(setting, "mqtt");
    for (const auto& [key, value] : mqtt.items())
        broker[key] = value;
    setting["mqtt"] = std::move(broker);
    saveMySetting(setting);
    platform::RunLoop::main().schedule(kMqttReconnectDelaySeconds, [] {
        if (auto& reconnect = AppShellHook::shared().makeMqttConnect)
            reconnect();
    });
}
