// The demo service's call relay with this process's engine stand-in on one
// side and a bare connection playing another app's engine on the other:
// joins, mutes, volumes and vendor messages cross; called colleagues answer
// and leave; hostile lines close only the connection that sent them.
#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <set>
#include <netinet/in.h>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoRtcRelay.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/AgoraRtcEngineKit.h"
#include "platform/kits/RtcChannelHub.h"
#include "support/TestHome.h"

namespace {

using platform::AgoraRtcEngineKit;
using platform::RtcChannelHub;

// Another process's engine, one JSON line each way.
struct RelayPeer {
    // A receive buffer given in bytes makes a peer whose connection holds
    // little.
    explicit RelayPeer(int port, int receiveBuffer = 0)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RelayPeer() { ::close(fd); }
    void send(const std::string& text) const
    {
        const std::string data = text + "\n";
        ASSERT_EQ(::send(fd, data.data(), data.size(), MSG_NOSIGNAL), ssize_t(data.size()));
    }
    void send(const Json& message) const { send(message.dump()); }
    // The next line with this "op" (others are skipped), or null after the
    // time; the loop turns meanwhile.
    Json next(const std::string& op, double seconds = 10)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(seconds));
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                Json line = platform::parseJson(pending.substr(0, nl));
                pending.erase(0, nl + 1);
                if (line.is_object() && line.value("op", "") == op)
                    return line;
            }
            platform::RunLoop::main().runOnce(0.005);
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, 5) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                return Json();
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        return Json();
    }

    int fd = -1;
    bool connected = false;
    bool closed = false;
    std::string pending;
};

// What the local engine reported.
struct Heard : platform::AgoraRtcEngineDelegate {
    void rtcEngineDidJoinedOfUid(AgoraRtcEngineKit&, std::uint32_t uid, int) override { note("joined " + std::to_string(uid)); }
    void rtcEngineDidOfflineOfUid(AgoraRtcEngineKit&, std::uint32_t uid, int) override { note("offline " + std::to_string(uid)); }
    void rtcEngineDidAudioMuted(AgoraRtcEngineKit&, bool muted, std::uint32_t uid) override
    {
        note("audio " + std::to_string(uid) + (muted ? " muted" : " on"));
    }
    void rtcEngineReceiveVendorMessageFromUid(AgoraRtcEngineKit&, std::uint32_t uid, const std::string& data) override
    {
        note("vendor " + std::to_string(uid) + " " + data);
    }
    void rtcEngineReportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit&, const std::vector<platform::AgoraRtcAudioVolumeInfo>& speakers, unsigned) override
    {
        for (const auto& s : speakers)
            if (s.uid != 0 && s.volume > 0)
                loudest[s.uid] = std::max(loudest[s.uid], s.volume);
    }
    void rtcEngineConnectionDidLost(AgoraRtcEngineKit&) override { note("lost"); }
    void note(std::string event)
    {
        seen.insert(event);
        events.push_back(std::move(event));
    }
    bool has(const std::string& event) const { return seen.count(event) > 0; }

    std::vector<std::string> events;
    std::set<std::string> seen;
    std::map<std::uint32_t, unsigned> loudest;
};

class DemoCallRelayTest : public testsupport::QuorbelTest {
protected:
    void SetUp() override
    {
        std::string error;
        relay = DemoRtcRelay::start(error);
        ASSERT_TRUE(relay) << error;
        RtcChannelHub::shared().reset();
        AgoraRtcEngineKit::resetForTesting();
        ASSERT_TRUE(RtcChannelHub::shared().useRelay(relay->address(), error)) << error;
        engine = AgoraRtcEngineKit::sharedEngineWithVendorKey("k", heard);
        engine->enableVendorMessage();
        engine->enableVideo();
        engine->enableAudioVolumeIndication(200, 3);
    }
    void TearDown() override
    {
        engine.reset();
        AgoraRtcEngineKit::resetForTesting();
        RtcChannelHub::shared().reset();
        platform::RunLoop::main().discardTimersForTesting();
    }
    bool until(const std::function<bool()>& condition, double seconds = 10)
    {
        return platform::RunLoop::main().runUntil(condition, testsupport::scaled(seconds));
    }
    // The local engine in the channel as 1001, confirmed by the relay.
    void joinLocally(const std::string& channel)
    {
        bool joined = false;
        engine->joinChannelByKey(std::nullopt, channel, std::nullopt, 1001, [&](const std::string& name, std::uint32_t uid, int) {
            joined = name == channel && uid == 1001;
        });
        ASSERT_TRUE(until([&] { return joined; }));
    }

