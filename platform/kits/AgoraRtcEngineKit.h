#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class AgoraRtcEngineKit;
class Label;
class View;

// A place where the engine draws one member's video.
struct AgoraRtcVideoCanvas {
    std::uint32_t uid = 0;
    std::shared_ptr<View> view;
    int renderMode = 1;
};

struct AgoraRtcAudioVolumeInfo {
    std::uint32_t uid = 0;
    unsigned volume = 0;
};

struct AgoraRtcStats {
    unsigned duration = 0;
    unsigned txBytes = 0;
    unsigned rxBytes = 0;
    unsigned users = 0;
};

// The engine's callbacks, all optional. Main thread.
class AgoraRtcEngineDelegate {
public:
    virtual ~AgoraRtcEngineDelegate() = default;
    virtual void rtcEngineDidOccurWarning(AgoraRtcEngineKit&, int /*warning*/) { }
    virtual void rtcEngineDidOccurError(AgoraRtcEngineKit&, int /*error*/) { }
    virtual void rtcEngineReportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit&, const std::vector<AgoraRtcAudioVolumeInfo>& /*speakers*/, unsigned /*totalVolume*/) { }
    virtual void rtcEngineFirstLocalVideoFrameWithSize(AgoraRtcEngineKit&, Size, int /*elapsed*/) { }
    virtual void rtcEngineFirstRemoteVideoDecodedOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, Size, int /*elapsed*/) { }
    virtual void rtcEngineFirstRemoteVideoFrameOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, Size, int /*elapsed*/) { }
    virtual void rtcEngineDidJoinedOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, int /*elapsed*/) { }
    virtual void rtcEngineDidOfflineOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, int /*reason*/) { }
    virtual void rtcEngineDidAudioMuted(AgoraRtcEngineKit&, bool /*muted*/, std::uint32_t /*uid*/) { }
    virtual void rtcEngineDidVideoMuted(AgoraRtcEngineKit&, bool /*muted*/, std::uint32_t /*uid*/) { }
    virtual void rtcEngineLocalVideoStatWithSentBitrate(AgoraRtcEngineKit&, unsigned /*bitrate*/, unsigned /*frameRate*/) { }
    virtual void rtcEngineRemoteVideoStatOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, unsigned /*delay*/, unsigned /*bitrate*/, unsigned /*frameRate*/) { }
    virtual void rtcEngineCameraDidReady(AgoraRtcEngineKit&) { }
    virtual void rtcEngineVideoDidStop(AgoraRtcEngineKit&) { }
    virtual void rtcEngineConnectionDidLost(AgoraRtcEngineKit&) { }
    virtual void rtcEngineDidJoinChannel(AgoraRtcEngineKit&, const std::string& /*channel*/, std::uint32_t /*uid*/, int /*elapsed*/) { }
    virtual void rtcEngineDidRejoinChannel(AgoraRtcEngineKit&, const std::string& /*channel*/, std::uint32_t /*uid*/, int /*elapsed*/) { }
    virtual void rtcEngineReportRtcStats(AgoraRtcEngineKit&, const AgoraRtcStats&) { }
    virtual void rtcEngineDidLeaveChannelWithStats(AgoraRtcEngineKit&, const AgoraRtcStats&) { }
    virtual void rtcEngineAudioQualityOfUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, int /*quality*/, unsigned /*delay*/, unsigned /*lost*/) { }
    virtual void rtcEngineNetworkQuality(AgoraRtcEngineKit&, int /*quality*/) { }
    virtual void rtcEngineMediaEngineEvent(AgoraRtcEngineKit&, int /*code*/) { }
    virtual void rtcEngineReceiveVendorMessageFromUid(AgoraRtcEngineKit&, std::uint32_t /*uid*/, const std::string& /*data*/) { }
    virtual void rtcEngineDidApiCallExecute(AgoraRtcEngineKit&, const std::string& /*api*/, int /*error*/) { }
};

class RtcChannelHub;

// The real-time voice and video engine, played without audio or video
// transport: channels are kept by a hub (RtcChannelHub). Members joining and leaving, mute flags, volumes,
// first frames, statistics and vendor messages arrive as the real engine
// sends them, on the main loop and its clock. A registered canvas shows a
// drawn picture (the member's number and the time over a colour of the
// number) while that member sends video. Every call the app makes is
// recorded in order. Main thread.
class AgoraRtcEngineKit : public std::enable_shared_from_this<AgoraRtcEngineKit> {
public:
    using JoinSuccess = std::function<void(const std::string& channel, std::uint32_t uid, int elapsed)>;
    using LeaveDone = std::function<void(const AgoraRtcStats&)>;

