/*
 * Works out the server addresses in layers, each written over the one before: a built-in preset,
 * the setting given at start, then the login setting kept in the user defaults. Every change of
 * preset or start setting runs through applyPreset, which rebuilds all address fields, so nothing
 * of an earlier server remains. A login setting that proves incomplete is emptied in the user
 * defaults and the layers are built again without it. The remaining functions describe the presets
 * and turn resource ids into URLs on the resulting file base.
 */
#include "SDK/NetClient/ServerEnvironment.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/QueryEncoding.h"

namespace {

constexpr const char* kProductionTitle = "OA.COM";
constexpr const char* kInternalTitle = "OA.ME";
constexpr const char* kProductionApi = "http://api.quorbel.com/";
constexpr const char* kProductionMqtt = "api.quorbel.com";
constexpr const char* kDevelopmentApi = "http://dev.quorbel.com/";
constexpr const char* kInternalApi = "http://oa.quorbel.me/";
constexpr const char* kCrmTestApi = "http://crm-test.quorbel.com/";
constexpr const char* kTestBroker = "192.168.10.21";

constexpr const char* kDefaultTopic = "messages/add";
constexpr std::int32_t kDefaultMqttPort = 18830;
// The standard broker account of the service; a deployment may replace it
// with the user defaults kMqttUsernameKey and kMqttPasswordKey.
constexpr const char* kMqttUsername = "Morvane";
constexpr const char* kDefaultMqttPassword = "Tw4nXe9Hs";

// The file base is made by appending "files/" to the API base, and no slash is added between them,
// so the API base has to end in "/".
Json preset(const std::string& title, const std::string& api, const std::string& mqtt)
{
    return Json { { "Title", title }, { "setting_custom_api", api }, { "File", api + "files/" },
        { "setting_custom_mqtt", mqtt } };
}

// A missing value and an empty one both come back as "", so callers need only one test for "not
// set".
std::string storedText(const char* key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

// One piece of a resource id as a path segment: percent-encoded, and "." or
// ".." spelled out so they name a file instead of a folder step.
std::string encodedSegment(std::string_view segment)
{
    if (segment == ".")
        return "%2E";
    if (segment == "..")
        return "%2E%2E";
    return platform::percentEncode(segment);
}

} // namespace

ServerEnvironment& ServerEnvironment::instance()
{
    static ServerEnvironment environment;
    return environment;
}

ServerEnvironment::ServerEnvironment()
{
    // The preset index and the start setting have their initial values before this body runs, so
    // the first reset sees preset 0 and no start setting.
    reset();
}

void ServerEnvironment::reset()
{
    applyPreset(chosenPreset_);
}

// Name and password fall back separately: with only a name stored, the built-in password is used
// with it. Both are read again each time addresses are applied, so a changed user default takes
// effect at the next reset.
void ServerEnvironment::applyMqttAccount()
{
    const std::string username = storedText(kMqttUsernameKey);
    mqttUsername_ = username.empty() ? kMqttUsername : username;
    const std::string password = storedText(kMqttPasswordKey);
    mqttPassword_ = password.empty() ? kDefaultMqttPassword : password;
}

void ServerEnvironment::setEnviroment(unsigned index)
{
    // The choice is recorded before it is applied, because a bad stored login setting makes
    // applyPreset end in reset(), which reads chosenPreset_ and would otherwise return to the old
    // preset. The start setting is dropped first too, or it would be laid over the new preset.
    chosenPreset_ = index;
    startSetting_.reset();
    applyPreset(index);
}

bool ServerEnvironment::setStartSetting(const Json& setting)
{
    if (setting.is_null()) {
        startSetting_.reset();
        reset();
        return true;
    }
    // All three addresses are checked before anything is stored, so a refused setting leaves the
    // current one in force. Topic and port are not required.
    const bool complete = setting.is_object() && !jsonStringAtPath(setting, "api/baseUri").empty()
        && !jsonStringAtPath(setting, "file/baseUri").empty() && !jsonStringAtPath(setting, "mqtt/host").empty();
    if (!complete)
        return false;
    startSetting_ = std::make_shared<const Json>(setting);
    reset();
    return true;
}

Json ServerEnvironment::startSetting() const
{
    return startSetting_ ? *startSetting_ : Json();
}

void ServerEnvironment::applyPreset(unsigned index)
{
    // The index is kept as given, even when it has no preset of its own: 9 is reported by
    // enviroment() while the addresses are those of preset 0.
    enviroment_ = index;
    const Json config = envConfigForType(index);
    serverEnv_ = jsonStringAtPath(config, "Title");
    apiBaseUrl_ = jsonStringAtPath(config, "setting_custom_api");
    fileBaseUrl_ = jsonStringAtPath(config, "File");
    mqttServer_ = jsonStringAtPath(config, "setting_custom_mqtt");
    // Presets carry no topic or port, so the defaults are put back here in case an earlier setting
    // replaced them.
    msgTopic_ = kDefaultTopic;
    mqttPort_ = kDefaultMqttPort;
    applyMqttAccount();
    if (startSetting_)
        applySetting(*startSetting_);

    // The empty-object test also ends the recursion: initFromLoginSetting stores an empty object
    // on failure and calls reset(), which comes back here and finds nothing to apply.
    const Json setting = platform::UserDefaults::standard().objectForKey(kMySettingKey);
    if (setting.is_object() && !setting.empty())
        initFromLoginSetting(setting);
}

// The fields are overwritten before completeness is judged, so after false they may hold blanks
// and the caller must rebuild them. The title in serverEnv_ stays that of the preset.
bool ServerEnvironment::applySetting(const Json& setting)
{
    fileBaseUrl_ = jsonStringAtPath(setting, "file/baseUri");
    apiBaseUrl_ = jsonStringAtPath(setting, "api/baseUri");
    const Json mqtt = jsonDictionaryAtPath(setting, "mqtt");
    msgTopic_ = jsonStringAtPath(mqtt, "topic");
    mqttServer_ = jsonStringAtPath(mqtt, "host");
    mqttPort_ = intValue(jsonStringAtPath(mqtt, "port"));
    applyMqttAccount();
    return !fileBaseUrl_.empty() && !apiBaseUrl_.empty() && !mqttServer_.empty();
}

bool ServerEnvironment::initFromLoginSetting(const Json& setting)
{
    // Success changes only the fields in memory. To survive the next reset, the setting must also
    // be stored under kMySettingKey.
    if (applySetting(setting))
        return true;

    // The stored setting has to be emptied before reset(), or applyPreset would read the same
    // incomplete setting again and never finish.
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(Json::object(), kMySettingKey);
    defaults.synchronize();
    reset();
    return false;
}

std::string ServerEnvironment::urlForResourceId(const std::string& resourceId) const
{
    if (resourceId.empty())
        return "";
    if (resourceId.find("://") != std::string::npos)
        return resourceId;
    std::string url = fileBaseUrl_;
    std::string_view rest = resourceId;
    // Slashes are copied and only the pieces between them encoded: "x/../y" adds "x/%2E%2E/y" to
    // the file base. A trailing slash leaves an empty last piece, so it is kept.
    for (;;) {
        const auto slash = rest.find('/');
        url += encodedSegment(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        url += '/';
        rest.remove_prefix(slash + 1);
    }
    return url;
}

Json ServerEnvironment::envConfigForType(unsigned index)
{
    switch (index) {
    case 1: return dictForOATest();
    case 2: return dictForOADev();
    case 3: return dictForOAME();
    case 4: return dictForOACustom();
    case 5: return dictForOACRM();
    default: return dictForOACOM();
    }
}

std::string ServerEnvironment::envTitleWithType(unsigned index)
{
    return jsonStringAtPath(envConfigForType(index), "Title");
}

Json ServerEnvironment::allEnvironments()
{
    // Entries are matched by title, not index, so an unknown index marks preset 0. Preset 5 is not
    // in the list; while it is active no entry is marked.
    const std::string active = envTitleWithType(instance().enviroment());
    Json list = Json::array();
    bool selected = false;
    for (unsigned index : { 0u, 4u, 2u, 3u, 1u }) {
        Json entry = envConfigForType(index);
        const bool isActive = !selected && jsonStringAtPath(entry, "Title") == active;
        selected = selected || isActive;
        entry["isSelect"] = isActive ? "YES" : "NO";
        list.push_back(std::move(entry));
    }
    return list;
}

Json ServerEnvironment::dictForOACOM() { return preset(kProductionTitle, kProductionApi, kProductionMqtt); }
Json ServerEnvironment::dictForOATest() { return preset("OA.Test", kDevelopmentApi, kTestBroker); }
Json ServerEnvironment::dictForOADev() { return preset("OA.Dev", kDevelopmentApi, kTestBroker); }
Json ServerEnvironment::dictForOAME() { return preset(kInternalTitle, kInternalApi, kTestBroker); }
Json ServerEnvironment::dictForOACRM() { return preset("OA.CRM", kCrmTestApi, kTestBroker); }

Json ServerEnvironment::dictForOACustom()
{
    // Each address falls back on its own. The file base follows the custom API address through
    // preset(), so that address too must end in "/".
    std::string api = storedText(kCustomApiKey);
    std::string mqtt = storedText(kCustomMqttKey);
    return preset("OA.Custom", api.empty() ? kDevelopmentApi : api, mqtt.empty() ? kTestBroker : mqtt);
}

std::string ServerEnvironment::mailEntryUrl() const
{
    // Read from the user defaults at each call, not kept in a field; a start setting is not
    // consulted.
    auto& defaults = platform::UserDefaults::standard();
    if (auto chosen = defaults.stringForKey("MAIL_ENTRY_URL"); chosen && !chosen->empty())
        return *chosen;
    // A company served from its own servers names its mail service with them.
    return jsonStringAtPath(defaults.objectForKey(kMySettingKey), "mail/entryUri");
}
