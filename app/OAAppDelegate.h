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
#include "baseViewController/ContactPickerRequest.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AppLifecycle.h"

class Contact;
class MosquittoClient;
class NavigatorController;
class OAFileCenterFile;
class Status;
class MZEmojiLabel;
class MZEmojiLabelDelegate;
class Thread;
enum class EmojiLabelLinkKind : int;
namespace platform {
class DispatchQueue;
class Image;
class NavigationController;
class View;
class ViewController;
class Window;
}

// The application delegate: the root of the running application. It launches
// the application and answers its lifecycle events (OAAppDelegateLaunch.cpp),
// runs the session sequences (OAAppDelegateSession.cpp), registers the device
// and fetches the unread counts (OAAppDelegateDevice.cpp). It owns the window
// and the MQTT client and keeps the push channel connected while a user is
// signed in (OAAppDelegateMqtt.cpp), and dispatches what the server pushes
// over it or through remote notifications (OAAppDelegatePush.cpp). Main
// thread only, except where an operation says otherwise.
class OAAppDelegate : public MosquittoClientDeligate,
                      public platform::ApplicationDelegate,
                      public std::enable_shared_from_this<OAAppDelegate> {
public:
    // Where the device registration keeps the server's device id and the push
    // token (user defaults); launch, sessions and registration share them.
    static constexpr const char* kDeviceIdKey = "deviceId";
    static constexpr const char* kDeviceTokenKey = "DeviceToken";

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
    // A connection found dead is redialled at once, not at the next check.
    void didFindConnectionDead() override;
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
    // The call notices to other users, on "messages/vchat". False when the
    // notice was not published (the push channel is down: it starts
    // connecting, and the caller may try again once it is up).
    bool pushVchatCreatedNotificationWithParam(const Json& content);
    bool pushVchatInvitedNotificationWithParam(const Json& content);
    bool isMqttConnected() const;

    static constexpr double kMqttConnectDelay = 0.05;
    static constexpr double kMqttCheckInterval = 15;
    static constexpr int kMqttLogPriorities = 255;
    static constexpr int kMqttLogDestinations = 8;

    // --- Launch, lifecycle and root interface (OAAppDelegateLaunch.cpp) ---
    // The delegate every subsystem reaches; set by awakeFromNib, cleared when
    // the application terminates.
    static std::shared_ptr<OAAppDelegate> currentAppDelegate();
    // What the main interface file does: makes the window and becomes the
    // current delegate unless there is one.
    void awakeFromNib();
    const std::shared_ptr<platform::Window>& window() const { return window_; }
    // The main tab frame and the stack it sits in; nothing while signed out.
    std::shared_ptr<NavigatorController> tabBarController() const { return navigatorController_; }
    const std::shared_ptr<platform::NavigationController>& rootNavigationController() const
    {
        return rootNavigationController_;
    }

    bool applicationWillFinishLaunching(const Json& launchOptions) override;
    bool applicationDidFinishLaunching(const Json& launchOptions) override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;
    // The share extension's posts that the system sent on for it have ended:
    // nothing is left to do but say so.
    void applicationHandleEventsForBackgroundURLSession(const std::string& identifier,
        std::function<void()> completionHandler) override;
    void applicationDidRegisterUserNotificationSettings(unsigned types) override;
    void applicationDidRegisterForRemoteNotifications(const std::string& deviceTokenDescription) override;

    // The launch's steps.
    void appInitOnce();
    void appAsyncInitOnce();
    void initUserAgentAndAuth();
    void registerNotification();
    // Resumes the stored session, else makes the first-run splash the root.
    void refresh();
    // The main tab frame in the app's navigation stack becomes the root;
    // a screen mask on the window stays.
    void layoutUI();
    void checkFileCachePath();
    // Watches reachability: each change checks the push connection 0.3 s
    // later while the internet is reachable.
    void startNotificationNetwork();
    void updateInterfaceWithReachability();
    bool isReachable() const;
    bool isForeground() const { return isForeground_; }
    // The user agent the launch built: "morvaneOA;<version>;<form>;<system>;
    // <channel>;<device id>;<model>".
    static std::string buildUserAgent();

    // The settings the launch and login success write reach the disk on a
    // queue of their own, off their path; this waits until they have.
    static void waitForSettingsOnDisk();

    static constexpr double kReachabilityCheckDelay = 0.3;
    static constexpr double kNetDiskResumeDelay = 2;

    // --- Session sequences (OAAppDelegateSession.cpp) ---
    void loginSuccess();
    // Tells the server, then clears the local session whatever it answers.
    static void logout();
    void loginFail() { logout(); }
    // A 401: logs out once, unless nobody is signed in on screen, and asks
    // the user to sign in again.
    void logoutByServer();
    bool bInLogoutByServer() const { return bInLogoutByServer_; }
    static void beforeSwitchCompany();
    static void afterSwitchCompany();
    // Runs the block under the crash-guard marker; a marker left behind by a
    // crash purges the pending report instead.
    void executeCrashReporterSafelyWithExecutionBlock(const std::function<void()>& block);
    static std::string crashGuardMarkerPath();
    // "Authorization" ("Bearer <token>") into, and out of, the four app-group
    // suites the share extension reads.
    static void shareExtensionShareData();
    static void removeShareExtensionAuthorization();
    static const std::vector<std::string>& shareExtensionSuites();

    // A flow that stores a user before any session is granted (the password
    // recovery keeps the code check's token to send the new password) marks
    // it: a launch that finds the mark forgets that user and shows the
    // splash rather than resume a session nobody signed in to. Login success
    // and logout take the mark away.
    static void markProvisionalUser();
    static bool hasProvisionalUser();
    static constexpr const char* kProvisionalUserKey = "kProvisionalUser";

    static constexpr const char* kReloginTitle = "重新登录";
    static constexpr const char* kReloginMessage = "请重新登录!";

    // --- Device registration and unread counts (OAAppDelegateDevice.cpp) ---
    // POST "config"; the reply's device id, CRM mode, broker, version and
    // notification settings are kept.
    void sendDeviceRequest(bool ifCheckUpdateByCustom);
    static Json deviceRequestParams();
    // Asks for the unread counts 0.2 s later; calls within that time give one.
    void requestUnread();
    void __requestUnread();
    void requestActivityUnread();
    // After the push subscription is granted: what pushes may have missed.
    // Without `withDelayedRequests` only the notification-centre changes and
    // the profile are asked for (the store's follow-up of a normal chat
    // synchronisation).
    void makeOtherMqttRelatedRequest(bool withDelayedRequests = true);
    // A 2xx reply: a chat synchronisation that failed online is retried.
    static void onNetworkOK();

    static constexpr double kUnreadDelay = 0.2;

    // --- other shell topics ---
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

public:
    // --- Usage analytics, version check, developer tools (OAAppDelegateTools.cpp) ---
    // Plugs usage analytics, the version check, WeChat's registration and
    // the share extension's clean-up into the launch's and sessions' hooks
    // and the base screen. At launch, before any screen loads.
    static void installShellTools();

    // --- URL handling, share-extension data and WeChat sharing (OAAppDelegateUrl.cpp) ---
    // The URL entry of the older systems: CamCard's cards, the share
    // extension's marker of this edition, documents, then WeChat. Whether
    // the URL was handled.
    bool applicationOpenURLSourceApplication(const std::string& url, const std::string& sourceApplication);
    // The URL entry of the newer systems: only "shareURL.oa" and documents.
    bool applicationOpenURLOptions(const std::string& url);
    // The oldest URL entry: WeChat's.
    bool applicationHandleOpenURL(const std::string& url);
    // A document handed over by another app ("file://"): sent to one
    // colleague, group or own department as a chat file, or saved into a
    // net-disk folder. Nothing for a path that is no readable file.
    void shareFilePushToContactBookViewController(const std::string& path);
    // Logout: every key the app writes into the share extension's suites
    // ("Authorization", "API_URL", "ContactArray") leaves all four.
    static void removeShareExtensionData();
    static const std::vector<std::string>& shareExtensionKeys();

    // WeChat, through its kit: registered once per process; each sharing
    // operation first checks the app is there and current.
    static void registerWEIXIN();
    static bool CheckWeixin();
    static void sendTextContent(int scene, const std::string& text);
    static void sendImageContent(int scene, const std::shared_ptr<platform::Image>& image);
    static void sendLinkContent(int scene, const std::string& link, const std::string& title, const std::string& detail,
        const std::shared_ptr<platform::Image>& thumbImage);

    // What the document flow asks of the contact book, the net disk and the
    // chat send pipeline, which sit above the shell: the contact book picker
    // ("QZContactBookViewController") made with a ContactPickerRequest, the
    // net-disk folder picker ("netDiskFolderPicker") with a FolderPickerRequest,
    // and the chat's file sending.
    using ContactPickerRequest = ::ContactPickerRequest;
    struct FolderPickerRequest {
        // The chosen folder: {"id", "name"}.
        std::function<void(const Json& folder)> picked;
        std::function<void()> cancel;
    };
    static constexpr const char* kContactBookViewController = "QZContactBookViewController";
    static constexpr const char* kNetDiskFolderPicker = "netDiskFolderPicker";
    // Local file path, duration and the conversation (made from its
    // "targetId" and "targetType").
    static inline std::function<void(const std::string& path, double duration, const std::shared_ptr<Thread>& thread)>
        sendShareFile;
    static constexpr double kShareFileDuration = 60;

public:
    // --- Chat send pipeline (OAAppDelegateChatSend.cpp) ---
    // Builds what the user sends into a conversation, stores it in the chat
    // store in state 1 (sending) under a fresh uuid, uploads its media first
    // where it has any, publishes it and keeps it moving until the server
    // acknowledges it. Each send returns the stored message for the chat
    // room to show; nullptr where nothing was sent. Main thread only.
    static std::shared_ptr<Status> sendTextMsg(const std::string& text, const std::shared_ptr<Thread>& thread);
    static std::shared_ptr<Status> sendDocMsg(const OAFileCenterFile& file, const std::shared_ptr<Thread>& thread);
    // Only to a user, a department or a chat group; nothing for another kind.
    static std::shared_ptr<Status> sendDocMsgToContact(const OAFileCenterFile& file, const Contact& contact);
    // A new picture (repost nullptr), or a stored one sent again (image may
    // be nullptr; nullptr is returned). Without startNow the new picture
    // waits in the store for the send queue.
    static std::shared_ptr<Status> sendImageMsg(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread, bool startNow);
    // The MP3 file in "imCache" named after a new uuid, which becomes the id.
    static std::shared_ptr<Status> sendAudioMsg(const std::string& path, double duration,
        const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread);
    // A local file handed over by another app; duration is not used.
    static std::shared_ptr<Status> sendShareFileMsg(const std::string& path, double duration,
        const std::shared_ptr<Status>& repost, const std::shared_ptr<Thread>& thread);
    // Publishes the message and arms its acknowledgement fallback. It waits
    // in the store for the send queue instead while the push channel is not
    // subscribed (asking for a connection when unconnected), and while an
    // older message of its conversation still sending has not been published
    // on this connection: a conversation's messages reach the server in the
    // order they were sent.
    static void mqtt_sendMessage(const std::shared_ptr<Status>& msg);
    void mqtt_sendMessage2(const std::string& json, const std::string& msgId);
    // The send queue's and the fallback's resend. Skips a message that is
    // sent or failed (as stored), gone from the store, in flight (being
    // uploaded, or published on this connection and waiting for its
    // fallback), or behind an older message of its conversation that is not
    // published on this connection yet. A message with nothing left to send
    // (its local file gone) is failed, so that it holds up nothing.
    static void resendMsg(const std::shared_ptr<Status>& msg);
    // "重发" on a failed row: sends it again whatever its state, unless its
    // upload is running.
    static void resendMsgByUser(const std::shared_ptr<Status>& msg);
    // Copies the message into each target's conversation (users, chat groups,
    // departments the user belongs to) and publishes it; the ids it did not
    // send to, in order.
    static std::vector<std::string> fowardMsg(const std::shared_ptr<Status>& msg,
        const std::vector<std::string>& targetIds);
    // Lets the user pick one colleague, group or department and sends the
    // file there after a confirmation; success runs after sending.
    static void selectContactToSendFile(const std::shared_ptr<OAFileCenterFile>& file, std::function<void()> success);
    // The picture unchanged when both sides are at most 512, else scaled so
    // that its longer side is 512.
    static std::shared_ptr<platform::Image> scaleChatImage(const std::shared_ptr<platform::Image>& image);
    // Whether the message is being uploaded or waits for its fallback.
    static bool isMsgInFlight(const std::string& msgId);
    // The push channel's connection went away: what was published on it
    // counts as not published.
    static void chatChannelLost();
    // A new subscription (main thread): forgets the publishes of the lost
    // connection and sends every waiting message, in order, whatever the
    // chat synchronisation does.
    static void chatChannelSubscribed();
    // Plugs the resend and the badges into the chat store and the document
    // flow's file sending. At start-up.
    static void installChatSendPipeline();

    // What the pipeline and the badges ask of the chat room, which sits above
    // the shell: it fills these at start-up. An upload's progress (message,
    // 0 to 1), from any thread; the unread total for the back button.
    static inline std::function<void(const std::shared_ptr<Status>& msg, float percent)> chatRoomUpdateMsgPercent;
    static inline std::function<void(int total)> chatRoomUpdateUnreadOnBackBtn;

    static constexpr double kAckFallbackDelay = 20;
    // Unacknowledged this long after its first publish, a message is failed
    // at its next fallback and waits for "重发".
    static constexpr double kSendingTimeout = 300;
    static constexpr int kChatImageMidSide = 512;

private:
    OAAppDelegate();
    std::string connectKey() const;
    std::string unreadKey() const;
    // The root the splash was made for: nobody is signed in while it is the
    // window's root.
    bool isSignInScreenRoot() const;
    void localLogout();
    static void clearProvisionalUser();
    // Runs the flush on the settings queue.
    static void synchronizeLater(std::function<void()> flush);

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

    // Launch, lifecycle and sessions.
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::NavigationController> rootNavigationController_;
    std::weak_ptr<platform::ViewController> splash_;
    bool isForeground_ = true;
    bool bInLogoutByServer_ = false;
    bool appInitDone_ = false;
    // A logout whose request is still under way.
    bool logoutPending_ = false;
};
