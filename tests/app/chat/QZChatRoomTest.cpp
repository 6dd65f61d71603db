/*
 * Drives the chat room screen from the outside: messages go into the store or the fake REST
 * service is scripted, a room is opened through the fixture, then the test scrolls, taps or
 * pushes. Outcomes are read from the room's list, the store and the recorded requests. The store,
 * the servers, the clock and the driver belong to the fixture, so stored messages, scripted
 * replies and the acknowledgement mode must be in place before the step that meets them. Replies
 * and pushes arrive after the call that causes them, hence the waits with runUntil, which often
 * settle the driver inside the condition.
 */
#include "app/chat/ChatRoomFixture.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "chat/ChatCell.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "shell/NavigatorController.h"
#include "store/ImageCache.h"

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Adds three read-only helpers to the fixture. One reads the service's request log; the other two
// check rules the message list has to keep after every merge: ascending time, and one row per
// status id.
class QZChatRoomTest : public ChatRoomTest {
protected:
    // The history requests of the group so far, as (endMessageId, limit).
    std::vector<std::pair<std::string, std::string>> historyRequests(const std::string& chatId = kRoomGroup) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // Keeps the log's order, so front() is the first page asked for and back() the latest. The
        // whole path has to match, which leaves out requests for other chats.
        for (const auto& r : service.requests())
            if (r.method == "GET" && r.path == "/api/chats/" + chatId + "/messages/history")
                out.emplace_back(r.queryValue("endMessageId"), r.queryValue("limit"));
        return out;
    }
    // created_at is a decimal string of milliseconds, so it is compared as a number; as text "999"
    // would sort after "1000". Equal times count as sorted. An empty or non-numeric time makes
    // std::stoll throw and so fails the test.
    static bool sortedByTime(const QZChatRoom& room)
    {
        const auto& msgs = room.allMsg();
        return std::is_sorted(msgs.begin(), msgs.end(), [](const auto& a, const auto& b) {
            return std::stoll(a->created_at()) < std::stoll(b->created_at());
        });
    }
    static bool noDuplicates(const QZChatRoom& room)
    {
        std::set<std::string> seen;
        // insert().second is false when the id was already in the set. Only status ids are
        // compared: one message listed under both its client uuid and its server id passes here
        // and has to be caught by a row count.
        for (const auto& m : room.allMsg())
            if (!seen.insert(m->statusId()).second)
                return false;
        return true;
    }
};

TEST_F(QZChatRoomTest, OpeningPlacesTheFirstUnreadByTheCountItWasGiven)
{
    // The rows are m0 to m199, so the n-th from the end is m(200 - n): 30 unread start at m170 and
    // 150 at m50.
    seed(kRoomGroup, 200);
    struct Case {
        unsigned unread;
        // Rows listed right after opening: the unread count when it exceeds the ordinary page of
        // 25, otherwise 25.
        std::size_t loaded;
        std::string firstUnread;
        std::string indicator;
        // Where a tap on the indicator leads. It differs from firstUnread once the count passes
        // 99: 200 - 99 gives m101, while the first unread is still m50.
        std::string tapTarget;
    };
    // Ten unread fit into the first page of 25, so that case expects no first-unread id, no
    // divider and no indicator; empty strings stand for all three.
    const Case cases[] = {
        { 30, 30, "m170", "30条未读消息", "m170" },
        { 10, 25, "", "", "" },
        // The indicator counts 99 at most: a tap goes to the 99th from the end.
        { 150, 150, "m50", "99+条未读消息", "m101" },
    };
    for (const auto& c : cases) {
        // Each case opens a room of its own with its own count; nothing may carry over from the
        // case before.
        auto room = openRoom(group(kRoomGroup), c.unread);
        EXPECT_EQ(room->allMsg().size(), c.loaded) << c.unread;
        EXPECT_EQ(room->initUnreadMsgID(), c.firstUnread) << c.unread;
        EXPECT_TRUE(sortedByTime(*room));
        // The divider sits above that message only.
        for (const auto& m : room->allMsg())
            EXPECT_EQ(room->headingInfoFor(*m).showUnreadDivider, m->statusId() == c.firstUnread) << m->statusId();
        EXPECT_EQ(room->isUnreadHistoryShown(), !c.indicator.empty()) << c.unread;
        if (!c.indicator.empty()) {
            EXPECT_EQ(room->unreadHistoryText(), c.indicator);
            ASSERT_TRUE(driver->tap("chatUnreadHistory"));
            // One tap uses the indicator up: it is hidden and the initial count drops to 0, so the
            // jump cannot be made twice.
            EXPECT_FALSE(room->isUnreadHistoryShown());
            EXPECT_EQ(room->nInitUnreadCount(), 0u);
            // The first unread message sits at the top of the list (older
            // pages may have come in above it on the way).
            const auto& msgs = room->allMsg();
            // The row is looked up by id after the tap, because an index taken before it would be
            // off by the number of older rows loaded above.
            const auto it = std::find_if(msgs.begin(), msgs.end(), [&](const auto& m) { return m->statusId() == c.tapTarget; });
            ASSERT_NE(it, msgs.end());
            // rectForRow answers in the table's content coordinates; taking the content offset
            // away gives the distance from the top of the visible part. The allowance of 60
            // accepts a target near the top instead of exactly on it.
            const double top = room->tableView()->rectForRow({ 0, static_cast<int>(it - msgs.begin()) }).origin.y;
            EXPECT_NEAR(top - room->tableView()->contentOffset().y, 0, 60) << c.unread;
            // With 150 unread the tap lands on m101 while the divider stays above m50, far out of
            // sight, so its text is looked for only when the two rows are the same.
            if (c.tapTarget == c.firstUnread) {
                EXPECT_TRUE(driver->isShown("以下为新消息"));
            }
        }
        // A room is the only screen above the chat tab.
        EXPECT_EQ(QZChatRoom::openChatRoom(), room);
        EXPECT_EQ(delegate->tabBarController()->selectedTabIndex(), 1);
        // Closes the room before the next case opens one; the check after it shows that no room is
        // left registered as open.
        leave();
        EXPECT_FALSE(QZChatRoom::openChatRoom());
    }
}

