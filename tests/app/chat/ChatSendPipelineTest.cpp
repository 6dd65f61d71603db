/*
 * Drives the chat send path from the app's send calls to a fake chat server behind a real broker
 * connection, and checks both what the server received and what the local store holds. A message
 * starts as a stored row under its own uuid in the sending state; an acknowledgement replaces it
 * with a row under the server's id, while a timeout marks it failed. Time moves only where a test
 * advances the clock, so the usual order is to wait with runUntil for a state, advance, then wait
 * again. Counts that must not grow are read after flushPublishes. Uploads, acknowledgements and
 * the broker are held, refused or stopped to reach the less common paths.
 */
#include "app/chat/ChatSendTest.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <future>

#include "SDK/categories/DeviceIdentifier.h"
#include "contacts/Contact.h"
#include "files/OAFileCenterFile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Sandbox.h"

namespace chatsendtest {

// The content member is itself JSON text inside a string, so it needs a second parse. A message
// without the member reads as an empty object, and malformed text gives a discarded value instead
// of an exception. The argument must be a JSON object, since value() throws on other types.
Json contentOf(const Json& published)
{
    return Json::parse(published.value("content", "{}"), nullptr, false);
}

TEST_F(ChatSendTest, TextIsPublishedOnceWithExactMembersAndItsAckRenamesTheStoredRow)
{
    // The name has to be set before the send, because the returned message is expected to carry it
    // already.
    QZUser::currentUser().setFullname(std::string("张三"));
    auto msg = OAAppDelegate::sendTextMsg("你好", group);
    ASSERT_TRUE(msg);
    const std::string uuid = msg->statusId();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(msg->syncStatus(), Status::kSyncSending);
    EXPECT_EQ(msg->username(), "张三");

    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; }));
    const Json published = server.published(uuid).front();
    // The whole object is compared, so an additional member fails the test just as a missing one
    // does. The content is compared as text, which also pins its member order and spacing; the
    // parsed comparison below shows whether a mismatch is in the values or only in the formatting.
    EXPECT_EQ(published, (Json { { "userid", kMe }, { "targetId", kGroup }, { "targetType", "1" },
                             { "content", R"({"text":"你好","type":"0","version":"1"})" }, { "contentType", "0" },
                             { "uuid", uuid }, { "sourceId", kMe }, { "sourceType", "2" }, { "tenantId", "2002" } }))
        << published.dump();
    EXPECT_EQ(contentOf(published), (Json { { "text", "你好" }, { "type", "0" }, { "version", "1" } }));

    // The server's acknowledgement renames the row to the server id, sent.
    const std::string serverId = server.serverIdOf(uuid);
    ASSERT_TRUE(runUntil([&] { return stored(serverId) != nullptr; }));
    EXPECT_EQ(stored(serverId)->syncStatus(), Status::kSyncSent);
    EXPECT_FALSE(stored(uuid));

    // Its fallback finds it acknowledged: nothing goes again.
    clock.advance(OAAppDelegate::kAckFallbackDelay + 3);
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), 1u);
}

