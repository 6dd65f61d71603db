/*
 * Drives the engine kit against a shared in-process channel hub that plays the remote members.
 * Tests act on the kit or the hub, advance a virtual clock so that joins, reports and picture
 * labels move on, then check the labels, the delegate's log or the kit's call log. Engine and hub
 * are shared between tests, so the fixture resets both before creating its engine and again at the
 * end.
 */
#include "platform/kits/AgoraRtcEngineKit.h"

#include "platform/kits/RtcChannelHub.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "support/TestHome.h"

namespace {

using platform::AgoraRtcEngineKit;
using platform::RtcChannelHub;

// Turns callbacks into strings in one list, so a single comparison checks both their content and
// their order. The unnamed arguments are left out of the text.
class Listener : public platform::AgoraRtcEngineDelegate {
public:
    std::vector<std::string> heard;
    void rtcEngineDidJoinedOfUid(AgoraRtcEngineKit&, std::uint32_t uid, int) override { heard.push_back("joined " + std::to_string(uid)); }
    void rtcEngineDidOfflineOfUid(AgoraRtcEngineKit&, std::uint32_t uid, int) override { heard.push_back("offline " + std::to_string(uid)); }
    void rtcEngineReportAudioVolumeIndicationOfSpeakers(AgoraRtcEngineKit&, const std::vector<platform::AgoraRtcAudioVolumeInfo>& s, unsigned) override
    {
        heard.push_back("volumes " + std::to_string(s.size()));
    }
    void rtcEngineNetworkQuality(AgoraRtcEngineKit&, int q) override { heard.push_back("quality " + std::to_string(q)); }
    void rtcEngineConnectionDidLost(AgoraRtcEngineKit&) override { heard.push_back("lost"); }
};

class AgoraRtcEngineKitTest : public testsupport::QuorbelTest {
protected:
    AgoraRtcEngineKitTest()
    {
        AgoraRtcEngineKit::resetForTesting();
        RtcChannelHub::shared().reset();
        listener = std::make_shared<Listener>();
        kit = AgoraRtcEngineKit::sharedEngineWithVendorKey("k", listener);
    }
    ~AgoraRtcEngineKitTest() override
    {
        // A destructor's body runs before the members are destroyed, so pending timers are dropped
        // while the clock, listener and kit still exist.
        platform::RunLoop::main().discardTimersForTesting();
        AgoraRtcEngineKit::resetForTesting();
        RtcChannelHub::shared().reset();
    }
    testsupport::VirtualClock clock;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<AgoraRtcEngineKit> kit;
};

TEST_F(AgoraRtcEngineKitTest, CanvasesShowAPictureWhileTheMemberSendsVideo)
{
    kit->enableVideo();
    kit->startPreview();
    auto local = std::make_shared<platform::View>(platform::Rect(0, 0, 100, 100));
    auto remote = std::make_shared<platform::View>(platform::Rect(0, 0, 100, 100));
    kit->setupLocalVideo({ 1001, local, 1 });
    ASSERT_TRUE(kit->pictureLabelForUid(1001));
    // The label holds the uid and the virtual time of day, which starts at 09:00:00.
    EXPECT_EQ(kit->pictureLabelForUid(1001)->text(), "1001\n09:00:00");
    kit->muteLocalVideoStream(true);
    EXPECT_FALSE(kit->pictureLabelForUid(1001));

    kit->joinChannelByKey(std::nullopt, "55", std::nullopt, 1001, nullptr);
    clock.advance(RtcChannelHub::kDefaultJoinDelay);
    RtcChannelHub::shared().remoteJoin("55", 2002);
    kit->setupRemoteVideo({ 2002, remote, 1 });
    ASSERT_TRUE(kit->pictureLabelForUid(2002));
    clock.advance(2);
    // The join delay, about 0.3 s, plus 2 s makes 2.3 s, shown in whole seconds as 09:00:02.
    EXPECT_EQ(kit->pictureLabelForUid(2002)->text(), "2002\n09:00:02");
    RtcChannelHub::shared().remoteMute("55", 2002, false, true);
    EXPECT_FALSE(kit->pictureLabelForUid(2002));
    // Muting removes the picture but not the member. The comparison depends on order: the remote
    // uid is listed first although it joined later.
    EXPECT_EQ(RtcChannelHub::shared().members("55"), (std::vector<std::uint32_t> { 2002, 1001 }));
}

TEST_F(AgoraRtcEngineKitTest, MembersAndReportsReachTheDelegateOnTheLoop)
{
    kit->enableAudioVolumeIndication(1000, 3);
    RtcChannelHub::shared().remoteJoin("9", 7);  // there before the join
    bool joined = false;
    kit->joinChannelByKey(std::nullopt, "9", std::nullopt, 5, [&](const std::string& channel, std::uint32_t uid, int) { joined = channel == "9" && uid == 5; });
    // Together the two steps bracket the join delay: not done at 0.29 s, done by 0.31 s.
    clock.advance(0.29);
    EXPECT_FALSE(joined);
    clock.advance(0.02);
    EXPECT_TRUE(joined);
    // The interval of 1000 is in milliseconds, so this second yields exactly one volume report,
    // covering two speakers.
    clock.advance(1);
    RtcChannelHub::shared().loseConnection(-1);
    RtcChannelHub::shared().remoteLeave("9", 7);
    clock.advance(0.01);
    // Member 7 was in the channel first, yet is still announced once the local join completes.
    // Losing the connection gives two entries, "lost" and "quality 6".
    EXPECT_EQ(listener->heard, (std::vector<std::string> { "joined 7", "volumes 2", "lost", "quality 6", "offline 7" }));
    kit->leaveChannel(nullptr);
    EXPECT_FALSE(kit->isInChannel());
    EXPECT_EQ(kit->calls().back(), "leaveChannel");
    // Index 1, because creating the engine in the fixture has already logged one call.
    EXPECT_EQ(kit->calls()[1], "enableAudioVolumeIndication 1000 3");
}

} // namespace