TEST_F(QZChatRoomTest, PagesComeFromTheStoreTo100ThenFromTheServerUntilAnEmptyPage)
{
    // Rows m0 to m129. Opening lists the newest 25, from m105 on.
    seed(kRoomGroup, 130);
    // The server holds 20 older messages, then nothing.
    service.on("GET", "/api/chats/3003/messages/history", [](const testsupport::FakeRestRequest& r) {
        // Only a request ending at m30 gets messages: h0 is 20 minutes before kRoomFirstMs and h19
        // one minute before. Every other end id gets an empty page, which is what ends the paging
        // later.
        Json items = Json::array();
        if (r.queryValue("endMessageId") == "m30")
            for (int i = 0; i < 20; ++i)
                items.push_back(roomServerMessage("h" + std::to_string(i), kRoomGroup, kRoomColleague, kRoomFirstMs - (20 - i) * 60000));
        return FakeRestReply::json(apptest::okReply({ { "items", items } }));
    });
    auto room = openRoom(group(kRoomGroup));
    ASSERT_EQ(room->allMsg().size(), 25u);
    std::vector<std::size_t> sizes;
    // Each arrival at the top adds one page of 25 from the store: 25 grows to 50, 75 and 100,
    // which makes m30 the oldest row listed.
    for (int turn = 0; turn < 3; ++turn) {
        scrollTo(*room, 0);
        sizes.push_back(room->allMsg().size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t> { 50, 75, 100 }));
    // Up to here every page was served locally; a request now would mean the store was passed over
    // while it still had rows.
    EXPECT_TRUE(historyRequests().empty());

    // 100 listed: straight to the server, 20 older than the oldest shown.
    scrollTo(*room, 0);
    // The driver is settled inside the condition because the answer changes the list only when the
    // screen's own work runs. 100 listed plus 20 from the server make 120.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 120; }));
    EXPECT_EQ(historyRequests(), (std::vector<std::pair<std::string, std::string>> { { "m30", "20" } }));
    EXPECT_EQ(room->allMsg().front()->statusId(), "h0");
    EXPECT_TRUE(sortedByTime(*room));
    // The page was stored as played.
    ASSERT_TRUE(runUntil([&] { return store.queryMsgById("h0") != nullptr; }));

    // Then an empty page: no request after it, however often the top is reached.
    clock.advance(1.5);
    scrollTo(*room, 0);
    // Both parts are needed: the request is counted when the service receives it, but its empty
    // answer is handled later. Without waiting for isLoadingOld() to fall, the flag below could be
    // read too early.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return historyRequests().size() == 2 && !room->isLoadingOld(); }));
    EXPECT_EQ(historyRequests().back().first, "h0");
    // The empty page is what clears this flag, and the cleared flag is what holds back the
    // requests in the loop below.
    EXPECT_FALSE(room->shouldRequestOldMsgAgain());
    for (int turn = 0; turn < 5; ++turn) {
        // Scrolls away first, so that every turn reaches the top anew; setting the same offset
        // again would be no movement.
        scrollTo(*room, 200);
        scrollTo(*room, 0);
    }
    // The condition cannot become true, so this simply lets the loop run for 0.2 seconds. A
    // request sent by mistake gets time to show up before the counts are read.
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(historyRequests().size(), 2u);
    EXPECT_EQ(room->allMsg().size(), 120u);
}

