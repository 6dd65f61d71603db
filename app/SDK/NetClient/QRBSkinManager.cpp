/*
 * Reads an edition's settings on first use from a configuration file in a resource bundle, and
 * keeps the organisation's skin in the key/value store. The settings getters go through
 * defaultConfig, which finds its file through defaultBundle; both remember their outcome, a
 * failure included, until resetForTesting. The skin takes another path: httpRequest stores the
 * reply's data as text and posts a notification, and getAppLogo parses that text at each call.
 */
#include "SDK/NetClient/QRBSkinManager.h"

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/StoredValues.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kBeijingTimeZone = "Asia/Shanghai";
constexpr const char* kSkinKey = "skin";

} // namespace

QRBSkinManager& QRBSkinManager::shareInstance()
{
    static QRBSkinManager manager;
    return manager;
}

QRBSkinManager::~QRBSkinManager() = default;

void QRBSkinManager::resetForTesting()
{
    auto& manager = shareInstance();
    manager.bundle_.reset();
    manager.bundleLooked_ = false;
    manager.config_.reset();
    manager.showAlert = nullptr;
}

std::string QRBSkinManager::defaultBundlePath() const
{
    return platform::Bundle::main().pathForResource("skin", "bundle").value_or("");
}

platform::Bundle* QRBSkinManager::defaultBundle()
{
    if (!bundleLooked_) {
        // Set before the search, so a missing folder is remembered too and later calls give
        // nullptr without another look at the disk.
        bundleLooked_ = true;
        auto path = defaultBundlePath();
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_directory(path, ec))
            bundle_ = std::make_unique<platform::Bundle>(path);
    }
    return bundle_.get();
}

const Json& QRBSkinManager::defaultConfig()
{
    if (!config_) {
        // The empty object is in place before the file is tried, so a missing bundle or a text
        // that is no JSON object leaves {} for the getters to read.
        config_ = std::make_unique<Json>(Json::object());
        // The platform keeps property lists as JSON files.
        auto* bundle = defaultBundle();
        if (auto path = bundle ? bundle->pathForResource("config", "json") : std::nullopt) {
            std::ifstream in(*path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            auto parsed = dictionaryWithJsonString(text);
            if (isDictionary(parsed))
                *config_ = std::move(parsed);
        }
    }
    return *config_;
}

std::string QRBSkinManager::configText(const char* key)
{
    return jsonStringAtPath(defaultConfig(), key);
}

std::string QRBSkinManager::appName() const
{
    return jsonDescription(platform::Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName"));
}

std::string QRBSkinManager::channelVersion() { return configText("ChannelVersion"); }
std::string QRBSkinManager::appStoreID() { return configText("AppStoreID"); }
bool QRBSkinManager::isAppStoreVersion() { return !appStoreID().empty(); }

bool QRBSkinManager::shouldSupportPellor()
{
    // true, 2 or the text "1" turn it on; a text such as "yes" is not made of digits and gives the
    // default 0.
    return jsonIntegerAtPath(defaultConfig(), "ShouldSupportPellor", 0) != 0;
}

Json QRBSkinManager::thirdPartySettings()
{
    return jsonDictionaryAtPath(defaultConfig(), "ThirdPartyAPI");
}

std::string QRBSkinManager::baiduMapAPIKey() { return jsonStringAtPath(thirdPartySettings(), "BaiDu"); }
std::string QRBSkinManager::gaodeMapAPIKey() { return jsonStringAtPath(thirdPartySettings(), "GaoDe"); }
std::string QRBSkinManager::weixinAPIKey() { return jsonStringAtPath(thirdPartySettings(), "WeiXin"); }

void QRBSkinManager::httpRequest()
{
    apiRequest("skin", ApiRequestMethod::GET, Json::object(),
        [](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            // The outcome is not looked at: a failed request keeps no skin.
            std::optional<std::string> text;
            // Absent and null leave the text unset, while an empty object is still stored as "{}".
            if (!isAbsent(data) && !data.is_null())
                text = jsonStringFromObject(data);
            setCachedValue(kSkinKey, text);
            // Posted after the text went to the store, so an observer that asks for the logo does
            // not run ahead of it.
            platform::NotificationCenter::defaultCenter().post(kGetSkinFinishedNotification);
        });
}

std::string QRBSkinManager::getAppLogo()
{
    auto skin = cachedValue(kSkinKey, "").value_or("");
    if (skin.empty())
        return "";
    return jsonStringAtPath(dictionaryWithJsonString(skin), "appLogo");
}

void QRBSkinManager::checkTimeZone()
{
    if (isGMT8TimeZone())
        return;
    auto& manager = shareInstance();
    if (manager.showAlert)
        manager.showAlert("提示", "您当前时区不是北京时间（东八区），但程序仍然默认使用北京时间显示。", "确定");
    // From here on isGMT8TimeZone holds while the default stays, so a later call returns early and
    // shows no second alert.
    platform::TimeZone::setDefault(kBeijingTimeZone);
}

bool QRBSkinManager::isGMT8TimeZone()
{
    return platform::TimeZone::defaultName() == kBeijingTimeZone;
}

bool QRBSkinManager::fileExistsAtAbsolutePath(const std::string& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}
