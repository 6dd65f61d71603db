#include "app/chat/ChatRoomFixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZUploadManager.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatAudioView.h"
#include "platform/ui/Button.h"
#include "chat/ChatMessageActions.h"
#include "chat/ChatRoomSearchEntry.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "media/viewer/VWImage.h"
#include "media/viewer/VWImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/devices/AudioFilePlayer.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/ProximitySensor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "store/ImageCache.h"
#include "support/SilentWav.h"

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// The contact book as its subsystem registers it: a plain screen keeping
// the request it was made with.
struct MenuTestPicker {
    // Stays empty until the room opens the picker, so a test can assert that it did. Calling the
    // kept request's completion plays the user's choice.
    std::optional<ContactPickerRequest> request;
};

class ChatMessageActionsTest : public ChatRoomTest {
protected:
    void SetUp() override
    {
        ChatRoomTest::SetUp();
        // The base SetUp may have stopped at a failed ASSERT, which does not stop this one.
        if (HasFatalFailure())
            return;
        // The factories and the group lookup below capture this fixture and are registered
        // globally, so TearDown has to remove them before the fixture is destroyed.
        ScreenFactoryRegistry::registerFactory<ContactPickerRequest>(OAAppDelegate::kContactBookViewController,
            [this](const ContactPickerRequest& request) {
                picker.request = request;
                auto screen = std::make_shared<platform::ViewController>();
                screen->setTitle(request.title);
                return screen;
            });
        ScreenFactoryRegistry::registerFactory<ChatRoomSearchEntry>(ChatRoomSearchEntry::kScreenName,
            [this](const ChatRoomSearchEntry& entry) {
                searchEntry = entry;
                return std::make_shared<platform::ViewController>();
            });
        ContactLookup::Lookups lookups;
        lookups.userWithId = [](const std::string& id) -> std::shared_ptr<QPAddressBookUser> {
            if (id != kRoomColleague)
                return nullptr;
            auto user = std::make_shared<QPAddressBookUser>();
            user->setUserID(id);
            user->setFullName("李四");
            return user;
        };
        lookups.chatGroupWithId = [this](const std::string& id) -> std::shared_ptr<Thread> {
            // Groups come from the test's store, so only a group that has been stored there can be
            // found.
            return id == kRoomGroup ? store.queryMsgListItemByChatId(id, false) : nullptr;
        };
        lookups.departWithId = [](const std::string& id) -> std::shared_ptr<QZDepartment> {
            if (id != "D1" && id != "D2" && id != "D3")
                return nullptr;
            auto department = std::make_shared<QZDepartment>();
            department->setDepartId(id);
            department->setFullName(id == "D1" ? "研发部" : id == "D2" ? "市场部" : "行政部");
            // The difference the forwarding tests rest on: D3 has the user kRoomMe as its member,
            // D1 and D2 have only 1009.
            department->setMembers(id == "D3" ? std::vector<std::string> { kRoomMe } : std::vector<std::string> { "1009" });
            return department;
        };
        ContactLookup::install(lookups);
        // The sensor is shared by the whole process. It is reset here and in TearDown, so that a
        // test which ends with the phone at the ear cannot change how the next one plays.
        platform::ProximitySensor::shared().simulateProximity(false);
    }
    void TearDown() override
    {
        // The menu is shared too and would stay open into the next test. The base TearDown comes
        // last, after everything that still refers to this fixture has been taken out.
        platform::MenuController::shared().setMenuVisible(false);
        ScreenFactoryRegistry::unregisterFactory(OAAppDelegate::kContactBookViewController);
        ScreenFactoryRegistry::unregisterFactory(ChatRoomSearchEntry::kScreenName);
        ContactLookup::uninstall();
        platform::ProximitySensor::shared().simulateProximity(false);
        ChatRoomTest::TearDown();
    }

