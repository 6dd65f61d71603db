/*
 * Tests the call session in two halves. The first drives the session by itself: reading a notice,
 * ringing and time-outs, the order of members, duration texts and id checks. The second joins it
 * to a simulated channel hub, where the test plays the remote side, moves the virtual clock so
 * that reports and timers come due, and compares the session's state with what a Recorder noted. A
 * join has to be completed, by advancing the clock past the hub's delay, before remote users,
 * messages or a lost connection are tried.
 */
#include <nlohmann/json.hpp>

#include "CallsTestSupport.h"
#include "calls/QRBVchatSession.h"
#include "calls/QRBVchatSettings.h"
#include "calls/QRBVchatUtility.h"
#include "chat/Thread.h"

namespace {

using callstest::CallsTest;

class QRBVchatSessionTest : public CallsTest {
protected:
    std::shared_ptr<QRBVchatSession> received(const Json& dict) { return QRBModel::objectWithDictionary<QRBVchatSession>(dict); }
};

// Turns each callback into a line of text, so that a test can compare which notices came, in what
// order and with what content, in one vector comparison.
class Recorder : public QRBVchatSessionDelegate {
public:
    std::vector<std::string> events;
    void vchatSessoinUserStateUpdated(QRBVchatSession&) override { events.push_back("state"); }
    void vchatSessionDidJoinUserOfId(QRBVchatSession&, const std::string& id) override { events.push_back("join " + id); }
    void vchatSessionDidLeaveUserOfId(QRBVchatSession&, const std::string& id) override { events.push_back("leave " + id); }
    void vchatSessoinVolumeUpdated(QRBVchatSession&) override { events.push_back("volume"); }
    void vchatSessionDidReceiveInRoomMessageOfType(QRBVchatSession&, const std::string& type, const Json& payload, const std::string& sender) override
    {
        events.push_back("message " + type + " " + payload.dump() + " from " + sender);
    }
    // The state is written as its number at the moment of the callback, so a later change of the
    // session does not alter what was recorded.
    void vchatSessionConnectionChanged(QRBVchatSession& s) override { events.push_back("connection " + std::to_string(s.state)); }
};

TEST_F(QRBVchatSessionTest, ValidityFollowsTheIdsIntegerValue)
{
    // Text that does not read as a number counts as 0 and is invalid, while a leading zero does no
    // harm: 0123 reads as 123. 4294967295 is 2^32 - 1, the largest value of an unsigned 32-bit
    // number.
    const struct {
        std::string id;
        bool valid;
    } cases[] = { { "0", false }, { "4294967295", true }, { "abc", false }, { "", false }, { "123", true }, { "0123", true } };
    for (const auto& c : cases) {
        auto s = std::make_shared<QRBVchatSession>();
        s->setObjectId(c.id);
        EXPECT_EQ(QRBVchatSession::isValid(s), c.valid) << c.id;
    }
    EXPECT_FALSE(QRBVchatSession::isValid(nullptr));
}

TEST_F(QRBVchatSessionTest, ReadsAReceivedNoticeWithEveryListedUserRingingAndPastTimeOut)
{
    auto s = received({ { "sessionId", "77" }, { "createdById", "2002" }, { "invitedById", "2002" }, { "message", "来聊" },
        { "sessionType", "1" }, { "chatId", "g1" }, { "chatType", "1" }, { "userIds", { "2002", "1001", "3003" } } });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objectId(), "77");
    EXPECT_EQ(s->invitationMessage, "来聊");
    ASSERT_TRUE(s->thread);
    EXPECT_EQ(s->thread->targetId(), "g1");
    EXPECT_EQ(s->ringingUserIds(), (std::vector<std::string> { "2002", "1001", "3003" }));
    // Users read from a notice ring, yet all three are due for removal at once. They get no 30 s
    // of ringing, unlike members added with insertNewMembersIntoSessionAsMembersBeingCalled.
    EXPECT_EQ(s->inactiveMembersToRemove().size(), 3u);

    // One non-text id: no participants at all; no chat id: no thread.
    auto bad = received({ { "sessionId", "78" }, { "userIds", { "2002", 5 } } });
    EXPECT_TRUE(bad->allUserInfos().empty());
    EXPECT_FALSE(bad->thread);
    EXPECT_FALSE(received({ { "sessionId", "79" }, { "chatId", "" } })->thread);
    EXPECT_FALSE(received(Json::object()));
    // The dictionary written back is smaller than the one read: creator, message, session type and
    // chat type are left out.
    EXPECT_EQ(s->serializedDictionary(), Json({ { "sessionId", "77" }, { "invitedById", "2002" }, { "chatId", "g1" }, { "userIds", { "2002", "1001", "3003" } } }));
}

