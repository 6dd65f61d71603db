/*
 * Plays whole calls through the call store: a call starts from a launch or a posted session
 * notice, the channel hub answers the join and acts for the other members, and the outcome is read
 * from the store, the call screen and the hub's record of vendor messages. Effects do not come at
 * once, so a join has to be waited out before onlineSession() is read, and a short wait follows a
 * hub event before it is checked. The waits also bracket the time-outs, one just short of the
 * limit and one just past it. The store, the hub and the audio kit are shared between the steps of
 * a test, so each step starts from what the last one left.
 */
#include "CallScreensFixture.h"
#include "PushDispatchTable.h"
#include "app/FakeServer.h"
#include "support/FakeRestService.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "calls/QRBVchatRingingViewController.h"
#include "calls/QRBVchatShortcutEntrance.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"

namespace {

using callstest::CallScreensFixture;

class QRBVchatStoreTest : public CallScreensFixture {
protected:
    // Posts the notice as the content of the notification, with no sender, and settles so that a
    // screen it brings up can be looked at on return.
    void ring(const Json& content)
    {
        platform::NotificationCenter::defaultCenter().post(kVchatReceivedSessionCreationNotification, nullptr, content);
        driver->settle();
    }
    // A one-to-one call with 李娜 that she answered.
    std::shared_ptr<QRBVchatSession> callLina()
    {
        // The session is online only after the join delay, and its id is needed to let 1002 join,
        // so the order is launch, wait, join. The last short wait lets the store take in her
        // joining.
        store()->launchWithMessageThread(thread("1002", "2"), { "1002" });
        wait(platform::RtcChannelHub::kDefaultJoinDelay);
        auto session = store()->onlineSession();
        hub().remoteJoin(session->objectId(), 1002);
        wait(0.01);
        return session;
    }
    // Gives the payloads of one type in the order they were sent. The hub's record is not cleared
    // here, so a later call in the same test also returns what an earlier one did.
    std::vector<Json> messagesOfType(const std::string& type) const
    {
        std::vector<Json> out;
        for (auto& m : platform::RtcChannelHub::shared().vendorMessages()) {
            auto j = Json::parse(m.data);
            if (j["type"] == type)
                out.push_back(j["payload"]);
        }
        return out;
    }
};

TEST_F(QRBVchatStoreTest, MakingSessions)
{
    const struct {
        std::shared_ptr<Thread> thread;
        std::vector<std::string> members;
        // No value means that no session may be made; otherwise these ids must ring, in this
        // order.
        std::optional<std::vector<std::string>> ringing;
    } cases[] = {
        { thread("1002", "2"), { "1002" }, std::vector<std::string> { "1002" } },
        { thread("1002", "2"), {}, std::vector<std::string> { "1002" } },
        { thread("1002", "2"), { "1002", "1003" }, std::nullopt },
        { thread("g1", "1"), {}, std::nullopt },
        { thread("g1", "1"), { "1003", "" }, std::nullopt },
        { thread("g1", "1"), { "1003", "1004", "1001" }, std::vector<std::string> { "1003", "1004" } },
        { thread("", "1"), { "1003" }, std::nullopt },
    };
    // A type "2" thread takes no more than one member, and with none given falls back to its own
    // target id. A type "1" thread needs members, none of them blank. This user, 1001, is taken
    // out of those who ring: { 1003, 1004, 1001 } rings 1003 and 1004. An empty target id makes no
    // session even with a good member.
    for (const auto& c : cases) {
        auto s = QRBVchatStore::makeSessionWithMessageThread(c.thread, c.members);
        ASSERT_EQ(s != nullptr, c.ringing.has_value()) << c.thread->targetId() << " " << c.members.size();
        if (!s)
            continue;
        EXPECT_EQ(s->ringingUserIds(), *c.ringing);
        EXPECT_EQ(s->currentUserInfo()->state(), VchatUserStateDialing);
        EXPECT_TRUE(s->needPushSesionCreationNotification);
        EXPECT_TRUE(QRBVchatSession::isValid(s));
    }
    auto s = QRBVchatStore::makeSessionWithMessageThread(thread("g1", "1"), { "1003" });
    const auto info = *QRBVchatStore::invitationMessageForSession(s);
    EXPECT_EQ(info.size(), 7u);
    EXPECT_EQ(info["invitedById"], "1001");
    EXPECT_EQ(info["action"], "0");
    EXPECT_EQ(info["sessionType"], "1");
    // Unlike the ringing list, the invitation names this user as well, after those invited.
    EXPECT_EQ(info["userIds"], Json({ "1003", "1001" }));
}

// The coordinator's situations, one step after another over the hub.
TEST_F(QRBVchatStoreTest, ACallFromDialingToGoodbye)
{
    hub().setJoinDelay(2);  // outlasts the screen's push
    store()->launchWithMessageThread(thread("1002", "2"), { "1002" });
    driver->settle();
    ASSERT_TRUE(screen());
    EXPECT_EQ(driver->topController(), screen());
    EXPECT_EQ(screen()->state(), VchatUserStateDialing);
    EXPECT_EQ(status(), "正在加入");
    // Launching alone puts nothing online; that comes with the answer to the join.
    EXPECT_FALSE(store()->onlineSession());

    wait(2);
    auto session = store()->onlineSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(store()->isTimerRunning());
    EXPECT_EQ(status(), "加入成功");
    wait(1);
    // The count leaves this user out, and the clock starts at the join, not at the launch two
    // seconds before it.
    EXPECT_EQ(status(), "在和0个人通话\n00:01");

    hub().remoteJoin(session->objectId(), 1002);
    wait(0.01);
    // Joining moves 1002 from ringing to chatting, listed ahead of this user.
    EXPECT_EQ(session->chattingUserIds(), (std::vector<std::string> { "1002", "1001" }));
    EXPECT_EQ(screen()->canvasCollectionView->numberOfItems(0), 2);
    // Nobody else rings, so she is sent no list.
    EXPECT_TRUE(messagesOfType("1").empty());
    wait(1);
    // Since the join 1 + 0.01 + 1 seconds have passed, so the clock reads 00:02, and one more
    // second at the entrance below makes it 00:03.
    EXPECT_EQ(status(), "在和1个人通话\n00:02");

    // Leaving the screen keeps the call and shows the entrance.
    driver->tap("vchatDismiss");
    wait(1);
    EXPECT_FALSE(screen());
    ASSERT_TRUE(store()->existingShortcutEntrance());
    EXPECT_TRUE(store()->existingShortcutEntrance()->isActive());
    EXPECT_EQ(store()->existingShortcutEntrance()->timerLabel()->text(), "00:03");
    // The handler is called directly, with a recogniser made only to fill its parameter.
    store()->existingShortcutEntrance()->entranceTapped(*std::make_shared<platform::TapGestureRecognizer>());
    wait(1);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->state(), VchatUserStateChatting);
    // The entrance is kept but inactive while the call has its screen; it goes only when the call
    // ends.
    EXPECT_FALSE(store()->existingShortcutEntrance()->isActive());

