/*
 * Links the local call engine with the other members of a channel, who are scripted through the
 * remote methods or reported by a relay as JSON lines. A join is confirmed by a delayed run-loop
 * task or by the relay's "joined" line, and both paths end in confirmJoin. The remote methods
 * update channels_ first and then tell the engine if it is in that channel. The engine is held
 * weakly, and joinGeneration_ tells the current join from outdated ones.
 */
#include "platform/kits/RtcChannelHub.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/AgoraRtcEngineKit.h"
#include "platform/kits/RtcRelayLink.h"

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
    relay_.reset();
    relayTried_ = false;
    channels_.clear();
    sent_.clear();
    local_.reset();
    joinAnswer_ = JoinAnswer::Confirm;
    joinDelay_ = kDefaultJoinDelay;
    localVolume_ = 0;
    // The counter goes up instead of back to zero: a task scheduled earlier still holds an old
    // number, which a restarted count could reach again.
    ++joinGeneration_;
}

// Gives the engine only while it is in exactly this channel. The raw pointer does not keep it
// alive, so use it at once and do not store it.
AgoraRtcEngineKit* RtcChannelHub::localIn(const std::string& channel) const
{
    auto engine = local_.lock();
    if (!engine || !engine->isInChannel() || engine->channel() != channel)
        return nullptr;
    return engine.get();
}

void RtcChannelHub::join(AgoraRtcEngineKit& engine, const std::string& channel, std::uint32_t uid)
{
    // The environment is consulted once, at the first join. useRelay sets the same flag, so a
    // relay chosen explicitly, even one that failed to connect, is not replaced from the variable.
    if (!relayTried_) {
        relayTried_ = true;
        const char* address = std::getenv(kRelayVariable);
        std::string error;
        if (address && *address && !useRelay(address, error))
            Log::warning("rtc", "no relay at {}: {}; calls stay in this process", address, error);
    }
    // The latest engine to join becomes the local one. It has to be owned by a shared_ptr, or the
    // weak pointer is empty and no confirmation reaches it.
    local_ = engine.weak_from_this();
    // The number also travels as "seq", and relayLine accepts a "joined" line only if it brings
    // the same number back.
    const std::uint64_t generation = ++joinGeneration_;
    if (hasRelay()) {
        relaySend({ { "op", "join" }, { "channel", channel }, { "uid", uid }, { "seq", generation },
            { "video", engine.isVideoEnabled() }, { "audioMuted", engine.isLocalAudioMuted() },
            { "videoMuted", engine.isLocalVideoMuted() }, { "volume", localVolume_ } });
        return;
    }
    // The answer is read now, so changing joinAnswer_ during the delay does not affect this join.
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
        // A request for "room" with uid 7 is confirmed as "room9" with uid 7 here, or as "room"
        // with uid 8 in the next case. The requested values are still passed on, to look up the
        // members.
        if (answer == JoinAnswer::OtherChannel)
            confirmedChannel = channel + "9";
        else if (answer == JoinAnswer::OtherUid)
            confirmedUid = uid + 1;
        confirmJoin(*engine, channel, uid, confirmedUid, confirmedChannel);
    });
}

void RtcChannelHub::confirmJoin(AgoraRtcEngineKit& engine, const std::string& channel, std::uint32_t uid,
    std::uint32_t confirmedUid, const std::string& confirmedChannel)
{
    // The engine hears of its own join before it hears of the members already there.
    engine.hubJoined(confirmedChannel, confirmedUid);
    for (auto& [member, state] : channels_[channel]) {
        if (member == uid)
            continue;
        // A member whose video is muted is announced as having none, so only the audio mute needs
        // a separate call.
        engine.hubMemberJoined(member, 0, state.video && !state.videoMuted);
        if (state.audioMuted)
            engine.hubMemberMuted(member, true, true);
    }
}

