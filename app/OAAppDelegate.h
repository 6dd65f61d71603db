#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "SDK/mqtt/MosquittoClientDeligate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"

class MosquittoClient;
class NavigatorController;
class MZEmojiLabel;
class MZEmojiLabelDelegate;
enum class EmojiLabelLinkKind : int;
namespace platform {
class DispatchQueue;
class Image;
class View;
class ViewController;
}

// The application delegate: the root of the running application. It owns
// the MQTT client and keeps the push channel connected while a user is signed
// in (OAAppDelegateMqtt.cpp), and dispatches what the server pushes over it
// or through remote notifications (OAAppDelegatePush.cpp). Main thread only,
// except where an operation says otherwise.
class OAAppDelegate : public MosquittoClientDeligate, public std::enable_shared_from_this<OAAppDelegate> {
public:
    // The application's state when a remote notification arrives.
    enum class ApplicationState { Active, Inactive, Background };

    static std::shared_ptr<OAAppDelegate> create();
    ~OAAppDelegate() override;
    OAAppDelegate(const OAAppDelegate&) = delete;
    OAAppDelegate& operator=(const OAAppDelegate&) = delete;

    // A user session is active (set by login success, cleared by logout and
    // before an organisation switch).
    bool bIsLogined() const { return bIsLogined_; }
    void setBIsLogined(bool value) { bIsLogined_ = value; }

    // --- MQTT connection ---
    // The last 23 characters of this installation's device UUID (32
    // upper-case hex digits under "morvane_oa_dev_uuid", made on first use):
    // the MQTT client id and the login's "imei". Any thread.
    static std::string getDeviceUUID();
    // Once: creates the client with the broker's account, host and port, the
    // serial queue "mqtt_queue" for the store writes of pushes, and plugs the
    // connection request and the subscription state into the layers below.
    void mqtt_init();
    // Runs the connection check 0.05 s later; calls within that time give one.
    void makeMqttConnect();
    // Restarts the 15 s check timer and runs the check now.
    void _makeMqttConnect();
    // Reconnects while signed in when the client is unconnected (or has been
    // connecting for a whole check interval), when the network changed since
    // the last connect, or when the broker host or port changed.
    void checkMqttConnection();
    // Disconnects, connects anew and subscribes "u/<user id>". A broker host
    // that is no host name or address is refused: nothing connects.
    void mqtt_connect();
    // From any thread; carried out on the main thread (waited for).
    void mqtt_subscribe(const std::string& topic);
    void mqtt_unsubscribe(const std::string& topic);
    void mqtt_unsubscribe_all();
    // Stops the check timer and disconnects; no check until makeMqttConnect.
    void mqtt_disconnect();
    // Publishes {"action", "content"} to the topic while connected; otherwise
    // asks for a connection and drops the message.
    void sendMQTTMessageWithTopic(const std::string& topic, const std::string& action, const Json& content);
    MosquittoClient* getMosquittoClient() const { return mosquittoClient_.get(); }
    // The first subscription of the current connection was granted. Any thread.
    bool isMqttSubscribed() const { return *bMqttSubscribed_; }
    // After that first grant: the store fetches what pushes may have missed.
    void onMqttSubscribeSuccess();

    const std::string& clientID() const { return clientID_; }
    const std::map<std::string, int>& subscribedTopics() const { return subscribedTopics_; }
    int nSubscribed() const { return nSubscribed_; }
    int netStatusOnMqttConnect() const { return netStatusOnMqttConnect_; }
    bool hasMqttConnectionTimer() const { return mqttConnectionTimer_ != 0; }
    const std::shared_ptr<platform::DispatchQueue>& mqttQueue() const { return mqttQueue_; }

    // --- The client's events ---
    void didConnect(unsigned code) override;
    void didDisconnect() override;
    void didSubscribe(unsigned messageId, const std::optional<std::vector<int>>& grantedQos) override;
    void didReceiveMessage(const Json& message, const std::string& mainKey, const std::string& subKey) override;

    // --- Push dispatch ---
    // "messages"/sub key and "chats"/sub key of a pushed message.
    void processMessage(const std::string& subKey, const Json& message);
    void processChatMsg(const std::string& subKey, const Json& message);
    // A remote notification: acted on only when the user opened it (the
    // application inactive or in the background).
    void applicationDidReceiveRemoteNotification(ApplicationState state, const Json& payload);
    // The remote notification that launched the application.
    void handleAPNSNotification(const Json& payload);
    // Only the two call actions have an effect; independent of MQTT.
    void didReceiveAPNSNotificationWithAction(const std::string& action, const Json& content);
    // The call notices to other users, on "messages/vchat".
    void pushVchatCreatedNotificationWithParam(const Json& content);
    void pushVchatInvitedNotificationWithParam(const Json& content);

    static constexpr double kMqttConnectDelay = 0.05;
    static constexpr double kMqttCheckInterval = 15;
    static constexpr int kMqttLogPriorities = 255;
    static constexpr int kMqttLogDestinations = 8;