TEST_F(QZChatRoomTest, AnEmptyRoomAsksForItsHistoryOnceAndMergesItByTimeWithoutDuplicates)
{
    // The page is built newest first, e9 down to e0, so the list passes only if the room orders
    // the messages itself instead of keeping the order of the reply.
    std::vector<Json> items;
    // Newest first.
    for (int i = 9; i >= 0; --i)
        items.push_back(roomServerMessage("e" + std::to_string(i), kRoomGroup, kRoomColleague, kRoomFirstMs + i * 60000));
    // The newest page for end id "0"; nothing older.
    service.on("GET", "/api/chats/3003/messages/history", [items](const testsupport::FakeRestRequest& r) {
        // The handler holds its own copy of the items, because the service belongs to the fixture
        // and outlives this test's local variables.
        return FakeRestReply::json(apptest::okReply({ { "items", r.queryValue("endMessageId") == "0" ? Json(items) : Json::array() } }));
    });
    auto room = openRoom(group(kRoomGroup));
    // Nothing was seeded, so there is no oldest message to page from; that is why the first
    // request carries the end id "0".
    ASSERT_TRUE(room->allMsg().empty());
    // The user pulls the empty list down again and again.
    for (int turn = 0; turn < 10; ++turn) {
        // The drags do not wait for a reply, so several may come while the first request is still
        // on its way. Those must not ask for the same page again.
        driver->drag({ 180, 200 }, { 180, 400 });
        driver->settle();
    }
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 10; }));
    testsupport::runUntil([] { return false; }, 0.2);
    driver->settle();
    // One request for the whole history however often the empty list was
    // pulled; the pulls after it page on from the oldest message.
    const auto requests = historyRequests();
    // Has to stop the test here: front() on an empty vector is undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), (std::pair<std::string, std::string> { "0", "100" }));
    // Compares the whole pair of end id and limit. Later pulls may page on from e0 and add other
    // pairs, but the pair ("0", "100") must occur once.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), requests.front()), 1);
    EXPECT_EQ(room->allMsg().front()->statusId(), "e0");
    EXPECT_EQ(room->allMsg().back()->statusId(), "e9");
    EXPECT_TRUE(noDuplicates(*room));
}

TEST_F(QZChatRoomTest, ServerPagesAndPushesAddNoRowTheListHoldsByIdOrUuid)
{
    // Rows m0 to m99, a minute apart. The own message added below is at minute 100 and so becomes
    // the last row.
    seed(kRoomGroup, 100);
    // The server never acknowledges here: only its echo does.
    server.setAckMode(testsupport::ChatServer::AckMode::Drop);
    // Own message still listed under its client id.
    auto mine = std::make_shared<Status>();
    // Until the server gives the message an id of its own, this client uuid serves as its status
    // id. The echo pushed further down carries the same uuid next to a different id.
    const std::string uuid = "c0a8f3d2-1111-4e7b-9a00-0123456789ab";
    mine->setStatusId(uuid);
    mine->setSourceId(kRoomMe);
    mine->setTargetId(kRoomGroup);
    mine->setTargetType("1");
    mine->setContentType("0");
    mine->setContent(R"({"text":"我的","type":"0"})");
    mine->setCreated_at(std::to_string(kRoomFirstMs + 100 * 60000));
    // Stored as still being sent, the state in which the echo finds it.
    mine->setSyncStatus(Status::kSyncSending);
    store.insertStatusMsgs({ mine });

    // The server's page repeats the two oldest listed messages.
    service.on("GET", "/api/chats/3003/messages/history", [](const testsupport::FakeRestRequest&) {
        // Two of the three, m0 and m1, are already listed; o1, a minute before m0, is the only new
        // one.
        Json items = Json::array({ roomServerMessage("m0", kRoomGroup, kRoomColleague, kRoomFirstMs),
            roomServerMessage("m1", kRoomGroup, kRoomColleague, kRoomFirstMs + 60000), roomServerMessage("o1", kRoomGroup, kRoomColleague, kRoomFirstMs - 60000) });
        return FakeRestReply::json(apptest::okReply({ { "items", items } }));
    });
    // An unread count of 101 loads all 100 seeded rows and the own message at once. With 100 or
    // more listed, the next arrival at the top goes to the server.
    auto room = openRoom(group(kRoomGroup), 101);
    ASSERT_EQ(room->allMsg().size(), 101u);
    scrollTo(*room, 0);
    ASSERT_TRUE(runUntil([&] { driver->settle(); return historyRequests().size() == 1 && !room->isLoadingOld(); }));
    // 101 rows plus o1 make 102; the repeated m0 and m1 add nothing.
    EXPECT_EQ(room->allMsg().size(), 102u);
    EXPECT_EQ(room->allMsg().front()->statusId(), "o1");

    // The echo of the own message (its uuid, a server id) and a repeated push.
    scrollTo(*room, 1e9);
    // Matches the listed row by uuid only, since its id is s-mine and its time is 5 ms later. The
    // m99 after it matches by id, and p1 is new.
    push(roomServerMessage("s-mine", kRoomGroup, kRoomMe, kRoomFirstMs + 100 * 60000 + 5, "我的", uuid));
    push(roomServerMessage("m99", kRoomGroup, kRoomColleague, kRoomFirstMs + 99 * 60000));
    push(roomServerMessage("p1", kRoomGroup, kRoomColleague, kRoomFirstMs + 101 * 60000));
    // The three pushes may change the list by one row only, p1: 102 becomes 103.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 103; }));
    testsupport::runUntil([] { return false; }, 0.2);
    driver->settle();
    // Read once more after the extra wait, because 103 could also be a passing state with a second
    // copy of the own message still to come. noDuplicates would not see that copy, as its two ids
    // differ.
    EXPECT_EQ(room->allMsg().size(), 103u);
    EXPECT_EQ(room->allMsg().back()->statusId(), "p1");
    EXPECT_TRUE(noDuplicates(*room));
    EXPECT_TRUE(sortedByTime(*room));
}