    std::shared_ptr<DemoRtcRelay> relay;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::shared_ptr<AgoraRtcEngineKit> engine;
};

TEST_F(DemoCallRelayTest, EnginesOfTwoProcessesMeetInAChannel)
{
    RelayPeer lina(relay->port());
    ASSERT_TRUE(lina.connected);
    lina.send(Json { { "op", "join" }, { "channel", "777" }, { "uid", 1002 }, { "seq", 5 }, { "video", true } });
    const Json joined = lina.next("joined");
    EXPECT_EQ(joined["seq"], 5);
    EXPECT_EQ(joined["members"], Json::array());

    ASSERT_NO_FATAL_FAILURE(joinLocally("777"));
    EXPECT_TRUE(until([&] { return heard->has("joined 1002"); }));
    const Json arrived = lina.next("member");
    EXPECT_EQ(arrived["uid"], 1001);
    EXPECT_EQ(relay->members("777"), (std::vector<std::uint32_t> { 1001, 1002 }));

    // Her side: a mute, her voice, an in-room message; ours: the same back.
    lina.send(Json { { "op", "mute" }, { "audio", true }, { "muted", true } });
    lina.send(Json { { "op", "mute" }, { "audio", true }, { "muted", false } });
    lina.send(Json { { "op", "volume" }, { "volume", 120 } });
    lina.send(Json { { "op", "vendor" }, { "data", R"({"type":"1","payload":["1003"]})" } });
    EXPECT_TRUE(until([&] { return heard->has(R"(vendor 1002 {"type":"1","payload":["1003"]})"); }));
    EXPECT_TRUE(heard->has("audio 1002 muted"));
    EXPECT_TRUE(heard->has("audio 1002 on"));
    EXPECT_TRUE(until([&] { return heard->loudest[1002] == 120; }));

    engine->sendVendorMessage(R"({"type":"0","payload":["1004"]})");
    EXPECT_EQ(lina.next("vendor")["data"], R"({"type":"0","payload":["1004"]})");
    engine->muteLocalAudioStream(true);
    const Json muted = lina.next("muted");
    EXPECT_EQ(muted["uid"], 1001);
    EXPECT_EQ(muted["muted"], true);

    // She hangs up; then we do, and she no longer hears of the channel.
    lina.send(Json { { "op", "leave" } });
    EXPECT_TRUE(until([&] { return heard->has("offline 1002"); }));
    bool left = false;
    engine->leaveChannel([&](const platform::AgoraRtcStats&) { left = true; });
    EXPECT_TRUE(until([&] { return left && relay->members("777").empty(); }));
}

TEST_F(DemoCallRelayTest, CalledColleaguesAnswerSpeakAndLeave)
{
    // Called in a channel nobody is in any more: no answer.
    relay->answerCall("555", 1003, 0, 5);
    ASSERT_NO_FATAL_FAILURE(joinLocally("556"));
    relay->answerCall("556", 1003, 0.2, 1.5);
    EXPECT_TRUE(until([&] { return heard->has("joined 1003"); }));
    EXPECT_TRUE(relay->members("555").empty());
    EXPECT_TRUE(until([&] { return heard->loudest[1003] > 0; })) << "a colleague who answered speaks";
    EXPECT_TRUE(until([&] { return heard->has("offline 1003"); })) << "and hangs up after the time given";

    // One who called waits in the call before anyone joins, and leaves with
    // the last one.
    relay->hostCall("557", 1004, 60);
    EXPECT_EQ(relay->members("557"), std::vector<std::uint32_t> { 1004 });
    ASSERT_NO_FATAL_FAILURE(joinLocally("557"));
    EXPECT_TRUE(until([&] { return heard->has("joined 1004"); }));
    bool left = false;
    engine->leaveChannel([&](const platform::AgoraRtcStats&) { left = true; });
    EXPECT_TRUE(until([&] { return left && relay->members("557").empty(); }));
}