// With acknowledgements dropped, the message goes out at 0, 23, 46 and so on up to 299 s (13 ×
// 23), which makes 14 publishes. The next turn would fall at 322 s, past the 300 s limit, so the
// row must be failed by then and stay quiet until the user asks for it.
TEST_F(ChatSendTest, WithheldAckRepublishesEvery23SecondsUntil300ThenFailsAndWaitsForTheUser)
{
    server.setAckMode(ChatServer::AckMode::Drop);
    auto msg = OAAppDelegate::sendTextMsg("在吗", group);
    const std::string uuid = msg->statusId();
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; }));

    // Each fallback (20 s) and the lookup 3 s later send it again.
    std::vector<double> publishedAt { 0 };
    double elapsed = 0;
    // One second per turn keeps the fallback and the later lookup on separate ticks, and whole
    // seconds keep the fmod test exact. Running on to 400 s leaves room for a wrong publish after
    // the limit, which the count below the loop would show.
    while (elapsed < 400) {
        clock.advance(1);
        elapsed += 1;
        const std::size_t before = publishedAt.size();
        if (std::fmod(elapsed, 23) == 0 && elapsed < 300) {
            // publishedAt already holds the first publish, so its size is the count expected so
            // far: at 23 s before is 1 and the server must reach 2. Waiting here lets the publish
            // arrive before the clock moves on.
            ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == before + 1; })) << elapsed;
            publishedAt.push_back(elapsed);
        }
    }
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), publishedAt.size()) << "never again after 300 s";
    ASSERT_GE(publishedAt.size(), 3u);
    EXPECT_EQ(publishedAt[1], 23);
    EXPECT_EQ(publishedAt[2], 46);
    EXPECT_LT(publishedAt.back(), 300);
    ASSERT_TRUE(stored(uuid));
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncFailed);

    // The send queue and the automatic resend pass a failed message by;
    // "重发" in the room sends it, and its acknowledgement ends it.
    OAAppDelegate::resendMsg(stored(uuid));
    // The row is still failed, so both automatic paths are tried while the count must stay where
    // it was. The server answers again only after this check, and just the user's resend through
    // the store hook may raise the count by one.
    store.sendAllMsgs();
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), publishedAt.size());
    server.setAckMode(ChatServer::AckMode::Answer);
    ChatStoreHook::shared().resendMsg(stored(uuid));
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == publishedAt.size() + 1; }));
    const std::string serverId = server.serverIdOf(uuid);
    ASSERT_TRUE(runUntil([&] { return stored(serverId) != nullptr; }));
    EXPECT_EQ(stored(serverId)->syncStatus(), Status::kSyncSent);
}

// Two messages are in flight with their acknowledgements held, then everything is released
// together. An acknowledgement for one message must not make the queue send the other again while
// that one is still waiting for its own.
TEST_F(ChatSendTest, AcksAndEchoesOfOthersDoNotPublishAMessageInFlightAgain)
{
    server.setEcho(true);
    server.setAckMode(ChatServer::AckMode::Hold);
    auto first = OAAppDelegate::sendTextMsg("一", group);
    auto second = OAAppDelegate::sendTextMsg("二", group);
    // Two messages, each with an acknowledgement and an echo, make four held answers. Waiting for
    // all four ensures both messages are in flight before anything is released.
    ASSERT_TRUE(runUntil([&] { return server.heldAcks() == 4; }));
    // The first one's ack and echo each run the conversation's send queue,
    // which finds the second one waiting for its own fallback.
    server.setAckMode(ChatServer::AckMode::Answer);
    server.releaseHeldAcks();
    ASSERT_TRUE(runUntil([&] {
        return stored(server.serverIdOf(first->statusId())) && stored(server.serverIdOf(second->statusId()));
    }));
    flushPublishes();
    EXPECT_EQ(server.publishCount(first->statusId()), 1u);
    EXPECT_EQ(server.publishCount(second->statusId()), 1u);
}

TEST_F(ChatSendTest, BrokerDownPublishesNothingAndOnceBackSendsOnce)
{
    broker.stop();
    // Both conditions are needed before sending: a message sent while the client still counts as
    // connected would test a publish into a dying connection and not an offline send.
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed() && client().isUnconnect(); }));
    auto msg = OAAppDelegate::sendTextMsg("离线", group);
    const std::string uuid = msg->statusId();
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncSending);
    clock.advance(OAAppDelegate::kMqttConnectDelay);
    ASSERT_TRUE(runUntil([&] { return client().isUnconnect(); }));

    // Back on the same port: the next 15 s check connects and subscribes, and
    // the catch-up after the subscription hands the message to the resend.
    ASSERT_TRUE(broker.restart()) << broker.error();
    // The server must be listening before the clock brings the app back. The app publishes the
    // waiting message right after its subscription, so a server that came later could miss it.
    ASSERT_TRUE(runUntil([&] { return server.isListening(); }));
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); }));
    // Any publish ends this wait; that it was exactly one is checked at the end, after the
    // acknowledgement and a flush, when a duplicate would have had time to show.
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) > 0; }));
    const std::string serverId = server.serverIdOf(uuid);
    ASSERT_TRUE(runUntil([&] { return stored(serverId) != nullptr; }));
    EXPECT_EQ(stored(serverId)->syncStatus(), Status::kSyncSent);
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), 1u);
}