TEST_F(QRBVchatSessionTest, InsertingMembersRingsOnlyOfflineOnes)
{
    QRBVchatSession s;
    s.userInfoForUserIdMakeOneIfNil("2", true)->setState(VchatUserStateChatting);
    s.userInfoForUserIdMakeOneIfNil("3", true)->setState(VchatUserStateRinging);
    // The list holds one chatting user, one already ringing and a new one named twice. The first
    // two must stay as they are, so 3 gets no time-out, and the repeated 4 makes one participant,
    // which leaves three in all.
    s.insertNewMembersIntoSessionAsMembersBeingCalled({ "2", "3", "4", "4" });
    EXPECT_EQ(s.userInfoForUserIdMakeOneIfNil("2", false)->state(), VchatUserStateChatting);
    EXPECT_FALSE(s.userInfoForUserIdMakeOneIfNil("3", false)->ringTimeOut());
    auto four = s.userInfoForUserIdMakeOneIfNil("4", false);
    EXPECT_EQ(four->state(), VchatUserStateRinging);
    EXPECT_EQ(*four->ringTimeOut(), clock.now() + 30);
    EXPECT_EQ(s.allUserInfos().size(), 3u);
    EXPECT_FALSE(s.userInfoForUserIdMakeOneIfNil("", true));
    // The time-out counts as reached at exactly 30 s: at 29.9 s nobody is due, at 30 s user 4 is.
    // User 3 rings without a time-out and so is not listed.
    clock.advance(29.9);
    EXPECT_TRUE(s.inactiveMembersToRemove().empty());
    clock.advance(0.1);
    EXPECT_EQ(QRBVchatSessionUserInfo::userIdsForUserInfos(s.inactiveMembersToRemove()), (std::vector<std::string> { "4" }));
}

TEST_F(QRBVchatSessionTest, OnlineMembersComeChattingThenRingingThenDialing)
{
    QRBVchatSession s;
    const std::pair<const char*, VchatUserState> members[] = {
        { "1", VchatUserStateDialing }, { "2", VchatUserStateChatting }, { "3", VchatUserStateRinging }, { "4", VchatUserStateChatting }, { "5", VchatUserStateOffline }
    };
    for (auto& [id, state] : members)
        s.userInfoForUserIdMakeOneIfNil(id, true)->setState(state);
    // Members are grouped by state and keep their order of insertion within a group: 2 and 4 chat,
    // 3 rings, 1 dials. The offline 5 is left out here and appears in the offline list.
    EXPECT_EQ(s.onlineUserIds(), (std::vector<std::string> { "2", "4", "3", "1" }));
    EXPECT_EQ(s.offlineUserIds(), (std::vector<std::string> { "5" }));
    EXPECT_EQ(s.allUserIds().size(), 5u);
}

TEST_F(QRBVchatSessionTest, DurationTexts)
{
    // Fractions of a second are cut off, not rounded, so 59.9 gives 00:59. The hours part appears
    // from 3600 s on and may grow past two digits, as 360000 s is 100 hours.
    const struct {
        double seconds;
        const char* text;
    } cases[] = { { 59.9, "00:59" }, { 3599, "59:59" }, { 3600, "01:00:00" }, { 360000, "100:00:00" }, { 0, "00:00" } };
    for (auto& c : cases)
        EXPECT_EQ(QRBVchatSession::stringFromTimeInterval(c.seconds), c.text) << c.seconds;
    QRBVchatSession s;
    // Without a join date there is no duration, which is different from a duration of zero.
    EXPECT_FALSE(s.sessionDurationDescription());
    s.joinDate = clock.now();
    clock.advance(65);
    EXPECT_EQ(*s.sessionDurationDescription(), "01:05");
}

