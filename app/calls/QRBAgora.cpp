/*
 * Keeps one Agora engine for the process and relays its callbacks. The first kit() call creates
 * the engine, registers this object as its delegate and switches on the features calls rely on;
 * later calls return the same engine. Callbacks arrive here and go on to the current delegate,
 * which is held weakly, so a session can vanish without being unregistered.
 */
#include "calls/QRBAgora.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"

namespace {

// A function-local static, so it exists from the first use. It is returned by reference so that
// singleton() can fill it and resetForTesting() can empty it.
std::shared_ptr<QRBAgora>& holder()
{
    static std::shared_ptr<QRBAgora> one;
    return one;
}

// Both values go to enableAudioVolumeIndication in kit(); the interval is in milliseconds, so 1000
// asks for one volume report a second.
constexpr int kVolumeIntervalMs = 1000;
constexpr int kVolumeSmooth = 3;

} // namespace

std::shared_ptr<QRBAgora> QRBAgora::singleton()
{
    auto& one = holder();
    // The object has to be owned by a shared_ptr, because kit() passes weak_from_this() to the
    // engine; on an object with no such owner that would be an empty pointer and no callback would
    // arrive. The test and creation take no lock, hence the main-thread rule.
    if (!one)
        one = std::make_shared<QRBAgora>();
    return one;
}

void QRBAgora::resetForTesting()
{
    // Both halves have to go together. A surviving holder would keep its old kit_, and kit() would
    // then skip creating and preparing a new engine.
    holder().reset();
    platform::AgoraRtcEngineKit::resetForTesting();
}

std::string QRBAgora::vendorKey()
{
    return jsonStringAtPath(QRBSkinManager::shareInstance().thirdPartySettings(), "Agora");
}

// The choice is made at compile time by NDEBUG, and kit() applies it once, when the engine is
// made.
unsigned QRBAgora::logFilter()
{
#ifdef NDEBUG
    return 1;
#else
    return 255;
#endif
}

std::shared_ptr<platform::AgoraRtcEngineKit> QRBAgora::kit()
{
    // Everything in this block happens once per QRBAgora object. A setting added outside it would
    // be applied again on every kit() call, and canvas registration alone calls kit() often.
    if (!kit_) {
        // The engine gets a weak reference to this object while kit_ owns the engine, so the two
        // do not keep each other alive.
        kit_ = platform::AgoraRtcEngineKit::sharedEngineWithVendorKey(vendorKey(), weak_from_this());
        kit_->enableVendorMessage();
        kit_->enableVideo();
        kit_->startPreview();
        kit_->enableAudioVolumeIndication(kVolumeIntervalMs, kVolumeSmooth);
        kit_->setLogFilter(logFilter());
    }
    return kit_;
}