TEST_F(ChatSendTest, PicturesUploadOneAtATimeEachAckReleasingTheNext)
{
    // Held acknowledgements make the gate between pictures visible. In turn i the server has seen
    // i + 1 uploads and no more, although all three messages were queued at the start; the release
    // at the end of the turn lets the following picture begin.
    server.setAckMode(ChatServer::AckMode::Hold);
    auto first = OAAppDelegate::sendImageMsg(picture(1024, 768), nullptr, group, true);
    auto second = OAAppDelegate::sendImageMsg(picture(400, 300), nullptr, group, false);
    auto third = OAAppDelegate::sendImageMsg(picture(300, 1200), nullptr, group, false);
    ASSERT_TRUE(first && second && third);
    const std::vector<std::shared_ptr<Status>> all { first, second, third };

    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string uuid = all[i]->statusId();
        ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; })) << i;
        EXPECT_EQ(uploadCount(), i + 1) << "one upload, then the acknowledgement";
        EXPECT_EQ(uploadNames.back(), uuid + ".jpg");
        // Published with the uploaded picture, whose file is gone.
        const Json content = contentOf(server.published(uuid).front());
        EXPECT_EQ(content.value("id", ""), "F" + std::to_string(i + 1));
        EXPECT_EQ(content.value("url", ""), resourceUrl("F" + std::to_string(i + 1)));
        EXPECT_FALSE(localFileExists(chatImageCachePath(uuid)));
        ASSERT_TRUE(runUntil([&] { return !progress[uuid].empty() && progress[uuid].back() == 1.0f; })) << i;
        server.releaseHeldAcks();
    }
    ASSERT_TRUE(runUntil([&] { return stored(server.serverIdOf(third->statusId())) != nullptr; }));
    EXPECT_EQ(uploadCount(), 3u);

    // The full pictures and their "/mid" copies are in the image cache.
    struct Case {
        // The full picture keeps the size it was sent with, while the mid copy is scaled so that
        // its longer side is at most 512. 1024 × 768 is halved to 512 × 384, 300 × 1200 is scaled
        // by 512/1200 to 128 × 512, and 400 × 300 already fits and stays as it is.
        std::shared_ptr<Status> msg;
        platform::Size full;
        platform::Size mid;
    } cases[] = {
        { first, { 1024, 768 }, { 512, 384 } },
        { second, { 400, 300 }, { 400, 300 } },
        { third, { 300, 1200 }, { 128, 512 } },
    };
    auto& cache = ImageCache::sharedCache();
    for (const auto& c : cases) {
        const std::string url = contentOf(server.published(c.msg->statusId()).front()).value("url", "");
        // The cache may be filled after the acknowledgement has been handled, so both entries are
        // waited for before their sizes are read.
        ASSERT_TRUE(runUntil([&] { return cache.hasImageForURL(url) && cache.hasImageForURL(url + "/mid"); })) << url;
        auto full = cache.imageForURL(url);
        auto mid = cache.imageForURL(url + "/mid");
        ASSERT_TRUE(full && mid);
        EXPECT_EQ(full->size().width, c.full.width);
        EXPECT_EQ(full->size().height, c.full.height);
        EXPECT_EQ(mid->size().width, c.mid.width) << url;
        EXPECT_EQ(mid->size().height, c.mid.height) << url;
    }
}

// One refused upload delays the message by 3 s on the loop's clock and does not fail it. The
// published id is F2 because the refused request was counted as the first upload.
TEST_F(ChatSendTest, RefusedUploadIsTriedAgainThreeSecondsLater)
{
    refuseUploads = 1;
    auto msg = OAAppDelegate::sendImageMsg(picture(200, 100), nullptr, group, true);
    const std::string uuid = msg->statusId();
    // The refusal reaches the acknowledgement entry, which waits 3 s.
    ASSERT_TRUE(runUntil([&] { return uploadCount() == 1 && !OAAppDelegate::isMsgInFlight(uuid); }));
    // The clock may move only after the message has left the in-flight state, since the 3 s pause
    // starts there. 2.9 s must not be enough, and the last 0.1 s completes the pause.
    clock.advance(2.9);
    EXPECT_EQ(uploadCount(), 1u);
    clock.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; }));
    EXPECT_EQ(uploadCount(), 2u);
    EXPECT_EQ(contentOf(server.published(uuid).front()).value("id", ""), "F2");
}