    // A message of the group from the server: kind "0" text, "1" picture,
    // "2" voice, with the content's members.
    std::shared_ptr<Status> serverMessage(const std::string& id, const std::string& kind, const Json& content, int minute,
                                          const std::string& sender = kRoomColleague)
    {
        Json json = roomServerMessage(id, kRoomGroup, sender, kRoomFirstMs + std::int64_t(minute) * 60000);
        json["contentType"] = kind;
        // The content travels as JSON written into a string inside the message's JSON, hence dump
        // and not the object itself.
        json["content"] = content.dump();
        auto msg = Status::statusWithJsonDictionary(json);
        store.insertStatusMsgs({ msg });
        return msg;
    }
    // A colleague's voice message not heard yet.
    std::shared_ptr<Status> voice(const std::string& id, const std::string& file, std::size_t length, int minute)
    {
        const Json content = { { "url", service.url("/files/" + file) }, { "length", std::to_string(length) },
            { "duration", "2" }, { "type", "2" } };
        Json json = roomServerMessage(id, kRoomGroup, kRoomColleague, kRoomFirstMs + std::int64_t(minute) * 60000);
        json["contentType"] = "2";
        json["content"] = content.dump();
        auto msg = Status::statusWithJsonDictionary(json);
        // Set before the insert, so the stored copy is unplayed as well.
        msg->setPlayed(0);
        store.insertStatusMsgs({ msg });
        return msg;
    }
    std::shared_ptr<Status> listed(const QZChatRoom& room, const std::string& id) const
    {
        // Returns the object the room itself holds, not a copy from the store, so changes made to
        // it are seen by the room and the other way round.
        for (const auto& m : room.allMsg())
            if (m->statusId() == id)
                return m;
        return nullptr;
    }
    // The message's row, scrolled into sight.
    std::shared_ptr<ChatCell> row(QZChatRoom& room, const std::string& id)
    {
        driver->settle();
        const auto& msgs = room.allMsg();
        for (std::size_t i = 0; i < msgs.size(); ++i) {
            if (msgs[i]->statusId() != id)
                continue;
            // A row has to be on screen before its bubble can be pressed or tapped, and the cell
            // is asked for only after the scroll has settled.
            driver->scrollTableToRow(*room.tableView(), { 0, static_cast<int>(i) });
            driver->settle();
            return room.cellForMsg(msgs[i]);
        }
        return nullptr;
    }
    // A long press on the message's bubble; the titles of the menu it opened.
    std::vector<std::string> pressBubble(QZChatRoom& room, const std::string& id)
    {
        auto cell = row(room, id);
        // EXPECT with a plain return, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(cell) << id;
        if (!cell)
            return {};
        // Clears message boxes left by an earlier step before the press.
        AlertBox::removeBoxes();
        // A picture shows no bubble behind it.
        auto target = cell->chatBubble && !cell->chatBubble->isHidden() ? std::static_pointer_cast<platform::View>(cell->chatBubble)
                                                                        : std::static_pointer_cast<platform::View>(cell->bigImageView);
        EXPECT_TRUE(driver->longPress(target)) << id;
        driver->settle();
        return platform::MenuController::shared().visibleItemTitles();
    }
    bool tapBubble(QZChatRoom& room, const std::string& id)
    {
        auto cell = row(room, id);
        // False when the row, or the button that takes its taps, is not there, so callers can
        // assert on the result alone.
        return cell && cell->clickBtn && driver->tap(std::static_pointer_cast<platform::View>(cell->clickBtn));
    }
    void wait(double seconds)
    {
        // Moves the fixture's clock and then lets the interface catch up. It does not wait for the
        // service; runUntil is there for that.
        clock.advance(seconds);
        driver->settle();
    }

    MenuTestPicker picker;
    std::optional<ChatRoomSearchEntry> searchEntry;
};

using Titles = std::vector<std::string>;

// Compares menu titles for a sent text, a picture, an unsent text and a voice message, then
// follows the voice item from loudspeaker to earpiece.
TEST_F(ChatMessageActionsTest, TheMenuOffersWhatEachMessageAllows)
{
    seed(kRoomGroup, 2);
    serverMessage("p1", "1", { { "url", service.url("/pics/p1") }, { "length", "2000" }, { "width", "40" }, { "height", "30" } }, 5);
    ownMessage("6a1e2b00-1111-4a2a-b000-000000000001", "没发出去", Status::kSyncFailed, kRoomFirstMs + 6 * 60000);
    const std::string wav = testsupport::silentWav(2);
    service.on("GET", "/files/v1", FakeRestReply::text(wav, 200, "audio/wav"));
    voice("v1", "v1", wav.size(), 7);
    auto room = openRoom(group(kRoomGroup));

    struct Case {
        std::string id;
        Titles titles;
    };
    const std::vector<Case> cases = {
        { "m1", { "复制", "转发", "收藏" } },
        { "p1", { "转发", "收藏" } },
        { "6a1e2b00-1111-4a2a-b000-000000000001", { "复制", "转发", "删除" } },
        { "v1", { "扬声器模式", "收藏" } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pressBubble(*room, c.id), c.titles) << c.id;
        auto cell = row(*room, c.id);
        ASSERT_TRUE(cell);
        EXPECT_EQ(room->messageActions()->pressedCell(), cell);
        EXPECT_EQ(platform::MenuController::shared().targetView(), room->tableView());
        // There is one menu for the whole process, so it is hidden before the next press. Hiding
        // it must also make the room forget the pressed cell.
        platform::MenuController::shared().setMenuVisible(false);
        driver->settle();
        EXPECT_FALSE(room->messageActions()->pressedCell()) << c.id;
    }

    // A tap plays through the loudspeaker: the menu then offers the earpiece.
    ASSERT_TRUE(tapBubble(*room, "v1"));
    ASSERT_TRUE(runUntil([&] { return room->messageActions()->isPlaying(); }));
    EXPECT_EQ(pressBubble(*room, "v1"), (Titles { "听筒模式", "收藏" }));

    // Switching restarts the message through the earpiece and shows its hint
    // while it plays.
    const int started = platform::AudioFilePlayer::startedCount();
    ASSERT_TRUE(platform::MenuController::shared().performItem("听筒模式"));
    EXPECT_EQ(platform::AudioFilePlayer::startedCount(), started + 1);
    EXPECT_FALSE(room->messageActions()->bSpeakMode());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(driver->findId("chatEarpieceHint"));
    // Just past the end of the two-second recording, when playback stops and the hint goes with
    // it.
    wait(2.1);
    EXPECT_FALSE(room->messageActions()->isPlaying());
    EXPECT_FALSE(driver->findId("chatEarpieceHint"));
}