TEST_F(QZChatRoomTest, PushesAppendAtTheBottomOrCountInTheHintWhileScrolledUp)
{
    // Of m0 to m39 the newest 25 are listed. The pushed messages start at minute 50, later than
    // all of them.
    seed(kRoomGroup, 40);
    auto room = openRoom(group(kRoomGroup));
    ASSERT_EQ(room->allMsg().size(), 25u);

    push(roomServerMessage("p0", kRoomGroup, kRoomColleague, kRoomFirstMs + 50 * 60000));
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 26; }));
    EXPECT_EQ(room->allMsg().back()->statusId(), "p0");
    // The list was at its bottom, so the new row is in view and there is nothing to hint at.
    EXPECT_FALSE(room->isHintShown());
    EXPECT_TRUE(driver->isShown("收到"));

    // Leaves the bottom, so that the following pushes must not pull the reader down but count in
    // the hint.
    scrollTo(*room, 300);
    for (int i = 1; i <= 3; ++i)
        push(roomServerMessage("p" + std::to_string(i), kRoomGroup, kRoomColleague, kRoomFirstMs + (50 + i) * 60000));
    // The rows are still added while scrolled up: 26 plus 3 make 29. Only the position is left
    // alone.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 29; }));
    EXPECT_TRUE(room->isHintShown());
    EXPECT_EQ(room->hintText(), "3");
    EXPECT_EQ(room->allMsg().back()->statusId(), "p3");

    // Another conversation's push changes nothing here.
    push(roomServerMessage("x0", kRoomOtherGroup, kRoomColleague, kRoomFirstMs + 60 * 60000));
    // Once x0 is in the store the push has been handled, so an unchanged list means it was
    // filtered out and not merely late.
    ASSERT_TRUE(runUntil([&] { return store.queryMsgById("x0") != nullptr; }));
    testsupport::runUntil([] { return false; }, 0.2);
    driver->settle();
    EXPECT_EQ(room->allMsg().size(), 29u);
    EXPECT_EQ(room->hintText(), "3");

    // The hint takes the user to the first new message and goes.
    ASSERT_TRUE(driver->tap("chatNewMessages"));
    EXPECT_FALSE(room->isHintShown());
    // The tap clears the count together with the hint; otherwise the next push would count on from
    // 3.
    EXPECT_EQ(room->nUnreadCount(), 0);

    // Sets a large count directly instead of pushing 120 messages. Above 99 the text is capped.
    room->addUnread(120);
    EXPECT_EQ(room->hintText(), "99+");
    // The second way to lose the hint: reaching the bottom by scrolling, without a tap on it.
    scrollTo(*room, 1e9);
    EXPECT_FALSE(room->isHintShown());
}

TEST_F(QZChatRoomTest, ASentTextsSpinnerTurnsIntoASentRowOnItsAcknowledgement)
{
    seed(kRoomGroup, 3);
    auto thread = group(kRoomGroup);
    auto room = openRoom(thread);
    // Acknowledgements are kept back until releaseHeldAcks(), so the sending state lasts long
    // enough to be looked at.
    server.setAckMode(testsupport::ChatServer::AckMode::Hold);
    auto msg = OAAppDelegate::sendTextMsg("马上到", thread);
    ASSERT_TRUE(msg);
    // Copied now, since statusId() gives the server's id after the acknowledgement and the uuid
    // could no longer be read from the message.
    const std::string uuid = msg->statusId();
    room->appendSentMessages({ msg });
    driver->settle();
    // The list holds this very object, not a copy, so the changes made by the acknowledgement can
    // be read through msg below.
    EXPECT_EQ(room->allMsg().back(), msg);
    EXPECT_TRUE(driver->findId("chatSending"));
    // Waits for the held acknowledgement as well as the publish; releasing earlier would release
    // nothing and the row would stay in the sending state.
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1 && server.heldAcks() == 1; }));

    server.releaseHeldAcks();
    // The change of id marks the acknowledgement as applied; the state, the time and the icon are
    // checked only after it.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return msg->statusId() != uuid; }));
    EXPECT_EQ(msg->statusId(), server.serverIdOf(uuid));
    EXPECT_EQ(msg->syncStatus(), Status::kSyncSent);
    EXPECT_EQ(msg->created_at(), server.createdAtOf(uuid));
    EXPECT_FALSE(driver->findId("chatSending"));
    EXPECT_TRUE(driver->isShown("马上到"));
    ASSERT_TRUE(runUntil([&] { return store.queryMsgById(server.serverIdOf(uuid)) != nullptr; }));
    // The stored row was given its new id, not copied: a row left under the uuid would come back
    // as a second message when the room is opened again.
    EXPECT_FALSE(store.queryMsgById(uuid));

    // The same acknowledgement again changes nothing in the list.
    EXPECT_FALSE(room->onSendFinish(uuid, server.serverIdOf(uuid), server.createdAtOf(uuid)));
    // Sent with "createdAt" of 1, so that a second application would show at once as a changed
    // time.
    peer->push(kRoomTopic, "messages/ack", { { "uuid", uuid }, { "id", server.serverIdOf(uuid) }, { "createdAt", "1" } });
    testsupport::runUntil([] { return false; }, 0.2);
    driver->settle();
    EXPECT_EQ(msg->created_at(), server.createdAtOf(uuid));
    EXPECT_EQ(room->allMsg().size(), 4u);
}