TEST_F(ChatSendTest, MessageDeletedDuringItsUploadIsNeverPublished)
{
    std::promise<void> deleted;
    auto gate = deleted.get_future().share();
    // The upload handler blocks here until the test fulfils the promise, which fixes the order:
    // upload begun, message deleted, upload answered. The shared future can be copied into the
    // lambda, and the 10 s cap on the wait keeps a failed assertion from leaving the handler
    // blocked for good.
    uploadGate = [gate] { gate.wait_for(std::chrono::seconds(10)); };
    auto msg = OAAppDelegate::sendImageMsg(picture(200, 100), nullptr, group, true);
    const std::string uuid = msg->statusId();
    ASSERT_TRUE(runUntil([&] { return uploadCount() == 1; }));
    store.removeMessageById(uuid);
    deleted.set_value();
    // Removal of the cached picture is the sign that the app has dealt with the finished upload.
    // Checking the publish count before that would prove nothing, as the message could still be on
    // its way.
    ASSERT_TRUE(runUntil([&] { return !localFileExists(chatImageCachePath(uuid)); }));
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), 0u);
    EXPECT_FALSE(stored(uuid));
}

// While a shared file is being sent, its stored content holds the local path as url. That path
// must not reach the server, neither after a refused upload nor when the file no longer exists.
TEST_F(ChatSendTest, SharedFileIsPublishedOnlyWithItsUploadedAddress)
{
    const std::string path = platform::Sandbox::documents() + "/合同.pdf";
    platform::AtomicFile::write(path, std::string(2000, 'p'));
    refuseUploads = 1;
    // Handed over by another app, as the document flow does.
    ASSERT_TRUE(OAAppDelegate::sendShareFile);
    OAAppDelegate::sendShareFile(path, OAAppDelegate::kShareFileDuration, group);
    ASSERT_TRUE(runUntil([&] { return uploadCount() == 1; }));
    // The share call is used without a result, so the message is found as the newest one stored
    // for the group.
    const auto sending = store.queryMessage(kGroup, 1);
    ASSERT_EQ(sending.size(), 1u);
    const std::string uuid = sending.front()->statusId();
    EXPECT_EQ(sending.front()->contentDict().value("url", ""), path);

    // The automatic resend uploads it again rather than publish the path.
    ASSERT_TRUE(runUntil([&] {
        // The clock advances inside the condition, half a second per turn, so the test does not
        // depend on the exact moment of the retry. It pins only that the second upload comes
        // before the publish.
        clock.advance(0.5);
        return server.publishCount(uuid) == 1;
    }));
    EXPECT_EQ(uploadCount(), 2u);
    const Json content = contentOf(server.published(uuid).front());
    EXPECT_EQ(content.value("url", ""), resourceUrl("F2"));
    EXPECT_EQ(content.value("name", ""), "合同.pdf");

    // A shared file that is gone by the time it is resent sends nothing.
    auto orphan = std::make_shared<Status>(*sending.front());
    orphan->setStatusId(getUniqueStrByUUID());
    orphan->setContent(R"({"name":"旧.pdf","length":"0","id":"","type":"4","url":")" + platform::Sandbox::documents()
        + R"(/旧.pdf","version":"1"})");
    orphan->setSyncStatus(Status::kSyncSending);
    store.insertStatusMsgs({ orphan });
    OAAppDelegate::resendMsg(orphan);
    flushPublishes();
    EXPECT_EQ(server.publishCount(orphan->statusId()), 0u);
    EXPECT_EQ(uploadCount(), 2u);
}