TEST_F(ChatMessageActionsTest, ThePressedBubbleTurnsBackWhenTheMenuHides)
{
    seed(kRoomGroup, 3);
    auto room = openRoom(group(kRoomGroup));
    auto cell = row(*room, "m2");
    ASSERT_TRUE(cell);
    // Kept before the press, since the pressed look replaces the image on the same view.
    const auto normal = cell->chatBubble->image();
    pressBubble(*room, "m2");
    EXPECT_NE(cell->chatBubble->image(), normal);
    EXPECT_TRUE(cell->isFirstResponder());
    platform::MenuController::shared().setMenuVisible(false);
    driver->settle();
    ASSERT_TRUE(cell->chatBubble->image());
    // Compared by size with the bundled picture, as the bubble may hold another image object of
    // the same look.
    EXPECT_EQ(cell->chatBubble->image()->size(), bundleImage("im_chat_bg_left.png")->size());
    EXPECT_FALSE(room->messageActions()->pressedCell());

    // A menu still open when the room goes leaves with it: it would eat the
    // next screen's first tap.
    pressBubble(*room, "m2");
    ASSERT_TRUE(platform::MenuController::shared().isMenuVisible());
    leave();
    EXPECT_FALSE(platform::MenuController::shared().isMenuVisible());
}

TEST_F(ChatMessageActionsTest, CopyPutsTheTextOnThePasteboardAndDeleteTakesOnlyUnsentMessages)
{
    seed(kRoomGroup, 2);
    const std::string unsent = "6a1e2b00-1111-4a2a-b000-000000000002";
    ownMessage(unsent, "草稿", Status::kSyncFailed, kRoomFirstMs + 5 * 60000);
    auto room = openRoom(group(kRoomGroup));

    pressBubble(*room, "m1");
    ASSERT_TRUE(platform::MenuController::shared().performItem("复制"));
    EXPECT_EQ(platform::Pasteboard::general().string(), std::optional<std::string>("消息1"));
    EXPECT_FALSE(room->messageActions()->pressedCell());

    // A sent message is refused, even when asked without the menu.
    auto actions = room->messageActions();
    // Opening the menu marks m1 as the pressed message; the delete handler is then called
    // directly, because the menu of a sent message does not list deletion.
    actions->displayMsgMenu(row(*room, "m1"));
    actions->handleDeleteButtonClick();
    driver->settle();
    EXPECT_TRUE(driver->isShown("消息已经成功发送，无法删除!"));
    // A refusal has to leave both places alone, the room's list and the store. The unsent message
    // below must vanish from both.
    EXPECT_TRUE(listed(*room, "m1"));
    EXPECT_TRUE(store.queryMsgById("m1"));
    platform::MenuController::shared().setMenuVisible(false);

    EXPECT_EQ(pressBubble(*room, unsent), (Titles { "复制", "转发", "删除" }));
    ASSERT_TRUE(platform::MenuController::shared().performItem("删除"));
    driver->settle();
    EXPECT_FALSE(listed(*room, unsent));
    EXPECT_FALSE(store.queryMsgById(unsent));
    EXPECT_FALSE(driver->isShown("草稿"));
}