    // She hangs up: the call is empty, so this side hangs up too.
    hub().remoteLeave(session->objectId(), 1002);
    // The session is dropped at once, while the timer and the entrance are checked only after a
    // further 0.1 seconds.
    wait(0.01);
    EXPECT_FALSE(store()->onlineSession());
    wait(0.1);
    EXPECT_EQ(status(), "");  // the screen is forgotten by now
    EXPECT_FALSE(store()->isTimerRunning());
    EXPECT_FALSE(store()->existingShortcutEntrance());
    wait(1.5);
    EXPECT_EQ(driver->topController(), root);
}

TEST_F(QRBVchatStoreTest, HangingUpShowsGoodbyeThenCloses)
{
    callLina();
    driver->tap("vchatHangUp");
    wait(0.1);
    EXPECT_FALSE(store()->onlineSession());
    // Looked for on the display and not through status(), which is already empty this soon after a
    // call has ended.
    EXPECT_TRUE(driver->isShown("再见"));
    wait(1.5);
    EXPECT_EQ(driver->topController(), root);
}

TEST_F(QRBVchatStoreTest, IncomingCallsRingPickUpAndDecline)
{
    // Rings nothing: from this user, an inviter not listed, one the directory
    // does not know, an invalid session.
    for (const auto& bad : { notice("500", "1001", { "1001", "1002" }), notice("501", "1002", { "1001" }), notice("502", "7777", { "7777", "1001" }),
             notice("abc", "1002", { "1002", "1001" }) }) {
        // All four go to the same store, so each has to leave it neither ringing nor holding a
        // screen for the next.
        ring(bad);
        EXPECT_FALSE(screen()) << bad.dump();
        EXPECT_FALSE(store()->isRinging());
    }

    // 1003 is in the notice too and does not join in this test, so that id is still ringing when
    // the list is checked below.
    ring(notice("600", "1002", { "1002", "1001", "1003" }));
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->state(), VchatUserStateRinging);
    EXPECT_TRUE(store()->isRinging());
    EXPECT_EQ(screen()->invitationLabel->text(), "李娜邀请你加入聊天");
    driver->tap("vchatPickUp");
    // Ringing stops with the tap itself, before the join has been answered.
    EXPECT_FALSE(store()->isRinging());
    wait(platform::RtcChannelHub::kDefaultJoinDelay);
    auto session = store()->onlineSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->objectId(), "600");
    hub().remoteJoin("600", 1002);
    wait(0.01);

    // Her list of members still ringing comes once; a second one is ignored,
    // as is a type "0" from somebody not in the call.
    hub().remoteSendVendorMessage("600", 1002, R"({"type":"1","payload":["1004"]})");
    hub().remoteSendVendorMessage("600", 1002, R"({"type":"1","payload":["1005"]})");
    // 1009 joins and leaves first, so the type "0" message comes from somebody who was in the
    // channel but is no longer in the call.
    hub().remoteJoin("600", 1009);
    hub().remoteLeave("600", 1009);
    wait(0.01);
    hub().remoteSendVendorMessage("600", 1009, R"({"type":"0","payload":["1006"]})");
    wait(0.01);
    // 1003 is left from the notice and 1004 comes from her first list. 1002 went off the list by
    // joining, and 1005 and 1006 came in the two messages that are ignored.
    EXPECT_EQ(session->ringingUserIds(), (std::vector<std::string> { "1003", "1004" }));

    // Another call while in this one: decline puts the running call back.
    ring(notice("700", "1003", { "1003", "1001" }));
    // The ringing call takes over the screen while call 600 stays online behind it, so the
    // screen's session and the store's differ for now.
    EXPECT_EQ(screen()->state(), VchatUserStateRinging);
    EXPECT_EQ(screen()->session()->objectId(), "700");
    driver->tap("vchatHangUp");
    wait(0.6);
    EXPECT_EQ(screen()->session(), session);
    EXPECT_FALSE(store()->isRinging());

    // Picking up the next one ends the running call first.
    ring(notice("800", "1003", { "1003", "1001" }));
    screen()->pickUpButtonClicked();
    wait(0.01);
    // Between the two calls nothing is online and the kit is out of its channel: the old call is
    // left before the new one is joined.
    EXPECT_FALSE(store()->onlineSession());
    EXPECT_FALSE(QRBAgora::singleton()->kit()->isInChannel());
    // The extra 0.05 seconds are for that hang-up, since the new join delay starts only after it.
    wait(0.05 + platform::RtcChannelHub::kDefaultJoinDelay);
    ASSERT_TRUE(store()->onlineSession());
    EXPECT_EQ(store()->onlineSession()->objectId(), "800");
    // ... and the screen that rang shows it, and stays.
    hub().remoteJoin("800", 1003);
    // Longer than the 1.5 seconds in which a finished call closes its screen, so a late close from
    // call 600 would show here.
    wait(3);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->session(), store()->onlineSession());
    EXPECT_EQ(driver->topController(), screen());
}