TEST_F(QRBVchatSessionTest, UserInfoBasics)
{
    QRBVchatSessionUserInfo info;
    info.setUserId("");
    // An empty id is stored as the text 0, which is not a usable engine number, as the checks
    // below show.
    EXPECT_EQ(info.userId(), "0");
    EXPECT_EQ(QRBVchatSessionUserInfo::stateDescriptionForState(3), "Ringing");
    EXPECT_EQ(QRBVchatSessionUserInfo::stateDescriptionForState(9), "unknown state: 9");
    info.setState(VchatUserStateRinging);
    EXPECT_FALSE(info.notPickingUpDaPhone());  // no time-out: still counted as ringing
    EXPECT_EQ(engineUidForUserId("4294967295"), 4294967295u);
    // A usable number lies between 1 and 2^32 - 1. 4294967296 is one too large, and must be
    // refused instead of wrapping round to 0.
    for (auto bad : { "4294967296", "0", "-5", "abc", "" })
        EXPECT_FALSE(engineUidForUserId(bad)) << bad;
    // Every occurrence of the signed-in user goes, not just the first.
    EXPECT_EQ(qrbvchat_arrayByRemovingLocalUser(std::vector<std::string> { "1001", "2", "1001" }), (std::vector<std::string> { "2" }));
}

// --- The engine side ---

class QRBVchatSessionHandlerTest : public CallsTest {
protected:
    // Makes a session with a fresh Recorder attached. A second call replaces the fixture's
    // recorder, so the events always belong to the session made last.
    std::shared_ptr<QRBVchatSession> session(const std::string& id = "4242")
    {
        auto s = std::make_shared<QRBVchatSession>();
        s->setObjectId(id);
        recorder = std::make_shared<Recorder>();
        s->addDelegate(recorder);
        return s;
    }
    // The called flag tells a completion that has not run yet from one that ran without an error,
    // since both leave the error empty.
    struct Outcome {
        bool called = false;
        std::optional<std::string> error;
        bool ok = false;
    };
    std::shared_ptr<Outcome> join(const std::shared_ptr<QRBVchatSession>& s)
    {
        // The completion shares ownership of the outcome, so one that runs late still writes to a
        // live object even if the test has let go of its own pointer.
        auto out = std::make_shared<Outcome>();
        s->joinThenDo([out](const std::optional<std::string>& error, bool ok, int) {
            EXPECT_FALSE(out->called) << "the completion ran twice";
            *out = { true, error, ok };
        });
        return out;
    }
    platform::RtcChannelHub& hub() { return platform::RtcChannelHub::shared(); }
    std::shared_ptr<Recorder> recorder;
};

TEST_F(QRBVchatSessionHandlerTest, JoinAnswers)
{
    using Answer = platform::RtcChannelHub::JoinAnswer;
    // The wait is the time until the completion is due. A bad user or session id is refused before
    // anything is started, so the session stays idle; a wrong or absent answer from the hub comes
    // after the start and leaves it in the joining state. The largest wait, 20 s, is the join
    // time-out.
    const struct {
        std::string me;
        std::string sessionId;
        Answer answer;
        double wait;
        std::optional<std::string> error;
        VchatSessionState state;
    } cases[] = {
        { "1001", "4242", Answer::Confirm, 0.3, std::nullopt, VchatSessionStateJoined },
        { "1001", "0123", Answer::Confirm, 0.3, std::nullopt, VchatSessionStateJoined },
        { "1001", "4242", Answer::OtherChannel, 0.3, "channel服务器错误", VchatSessionStateJoining },
        { "1001", "4242", Answer::OtherUid, 0.3, "user服务器错误", VchatSessionStateJoining },
        { "1001", "4242", Answer::Never, 20, "加入超时", VchatSessionStateJoining },
        { "", "4242", Answer::Confirm, 0, "本地参数检查失败", VchatSessionStateIdle },
        { "abc", "4242", Answer::Confirm, 0, "本地参数检查失败", VchatSessionStateIdle },
        { "4294967296", "4242", Answer::Confirm, 0, "本地参数检查失败", VchatSessionStateIdle },
        { "1001", "abc", Answer::Confirm, 0, "本地参数检查失败", VchatSessionStateIdle },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.me + " " + c.sessionId);
        QZUser::currentUser().setUserId(c.me);
        hub().setJoinAnswer(c.answer);
        auto s = session(c.sessionId);
        auto out = join(s);
        clock.advance(c.wait - 0.01);
        // With a wait of 0 the answer may come during the join call itself, so there is no earlier
        // moment at which it must be absent.
        if (c.wait > 0) {
            EXPECT_FALSE(out->called);
        }
        clock.advance(0.02);
        EXPECT_TRUE(out->called);
        EXPECT_EQ(out->error, c.error);
        EXPECT_EQ(out->ok, !c.error);
        EXPECT_EQ(s->state, c.state);
        if (out->ok) {
            EXPECT_EQ(s->currentUserInfo()->state(), VchatUserStateChatting);
        }
        // 30 s is longer than the 20 s join time-out, so a timer left running after an answered
        // join would fire here and trip the check in join for a second completion.
        clock.advance(30);  // nothing more comes
    }
}