TEST_F(DemoCallRelayTest, HostileLinesCloseOnlyTheConnectionThatSentThem)
{
    ASSERT_NO_FATAL_FAILURE(joinLocally("900"));
    RelayPeer rude(relay->port());
    const std::string cases[] = {
        "not json",
        R"({"op": "join", "channel": "", "uid": 5})",
        R"({"op": "join", "channel": "900", "uid": 4294967296})",
        R"({"op": "join", "channel": "900", "uid": "1003"})",
        R"({"op": "join", "channel": [], "uid": 7})",
        R"({"op": "vendor", "data": "sent before any join"})",
        std::string(R"({"op": "join", "channel": ")") + std::string(100, '9') + R"(", "uid": 7})",
        std::string(2000, '[') + std::string(2000, ']'),
    };
    for (const auto& line : cases)
        rude.send(line);
    // None of them joined anyone.
    rude.send(Json { { "op", "join" }, { "channel", "900" }, { "uid", 1009 }, { "seq", 1 } });
    EXPECT_EQ(rude.next("joined")["members"].size(), 1u);
    EXPECT_TRUE(until([&] { return heard->has("joined 1009"); }));
    EXPECT_EQ(relay->members("900"), (std::vector<std::uint32_t> { 1001, 1009 }));

    // A line without end that grows past the limit closes that connection:
    // its member leaves the others' call.
    const std::string endless(DemoRtcRelay::kMaxLine + 10, 'x');
    (void)::send(rude.fd, endless.data(), endless.size(), MSG_NOSIGNAL);
    rude.next("nothing", 10);
    EXPECT_TRUE(rude.closed);
    EXPECT_TRUE(until([&] { return heard->has("offline 1009"); }));

    // The hub's own side of bad lines: a relay that answers nonsense changes nothing.
    RelayPeer other(relay->port());
    other.send(Json { { "op", "join" }, { "channel", "900" }, { "uid", 1010 }, { "seq", 1 }, { "video", "yes" } });
    EXPECT_TRUE(until([&] { return heard->has("joined 1010"); }));
    other.send(Json { { "op", "volume" }, { "volume", -3 } });
    other.send(Json { { "op", "vendor" }, { "data", 17 } });
    other.send(Json { { "op", "mute" }, { "audio", "true" }, { "muted", 1 } });
    EXPECT_TRUE(until([&] { return heard->has("vendor 1010 "); }));
}

TEST_F(DemoCallRelayTest, AJoinWhenTheRelayIsGoneStaysInTheProcess)
{
    ASSERT_NO_FATAL_FAILURE(joinLocally("321"));
    relay.reset();
    EXPECT_TRUE(until([&] { return heard->has("lost"); })) << "the call in progress lost its connection";
    EXPECT_FALSE(RtcChannelHub::shared().hasRelay());
    bool joined = false;
    engine->joinChannelByKey(std::nullopt, "322", std::nullopt, 1001, [&](const std::string&, std::uint32_t, int) { joined = true; });
    EXPECT_TRUE(until([&] { return joined; }));
    EXPECT_EQ(RtcChannelHub::shared().localChannel(), "322");
}

// Nobody may use the number of a member who is in a call: a second
// connection that claimed it could make that member leave for everyone.
TEST_F(DemoCallRelayTest, AMemberNumberBelongsToTheConnectionInACallWithIt)
{
    ASSERT_NO_FATAL_FAILURE(joinLocally("900"));
    RelayPeer lina(relay->port());
    lina.send(Json { { "op", "join" }, { "channel", "900" }, { "uid", 1002 }, { "seq", 1 } });
    ASSERT_FALSE(lina.next("joined").is_null());
    EXPECT_TRUE(until([&] { return heard->has("joined 1002"); }));
    relay->hostCall("900", 1004, 60);
    EXPECT_TRUE(until([&] { return heard->has("joined 1004"); }));

    RelayPeer impostor(relay->port());
    const struct {
        const char* channel;
        std::uint32_t uid;
    } claims[] = { { "900", 1002 }, { "901", 1002 }, { "900", 1001 }, { "900", 1004 } };
    for (const auto& claim : claims) {
        impostor.send(Json { { "op", "join" }, { "channel", claim.channel }, { "uid", claim.uid }, { "seq", 7 } });
        const Json refused = impostor.next("refused");
        EXPECT_EQ(refused.is_object() ? refused.value("uid", 0u) : 0u, claim.uid) << claim.channel;
        impostor.send(Json { { "op", "leave" } });
    }
    EXPECT_EQ(relay->members("900"), (std::vector<std::uint32_t> { 1001, 1002, 1004 }));
    EXPECT_TRUE(relay->members("901").empty());
    // What the relay did with the impostor's lines reached this side before
    // Lina's next word: nobody left.
    impostor.send(Json { { "op", "join" }, { "channel", "999" }, { "uid", 5555 }, { "seq", 8 } });
    ASSERT_FALSE(impostor.next("joined").is_null());
    lina.send(Json { { "op", "vendor" }, { "data", "still here" } });
    EXPECT_TRUE(until([&] { return heard->has("vendor 1002 still here"); }));
    EXPECT_FALSE(heard->has("offline 1002"));
    EXPECT_FALSE(heard->has("offline 1004"));

    // Once she is in no call her number is free again.
    lina.send(Json { { "op", "leave" } });
    EXPECT_TRUE(until([&] { return heard->has("offline 1002"); }));
    impostor.send(Json { { "op", "join" }, { "channel", "902" }, { "uid", 1002 }, { "seq", 9 } });
    EXPECT_FALSE(impostor.next("joined").is_null());
}

// A member who never reads is dropped once too much waits for him; the
// members of his call and of other calls are served all along.
TEST_F(DemoCallRelayTest, AMemberWhoNeverReadsHoldsUpNobody)
{
    // A long channel name makes each line sent on long beside the short
    // line that brought it.
    const std::string channel(60, '8');
    RelayPeer sleepy(relay->port(), 4096), chatty(relay->port()), listener(relay->port());
    std::uint32_t uid = 2001;
    for (auto* peer : { &sleepy, &chatty, &listener }) {
        peer->send(Json { { "op", "join" }, { "channel", channel }, { "uid", uid++ }, { "seq", 1 } });
        ASSERT_FALSE(peer->next("joined").is_null());
    }

    // Many short lines, as in-room messages and volumes come: far more than
    // the sleeper's connection holds.
    std::thread talk([fd = chatty.fd] {
        std::string burst;
        for (int i = 0; i < 50000; ++i)
            burst += R"({"op":"vendor","data":"w)" + std::to_string(i) + R"("})" "\n";
        burst += R"({"op":"vendor","data":"last word"})" "\n";
        for (std::size_t at = 0; at < burst.size();) {
            const ssize_t n = ::send(fd, burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    });
    // The other member of the call takes everything as it comes.
    std::atomic<std::size_t> heardBytes { 0 };
    std::atomic<bool> heardLast { false };
    std::thread listen([&, fd = listener.fd] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaled(60));
        std::string tail;
        while (!heardLast && std::chrono::steady_clock::now() < deadline) {
            pollfd watch { fd, POLLIN, 0 };
            if (::poll(&watch, 1, 100) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            heardBytes += static_cast<std::size_t>(n);
            tail = tail.substr(tail.size() > 32 ? tail.size() - 32 : 0) + std::string(buffer, static_cast<std::size_t>(n));
            heardLast = tail.find("last word") != std::string::npos;
        }
    });
    // Well past what the sleeper's connection holds, a join in another call
    // is answered at once.
    EXPECT_TRUE(until([&] { return heardBytes > 3u * 1024 * 1024; }));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_NO_FATAL_FAILURE(joinLocally("801"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::duration<double>(testsupport::scaled(5)));

    EXPECT_TRUE(until([&] { return heardLast.load(); }, 30));
    talk.join();
    listen.join();
    EXPECT_TRUE(until([&] { return relay->members(channel) == std::vector<std::uint32_t> { 2002, 2003 }; }));
}

} // namespace