TEST_F(QRBVchatStoreTest, AnUnansweredIncomingCallClosesAfterItsTimeOut)
{
    ring(notice("600", "1002", { "1002", "1001" }));
    // 29 seconds still ring and 30.1 no longer do, which puts the time-out at about 30 seconds.
    wait(29);
    EXPECT_TRUE(store()->isRinging());
    wait(1.1);
    EXPECT_FALSE(store()->isRinging());
    EXPECT_FALSE(screen());
    // The store lets go of the screen first; this second gives it time to leave the display.
    wait(1);
    EXPECT_EQ(driver->topController(), root);

    // During a running call it goes back to that call.
    auto session = callLina();
    ring(notice("700", "1003", { "1003", "1001" }));
    // Only the ringing call times out; the running one keeps its session and gets the screen back.
    wait(30.1);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->session(), session);
    EXPECT_EQ(store()->onlineSession(), session);
}

TEST_F(QRBVchatStoreTest, MembersWhoDoNotAnswerAreDroppedAndAnEmptyCallEnds)
{
    store()->launchWithMessageThread(thread("g1", "1"), { "1002", "1003", "1001" });
    wait(platform::RtcChannelHub::kDefaultJoinDelay);
    auto session = store()->onlineSession();
    ASSERT_TRUE(session);
    hub().remoteJoin(session->objectId(), 1002);
    wait(0.01);
    // Ringing members have a cell too: 1001 and 1002 chatting and 1003 ringing make three, and two
    // are left once 1003 is dropped.
    EXPECT_EQ(screen()->canvasCollectionView->numberOfItems(0), 3);
    // She was invited by this user: she is sent who still rings.
    EXPECT_EQ(messagesOfType("1"), std::vector<Json> { Json({ "1003" }) });
    // 29.01 seconds after her joining 1003 still rings; at 30.51 the id has been dropped.
    wait(29);
    EXPECT_EQ(session->ringingUserIds(), std::vector<std::string> { "1003" });
    wait(1.5);
    EXPECT_TRUE(session->ringingUserIds().empty());
    EXPECT_EQ(screen()->canvasCollectionView->numberOfItems(0), 2);

    // Inviting 23 more sends runs of 10, 10 and 3.
    std::vector<std::string> more;
    // The ids run from 2000 to 2022, so the third run holds 2020, 2021 and 2022, and its last
    // entry is "2022".
    for (int i = 0; i < 23; ++i)
        more.push_back(std::to_string(2000 + i));
    store()->sessionViewControllerDidInviteNewMembersOfIds(*screen(), more);
    const auto runs = messagesOfType("0");
    // The record goes back to before the invitation, so three runs also mean that starting the
    // call sent no type "0" message.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 10u);
    EXPECT_EQ(runs[2].size(), 3u);
    EXPECT_EQ(runs[2][2], "2022");

    // Everybody else gone: the call ends on a fifth tick.
    hub().remoteLeave(session->objectId(), 1002);
    wait(0.01);
    EXPECT_TRUE(store()->onlineSession());  // the new ones still ring
    wait(30.2);
    EXPECT_TRUE(store()->onlineSession());  // dropped, but checked only every fifth tick
    // Five seconds hold a fifth tick wherever in the cycle the last ringing member was dropped.
    wait(5);
    EXPECT_FALSE(store()->onlineSession());
}

