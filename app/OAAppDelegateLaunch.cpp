// The launch, the root interface and the application's lifecycle events.
#include "OAAppDelegate.h"

#include "ChatUnreadBadges.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/StoredValues.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/categories/StringToNumber.h"
#include "SDK/customViews/CBNavigationController.h"
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"
#include "ShellScreens.h"
#include "shell/LoginCookie.h"
#include "shell/NavigatorController.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsWrites.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kLaunchAppIdKey = "AppId";
constexpr const char* kLaunchAppVersionKey = "AppVersion";
constexpr const char* kAppWillEnterForground = "kAppWillEnterForground";
constexpr const char* kWorkConsoleLoseState = "workconsoleappsviewlosestate";
constexpr std::size_t kDeviceTokenDigits = 64;

std::shared_ptr<OAAppDelegate>& currentDelegateSlot()
{
    static std::shared_ptr<OAAppDelegate> current;
    return current;
}

std::shared_ptr<platform::DispatchQueue>& settingsQueue()
{
    static std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::createSerial("settings_flush");
    return queue;
}

std::string infoText(const char* key)
{
    const Json value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<OAAppDelegate> OAAppDelegate::currentAppDelegate()
{
    return currentDelegateSlot();
}

void OAAppDelegate::awakeFromNib()
{
    if (!window_)
        window_ = std::make_shared<platform::Window>();
    if (!currentDelegateSlot())
        currentDelegateSlot() = shared_from_this();
}

bool OAAppDelegate::applicationWillFinishLaunching(const Json& launchOptions)
{
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.objectForKey(kOAEnvKey).is_null())
        defaults.setString("0", kOAEnvKey);
    appInitOnce();
    clearImageCachesOnUpgrade();
    appAsyncInitOnce();
    initUserAgentAndAuth();
    QZClient::instance().setDbDataSource(LocalCache::sharedInstance());
    window_->makeKeyAndVisible();
    registerNotification();
    refresh();
    checkFileCachePath();
    const Json remote = launchOptions.is_object() && launchOptions.contains("remoteNotification")
        ? launchOptions["remoteNotification"] : Json();
    if (remote.is_object())
        handleAPNSNotification(remote);
    return true;
}

bool OAAppDelegate::applicationDidFinishLaunching(const Json&)
{
    auto& hooks = AppLifecycleHooks::shared();
    if (hooks.calendarHandleAppDidLaunched)
        hooks.calendarHandleAppDidLaunched();
    QRBSkinManager::checkTimeZone();
    swizzling_numberMethod();
    if (hooks.registerWEIXIN)
        hooks.registerWEIXIN();
    return true;
}

void OAAppDelegate::appInitOnce()
{
    if (appInitDone_)
        return;
    appInitDone_ = true;
    installShellTools();
    auto& hooks = AppLifecycleHooks::shared();
    if (hooks.enableCrashReporter)
        hooks.enableCrashReporter();
    *bMqttSubscribed_ = false;
    netStatusOnMqttConnect_ = 0;
    // The time-zone check after launching tells the user through this: an
    // alert over whatever screen is on top.
    QRBSkinManager::shareInstance().showAlert = [](const std::string& title, const std::string& message,
                                                    const std::string& button) {
        auto top = topMostViewController();
        if (!top)
            return;
        auto alert = platform::AlertController::create(title, message, platform::AlertControllerStyle::Alert);
        alert->addAction(platform::AlertAction::create(button, platform::AlertActionStyle::Cancel));
        top->presentViewController(alert, true);
    };
    createWorkMenu();
    applyStatusBarStyle();
    mqtt_init();

    // What the layers below ask of the delegate.
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    auto& shell = AppShellHook::shared();
    shell.logoutByServer = [weak] {
        if (auto self = weak.lock())
            self->logoutByServer();
    };
    shell.onNetworkOK = [] { OAAppDelegate::onNetworkOK(); };
    auto& application = platform::AppLifecycle::shared();
    shell.setApplicationIconBadgeNumber = [&application](int number) {
        application.setApplicationIconBadgeNumber(number);
    };
    shell.badgesAllowed = [&application] {
        return (application.currentUserNotificationTypes() & platform::AppLifecycle::kBadge) != 0;
    };
    shell.registerForBadges = [&application] {
        application.registerUserNotificationSettings(platform::AppLifecycle::kBadge | platform::AppLifecycle::kSound
            | platform::AppLifecycle::kAlert);
    };
    ScreenShellHook::shared().appWindow = [weak]() -> std::shared_ptr<platform::Window> {
        auto self = weak.lock();
        return self ? self->window() : nullptr;
    };
    auto& chat = ChatStoreHook::shared();
    chat.makeOtherMqttRelatedRequest = [weak] {
        // On the main thread when the subscription is granted: the whole
        // catch-up. From the thread of a finished normal chat synchronisation
        // the requests that go out with a delay (chats, directory, unread
        // counts) are left out, so that a synchronisation never starts the
        // next one and the two do not chase each other for ever.
        const bool whole = platform::RunLoop::isMainThread();
        auto run = [weak, whole] {
            if (auto self = weak.lock())
                self->makeOtherMqttRelatedRequest(whole);
        };
        if (whole)
            run();
        else
            platform::RunLoop::main().post(run);
    };
    chat.refreshAppIconBadge = [] { refreshAppIconBadge(); };
}

