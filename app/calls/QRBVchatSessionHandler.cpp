// The engine side of a call session: join and hang-up, the media switches,
// in-room messages and the engine's callbacks turned into participant
// changes.
#include "calls/QRBVchatSession.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "calls/QRBAgora.h"
#include "calls/QRBVchatSettings.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Unlike vcsh_userInfoForUid this does not turn 0 into the current user, so the join and offline
// callbacks send 0 away before they use it.
std::string idOfUid(std::uint32_t uid) { return std::to_string(uid); }

} // namespace

void QRBVchatSession::willJoinSession()
{
    // The engine object is shared by all sessions, so this one claims the callbacks before it asks
    // to join. The session must already be owned by a shared pointer, or the weak pointer is
    // empty.
    QRBAgora::singleton()->setDelegate(weak_from_this());
    state = VchatSessionStateJoining;
}

void QRBVchatSession::didJoinSession()
{
    // The join callback ignores number 0, so the current user's own record is set to chatting
    // here, and made if absent. joinDate is left alone: the duration stays 0 until a caller sets
    // it.
    const std::string me = currentUserId();
    if (integerValue(me) > 0)
        if (auto info = userInfoForUserIdMakeOneIfNil(me, true))
            info->setState(VchatUserStateChatting);
    state = VchatSessionStateJoined;
}

void QRBVchatSession::willHangUpSession()
{
    state = VchatSessionStateHangingUp;
}

void QRBVchatSession::didHangUpSession()
{
    state = VchatSessionStateIdle;
}

void QRBVchatSession::joinThenDo(JoinCompletion completion)
{
    const auto myUid = engineUidForUserId(currentUserId());
    // A failed check answers at once, before this method returns, and leaves the state and the
    // engine's delegate untouched.
    if (!isValid(shared_from_this()) || !myUid) {
        if (completion)
            completion(std::string(kLocalCheckFailedText), false, 0);
        return;
    }
    willJoinSession();
    // One answer only: the engine's, or the time-out's when the engine keeps
    // quiet.
    auto pending = std::make_shared<JoinCompletion>(std::move(completion));
    // The timer and the engine's answer each hold a copy of this block, but the copies share one
    // completion through the pointer.
    auto finish = [pending](const std::optional<std::string>& error, bool ok, int elapsed) {
        // Taken out and cleared before it runs, so a completion that leads back here finds nothing
        // left to call. The explicit null is needed because a moved-from function has no defined
        // content.
        auto done = std::move(*pending);
        *pending = nullptr;
        if (done)
            done(error, ok, elapsed);
    };
    auto& loop = platform::RunLoop::main();
    if (joinTimeOut_)
        loop.cancel(joinTimeOut_);
    // Neither block keeps the session alive, so a caller that waits for the completion must hold
    // on to the session.
    std::weak_ptr<QRBVchatSession> weak = weak_from_this();
    joinTimeOut_ = loop.schedule(kJoinTimeOutSeconds, [weak, finish] {
        if (auto self = weak.lock()) {
            // Cleared before finish, because the completion may start a new join and store its
            // timer here, which a later clearing would lose.
            self->joinTimeOut_ = 0;
            finish(std::string(kJoinTimedOutText), false, 0);
        }
    });
    // Copied, so the answer is checked against the values that were asked for, even if the
    // session's id changes meanwhile.
    const std::string sessionId = objectId();
    const std::uint32_t uid = *myUid;
    QRBAgora::singleton()->kit()->joinChannelByKey(std::nullopt, sessionId, std::nullopt, uid,
        [weak, finish, sessionId, uid](const std::string& channel, std::uint32_t joinedUid, int elapsed) {
            auto self = weak.lock();
            if (!self)
                return;
            // The wait ends with any answer, also one that fails the checks below.
            if (self->joinTimeOut_) {
                platform::RunLoop::main().cancel(self->joinTimeOut_);
                self->joinTimeOut_ = 0;
            }
            // The channel name is compared by its integer value, not as text, in line with
            // isValid, which asks for a positive number.
            if (integerValue(channel) != integerValue(sessionId)) {
                finish(std::string(kChannelErrorText), false, 0);
            } else if (joinedUid != uid) {
                finish(std::string(kUserErrorText), false, 0);
            } else {
                // Done before the completion runs, so the caller already finds the state joined
                // and its own record chatting.
                self->didJoinSession();
                finish(std::nullopt, true, elapsed);
            }
        });
}

void QRBVchatSession::hangUpThenDo(HangUpCompletion completion)
{
    // Otherwise a join still waiting could report its time-out after the hang-up has begun.
    if (joinTimeOut_) {
        platform::RunLoop::main().cancel(joinTimeOut_);
        joinTimeOut_ = 0;
    }
    willHangUpSession();
    // Held until the engine has left: the end of a call must always run.
    auto self = shared_from_this();
    // The state stays at hanging up until the engine reports that it has left. It is idle by the
    // time the completion runs, and the completion is given success with no error.
    QRBAgora::singleton()->kit()->leaveChannel([self, completion = std::move(completion)](const platform::AgoraRtcStats&) {
        self->didHangUpSession();
        if (completion)
            completion(std::nullopt, true);
    });
}