    // --- tab frame, work menu, link taps and shell utilities (OAAppDelegateTabs.cpp, OAAppDelegateLinks.cpp) ---
private:
    std::shared_ptr<NavigatorController> navigatorController_;
    std::shared_ptr<platform::ViewController> workMenu_;
    std::shared_ptr<MZEmojiLabelDelegate> linkDelegate_;

public:
    // Makes a new main tab frame and holds it as the current one (login
    // success lays it out); badges, dots and bar updates from the layers
    // below reach the current frame.
    std::shared_ptr<NavigatorController> createNavigatorController();
    std::shared_ptr<NavigatorController> navigatorController() const { return navigatorController_; }
    // Drops the current frame (logout): hooks reach no frame until the next.
    void releaseNavigatorController();
    // Asks the current frame to update its navigation bar.
    void updateNaviBar();

    // The compose menu of the work feed (a placeholder until it registers
    // "WorkMenuController"); made once, on first need.
    void createWorkMenu();
    std::shared_ptr<platform::ViewController> workMenu() const { return workMenu_; }
    // Slides the menu in over the window in 0.3 s.
    void showWorkMenu();
    // With a completion: removes the menu at once and runs it; without:
    // slides it out in 0.3 s and then removes it. `animated` has no effect.
    void hideWorkMenu(bool animated, std::function<void()> completion = nullptr);
    // End of the hiding slide: the menu's view and controller leave the root.
    void menuAnimationFinish();
    static constexpr double kWorkMenuSlideDuration = 0.3;
    static constexpr const char* kWorkMenuController = "WorkMenuController";

    // A tapped link of a rich label that has no screen-specific handling:
    // web links open in the in-app browser (vote pages in the vote screen,
    // with the user's id and token only on the service's own API origin),
    // phone numbers and e-mail addresses go to the system, the action texts
    // open their screens; @mentions and topics do nothing.
    void mzEmojiLabelDidSelectLink(MZEmojiLabel& label, const std::string& link, EmojiLabelLinkKind kind);
    // The label delegate to give such labels; it forwards to the above.
    std::shared_ptr<MZEmojiLabelDelegate> linkDelegate();
    static constexpr const char* kInviteColleaguesText = "邀请你的同事";
    static constexpr const char* kReviewJoinRequestsText = "点击此处进行审核";
    static constexpr const char* kStartUsingText = "开始使用Quorbel";
    // Screens the link taps open, by class name in the screen registry. The
    // vote screen's factory takes {"url", "title", "isHideRightButton",
    // "isMessage"} as Json, the join-request list's {"inviteType"}, the
    // invitation screen std::monostate; the browser takes the address.
    static constexpr const char* kWebVoteViewController = "QZWebVoteViewController";
    static constexpr const char* kInviteViewController = "QZInviteVC";
    static constexpr const char* kInviteResultListViewController = "QZInviteResultListVC";

    // An alert with the title, the message and the one button "关闭"; does
    // nothing while the previous one has not been tapped away.
    void alert(const std::string& title, const std::string& message);
    static bool isAlertShowing();
    static constexpr const char* kAlertCloseButton = "关闭";

    // The status bar's network-activity indicator shows while the count of
    // running network activities is above 0.
    static void increaseNetworkActivityIndicator();
    static void decreaseNetworkActivityIndicator();
    static int networkActivityCount();

    // The SSID of the first supported interface with current network
    // information, or none.
    static std::optional<std::string> currentWiFiSSID();
    // The view drawn at scale 1 into an opaque picture of the main screen's size.
    static std::shared_ptr<platform::Image> captureView(const platform::View& view);
    // "<library>/profileImages/<user id>.png"; "" without a user id fit for
    // a file name.
    static std::string profileImageLocalPath();
    // "file://" URLs of the user's documents and library folders.
    static std::string applicationDocumentsDirectory();
    static std::string applicationLibraryDirectory();
    // Keeps the existing file (a "file://" URL or a path) out of backups;
    // whether that succeeded.
    static bool addSkipBackupAttributeToItemAtURL(const std::string& fileUrl);
    // Starts the change notifications of the internet reachability.
    static void registerForReachability();

private:
    OAAppDelegate();
    std::string connectKey() const;

    bool bIsLogined_ = false;
    std::unique_ptr<MosquittoClient> mosquittoClient_;
    std::shared_ptr<platform::DispatchQueue> mqttQueue_;
    std::map<std::string, int> subscribedTopics_;
    std::string clientID_;
    int nSubscribed_ = 0;
    // Read by the store from its own threads.
    std::shared_ptr<std::atomic<bool>> bMqttSubscribed_ = std::make_shared<std::atomic<bool>>(false);
    int netStatusOnMqttConnect_ = 0;
    platform::RunLoop::TimerId mqttConnectionTimer_ = 0;
    // When the last connect was asked for (main loop clock), so that a broker
    // that never answers cannot keep the client "connecting" for ever.
    double mqttConnectStartedAt_ = 0;
    // The refused broker host last logged, so a check every 15 s logs it once.
    std::string refusedHost_;
};