// Deletes a recording while its upload is open, then lets every later moment pass at which it
// could still be published.
TEST_F(ChatMessageActionsTest, DeletingAVoiceMessageStillUploadingPublishesNothing)
{
    auto thread = group(kRoomGroup);
    auto room = openRoom(thread);
    // The upload is answered only after the user deleted the message.
    service.on("POST", "/api/files/uploader", [](const testsupport::FakeRestRequest&) {
        auto reply = FakeRestReply::json({ { "status", "0" }, { "data", { { "id", "F9" }, { "length", "16044" } } } });
        reply.delaySeconds = 1;
        return reply;
    });
    const std::string recording = chatImageCacheDirectory() + "/5c3d4e00-3333-4c4c-9d9d-000000000004.mp3";
    // The upload reads a real file, so a one-second recording is written into the image cache
    // directory before sending.
    std::ofstream(recording, std::ios::binary) << testsupport::silentWav(1);
    auto msg = OAAppDelegate::sendAudioMsg(recording, 1, nullptr, thread);
    ASSERT_TRUE(msg);
    room->appendSentMessages({ msg });
    // Makes sure the message really is under way; otherwise the deletion below would prove
    // nothing.
    ASSERT_TRUE(OAAppDelegate::isMsgInFlight(msg->statusId()));

    EXPECT_EQ(pressBubble(*room, msg->statusId()), (Titles { "扬声器模式", "删除" }));
    ASSERT_TRUE(platform::MenuController::shared().performItem("删除"));
    driver->settle();
    EXPECT_FALSE(listed(*room, msg->statusId()));
    EXPECT_FALSE(store.queryMsgById(msg->statusId()));
    // The upload is known by its file name, the message id with ".mp3" behind it, and not by the
    // id alone.
    EXPECT_TRUE(QZUploadManager::instance().isUploadCanceled(msg->statusId() + ".mp3"));
    // Three waits in this order: 1.5 seconds let the upload's delayed answer arrive, the clock
    // then passes the fallback delay, and the last 0.3 seconds give a publish set off by either of
    // them time to reach the server.
    testsupport::runUntil([] { return false; }, 1.5);
    wait(OAAppDelegate::kAckFallbackDelay + 4);
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(server.publishCount(msg->statusId()), 0u);
    EXPECT_EQ(server.totalPublished(), 0u);
}

TEST_F(ChatMessageActionsTest, ForwardingToADepartmentWithoutTheUserIsRefusedBeforeAnyQuestion)
{
    seed(kRoomGroup, 2);
    auto room = openRoom(group(kRoomGroup));
    pressBubble(*room, "m1");
    ASSERT_TRUE(platform::MenuController::shared().performItem("转发"));
    driver->settle();
    ASSERT_TRUE(picker.request);
    EXPECT_EQ(picker.request->title, "选择联系人");
    // One recipient only, groups allowed: the request the room makes for forwarding.
    EXPECT_FALSE(picker.request->selMulti);
    EXPECT_TRUE(picker.request->selGroup);
    EXPECT_FALSE(picker.request->needFavorite);
    EXPECT_FALSE(room->messageActions()->pressedCell());

    // Two picks at once: nothing at all.
    picker.request->completion({ kRoomColleague }, { "D3" }, {});
    driver->settle();
    EXPECT_FALSE(driver->visibleAlert());

    // The user is not a member of D1, so the notice appears at once and no confirmation is asked
    // for.
    picker.request->completion({}, { "D1" }, {});
    driver->settle();
    EXPECT_TRUE(driver->isShown("不能将消息转发给非所在部门!"));
    EXPECT_FALSE(driver->visibleAlert());
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.totalPublished(), 0u);
}

// Users and departments share one recipient list here. The user gets the message, and both
// departments are refused and named in the alert.
TEST_F(ChatMessageActionsTest, APartialForwardNamesTheRecipientsItMissed)
{
    seed(kRoomGroup, 1);
    auto room = openRoom(group(kRoomGroup));
    EXPECT_TRUE(room->messageActions()->fowardMsg(listed(*room, "m0"), { kRoomColleague, "D1", "D2" }));
    driver->settle();
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "转发失败");
    // The names are the full names from the department lookup, joined in the order in which the
    // recipients were given.
    EXPECT_EQ(alert->message(), "未能将消息发送到如下用户:研发部、市场部");
    // One publish for three recipients: the refused departments must not stop the message to the
    // colleague, and they cause none themselves.
    ASSERT_TRUE(runUntil([&] { return server.totalPublished() == 1; }));
    ASSERT_TRUE(driver->answerAlert("确定"));

    // With D3, where the user is a member, the same call ends in the success notice and without an
    // alert.
    EXPECT_TRUE(room->messageActions()->fowardMsg(listed(*room, "m0"), { "D3" }));
    driver->settle();
    EXPECT_TRUE(driver->isShown("消息转发成功"));
    EXPECT_FALSE(driver->visibleAlert());
}