// A message id becomes part of a local file name, so an id such as "../voice" would lead out of
// the image cache folder. For ids this device did not make, a resend must neither upload the file
// found there nor remove it, and the row stays in the store.
TEST_F(ChatSendTest, LocalFilesAreLookedUpOnlyUnderIdsThisDeviceMade)
{
    // Messages still sending whose id came from elsewhere, with a file lying
    // where a path built from that id would lead.
    const std::string folder = chatImageCacheDirectory();
    // The folder has to exist before the files are written: on POSIX systems a path such as
    // folder/../voice.mp3 resolves only if folder is there.
    std::filesystem::create_directories(folder);
    struct Case {
        std::string id;
        std::string contentType;
        std::string content;
        std::string file;
    } cases[] = {
        { "73411", "1", R"({"width":"10","height":"10","length":"0","id":"","url":"","type":"1","version":"1"})",
            chatImageCachePath("73411") },
        { "../voice", "2", R"({"duration":"1.0","length":"0","audioType":"mp3","id":"","type":"2","version":"1"})",
            folder + "/../voice.mp3" },
    };
    for (const auto& c : cases) {
        platform::AtomicFile::write(c.file, "data");
        auto msg = std::make_shared<Status>();
        msg->setStatusId(c.id);
        msg->setCreated_at("1772442000000");
        msg->setSourceId(kMe);
        msg->setTargetId(kGroup);
        msg->setTargetType("1");
        msg->setContentType(c.contentType);
        msg->setContent(c.content);
        msg->setSyncStatus(Status::kSyncSending);
        store.insertStatusMsgs({ msg });
        OAAppDelegate::resendMsg(msg);
        flushPublishes();
        EXPECT_EQ(uploadCount(), 0u) << c.id;
        EXPECT_TRUE(stored(c.id)) << c.id;
        EXPECT_TRUE(localFileExists(c.file)) << c.id;
    }
}

// The server's own acknowledgements are dropped, so only a pushed message naming the uuid can end
// the waiting one. Sender and conversation must both match; otherwise the push is stored as an
// ordinary message and the waiting row stays in the sending state.
TEST_F(ChatSendTest, EchoAcknowledgesOnlyTheUsersOwnMessageInItsConversation)
{
    auto thread = std::make_shared<Thread>();
    thread->setTargetId("G8");
    thread->setTargetType("1");
    thread->setStatus("0");
    thread->setUnread("0");
    store.saveThreadMsgList({ thread });
    server.setAckMode(ChatServer::AckMode::Drop);
    auto mine = OAAppDelegate::sendTextMsg("我的", group);
    const std::string uuid = mine->statusId();
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; }));

    struct Case {
        std::string id;
        std::string sender;
        std::string chat;
        bool acknowledges;
        // The rows depend on their order. The group's unread count goes to 1 and then 2 with the
        // first two pushes, stays at 2 for the user's own echo, and G8 stays at 0 because its
        // message is also the user's. The acknowledging row comes last, since it removes the uuid
        // the earlier rows still check.
        int unreadAfter;  // of the conversation it went to
    } cases[] = {
        { "800001", kColleague, kGroup, false, 1 },  // someone else naming my uuid
        { "800002", "", kGroup, false, 2 },          // no sender: not me either
        { "800003", kMe, "G8", false, 0 },           // mine, but into another conversation
        { "800004", kMe, kGroup, true, 2 },          // my own echo
    };
    for (const auto& c : cases) {
        Json pushed = shelltest::chatMessage(c.id, uuid, c.chat, c.sender, shelltest::kNoon);
        server.push(kMe, "messages/add", pushed);
        // An echo acknowledges a moment later, on the loop's clock.
        ASSERT_TRUE(runUntil([&] {
            clock.advance(0.1);
            return stored(c.id) != nullptr;
        })) << c.id;
        // An acknowledged message has lost its uuid row, so the row's absence must agree with the
        // table in both directions.
        EXPECT_EQ(stored(uuid) == nullptr, c.acknowledges) << c.id;
        if (!c.acknowledges) {
            ASSERT_TRUE(stored(uuid)) << c.id;
            EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncSending) << c.id;
        }
        EXPECT_EQ(store.queryMsgListItemByChatId(c.chat, false)->unread(), std::to_string(c.unreadAfter)) << c.id;
    }
}

