/*
 * Plays a voice and video engine without carrying media: the app's calls are recorded and change
 * flags, while RtcChannelHub keeps the channels. A join goes out through joinChannelByKey and
 * comes back through hubJoined, which starts the volume and statistics timers; hubLeft clears the
 * members and stops them. Events about remote members update remotes_ at once and reach the
 * delegate on a later turn through deliver, whereas the timer reports call it directly.
 * refreshPictures redraws the canvases from the current flags, so calls that change a video flag
 * run it afterwards.
 */
#include "platform/kits/AgoraRtcEngineKit.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/foundation/Log.h"
#include "platform/kits/RtcChannelHub.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {

std::shared_ptr<AgoraRtcEngineKit>& sharedSlot()
{
    // This strong reference keeps the engine alive between calls even if the app holds none.
    static std::shared_ptr<AgoraRtcEngineKit> engine;
    return engine;
}

constexpr int kPictureTag = 0x52544350;  // marks the drawn picture's label
constexpr double kStatsInterval = 2;
const Size kFrameSize { 640, 480 };

std::string flag(bool on) { return on ? "1" : "0"; }

// A steady colour per member, so two tiles never look alike by accident.
Color colourOfUid(std::uint32_t uid)
{
    // The product wraps at 32 bits and spreads neighbouring numbers apart. Each channel takes 7
    // bits plus 40 and so lies between 40 and 167; uid 1 gives 89, 161, 95.
    const std::uint32_t h = uid * 2654435761u;
    return Color::rgb(40 + (h & 0x7f), 40 + ((h >> 8) & 0x7f), 40 + ((h >> 16) & 0x7f));
}

