#include "LaunchOptions.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "OAAppDelegate.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/UrlOrigin.h"

namespace {

std::string trimBlanksAndTabs(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A login setting with an API base, a file base and a broker host.
bool isCompleteSetting(const Json& setting)
{
    return !jsonStringAtPath(setting, "api/baseUri").empty() && !jsonStringAtPath(setting, "file/baseUri").empty()
        && !jsonStringAtPath(setting, "mqtt/host").empty();
}

} // namespace

std::optional<Json> serverSettingForUrl(const std::string& url)
{
    if (!isPlainWebAddress(url))
        return std::nullopt;
    const auto origin = platform::UrlOrigin::of(url);
    if (!origin || origin->host.empty())
        return std::nullopt;
    const auto authorityStart = url.find("//") + 2;
    const auto authorityEnd = url.find('/', authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // A user name in the address would go to the server with every request,
    // and a query or fragment would swallow every path appended to it.
    if (authority.find('@') != std::string::npos || url.find_first_of("?#") != std::string::npos)
        return std::nullopt;
    std::string base = url;
    if (base.back() != '/')
        base += '/';
    std::string host = origin->host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return Json { { "api", { { "baseUri", base } } }, { "file", { { "baseUri", base + "files/" } } },
        { "mqtt", { { "host", host }, { "port", std::to_string(kStandardMqttPort) }, { "topic", "messages/add" } } } };
}

bool isAcceptableServerUrl(const std::string& url)
{
    return serverSettingForUrl(url).has_value();
}

bool applyServerUrl(const std::string& url)
{
    const auto setting = serverSettingForUrl(url);
    if (!setting)
        return false;
    // A login setting of this server may name its own broker and file host and
    // stays; one of another server would send every request there.
    const Json stored = platform::UserDefaults::standard().objectForKey(kMySettingKey);
    if (isCompleteSetting(stored) && jsonStringAtPath(stored, "api/baseUri") != jsonStringAtPath(*setting, "api/baseUri"))
        QZUser::saveMySetting(nullptr);
    // The web mail goes with the server too: the mail address carries the
    // user's token, so it never stays at a server the app no longer uses.
    platform::UserDefaults::standard().setString(jsonStringAtPath(*setting, "api/baseUri") + "mail/index.html", "MAIL_ENTRY_URL");
    return ServerEnvironment::instance().setStartSetting(*setting);
}

Json loginRequestParams(const std::string& name, const std::string& password)
{
    std::string username = trimBlanksAndTabs(name);
    std::transform(username.begin(), username.end(), username.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return { { "username", username }, { "password", password }, { "imei", OAAppDelegate::getDeviceUUID() } };
}

void signInWithPassword(const std::string& name, const std::string& password,
                        std::function<void(const std::optional<std::string>& failure)> done)
{
    const Json params = loginRequestParams(name, password);
    if (jsonStringAtPath(params, "username").empty()) {
        done(std::string("手机号不能为空!"));
        return;
    }
    if (password.empty()) {
        done(std::string("密码不能为空!"));
        return;
    }
    const std::string username = jsonStringAtPath(params, "username");
    apiRequest("profile/login", ApiRequestMethod::POST, params,
        [done = std::move(done), password, username](const Json& data, const std::optional<std::string>& message,
                                                     const std::optional<std::string>&) {
            if (isAbsent(data) || !data.is_object()) {
                done(message.value_or("未知错误"));
                return;
            }
            const std::string status = jsonStringAtPath(data, "status");
            const std::string type = jsonStringAtPath(data, "type");
            if (status == "2" || status == "4") {
                done(std::string(kAccountRefusedMessage));
                return;
            }
            if (status != "1" || type == "13") {
                done(std::string("the join request still waits for approval"));
                return;
            }
            auto& defaults = platform::UserDefaults::standard();
            defaults.setString(username, kLoginLastUserNameKey);
            auto delegate = OAAppDelegate::currentAppDelegate();
            if (delegate && delegate->bIsLogined())
                OAAppDelegate::beforeSwitchCompany();
            auto user = QZUser::createWithData(data);
            if (!user) {
                done(std::string("未知错误"));
                return;
            }
            user->setPassword(password);
            user->save();
            const Json settings = jsonDictionaryAtPath(data, "settings");
            // A server that names no complete setting of its own leaves the
            // one the program was pointed at in place.
            const Json stored = defaults.objectForKey(kMySettingKey);
            if (isCompleteSetting(settings) || !isCompleteSetting(stored))
                QZUser::saveMySetting(settings);
            if (delegate)
                delegate->loginSuccess();
            done(std::nullopt);
        });
}