bool RtcChannelHub::useRelay(const std::string& address, std::string& error)
{
    relayTried_ = true;
    // The old link is dropped before the new one is tried, so a failed connect leaves no relay and
    // calls stay in this process.
    relay_.reset();
    relay_ = RtcRelayLink::connect(address, [this](const std::string& line) { relayLine(line); }, [this] { relayClosed(); }, error);
    return relay_ != nullptr;
}

bool RtcChannelHub::hasRelay() const
{
    return relay_ && relay_->isOpen();
}

void RtcChannelHub::relaySend(const Json& message)
{
    // Without an open relay the message is dropped, so callers need not check first. The dump
    // stays on one line, as the relay reads lines, and invalid UTF-8 is replaced instead of
    // raising an exception.
    if (hasRelay())
        relay_->send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// What the relay reports: a join confirmed, and the other members of the
// channel the local engine is in (it reports no one else).
void RtcChannelHub::relayLine(const std::string& line)
{
    const Json message = parseJson(line);
    if (!message.is_object())
        return;
    // These helpers turn a missing or mistyped field into "", 0 or false, so a malformed line
    // fails the checks further down instead of throwing. A negative or fractional number also
    // reads as 0.
    auto text = [&](const char* key) {
        auto it = message.find(key);
        return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto numberIn = [](const Json& object, const char* key) -> std::uint64_t {
        auto it = object.find(key);
        return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
    };
    auto number = [&](const char* key) { return numberIn(message, key); };
    auto flag = [&](const Json& object, const char* key) {
        auto it = object.find(key);
        return it != object.end() && it->is_boolean() && it->get<bool>();
    };
    const std::string op = text("op");
    const std::string channel = text("channel");
    auto engine = local_.lock();
    // The engine's channel() must already name the requested channel while a join is pending, or
    // its confirmation is dropped here.
    if (!engine || channel.empty() || engine->channel() != channel)
        return;
    const auto uid = static_cast<std::uint32_t>(number("uid"));
    if (op == "joined") {
        // Drops an answer to an outdated join, a repeated confirmation, and one for another uid.
        if (number("seq") != joinGeneration_ || engine->isInChannel() || uid != engine->uid())
            return;
        auto& members = channels_[channel];
        // The relay's list replaces whatever was known of the channel, so members who have gone do
        // not linger.
        members.clear();
        const auto list = message.find("members");
        if (list != message.end() && list->is_array())
            for (const auto& m : *list) {
                const std::uint64_t member = m.is_object() ? numberIn(m, "uid") : 0;
                // Zero stands for a missing uid, and the range is tested before the cast:
                // 4294967297 would otherwise turn into member 1. The local uid is not a remote
                // member.
                if (member == 0 || member > 0xffffffffu || member == uid)
                    continue;
                Member state;
                state.video = flag(m, "video");
                state.audioMuted = flag(m, "audioMuted");
                state.videoMuted = flag(m, "videoMuted");
                // The limit is applied in 64 bits, before narrowing: 300 becomes 255.
                state.volume = static_cast<unsigned>(std::min<std::uint64_t>(numberIn(m, "volume"), 255));
                members[static_cast<std::uint32_t>(member)] = state;
            }
        confirmJoin(*engine, channel, uid, uid, channel);
        return;
    }
    // The range test reads the number afresh because uid is already cut to 32 bits.
    if (uid == 0 || uid == engine->uid() || number("uid") > 0xffffffffu)
        return;
    const auto volume = static_cast<unsigned>(std::min<std::uint64_t>(number("volume"), 255));
    if (op == "member") {
        // The member has to be entered first, since the mute and volume calls ignore an unknown
        // uid. For a known member remoteJoin does nothing and the later calls still apply.
        remoteJoin(channel, uid, 0, flag(message, "video"));
        if (flag(message, "audioMuted"))
            remoteMute(channel, uid, true, true);
        if (flag(message, "videoMuted"))
            remoteMute(channel, uid, false, true);
        remoteSetVolume(channel, uid, volume);
    } else if (op == "offline") {
        remoteLeave(channel, uid);
    } else if (op == "muted") {
        remoteMute(channel, uid, flag(message, "audio"), flag(message, "muted"));
    } else if (op == "volume") {
        remoteSetVolume(channel, uid, volume);
    } else if (op == "vendor") {
        remoteSendVendorMessage(channel, uid, text("data"));
    }
}

// The relay went away: the call the engine is in has lost its connection,
// and later calls stay in this process.
void RtcChannelHub::relayClosed()
{
    Log::warning("rtc", "the relay closed its connection; calls stay in this process");
    // relayTried_ stays set, so the next join does not look for the relay again.
    if (auto engine = local_.lock(); engine && engine->isInChannel())
        engine->hubConnectionLost();
}

void RtcChannelHub::setLocalVolume(unsigned volume)
{
    // The value is kept even outside a channel, because the join message carries it to the relay.
    localVolume_ = volume;
    if (auto engine = local_.lock(); engine && engine->isInChannel())
        relaySend({ { "op", "volume" }, { "volume", volume } });
}

void RtcChannelHub::leave(AgoraRtcEngineKit& engine)
{
    // An engine that a later join has replaced must not cancel the join of its successor.
    if (local_.lock().get() != &engine)
        return;
    // This cancels a confirmation still pending, and a rejoin scheduled by loseConnection.
    ++joinGeneration_;
    if (hasRelay()) {
        // Without a relay the members stay in channels_, and the next join announces them again.
        relaySend({ { "op", "leave" } });
        // The relay reports the members of a channel only while the engine is in it.
        channels_.erase(engine.channel());
    }
}

void RtcChannelHub::send(AgoraRtcEngineKit& engine, const std::string& data)
{
    sent_.push_back({ engine.channel(), engine.uid(), data });
    relaySend({ { "op", "vendor" }, { "data", data } });
}

void RtcChannelHub::localMuted(AgoraRtcEngineKit&, bool audio, bool muted)
{
    // Scripted members take nothing in; members of other processes hear of it.
    relaySend({ { "op", "mute" }, { "audio", audio }, { "muted", muted } });
}

void RtcChannelHub::remoteJoin(const std::string& channel, std::uint32_t uid, int elapsed, bool video)
{
    auto& members = channels_[channel];
    // A second join of the same uid keeps the mute and volume state and is not announced.
    if (members.count(uid))
        return;
    Member m;
    m.video = video;
    members[uid] = m;
    // Before the engine is in the channel the member is just stored, and confirmJoin announces it
    // later. A member with the engine's own uid is stored but not announced.
    if (auto* engine = localIn(channel); engine && engine->uid() != uid)
        engine->hubMemberJoined(uid, elapsed, video);
}

void RtcChannelHub::remoteLeave(const std::string& channel, std::uint32_t uid, int reason)
{
    auto it = channels_.find(channel);
    // erase returns the number removed, so an unknown uid, or a second leave, causes no offline
    // call.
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
    // A negative delay means the connection stays lost; zero still schedules a rejoin.
    if (rejoinAfterSeconds < 0)
        return;
    const std::uint64_t generation = joinGeneration_;
    std::weak_ptr<AgoraRtcEngineKit> weak = engine;
    RunLoop::main().schedule(rejoinAfterSeconds, [this, weak, generation] {
        auto engine = weak.lock();
        // A leave or a new join in the meantime has changed the generation, and the rejoin then
        // belongs to a call that is over.
        if (engine && generation == joinGeneration_ && engine->isInChannel())
            engine->hubRejoined();
    });
}

void RtcChannelHub::reportNetworkQuality(int quality)
{
    // Unlike the member events, this reaches the engine even when it is in no channel.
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
    // The local engine is not kept in channels_, so its uid is added at the end, after the remote
    // members.
    if (auto* engine = localIn(channel))
        out.push_back(engine->uid());
    return out;
}

unsigned RtcChannelHub::volumeOf(const std::string& channel, std::uint32_t uid) const
{
    // find is used because operator[] would add an entry for a channel that is merely asked about.
    // An unknown member reads as 0, the same as a silent one.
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
    // An unknown channel or member counts as not muted, so false does not prove that the member is
    // present.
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