    // The one engine of the process: made on the first call, later calls
    // change its key and delegate only.
    static std::shared_ptr<AgoraRtcEngineKit> sharedEngineWithVendorKey(const std::string& vendorKey, std::weak_ptr<AgoraRtcEngineDelegate> delegate);
    ~AgoraRtcEngineKit();
    AgoraRtcEngineKit(const AgoraRtcEngineKit&) = delete;
    AgoraRtcEngineKit& operator=(const AgoraRtcEngineKit&) = delete;

    int enableVendorMessage();
    int enableVideo();
    int disableVideo();
    int startPreview();
    int enableAudioVolumeIndication(int intervalMs, int smooth);
    int setLogFilter(unsigned filter);
    // Asks to join; the block runs once the hub confirmed the join (it may
    // never, or with another channel or number, as the hub was told).
    int joinChannelByKey(const std::optional<std::string>& key, const std::string& channelName, const std::optional<std::string>& info,
        std::uint32_t uid, JoinSuccess joinSuccess);
    int leaveChannel(LeaveDone leaveDone);
    int setEnableSpeakerphone(bool on);
    int muteLocalVideoStream(bool mute);
    int muteLocalAudioStream(bool mute);
    int switchCamera();
    // Delivered to every other member of the channel.
    int sendVendorMessage(const std::string& data);
    int setupLocalVideo(const AgoraRtcVideoCanvas& canvas);
    int setupRemoteVideo(const AgoraRtcVideoCanvas& canvas);

    // --- State, for the hub and for tests ---
    const std::string& vendorKey() const { return vendorKey_; }
    bool isInChannel() const { return joined_; }
    const std::string& channel() const { return channel_; }
    std::uint32_t uid() const { return uid_; }
    bool isVideoEnabled() const { return videoEnabled_; }
    bool isSpeakerphoneEnabled() const { return speakerphone_; }
    bool isLocalVideoMuted() const { return localVideoMuted_; }
    bool isLocalAudioMuted() const { return localAudioMuted_; }
    bool usesFrontCamera() const { return frontCamera_; }
    int volumeIndicationInterval() const { return volumeIntervalMs_; }
    unsigned logFilter() const { return logFilter_; }
    // Every call in order, as "name arg ...".
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // The canvas view registered for a number (0 is not used: the local
    // canvas is kept under its own number, or under 0 when it has none).
    std::shared_ptr<View> canvasViewForUid(std::uint32_t uid) const;
    // The picture's label in a registered canvas, nothing while that member
    // sends no video.
    std::shared_ptr<Label> pictureLabelForUid(std::uint32_t uid) const;
    std::shared_ptr<AgoraRtcEngineDelegate> delegate() const { return delegate_.lock(); }

    // Tests only: the engine as a fresh process has none (the next shared
    // engine is made anew).
    static void resetForTesting();

private:
    friend class RtcChannelHub;
    AgoraRtcEngineKit() = default;
    void record(std::string call);
    template<class F>
    void deliver(F f);
    void startRepeatingReports();
    void stopRepeatingReports();
    void volumeTick();
    void statsTick();
    void refreshPictures();
    bool memberSendsVideo(std::uint32_t uid) const;

    // Called by the hub, on the main loop.
    void hubJoined(const std::string& channel, std::uint32_t uid);
    void hubLeft();
    void hubMemberJoined(std::uint32_t uid, int elapsed, bool video);
    void hubMemberOffline(std::uint32_t uid, int reason);
    void hubMemberMuted(std::uint32_t uid, bool audio, bool muted);
    void hubVendorMessage(std::uint32_t uid, const std::string& data);
    void hubConnectionLost();
    void hubRejoined();
    void hubNetworkQuality(int quality);

    std::string vendorKey_;
    std::weak_ptr<AgoraRtcEngineDelegate> delegate_;
    std::vector<std::string> calls_;
    bool videoEnabled_ = false;
    bool previewing_ = false;
    bool vendorMessages_ = false;
    bool speakerphone_ = false;
    bool localVideoMuted_ = false;
    bool localAudioMuted_ = false;
    bool frontCamera_ = true;
    int volumeIntervalMs_ = 0;
    unsigned logFilter_ = 0;
    bool joining_ = false;
    bool joined_ = false;
    std::string channel_;
    std::uint32_t uid_ = 0;
    double joinedAt_ = 0;
    JoinSuccess joinSuccess_;
    RunLoop::TimerId volumeTimer_ = 0;
    RunLoop::TimerId statsTimer_ = 0;
    RunLoop::TimerId pictureTimer_ = 0;
    std::map<std::uint32_t, AgoraRtcVideoCanvas> canvases_;
    std::optional<std::uint32_t> localCanvasUid_;
    // Remote members of the joined channel and what they send.
    struct Remote {
        bool audioMuted = false;
        bool videoMuted = false;
    };
    std::map<std::uint32_t, Remote> remotes_;
};

} // namespace platform
