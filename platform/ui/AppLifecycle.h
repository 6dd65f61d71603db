#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

// Posted (no object) right after the delegate heard of the return to the
// foreground, for screens that observe it themselves.
constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";

// What the application object tells its delegate as the application starts,
// moves between foreground and background, ends, and hears back from the
// remote-notification service. Every call comes on the main thread; the
// defaults do nothing.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // Launch options: {"remoteNotification": payload} when a tapped remote
    // notification started the application, else empty.
    virtual bool applicationWillFinishLaunching(const Json& /*launchOptions*/) { return true; }
    virtual bool applicationDidFinishLaunching(const Json& /*launchOptions*/) { return true; }
    virtual void applicationWillResignActive() { }
    virtual void applicationDidEnterBackground() { }
    virtual void applicationWillEnterForeground() { }
    virtual void applicationDidBecomeActive() { }
    virtual void applicationWillTerminate() { }
    // The answer to registerUserNotificationSettings: the types granted.
    virtual void applicationDidRegisterUserNotificationSettings(unsigned /*types*/) { }
    // The token's textual description: "<" then the bytes as hexadecimal
    // digits in groups of four bytes separated by blanks, then ">".
    virtual void applicationDidRegisterForRemoteNotifications(const std::string& /*deviceTokenDescription*/) { }
    virtual void applicationDidFailToRegisterForRemoteNotifications(const std::string& /*error*/) { }
    // The tasks of a background session the transfer service took up for the
    // application (at launch or on coming to the front) have all ended; the
    // delegate calls the completion handler when it has handled them.
    virtual void applicationHandleEventsForBackgroundURLSession(const std::string& /*identifier*/,
        std::function<void()> completionHandler)
    {
        completionHandler();
    }
};

// The application object's lifecycle, played headless: the program (or a
// test) launches it, sends it to the background and back and ends it; the
// object tells its delegate in the phone's order. It also stands in for the
// remote-notification registration and the icon badge. Main thread only.
class AppLifecycle {
public:
    enum class State { NotRunning, Active, Inactive, Background };
    // Notification types: badge, sound, alert.
    static constexpr unsigned kBadge = 1, kSound = 2, kAlert = 4;

    static AppLifecycle& shared();

    AppLifecycle(const AppLifecycle&) = delete;
    AppLifecycle& operator=(const AppLifecycle&) = delete;

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    State state() const { return state_; }

    // will finish, did finish, then active (did become active); then the
    // transfer service takes up waiting background tasks.
    void launch();
    void launch(const Json& launchOptions);
    // will resign active, then did enter background.
    void enterBackground();
    // will enter foreground, then did become active, then waiting background
    // tasks are taken up.
    void enterForeground();
    // will terminate; the object is then not running (and forgets its
    // delegate) until the next launch.
    void terminate();

    // --- Remote notifications ---
    // The answer arrives on a later turn of the main loop.
    void registerUserNotificationSettings(unsigned types);
    unsigned currentUserNotificationTypes() const { return grantedTypes_; }
    // Answers with the device token when one is set (the stand-in makes a
    // random one per process), else with a failure.
    void registerForRemoteNotifications();
    // Tests: the token the service hands out, or nothing for a failure.
    void setRemoteNotificationToken(std::optional<std::vector<std::uint8_t>> token);
    static std::string describeToken(const std::vector<std::uint8_t>& token);

    // --- Icon badge ---
    int applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(int number) { badgeNumber_ = number; }

private:
    AppLifecycle();
    void resumeBackgroundTransfers();

    std::weak_ptr<ApplicationDelegate> delegate_;
    State state_ = State::NotRunning;
    unsigned grantedTypes_ = 0;
    std::optional<std::vector<std::uint8_t>> token_;
    int badgeNumber_ = 0;
};

} // namespace platform