TEST_F(ChatMessageActionsTest, AForwardIntoTheOpenRoomShowsThePipelinesMessageUntilItsAck)
{
    seed(kRoomGroup, 2);
    auto room = openRoom(group(kRoomGroup));
    // Held before forwarding, so the state between sending and acknowledgement lasts long enough
    // to be looked at.
    server.setAckMode(testsupport::ChatServer::AckMode::Hold);
    pressBubble(*room, "m1");
    ASSERT_TRUE(platform::MenuController::shared().performItem("转发"));
    driver->settle();
    ASSERT_TRUE(picker.request);
    picker.request->completion({}, {}, { kRoomGroup });
    driver->settle();
    auto question = driver->visibleAlert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), "确定发送给“项目组”?");
    ASSERT_TRUE(driver->answerAlert("确定"));
    driver->settle();
    EXPECT_EQ(driver->topController(), room);

    // Two seeded messages and the forwarded one. It is a new message with an id of its own, so m1
    // keeps its place and id.
    ASSERT_EQ(room->allMsg().size(), 3u);
    auto forwarded = room->allMsg().back();
    EXPECT_NE(forwarded->statusId(), "m1");
    EXPECT_TRUE(forwarded->isFromLocal());
    EXPECT_EQ(forwarded->syncStatus(), Status::kSyncSending);
    EXPECT_EQ(forwarded->getText(), "消息1");
    EXPECT_TRUE(driver->findId("chatSending"));
    // Copied now, because the acknowledgement replaces the id on this same object.
    const std::string uuid = forwarded->statusId();
    ASSERT_TRUE(runUntil([&] { return server.heldAcks() == 1; }));
    server.releaseHeldAcks();
    // The pointer taken from the list is kept across the acknowledgement. Seeing the id change on
    // it shows that the row is updated in place and not replaced, and the count of 3 further down
    // shows that none is added.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return forwarded->statusId() != uuid; }));
    EXPECT_EQ(forwarded->statusId(), server.serverIdOf(uuid));
    EXPECT_EQ(forwarded->syncStatus(), Status::kSyncSent);
    EXPECT_FALSE(driver->findId("chatSending"));
    EXPECT_EQ(room->allMsg().size(), 3u);
    EXPECT_EQ(room->allMsg()[1]->statusId(), "m1");
}

// Pictures of 102400 bytes and of one byte more lie on either side of the limit. A third one over
// the limit is already in the image cache.
TEST_F(ChatMessageActionsTest, PicturesOverOneHundredKilobytesOpenFromTheirMiddleSizeUnlessTheFullOneIsCached)
{
    auto picture = [&](const std::string& id, std::int64_t length, int minute) {
        serverMessage(id, "1", { { "url", service.url("/pics/" + id) }, { "length", std::to_string(length) },
                                   { "width", "40" }, { "height", "30" } }, minute);
    };
    picture("at", 102400, 1);
    picture("over", 102401, 2);
    picture("cached", 102401, 3);
    // A text after the pictures. The viewer must leave it out, which is why three images are
    // expected below.
    seed(kRoomGroup, 1, "t", kRoomFirstMs + 4 * 60000);
    ImageCache::sharedCache().storeImageForURL(bundleImage("im_chat_bg_left.png"), service.url("/pics/cached"));
    auto room = openRoom(group(kRoomGroup));

    room->onShowImageViewer(listed(*room, "over"));
    driver->settle();
    auto window = VWImageViewerViewController::shownWindow();
    ASSERT_TRUE(window);
    auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(window->rootViewController());
    ASSERT_TRUE(viewer);
    // Images follow the order of the messages, at, over, cached, so the one that was opened has
    // index 1.
    EXPECT_EQ(viewer->currentImageIndex(), 1);
    EXPECT_TRUE(viewer->bDisplayViewOriginalBtn);
    const auto& images = viewer->imageSource()->images();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0]->URL(), service.url("/pics/at"));
    // 102401 is above 102400, so "/mid" is added to the address. The cached picture is just as
    // large but keeps its full address, since nothing has to be fetched for it.
    EXPECT_EQ(images[1]->URL(), service.url("/pics/over") + "/mid");
    EXPECT_EQ(images[2]->URL(), service.url("/pics/cached"));
    EXPECT_TRUE(images[2]->image());
    // The full length stays with the image even though the middle size is shown.
    EXPECT_EQ(images[1]->originalLength(), 102401u);

    // Closed, the viewer's window leaves the screen: it would take the next
    // taps.
    viewer->dismissCurrentVC();
    driver->settle();
    EXPECT_FALSE(VWImageViewerViewController::shownWindow());
}

// Thirty messages give index 30 - 20 = 10, thus m10. The second room has 15, fewer than 20, and
// falls back to its first message, f0.
TEST_F(ChatMessageActionsTest, SettingsAndSearchStartFromTwentyBeforeTheLastMessage)
{
    seed(kRoomGroup, 30);
    auto room = openRoom(group(kRoomGroup), 30);
    ASSERT_EQ(room->allMsg().size(), 30u);
    EXPECT_EQ(room->getFirstStatusOfScreen()->statusId(), "m10");
    // A group room's bar leads into the search as a one-to-one room's does.
    ASSERT_TRUE(driver->tap("chatHistory"));
    driver->settle();
    ASSERT_TRUE(searchEntry && searchEntry->result);
    EXPECT_EQ(searchEntry->result->msgId, "m10");
    EXPECT_EQ(searchEntry->result->targetId, kRoomGroup);
    EXPECT_EQ(searchEntry->result->targetType, "1");
    // The search gets the room's own thread, so both work with the same settings and title.
    EXPECT_EQ(searchEntry->thread, room->thread());
    leave();

    seed("3005", 15, "f");
    auto other = std::make_shared<Thread>();
    other->setTargetId("3005");
    other->setTargetType("2");
    other->setTitle("王五");
    other->setNotify("1");
    auto second = openRoom(other);
    EXPECT_EQ(second->getFirstStatusOfScreen()->statusId(), "f0");
    // Emptied so that the check below cannot pass on the entry left by the first room.
    searchEntry.reset();
    ASSERT_TRUE(driver->tap("chatHistory"));
    driver->settle();
    ASSERT_TRUE(searchEntry && searchEntry->result);
    EXPECT_EQ(searchEntry->result->msgId, "f0");
    EXPECT_EQ(searchEntry->result->targetType, "2");
}