void QRBVchatSession::applySettings(const QRBVchatSettings& settings)
{
    auto kit = QRBAgora::singleton()->kit();
    // Video is needed for either direction. With download on and upload off, the engine's video is
    // enabled but the local stream is muted, so the user sees others without sending a picture.
    if (settings.videoUploadEnabled || settings.videoDownloadEnabled)
        kit->enableVideo();
    else
        kit->disableVideo();
    kit->setEnableSpeakerphone(settings.speakerEnabled);
    kit->muteLocalVideoStream(!settings.videoUploadEnabled);
    kit->muteLocalAudioStream(!settings.audioUploadEnabled);
}

void QRBVchatSession::switchCamera()
{
    QRBAgora::singleton()->kit()->switchCamera();
}

void QRBVchatSession::sendInRoomMessageWithPayload(const Json& payload, const std::string& type)
{
    // A payload that is plain text, a number or null is dropped without notice, as is a message
    // with no type.
    if (!(payload.is_object() || payload.is_array()) || type.empty())
        return;
    // parseInRoomMessageWithData reads the same two keys on the receiving side, so both must
    // change together.
    const Json message = { { "type", type }, { "payload", payload } };
    QRBAgora::singleton()->kit()->sendVendorMessage(message.dump());
}

void QRBVchatSession::parseInRoomMessageWithData(const std::string& data, const std::string& senderId)
{
    // Bytes from another device: anything but a JSON object is dropped.
    const Json message = dictionaryWithJsonString(data);
    if (!message.is_object())
        return;
    const std::string type = jsonStringAtPath(message, "type");
    if (type.empty())
        return;
    // A message without a payload is still passed on, with a null value, so delegates must check
    // what kind they got.
    const Json payload = message.contains("payload") ? message.at("payload") : Json();
    // Holds the session while the delegates run, since one of them may let go of the last other
    // reference. The notifications below do the same.
    auto self = shared_from_this();
    enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) {
        if (d)
            d->vchatSessionDidReceiveInRoomMessageOfType(*self, type, payload, senderId);
    });
}

void QRBVchatSession::addDelegate(const std::weak_ptr<QRBVchatSessionDelegate>& delegate)
{
    // Held weakly, so adding a delegate does not keep it alive. Nothing checks for duplicates: one
    // added twice is told twice.
    delegates_.push_back(delegate);
}

void QRBVchatSession::enumerateDelegatesUsingBlock(const std::function<void(QRBVchatSessionDelegate*, std::size_t, bool&)>& block)
{
    // Walks a copy, because a delegate may add another during its call and so move the vector's
    // storage. The new one is first told at the next walk.
    const auto delegates = delegates_;
    bool stop = false;
    for (std::size_t i = 0; i < delegates.size() && !stop; ++i) {
        auto d = delegates[i].lock();
        // Delegates that are gone are skipped but still counted, so the index passed on can have
        // gaps.
        if (d)
            block(d.get(), i, stop);
    }
}

void QRBVchatSession::noticeDelegateUserStateUpdated()
{
    std::weak_ptr<QRBVchatSession> weak = weak_from_this();
    // Delegates are told from a timer 0.1 seconds later, not during the engine's callback, and
    // they see the session as it is by then.
    platform::RunLoop::main().schedule(platform::timerKey(this, "noticeDelegateUserStateUpdated"), kCoalesceDelay, [weak] {
        if (auto self = weak.lock())
            self->enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessoinUserStateUpdated(*self); });
    });
}

void QRBVchatSession::reportAudioIndication()
{
    std::weak_ptr<QRBVchatSession> weak = weak_from_this();
    // This has a key of its own, so volume news and state news wait on separate timers.
    platform::RunLoop::main().schedule(platform::timerKey(this, "reportAudioIndication"), kCoalesceDelay, [weak] {
        if (auto self = weak.lock())
            self->enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessoinVolumeUpdated(*self); });
    });
}

void QRBVchatSession::didJoinUserOfId(const std::string& userId)
{
    auto self = shared_from_this();
    // Told at once and not through a timer, because each call carries its own user id, which a
    // merged notice would lose.
    enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessionDidJoinUserOfId(*self, userId); });
}

void QRBVchatSession::didLeaveUserOfId(const std::string& userId)
{
    auto self = shared_from_this();
    enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessionDidLeaveUserOfId(*self, userId); });
}

// --- Engine callbacks ---

void QRBVchatSession::rtcEngineReportAudioVolumeIndicationOfSpeakers(platform::AgoraRtcEngineKit&, const std::vector<platform::AgoraRtcAudioVolumeInfo>& speakers, unsigned)
{
    for (const auto& speaker : speakers) {
        // Being reported as a speaker is taken as proof of being in the channel, so the record
        // becomes chatting, and is made if absent. The video, mute and quality callbacks reason
        // the same way.
        if (auto info = vcsh_userInfoForUid(speaker.uid)) {
            info->volume = speaker.volume;
            info->setState(VchatUserStateChatting);
        }
    }
    // Asked for once after the loop, however many speakers were reported.
    reportAudioIndication();
}