TEST_F(QRBVchatStoreTest, AJoinThatNeverComesEndsAfterItsTimeOut)
{
    hub().setJoinAnswer(platform::RtcChannelHub::JoinAnswer::Never);
    store()->launchWithMessageThread(thread("1002", "2"), { "1002" });
    // The two waits, 19.9 and then 20.1 seconds in all, bracket a join time-out of about 20
    // seconds.
    wait(19.9);
    EXPECT_EQ(status(), "正在加入");
    wait(0.2);
    EXPECT_EQ(status(), "加入超时");
    // The text stays up for a while before the screen closes, so the root is checked only after
    // this wait.
    wait(2.5);
    EXPECT_FALSE(screen());
    EXPECT_EQ(driver->topController(), root);
    EXPECT_FALSE(store()->onlineSession());
}

TEST_F(QRBVchatStoreTest, AJoinForAnotherChannelShowsItsTextThenCloses)
{
    hub().setJoinAnswer(platform::RtcChannelHub::JoinAnswer::OtherChannel);
    store()->launchWithMessageThread(thread("1002", "2"), { "1002" });
    wait(platform::RtcChannelHub::kDefaultJoinDelay);
    // The text comes with the answer to the join, without waiting for the join time-out, and no
    // session goes online.
    EXPECT_EQ(status(), "channel服务器错误");
    EXPECT_FALSE(store()->onlineSession());
    wait(2.5);
    EXPECT_EQ(driver->topController(), root);
}

