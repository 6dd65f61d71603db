#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

class AgoraRtcEngineKit;
class RtcRelayLink;

// The channels of the engine stand-in. In a test the other members of a
// channel are scripted here (they join, speak, mute, send vendor messages and
// leave when the test says), and a join can be left unconfirmed or confirmed
// for another channel or number. With a relay (QUORBEL_RTC_RELAY names its
// loopback address, or useRelay), the local engine's joins, leaves, mutes,
// volume and vendor messages go to it and the relay confirms the joins and
// reports the members of other processes in the same channel; scripted
// members still work beside them. Main thread.
class RtcChannelHub {
public:
    static RtcChannelHub& shared();
    RtcChannelHub(const RtcChannelHub&) = delete;
    RtcChannelHub& operator=(const RtcChannelHub&) = delete;

    enum class JoinAnswer { Confirm, Never, OtherChannel, OtherUid };
    struct VendorMessage {
        std::string channel;
        std::uint32_t from = 0;
        std::string data;
    };

    // Connects to the relay at "127.0.0.1:PORT" (the one connection is
    // dropped first); false with the reason when it cannot. Without a relay,
    // or once its connection broke, channels live in this process.
    bool useRelay(const std::string& address, std::string& error);
    bool hasRelay() const;
    static constexpr const char* kRelayVariable = "QUORBEL_RTC_RELAY";

    // How a join of the local engine is answered, and after how long (in
    // this process; the relay answers its own joins).
    void setJoinAnswer(JoinAnswer answer) { joinAnswer_ = answer; }
    void setJoinDelay(double seconds) { joinDelay_ = seconds; }
    double joinDelay() const { return joinDelay_; }

    // --- Scripted members (and the relay's reports of other processes) ---
    void remoteJoin(const std::string& channel, std::uint32_t uid, int elapsed = 0, bool video = true);
    void remoteLeave(const std::string& channel, std::uint32_t uid, int reason = 0);
    void remoteMute(const std::string& channel, std::uint32_t uid, bool audio, bool muted);
    void remoteSetVolume(const std::string& channel, std::uint32_t uid, unsigned volume);
    void remoteSendVendorMessage(const std::string& channel, std::uint32_t uid, const std::string& data);
    // The local member's own speaking volume in reports.
    void setLocalVolume(unsigned volume);
    // The connection of the local engine breaks; it is back after the given
    // seconds (never when negative).
    void loseConnection(double rejoinAfterSeconds);
    void reportNetworkQuality(int quality);

    // --- What happened ---
    // The channel the local engine is in; "" when none.
    std::string localChannel() const;
    std::vector<std::uint32_t> members(const std::string& channel) const;
    const std::vector<VendorMessage>& vendorMessages() const { return sent_; }
    unsigned volumeOf(const std::string& channel, std::uint32_t uid) const;
    bool isAudioMuted(const std::string& channel, std::uint32_t uid) const;
    bool isVideoMuted(const std::string& channel, std::uint32_t uid) const;

    // Tests only: no channels, no members, joins confirmed after the default
    // delay.
    void reset();
    static constexpr double kDefaultJoinDelay = 0.3;

private:
    friend class AgoraRtcEngineKit;
    RtcChannelHub();
    ~RtcChannelHub();

    // From the local engine.
    void join(AgoraRtcEngineKit& engine, const std::string& channel, std::uint32_t uid);
    void leave(AgoraRtcEngineKit& engine);
    void send(AgoraRtcEngineKit& engine, const std::string& data);
    void localMuted(AgoraRtcEngineKit& engine, bool audio, bool muted);

    struct Member {
        bool audioMuted = false;
        bool videoMuted = false;
        bool video = true;
        unsigned volume = 0;
    };
    AgoraRtcEngineKit* localIn(const std::string& channel) const;
    void confirmJoin(AgoraRtcEngineKit& engine, const std::string& channel, std::uint32_t uid, std::uint32_t confirmedUid,
        const std::string& confirmedChannel);
    void relaySend(const Json& message);
    void relayLine(const std::string& line);
    void relayClosed();

    std::map<std::string, std::map<std::uint32_t, Member>> channels_;
    std::vector<VendorMessage> sent_;
    std::weak_ptr<AgoraRtcEngineKit> local_;
    JoinAnswer joinAnswer_ = JoinAnswer::Confirm;
    double joinDelay_ = kDefaultJoinDelay;
    unsigned localVolume_ = 0;
    std::uint64_t joinGeneration_ = 0;
    std::unique_ptr<RtcRelayLink> relay_;
    bool relayTried_ = false;
};

} // namespace platform
