/*
 * Plays the application's state changes, updating state_ and calling the delegate in a fixed
 * order. The delegate is held weakly and locked anew for each call, so it may go away between two
 * steps without breaking the sequence. Answers to the notification registrations are posted to the
 * main run loop rather than given at once. Launching and returning to the foreground both end by
 * taking up waiting background transfers.
 */
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/BackgroundTransfers.h"

#include <random>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

std::vector<std::uint8_t> randomDeviceToken()
{
    std::random_device device;
    std::vector<std::uint8_t> token(32);
    for (auto& byte : token)
        byte = static_cast<std::uint8_t>(device() & 0xff);
    return token;
}

} // namespace

AppLifecycle& AppLifecycle::shared()
{
    static AppLifecycle lifecycle;
    return lifecycle;
}

AppLifecycle::AppLifecycle() : token_(randomDeviceToken()) { }

void AppLifecycle::launch()
{
    launch(Json::object());
}

void AppLifecycle::launch(const Json& launchOptions)
{
    state_ = State::Inactive;
    // Anything but an object becomes an empty object, so the delegate can look up keys without
    // checking the type.
    const Json options = launchOptions.is_object() ? launchOptions : Json::object();
    if (auto d = delegate())
        d->applicationWillFinishLaunching(options);
    if (auto d = delegate())
        d->applicationDidFinishLaunching(options);
    state_ = State::Active;
    if (auto d = delegate())
        d->applicationDidBecomeActive();
    resumeBackgroundTransfers();
}

void AppLifecycle::enterBackground()
{
    if (state_ == State::NotRunning || state_ == State::Background)
        return;
    // The delegate reads Inactive during the first call and Background during the second.
    state_ = State::Inactive;
    if (auto d = delegate())
        d->applicationWillResignActive();
    state_ = State::Background;
    if (auto d = delegate())
        d->applicationDidEnterBackground();
}

void AppLifecycle::enterForeground()
{
    if (state_ != State::Background)
        return;
    state_ = State::Inactive;
    if (auto d = delegate())
        d->applicationWillEnterForeground();
    NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    state_ = State::Active;
    if (auto d = delegate())
        d->applicationDidBecomeActive();
    resumeBackgroundTransfers();
}

// Without a delegate the completion is called right here, so the transfer service still gets its
// answer.
void AppLifecycle::resumeBackgroundTransfers()
{
    BackgroundTransfers::resumeWaiting([this](const std::string& identifier, std::function<void()> completion) {
        if (auto d = delegate())
            d->applicationHandleEventsForBackgroundURLSession(identifier, std::move(completion));
        else
            completion();
    });
}

void AppLifecycle::terminate()
{
    if (state_ == State::NotRunning)
        return;
    // The delegate must hear of the end before it is forgotten below.
    if (auto d = delegate())
        d->applicationWillTerminate();
    state_ = State::NotRunning;
    delegate_.reset();
}

void AppLifecycle::registerUserNotificationSettings(unsigned types)
{
    // Bits outside the three known types are dropped, so 15 becomes 7. The posted answer carries
    // its own copy, which a second registration cannot change.
    grantedTypes_ = types & (kBadge | kSound | kAlert);
    RunLoop::main().post([this, types = grantedTypes_] {
        if (auto d = delegate())
            d->applicationDidRegisterUserNotificationSettings(types);
    });
}

void AppLifecycle::registerForRemoteNotifications()
{
    // The token is copied at the time of the request; one set later counts for later requests
    // only.
    RunLoop::main().post([this, token = token_] {
        auto d = delegate();
        if (!d)
            return;
        if (token)
            d->applicationDidRegisterForRemoteNotifications(describeToken(*token));
        else
            d->applicationDidFailToRegisterForRemoteNotifications("no valid aps-environment");
    });
}

void AppLifecycle::setRemoteNotificationToken(std::optional<std::vector<std::uint8_t>> token)
{
    token_ = std::move(token);
}

// The bytes 01 ab 00 ff 10 give "<01ab00ff 10>", and no bytes give "<>".
std::string AppLifecycle::describeToken(const std::vector<std::uint8_t>& token)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (i && i % 4 == 0)
            text += ' ';
        text += kHex[token[i] >> 4];
        text += kHex[token[i] & 0xf];
    }
    text += '>';
    return text;
}

} // namespace platform