void OAAppDelegate::appAsyncInitOnce()
{
    // The skin manager and the hooks belong to the main thread: the thread
    // gets copies of what it needs.
    auto& skin = QRBSkinManager::shareInstance();
    auto startMapKits = AppLifecycleHooks::shared().startMapKits;
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    performBlockOnBackground([startMapKits, baidu = skin.baiduMapAPIKey(), amap = skin.gaodeMapAPIKey(), weak] {
        if (startMapKits)
            startMapKits(baidu, amap);
        // The platform's notifier runs on the main loop.
        platform::RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                self->startNotificationNetwork();
        });
    });
}

void OAAppDelegate::startNotificationNetwork()
{
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    auto& reachability = platform::Reachability::shared();
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kReachabilityChangedNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->updateInterfaceWithReachability();
        });
    reachability.startNotifier();
}

void OAAppDelegate::updateInterfaceWithReachability()
{
    std::weak_ptr<OAAppDelegate> weak = weak_from_this();
    platform::RunLoop::main().schedule(kReachabilityCheckDelay, [weak] {
        auto self = weak.lock();
        if (self && isNetworkReachable())
            self->makeMqttConnect();
    });
}

bool OAAppDelegate::isReachable() const
{
    return platform::Reachability::shared().isReachable();
}

std::string OAAppDelegate::buildUserAgent()
{
    auto& defaults = platform::UserDefaults::standard();
    std::string deviceId = defaults.stringForKey(kDeviceIdKey).value_or("");
    if (deviceId.empty())
        deviceId = getDeviceUUID();
    auto& device = platform::Device::current();
    const std::string form = device.model().find("iPad") != std::string::npos ? "iPad" : "iPhone";
    const std::string channel = QRBSkinManager::shareInstance().isAppStoreVersion() ? "appstore" : "default";
    return "morvaneOA;" + infoText("CFBundleShortVersionString") + ";" + form + ";" + device.systemVersion() + ";"
        + channel + ";" + deviceId + ";" + device.hardwareModel();
}

void OAAppDelegate::initUserAgentAndAuth()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(platform::Bundle::main().bundleIdentifier(), kLaunchAppIdKey);
    defaults.setString(infoText("CFBundleShortVersionString"), kLaunchAppVersionKey);
    // On the disk in the background: the launch does not wait for it.
    synchronizeLater([] { platform::UserDefaults::standard().synchronize(); });
    auto& client = QZClient::instance();
    client.setAccessToken(QZUser::currentUser().accessToken());
    client.setAgentString(buildUserAgent());
    // Every later change of the token (a login, a refresh, the logout)
    // reaches the client without a relaunch.
    AppShellHook::shared().accessTokenChanged = [](const std::string& token) {
        QZClient::instance().setAccessToken(token);
    };
    // Each sign-in's login cookie reaches the web engine, for the service's
    // own pages.
    LoginCookie::installSignInHook();
}

void OAAppDelegate::synchronizeLater(std::function<void()> flush)
{
    settingsQueue()->async(std::move(flush));
}

void OAAppDelegate::waitForSettingsOnDisk()
{
    settingsQueue()->sync([] { });
}

void OAAppDelegate::registerNotification()
{
    platform::AppLifecycle::shared().registerUserNotificationSettings(
        platform::AppLifecycle::kBadge | platform::AppLifecycle::kSound | platform::AppLifecycle::kAlert);
}

void OAAppDelegate::applicationDidRegisterUserNotificationSettings(unsigned)
{
    platform::AppLifecycle::shared().registerForRemoteNotifications();
}