TEST_F(QRBVchatSessionHandlerTest, EngineIsPreparedOnceAndSettingsBecomeKitCalls)
{
    auto s = session();
    auto kit = QRBAgora::singleton()->kit();
    // A build with assertions logs everything the engine says; a release
    // build only its errors.
#ifdef NDEBUG
    const std::string logFilter = "setLogFilter 1";
#else
    const std::string logFilter = "setLogFilter 255";
#endif
    EXPECT_EQ(kit->calls(), (std::vector<std::string> { "sharedEngineWithVendorKey", "enableVendorMessage", "enableVideo", "startPreview",
                                "enableAudioVolumeIndication 1000 3", logFilter }));
    EXPECT_EQ(kit->vendorKey().size(), 32u);
    const struct {
        // The mute calls carry the reverse of a setting: with all five true both mutes are 0, and
        // in the third case, where the fourth value is false, muteLocalAudioStream gets 1. The
        // order of the calls is compared too.
        QRBVchatSettings settings;
        std::vector<std::string> calls;
    } cases[] = {
        { { true, true, true, true, true }, { "enableVideo", "setEnableSpeakerphone 1", "muteLocalVideoStream 0", "muteLocalAudioStream 0" } },
        { { false, false, true, true, false }, { "disableVideo", "setEnableSpeakerphone 0", "muteLocalVideoStream 1", "muteLocalAudioStream 0" } },
        { { true, false, true, false, false }, { "enableVideo", "setEnableSpeakerphone 0", "muteLocalVideoStream 1", "muteLocalAudioStream 1" } },
    };
    for (const auto& c : cases) {
        // Clears the preparation calls and those of the case before, so that the comparison sees
        // only what applySettings does.
        kit->clearCalls();
        s->applySettings(c.settings);
        EXPECT_EQ(kit->calls(), c.calls) << c.settings.description();
    }
}

TEST_F(QRBVchatSessionHandlerTest, EngineReportsChangeParticipants)
{
    auto s = session();
    auto out = join(s);
    clock.advance(0.5);
    ASSERT_TRUE(out->ok);
    hub().remoteJoin("4242", 2002, 5);
    // What the hub is told reaches the session when the clock moves, so a short step follows
    // before the result is read.
    clock.advance(0.01);
    auto other = s->userInfoForUserIdMakeOneIfNil("2002", false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->state(), VchatUserStateChatting);
    EXPECT_TRUE(other->loginFirstElapsed);
    EXPECT_EQ(other->videoFirstSize.width, 640);

    // Ten mutes within 0.05 s: one notice 0.1 s after the last.
    recorder->events.clear();
    for (int i = 0; i < 10; ++i) {
        hub().remoteMute("4242", 2002, i % 2 == 0, i % 3 == 0);
        clock.advance(0.005);
    }
    // The last one arrived at 0.045 s.
    clock.advance(0.094);
    // The clock is now at 0.05 + 0.094 = 0.144 s, just short of 0.045 + 0.1 = 0.145 s. A delay
    // counted from the first mute would have ended at 0.1 s and shown up here.
    EXPECT_EQ(recorder->events, std::vector<std::string> {});
    clock.advance(0.002);
    EXPECT_EQ(recorder->events, std::vector<std::string> { "state" });

    // Volume reports every second, coalesced for the observers.
    recorder->events.clear();
    hub().remoteSetVolume("4242", 2002, 80);
    hub().remoteMute("4242", 2002, true, false);
    // Long enough for one volume report, which comes every 1000 ms, with 0.2 s to spare.
    clock.advance(1.2);
    EXPECT_EQ(other->volume, 80u);
    EXPECT_TRUE(other->speaking());

    // A mute about a user the session did not hold makes it Chatting.
    hub().remoteJoin("4242", 3003);
    clock.advance(0.01);
    hub().remoteLeave("4242", 2002);
    clock.advance(0.01);
    // Leaving does not remove the participant: the same object stays in use, now offline and with
    // its video off.
    EXPECT_EQ(other->state(), VchatUserStateOffline);
    EXPECT_FALSE(other->videoEnabled);
    // Looks for single entries instead of comparing the whole list, because state and volume
    // notices may lie between them.
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "leave 2002"), recorder->events.end());
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "join 3003"), recorder->events.end());

    // Number 0 is ignored for join and offline.
    s->rtcEngineDidJoinedOfUid(*QRBAgora::singleton()->kit(), 0, 1);
    s->rtcEngineDidOfflineOfUid(*QRBAgora::singleton()->kit(), 0, 1);
    // Had the offline report for number 0 been applied to this user, the state would no longer be
    // chatting.
    EXPECT_EQ(s->currentUserInfo()->state(), VchatUserStateChatting);
}