TEST_F(ChatMessageActionsTest, MutingInTheSettingsRestylesTheTitle)
{
    seed(kRoomGroup, 2);
    auto room = openRoom(group(kRoomGroup));
    EXPECT_FALSE(room->navigationItem().titleView());
    // Heard only once the settings were asked for.
    platform::NotificationCenter::defaultCenter().post(QZChatRoom::kRejectGroupMsgNotification, nullptr, Json { { "notify", "0" } });
    // Still "1", as the room has not asked for its settings and therefore ignores the first
    // notice.
    EXPECT_EQ(room->thread()->notify(), "1");
    room->presentChatSetting();
    driver->settle();
    platform::NotificationCenter::defaultCenter().post(QZChatRoom::kRejectGroupMsgNotification, nullptr, Json { { "notify", "0" } });
    // "0" mutes the group and puts a view of its own in the title's place; "1" takes that view
    // away and leaves the plain title.
    EXPECT_EQ(room->thread()->notify(), "0");
    EXPECT_TRUE(room->navigationItem().titleView());
    platform::NotificationCenter::defaultCenter().post(QZChatRoom::kRejectGroupMsgNotification, nullptr, Json { { "notify", "1" } });
    EXPECT_FALSE(room->navigationItem().titleView());
}

// Follows the play status through its values: 0 at rest, 1 while the file is fetched, 2 while it
// plays.
TEST_F(ChatMessageActionsTest, VoiceIsFetchedThroughTheFileCacheAndTapsStopOrSwitch)
{
    const std::string wav = testsupport::silentWav(2);
    // The first download waits until the row has been seen fetching.
    std::promise<void> seenFetching;
    // The handler holds its answer until the promise is set. The future is shared so that the
    // handler can be copied, and the ten-second limit keeps a failed test from hanging.
    service.on("GET", "/files/va", [wav, gate = seenFetching.get_future().share()](const testsupport::FakeRestRequest&) {
        gate.wait_for(std::chrono::seconds(10));
        return FakeRestReply::text(wav, 200, "audio/wav");
    });
    service.on("GET", "/files/vb", FakeRestReply::text(wav, 200, "audio/wav"));
    voice("va", "va", wav.size(), 1);
    voice("vb", "vb", wav.size(), 2);
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();
    auto a = listed(*room, "va");
    ASSERT_EQ(a->played(), 0);

    ASSERT_TRUE(tapBubble(*room, "va"));
    EXPECT_EQ(a->nPlayStatus(), 1);
    // Marked as played by the tap itself, before a byte has arrived, so a failed download counts
    // as played too.
    EXPECT_EQ(a->played(), 1);
    seenFetching.set_value();
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    EXPECT_EQ(a->nPlayStatus(), 2);
    EXPECT_TRUE(actions->bSpeakMode());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::Category::MediaPlayback);
    EXPECT_TRUE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());
    // The cached file is looked up by address and length together, so the length in the message
    // has to match the recording's real size.
    const auto cached = store.GetCacheFilePath(a->getResUrl(), static_cast<std::int64_t>(wav.size()));
    ASSERT_TRUE(cached);
    EXPECT_EQ(testsupport::readFileBytes(*cached), wav);
    // Polled, because the mark on the room's object may be there before the store has it.
    ASSERT_TRUE(runUntil([&] { auto stored = store.queryMsgById("va"); return stored && stored->played() == 1; }));

    // A tap on the playing message stops it; one on another switches.
    ASSERT_TRUE(tapBubble(*room, "va"));
    EXPECT_FALSE(actions->isPlaying());
    EXPECT_EQ(a->nPlayStatus(), 0);
    EXPECT_FALSE(actions->curAudioMsg());
    // Stopping has to undo everything playback switched on: the ear sensor, the audio session, and
    // the silence of other apps, which are told they may go on.
    EXPECT_FALSE(platform::ProximitySensor::shared().isProximityMonitoringEnabled());
    EXPECT_FALSE(platform::AudioSession::shared().isActive());
    EXPECT_TRUE(platform::AudioSession::shared().didNotifyOthersOnDeactivation());
    ASSERT_TRUE(tapBubble(*room, "va"));
    // Asserted without waiting, unlike the first time: the file is in the cache now, so playback
    // starts within the tap.
    ASSERT_TRUE(actions->isPlaying());
    ASSERT_TRUE(tapBubble(*room, "vb"));
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    EXPECT_EQ(actions->curAudioMsg()->statusId(), "vb");
    EXPECT_EQ(a->nPlayStatus(), 0);
    EXPECT_EQ(listed(*room, "vb")->nPlayStatus(), 2);

    // Leaving the room stops playback.
    leave();
    // The test's own pointers keep the actions and the room alive after leaving, so their state
    // can still be read.
    EXPECT_FALSE(actions->isPlaying());
    EXPECT_EQ(listed(*room, "vb")->nPlayStatus(), 0);
}

