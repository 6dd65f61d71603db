// The session sequences: login success, logout, the server's end of a
// session and the organisation switch.
#include "OAAppDelegate.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "PushHooks.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringDateDisplay.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"
#include "shell/NavigatorTabBar.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kCrashGuardFolder = "CrashReporterGuard";
constexpr const char* kCrashGuardFile = "crash_guard_marker";
constexpr const char* kCrashGuardText = "some random stuff";
constexpr const char* kCrashDataFile = "_crash.data";
constexpr const char* kCrashContentType = "audio/mpeg3";
constexpr const char* kAuthorizationKey = "Authorization";
constexpr const char* kDefaultAvatarPicture = "man100";
// Characters of the kinds the first frame shows (digits, Latin, Chinese,
// punctuation), measured in each of its fonts ahead of it.
constexpr const char* kFirstFrameSample = "消息通讯录工作台我的 0123456789:-.ABCabc";

// The fonts the tab bar, the navigation bar and the conversation list lay
// out with.
std::vector<platform::Font> firstFrameFonts()
{
    using platform::Font;
    return { Font::systemFont(10), Font::systemFont(14), Font::systemFont(16), Font::systemFont(17),
        Font::boldSystemFont(17), Font::systemFont(12), Font::systemFont(13) };
}

std::string sessionInfoText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The feedback record that goes with an uploaded crash report.
Json crashFeedbackRecord(const std::string& url)
{
    auto& skin = QRBSkinManager::shareInstance();
    auto& user = QZUser::currentUser();
    const std::string content = "AppName:" + skin.appName() + " | Channel:" + skin.channelVersion()
        + " | Version:" + sessionInfoText("CFBundleShortVersionString") + " | Build:" + sessionInfoText("CFBundleVersion")
        + " | User:" + user.userId() + "(" + user.fullname() + ") | Company:" + user.organizationId().value_or("") + "("
        + user.organizationName() + ") | Account:" + user.loginAccount() + " | Url:" + url + "\r\n";
    return { { "content", content }, { "type", "0" } };
}

// On its own thread: the pending report goes to the server as a file, and
// is purged as soon as the upload has started.
void uploadPendingCrashReport()
{
    auto& hooks = AppLifecycleHooks::shared();
    auto load = hooks.loadPendingCrashReport;
    auto purge = hooks.purgePendingCrashReport;
    const std::string path = chatImageCacheDirectory() + "/" + kCrashDataFile;
    performBlockOnBackground([load, purge, path] {
        const auto report = load ? load() : std::nullopt;
        if (report) {
            platform::Sandbox::createPrivateDirectories(std::filesystem::path(path).parent_path().string());
            if (platform::AtomicFile::write(path, *report)) {
                uploadLocalFile(path, kCrashContentType, [](const Json& data, const std::optional<std::string>&,
                                                             const std::optional<std::string>&) {
                    if (isAbsent(data) || data.is_null())
                        return;
                    QZClient::instance().requestWithAPI("feedback", ApiRequestMethod::POST,
                        crashFeedbackRecord(jsonStringAtPath(data, "url")), nullptr);
                }, nullptr);
            }
        }
        if (purge)
            purge();
    });
}

} // namespace

void OAAppDelegate::loginSuccess()
{
    auto& hooks = AppLifecycleHooks::shared();
    bIsLogined_ = true;
    clearProvisionalUser();
    executeCrashReporterSafelyWithExecutionBlock([&hooks] {
        if (hooks.hasPendingCrashReport && hooks.hasPendingCrashReport())
            uploadPendingCrashReport();
    });

    // The tab bar's pictures and the lists' default avatar are decoded on a
    // worker while the store opens: the frame is made right after, and would
    // otherwise decode them one by one on the main thread. bundleImage
    // keeps what the worker decoded.
    auto pictures = NavigatorTabBar::firstFramePictures();
    pictures.push_back(kDefaultAvatarPicture);
    performBlockOnBackground([pictures = std::move(pictures)] {
        for (const auto& name : pictures)
            bundleImage(name);
    });

    // The same for the fonts the frame lays out with (fontconfig starts with
    // the first of them) and for the locale data of the list's dates.
    performBlockOnBackground(platform::fontPreparationForThisThread(firstFrameFonts(), kFirstFrameSample));
    performBlockOnBackground(prepareChatListDateFormats);

    // The four databases open side by side (each derives its key); the
    // directory reads its entries once the contact database is there.
    auto& store = LocalCache::instance();
    store.closeDB();
    store.openUserDatabases();
    if (hooks.openContactDoc)
        hooks.openContactDoc();

    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    auto registerDevice = [weak] {
        if (auto self = weak.lock())
            self->sendDeviceRequest(false);
    };
    if (!hooks.showLoginLoadingView || !hooks.showLoginLoadingView(registerDevice))
        registerDevice();
    QRBSkinManager::shareInstance().httpRequest();
    layoutUI();
    makeMqttConnect();
    if (hooks.calendarReloadEventsFromCache) {
        hooks.calendarReloadEventsFromCache(true);
        hooks.calendarReloadEventsFromCache(false);
    }
    platform::RunLoop::main().schedule(kNetDiskResumeDelay, [] {
        if (auto& start = AppLifecycleHooks::shared().netDiskUploadFileStart)
            start(0);
    });
    if (auto& synchronize = PushHooks::shared().synchronizeContact)
        synchronize();
    store.pullChatsAndMsgs();
    requestUnread();
    if (hooks.initCrmCustomerDic)
        hooks.initCrmCustomerDic();
    shareExtensionShareData();
    if (isReachable() && hooks.ambushOnEnterForeground)
        hooks.ambushOnEnterForeground();
}