TEST_F(ChatSendTest, ForwardSendsToWhatTheUserMayWriteToAndReturnsTheRest)
{
    // The lookups decide where the forward may go. The colleague is found as a user; D1 exists but
    // lists only 1003, so the user is not a member; D2 lists the user as well; X9 is neither user
    // nor department. Hence D1 and X9 come back as not sent.
    ContactLookup::Lookups lookups;
    lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
        if (id != kColleague)
            return nullptr;
        auto user = std::make_shared<QPAddressBookUser>();
        user->setUserID(id);
        user->setFullName("李四");
        return user;
    };
    lookups.departWithId = [](const std::string& id) -> std::shared_ptr<QZDepartment> {
        if (id != "D1" && id != "D2")
            return nullptr;
        auto department = std::make_shared<QZDepartment>();
        department->setDepartId(id);
        department->setMembers(id == "D1" ? std::vector<std::string> { "1003" }
                                          : std::vector<std::string> { "1003", kMe });
        return department;
    };
    ContactLookup::install(lookups);

    auto original = std::make_shared<Status>();
    original->setStatusId("700001");
    original->setContentType("1");
    original->setContent(R"({"width":"4","height":"3","length":"12","id":"P1","url":"http://f/P1","type":"1","version":"1"})");
    original->setTitle("图片");

    const auto notSent = OAAppDelegate::fowardMsg(original, { kColleague, "D1", "X9" });
    EXPECT_EQ(notSent, (std::vector<std::string> { "D1", "X9" }));
    ASSERT_TRUE(runUntil([&] { return server.uuids().size() == 1; }));
    const Json published = server.published(server.uuids().front()).front();
    EXPECT_EQ(published.value("targetId", ""), kColleague);
    EXPECT_EQ(published.value("targetType", ""), "2");
    // The content is forwarded as the same text, so the picture already uploaded is reused by its
    // id and url.
    EXPECT_EQ(published.value("content", ""), original->content());

    // A department the user belongs to is written to as one.
    EXPECT_TRUE(OAAppDelegate::fowardMsg(original, { "D2" }).empty());
    ASSERT_TRUE(runUntil([&] { return server.uuids().size() == 2; }));
    EXPECT_EQ(server.published(server.uuids().back()).front().value("targetType", ""), "11");
}

// The contact's type alone selects the target type. For an unsupported type the call returns no
// message and leaves no row behind, so nothing could be resent later.
TEST_F(ChatSendTest, FileGoesOnlyToAUserADepartmentOrAChatGroup)
{
    OAFileCenterFile file;
    file.setFileID("N1");
    file.setFileName("周报.docx");
    file.setFileSize(100);
    struct Case {
        std::uint64_t type;
        const char* targetType;  // nullptr: nothing sent
    } cases[] = {
        { Contact::kTypeUser, "2" },
        { Contact::kTypeDepartment, "11" },
        { Contact::kTypeChatGroup, "1" },
        { Contact::kTypeCompany, nullptr },
        { Contact::kTypeSpecialGroup, nullptr },
        { Contact::kTypeSystem, nullptr },
        { Contact::kTypeSecretary, nullptr },
    };
    int n = 0;
    for (const auto& c : cases) {
        Contact contact;
        // A separate id per row, C0, C1 and so on, keeps the store query for a refused contact
        // from finding a message sent to an earlier one.
        contact.setCid("C" + std::to_string(n++));
        contact.setContactType(c.type);
        auto msg = OAAppDelegate::sendDocMsgToContact(file, contact);
        if (!c.targetType) {
            EXPECT_FALSE(msg) << c.type;
            EXPECT_TRUE(store.queryMessage(contact.cid(), 1).empty()) << c.type;
            continue;
        }
        ASSERT_TRUE(msg) << c.type;
        ASSERT_TRUE(runUntil([&] { return server.publishCount(msg->statusId()) == 1; })) << c.type;
        EXPECT_EQ(server.published(msg->statusId()).front().value("targetType", ""), c.targetType);
    }
    flushPublishes();
    // Three rows of the table have a target type, so three messages in total may have reached the
    // server. This also catches a publish for a refused contact that came after its own check.
    EXPECT_EQ(publishedOtherThanMarkers(), 3u);
}

