#pragma once
#include <memory>
#include <string>

#include "platform/kits/AgoraRtcEngineKit.h"

// The one engine of the process, made on first use and kept for the life of
// the process. Every engine callback goes on to the delegate: the session
// that most recently began to join. Main thread.
class QRBAgora : public platform::AgoraRtcEngineDelegate, public std::enable_shared_from_this<QRBAgora> {
public:
    static std::shared_ptr<QRBAgora> singleton();
    // Creates and prepares the engine on the first call.
    std::shared_ptr<platform::AgoraRtcEngineKit> kit();
    std::shared_ptr<platform::AgoraRtcEngineDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<platform::AgoraRtcEngineDelegate> delegate) { delegate_ = std::move(delegate); }
    // The vendor key of the edition's configuration ("ThirdPartyAPI" "Agora").
    static std::string vendorKey();
    // The engine's own log: everything in debug builds, nothing beyond its
    // default elsewhere.
    static unsigned logFilter();

    // Tests only: the holder and the engine as a fresh process has them.
    static void resetForTesting();

    void rtcEngineDidOccurWarning(platform::AgoraRtcEngineKit&, int) override;
    void rtcEngineDidOccurError(platform::AgoraRtcEngineKit&, int) override;
    void rtcEngineReportAudioVolumeIndicationOfSpeakers(platform::AgoraRtcEngineKit&, const std::vector<platform::AgoraRtcAudioVolumeInfo>&, unsigned) override;
    void rtcEngineFirstLocalVideoFrameWithSize(platform::AgoraRtcEngineKit&, platform::Size, int) override;
    void rtcEngineFirstRemoteVideoDecodedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, platform::Size, int) override;
    void rtcEngineFirstRemoteVideoFrameOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, platform::Size, int) override;
    void rtcEngineDidJoinedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, int) override;
    void rtcEngineDidOfflineOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, int) override;
    void rtcEngineDidAudioMuted(platform::AgoraRtcEngineKit&, bool, std::uint32_t) override;
    void rtcEngineDidVideoMuted(platform::AgoraRtcEngineKit&, bool, std::uint32_t) override;
    void rtcEngineLocalVideoStatWithSentBitrate(platform::AgoraRtcEngineKit&, unsigned, unsigned) override;
    void rtcEngineRemoteVideoStatOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, unsigned, unsigned, unsigned) override;
    void rtcEngineCameraDidReady(platform::AgoraRtcEngineKit&) override;
    void rtcEngineVideoDidStop(platform::AgoraRtcEngineKit&) override;
    void rtcEngineConnectionDidLost(platform::AgoraRtcEngineKit&) override;
    void rtcEngineDidJoinChannel(platform::AgoraRtcEngineKit&, const std::string&, std::uint32_t, int) override;
    void rtcEngineDidRejoinChannel(platform::AgoraRtcEngineKit&, const std::string&, std::uint32_t, int) override;
    void rtcEngineReportRtcStats(platform::AgoraRtcEngineKit&, const platform::AgoraRtcStats&) override;
    void rtcEngineDidLeaveChannelWithStats(platform::AgoraRtcEngineKit&, const platform::AgoraRtcStats&) override;
    void rtcEngineAudioQualityOfUid(platform::AgoraRtcEngineKit&, std::uint32_t, int, unsigned, unsigned) override;
    void rtcEngineNetworkQuality(platform::AgoraRtcEngineKit&, int) override;
    void rtcEngineMediaEngineEvent(platform::AgoraRtcEngineKit&, int) override;
    void rtcEngineReceiveVendorMessageFromUid(platform::AgoraRtcEngineKit&, std::uint32_t, const std::string&) override;
    void rtcEngineDidApiCallExecute(platform::AgoraRtcEngineKit&, const std::string&, int) override;

private:
    std::shared_ptr<platform::AgoraRtcEngineKit> kit_;
    std::weak_ptr<platform::AgoraRtcEngineDelegate> delegate_;
};
