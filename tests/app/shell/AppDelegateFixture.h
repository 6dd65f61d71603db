#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "OAAppDelegate.h"
#include "PushHooks.h"
#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/QZClient.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "app/AppTest.h"
#include "app/shell/BrokerPeer.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/ChatStoreHook.h"
#include "store/LocalCache.h"
#include "support/Broker.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"

namespace apptest {

inline Json okReply(const Json& data = Json::object())
{
    return { { "status", "0" }, { "data", data } };
}

// The login setting pointing the API at the fake service and MQTT at a broker.
inline Json serverSetting(const testsupport::FakeRestService& service, const std::string& host, int port)
{
    return { { "api", { { "baseUri", service.url("/api/") } } }, { "file", { { "baseUri", service.url("/files/") } } },
        { "mqtt", { { "host", host }, { "port", std::to_string(port) }, { "topic", "messages/add" } } } };
}

// The push token the system hands out in these tests, and its 64 digits.
inline std::vector<std::uint8_t> deviceToken()
{
    std::vector<std::uint8_t> token;
    for (int i = 0; i < 32; ++i)
        token.push_back(static_cast<std::uint8_t>(0xa0 + i));
    return token;
}
inline std::string deviceTokenDigits()
{
    std::string digits;
    for (int i = 0; i < 32; ++i) {
        static constexpr char hex[] = "0123456789abcdef";
        digits += hex[(0xa0 + i) >> 4];
        digits += hex[(0xa0 + i) & 0xf];
    }
    return digits;
}

// A profile as "profile/login" and "profile/runas" answer it.
inline Json profile(const std::string& userId, const std::string& organizationId, const std::string& token)
{
    return { { "id", userId }, { "status", "1" }, { "type", "1" }, { "fullname", "张三" }, { "loginAccount", "13800000000" },
        { "access_token", token }, { "organization", { { "id", organizationId }, { "fullname", "演示公司" } } } };
}

// The application as the platform starts it: a delegate with its window, on
// a virtual clock, the API at a fake service and the broker a real one. The
// hooks of the subsystems above the shell record their calls in `steps`, in
// order. launch() runs the launch; storeUser() before it makes a cold start
// with a stored session.
class AppDelegateTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(broker.isRunning()) << broker.error();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
        service.on("*", "/api/*", testsupport::FakeRestReply::json(okReply()));
        service.on("POST", "/api/messages/sync", testsupport::FakeRestReply::json(okReply(
            { { "chat", { { "changes", Json::array() }, { "version", "c1" } } },
                { "message", { { "changes", Json::array() }, { "version", "v1" } } } })));
        QZUser::saveMySetting(serverSetting(service, broker.host(), broker.port()));
        platform::AppLifecycle::shared().setRemoteNotificationToken(deviceToken());
        // A phone of the company's, on Beijing time: the launch tells a user
        // in another zone so over everything else (its own test sets one).
        platform::TimeZone::setDefault("Asia/Shanghai");
        recordHooks();
    }

    void TearDown() override
    {
        auto& application = platform::AppLifecycle::shared();
        application.terminate();
        if (delegate)
            delegate->mqtt_disconnect();
        if (auto queue = ChatStoreHook::shared().mqttQueue) {
            bool drained = false;
            queue->async([&drained] { platform::RunLoop::main().post([&drained] { drained = true; }); });
            testsupport::runUntil([&] { return drained; });
        }
        // A synchronisation still running may wait for its retry on the
        // virtual clock.
        for (int turn = 0; turn < 40 && store._nPullStatus() == 1; ++turn) {
            testsupport::runUntil([&] { return store._nPullStatus() != 1; }, 0.1);
            clock.advance(1);
        }
        store.closeDB();
        delegate.reset();
        platform::Reachability::shared().stopNotifier();
        // Nothing writes into the home after it is gone.
        OAAppDelegate::waitForSettingsOnDisk();
        AppLifecycleHooks::shared() = AppLifecycleHooks();
        auto& push = PushHooks::shared();
        push.synchronizeContact = nullptr;
        push.setTabFeature = nullptr;
        apptest::clearAppShellHooks();
        ScreenShellHook::shared().appWindow = nullptr;
        auto& chat = ChatStoreHook::shared();
        chat.makeOtherMqttRelatedRequest = nullptr;
        chat.refreshAppIconBadge = nullptr;
        chat.mqttQueue = nullptr;
        chat.isMqttSubscribed = nullptr;
        QZClient::instance().setAccessToken("");
        QZUser::currentUser().setUserId(std::nullopt);
        QZUser::currentUser().setAccessToken(std::nullopt);
        platform::TimeZone::resetDefault();
    }

    // A signed-in user stored as the login leaves it; the service answers
    // "profile" with the same user.
    void storeUser(const std::string& userId, const std::string& organizationId, const std::string& token)
    {
        const Json data = profile(userId, organizationId, token);
        service.on("GET", "/api/profile", testsupport::FakeRestReply::json(okReply(data)));
        QZUser::createWithData(data)->save();
    }

    void launch(const Json& options = Json::object())
    {
        delegate = OAAppDelegate::create();
        delegate->awakeFromNib();
        auto& application = platform::AppLifecycle::shared();
        application.setDelegate(delegate);
        application.launch(options);
    }

    // Each hook of the subsystems above the shell records its name.
    void recordHooks()
    {
        auto& hooks = AppLifecycleHooks::shared();
        auto rec = [this](const char* name) {
            return [this, name] { record(name); };
        };
        hooks.enableCrashReporter = rec("enableCrashReporter");
        hooks.mapViewWillBackground = rec("mapViewWillBackground");
        hooks.mapViewDidForeground = rec("mapViewDidForeground");
        hooks.registerWEIXIN = rec("registerWEIXIN");
        hooks.calendarHandleAppDidLaunched = rec("calendarHandleAppDidLaunched");
        hooks.calendarHandleAppDidEnterBackground = rec("calendarHandleAppDidEnterBackground");
        hooks.calendarHandleAppDidResume = rec("calendarHandleAppDidResume");
        hooks.calendarReset = rec("calendarReset");
        hooks.calendarReloadEventsFromCache = [this](bool fromCache) {
            record(fromCache ? "calendarReloadFromCache" : "calendarReloadFromServer");
        };
        hooks.netDiskUploadFileStart = [this](int index) { record("netDiskUploadFileStart " + std::to_string(index)); };
        hooks.openContactDoc = [this] {
            record(LocalCache::instance().isOpen(LocalCache::Database::Contact) ? "openContactDoc" : "openContactDoc (closed)");
        };
        hooks.closeContactDoc = rec("closeContactDoc");
        hooks.chatRoomOnEnterBackground = rec("chatRoomOnEnterBackground");
        hooks.chatRoomOnEnterForeground = rec("chatRoomOnEnterForeground");
        hooks.initCrmCustomerDic = rec("initCrmCustomerDic");
        hooks.ambushOnEnterForeground = rec("ambushOnEnterForeground");
        hooks.showLoginLoadingView = [this](std::function<void()> whenGone) {
            record("showLoginLoadingView");
            overlayGone = std::move(whenGone);
            return true;
        };
        PushHooks::shared().synchronizeContact = rec("synchronizeContact");
    }
    void record(const std::string& step)
    {
        std::lock_guard lock(stepsLock);
        steps.push_back(step);
    }
    std::vector<std::string> recorded()
    {
        std::lock_guard lock(stepsLock);
        return steps;
    }
    // The recorded steps that are in `names`, in order.
    std::vector<std::string> recordedOf(const std::vector<std::string>& names)
    {
        std::vector<std::string> out;
        for (const auto& step : recorded())
            if (std::find(names.begin(), names.end(), step) != names.end())
                out.push_back(step);
        return out;
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : service.requests())
            n += r.path == path;
        return n;
    }
    std::optional<testsupport::FakeRestRequest> lastRequestTo(const std::string& path) const
    {
        std::optional<testsupport::FakeRestRequest> last;
        for (const auto& r : service.requests())
            if (r.path == path)
                last = r;
        return last;
    }
    // Waits for the requests to reach the service.
    bool waitForRequests(const std::string& path, std::size_t count)
    {
        return testsupport::runUntil([&] { return requestsTo(path) >= count; }, 30);
    }
    // Moves the virtual clock on by `step` until `done` holds. Work timed on
    // the clock is scheduled only once the main thread gets to it, which a
    // loaded machine may do after a first move of the clock.
    bool advanceClockUntil(const std::function<bool()>& done, double step, int turns = 50)
    {
        for (int turn = 0; turn < turns; ++turn) {
            clock.advance(step);
            if (testsupport::runUntil(done, testsupport::scaled(0.2)))
                return true;
        }
        return done();
    }
    std::shared_ptr<platform::ViewController> root() const { return delegate->window()->rootViewController(); }

    testsupport::Broker broker;
    testsupport::FakeRestService service;
    testsupport::VirtualClock clock;
    LocalCache& store = LocalCache::instance();
    std::shared_ptr<OAAppDelegate> delegate;
    std::mutex stepsLock;
    std::vector<std::string> steps;
    std::function<void()> overlayGone;
};

} // namespace apptest