TEST_F(QZChatRoomTest, ResendShowsTheSpinnerAtOnceAndPublishes)
{
    // The room starts empty and the failed message is its only row, so the controls found by id
    // belong to that row.
    auto room = openRoom(group(kRoomGroup));
    server.setAckMode(testsupport::ChatServer::AckMode::Hold);
    auto failed = ownMessage("5b7c1e00-3333-4a2a-b000-000000000003", "失败了", Status::kSyncFailed);
    room->appendSentMessages({ failed });
    driver->settle();

    ASSERT_TRUE(driver->tap("chatResend"));
    // The resend has to be confirmed in an alert; the tap on the marker alone sends nothing.
    ASSERT_TRUE(driver->answerAlert("重发"));
    // Checked without settling or waiting: the row must change with the answer itself, not when
    // the publish gets through.
    EXPECT_TRUE(driver->findId("chatSending"));
    EXPECT_FALSE(driver->findId("chatResend"));
    EXPECT_TRUE(failed->tmSend());
    ASSERT_TRUE(runUntil([&] { return server.publishCount(failed->statusId()) == 1; }));
    // The message goes out again under the same uuid with its content unchanged.
    EXPECT_EQ(server.published(failed->statusId()).front().value("content", ""), failed->content());
}

TEST_F(QZChatRoomTest, AMissingAcknowledgementResendsTheStoredCopyThreeSecondsLaterEvenWithNoRoom)
{
    // With acknowledgements held, a further publish of the same uuid could only come from a
    // resend.
    server.setAckMode(testsupport::ChatServer::AckMode::Hold);
    // The message takes its time from the test's clock, the clock the three seconds are counted
    // on.
    auto waiting = ownMessage("6f1d2c00-4444-4b4b-8c8c-000000000001", "等回执", Status::kSyncSending,
        static_cast<std::int64_t>(clock.now() * 1000));
    // An empty server id and time report that no acknowledgement came. No room is open, which is
    // why this is a static call.
    QZChatRoom::onReceiveMsgACK(waiting->statusId(), "", "");
    // 2.9 seconds are short of the limit; the 0.2 added below make 3.1 and pass it.
    clock.advance(2.9);
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.publishCount(waiting->statusId()), 0u);
    clock.advance(0.2);
    ASSERT_TRUE(runUntil([&] { return server.publishCount(waiting->statusId()) == 1; }));

    // Gone from the store meanwhile, or an empty uuid: nothing goes out.
    QZChatRoom::onReceiveMsgACK("7a7a7a7a-5555-4c4c-9d9d-000000000002", "", "");
    QZChatRoom::onReceiveMsgACK("", "s-1", "1");
    clock.advance(3.1);
    testsupport::runUntil([] { return false; }, 0.2);
    // The one publish is the resend above. Neither call added another, and the first message was
    // not sent again although a further 3.1 seconds went by.
    EXPECT_EQ(server.totalPublished(), 1u);
}

TEST_F(QZChatRoomTest, TheBackButtonCountsTheOtherConversationsUnreadMessages)
{
    // The counts are 5 for the other conversation and 3 for the one being opened.
    group(kRoomOtherGroup, "5");
    auto room = openRoom(group(kRoomGroup, "3"));
    auto frame = delegate->tabBarController();
    // The argument is the total over all conversations, and the open room's own 3 are taken off: 8
    // - 3 shows 5, and 3 - 3 below leaves the plain title.
    QZChatRoom::updateUnreadOnBackBtn(8);
    // The back button's title is read from the screen below the room, because a navigation bar
    // takes it from the item of the screen it leads back to.
    ASSERT_TRUE(frame->navigationItem().backBarButtonItem());
    EXPECT_EQ(frame->navigationItem().backBarButtonItem()->title(), "返回(5)");
    QZChatRoom::updateUnreadOnBackBtn(3);
    EXPECT_EQ(frame->navigationItem().backBarButtonItem()->title(), "返回");
}