// The rows are w1, w2, w3, a text and w4. Starting at w1, playback should take in w2 and end
// there.
TEST_F(ChatMessageActionsTest, PlaybackGoesOnOnlyToAnUnplayedVoiceMessageRightBelow)
{
    const std::string wav = testsupport::silentWav(2);
    for (const char* file : { "w1", "w2", "w3", "w4" })
        service.on("GET", std::string("/files/") + file, FakeRestReply::text(wav, 200, "audio/wav"));
    voice("w1", "w1", wav.size(), 1);
    voice("w2", "w2", wav.size(), 2);
    voice("w3", "w3", wav.size(), 3);
    seed(kRoomGroup, 1, "t", kRoomFirstMs + 4 * 60000);
    voice("w4", "w4", wav.size(), 5);
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();
    ASSERT_EQ(listed(*room, "w2")->played(), 0);
    // Changes the room's object only, which is the one that counts when the next message is
    // chosen.
    listed(*room, "w3")->setPlayed(1);

    ASSERT_TRUE(tapBubble(*room, "w1"));
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    // Past the end of the two-second w1. The wait that follows is for w2, which has to be
    // downloaded before it can play.
    wait(2.1);
    // w2 is next and unplayed.
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    EXPECT_EQ(actions->curAudioMsg()->statusId(), "w2");
    wait(2.1);
    // w3 was played already: nothing follows.
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(actions->isPlaying());
    EXPECT_FALSE(actions->curAudioMsg());
    // w4 is unplayed but not right below w2, so it must not be reached by skipping over w3 and the
    // text.
    EXPECT_EQ(listed(*room, "w4")->played(), 0);
}

TEST_F(ChatMessageActionsTest, HeldToTheEarPlaybackMovesToTheEarpieceWithoutRestarting)
{
    const std::string wav = testsupport::silentWav(3);
    service.on("GET", "/files/ve", FakeRestReply::text(wav, 200, "audio/wav"));
    voice("ve", "ve", wav.size(), 1);
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();
    ASSERT_TRUE(tapBubble(*room, "ve"));
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    // Compared again after both changes of output; an equal count means the player was never
    // started anew.
    const int started = platform::AudioFilePlayer::startedCount();
    wait(1);

    auto& sensor = platform::ProximitySensor::shared();
    // Covering the sensor moves the sound to the earpiece and uncovering it moves it back, and
    // each change also switches the session's category.
    sensor.simulateProximity(true);
    EXPECT_FALSE(actions->bSpeakMode());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(actions->isPlaying());
    sensor.simulateProximity(false);
    EXPECT_TRUE(actions->bSpeakMode());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::Category::MediaPlayback);
    EXPECT_EQ(platform::AudioFilePlayer::startedCount(), started);
    // It ends when the file would have ended from its first start.
    wait(1.9);
    EXPECT_TRUE(actions->isPlaying());
    wait(0.2);
    EXPECT_FALSE(actions->isPlaying());
}

// Two ways to fail: the server has no such file, or the file arrives but is not sound. Each has
// its own notice.
TEST_F(ChatMessageActionsTest, VoiceThatCannotBeFetchedOrPlayedSaysSoAndRests)
{
    service.on("GET", "/files/gone", FakeRestReply::text("", 404));
    const std::string notSound = "这不是声音文件";
    service.on("GET", "/files/text", FakeRestReply::text(notSound, 200, "audio/mpeg"));
    voice("gone", "gone", 4000, 1);
    // The length matches the text's bytes, so the download itself is complete and the failure
    // comes from playing it.
    voice("text", "text", notSound.size(), 2);
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();

    struct Case {
        std::string id;
        std::string shown;
    };
    for (const Case& c : { Case { "gone", "语音获取失败" }, Case { "text", "播放音频失败" } }) {
        ASSERT_TRUE(tapBubble(*room, c.id));
        ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->isShown(c.shown); })) << c.id;
        EXPECT_FALSE(actions->isPlaying());
        EXPECT_FALSE(actions->curAudioMsg());
        EXPECT_EQ(listed(*room, c.id)->nPlayStatus(), 0);
        // Still counted as played, since the tap marks it whatever happens afterwards.
        EXPECT_EQ(listed(*room, c.id)->played(), 1);
        AlertBox::removeBoxes();
    }
}

