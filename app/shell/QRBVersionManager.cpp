/*
 * Compares the running edition with a server notice and, for editions with a store ID, with the
 * store's lookup reply, and shows an update card when one is due. setVersionDict stores the
 * notice, then picks between the server's card, a short message and the store lookup. isAlertView_
 * is set before a card is started and cleared by the closed handler; while it is set, new notices
 * are stored but not acted on. User defaults carry the limits across launches: the last version
 * reminded of, the last lookup time and the record of store prompts.
 */
#include "shell/QRBVersionManager.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/QueryEncoding.h"

namespace {

// The platform's distant past, in seconds since 1970.
constexpr double kDistantPast = -62135769600.0;

// Only text members of the notice count.
std::string versionNoticeText(const Json& notice, const char* key)
{
    if (!notice.is_object())
        return {};
    auto it = notice.find(key);
    return it != notice.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string versionInfoText(const char* key)
{
    // A value that isn't text is turned into its description, so a version stored as a number can
    // still be compared.
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : jsonDescription(value);
}

double versionNow()
{
    return platform::RunLoop::main().now();
}

} // namespace

QRBVersionManager& QRBVersionManager::shareInstance()
{
    static QRBVersionManager manager;
    return manager;
}

// Starts as an empty object, so versionDict() has something to refer to before the first notice
// arrives.
QRBVersionManager::QRBVersionManager()
    : versionDict_(std::make_unique<Json>(Json::object()))
{
}

void QRBVersionManager::listenForClosedNotice()
{
    // Closing an optional notice lets the next one through; the forced one
    // cannot be closed.
    setVersionNoticeClosedHandler([this] { setIsAlertView(false); });
}

// unique_ptr needs the complete Json type where the destructor is compiled, so it is defined here
// and not in the class.
QRBVersionManager::~QRBVersionManager() = default;

const Json& QRBVersionManager::versionDict() const
{
    return *versionDict_;
}

QRBVersionManager::Edition QRBVersionManager::edition() const
{
    // An edition that was set replaces all four values, with no fallback for single empty fields.
    // Otherwise they are read anew on each call.
    if (edition_)
        return *edition_;
    auto& skin = QRBSkinManager::shareInstance();
    std::string lookup = jsonStringAtPath(skin.defaultConfig(), "AppStoreLookupURL");
    return { skin.appStoreID(), versionInfoText("CFBundleVersion"), versionInfoText("CFBundleShortVersionString"),
        lookup.empty() ? kDefaultStoreLookupUrl : lookup };
}

void QRBVersionManager::setVersionDict(const Json& notice, bool ifCheckUpdateByCustom)
{
    *versionDict_ = notice.is_object() ? notice : Json::object();
    // The notice is stored before this test, so versionDict() is current even while a card blocks
    // further action.
    if (isAlertView_)
        return;
    if (checkUpdateByServer()) {
        alertUpdateViewByServer();
        return;
    }
    // When no notice is due, a check the user asked for ends with this message and doesn't go on
    // to the store lookup.
    if (ifCheckUpdateByCustom) {
        AlertBox::showMessage("已经是最新版本", 1);
        return;
    }
    checkUpdateByAppstore();
}

bool QRBVersionManager::checkUpdateByServer()
{
    const Json& notice = *versionDict_;
    // Set on each check, before any return, because alertUpdateViewByServer reads it afterwards.
    // The text "1" forces; the number 1 doesn't, as versionNoticeText drops it.
    force_ = versionNoticeText(notice, "forceUpdate") == "1";
    const std::string newest = versionNoticeText(notice, "ios");
    const int newer = compareVersionString(newest, edition().bundleVersion);
    // Saved before the due test, so the download address is kept even when no card follows.
    if (auto url = versionNoticeText(notice, "iosUrl"); !url.empty())
        platform::UserDefaults::standard().setString(url, kAppDownloadUrlKey);
    // A forced update ignores the reminder and is due again with each notice until the running
    // build has caught up.
    if (force_)
        return newer > 0;
    if (newer <= 0)
        return false;
    auto reminded = platform::UserDefaults::standard().stringForKey(kRemindVersionKey);
    // With build 118 running and 120 offered, the first notice is due. Once 120 is remembered it
    // compares equal and stays quiet, and 121 is due again.
    return !reminded || reminded->empty() || compareVersionString(newest, *reminded) > 0;
}

void QRBVersionManager::alertUpdateViewByServer()
{
    isAlertView_ = true;
    alertUpdateAndIsMust(force_);
}

void QRBVersionManager::alertUpdateAndIsMust(bool must)
{
    const std::string text = versionNoticeText(*versionDict_, "iosText");
    listenForClosedNotice();
    if (must) {
        showFeatureCard("软件更新", "newMustUpgradeVersionNotify", bundleImage("page_upperVersion"), text, "立即更新",
            nullptr);
        return;
    }
    // Editions with a store ID leave the optional card to the store lookup, with its own limits
    // and release notes, and so don't write the reminder version below.
    if (!edition().appStoreID.empty()) {
        checkUpdateByAppstore();
        return;
    }
    showFeatureCard("软件更新", "newEnterpriseVersionNotify", bundleImage("page_upperVersion"), text, "立即更新", nullptr);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(versionNoticeText(*versionDict_, "ios"), kRemindVersionKey);
    defaults.synchronize();
}

void QRBVersionManager::checkUpdateByAppstore()
{
    if (edition().appStoreID.empty())
        return;
    checkUpdateByAppstoreInBackground();
}

void QRBVersionManager::checkUpdateByAppstoreInBackground()
{
    auto& defaults = platform::UserDefaults::standard();
    const double last = std::strtod(defaults.stringForKey(kLastUpgradeCheckTimeKey).value_or("0").c_str(), nullptr);
    const double now = versionNow();
    // The absolute difference keeps a clock that was set back from blocking lookups until it
    // catches up. With no saved time, last is 0 and the lookup runs.
    if (std::fabs(now - last) < kStoreCheckIntervalSeconds)
        return;
    std::ostringstream stamp;
    // Default stream formatting keeps six digits, turning 1234567.5 into 1.23457e+06, too coarse
    // for an interval of an hour. Fixed notation keeps the seconds.
    stamp.setf(std::ios::fixed);
    stamp.precision(6);
    stamp << now;
    // Saved before the request is sent, so a failed lookup also uses up the hour.
    defaults.setString(stamp.str(), kLastUpgradeCheckTimeKey);

    const Edition running = edition();
    const std::string url = platform::appendQuery(running.storeLookupUrl, "id=" + platform::percentEncode(running.appStoreID));
    // The transport works on its own thread and answers on main: nothing
    // here waits for the store.
    platform::HttpClient::shared().send(platform::HttpRequest::json(platform::HttpMethod::post, url, nullptr),
        [this](const platform::HttpResponse& response) {
            if (!response.isSuccess()) {
                platform::Log::info("VersionCheck", "the store lookup failed ({})", response.statusCode);
                return;
            }
            handleStoreLookupReply(platform::parseJson(response.body));
        });
}

void QRBVersionManager::handleStoreLookupReply(const Json& reply)
{
    const Json results = jsonArrayAtPath(reply, "results");
    if (results.empty())
        return;
    const Json& first = results[0];
    std::string storeVersion = jsonStringAtPath(first, "version");
    // A reply without a version counts as 0.0.0, which isn't newer than an ordinary version, so
    // the comparison below ends the method. The download address is still saved first.
    if (storeVersion.empty())
        storeVersion = "0.0.0";
    const std::string trackViewUrl = jsonStringAtPath(first, "trackViewUrl");
    auto& defaults = platform::UserDefaults::standard();
    if (!trackViewUrl.empty())
        defaults.setString(trackViewUrl, kAppDownloadUrlKey);
    if (compareVersionString(storeVersion, edition().shortVersion) <= 0)
        return;

    Json info = defaults.objectForKey(kLastAppStorePromptInfoKey);
    if (!info.is_object())
        info = Json::object();
    std::int64_t count = 0;
    double lastPrompt = kDistantPast;
    // The record covers one store version. For a different one the count stays 0 and the last
    // prompt lies in the distant past, so a new version passes both limits at once.
    if (jsonStringAtPath(info, kPromptVersionKey) == storeVersion) {
        count = jsonIntegerAtPath(info, kPromptCountKey, 0);
        if (count >= kStorePromptsPerVersion)
            return;
        if (auto it = info.find(kPromptLastTimeKey); it != info.end() && it->is_number())
            lastPrompt = it->get<double>();
    }
    const double now = versionNow();
    // A first prompt for 3.2.0 stores count 1, and a second needs more than 172,800 seconds after
    // it. That one stores 2, and the count test above then refuses 3.2.0 for good.
    if (std::fabs(now - lastPrompt) <= kStorePromptSpacingSeconds)
        return;
    info[kPromptCountKey] = count + 1;
    info[kPromptLastTimeKey] = now;
    info[kPromptVersionKey] = storeVersion;
    // The record is written before the card is shown, so the prompt counts whatever the user does
    // with it.
    defaults.setObject(info, kLastAppStorePromptInfoKey);
    isAlertView_ = true;
    promptUpdateByAppstore(trackViewUrl, storeVersion, jsonStringAtPath(first, "releaseNotes"));
}

void QRBVersionManager::promptUpdateByAppstore(const std::string& url, const std::string& version,
    const std::string& releaseNotes)
{
    listenForClosedNotice();
    // Without an address from the lookup, the card gets the store's home page.
    showFeatureCard("发现新版本 " + version + "！", "newVersionNotify", bundleImage("page_upperVersion"), releaseNotes,
        "立即升级", nullptr, url.empty() ? kStoreHomePage : url);
}

int QRBVersionManager::compareVersionString(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, '.'))
            parts.push_back(part);
        // getline yields no part for an empty text or after a final dot, so an empty component is
        // added by hand: "1." becomes "1" and "", and "" becomes one component of value 0.
        if (text.empty() || text.back() == '.')
            parts.push_back("");
        return parts;
    };
    auto left = split(a);
    auto right = split(b);
    // Comparing "1.10.2" with "1.9" pads the second to 1, 9, 0. The first components are equal,
    // then 10 beats 9 as a number, though it would lose as text, and the result is 1. "2" and
    // "2.0" come out equal.
    const std::size_t n = std::max(left.size(), right.size());
    left.resize(n, "0");
    right.resize(n, "0");
    for (std::size_t i = 0; i < n; ++i) {
        // The integer value of a component, as the platform reads it: its
        // leading digits, 0 for none.
        const long long x = std::strtoll(left[i].c_str(), nullptr, 10);
        const long long y = std::strtoll(right[i].c_str(), nullptr, 10);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}
