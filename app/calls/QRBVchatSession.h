#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBModel.h"
#include "calls/QRBVchatSessionUserInfo.h"
#include "platform/kits/AgoraRtcEngineKit.h"

class QRBVchatSession;
class QRBVchatSettings;
class Thread;

// The states of a call session.
enum VchatSessionState : unsigned {
    VchatSessionStateIdle = 0,
    VchatSessionStateJoining = 1,
    VchatSessionStateJoined = 2,
    VchatSessionStateDropped = 3,
    VchatSessionStateHangingUp = 4,
};

// The types of the messages members of a call send each other in the channel.
namespace InRoomMessageType {
constexpr const char* kMembersInvited = "0";
constexpr const char* kRingingMembers = "1";
}

// Observers of a session; every message is optional.
class QRBVchatSessionDelegate {
public:
    virtual ~QRBVchatSessionDelegate() = default;
    virtual void vchatSessoinUserStateUpdated(QRBVchatSession&) { }
    virtual void vchatSessionDidJoinUserOfId(QRBVchatSession&, const std::string& /*userId*/) { }
    virtual void vchatSessionDidLeaveUserOfId(QRBVchatSession&, const std::string& /*userId*/) { }
    virtual void vchatSessoinVolumeUpdated(QRBVchatSession&) { }
    virtual void vchatSessionDidReceiveInRoomMessageOfType(QRBVchatSession&, const std::string& /*type*/, const Json& /*payload*/, const std::string& /*senderId*/) { }
    // The engine lost the channel, or found it again.
    virtual void vchatSessionConnectionChanged(QRBVchatSession&) { }
};

// One voice or video call as this device sees it: the session id (also the
// engine channel's name), who created it and who invited this user, the
// conversation, the session's state and one record per participant; with
// the engine side (joining, leaving, media switches, in-room messages) and
// the engine's callbacks turned into participant changes. Lives in memory
// only. Main thread.
class QRBVchatSession : public QRBModel, public platform::AgoraRtcEngineDelegate, public std::enable_shared_from_this<QRBVchatSession> {
public:
    using Ptr = std::shared_ptr<QRBVchatSession>;
    using UserInfo = QRBVchatSessionUserInfo::Ptr;
    using JoinCompletion = std::function<void(const std::optional<std::string>& error, bool success, int elapsed)>;
    using HangUpCompletion = std::function<void(const std::optional<std::string>& error, bool success)>;

    static constexpr const char* kLocalCheckFailedText = "本地参数检查失败";
    static constexpr const char* kChannelErrorText = "channel服务器错误";
    static constexpr const char* kUserErrorText = "user服务器错误";
    static constexpr const char* kJoinTimedOutText = "加入超时";
    static constexpr double kJoinTimeOutSeconds = 20;
    static constexpr double kCoalesceDelay = 0.1;
    static constexpr std::size_t kInRoomRunLength = 10;

    QRBVchatSession();
    ~QRBVchatSession() override;

    // --- Model ---
    static bool isValid(const std::shared_ptr<QRBVchatSession>& session);
    bool isEqualToSession(const std::shared_ptr<QRBVchatSession>& other) const;
    void setSerializedDictionary(const Json& dict) override;
    Json serializedDictionary() const override;

    bool needPushSesionCreationNotification = false;
    bool alreadyReceivedInitialMessageFromMyInviter = false;
    std::string createdById;
    std::string invitedById;
    std::string invitationMessage;
    std::shared_ptr<Thread> thread;
    unsigned type = 1;
    VchatSessionState state = VchatSessionStateIdle;
    std::optional<double> joinDate;
    std::set<std::string> responsibleInvitedIds;

    UserInfo userInfoForUserIdMakeOneIfNil(const std::string& userId, bool make);
    // Engine number 0 is the current user; no record for a number that is
    // no user's.
    UserInfo vcsh_userInfoForUid(std::uint32_t uid);
    void prepareCurrentUserInfoIfNeeded(const std::function<void(QRBVchatSessionUserInfo&)>& block);
    UserInfo currentUserInfo() const;
    const std::vector<UserInfo>& allUserInfos() const { return userInfos_; }
    std::vector<std::string> allUserIds() const;

