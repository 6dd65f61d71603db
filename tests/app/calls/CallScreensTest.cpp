// The call screens a user meets around the coordinator: whom to call in a
// group, adding people to a running call, the two-person video screen and
// the stand-alone ringing screen.
#include <set>

#include "CallScreensFixture.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "calls/QRBVchatCanvasView.h"
#include "calls/QRBVchatRingingViewController.h"
#include "calls/QRBVchatSingleSessionViewController.h"
#include "calls/QZChatRoomVchat.h"
#include "contacts/QZGroupContactBookViewController.h"

namespace {

using callstest::CallScreensFixture;
using Ids = std::vector<std::string>;

class CallScreensTest : public CallScreensFixture {
protected:
    std::shared_ptr<QZGroupContactBookViewController> picker()
    {
        auto shown = std::dynamic_pointer_cast<QZGroupContactBookViewController>(driver->topController());
        if (shown)
            testsupport::runUntil([&] {
                driver->settle();
                return !shown->bInLoading();
            });
        return shown;
    }
    static std::set<std::string> idsOf(const Contact::List& contacts)
    {
        std::set<std::string> ids;
        for (const auto& c : contacts)
            ids.insert(c->cid());
        return ids;
    }
    // A call in the group 项目群 with 李娜, who answered.
    std::shared_ptr<QRBVchatSession> groupCall()
    {
        store()->launchWithMessageThread(thread("g1", "1"), { "1002", "1001" });
        wait(platform::RtcChannelHub::kDefaultJoinDelay);
        auto session = store()->onlineSession();
        if (session)
            hub().remoteJoin(session->objectId(), 1002);
        wait(0.2);
        return session;
    }
    std::shared_ptr<QRBVchatSession> incoming(const Json& content)
    {
        return QRBModel::objectWithDictionary<QRBVchatSession>(content);
    }
};

TEST_F(CallScreensTest, PickingWhomToCallInAGroup)
{
    std::optional<Ids> picked;
    auto pick = [&] { QZChatRoomVchat::selectMemberInChatRoomThenDo(thread("g1", "1"), [&](const Ids& ids) { picked = ids; }); };

    // Nobody signed in: told so, and no picker.
    QZUser::currentUser().setUserId(std::nullopt);
    pick();
    driver->settle();
    EXPECT_TRUE(driver->isShown("本地参数验证失败"));
    EXPECT_EQ(driver->topController(), root);
    wait(1.1);
    QZUser::currentUser().setUserId(std::string(kMe));

    pick();
    auto shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->screenTitle(), "选择群成员");
    EXPECT_EQ(idsOf(shown->selNoChanged()), std::set<std::string> { "1001" }) << "the caller stays ticked";

    // Nobody chosen: told so, the picker stays.
    driver->tap(shown->okbtn());
    driver->settle();
    EXPECT_TRUE(driver->isShown("你没有选人"));
    EXPECT_FALSE(picked);
    EXPECT_EQ(driver->topController(), shown);

    shown->changeSel(doc.getContactWithId("1003"));
    shown->changeSel(doc.getContactWithId("1005"));
    driver->tap(shown->okbtn());
    driver->settle();
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (Ids { "1003", "1005", "1001" }));
    EXPECT_EQ(driver->topController(), root);
}

TEST_F(CallScreensTest, AddingPeopleToAGroupCall)
{
    auto session = groupCall();
    ASSERT_TRUE(session);
    ASSERT_EQ(screen()->canvasCollectionView->numberOfItems(0), 2);
    auto add = driver->findId("vchatAddMember");
    ASSERT_TRUE(add && driver->isVisible(*add));
    driver->tap(add);
    auto shown = picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->screenTitle(), "选择谁要加进来");
    EXPECT_EQ(idsOf(shown->selNoChanged()), (std::set<std::string> { "1001", "1002" })) << "who is in the call is ticked for good";

    const auto sentBefore = hub().vendorMessages().size();
    shown->changeSel(doc.getContactWithId("1004"));
    driver->tap(shown->okbtn());
    wait(0.2);
    EXPECT_EQ(driver->topController(), screen());
    EXPECT_EQ(session->ringingUserIds(), Ids { "1004" });
    EXPECT_EQ(screen()->canvasCollectionView->numberOfItems(0), 3);
    // The others in the call hear whom to show as called.
    ASSERT_GT(hub().vendorMessages().size(), sentBefore);
    const Json told = Json::parse(hub().vendorMessages().back().data);
    EXPECT_EQ(told["type"], "0");
    EXPECT_NE(std::find(told["payload"].begin(), told["payload"].end(), "1004"), told["payload"].end());

    // A one-to-one call offers no adding.
    driver->tap("vchatHangUp");
    wait(2);
    store()->launchWithMessageThread(thread("1002", "2"), { "1002" });
    wait(platform::RtcChannelHub::kDefaultJoinDelay + 0.01);
    add = driver->findId("vchatAddMember");
    EXPECT_FALSE(add && driver->isVisible(*add));
}