TEST_F(QZChatRoomTest, TheBarIconsOfEveryRoomKindAreDrawnInTheBarsTint)
{
    struct Case {
        const char* kind;
        std::string targetType;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        { "group", "1", { "chatHistory", "chatSettings" } },
        { "department", "11", { "chatHistory", "chatSettings" } },
        { "one to one", "2", { "chatHistory", "chatSettings" } },
        { "assistant", "7", { "chatHistory", "chatSettings" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Types "1" and "11" are chats of many people and get the group's id; the other two are
        // opened on a single colleague.
        const bool many = c.targetType == "1" || c.targetType == "11";
        auto thread = group(many ? kRoomGroup : kRoomColleague);
        thread->setTargetType(c.targetType);
        auto room = openRoom(thread);
        auto item = room->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item && item->customView());
        std::vector<std::string> seen;
        for (const auto& view : item->customView()->subviews()) {
            // The custom view may hold other subviews as well; these are passed over and only
            // buttons are compared.
            auto button = std::dynamic_pointer_cast<platform::Button>(view);
            if (!button)
                continue;
            seen.push_back(button->accessibilityIdentifier());
            auto image = button->image();
            ASSERT_TRUE(image) << seen.back();
            int inked = 0, offTint = 0;
            for (int y = 0; y < image->pixelHeight(); ++y)
                for (int x = 0; x < image->pixelWidth(); ++x) {
                    const auto pixel = image->colorAt(x, y);
                    // Mostly transparent pixels are left out, which spares the soft edges of the
                    // drawing.
                    if (pixel.a < 0.5)
                        continue;
                    ++inked;
                    const auto tint = item->tintColor();
                    // Adds 1 when the three channel differences sum to more than 0.1; the
                    // comparison is made before the addition to offTint.
                    offTint += std::abs(pixel.r - tint.r) + std::abs(pixel.g - tint.g) + std::abs(pixel.b - tint.b) > 0.1;
                }
            // Without this an image with nothing drawn would pass, as it has no pixel of a wrong
            // colour either.
            EXPECT_GT(inked, 0) << seen.back();
            EXPECT_EQ(offTint, 0) << seen.back() << " has pixels of another colour than the bar's tint";
        }
        EXPECT_EQ(seen, c.buttons);
        // The picture is written only when the variable is set and not empty; the checks above do
        // not depend on it.
        if (const char* shots = std::getenv("QUORBEL_SHOTS_DIR"); shots && *shots) {
            EXPECT_TRUE(driver->screenshot(std::string(shots) + "/chat-room-bar-" + c.targetType + ".png"));
        }
        leave();
    }
}

TEST_F(QZChatRoomTest, TimeHeadingsAreDecidedFromTheFirstRowWhateverIsMeasuredFirst)
{
    // 45 messages a second apart: the first row and every 20th after it.
    std::vector<std::shared_ptr<Status>> msgs;
    // The messages are a second apart, so the gaps between them are too small to bring headings of
    // their own and only the count of rows decides.
    for (int i = 0; i < 45; ++i)
        msgs.push_back(Status::statusWithJsonDictionary(roomServerMessage("t" + std::to_string(i), kRoomGroup, kRoomColleague, kRoomFirstMs + i * 1000)));
    store.insertStatusMsgs(msgs);
    // An unread count of 45 lists all the rows at once; the ordinary page would stop at 25.
    auto room = openRoom(group(kRoomGroup), 45);
    ASSERT_EQ(room->allMsg().size(), 45u);
    auto headings = [&] {
        std::vector<int> rows;
        for (std::size_t i = 0; i < room->allMsg().size(); ++i)
            if (room->allMsg()[i]->isShowDateLabel())
                rows.push_back(static_cast<int>(i));
        return rows;
    };
    EXPECT_EQ(headings(), (std::vector<int> { 0, 20, 40 }));

    // Heights asked bottom-up give the same as top-down, and the rows drawn
    // have the heights measured.
    auto& table = *room->tableView();
    // down grows by push_back, while up is filled from its end and therefore needs its 45 places
    // beforehand.
    std::vector<double> down, up(45);
    for (int i = 0; i < 45; ++i)
        down.push_back(*room->heightForRow(table, { 0, i }));
    for (int i = 44; i >= 0; --i)
        up[static_cast<std::size_t>(i)] = *room->heightForRow(table, { 0, i });
    // Compared exactly: the same row measured twice must give the same number, whatever was
    // measured in between.
    EXPECT_EQ(down, up);
    for (auto& cell : table.visibleCells()) {
        const auto path = table.indexPathForCell(*cell);
        ASSERT_TRUE(path);
        // Ties the delegate's answer to what is drawn; a difference would make rows overlap or
        // leave gaps.
        EXPECT_EQ(table.rectForRow(*path).size.height, down[static_cast<std::size_t>(path->row)]);
    }
    // Measuring in either direction must not have moved a heading.
    EXPECT_EQ(headings(), (std::vector<int> { 0, 20, 40 }));
    // The last row is 20 taller than its class height.
    auto& last = *room->allMsg().back();
    EXPECT_EQ(down.back(), ChatCell::heightFor(last, room->headingInfoFor(last), true) + 20);
}

TEST_F(QZChatRoomTest, HistoryPathsCarryTheChatIdAsOneEncodedSegment)
{
    // Both "?" and "#" end the path of a URL. Unencoded, the path would stop at /api/chats/g and
    // the rest of the id would be lost from it.
    const std::string odd = "g?x=1#y";
    auto thread = std::make_shared<Thread>();
    thread->setTargetId(odd);
    thread->setTargetType("1");
    thread->setTitle("奇怪");
    seed(odd, 100, "q");
    auto room = openRoom(thread);
    // Three turns list everything in the store (25, 50, 75, 100), so a further one has to turn to
    // the server.
    for (int turn = 0; turn < 4; ++turn)
        scrollTo(*room, 0);
    ASSERT_EQ(room->allMsg().size(), 100u);
    scrollTo(*room, 0);
    // The path is compared with the id in its plain form, which it can have only if the id
    // travelled encoded as a whole.
    ASSERT_TRUE(waitForRequests("/api/chats/" + odd + "/messages/history", 1));
    const auto request = lastRequestTo("/api/chats/" + odd + "/messages/history");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("endMessageId"), "q0");
    EXPECT_EQ(request->queryValue("limit"), "20");
}

} // namespace