std::string OAAppDelegate::crashGuardMarkerPath()
{
    const std::string folder = documentsSubdirectory(kCrashGuardFolder);
    return folder.empty() ? std::string() : folder + "/" + kCrashGuardFile;
}

void OAAppDelegate::executeCrashReporterSafelyWithExecutionBlock(const std::function<void()>& block)
{
    const std::string marker = crashGuardMarkerPath();
    std::error_code error;
    if (!marker.empty() && std::filesystem::exists(marker, error)) {
        // The last run ended inside the block: do not try it again.
        if (auto& purge = AppLifecycleHooks::shared().purgePendingCrashReport)
            purge();
        std::filesystem::remove(marker, error);
        return;
    }
    if (!marker.empty())
        platform::AtomicFile::write(marker, kCrashGuardText);
    if (block)
        block();
    if (!marker.empty())
        std::filesystem::remove(marker, error);
}

void OAAppDelegate::logout()
{
    auto self = currentAppDelegate();
    if (!self)
        return;
    self->bIsLogined_ = false;
    // One request at a time: the local logout follows its answer.
    if (self->logoutPending_)
        return;
    self->logoutPending_ = true;
    Json params = Json::object();
    const std::string token = platform::UserDefaults::standard().stringForKey(kDeviceTokenKey).value_or("");
    if (!token.empty())
        params["devicetoken"] = token;
    showGlobalLoading();
    std::weak_ptr<OAAppDelegate> weak = self;
    apiRequest("profile/logout", ApiRequestMethod::GET, params,
        [weak](const Json&, const std::optional<std::string>&, const std::optional<std::string>&) {
            if (auto self = weak.lock())
                self->localLogout();
        });
}

void OAAppDelegate::localLogout()
{
    if (!logoutPending_)
        return;
    logoutPending_ = false;
    auto& hooks = AppLifecycleHooks::shared();
    mqtt_unsubscribe_all();
    mqtt_disconnect();
    if (hooks.closeContactDoc)
        hooks.closeContactDoc();
    LocalCache::instance().closeDB();
    QZUser::logout();
    clearProvisionalUser();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("", kDeviceIdKey);
    defaults.synchronize();
    refresh();
    if (hooks.calendarReset)
        hooks.calendarReset();
    // Requests of the ended session that the server refused, or whose
    // replies now reach nobody, never hide what their screens showed.
    hideAllGlobalLoading();
    removeShareExtensionAuthorization();
    if (hooks.removeShareExtensionData)
        hooks.removeShareExtensionData();

    if (bInLogoutByServer_) {
        // Asked for on the splash, so that the change of root does not take
        // the alert away before the user answered it.
        auto alert = platform::AlertController::create(kReloginTitle, kReloginMessage,
            platform::AlertControllerStyle::Alert);
        std::weak_ptr<OAAppDelegate> weak = weak_from_this();
        alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Cancel,
            [weak](platform::AlertAction&) {
                if (auto self = weak.lock())
                    self->bInLogoutByServer_ = false;
            }));
        if (auto top = topMostViewController())
            top->presentViewController(alert, true);
        else
            bInLogoutByServer_ = false;
    }
}

void OAAppDelegate::logoutByServer()
{
    // The logout request itself was refused with the token the server had
    // already rejected: it will have no answer, so the local logout runs now.
    if (logoutPending_) {
        localLogout();
        return;
    }
    if (bInLogoutByServer_)
        return;
    if (!window_ || !window_->rootViewController() || isSignInScreenRoot())
        return;
    bInLogoutByServer_ = true;
    logout();
}

void OAAppDelegate::beforeSwitchCompany()
{
    auto self = currentAppDelegate();
    if (!self)
        return;
    self->bIsLogined_ = false;
    self->mqtt_unsubscribe_all();
    self->mqtt_disconnect();
    if (auto& close = AppLifecycleHooks::shared().closeContactDoc)
        close();
    LocalCache::instance().closeDB();
}

void OAAppDelegate::afterSwitchCompany()
{
    if (auto self = currentAppDelegate())
        self->loginSuccess();
}

// --- A user stored before any session ---

void OAAppDelegate::markProvisionalUser()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, kProvisionalUserKey);
    // On the disk before the flow goes on: a process that ends now must
    // still find the mark at its next launch.
    defaults.synchronize();
}

bool OAAppDelegate::hasProvisionalUser()
{
    return platform::UserDefaults::standard().boolForKey(kProvisionalUserKey);
}

void OAAppDelegate::clearProvisionalUser()
{
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.objectForKey(kProvisionalUserKey).is_null())
        return;
    defaults.removeObjectForKey(kProvisionalUserKey);
    defaults.synchronize();
}

// --- The share extension's suites ---

const std::vector<std::string>& OAAppDelegate::shareExtensionSuites()
{
    static const std::vector<std::string> suites { "group.Tavrin.ShareURL", "group.com.quorbel.Tavrin.ShareURL",
        "group.com.quorbel.Tavrin.ShareURL.Pellor", "group.com.quorbel.Tavrin.ShareURL.Drusk" };
    return suites;
}

void OAAppDelegate::shareExtensionShareData()
{
    const auto authorization = QZClient::instance().authString();
    for (const auto& name : shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        if (authorization)
            suite.setString(*authorization, kAuthorizationKey);
        else
            suite.removeObjectForKey(kAuthorizationKey);
    }
    // The extension reads each suite as soon as it is written; flushing the
    // four files to the disk takes longer than the rest of login success
    // and need not hold it up.
    synchronizeLater([] {
        for (const auto& name : shareExtensionSuites())
            platform::UserDefaults::suite(name).synchronize();
    });
}

void OAAppDelegate::removeShareExtensionAuthorization()
{
    for (const auto& name : shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        suite.removeObjectForKey(kAuthorizationKey);
        suite.synchronize();
    }
}