void QRBVchatSession::rtcEngineFirstLocalVideoFrameWithSize(platform::AgoraRtcEngineKit&, platform::Size, int)
{
    if (auto info = vcsh_userInfoForUid(0)) {
        info->videoEnabled = true;
        info->setState(VchatUserStateChatting);
    }
}

void QRBVchatSession::rtcEngineFirstRemoteVideoDecodedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, platform::Size size, int elapsed)
{
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->videoFirstSize = size;
        // A negative time becomes 0, as the cast would make it a huge number.
        info->videoFirstElapsed = static_cast<unsigned>(std::max(0, elapsed));
        info->videoEnabled = true;
        info->setState(VchatUserStateChatting);
    }
}

void QRBVchatSession::rtcEngineFirstRemoteVideoFrameOfUid(platform::AgoraRtcEngineKit& kit, std::uint32_t uid, platform::Size size, int elapsed)
{
    // Both callbacks fill the same fields, so the later of the two decides the size and the
    // elapsed time.
    rtcEngineFirstRemoteVideoDecodedOfUid(kit, uid, size, elapsed);
}

void QRBVchatSession::rtcEngineDidJoinedOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int elapsed)
{
    if (uid == 0)
        return;
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->setState(VchatUserStateChatting);
        info->loginFirstElapsed = elapsed != 0;
    }
    // Comes after the change to the record, so delegates already find the user chatting.
    didJoinUserOfId(idOfUid(uid));
}

void QRBVchatSession::rtcEngineDidOfflineOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int)
{
    if (uid == 0)
        return;
    // The record stays in the list as offline instead of being removed, which lets
    // insertNewMembersIntoSessionAsMembersBeingCalled ring the same user again.
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->videoEnabled = false;
        info->audioEnabled = false;
        info->setState(VchatUserStateOffline);
    }
    didLeaveUserOfId(idOfUid(uid));
}

void QRBVchatSession::rtcEngineDidAudioMuted(platform::AgoraRtcEngineKit&, bool muted, std::uint32_t uid)
{
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->audioEnabled = !muted;
        info->setState(VchatUserStateChatting);
    }
    noticeDelegateUserStateUpdated();
}

void QRBVchatSession::rtcEngineDidVideoMuted(platform::AgoraRtcEngineKit&, bool muted, std::uint32_t uid)
{
    if (auto info = vcsh_userInfoForUid(uid)) {
        // The call grid reads this flag: a chatting member whose video is muted gets the avatar in
        // place of the canvas when the layout is next prepared.
        info->videoEnabled = !muted;
        info->setState(VchatUserStateChatting);
    }
    noticeDelegateUserStateUpdated();
}

void QRBVchatSession::rtcEngineRemoteVideoStatOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, unsigned delay, unsigned bitrate, unsigned frameRate)
{
    // The figures are only stored. No delegate is told, here or in the audio quality callback.
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->videoDelay = delay;
        info->videoBitrate = bitrate;
        info->videoFramerate = frameRate;
        info->setState(VchatUserStateChatting);
    }
}

// A call whose connection broke shows it until the engine is back in the
// channel, rather than claiming to be joined.
void QRBVchatSession::rtcEngineConnectionDidLost(platform::AgoraRtcEngineKit&)
{
    // Only a joined call can drop. A loss while joining or hanging up must not overwrite that
    // state.
    if (state != VchatSessionStateJoined)
        return;
    state = VchatSessionStateDropped;
    auto self = shared_from_this();
    enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessionConnectionChanged(*self); });
}

void QRBVchatSession::rtcEngineDidRejoinChannel(platform::AgoraRtcEngineKit&, const std::string&, std::uint32_t, int)
{
    // Only a dropped call comes back, so a late rejoin cannot turn a call that is hanging up or
    // idle into a joined one.
    if (state != VchatSessionStateDropped)
        return;
    state = VchatSessionStateJoined;
    auto self = shared_from_this();
    enumerateDelegatesUsingBlock([&](QRBVchatSessionDelegate* d, std::size_t, bool&) { d->vchatSessionConnectionChanged(*self); });
}

void QRBVchatSession::rtcEngineAudioQualityOfUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, int quality, unsigned delay, unsigned lost)
{
    if (auto info = vcsh_userInfoForUid(uid)) {
        info->audioQuality = static_cast<unsigned>(std::max(0, quality));
        info->audioDelay = delay;
        info->audioLost = lost;
        info->setState(VchatUserStateChatting);
    }
}

void QRBVchatSession::rtcEngineReceiveVendorMessageFromUid(platform::AgoraRtcEngineKit&, std::uint32_t uid, const std::string& data)
{
    // The sender is taken from the engine's number for the device, not from anything written in
    // the message.
    parseInRoomMessageWithData(data, idOfUid(uid));
}