namespace {

// A room with a row of every kind — texts both sides, a picture being sent,
// a file, voice messages, the sending and failed markers, the first-unread
// divider and time headings — draws to a picture. QUORBEL_CHAT_ROOM_PNG
// names where it goes, for looking at.
TEST_F(QZChatRoomTest, ARoomWithEveryKindOfRowDraws)
{
    // An hour before the test clock's now. The two oldest rows are set about two hours earlier
    // still, far from the rest.
    const std::int64_t t0 = static_cast<std::int64_t>(clock.now() * 1000) - 3600 * 1000;
    std::vector<std::shared_ptr<Status>> msgs;
    auto add = [&](const std::string& id, const std::string& sender, const std::string& type, const Json& content,
                   std::int64_t at, int state = Status::kSyncSent) {
        auto m = std::make_shared<Status>();
        m->setStatusId(id);
        m->setSourceId(sender);
        m->setSourceType("2");
        m->setTargetId(kRoomGroup);
        m->setTargetType("1");
        m->setContentType(type);
        m->setContent(content.dump());
        m->setCreated_at(std::to_string(at));
        m->setSyncStatus(state);
        // Only v1 counts as unplayed, so the two voice rows are drawn in different states.
        m->setPlayed(id == "v1" ? 0 : 1);
        msgs.push_back(m);
    };
    add("o1", kRoomColleague, "0", { { "text", "大家早" }, { "type", "0" } }, t0 - 7200 * 1000);
    add("o2", kRoomMe, "0", { { "text", "早" }, { "type", "0" } }, t0 - 7100 * 1000);
    add("a1", kRoomColleague, "0", { { "text", "下午的评审改到四点，地点还是三楼会议室。" }, { "type", "0" } }, t0);
    add("a2", kRoomMe, "0", { { "text", "好的，收到" }, { "type", "0" } }, t0 + 60000);
    add("f1", kRoomColleague, "4", { { "name", "季度总结.pdf" }, { "length", "2457600" }, { "id", "f-1" }, { "type", "4" } }, t0 + 400000);
    add("v1", kRoomColleague, "2", { { "duration", "12.000000" }, { "id", "v-1" }, { "type", "2" } }, t0 + 460000);
    add("v2", kRoomMe, "2", { { "duration", "3.000000" }, { "id", "v-2" }, { "type", "2" } }, t0 + 470000);
    add("a3", kRoomColleague, "0", { { "text", "这条是新的" }, { "type", "0" } }, t0 + 900000);
    const std::string pictureId = "0d9e8f7a-6666-4b5c-9d8e-000000000006";
    // The picture is saved under the message's own id, because its content has an empty "id" while
    // it is being sent.
    saveChatImage(pictureId, *platform::Image::solid({ 640, 480 }, platform::Color::rgb(90, 160, 220)));
    add(pictureId, kRoomMe, "1", { { "width", "640" }, { "height", "480" }, { "id", "" }, { "type", "1" } }, t0 + 960000,
        Status::kSyncSending);
    add("8e7f6a5b-7777-4c6d-8e9f-000000000007", kRoomMe, "0", { { "text", "发送中" }, { "type", "0" } }, t0 + 965000,
        Status::kSyncSending);
    add("9f8a7b6c-8888-4d7e-9fa0-000000000008", kRoomMe, "0", { { "text", "没发出去" }, { "type", "0" } }, t0 + 970000,
        Status::kSyncFailed);
    store.insertStatusMsgs(msgs);
    // No acknowledgement ever comes, so the sending rows keep their marker until the pictures are
    // taken.
    server.setAckMode(testsupport::ChatServer::AckMode::Drop);

    // 11 is the number of messages added, which makes the oldest, o1, the first unread.
    auto room = openRoom(group(kRoomGroup), 11);
    ASSERT_EQ(room->allMsg().size(), msgs.size());
    EXPECT_EQ(room->initUnreadMsgID(), "o1");
    // Index 8 is the picture, after o1, o2, a1, a2, f1, v1, v2 and a3. It is drawn at 45 percent.
    room->onImagePercent(room->allMsg()[8], 0.45f);
    driver->settle();
    // The last rows with both markers, then the top with the divider.
    const char* named = std::getenv("QUORBEL_CHAT_ROOM_PNG");
    // An unset or empty variable falls back to the test's own home folder.
    const std::string base = named && *named ? named : home.path() + "/chat-room";
    ASSERT_TRUE(driver->screenshot(base + "-end.png"));
    EXPECT_TRUE(driver->findId("chatSending"));
    EXPECT_TRUE(driver->findId("chatResend"));
    EXPECT_TRUE(driver->isShown("12\""));
    room->tableView()->setContentOffset({ 0, 0 }, false);
    driver->settle();
    EXPECT_TRUE(driver->isShown("以下为新消息"));
    EXPECT_TRUE(driver->isShown("季度总结.pdf"));
    ASSERT_TRUE(driver->screenshot(base + "-top.png"));
    // A file of some size shows that a picture was really written.
    EXPECT_GT(testsupport::readFileBytes(base + "-top.png").size(), 1000u);
}

} // namespace