    std::vector<UserInfo> queryUserInfosForState(VchatUserState state) const;
    std::vector<UserInfo> ringingUserInfos() const { return queryUserInfosForState(VchatUserStateRinging); }
    std::vector<UserInfo> chattingUserInfos() const { return queryUserInfosForState(VchatUserStateChatting); }
    std::vector<UserInfo> offlineUserInfos() const { return queryUserInfosForState(VchatUserStateOffline); }
    std::vector<UserInfo> onlineUserInfos() const;
    std::vector<std::string> queryUserIdsForState(VchatUserState state) const;
    std::vector<std::string> ringingUserIds() const { return queryUserIdsForState(VchatUserStateRinging); }
    std::vector<std::string> chattingUserIds() const { return queryUserIdsForState(VchatUserStateChatting); }
    std::vector<std::string> offlineUserIds() const { return queryUserIdsForState(VchatUserStateOffline); }
    std::vector<std::string> onlineUserIds() const;

    void insertNewMembersIntoSessionAsMembersBeingCalled(const std::vector<std::string>& userIds);
    std::vector<UserInfo> inactiveMembersToRemove() const;
    double durationSinceJoin() const;
    std::optional<std::string> sessionDurationDescription() const;
    static std::string stringFromTimeInterval(double seconds);

    // --- Handler: the engine side ---
    void willJoinSession();
    void didJoinSession();
    void willHangUpSession();
    void didHangUpSession();
    // The completion runs once: with the engine's answer, or with
    // kJoinTimedOutText when the engine has not confirmed after
    // kJoinTimeOutSeconds.
    void joinThenDo(JoinCompletion completion);
    void hangUpThenDo(HangUpCompletion completion);
    void applySettings(const QRBVchatSettings& settings);
    void switchCamera();
    void sendInRoomMessageWithPayload(const Json& payload, const std::string& type);
    void parseInRoomMessageWithData(const std::string& data, const std::string& senderId);
    void addDelegate(const std::weak_ptr<QRBVchatSessionDelegate>& delegate);
    void enumerateDelegatesUsingBlock(const std::function<void(QRBVchatSessionDelegate*, std::size_t index, bool& stop)>& block);
    void noticeDelegateUserStateUpdated();
    void reportAudioIndication();
    void didJoinUserOfId(const std::string& userId);
    void didLeaveUserOfId(const std::string& userId);

    // --- Engine callbacks ---
    void rtcEngineReportAudioVolumeIndicationOfSpeakers(platform::AgoraRtcEngineKit&, const std::vector<platform::AgoraRtcAudioVolumeInfo>& speakers, unsigned totalVolume) override;
    void rtcEngineFirstLocalVideoFrameWithSize(platform::AgoraRtcEngineKit&, platform::Size, int elapsed) override;
    void rtcEngineFirstRemoteVideoDecodedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, platform::Size, int elapsed) override;
    void rtcEngineFirstRemoteVideoFrameOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, platform::Size, int elapsed) override;
    void rtcEngineDidJoinedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int elapsed) override;
    void rtcEngineDidOfflineOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int reason) override;
    void rtcEngineDidAudioMuted(platform::AgoraRtcEngineKit&, bool muted, std::uint32_t uid) override;
    void rtcEngineDidVideoMuted(platform::AgoraRtcEngineKit&, bool muted, std::uint32_t uid) override;
    void rtcEngineRemoteVideoStatOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, unsigned delay, unsigned bitrate, unsigned frameRate) override;
    void rtcEngineConnectionDidLost(platform::AgoraRtcEngineKit&) override;
    void rtcEngineDidRejoinChannel(platform::AgoraRtcEngineKit&, const std::string& channel, std::uint32_t uid, int elapsed) override;
    void rtcEngineAudioQualityOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int quality, unsigned delay, unsigned lost) override;
    void rtcEngineReceiveVendorMessageFromUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, const std::string& data) override;

private:
    std::vector<UserInfo> userInfos_;
    std::vector<std::weak_ptr<QRBVchatSessionDelegate>> delegates_;
    platform::RunLoop::TimerId joinTimeOut_ = 0;
};

// Engine number of a user id: its integer value when that is a positive
// 32-bit number, else none.
std::optional<std::uint32_t> engineUidForUserId(const std::string& userId);