void OAAppDelegate::applicationDidRegisterForRemoteNotifications(const std::string& deviceTokenDescription)
{
    std::string text = deviceTokenDescription;
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    const auto open = text.find('<');
    if (open == std::string::npos)
        return;
    const std::string token = text.substr(open + 1, kDeviceTokenDigits);
    // Only a whole token is worth registering with the server.
    if (token.size() != kDeviceTokenDigits
        || !std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
        return;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(token, kDeviceTokenKey);
    defaults.synchronize();
}

void OAAppDelegate::refresh()
{
    if (QZUser::isLogin() && hasProvisionalUser()) {
        // Left behind by a recovery that never reached a login.
        QZUser::logout();
        clearProvisionalUser();
    }
    if (QZUser::isLogin()) {
        loginSuccess();
        return;
    }
    releaseNavigatorController();
    rootNavigationController_.reset();
    const auto subviews = window_->subviews();
    for (const auto& subview : subviews)
        subview->removeFromSuperview();
    auto splash = makeShellScreen(kFirstRunSplashVC);
    splash_ = splash;
    window_->setRootViewController(splash);
}

void OAAppDelegate::layoutUI()
{
    auto frame = createNavigatorController();
    auto navigation = CBNavigationController::create();
    styleNavigationController(frame, navigation);
    rootNavigationController_ = navigation;
    const auto subviews = window_->subviews();
    for (const auto& subview : subviews)
        if (!std::dynamic_pointer_cast<QZScreenMaskView>(subview))
            subview->removeFromSuperview();
    window_->setRootViewController(navigation);
    // The gradient is the bar's look: no picture over it.
    if (auto bar = navigation->navigationBar())
        bar->setBackgroundImage(platform::Image::create(1, 1));
    if (auto mask = QZScreenMaskView::sharedInstance(); mask && mask->superview())
        mask->keepOnTop();
}

void OAAppDelegate::checkFileCachePath()
{
    std::error_code error;
    const std::string folder = fileCacheDirectory();
    if (!std::filesystem::exists(folder, error))
        platform::Sandbox::createPrivateDirectories(folder);
}

bool OAAppDelegate::isSignInScreenRoot() const
{
    const auto root = window_ ? window_->rootViewController() : nullptr;
    if (!root)
        return true;
    if (root == splash_.lock())
        return true;
    auto& isSignIn = AppLifecycleHooks::shared().isSignInScreen;
    return isSignIn && isSignIn(*root);
}

// --- Lifecycle events ---

void OAAppDelegate::applicationWillResignActive()
{
    if (auto& hook = AppLifecycleHooks::shared().mapViewWillBackground)
        hook();
}

void OAAppDelegate::applicationDidEnterBackground()
{
    auto& hooks = AppLifecycleHooks::shared();
    isForeground_ = false;
    LocalCache::instance().onEnterBackground();
    if (hooks.chatRoomOnEnterBackground)
        hooks.chatRoomOnEnterBackground();
    if (bIsLogined_) {
        if (auto& refresh = ChatStoreHook::shared().refreshAppIconBadge)
            refresh();
    } else {
        setAppIconBadge(0);
    }
    if (hooks.calendarHandleAppDidEnterBackground)
        hooks.calendarHandleAppDidEnterBackground();
    mqtt_disconnect();
    platform::NotificationCenter::defaultCenter().post(kWorkConsoleLoseState);
    // The system may end an app in the background without a word.
    platform::writePendingUserDefaults();
}

void OAAppDelegate::applicationWillEnterForeground()
{
    auto& hooks = AppLifecycleHooks::shared();
    isForeground_ = true;
    if (QZUser::isLogin()) {
        QRBSkinManager::checkTimeZone();
        LocalCache::onEnterForeground();
        if (hooks.chatRoomOnEnterForeground)
            hooks.chatRoomOnEnterForeground();
        platform::NotificationCenter::defaultCenter().post(kAppWillEnterForground);
        makeMqttConnect();
        if (isReachable() && hooks.ambushOnEnterForeground)
            hooks.ambushOnEnterForeground();
        sendDeviceRequest(false);
        platform::RunLoop::main().schedule(kNetDiskResumeDelay, [] {
            if (auto& start = AppLifecycleHooks::shared().netDiskUploadFileStart)
                start(0);
        });
    }
    if (hooks.calendarHandleAppDidResume)
        hooks.calendarHandleAppDidResume();
}

void OAAppDelegate::applicationDidBecomeActive()
{
    if (auto& hook = AppLifecycleHooks::shared().mapViewDidForeground)
        hook();
}

void OAAppDelegate::applicationHandleEventsForBackgroundURLSession(const std::string&,
    std::function<void()> completionHandler)
{
    if (completionHandler)
        completionHandler();
}

void OAAppDelegate::applicationWillTerminate()
{
    // The settings changed in the last moments reach the file before the
    // process goes.
    platform::writePendingUserDefaults();
    if (currentDelegateSlot().get() == this)
        currentDelegateSlot().reset();
}