// Pictures are only ever made smaller. For 513 × 10 the factor is 512/513, which gives a height of
// about 9.98; the tolerance of 1 leaves room for rounding to whole pixels. A picture that fits
// within 512 on both sides comes back as the same image.
TEST(ChatImageScaling, LongerSideBecomes512)
{
    struct Case {
        platform::Size in;
        platform::Size out;
    } cases[] = {
        { { 1024, 768 }, { 512, 384 } },
        { { 400, 300 }, { 400, 300 } },
        { { 512, 512 }, { 512, 512 } },
        { { 300, 1200 }, { 128, 512 } },
        { { 513, 10 }, { 512, 9.98051 } },
    };
    for (const auto& c : cases) {
        auto image = platform::Image::solid(c.in, platform::Color::black());
        auto scaled = OAAppDelegate::scaleChatImage(image);
        EXPECT_NEAR(scaled->size().width, c.out.width, 1) << c.in.width;
        EXPECT_NEAR(scaled->size().height, c.out.height, 1) << c.in.width;
        if (c.in.width <= 512 && c.in.height <= 512) {
            EXPECT_EQ(scaled, image) << "unchanged";
        }
    }
}

TEST_F(ChatSendTest, PictureOfflineIsTriedEveryThreeSecondsThenFailsAfter300)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    auto msg = OAAppDelegate::sendImageMsg(picture(200, 100), nullptr, group, true);
    const std::string uuid = msg->statusId();
    for (int second = 0; second < 310; ++second) {
        clock.advance(1);
        // The result is ignored on purpose: the wait only lets an attempt begun by this tick
        // finish, so that its next 3 s pause is set before the clock moves again. 310 turns pass
        // the 300 s limit with some margin.
        runUntil([&] { return !OAAppDelegate::isMsgInFlight(uuid); }, 1);
    }
    ASSERT_TRUE(stored(uuid));
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncFailed);
    EXPECT_TRUE(localFileExists(chatImageCachePath(uuid))) << "kept for 重发";

    // Back online, the send queue leaves it to the user; "重发" uploads and
    // publishes it.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    // The connection may need more than one check to come back after the network returns, so up to
    // ten intervals are allowed. The assertion after the loop reports it if none of them
    // succeeded.
    for (int turn = 0; turn < 10 && !client().isConnected(); ++turn) {
        clock.advance(OAAppDelegate::kMqttCheckInterval);
        runUntil([&] { return delegate->isMqttSubscribed() && client().isConnected(); }, 1);
    }
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); }));
    store.sendAllMsgs();
    flushPublishes();
    // Still zero: no attempt made offline reached the service, and the send queue has just passed
    // the failed message by. The single upload counted at the end therefore belongs to the user's
    // resend.
    EXPECT_EQ(uploadCount(), 0u);
    OAAppDelegate::resendMsgByUser(stored(uuid));
    ASSERT_TRUE(runUntil([&] { return server.publishCount(uuid) == 1; }));
    EXPECT_EQ(uploadCount(), 1u);
}

} // namespace chatsendtest

namespace chatsendtest {

// A new subscription must send again whatever the old connection left unacknowledged, oldest
// first, and a message written afterwards has to line up behind it. Otherwise the newest could be
// acknowledged before the older ones.
TEST_F(ChatSendTest, AfterANewSubscriptionEveryUnacknowledgedMessageGoesAgainAtOnceInOrder)
{
    server.setAckMode(ChatServer::AckMode::Drop);
    auto first = OAAppDelegate::sendTextMsg("一", group);
    auto second = OAAppDelegate::sendTextMsg("二", group);
    ASSERT_TRUE(runUntil([&] { return server.publishCount(second->statusId()) == 1; }));

    // The connection is lost with both unacknowledged; the new one must not
    // wait for their fallbacks, nor send the newer alone.
    broker.stop();
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed() && client().isUnconnect(); }));
    ASSERT_TRUE(broker.restart()) << broker.error();
    ASSERT_TRUE(runUntil([&] { return server.isListening(); }));
    // Answers are switched on before the clock triggers the reconnect, so the repeated messages
    // are acknowledged and the third can follow them.
    server.setAckMode(ChatServer::AckMode::Answer);
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    ASSERT_TRUE(runUntil([&] { return delegate->isMqttSubscribed(); }));
    auto third = OAAppDelegate::sendTextMsg("三", group);
    ASSERT_TRUE(runUntil([&] { return stored(server.serverIdOf(third->statusId())) != nullptr; }));

    // The order is taken from the raw payloads so that repeats are visible: the first two ids are
    // expected twice, once from each connection, and the third once.
    std::vector<std::string> order;
    for (const auto& payload : server.payloads())
        if (payload.is_object() && payload.value("action", "") == "messages/add")
            order.push_back(payload.value("content", Json::object()).value("uuid", ""));
    EXPECT_EQ(order, (std::vector<std::string> { first->statusId(), second->statusId(), first->statusId(),
                         second->statusId(), third->statusId() }));
}