TEST_F(QRBVchatStoreTest, TheGuardWaitsForTheOldCallToEndBeforeTheNewJoins)
{
    auto old = callLina();
    bool ran = false;
    // The block holds ran by reference and is run later, so the wait for it has to stay inside
    // this test.
    QRBVchatStore::checkAndAlertWhenCurrentSessionExistsAndTryToPresentCurrentSessionDoOnInsist([&] { ran = true; }, nullptr);
    driver->settle();
    ASSERT_TRUE(driver->isShown("已经有一个session了 你要挂断那个起个新的么"));
    ASSERT_TRUE(driver->answerAlert("挂断那个起个新的"));
    // Agreeing only starts the hang-up. The block runs once the old session is idle, so a join
    // made in it would not meet the old call.
    EXPECT_FALSE(ran);
    wait(0.1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(old->state, VchatSessionStateIdle);

    // With no call online the block runs at once; "跳到那个" without a call
    // tells so.
    ran = false;
    QRBVchatStore::checkAndAlertWhenCurrentSessionExistsAndTryToPresentCurrentSessionDoOnInsist([&] { ran = true; }, nullptr);
    EXPECT_TRUE(ran);
    store()->launchCurrentSession();
    driver->settle();
    EXPECT_TRUE(driver->isShown("没有正在进行的通话了"));
}

// The speaker stays as chosen; a mute or a dark camera ends with its call,
// whether the next call is made or answered.
TEST_F(QRBVchatStoreTest, TheSpeakerStaysForTheNextCallMuteAndCameraDoNot)
{
    // One kit serves both passes, so a setting left on it by the first call carries over unless
    // the next call resets it.
    auto kit = QRBAgora::singleton()->kit();
    for (const bool answered : { false, true }) {
        SCOPED_TRACE(answered ? "answered" : "made");
        callLina();
        driver->tap("vchatMute");
        driver->tap("vchatVideo");
        driver->tap("vchatSpeaker");
        EXPECT_TRUE(kit->isLocalAudioMuted());
        EXPECT_TRUE(kit->isLocalVideoMuted());
        driver->tap("vchatHangUp");
        // Lets the finished call's screen close, so that the taps below reach the next call's
        // screen.
        wait(2);
        if (answered) {
            ring(notice("900", "1003", { "1003", "1001" }));
            driver->tap("vchatPickUp");
            wait(platform::RtcChannelHub::kDefaultJoinDelay + 0.01);
        } else {
            callLina();
        }
        ASSERT_TRUE(store()->onlineSession());
        EXPECT_FALSE(screen()->toggleMuteButton->isSelected());
        // The video button is selected while the camera is on, whereas the mute button is selected
        // while the sound is off.
        EXPECT_TRUE(screen()->toggleVideoButton->isSelected());
        EXPECT_FALSE(screen()->toggleSpeakerButton->isSelected());
        EXPECT_FALSE(kit->isLocalAudioMuted());
        EXPECT_FALSE(kit->isLocalVideoMuted());
        // One tap turned the speaker off, so it was on before. The tap at the end of the pass
        // turns it on again; without that the second pass would start with it off and its tap
        // would turn it on.
        EXPECT_FALSE(kit->isSpeakerphoneEnabled());
        auto mine = store()->onlineSession()->currentUserInfo();
        EXPECT_TRUE(mine->audioEnabled && mine->videoEnabled);
        driver->tap("vchatSpeaker");  // back as it was
        driver->tap("vchatHangUp");
        wait(2);
    }
}

// However the second call is answered during the first, once the first has
// ended a call screen shows the second, and stays.
TEST_F(QRBVchatStoreTest, ASecondCallPickedUpDuringACallKeepsAScreen)
{
    enum class How { OnTheCallScreen, AfterLeavingTheCallScreen, OnTheRingingScreen };
    for (const How how : { How::OnTheCallScreen, How::AfterLeavingTheCallScreen, How::OnTheRingingScreen }) {
        SCOPED_TRACE(static_cast<int>(how));
        auto first = callLina();
        if (how == How::AfterLeavingTheCallScreen) {
            driver->tap("vchatDismiss");
            wait(1);
        }
        const Json second = notice("800", "1003", { "1003", "1001" });
        // This way opens the ringing screen by hand from the same notice instead of posting it.
        // Its pick-up asks before ending the running call; on the call screen the tap goes ahead
        // unasked.
        if (how == How::OnTheRingingScreen) {
            auto ringing = QRBVchatRingingViewController::create();
            ringing->setSession(QRBModel::objectWithDictionary<QRBVchatSession>(second));
            openViewController(ringing);
            driver->settle();
            driver->tap("ringingPickUp");
            // Asked first, since a call is running.
            ASSERT_TRUE(driver->isShown("你正在和李娜等1个人通话"));
            ASSERT_TRUE(driver->answerAlert("嗯"));
        } else {
            ring(second);
            driver->tap("vchatPickUp");
        }
        wait(0.05 + platform::RtcChannelHub::kDefaultJoinDelay);
        ASSERT_TRUE(store()->onlineSession());
        EXPECT_EQ(store()->onlineSession()->objectId(), "800");
        EXPECT_EQ(first->state, VchatSessionStateIdle);
        hub().remoteJoin("800", 1003);
        // Long enough for the first call's goodbye to have closed its screen; the second call's
        // screen has to outlive that.
        wait(3);
        auto shown = screen();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->session(), store()->onlineSession());
        EXPECT_EQ(driver->topController(), shown);
        EXPECT_NE(status(), "再见");
        auto hangUp = driver->findId("vchatHangUp");
        EXPECT_TRUE(hangUp && driver->isVisible(*hangUp));
        // Either no entrance or an inactive one will do. This matters most after leaving the call
        // screen, where the first call had shown one.
        EXPECT_FALSE(store()->existingShortcutEntrance() && store()->existingShortcutEntrance()->isActive());

        // Each way has to end with no call online and the root on top, or the next would start
        // during call 800.
        driver->tap("vchatHangUp");
        wait(3);
        EXPECT_FALSE(store()->onlineSession());
        EXPECT_EQ(driver->topController(), root);
    }
}