TEST_F(CallScreensTest, TheTwoPersonScreenSwapsOnATapOnTheSmallPicture)
{
    auto single = QRBVchatSingleSessionViewController::create();
    single->setSession(incoming(notice("600", "1002", { "1002", "1001" })));
    single->setupCanvases();
    openViewController(single);
    driver->settle();
    auto local = single->localCanvasView, remote = single->remoteCanvasView;
    EXPECT_EQ(local->userId(), "1001");
    EXPECT_EQ(remote->userId(), "1002");
    EXPECT_EQ(local->frame(), window->bounds());
    const auto smallFrame = remote->frame();
    EXPECT_EQ(smallFrame.width(), 60);
    EXPECT_EQ(smallFrame.height(), 80);

    // A tap on the big picture changes nothing.
    single->canvasViewTapped(*local);
    EXPECT_EQ(local->frame(), window->bounds());
    EXPECT_EQ(remote->frame(), smallFrame);

    // The small one: the pictures swap and the one now full lies in front.
    driver->tap(remote);
    EXPECT_EQ(remote->frame(), window->bounds());
    EXPECT_EQ(local->frame(), smallFrame);
    EXPECT_EQ(single->view()->subviews().back(), remote);
    // A tap on it (the small one by its mode) swaps back, the small picture
    // in front again.
    driver->tap(remote);
    EXPECT_EQ(local->frame(), window->bounds());
    EXPECT_EQ(remote->frame(), smallFrame);
    EXPECT_EQ(single->view()->subviews().back(), remote);

    // Alone in a call there is nobody to show small.
    auto alone = QRBVchatSingleSessionViewController::create();
    alone->setSession(incoming(notice("601", "1001", { "1001" })));
    EXPECT_FALSE(alone->remoteUserId());
    alone->setupCanvases();
    EXPECT_EQ(alone->remoteCanvasView->userId(), "");
}

TEST_F(CallScreensTest, TheRingingScreenRingsClosesAndHandsItsCallOn)
{
    const struct {
        const char* message;
        const char* shown;
    } invitations[] = { { "", "李娜邀请你加入聊天" }, { "来会议室", "来会议室" } };
    for (const auto& invitation : invitations) {
        Json content = notice("600", "1002", { "1002", "1001" });
        content["message"] = invitation.message;
        auto ringing = QRBVchatRingingViewController::create();
        ringing->setSession(incoming(content));
        openViewController(ringing);
        driver->settle();
        EXPECT_TRUE(driver->isShown(invitation.shown));
        EXPECT_TRUE(ringing->isRinging());
        // Declined: it closes, stops ringing, and going back never finds it.
        driver->tap("ringingHangUp");
        driver->settle();
        EXPECT_FALSE(ringing->isRinging());
        EXPECT_EQ(driver->topController(), root);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }

    // Unanswered for 30 s it closes when it is on top then; what covers it
    // is left alone.
    auto ringing = QRBVchatRingingViewController::create();
    ringing->setSession(incoming(notice("601", "1002", { "1002", "1001" })));
    openViewController(ringing);
    driver->settle();
    wait(29);
    EXPECT_EQ(driver->topController(), ringing);
    wait(2);
    EXPECT_EQ(driver->topController(), root);
    ringing = QRBVchatRingingViewController::create();
    ringing->setSession(incoming(notice("601", "1002", { "1002", "1001" })));
    openViewController(ringing);
    driver->settle();
    auto cover = std::make_shared<platform::ViewController>();
    presentOnTop(cover);
    wait(31);
    EXPECT_EQ(driver->topController(), cover);
    cover->dismissViewController(false);
    popOrDismissTop(false);
    driver->settle();

    // Answered with no call running: a call screen takes the call and joins.
    ringing = QRBVchatRingingViewController::create();
    ringing->setSession(incoming(notice("602", "1002", { "1002", "1001" })));
    openViewController(ringing);
    driver->settle();
    driver->tap("ringingPickUp");
    wait(platform::RtcChannelHub::kDefaultJoinDelay + 0.01);
    ASSERT_TRUE(store()->onlineSession());
    EXPECT_EQ(store()->onlineSession()->objectId(), "602");
    ASSERT_TRUE(screen());
    EXPECT_EQ(driver->topController(), screen());
    EXPECT_FALSE(ringing->isRinging());
    for (const auto& c : navigation->viewControllers())
        EXPECT_NE(c, ringing);
}

} // namespace