// The relays below share one pattern. delegate() locks the weak pointer afresh for each callback,
// so a setDelegate() takes effect from the next one, and the local d keeps the receiver alive
// until its method returns. With no delegate, or one already destroyed, the callback is dropped.
// Arguments pass through unchanged; a callback without a relay here would not reach the session.
void QRBAgora::rtcEngineDidOccurWarning(platform::AgoraRtcEngineKit& k, int w) { if (auto d = delegate()) d->rtcEngineDidOccurWarning(k, w); }
void QRBAgora::rtcEngineDidOccurError(platform::AgoraRtcEngineKit& k, int e) { if (auto d = delegate()) d->rtcEngineDidOccurError(k, e); }
// The volume indication that kit() enables is what produces these reports.
void QRBAgora::rtcEngineReportAudioVolumeIndicationOfSpeakers(platform::AgoraRtcEngineKit& k, const std::vector<platform::AgoraRtcAudioVolumeInfo>& s, unsigned t) { if (auto d = delegate()) d->rtcEngineReportAudioVolumeIndicationOfSpeakers(k, s, t); }
void QRBAgora::rtcEngineFirstLocalVideoFrameWithSize(platform::AgoraRtcEngineKit& k, platform::Size s, int e) { if (auto d = delegate()) d->rtcEngineFirstLocalVideoFrameWithSize(k, s, e); }
void QRBAgora::rtcEngineFirstRemoteVideoDecodedOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, platform::Size s, int e) { if (auto d = delegate()) d->rtcEngineFirstRemoteVideoDecodedOfUid(k, u, s, e); }
void QRBAgora::rtcEngineFirstRemoteVideoFrameOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, platform::Size s, int e) { if (auto d = delegate()) d->rtcEngineFirstRemoteVideoFrameOfUid(k, u, s, e); }
void QRBAgora::rtcEngineDidJoinedOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, int e) { if (auto d = delegate()) d->rtcEngineDidJoinedOfUid(k, u, e); }
void QRBAgora::rtcEngineDidOfflineOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, int r) { if (auto d = delegate()) d->rtcEngineDidOfflineOfUid(k, u, r); }
void QRBAgora::rtcEngineDidAudioMuted(platform::AgoraRtcEngineKit& k, bool m, std::uint32_t u) { if (auto d = delegate()) d->rtcEngineDidAudioMuted(k, m, u); }
void QRBAgora::rtcEngineDidVideoMuted(platform::AgoraRtcEngineKit& k, bool m, std::uint32_t u) { if (auto d = delegate()) d->rtcEngineDidVideoMuted(k, m, u); }
void QRBAgora::rtcEngineLocalVideoStatWithSentBitrate(platform::AgoraRtcEngineKit& k, unsigned b, unsigned f) { if (auto d = delegate()) d->rtcEngineLocalVideoStatWithSentBitrate(k, b, f); }
void QRBAgora::rtcEngineRemoteVideoStatOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, unsigned dl, unsigned b, unsigned f) { if (auto d = delegate()) d->rtcEngineRemoteVideoStatOfUid(k, u, dl, b, f); }
void QRBAgora::rtcEngineCameraDidReady(platform::AgoraRtcEngineKit& k) { if (auto d = delegate()) d->rtcEngineCameraDidReady(k); }
void QRBAgora::rtcEngineVideoDidStop(platform::AgoraRtcEngineKit& k) { if (auto d = delegate()) d->rtcEngineVideoDidStop(k); }
void QRBAgora::rtcEngineConnectionDidLost(platform::AgoraRtcEngineKit& k) { if (auto d = delegate()) d->rtcEngineConnectionDidLost(k); }
void QRBAgora::rtcEngineDidJoinChannel(platform::AgoraRtcEngineKit& k, const std::string& c, std::uint32_t u, int e) { if (auto d = delegate()) d->rtcEngineDidJoinChannel(k, c, u, e); }
void QRBAgora::rtcEngineDidRejoinChannel(platform::AgoraRtcEngineKit& k, const std::string& c, std::uint32_t u, int e) { if (auto d = delegate()) d->rtcEngineDidRejoinChannel(k, c, u, e); }
void QRBAgora::rtcEngineReportRtcStats(platform::AgoraRtcEngineKit& k, const platform::AgoraRtcStats& s) { if (auto d = delegate()) d->rtcEngineReportRtcStats(k, s); }
void QRBAgora::rtcEngineDidLeaveChannelWithStats(platform::AgoraRtcEngineKit& k, const platform::AgoraRtcStats& s) { if (auto d = delegate()) d->rtcEngineDidLeaveChannelWithStats(k, s); }
void QRBAgora::rtcEngineAudioQualityOfUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, int q, unsigned dl, unsigned l) { if (auto d = delegate()) d->rtcEngineAudioQualityOfUid(k, u, q, dl, l); }
void QRBAgora::rtcEngineNetworkQuality(platform::AgoraRtcEngineKit& k, int q) { if (auto d = delegate()) d->rtcEngineNetworkQuality(k, q); }
void QRBAgora::rtcEngineMediaEngineEvent(platform::AgoraRtcEngineKit& k, int c) { if (auto d = delegate()) d->rtcEngineMediaEngineEvent(k, c); }
// Paired with enableVendorMessage() in kit(), which turns vendor messages on.
void QRBAgora::rtcEngineReceiveVendorMessageFromUid(platform::AgoraRtcEngineKit& k, std::uint32_t u, const std::string& data) { if (auto d = delegate()) d->rtcEngineReceiveVendorMessageFromUid(k, u, data); }
void QRBAgora::rtcEngineDidApiCallExecute(platform::AgoraRtcEngineKit& k, const std::string& a, int e) { if (auto d = delegate()) d->rtcEngineDidApiCallExecute(k, a, e); }