// A call that rings while the last one is still hanging up rings on, and can
// be answered.
TEST_F(QRBVchatStoreTest, ACallRingingWhileTheLastHangsUpCanBeAnswered)
{
    callLina();
    driver->tap("vchatHangUp");
    // Nothing is waited for after the tap, so the notice arrives while the goodbye is still to
    // close. The two seconds after it go past that close, and the ringing screen must still be
    // there.
    ring(notice("800", "1003", { "1003", "1001" }));
    wait(2);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->session()->objectId(), "800");
    EXPECT_EQ(screen()->state(), VchatUserStateRinging);
    EXPECT_TRUE(store()->isRinging());
    EXPECT_EQ(driver->topController(), screen());
    driver->tap("vchatPickUp");
    wait(platform::RtcChannelHub::kDefaultJoinDelay + 0.01);
    ASSERT_TRUE(store()->onlineSession());
    EXPECT_EQ(store()->onlineSession()->objectId(), "800");
    hub().remoteJoin("800", 1003);
    wait(2);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->session(), store()->onlineSession());
    EXPECT_EQ(driver->topController(), screen());
}

// A call from a colleague the directory does not know yet rings once the
// directory has synchronised and knows him; one the service does not know
// either rings nothing.
TEST_F(QRBVchatStoreTest, AnInviterTheDirectoryDoesNotKnowYetIsLookedUpFirst)
{
    testsupport::FakeRestService service;
    useFakeServer(service);
    doc.hooks().isLoggedIn = [] { return true; };
    std::atomic<int> syncs { 0 };
    service.on("POST", "/api/addressbook/sync", [&](const testsupport::FakeRestRequest&) {
        // syncs++ gives the old count, so only the first answer carries 1011. Later ones bring an
        // empty list, which keeps 7777 unknown.
        const bool first = syncs++ == 0;
        Json items = Json::array();
        if (first)
            items.push_back({ { "id", "1011" }, { "type", "1" }, { "fullname", "孙丽" }, { "status", "1" } });
        return testsupport::FakeRestReply::json({ { "status", "0" }, { "data", { { "items", items }, { "updatedAt", "2" } } } });
    });
    // The count goes up as the request arrives, before its answer has been taken in, so the
    // directory must also have stopped syncing.
    auto lookedUp = [&](int count) {
        return testsupport::runUntil([&] {
            driver->settle();
            return syncs >= count && !doc.bSyncing();
        });
    };

    ring(notice("600", "1011", { "1011", "1001" }));
    EXPECT_FALSE(screen()) << "judged only once the directory has been asked";
    // The directory asks only after its sync delay, so the clock has to be moved past it before a
    // request can be expected.
    clock.advance(QZContactDoc::kSyncDelay);
    ASSERT_TRUE(lookedUp(1));
    wait(0.01);
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->session()->objectId(), "600");
    EXPECT_EQ(screen()->invitationLabel->text(), "孙丽邀请你加入聊天");
    EXPECT_TRUE(store()->isRinging());
    driver->tap("vchatHangUp");
    wait(1.5);
    EXPECT_FALSE(screen());

    // Now known: rings at once, nothing asked.
    ring(notice("601", "1011", { "1011", "1001" }));
    EXPECT_TRUE(screen());
    // Still the one request from the first notice.
    EXPECT_EQ(syncs, 1);
    driver->tap("vchatHangUp");
    wait(1.5);

    ring(notice("602", "7777", { "7777", "1001" }));
    clock.advance(QZContactDoc::kSyncDelay);
    // The count runs on from the first lookup, so this one is the second request.
    ASSERT_TRUE(lookedUp(2));
    wait(0.01);
    EXPECT_FALSE(screen());
    EXPECT_FALSE(store()->isRinging());
    // Undoes the login set at the start of the test.
    doc.hooks().isLoggedIn = [] { return false; };
}

} // namespace
