#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatSessionViewController.h"
#include "calls/QRBVchatSettings.h"
#include "platform/foundation/RunLoop.h"

class QRBVchatCanvasPool;
class QRBVchatShortcutEntrance;
class Status;
class Thread;
namespace platform {
class AudioFilePlayer;
}

// The one coordinator of calls: keeps the online session, starts calls from
// a conversation and announces them, rings for received ones, drives the call
// screen through its delegate protocol, observes the online session, drops
// members who do not answer and leaves a call that has become empty. Main
// thread.
class QRBVchatStore : public QRBVchatSessionViewControllerDelegate,
                      public QRBVchatSessionDelegate,
                      public std::enable_shared_from_this<QRBVchatStore> {
public:
    static constexpr const char* kGuardTitle = "已经有一个session了 你要挂断那个起个新的么";
    static constexpr const char* kGuardCancel = "取消";
    static constexpr const char* kGuardReplace = "挂断那个起个新的";
    static constexpr const char* kGuardJump = "跳到那个";
    static constexpr const char* kNoCallText = "没有正在进行的通话了";
    static constexpr double kTimerInterval = 1;
    static constexpr double kRingTimeOutSeconds = 30;
    static constexpr double kJoinFailureSeconds = 2;
    static constexpr unsigned kEmptyCheckEvery = 5;
    static constexpr double kTileRefreshInterval = 0.1;

    // The coordinator, made on first use.
    static std::shared_ptr<QRBVchatStore> currentStore();
    // Observes the two received-call notifications from start-up, fills the
    // chat room's call button and registers the call screens.
    static void load();
    // Drops the coordinator after ending everything it runs.
    static void resetEverythingStatic();

    // --- Entry points ---
    void launchWithMessageThread(const std::shared_ptr<Thread>& thread, const std::vector<std::string>& selectedMembers);
    static void checkAndAlertWhenCurrentSessionExistsAndTryToPresentCurrentSessionDoOnInsist(std::function<void()> block,
        const std::shared_ptr<QRBVchatSession>& newSessionToLaunch);
    void launchCurrentSession();
    void launchRingerWithNotification(const Json& content);

    // --- State ---
    std::shared_ptr<QRBVchatSession> onlineSession() const { return onlineSession_; }
    void setOnlineSession(std::shared_ptr<QRBVchatSession> session);
    std::shared_ptr<QRBVchatCanvasPool> canvasPool();
    std::shared_ptr<QRBVchatSessionViewController> currentViewController() const { return currentViewController_.lock(); }
    void setCurrentViewController(const std::shared_ptr<QRBVchatSessionViewController>& screen);
    std::shared_ptr<QRBVchatShortcutEntrance> shortcutEntrance();
    std::shared_ptr<QRBVchatShortcutEntrance> existingShortcutEntrance() const { return shortcutEntrance_; }
    const QRBVchatSettings& currentSettings() const { return currentSettings_; }
    bool isRinging() const { return ringPlayer_ != nullptr; }
    bool isTimerRunning() const { return timer_ != 0; }
    unsigned timerCounter() const { return timerCounter_; }
    // A call notice that could not go out yet (the push channel was down).
    bool hasPendingCreationNotice() const { return pendingNotice_ != nullptr; }

    // --- Class operations ---
    static std::shared_ptr<QRBVchatSession> makeSessionWithMessageThread(const std::shared_ptr<Thread>& thread, const std::vector<std::string>& selectedMembers);
    static std::string randomSessionId();
    static QRBVchatSettings defaultSettings();
    static void adaptCurrentUserInfo(QRBVchatSessionUserInfo* info, const QRBVchatSettings& settings);
    static std::optional<Json> invitationMessageForSession(const std::shared_ptr<QRBVchatSession>& session);
    // Whether the notice was published.
    static bool pushSessionCreatedNotificationForSession(const std::shared_ptr<QRBVchatSession>& session, std::function<void(bool)> block);
    static void pushSessionUpdatedNotificationForSession(const std::shared_ptr<QRBVchatSession>& session,
        const std::vector<std::string>& newlySelectedMemberIds, std::function<void(bool)> block);

    // --- Instance operations ---
    void joinSession(const std::shared_ptr<QRBVchatSession>& session);
    void hangUpCurrentSession() { hangUpCurrentSessionThenDo(nullptr); }
    void hangUpCurrentSessionThenDo(std::function<void()> block);
    void sendMemberIds(const std::vector<std::string>& ids, const std::string& type);
    void resetEverything();
    void sessionViewControllerDidPresent(QRBVchatSessionViewController& screen);
    // A text as a chat message: into a copy of the conversation, or into the
    // one-to-one conversation with each user (never the signed-in one). What
    // was sent is answered; nothing where the input names no one.
    std::shared_ptr<Status> sendMessageWithThread(const std::string& text, const std::shared_ptr<Thread>& thread);
    std::vector<std::shared_ptr<Status>> sendMessageToUserIds(const std::string& text, const std::vector<std::string>& userIds);
    std::shared_ptr<Status> sendMessageToUserId(const std::string& text, const std::string& userId);

    // --- The screen's delegate ---
    void sessionViewControllerWillAppear(QRBVchatSessionViewController&) override;
    void sessionViewControllerDidAppear(QRBVchatSessionViewController&) override;
    void sessionViewControllerPickUpButtonClicked(QRBVchatSessionViewController&) override;
    void sessionViewControllerHangUpButtonClicked(QRBVchatSessionViewController&) override;
    void sessionViewControllerDismissButtonClicked(QRBVchatSessionViewController&) override;
    void sessionViewControllerSwitchCameraButtonClicked(QRBVchatSessionViewController&) override;
    void sessionViewControllerDidInviteNewMembersOfIds(QRBVchatSessionViewController&, const std::vector<std::string>& ids) override;
    void sessionViewControllerSettingsDidChangeTo(QRBVchatSessionViewController&, const QRBVchatSettings& settings) override;

    // --- The session's observer ---
    void vchatSessoinUserStateUpdated(QRBVchatSession&) override;
    void vchatSessionDidJoinUserOfId(QRBVchatSession&, const std::string& userId) override;
    void vchatSessionDidLeaveUserOfId(QRBVchatSession&, const std::string& userId) override;
    void vchatSessionDidReceiveInRoomMessageOfType(QRBVchatSession&, const std::string& type, const Json& payload, const std::string& senderId) override;
    void vchatSessionConnectionChanged(QRBVchatSession&) override;

    // --- Steps, open for tests ---
    void timerFired();
    void ringerTimerFired();
    bool shouldLeaveForEmptySession() const;

    ~QRBVchatStore() override;

private:
    std::shared_ptr<QRBVchatSessionViewController> currentOrNewScreen();
    void startLocalVideo();
    void joinedSteps(const std::shared_ptr<QRBVchatSession>& session);
    void joinFailed(const std::shared_ptr<QRBVchatSession>& session, const std::string& error);
    void endOfCallSteps(const std::shared_ptr<QRBVchatSession>& ended);
    // Rings for a received call notice; an inviter the directory does not
    // know is looked up once (`inviterLookedUp` after that).
    void ringForNotice(const Json& content, bool inviterLookedUp);
    void startRinging();
    void cleanupRinging();
    void stopTimer();
    void retryPendingNotice();
    void queueTileInsert(const std::string& userId);
    void flushTileInserts();

    QRBVchatSettings currentSettings_ = defaultSettings();
    std::shared_ptr<QRBVchatSession> onlineSession_;
    std::shared_ptr<QRBVchatCanvasPool> canvasPool_;
    std::weak_ptr<QRBVchatSessionViewController> currentViewController_;
    std::shared_ptr<QRBVchatShortcutEntrance> shortcutEntrance_;
    std::shared_ptr<platform::AudioFilePlayer> ringPlayer_;
    platform::RunLoop::TimerId timer_ = 0;
    unsigned timerCounter_ = 0;
    platform::RunLoop::TimerId ringTimer_ = 0;
    std::shared_ptr<QRBVchatSession> pendingNotice_;
    // Members who came online and have no tile yet: the grid takes them at
    // most once per kTileRefreshInterval.
    std::vector<std::string> pendingInserts_;
    platform::RunLoop::TimerId insertTimer_ = 0;
    double lastInsertFlush_ = -1e9;
};