namespace {

// Short of memory, an open room lets go of the pictures held in memory; it
// still scrolls, and its pictures come back as their rows show again.
TEST_F(QZChatRoomTest, AMemoryWarningEmptiesThePicturesInMemoryAndTheRoomShowsThemAgain)
{
    // A cache of this test's own that keeps pictures in memory, and the
    // default one again afterwards.
    auto cache = std::make_shared<ImageCache>();
    cache->setDisableImageCache(false);
    ImageCache::setSharedCache(cache);
    // Puts a default cache back from its destructor, which also runs when an ASSERT leaves the
    // test early; the shared cache would otherwise carry over into later tests.
    struct Restore {
        ~Restore() { ImageCache::setSharedCache(std::make_shared<ImageCache>()); }
    } restore;
    std::vector<std::shared_ptr<Status>> msgs;
    for (int i = 0; i < 12; ++i) {
        const std::string id = "pic-" + std::to_string(i);
        // Every picture has its own red value, 40 + 15 * i, from 40 up to 205 for the last, so a
        // picture shown in the wrong row is noticed.
        service.on("GET", "/files/" + id + "/mid",
            FakeRestReply::text(platform::Image::solid({ 160, 120 }, platform::Color::rgb(40 + 15 * i, 120, 200))->pngData(),
                200, "image/png"));
        auto m = std::make_shared<Status>();
        m->setStatusId(id);
        m->setSourceId(kRoomColleague);
        m->setSourceType("2");
        m->setTargetId(kRoomGroup);
        m->setTargetType("1");
        m->setContentType("1");
        // The content's id is the one used in the file's path above, which leads the row to its
        // own picture.
        m->setContent(Json { { "width", "160" }, { "height", "120" }, { "id", id }, { "type", "1" } }.dump());
        m->setCreated_at(std::to_string(kRoomFirstMs + 60000 * i));
        m->setSyncStatus(Status::kSyncSent);
        msgs.push_back(m);
    }
    store.insertStatusMsgs(msgs);
    auto room = openRoom(group(kRoomGroup), 0);
    ASSERT_EQ(room->allMsg().size(), msgs.size());
    auto& table = *room->tableView();
    // Every picture shows once, from top to bottom.
    auto showEveryPicture = [&] {
        // An ASSERT in here leaves only the lambda, not the test; the test stops at its own next
        // ASSERT.
        for (int row = 0; row < static_cast<int>(msgs.size()); ++row)
            ASSERT_TRUE(driver->scrollTableToRow(table, { 0, row }));
        ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; }));
        driver->settle();
    };
    showEveryPicture();
    // Shows that the cache held something; the zero after the warning would prove nothing
    // otherwise.
    ASSERT_GT(ImageCache::sharedCache().totalPixelCount(), 0u);

    driver->settle();
    platform::MemoryWarning::simulate();
    // Read right after the warning without waiting: the cache must be emptied while the warning is
    // being handled.
    EXPECT_EQ(ImageCache::sharedCache().totalPixelCount(), 0u);

    // Back to the top and down again: each row shows its picture.
    ASSERT_TRUE(driver->scrollTableToRow(table, { 0, 0 }));
    showEveryPicture();
    EXPECT_GT(ImageCache::sharedCache().totalPixelCount(), 0u);
    for (int row : { 0, static_cast<int>(msgs.size()) - 1 }) {
        ASSERT_TRUE(driver->scrollTableToRow(table, { 0, row }));
        ASSERT_TRUE(runUntil([] { return qrb::pendingImageLoads() == 0; }));
        auto cell = std::dynamic_pointer_cast<ChatCell>(table.cellForRow({ 0, row }));
        ASSERT_TRUE(cell && cell->bigImageView);
        ASSERT_TRUE(cell->bigImageView->image());
        // The first row must show red 40 and the last 205. Any point will do, as the pictures are
        // of one colour.
        EXPECT_EQ(cell->bigImageView->image()->colorAt(10, 10), platform::Color::rgb(40 + 15 * row, 120, 200)) << row;
    }
}

} // namespace
