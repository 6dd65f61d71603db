// The device registration with the server, the unread counts behind the tab
// frame's dots, and the catch-up after the push subscription.
#include "OAAppDelegate.h"

#include "ChatUnreadBadges.h"

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "PushDispatchTable.h"
#include "PushHooks.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/categories/StringToNumber.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kMsgNotifySettingsKey = "kMsgNotifySettings";
constexpr const char* kCrmSyncTypeSwitchKey = "kCrmSyncTypeSwitch";
constexpr int kPostsTab = 2;
constexpr int kContactsTab = 3;

void putIfPresent(Json& params, const char* key, const std::string& value)
{
    if (!value.empty())
        params[key] = value;
}

std::string deviceInfoText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A count of the unread reply: absent when missing, else its text.
std::optional<std::string> unreadCount(const Json& data, const char* key)
{
    if (!data.is_object() || !data.contains(key) || data[key].is_null())
        return std::nullopt;
    return jsonStringAtPath(data, key);
}

void showPostsDot()
{
    if (auto& set = PushHooks::shared().setTabFeature)
        set(kPostsTab, true);
}

} // namespace

Json OAAppDelegate::deviceRequestParams()
{
    auto& defaults = platform::UserDefaults::standard();
    auto& skin = QRBSkinManager::shareInstance();
    auto& device = platform::Device::current();
    Json params = { { "appName", "morvaneOA" }, { "systemName", "ios" },
        { "channel", skin.isAppStoreVersion() ? "appstore" : "default" } };
    putIfPresent(params, "devToken", defaults.stringForKey(kDeviceTokenKey).value_or(""));
    std::string deviceId = defaults.stringForKey(kDeviceIdKey).value_or("");
    params["deviceId"] = deviceId.empty() ? getDeviceUUID() : deviceId;
    putIfPresent(params, "appVersion", deviceInfoText("CFBundleShortVersionString"));
    putIfPresent(params, "bundleDateVersion", deviceInfoText("CFBundleVersion"));
    putIfPresent(params, "systemVersion", device.systemVersion());
    putIfPresent(params, "deviceType", device.model());
    putIfPresent(params, "deviceName", device.hardwareModel());
    params["channelCode"] = skin.channelVersion();
    return params;
}

void OAAppDelegate::sendDeviceRequest(bool ifCheckUpdateByCustom)
{
    apiRequest("config", ApiRequestMethod::POST, deviceRequestParams(),
        [ifCheckUpdateByCustom](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            if (isAbsent(data) || !data.is_object())
                return;
            auto& defaults = platform::UserDefaults::standard();
            const Json device = jsonDictionaryAtPath(data, "device");
            if (device.contains("id") && !device["id"].is_null()) {
                defaults.setString(jsonStringAtPath(device, "id"), kDeviceIdKey);
                defaults.synchronize();
            }
            if (data.contains("crmSyncType") && data["crmSyncType"].is_string())
                setCachedInt(kCrmSyncTypeSwitchKey, intValue(data["crmSyncType"].get<std::string>()));
            // Only a broker the reply names: handing on nothing would make
            // the stored login setting lose its broker, and with it the
            // whole server setting.
            const Json mqtt = jsonDictionaryAtPath(data, "mqtt");
            if (!mqtt.empty())
                QZUser::changeMqttSetting(mqtt);
            if (auto& setVersion = AppLifecycleHooks::shared().setVersionDict) {
                const Json version = data.contains("version") && data["version"].is_object() ? data["version"] : Json();
                setVersion(version, ifCheckUpdateByCustom);
            }
            Json settings = jsonDictionaryAtPath(data, "notifyConfig");
            settings["userID"] = QZUser::currentUser().userId();
            defaults.setObject(settings, kMsgNotifySettingsKey);
            defaults.synchronize();
        });
}

std::string OAAppDelegate::unreadKey() const
{
    return platform::timerKey(this, "__requestUnread");
}

void OAAppDelegate::requestUnread()
{
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    platform::RunLoop::main().schedule(unreadKey(), kUnreadDelay, [weak] {
        if (auto self = weak.lock())
            self->__requestUnread();
    });
}

void OAAppDelegate::__requestUnread()
{
    apiRequest("notifications/unreadcount", ApiRequestMethod::GET, Json::object(),
        [](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            if (isAbsent(data) || !data.is_object())
                return;
            auto& center = platform::NotificationCenter::defaultCenter();
            if (auto unread = unreadCount(data, "unread"); unread && *unread != "0") {
                setCachedValue(kUnreadCommentCountKey, *unread);
                center.post(kActivityUnreadCommentNotificationKey, nullptr, data);
                showPostsDot();
            }
            if (auto drafts = unreadCount(data, "draftBoxUnread"); drafts && *drafts != "0")
                setCachedValue(kUnreadDraftCountKey, *drafts);
            if (auto posts = unreadCount(data, "postUnread"); posts && *posts != "0") {
                center.post(kActivityUnreadNotificationKey, nullptr, Json { { "unread", *posts } });
                showPostsDot();
            }
        });
}

void OAAppDelegate::requestActivityUnread()
{
    if (!QZUser::isLogin())
        return;
    apiRequest("notifications/unreadcount", ApiRequestMethod::GET, Json::object(),
        [](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            if (isAbsent(data) || !data.is_object())
                return;
            auto unread = unreadCount(data, "unread");
            if (!unread || *unread == "0")
                return;
            platform::NotificationCenter::defaultCenter().post(kActivityUnreadNotificationKey, nullptr, data);
            if (auto& set = PushHooks::shared().setTabFeature)
                set(kContactsTab, true);
        });
}

void OAAppDelegate::makeOtherMqttRelatedRequest(bool withDelayedRequests)
{
    auto& store = LocalCache::instance();
    if (withDelayedRequests)
        store.pullChatsAndMsgs();
    store.pullUnreadNotifyCenterItems();
    if (withDelayedRequests) {
        if (auto& synchronize = PushHooks::shared().synchronizeContact)
            synchronize();
        requestUnread();
    }
    QZUser::updateCurrentUser();
}

void OAAppDelegate::onNetworkOK()
{
    auto self = currentAppDelegate();
    if (self && self->bIsLogined_)
        LocalCache::instance().checkFailedPullChats();
    retryFailedChatReads();
}
