#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

class WorkFile;

namespace platform {
class ViewController;
}

// Where the launch, the lifecycle events and the session sequences reach
// subsystems that sit above the shell or have not been built yet (the crash
// reporter, the map kits, the calendar, the net disk, the contact directory,
// the chat room, the CRM dictionary, the first-login overlay, WeChat, usage
// analytics and the version check). Each fills its entries at start-up; an
// empty entry is skipped, so the step it stands for does nothing. Main thread
// only, except where an entry says otherwise.
class AppLifecycleHooks {
public:
    static AppLifecycleHooks& shared();

    AppLifecycleHooks() = default;
    AppLifecycleHooks(const AppLifecycleHooks&) = delete;
    AppLifecycleHooks& operator=(const AppLifecycleHooks&) = delete;
    // Tests empty every entry by assigning a new set.
    AppLifecycleHooks& operator=(AppLifecycleHooks&&) = default;

    // --- Crash reporter ---
    std::function<void()> enableCrashReporter;
    std::function<bool()> hasPendingCrashReport;
    // Any thread: the pending report's bytes, nothing when it cannot be read.
    std::function<std::optional<std::string>()> loadPendingCrashReport;
    // Any thread.
    std::function<void()> purgePendingCrashReport;

    // --- Launch ---
    // On the launch's background thread: the two map vendors' kits with the
    // edition's keys.
    std::function<void(const std::string& baiduKey, const std::string& amapKey)> startMapKits;
    // The map view class hears of resign-active and become-active.
    std::function<void()> mapViewWillBackground;
    std::function<void()> mapViewDidForeground;
    // The WeChat kit's registration, once per process.
    std::function<void()> registerWEIXIN;

    // --- Calendar manager ---
    std::function<void()> calendarHandleAppDidLaunched;
    std::function<void()> calendarHandleAppDidEnterBackground;
    std::function<void()> calendarHandleAppDidResume;
    std::function<void()> calendarReset;
    // true: from the cache (background); false: the coalesced server fetch.
    std::function<void(bool fromCache)> calendarReloadEventsFromCache;

    // --- Net disk, contact directory, chat room, CRM ---
    std::function<void(int index)> netDiskUploadFileStart;
    // Opens the file preview with every action, asking first before a large
    // download over the mobile network.
    std::function<void(const std::shared_ptr<WorkFile>& file)> presentFilePreview;
    std::function<void()> openContactDoc;
    std::function<void()> closeContactDoc;
    std::function<void()> chatRoomOnEnterBackground;
    std::function<void()> chatRoomOnEnterForeground;
    std::function<void()> initCrmCustomerDic;

    // --- Sign-in screens ---
    // Whether a root screen is the first-run splash or the login screen
    // (besides the splash the shell made itself).
    std::function<bool(const platform::ViewController&)> isSignInScreen;

    // --- Login success ---
    // Shows the first-login loading overlay when it is due and answers true;
    // `whenGone` runs once the overlay goes away. False: no overlay.
    std::function<bool(std::function<void()> whenGone)> showLoginLoadingView;

    // --- Usage analytics and version check ---
    std::function<void()> ambushOnEnterForeground;
    std::function<void(const Json& version, bool ifCheckUpdateByCustom)> setVersionDict;
    // What the share extension's suites hold besides "Authorization", taken
    // away at logout.
    std::function<void()> removeShareExtensionData;
};