TEST_F(ChatMessageActionsTest, ALateDownloadLeavesTheMessagePlayingMeanwhileAlone)
{
    const std::string wav = testsupport::silentWav(3);
    service.on("GET", "/files/slow", [wav](const testsupport::FakeRestRequest&) {
        auto reply = FakeRestReply::text("", 404);
        // Late enough for the second message to be playing when this failure comes in.
        reply.delaySeconds = 1;
        return reply;
    });
    service.on("GET", "/files/fast", FakeRestReply::text(wav, 200, "audio/wav"));
    voice("slow", "slow", 4000, 1);
    voice("fast", "fast", wav.size(), 2);
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();

    ASSERT_TRUE(tapBubble(*room, "slow"));
    // The second tap takes over while the first file is still being fetched, so the first message
    // must go back to rest without a notice.
    ASSERT_TRUE(tapBubble(*room, "fast"));
    ASSERT_TRUE(runUntil([&] { return actions->isPlaying(); }));
    // Makes sure the slow request was really sent; 1.5 seconds then cover its one-second delay, so
    // the failure has arrived before the checks.
    ASSERT_TRUE(waitForRequests("/files/slow", 1));
    testsupport::runUntil([] { return false; }, 1.5);
    driver->settle();
    EXPECT_TRUE(actions->isPlaying());
    EXPECT_EQ(actions->curAudioMsg()->statusId(), "fast");
    EXPECT_EQ(listed(*room, "fast")->nPlayStatus(), 2);
    EXPECT_EQ(listed(*room, "slow")->nPlayStatus(), 0);
    // The user has moved on to another message, so a failure of the earlier one is not reported.
    EXPECT_FALSE(driver->isShown("语音获取失败"));
}

TEST_F(ChatMessageActionsTest, OnlyAClientMadeIdNamesALocalRecording)
{
    const std::string uuid = "7b2c3d00-2222-4b3b-8c8c-000000000009";
    const std::string serverId = "srv000000000000000000000000000000000009";
    // A message with an id made on this device finds its recording in the image cache directory
    // under that id.
    EXPECT_EQ(ChatMessageActions::localAudioPath(*ownMessage(uuid, "", Status::kSyncFailed)),
        chatImageCacheDirectory() + "/" + uuid + ".mp3");
    struct Case {
        std::string id;
        bool plays;
    };
    auto room = openRoom(group(kRoomGroup));
    auto actions = room->messageActions();
    for (const Case& c : { Case { uuid, true }, Case { serverId, false }, Case { "../../" + uuid, false } }) {
        // A playable file is written at the path each id would lead to. When a message stays
        // silent, that is due to the form of its id and not to a missing recording.
        std::ofstream(chatImageCacheDirectory() + "/" + c.id + ".mp3", std::ios::binary) << testsupport::silentWav(1);
        auto msg = std::make_shared<Status>();
        msg->setStatusId(c.id);
        msg->setContentType("2");
        // No address in the content, so there is nothing to download and only a local recording
        // can make it play.
        msg->setContent(Json({ { "duration", "1" }, { "type", "2" } }).dump());
        msg->setPlayed(1);
        actions->playAudioMsg(msg);
        EXPECT_EQ(actions->isPlaying(), c.plays) << c.id;
        // The path is empty exactly when nothing plays: a server's id and an id with a path in
        // front of it name no local file.
        EXPECT_EQ(ChatMessageActions::localAudioPath(*msg).empty(), !c.plays) << c.id;
        // Stopped in each round, so the next one starts from silence.
        actions->stopPlay();
    }
}

} // namespace

namespace {

// The menu over a pressed bubble draws into the screen's picture.
// QUORBEL_CHAT_MENU_PNG names where it goes, for looking at.
TEST_F(ChatMessageActionsTest, TheMenuDrawsOverThePressedBubble)
{
    seed(kRoomGroup, 4);
    auto room = openRoom(group(kRoomGroup));
    const char* named = std::getenv("QUORBEL_CHAT_MENU_PNG");
    const std::string plain = home.path() + "/plain.png";
    const std::string path = named && *named ? named : home.path() + "/chat-menu.png";
    // Taken before the press, as the picture to compare with.
    ASSERT_TRUE(driver->screenshot(plain));
    ASSERT_EQ(pressBubble(*room, "m2"), (Titles { "复制", "转发", "收藏" }));
    ASSERT_TRUE(driver->screenshot(path));
    const auto before = platform::Image::fromFile(plain);
    const auto after = platform::Image::fromFile(path);
    ASSERT_TRUE(before && after);
    // Equal sizes and different bytes: the menu is drawn into the same screen area and does not
    // change its dimensions.
    EXPECT_EQ(before->size(), after->size());
    EXPECT_NE(testsupport::readFileBytes(plain), testsupport::readFileBytes(path));
}

} // namespace