TEST_F(QRBVchatSessionHandlerTest, InRoomMessagesGoBothWays)
{
    auto s = session();
    join(s);
    clock.advance(0.5);
    hub().remoteJoin("4242", 2002);
    clock.advance(0.01);
    s->sendInRoomMessageWithPayload(Json::array({ "3", "4" }), "0");
    s->sendInRoomMessageWithPayload("text", "0");         // not sent: payload
    s->sendInRoomMessageWithPayload(Json::array(), "");   // not sent: type
    ASSERT_EQ(hub().vendorMessages().size(), 1u);
    // Compares parsed values, not text, so the order of the keys in the sent message does not
    // matter.
    EXPECT_EQ(Json::parse(hub().vendorMessages()[0].data), Json({ { "type", "0" }, { "payload", { "3", "4" } } }));

    recorder->events.clear();
    // Receiving is more lenient than sending: a numeric type becomes text, and a missing payload
    // is passed on as null. A missing or empty type, text that is not JSON and a top-level array
    // are dropped without a notice, so three of the seven messages arrive, in the order sent.
    for (const char* data : { R"({"type":1,"payload":["7"]})", R"({"payload":["7"]})", "not json", R"([1,2])", R"({"type":"","payload":[]})",
             R"({"type":"0"})", "{\"type\":\"0\",\"payload\":[\"\xff\"]}" })
        hub().remoteSendVendorMessage("4242", 2002, data);
    clock.advance(0.01);
    // Invalid UTF-8 reads with replacement characters.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "message 1 [\"7\"] from 2002", "message 0 null from 2002", "message 0 [\"\xEF\xBF\xBD\"] from 2002" }));
}

TEST_F(QRBVchatSessionHandlerTest, ConnectionLostShowsUntilRejoined)
{
    auto s = session();
    join(s);
    clock.advance(0.5);
    hub().loseConnection(3);
    clock.advance(0.01);
    EXPECT_EQ(s->state, VchatSessionStateDropped);
    // The connection is lost for 3 s, so this step takes the clock past its return. The session
    // goes back to joined without the test calling join again.
    clock.advance(3);
    EXPECT_EQ(s->state, VchatSessionStateJoined);
    std::vector<std::string> connection;
    // Keeps only the connection entries, as the join and volume reports may have added others. The
    // numbers 3 and 2 are the dropped and joined states.
    for (auto& e : recorder->events)
        if (e.rfind("connection", 0) == 0)
            connection.push_back(e);
    EXPECT_EQ(connection, (std::vector<std::string> { "connection 3", "connection 2" }));
}

TEST_F(QRBVchatSessionHandlerTest, HangUpLeavesAndGoesIdle)
{
    auto s = session();
    join(s);
    clock.advance(0.5);
    bool done = false;
    // The completion writes to a local by reference, so the clock has to be advanced, and the
    // completion run, before this test returns.
    s->hangUpThenDo([&](const std::optional<std::string>&, bool ok) { done = ok; });
    // The session shows that it is hanging up as soon as the call returns; it becomes idle only
    // once the engine has left the channel.
    EXPECT_EQ(s->state, VchatSessionStateHangingUp);
    clock.advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_EQ(s->state, VchatSessionStateIdle);
    EXPECT_FALSE(QRBAgora::singleton()->kit()->isInChannel());
}

TEST_F(QRBVchatSessionHandlerTest, AnObserverThatIsGoneIsSkipped)
{
    auto s = session();
    {
        // This pointer is the test's only hold on the observer, and it ends with the block, while
        // the session still has it registered.
        auto gone = std::make_shared<Recorder>();
        s->addDelegate(gone);
    }
    // Registered after the one that is gone, so its event shows that the session carries on past
    // the empty place instead of stopping there.
    auto last = std::make_shared<Recorder>();
    s->addDelegate(last);
    s->didJoinUserOfId("5");
    EXPECT_EQ(recorder->events, std::vector<std::string> { "join 5" });
    EXPECT_EQ(last->events, std::vector<std::string> { "join 5" });
}

} // namespace