std::string clockText(double seconds)
{
    // Drops the fraction and the day and shows UTC whatever the machine's time zone: 86461.7
    // becomes "00:01:01".
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace

std::shared_ptr<AgoraRtcEngineKit> AgoraRtcEngineKit::sharedEngineWithVendorKey(const std::string& vendorKey, std::weak_ptr<AgoraRtcEngineDelegate> delegate)
{
    auto& engine = sharedSlot();
    // The constructor is private, so std::make_shared could not reach it.
    if (!engine)
        engine.reset(new AgoraRtcEngineKit());
    engine->vendorKey_ = vendorKey;
    engine->delegate_ = std::move(delegate);
    engine->record("sharedEngineWithVendorKey");
    return engine;
}

AgoraRtcEngineKit::~AgoraRtcEngineKit()
{
    // The timer blocks hold only weak pointers and would do nothing now, but the repeating timers
    // would go on firing until cancelled.
    stopRepeatingReports();
    if (pictureTimer_)
        RunLoop::main().cancel(pictureTimer_);
}

void AgoraRtcEngineKit::resetForTesting()
{
    if (auto& engine = sharedSlot()) {
        // Stopped here and not left to the destructor, because someone else may still hold the
        // engine after the slot is emptied. Zeroing pictureTimer_ keeps the destructor from
        // cancelling it again.
        engine->stopRepeatingReports();
        if (engine->pictureTimer_)
            RunLoop::main().cancel(engine->pictureTimer_);
        engine->pictureTimer_ = 0;
        engine.reset();
    }
}

void AgoraRtcEngineKit::record(std::string call)
{
    calls_.push_back(std::move(call));
}

// Callbacks come on the main loop after the call that caused them returned,
// as the real engine's do; an engine or delegate gone by then hears nothing.
template<class F>
void AgoraRtcEngineKit::deliver(F f)
{
    std::weak_ptr<AgoraRtcEngineKit> weak = weak_from_this();
    RunLoop::main().schedule(0, [weak, f = std::move(f)] {
        auto self = weak.lock();
        if (!self)
            return;
        // The delegate is looked up when the callback runs, so one replaced since the event no
        // longer hears of it and the new one does.
        if (auto d = self->delegate_.lock())
            f(*self, *d);
    });
}

int AgoraRtcEngineKit::enableVendorMessage()
{
    record("enableVendorMessage");
    vendorMessages_ = true;
    return 0;
}

int AgoraRtcEngineKit::enableVideo()
{
    record("enableVideo");
    videoEnabled_ = true;
    refreshPictures();
    return 0;
}

int AgoraRtcEngineKit::disableVideo()
{
    record("disableVideo");
    videoEnabled_ = false;
    refreshPictures();
    deliver([](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) { d.rtcEngineVideoDidStop(k); });
    return 0;
}

int AgoraRtcEngineKit::startPreview()
{
    record("startPreview");
    // The camera and first frame are announced only when previewing begins; a repeated call just
    // redraws.
    if (!previewing_) {
        previewing_ = true;
        deliver([](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) {
            d.rtcEngineCameraDidReady(k);
            d.rtcEngineFirstLocalVideoFrameWithSize(k, kFrameSize, 0);
        });
    }
    if (!pictureTimer_) {
        std::weak_ptr<AgoraRtcEngineKit> weak = weak_from_this();
        // One timer serves all canvases, remote ones included, and ticks each second because the
        // text shows seconds.
        pictureTimer_ = RunLoop::main().scheduleRepeating(1, [weak] {
            if (auto self = weak.lock())
                self->refreshPictures();
        });
    }
    refreshPictures();
    return 0;
}

int AgoraRtcEngineKit::enableAudioVolumeIndication(int intervalMs, int smooth)
{
    record("enableAudioVolumeIndication " + std::to_string(intervalMs) + " " + std::to_string(smooth));
    volumeIntervalMs_ = intervalMs;
    // Before a join the interval is only stored, and hubJoined starts the timers with it. In a
    // channel both timers start over, so the statistics period begins again too.
    if (joined_)
        startRepeatingReports();
    return 0;
}

int AgoraRtcEngineKit::setLogFilter(unsigned filter)
{
    record("setLogFilter " + std::to_string(filter));
    logFilter_ = filter;
    return 0;
}

int AgoraRtcEngineKit::joinChannelByKey(const std::optional<std::string>& key, const std::string& channelName,
    const std::optional<std::string>& /*info*/, std::uint32_t uid, JoinSuccess joinSuccess)
{
    record("joinChannelByKey " + std::string(key ? "key" : "-") + " " + channelName + " " + std::to_string(uid));
    // Joining while in a channel, or while still waiting for one, leaves the earlier channel
    // first.
    if (joined_ || joining_)
        RtcChannelHub::shared().leave(*this);
    joined_ = false;
    // Set before the hub is asked: hubJoined drops a confirmation that finds joining_ false, and
    // it takes the block to run from joinSuccess_.
    joining_ = true;
    channel_ = channelName;
    uid_ = uid;
    joinSuccess_ = std::move(joinSuccess);
    RtcChannelHub::shared().join(*this, channelName, uid);
    return 0;
}

int AgoraRtcEngineKit::leaveChannel(LeaveDone leaveDone)
{
    record("leaveChannel");
    const bool wasIn = joined_ || joining_;
    // The figures must be taken before hubLeft clears joined_ and remotes_. With two remote
    // members in a joined channel users is 3; when the join was never confirmed the duration stays
    // 0 and the local member is not counted.
    AgoraRtcStats stats;
    if (joined_)
        stats.duration = static_cast<unsigned>(std::max(0.0, RunLoop::main().now() - joinedAt_));
    stats.users = static_cast<unsigned>(remotes_.size() + (joined_ ? 1 : 0));
    if (wasIn)
        RtcChannelHub::shared().leave(*this);
    hubLeft();
    // The engine confirms a leave a moment later, whether or not it was in a
    // channel.
    std::weak_ptr<AgoraRtcEngineKit> weak = weak_from_this();
    // Not sent through deliver, since that does nothing without a delegate and leaveDone has to
    // run even then. The block comes before the delegate's callback; if the engine is gone within
    // the delay, neither runs.
    RunLoop::main().schedule(0.05, [weak, stats, leaveDone = std::move(leaveDone)] {
        auto self = weak.lock();
        if (!self)
            return;
        if (leaveDone)
            leaveDone(stats);
        if (auto d = self->delegate_.lock())
            d->rtcEngineDidLeaveChannelWithStats(*self, stats);
    });
    return 0;
}

int AgoraRtcEngineKit::setEnableSpeakerphone(bool on)
{
    record("setEnableSpeakerphone " + flag(on));
    speakerphone_ = on;
    return 0;
}

int AgoraRtcEngineKit::muteLocalVideoStream(bool mute)
{
    record("muteLocalVideoStream " + flag(mute));
    // The hub hears only of a real change, and only in a joined channel; a mute set earlier just
    // stays in the flag.
    if (localVideoMuted_ != mute) {
        localVideoMuted_ = mute;
        if (joined_)
            RtcChannelHub::shared().localMuted(*this, false, mute);
    }
    refreshPictures();
    return 0;
}

int AgoraRtcEngineKit::muteLocalAudioStream(bool mute)
{
    record("muteLocalAudioStream " + flag(mute));
    if (localAudioMuted_ != mute) {
        localAudioMuted_ = mute;
        if (joined_)
            RtcChannelHub::shared().localMuted(*this, true, mute);
    }
    return 0;
}

int AgoraRtcEngineKit::switchCamera()
{
    record("switchCamera");
    frontCamera_ = !frontCamera_;
    return 0;
}

int AgoraRtcEngineKit::sendVendorMessage(const std::string& data)
{
    record("sendVendorMessage " + data);
    // Refused until vendor messages are enabled and the join is confirmed. The refused call is
    // still in the record.
    if (!vendorMessages_ || !joined_)
        return -1;
    RtcChannelHub::shared().send(*this, data);
    return 0;
}

int AgoraRtcEngineKit::setupLocalVideo(const AgoraRtcVideoCanvas& canvas)
{
    record("setupLocalVideo " + std::to_string(canvas.uid));
    // The old entry has to go when the local number changes, say from 0 to 42; left behind, it
    // would be looked up among the remote members from then on.
    if (localCanvasUid_)
        canvases_.erase(*localCanvasUid_);
    localCanvasUid_ = canvas.uid;
    canvases_[canvas.uid] = canvas;
    refreshPictures();
    return 0;
}

int AgoraRtcEngineKit::setupRemoteVideo(const AgoraRtcVideoCanvas& canvas)
{
    record("setupRemoteVideo " + std::to_string(canvas.uid));
    if (canvas.uid == 0)
        return -1;
    // May come before the member joins: the canvas stays blank until remotes_ has an entry for the
    // number that sends video.
    canvases_[canvas.uid] = canvas;
    refreshPictures();
    return 0;
}

std::shared_ptr<View> AgoraRtcEngineKit::canvasViewForUid(std::uint32_t uid) const
{
    auto it = canvases_.find(uid);
    return it == canvases_.end() ? nullptr : it->second.view;
}

std::shared_ptr<Label> AgoraRtcEngineKit::pictureLabelForUid(std::uint32_t uid) const
{
    auto view = canvasViewForUid(uid);
    if (!view)
        return nullptr;
    // refreshPictures hides the label of a member that stopped sending and keeps it in the view,
    // hence the test for hidden ones.
    for (auto& sub : view->subviews())
        if (sub->tag() == kPictureTag && !sub->isHidden())
            return std::dynamic_pointer_cast<Label>(sub);
    return nullptr;
}

bool AgoraRtcEngineKit::memberSendsVideo(std::uint32_t uid) const
{
    if (!videoEnabled_)
        return false;
    // The local number is tested first and without regard to joined_, so the preview shows before
    // a join and after a leave. A remote member needs a joined channel and an entry in remotes_.
    if (localCanvasUid_ && uid == *localCanvasUid_)
        return previewing_ && !localVideoMuted_;
    auto it = remotes_.find(uid);
    return joined_ && it != remotes_.end() && !it->second.videoMuted;
}

void AgoraRtcEngineKit::refreshPictures()
{
    // Read once, so all canvases show the same second.
    const std::string now = clockText(RunLoop::main().now());
    for (auto& [uid, canvas] : canvases_) {
        if (!canvas.view)
            continue;
        std::shared_ptr<Label> label;
        // The label is found by its tag among the view's children, not remembered per number. A
        // view registered again, even under another number, so reuses its label and does not get a
        // second one on top.
        for (auto& sub : canvas.view->subviews())
            if (sub->tag() == kPictureTag)
                label = std::dynamic_pointer_cast<Label>(sub);
        const bool sends = memberSendsVideo(uid);
        if (!sends) {
            // Hidden and not removed, so it can be shown again when the member resumes sending.
            if (label)
                label->setHidden(true);
            canvas.view->setBackgroundColor(Color::clear());
            continue;
        }
        if (!label) {
            label = std::make_shared<Label>();
            label->setTag(kPictureTag);
            label->setTextAlignment(TextAlignment::Center);
            label->setTextColor(Color::whiteColor());
            label->setNumberOfLines(2);
            label->setFont(Font::systemFont(12));
            label->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
            canvas.view->addSubview(label);
        }
        label->setHidden(false);
        // Taken from the current bounds at each pass, so a view that had no size when the label
        // was made is still filled later.
        label->setFrame(Rect(0, 0, canvas.view->bounds().width(), canvas.view->bounds().height()));
        label->setText(std::to_string(uid) + "\n" + now);
        canvas.view->setBackgroundColor(colourOfUid(uid));
    }
}

void AgoraRtcEngineKit::startRepeatingReports()
{
    // Without this a second start would overwrite the ids of running timers, and nothing could
    // cancel them any more.
    stopRepeatingReports();
    std::weak_ptr<AgoraRtcEngineKit> weak = weak_from_this();
    if (volumeIntervalMs_ > 0) {
        // Milliseconds to seconds: 200 becomes 0.2, where an integer division would give 0. An
        // interval of 0 or less leaves the volume reports off.
        volumeTimer_ = RunLoop::main().scheduleRepeating(volumeIntervalMs_ / 1000.0, [weak] {
            if (auto self = weak.lock())
                self->volumeTick();
        });
    }
    statsTimer_ = RunLoop::main().scheduleRepeating(kStatsInterval, [weak] {
        if (auto self = weak.lock())
            self->statsTick();
    });
}

void AgoraRtcEngineKit::stopRepeatingReports()
{
    if (volumeTimer_)
        RunLoop::main().cancel(volumeTimer_);
    if (statsTimer_)
        RunLoop::main().cancel(statsTimer_);
    // An id of 0 means no timer, so stopping twice cancels nothing the second time.
    volumeTimer_ = statsTimer_ = 0;
}

void AgoraRtcEngineKit::volumeTick()
{
    auto d = delegate_.lock();
    if (!d || !joined_)
        return;
    auto& hub = RtcChannelHub::shared();
    std::vector<AgoraRtcAudioVolumeInfo> speakers;
    unsigned total = 0;
    if (!localAudioMuted_) {
        // The local member is listed under 0 and not under its own number.
        speakers.push_back({ 0, hub.localVolume_ });
        total = std::max(total, hub.localVolume_);
    }
    for (auto& [uid, remote] : remotes_) {
        if (remote.audioMuted)
            continue;
        const unsigned v = hub.volumeOf(channel_, uid);
        speakers.push_back({ uid, v });
        // The total is the loudest single volume and not a sum: 30, 80 and 50 report 80. Muted
        // members are neither listed nor counted.
        total = std::max(total, v);
    }
    d->rtcEngineReportAudioVolumeIndicationOfSpeakers(*this, speakers, total);
}

void AgoraRtcEngineKit::statsTick()
{
    auto d = delegate_.lock();
    if (!d || !joined_)
        return;
    AgoraRtcStats stats;
    stats.duration = static_cast<unsigned>(std::max(0.0, RunLoop::main().now() - joinedAt_));
    // The 1 is the local member, who is not in remotes_.
    stats.users = static_cast<unsigned>(remotes_.size() + 1);
    d->rtcEngineReportRtcStats(*this, stats);
    // The bitrates, delays and rates sent from here on are fixed figures, as no media is carried.
    if (videoEnabled_ && !localVideoMuted_)
        d->rtcEngineLocalVideoStatWithSentBitrate(*this, 400, 15);
    // The remote list may change inside a callback.
    std::vector<std::pair<std::uint32_t, Remote>> remotes(remotes_.begin(), remotes_.end());
    // A member who leaves during one of these callbacks still has its figures reported in this
    // round.
    for (auto& [uid, remote] : remotes) {
        if (!remote.videoMuted && videoEnabled_)
            d->rtcEngineRemoteVideoStatOfUid(*this, uid, 120, 380, 15);
        if (!remote.audioMuted)
            d->rtcEngineAudioQualityOfUid(*this, uid, 1, 80, 0);
    }
}

// --- From the hub ---

void AgoraRtcEngineKit::hubJoined(const std::string& channel, std::uint32_t uid)
{
    // Ignores a confirmation that arrives after leaveChannel, or a second one for the same join.
    if (!joining_)
        return;
    joining_ = false;
    // The state and timers are in place before the callbacks, so a block that sends a vendor
    // message at once finds the engine joined.
    joined_ = true;
    joinedAt_ = RunLoop::main().now();
    startRepeatingReports();
    // Runs a copy because the block may call leaveChannel, whose hubLeft empties joinSuccess_
    // while the block is still running.
    auto done = joinSuccess_;
    if (done)
        done(channel, uid, 0);
    if (auto d = delegate_.lock())
        d->rtcEngineDidJoinChannel(*this, channel, uid, 0);
}

void AgoraRtcEngineKit::hubLeft()
{
    joining_ = false;
    joined_ = false;
    // Frees whatever the block captured and keeps it from being run for a channel already left.
    joinSuccess_ = nullptr;
    remotes_.clear();
    stopRepeatingReports();
    // Remote pictures stop with the channel; the local preview stays.
    for (auto it = canvases_.begin(); it != canvases_.end();) {
        if (localCanvasUid_ && it->first == *localCanvasUid_)
            ++it;
        else
            it = canvases_.erase(it);
    }
    refreshPictures();
}

void AgoraRtcEngineKit::hubMemberJoined(std::uint32_t uid, int elapsed, bool video)
{
    // A fresh entry, so a member who returns under the same number does not inherit old mute
    // flags. The flags change now, ahead of the delegate's callback.
    remotes_[uid] = Remote {};
    remotes_[uid].videoMuted = !video;
    refreshPictures();
    deliver([uid, elapsed, video](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) {
        d.rtcEngineDidJoinedOfUid(k, uid, elapsed);
        // videoEnabled_ is read on delivery, so video switched on since the join still brings the
        // first frames. An elapsed of 100 gives 300 for the decoded frame and 320 for the shown
        // one.
        if (video && k.videoEnabled_) {
            d.rtcEngineFirstRemoteVideoDecodedOfUid(k, uid, kFrameSize, elapsed + 200);
            d.rtcEngineFirstRemoteVideoFrameOfUid(k, uid, kFrameSize, elapsed + 220);
        }
    });
}

void AgoraRtcEngineKit::hubMemberOffline(std::uint32_t uid, int reason)
{
    // erase gives 0 for an unknown number, so a member reported offline twice reaches the delegate
    // once.
    if (!remotes_.erase(uid))
        return;
    // The registration ends with the member; after a return the app has to call setupRemoteVideo
    // again for a picture.
    canvases_.erase(uid);
    deliver([uid, reason](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) { d.rtcEngineDidOfflineOfUid(k, uid, reason); });
}

void AgoraRtcEngineKit::hubMemberMuted(std::uint32_t uid, bool audio, bool muted)
{
    auto it = remotes_.find(uid);
    // A mute flag for someone not in the channel is dropped without a callback, not kept for a
    // later join.
    if (it == remotes_.end())
        return;
    (audio ? it->second.audioMuted : it->second.videoMuted) = muted;
    refreshPictures();
    deliver([uid, audio, muted](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) {
        if (audio)
            d.rtcEngineDidAudioMuted(k, muted, uid);
        else
            d.rtcEngineDidVideoMuted(k, muted, uid);
    });
}

void AgoraRtcEngineKit::hubVendorMessage(std::uint32_t uid, const std::string& data)
{
    // Tested on arrival: a message that comes before enableVendorMessage is lost, even if the call
    // follows before the next turn.
    if (!vendorMessages_)
        return;
    deliver([uid, data](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) { d.rtcEngineReceiveVendorMessageFromUid(k, uid, data); });
}

void AgoraRtcEngineKit::hubConnectionLost()
{
    // Both callbacks go out in one turn, the lost connection first.
    deliver([](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) {
        d.rtcEngineConnectionDidLost(k);
        d.rtcEngineNetworkQuality(k, 6);
    });
}

void AgoraRtcEngineKit::hubRejoined()
{
    // Copied now, so joining another channel before the callback runs does not change which one it
    // names.
    const std::string channel = channel_;
    const std::uint32_t uid = uid_;
    deliver([channel, uid](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) { d.rtcEngineDidRejoinChannel(k, channel, uid, 0); });
}

void AgoraRtcEngineKit::hubNetworkQuality(int quality)
{
    deliver([quality](AgoraRtcEngineKit& k, AgoraRtcEngineDelegate& d) { d.rtcEngineNetworkQuality(k, quality); });
}

} // namespace platform