TEST_F(ChatSendTest, UsersResendOfAFailedTextWaitsInTheQueueBehindAnOlderUploadThenGoesInOrder)
{
    // The older picture's upload is held at the service.
    std::promise<void> answerUpload;
    auto gate = answerUpload.get_future().share();
    // The 10 s here are real time, not the loop's clock. The checks that the text is still waiting
    // must finish within them, or the upload is answered early and the text may go out.
    uploadGate = [gate] { gate.wait_for(std::chrono::seconds(10)); };
    auto older = OAAppDelegate::sendImageMsg(picture(200, 100), nullptr, group, true);
    ASSERT_TRUE(older);
    ASSERT_TRUE(runUntil([&] { return uploadCount() == 1; }));

    // A newer text that failed long ago (its 300 s are over), and the user's
    // "重发" on it.
    auto failed = std::make_shared<Status>();
    failed->setStatusId(getUniqueStrByUUID());
    failed->setCreated_at("1772442000000");
    failed->setSourceId(kMe);
    failed->setSourceType("2");
    failed->setTargetId(kGroup);
    failed->setTargetType("1");
    failed->setContentType("0");
    failed->setContent(R"({"text":"重发我","type":"0","version":"1"})");
    failed->setSyncStatus(Status::kSyncFailed);
    // The last send lies 100 s beyond the timeout, so the row counts as long expired. If the
    // user's resend kept this time, the next sweep would fail the message again at once; the check
    // after the 15 s advance shows that the time was set anew.
    failed->setTmSend(clock.now() - OAAppDelegate::kSendingTimeout - 100);
    store.insertStatusMsgs({ failed });
    const std::string uuid = failed->statusId();
    OAAppDelegate::resendMsgByUser(stored(uuid));
    ASSERT_TRUE(stored(uuid));
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncSending) << "back in the queue, shown as on its way";

    // It does not overtake the picture, and the store's sweep of long-sending
    // messages counts its 300 s from the tap.
    clock.advance(OAAppDelegate::kMqttCheckInterval);
    flushPublishes();
    EXPECT_EQ(server.publishCount(uuid), 0u);
    ASSERT_TRUE(stored(uuid));
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncSending);

    answerUpload.set_value();
    ASSERT_TRUE(runUntil([&] {
        return stored(server.serverIdOf(older->statusId())) && stored(server.serverIdOf(uuid));
    }));
    EXPECT_EQ(stored(server.serverIdOf(older->statusId()))->syncStatus(), Status::kSyncSent);
    EXPECT_EQ(stored(server.serverIdOf(uuid))->syncStatus(), Status::kSyncSent);
    std::vector<std::string> order;
    // Ids listed in markers are left out, so that only the picture and the text are compared.
    for (const auto& id : server.uuids())
        if (std::find(markers.begin(), markers.end(), id) == markers.end())
            order.push_back(id);
    EXPECT_EQ(order, (std::vector<std::string> { older->statusId(), uuid }));
    EXPECT_EQ(server.publishCount(uuid), 1u);
}

TEST_F(ChatSendTest, MessageNeverPublishedIsFailedAfter300SecondsWhileTheAppRuns)
{
    broker.stop();
    ASSERT_TRUE(runUntil([&] { return !delegate->isMqttSubscribed() && client().isUnconnect(); }));
    auto msg = OAAppDelegate::sendTextMsg("离线", group);
    const std::string uuid = msg->statusId();
    // Steps of 15 s up to 285 s keep the message just inside the limit, and it must still be
    // sending. The further 30 s bring it to 315 s, past the limit. It was never published, so no
    // acknowledgement fallback is involved in failing it.
    for (double elapsed = 0; elapsed < OAAppDelegate::kSendingTimeout - 15; elapsed += 15)
        clock.advance(15);
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncSending);
    clock.advance(30);
    EXPECT_EQ(stored(uuid)->syncStatus(), Status::kSyncFailed) << "no need to leave the room or the app";
}

} // namespace chatsendtest
