#include "platform/kits/RtcChannelHub.h"

#include "platform/foundation/RunLoop.h"
#include "platform/kits/AgoraRtcEngineKit.h"

namespace platform {

RtcChannelHub& RtcChannelHub::shared()
{
    static RtcChannelHub hub;
    return hub;
}

RtcChannelHub::RtcChannelHub() = default;
RtcChannelHub::~RtcChannelHub() = default;

void RtcChannelHub::reset()
{
    channels_.clear();
    sent_.clear();
    local_.reset();
    joinAnswer_ = JoinAnswer::Confirm;
    joinDelay_ = kDefaultJoinDelay;
    localVolume_ = 0;
    ++joinGeneration_;
}

AgoraRtcEngineKit* RtcChannelHub::localIn(const std::string& channel) const
{
    auto engine = local_.lock();
    if (!engine || !engine->isInChannel() || engine->channel() != channel)
        return nullptr;
    return engine.get();
}

void RtcChannelHub::join(AgoraRtcEngineKit& engine, const std::string& channel, std::uint32_t uid)
{
    local_ = engine.weak_from_this();
    const std::uint64_t generation = ++joinGeneration_;
    const JoinAnswer answer = joinAnswer_;
    if (answer == JoinAnswer::Never)
        return;
    std::weak_ptr<AgoraRtcEngineKit> weak = engine.weak_from_this();
    RunLoop::main().schedule(joinDelay_, [this, weak, generation, answer, channel, uid] {
        auto engine = weak.lock();
        // A leave or a later join since then takes this one back.
        if (!engine || generation != joinGeneration_)
            return;
        std::string confirmedChannel = channel;
        std::uint32_t confirmedUid = uid;
        if (answer == JoinAnswer::OtherChannel)
            confirmedChannel = channel + "9";
        else if (answer == JoinAnswer::OtherUid)
            confirmedUid = uid + 1;
        channels_[channel];
        engine->hubJoined(confirmedChannel, confirmedUid);
        for (auto& [member, state] : channels_[channel]) {
            if (member == uid)
                continue;
            engine->hubMemberJoined(member, 0, state.video && !state.videoMuted);
            if (state.audioMuted)
                engine->hubMemberMuted(member, true, true);
        }
    });
}

void RtcChannelHub::leave(AgoraRtcEngineKit& engine)
{
    if (local_.lock().get() == &engine)
        ++joinGeneration_;
}

void RtcChannelHub::send(AgoraRtcEngineKit& engine, const std::string& data)
{
    sent_.push_back({ engine.channel(), engine.uid(), data });
}

void RtcChannelHub::localMuted(AgoraRtcEngineKit&, bool, bool)
{
    // Scripted members take nothing in; the flags are read from the engine.
}

void RtcChannelHub::remoteJoin(const std::string& channel, std::uint32_t uid, int elapsed, bool video)
{
    auto& members = channels_[channel];
    if (members.count(uid))
        return;
    Member m;
    m.video = video;
    members[uid] = m;
    if (auto* engine = localIn(channel); engine && engine->uid() != uid)
        engine->hubMemberJoined(uid, elapsed, video);
}

void RtcChannelHub::remoteLeave(const std::string& channel, std::uint32_t uid, int reason)
{
    auto it = channels_.find(channel);
    if (it == channels_.end() || !it->second.erase(uid))
        return;
    if (auto* engine = localIn(channel))
        engine->hubMemberOffline(uid, reason);
}

void RtcChannelHub::remoteMute(const std::string& channel, std::uint32_t uid, bool audio, bool muted)
{
    auto it = channels_.find(channel);
    if (it == channels_.end() || !it->second.count(uid))
        return;
    auto& m = it->second[uid];
    (audio ? m.audioMuted : m.videoMuted) = muted;
    if (auto* engine = localIn(channel))
        engine->hubMemberMuted(uid, audio, muted);
}

void RtcChannelHub::remoteSetVolume(const std::string& channel, std::uint32_t uid, unsigned volume)
{
    auto it = channels_.find(channel);
    if (it != channels_.end() && it->second.count(uid))
        it->second[uid].volume = volume;
}

void RtcChannelHub::remoteSendVendorMessage(const std::string& channel, std::uint32_t uid, const std::string& data)
{
    auto it = channels_.find(channel);
    if (it == channels_.end() || !it->second.count(uid))
        return;
    if (auto* engine = localIn(channel))
        engine->hubVendorMessage(uid, data);
}

void RtcChannelHub::loseConnection(double rejoinAfterSeconds)
{
    auto engine = local_.lock();
    if (!engine || !engine->isInChannel())
        return;
    engine->hubConnectionLost();
    if (rejoinAfterSeconds < 0)
        return;
    const std::uint64_t generation = joinGeneration_;
    std::weak_ptr<AgoraRtcEngineKit> weak = engine;
    RunLoop::main().schedule(rejoinAfterSeconds, [this, weak, generation] {
        auto engine = weak.lock();
        if (engine && generation == joinGeneration_ && engine->isInChannel())
            engine->hubRejoined();
    });
}

void RtcChannelHub::reportNetworkQuality(int quality)
{
    if (auto engine = local_.lock())
        engine->hubNetworkQuality(quality);
}

std::string RtcChannelHub::localChannel() const
{
    auto engine = local_.lock();
    return engine && engine->isInChannel() ? engine->channel() : std::string();
}

std::vector<std::uint32_t> RtcChannelHub::members(const std::string& channel) const
{
    std::vector<std::uint32_t> out;
    auto it = channels_.find(channel);
    if (it != channels_.end())
        for (auto& [uid, m] : it->second)
            out.push_back(uid);
    if (auto* engine = localIn(channel))
        out.push_back(engine->uid());
    return out;
}

unsigned RtcChannelHub::volumeOf(const std::string& channel, std::uint32_t uid) const
{
    auto it = channels_.find(channel);
    if (it == channels_.end())
        return 0;
    auto m = it->second.find(uid);
    return m == it->second.end() ? 0 : m->second.volume;
}

bool RtcChannelHub::isAudioMuted(const std::string& channel, std::uint32_t uid) const
{
    auto it = channels_.find(channel);
    if (it == channels_.end())
        return false;
    auto m = it->second.find(uid);
    return m != it->second.end() && m->second.audioMuted;
}

bool RtcChannelHub::isVideoMuted(const std::string& channel, std::uint32_t uid) const
{
    auto it = channels_.find(channel);
    if (it == channels_.end())
        return false;
    auto m = it->second.find(uid);
    return m != it->second.end() && m->second.videoMuted;
}

} // namespace platform
