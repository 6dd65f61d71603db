/*
 * Tests the input side of a chat room through a driven window: typing, the emoji and plus boards,
 * voice recording, and sending pictures, files and calls. Touches and taps go in through the
 * driver, and results are read from the room, the alerts shown, the local store and the fake chat
 * server. Two kinds of time are at work: delays on the test clock pass only when a test advances
 * it, while uploads, publishing and the recorder are awaited with runUntil. After each advance the
 * driver has to settle before the screen is checked.
 */
#include "app/chat/ChatRoomFixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "SDK/NetClient/FilesOnDisk.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/Emotray.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "media/picker/PVImagePickerController.h"
#include "media/recording/XWMp3RecordingClient.h"
#include "platform/ui/MainScreen.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/PcmTape.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace chatroomtest;
using testsupport::FakeRestReply;
using testsupport::FakeRestRequest;
using testsupport::runUntil;

namespace {

// Adds an upload endpoint, a scripted microphone and touch helpers to the chat room fixture. The
// helpers use ASSERT, which leaves only the helper itself, so a test goes on after one of them has
// failed.
class QZChatRoomInputTest : public ChatRoomTest {
protected:
    void SetUp() override
    {
        ChatRoomTest::SetUp();
        service.on("POST", "/api/files/uploader", [this](const FakeRestRequest&) {
            // Each upload gets its own id, F1, F2 and so on, and the count also tells a test how
            // many pictures really went out.
            const int n = ++uploads;
            return FakeRestReply::json({ { "status", "0" },
                { "data", { { "id", "F" + std::to_string(n) }, { "length", "100" }, { "type", "jpg" } } } });
        });
    }
    void TearDown() override
    {
        // The microphone's source and permission are static and outlive the test. Left alone, a
        // tape or a refusal would reach the next test's recording.
        platform::Microphone::setSource(nullptr);
        platform::Microphone::resetRecordPermission();
        ChatRoomTest::TearDown();
    }

    std::shared_ptr<Thread> oneToOne(const std::string& userId)
    {
        auto thread = std::make_shared<Thread>();
        thread->setTargetId(userId);
        thread->setTargetType("2");
        thread->setTitle("同事");
        thread->setUnread("0");
        thread->setStatus("0");
        // Saved and then queried back, so the room is opened with the thread as the store returns
        // it, not with the object built here.
        store.saveThreadMsgList({ thread });
        return store.queryMsgListItemByChatId(userId, false);
    }
    // The text view takes the finger: the keyboard comes up.
    void focusInput(QZChatRoom& room)
    {
        ASSERT_TRUE(driver->tap(room.inputTextView()));
        ASSERT_TRUE(room.inputTextView()->isFirstResponder());
    }
    // The caret the emoji keyboard places a moment after its edit.
    void settleCaret()
    {
        // The delay runs on the test clock, so nothing moves the caret until the clock is
        // advanced; settling then lets the due work happen.
        clock.advance(Emotray::kCaretDelay);
        driver->settle();
    }
    std::string textOfLastPublish() const
    {
        const auto uuids = server.uuids();
        if (uuids.empty())
            return {};
        // The message text is JSON inside JSON: the published object has a "content" string, which
        // is parsed once more. Parsing runs with exceptions off, so a broken string gives a
        // discarded value that is no object and the result is empty, not a throw.
        auto content = server.published(uuids.back()).back();
        auto parsed = Json::parse(content.value("content", "{}"), nullptr, false);
        return parsed.is_object() ? parsed.value("text", "") : "";
    }
    // A finger on the hold-to-talk button: down, moved, up.
    platform::Point sayButtonCenter()
    {
        auto say = driver->findId("chatPressToSay");
        // With no button on the screen a default point is returned, and the test fails later,
        // where the recording does not start.
        if (!say)
            return {};
        const auto b = say->bounds();
        return say->convertPointToWindow({ b.x() + b.width() / 2, b.y() + b.height() / 2 });
    }
    void touch(platform::Touch::Phase phase, platform::Point at)
    {
        driver->window()->sendTouch(phase, at);
        driver->settle();
    }
    // Sound for the microphone: one 0.1 s buffer per level, each sample of
    // that size (alternating sign, so the mean absolute value is the level).
    std::shared_ptr<platform::PcmTape> tapeOfLevels(const std::vector<int>& levels)
    {
        std::vector<std::int16_t> samples;
        // 800 samples for 0.1 s means 8000 samples a second. Levels have to fit a 16-bit sample,
        // so at most 32767.
        for (int level : levels)
            for (int i = 0; i < 800; ++i)
                samples.push_back(static_cast<std::int16_t>(i % 2 ? level : -level));
        auto tape = platform::PcmTape::create(std::move(samples));
        platform::Microphone::setSource(tape->source());
        return tape;
    }
    std::shared_ptr<platform::PcmTape> tapeOfSeconds(double seconds)
    {
        // Ten buffers a second, so 1.2 s gives 12. Rounding matters because a product a hair below
        // a whole number would otherwise lose a buffer.
        return tapeOfLevels(std::vector<int>(static_cast<std::size_t>(std::lround(seconds * 10)), 300));
    }
    // Presses the button and waits for the recorder to have heard the tape.
    void pressAndRecord(QZChatRoom& room, const std::shared_ptr<platform::PcmTape>& tape)
    {
        touch(platform::Touch::Phase::Began, sayButtonCenter());
        // The recorder does not start within the touch, so it is awaited first and the room's own
        // state checked after. Waiting for the end of the tape as well makes sure the file holds
        // all of the sound before the finger goes up.
        ASSERT_TRUE(runUntil([&] { return XWMp3RecordingClient::sharedClient().isRecording(); }));
        ASSERT_TRUE(room.isRecording());
        ASSERT_TRUE(runUntil([&] { return tape->isFinished(); }));
    }
    // Lets the recorder stop and its file finish.
    void finishRecording(QZChatRoom& room)
    {
        // Stopping is delayed on the test clock, then the file is finished in real time. The loop
        // settles on each pass so that the room can take in the result.
        clock.advance(QZChatRoom::kRecordStopDelay);
        ASSERT_TRUE(runUntil([&] { driver->settle(); return !room.isRecording(); }, 30));
    }

    // Atomic, so the service may count on a thread of its own while the test reads.
    std::atomic<int> uploads { 0 };
};

TEST_F(QZChatRoomInputTest, TextUpTo4999UnitsIsSentAndLongerOrBlankTextStays)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    // A null refusal means that no particular alert is looked for; the text must still stay
    // unsent.
    struct Case {
        std::string text;
        bool sent;
        const char* refusal;
    };
    // 4999 characters of three UTF-8 bytes each, 14997 bytes in all. A limit counted in bytes
    // would refuse this text.
    const std::string chinese4999 = [] {
        std::string s;
        for (int i = 0; i < 4999; ++i)
            s += "字";
        return s;
    }();
    // The limit lies between 4999 units, which are sent, and 5000, which are not. The emoji is one
    // character but two UTF-16 units, so 4998 + 2 reaches 5000.
    const Case cases[] = {
        { std::string(4999, 'a'), true, nullptr },
        { chinese4999, true, nullptr },                      // counted in UTF-16 units, not bytes
        { std::string(5000, 'a'), false, "发文最大长度5000" },
        { std::string(4998, 'a') + "😀", false, "发文最大长度5000" },  // 5000 units
        { " \n  \n", false, "不能发送空白消息" },
        { "", false, nullptr },
    };
    for (const auto& c : cases) {
        // Two cases in a row expect the same refusal, so an alert left over from the first would
        // make the second pass without showing anything.
        AlertBox::removeBoxes();
        const std::size_t before = server.uuids().size();
        const std::size_t rows = room->allMsg().size();
        room->inputTextView()->setText(c.text);
        ASSERT_TRUE(driver->pressReturn());
        if (c.sent) {
            // Publishing happens after the return key has been handled, so the server's count is
            // awaited before the text is compared.
            ASSERT_TRUE(runUntil([&] { return server.uuids().size() == before + 1; })) << c.text.size();
            EXPECT_EQ(textOfLastPublish(), c.text);
            EXPECT_EQ(room->allMsg().size(), rows + 1);
            EXPECT_EQ(room->inputTextView()->text(), "");
            continue;
        }
        if (c.refusal) {
            EXPECT_TRUE(driver->isShown(c.refusal)) << c.text.size();
        }
        // Nothing sent, nothing listed, and the text is still there to edit;
        // the return key never lands in it.
        EXPECT_EQ(room->allMsg().size(), rows);
        EXPECT_EQ(room->inputTextView()->text(), c.text);
    }
    // Time for a refused text to arrive after all. Two of the six cases are sent, so the server
    // must end with two messages.
    testsupport::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.uuids().size(), 2u);
}

TEST_F(QZChatRoomInputTest, BackspaceTakesAWholeEmoticonAndTheCaretStays)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    const std::string smile = Emotray::faces().front().text;
    ASSERT_TRUE(driver->type("ok" + smile));
    EXPECT_EQ(room->inputTextView()->text(), "ok" + smile);

    // One backspace removes the whole code of the face, not just its last character. The caret is
    // placed later, so it is checked after settleCaret and must stand at 2, right behind "ok".
    room->inputTextView()->deleteBackward();
    settleCaret();
    EXPECT_EQ(room->inputTextView()->text(), "ok");
    EXPECT_EQ(room->inputTextView()->selectedRange(), (platform::TextRange { 2, 0 }));
    room->inputTextView()->deleteBackward();
    settleCaret();
    EXPECT_EQ(room->inputTextView()->text(), "o");

    // An unknown bracketed text goes one character at a time.
    room->inputTextView()->setText("[不是]");
    // The text is four UTF-16 units long, so 4 is its end. The brackets look like an emoticon's
    // code, but only the closing one may go.
    room->inputTextView()->setSelectedRange({ 4, 0 });
    room->inputTextView()->deleteBackward();
    settleCaret();
    EXPECT_EQ(room->inputTextView()->text(), "[不是");
}

TEST_F(QZChatRoomInputTest, ThePanelIs44HighForOneLineAndGrowsTo125AtMost)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    // Lower and upper bounds, not one exact height: two lines must land strictly between the
    // single line's 44 and the limit of 125 without tying the test to font metrics. Twelve lines
    // reach the limit, and the empty text must shrink the panel again.
    struct Case {
        std::string text;
        double low;
        double high;
    };
    const Case cases[] = {
        { "一行", 44, 44 },
        { "一\n二", 45, 124 },
        { "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", 125, 125 },
        { "", 44, 44 },
    };
    for (const auto& c : cases) {
        room->inputTextView()->setText(c.text);
        // Called by hand, so the test does not depend on setText reporting a change made by code.
        room->inputTextDidChange();
        driver->settle();
        const auto panel = room->inputPannel()->frame();
        EXPECT_GE(panel.height(), c.low) << c.text;
        EXPECT_LE(panel.height(), c.high) << c.text;
        // Above the keyboard, with the list ending at its top.
        EXPECT_DOUBLE_EQ(panel.y() + panel.height(), room->view()->bounds().height() - platform::Keyboard::kHeight) << c.text;
        EXPECT_DOUBLE_EQ(room->tableView()->frame().height(), panel.y()) << c.text;
    }
}

TEST_F(QZChatRoomInputTest, BoardsReplaceTheKeyboardAtTheirOwnHeight)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    const double viewHeight = room->view()->bounds().height();
    // Reads the frame anew on each call, as the panel moves with every step.
    auto panelBottom = [&] { return room->inputPannel()->frame().y() + room->inputPannel()->frame().height(); };
    EXPECT_EQ(room->curBoard(), QZChatRoom::kBoardNone);

    struct Step {
        const char* tap;
        int board;
        const char* shownId;  // what is in the keyboard's place
        bool editable;
    };
    // The steps build on each other and cannot be reordered: the second tap on "chatPlus" gives
    // the keyboard only because the plus board is already open.
    const Step steps[] = {
        { "chatEmoji", QZChatRoom::kBoardEmoji, "emotray", true },
        { "chatPlus", QZChatRoom::kBoardPlus, "chatPlusBoard", false },
        { "chatPlus", QZChatRoom::kBoardSystem, nullptr, true },       // the same board again: the keyboard
        { "chatEmoji", QZChatRoom::kBoardEmoji, "emotray", true },
        { "chatShowKeyboard", QZChatRoom::kBoardSystem, nullptr, true },  // the text itself
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(driver->tap(step.tap)) << step.tap;
        EXPECT_EQ(room->curBoard(), step.board) << step.tap;
        EXPECT_TRUE(room->inputTextView()->isFirstResponder()) << step.tap;
        // The text view keeps the focus on every board, since the boards take the keyboard's place
        // as its input view. Only the plus board stops editing.
        EXPECT_EQ(room->inputTextView()->isEditable(), step.editable) << step.tap;
        auto shown = driver->window()->shownInputView();
        const double keyboard = step.shownId ? shown->frame().height() : platform::Keyboard::kHeight;
        if (step.shownId) {
            ASSERT_TRUE(shown) << step.tap;
            EXPECT_EQ(shown->accessibilityIdentifier(), step.shownId);
            // The boards' height follows the screen's width: 375 wide gives 375 * 0.5375 * 1.1 =
            // 221.71875. The system keyboard has a fixed height instead.
            EXPECT_DOUBLE_EQ(keyboard, platform::MainScreen::bounds().size.width * 0.5375 * 1.1);
            EXPECT_TRUE(driver->isVisible(*shown));
        } else {
            EXPECT_FALSE(shown) << step.tap;
        }
        // The panel sits on whatever replaces the keyboard.
        EXPECT_DOUBLE_EQ(panelBottom(), viewHeight - keyboard) << step.tap;
        // The emoji button is lit only while its board is up, so switching to the plus board or
        // the keyboard has to clear it.
        EXPECT_EQ(driver->findId("chatEmoji") && std::static_pointer_cast<platform::Button>(driver->findId("chatEmoji"))->isSelected(),
            step.board == QZChatRoom::kBoardEmoji) << step.tap;
    }

    // A key of the emoji keyboard types its code at the caret.
    ASSERT_TRUE(driver->tap("chatEmoji"));
    ASSERT_TRUE(driver->tap(Emotray::faces()[1].text));
    settleCaret();
    EXPECT_EQ(room->inputTextView()->text(), Emotray::faces()[1].text);
    const char* png = std::getenv("QUORBEL_CHAT_INPUT_PNG");
    // An unset or empty variable falls back to the test's home directory, so screenshots are
    // written on every run; setting it keeps them at a chosen place.
    const std::string base = png && *png ? png : home.path() + "/chat-input";
    ASSERT_TRUE(driver->screenshot(base + "-emoji.png"));
    ASSERT_TRUE(driver->tap("chatPlus"));
    ASSERT_TRUE(driver->screenshot(base + "-plus.png"));
    EXPECT_TRUE(driver->isShown("拍照"));

    // A tap on the list closes everything.
    room->closeAllKeyboard();
    driver->settle();
    EXPECT_FALSE(room->inputTextView()->isFirstResponder());
    EXPECT_FALSE(driver->window()->shownInputView());
    // With no board and no keyboard, the panel's bottom returns to the bottom of the view.
    EXPECT_DOUBLE_EQ(panelBottom(), viewHeight);
}

TEST_F(QZChatRoomInputTest, TheEmojiTraySendsThroughThePanelShownAfterTheViewIsBuiltAgain)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    // The tray is opened once with the first panel on purpose. If it stayed tied to that panel,
    // the later typing and sending would miss the field shown after the rebuild.
    ASSERT_TRUE(driver->tap("chatEmoji"));
    room->closeAllKeyboard();
    driver->settle();

    // Covered by another screen, the room lets its view go (as under memory
    // pressure) and builds it again, panel and all, when it shows again.
    auto navigation = room->navigationController();
    ASSERT_TRUE(navigation);
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    driver->settle();
    // The view may be dropped here because the pushed screen covers the room. Popping that screen
    // shows the room again, which makes it load a new view.
    room->setView(nullptr);
    navigation->popViewController(false);
    driver->settle();
    ASSERT_TRUE(room->isViewLoaded());

    focusInput(*room);
    ASSERT_TRUE(driver->tap("chatEmoji"));
    ASSERT_TRUE(driver->tap(Emotray::faces()[1].text));
    settleCaret();
    EXPECT_EQ(room->inputTextView()->text(), Emotray::faces()[1].text) << "typed into the field shown";
    const std::size_t before = server.uuids().size();
    ASSERT_TRUE(driver->tap("emotraySend"));
    ASSERT_TRUE(runUntil([&] { return server.uuids().size() == before + 1; }));
    EXPECT_EQ(textOfLastPublish(), Emotray::faces()[1].text);
    EXPECT_EQ(room->inputTextView()->text(), "");
}

TEST_F(QZChatRoomInputTest, TextKeptAsideInVoiceModeComesBackAndIsTheDraft)
{
    auto thread = group(kRoomGroup);
    auto room = openRoom(thread);
    focusInput(*room);
    ASSERT_TRUE(driver->type("abc"));
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    EXPECT_TRUE(room->isVoiceMode());
    // The field is emptied in voice mode, yet "abc" is not lost: the room holds it apart, and both
    // the draft and the way back to typing take it from there.
    EXPECT_EQ(room->inputTextView()->text(), "");
    EXPECT_TRUE(driver->isShown("按住说话"));
    EXPECT_FALSE(room->inputTextView()->isFirstResponder());

    // Left now, the text set aside is the draft.
    leave();
    // Queried anew after leaving, so this checks what was saved and not what the earlier thread
    // object holds.
    EXPECT_EQ(store.queryMsgListItemByChatId(kRoomGroup, false)->msgDraft(), "abc");

    room = openRoom(store.queryMsgListItemByChatId(kRoomGroup, false));
    EXPECT_EQ(room->inputTextView()->text(), "abc");
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    ASSERT_TRUE(room->isVoiceMode());
    // The emoji keyboard brings the text back for more typing.
    ASSERT_TRUE(driver->tap("chatEmoji"));
    // Tapping the emoji button in voice mode both leaves that mode and restores the text, which
    // the "abcd" below depends on.
    EXPECT_FALSE(room->isVoiceMode());
    ASSERT_TRUE(driver->tap("chatShowKeyboard"));
    // Puts the caret behind "abc", so the typed letter is appended wherever the caret was after
    // the switch.
    room->inputTextView()->setSelectedRange({ 3, 0 });
    ASSERT_TRUE(driver->type("d"));
    EXPECT_EQ(room->inputTextView()->text(), "abcd");
    leave();
    EXPECT_EQ(store.queryMsgListItemByChatId(kRoomGroup, false)->msgDraft(), "abcd");
}

TEST_F(QZChatRoomInputTest, AtInAOneToOneConversationIsJustText)
{
    auto room = openRoom(oneToOne(kRoomColleague));
    focusInput(*room);
    ASSERT_TRUE(driver->type("@"));
    // In case a list of people to mention opened after this delay, the wait has to pass before the
    // top screen is checked; otherwise the test would pass too early.
    clock.advance(QZChatRoom::kMentionDelay);
    driver->settle();
    EXPECT_EQ(room->inputTextView()->text(), "@");
    EXPECT_EQ(driver->topController(), room);
}

TEST_F(QZChatRoomInputTest, RecordingsAreSentUpTo60SecondsAndRefusedAt1)
{
    // One second is still refused and 1.2 s is sent. The 61 s recording has more sound than
    // allowed and must be listed with a duration of 60.
    struct Case {
        double seconds;
        bool sent;
        double duration;
    };
    const Case cases[] = {
        { 1.0, false, 0 },
        { 1.2, true, 1.2 },
        { 61, true, 60 },
    };
    auto room = openRoom(group(kRoomGroup));
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    for (const auto& c : cases) {
        AlertBox::removeBoxes();
        const std::size_t rows = room->allMsg().size();
        std::set<std::string> listed;
        for (const auto& m : room->allMsg())
            listed.insert(m->statusId());
        // The tape supplies the sound, while the clock advanced below moves the countdown. Both
        // have to cover the same number of seconds for the case to make sense.
        auto tape = tapeOfSeconds(c.seconds);
        pressAndRecord(*room, tape);
        EXPECT_TRUE(driver->isShown("松开结束"));
        EXPECT_TRUE(driver->isVisible(*room->recordIndicatorView()));
        const std::string file = room->currentMp3();
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(chatImageCacheDirectory()));
        // Second by second on the clock; the countdown from 50 s.
        for (int t = 1; t <= static_cast<int>(c.seconds); ++t) {
            clock.advance(1);
            driver->settle();
            // The label shows the seconds left: 60 - 50 = 10, and 0 when the limit is reached.
            if (t == 50) {
                EXPECT_EQ(room->timerLabel()->text(), "10");
            }
            if (t == 60) {
                EXPECT_EQ(room->timerLabel()->text(), "0");
            }
        }
        // The loop advanced whole seconds only, so the rest is added here: 1.2 s leaves 0.2. The
        // 61 s case sends no finger-up at all, because the room must stop by itself at the limit.
        if (c.seconds < 60) {
            clock.advance(c.seconds - static_cast<int>(c.seconds));
            touch(platform::Touch::Phase::Ended, sayButtonCenter());
        }
        // Past 60 s the recording ended by itself.
        EXPECT_TRUE(driver->isShown("按住说话")) << c.seconds;
        finishRecording(*room);
        if (!c.sent) {
            EXPECT_TRUE(driver->isShown("录音时间太短"));
            EXPECT_EQ(room->allMsg().size(), rows);
            continue;
        }
        ASSERT_EQ(room->allMsg().size(), rows + 1) << c.seconds;
        // The new message is found by an id that was not listed before, not by its position, which
        // may change as the list is ordered by time.
        const auto it = std::find_if(room->allMsg().begin(), room->allMsg().end(), [&](const auto& m) { return !listed.count(m->statusId()); });
        ASSERT_NE(it, room->allMsg().end());
        const auto msg = *it;
        EXPECT_TRUE(msg->isAudio());
        EXPECT_NEAR(msg->getDuration(), c.duration, 1e-6) << c.seconds;
        // Uploaded, published and acknowledged through the pipeline before
        // the next case (a minute of sound takes its time to upload on a busy
        // machine).
        ASSERT_TRUE(runUntil([&] { driver->settle(); return msg->syncStatus() == Status::kSyncSent; }, 60)) << c.seconds;
        // Exactly one publish: having been acknowledged, the message must not have gone out a
        // second time.
        EXPECT_EQ(server.publishCount(server.uuids().back()), 1u);
    }
}

TEST_F(QZChatRoomInputTest, ReleasingOutsideDeletesTheRecordingAndSendsNothing)
{
    auto room = openRoom(group(kRoomGroup));
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    const std::size_t rows = room->allMsg().size();
    auto tape = tapeOfSeconds(3);
    pressAndRecord(*room, tape);
    const auto center = sayButtonCenter();
    // 250 above the centre of the button, far enough to count as outside it.
    const platform::Point outside { center.x, center.y - 250 };
    touch(platform::Touch::Phase::Moved, outside);
    EXPECT_EQ(room->curIndicator(), QZChatRoom::kIndicatorCancel);
    EXPECT_TRUE(driver->findId("chatRecordCancelIndicator"));
    // Moving back in must undo the cancel, so the indicator follows the finger's present place and
    // not the fact that it once left. The finger then goes out again, since only the place of
    // release decides.
    touch(platform::Touch::Phase::Moved, center);
    EXPECT_EQ(room->curIndicator(), QZChatRoom::kIndicatorRecording);
    touch(platform::Touch::Phase::Moved, outside);
    clock.advance(3);
    touch(platform::Touch::Phase::Ended, outside);
    // The path is taken before the recording is wound up, so that the file can be looked for
    // afterwards.
    const std::string file = XWMp3RecordingClient::sharedClient().recordingMp3File();
    finishRecording(*room);
    EXPECT_EQ(room->curIndicator(), QZChatRoom::kIndicatorNone);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(room->allMsg().size(), rows);
    // Three seconds is long enough to send, and a cancelled recording must not be explained as a
    // short one either.
    EXPECT_FALSE(driver->isShown("录音时间太短"));
}

TEST_F(QZChatRoomInputTest, ThreeLevelsMakeOneVolumeStep)
{
    struct Case {
        double average;
        int step;
    };
    // The values sit on both sides of the outer borders: 99 gives 0 and 100 gives 1, 999 gives 3
    // and 1000 gives 4. Above that the step stays at 4, however loud the sound.
    for (const Case& c : { Case { 0, 0 }, Case { 99, 0 }, Case { 100, 1 }, Case { 280, 2 }, Case { 999, 3 }, Case { 1000, 4 }, Case { 30000, 4 } })
        EXPECT_EQ(QZChatRoom::volumeStep(c.average), c.step) << c.average;

    auto room = openRoom(group(kRoomGroup));
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    // 90, 150 and 600 average 280: the second picture.
    auto tape = tapeOfLevels({ 90, 150, 600 });
    pressAndRecord(*room, tape);
    // The volume picture may not exist or may still be hidden when the tape ends, so both are
    // awaited. The average (90 + 150 + 600) / 3 = 280 is step 2, hence picture 2.
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->volumeView() && !room->volumeView()->isHidden(); }));
    EXPECT_EQ(room->volumeView()->accessibilityLabel(), "icon_voice_ing_2.png");
    const char* png = std::getenv("QUORBEL_CHAT_INPUT_PNG");
    const std::string base = png && *png ? png : home.path() + "/chat-input";
    ASSERT_TRUE(driver->screenshot(base + "-recording.png"));
    touch(platform::Touch::Phase::Ended, sayButtonCenter());
    finishRecording(*room);
}

TEST_F(QZChatRoomInputTest, RefusedMicrophoneAsksForTheSettingAndRecordsNothing)
{
    // Set before the button is pressed, because the press is what leads to the question.
    platform::Microphone::setUserAnswer(false);
    auto room = openRoom(group(kRoomGroup));
    ASSERT_TRUE(driver->tap("chatSwitchMode"));
    touch(platform::Touch::Phase::Began, sayButtonCenter());
    ASSERT_TRUE(runUntil([&] { driver->settle(); return driver->visibleAlert() != nullptr; }));
    EXPECT_TRUE(driver->isShown("无法录音"));
    EXPECT_TRUE(driver->isShown("请在iPhone的“设置-隐私-麦克风”选项中，允许Quorbel访问你的麦克风。"));
    EXPECT_FALSE(room->isRecording());
    EXPECT_FALSE(XWMp3RecordingClient::sharedClient().isRecording());
    ASSERT_TRUE(driver->answerAlert("好"));
    // The finger goes up only after the alert is answered. With no recording running, this late
    // release must leave no indicator behind.
    touch(platform::Touch::Phase::Ended, sayButtonCenter());
    EXPECT_EQ(room->curIndicator(), QZChatRoom::kIndicatorNone);
}

// The row counts the list took at each refresh.
class ChatRowCounter : public platform::TableViewDataSource {
public:
    explicit ChatRowCounter(std::shared_ptr<QZChatRoom> room) : room_(std::move(room)) { }
    int numberOfRows(platform::TableView& table, int section) override
    {
        const int rows = room_->numberOfRows(table, section);
        counts.push_back(rows);
        return rows;
    }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        return room_->cellForRow(table, path);
    }
    std::vector<int> counts;

private:
    std::shared_ptr<QZChatRoom> room_;
};

TEST_F(QZChatRoomInputTest, ThreePicturesPickedUploadTheFirstAndRefreshTheListOnce)
{
    auto& library = platform::PhotoLibrary::shared();
    library.reset();
    auto roll = library.addCollection(platform::AssetCollectionType::SmartAlbum, platform::kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
    std::vector<std::shared_ptr<platform::PhotoAsset>> photos;
    // The widths 600, 700 and 800 differ so that each picture can be recognised in the list later.
    for (int i = 0; i < 3; ++i)
        photos.push_back(library.addAsset(platform::PhotoLibrary::photoSeed(600 + 100 * i, 400, platform::Color::rgb(40 * i, 120, 200), 1000.0 + i), { roll }));
    library.addAsset(platform::PhotoLibrary::videoSeed(12, platform::kAssetMediaSubtypeVideoHighFrameRate, 2000.0), { roll });

    // Acknowledgements are held back, so the first picture stays unconfirmed and the others have
    // to keep waiting for as long as the test looks.
    server.setAckMode(testsupport::ChatServer::AckMode::Hold);
    seed(kRoomGroup, 3);
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    ASSERT_TRUE(driver->tap("chatPlus"));
    ASSERT_TRUE(driver->tap("chatPhoto"));
    auto picker = std::dynamic_pointer_cast<PVImagePickerController>(room->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->fromChat(), "1");
    // The most pictures that can be picked at once; the net disk picker below is asked for the
    // same number.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 8u);

    auto counter = std::make_shared<ChatRowCounter>(room);
    // Installed once the picker is up, so the log leaves out the refreshes made while the room was
    // opening.
    room->tableView()->setDataSource(counter);
    // Picked in the order 3, 1, 2; the data come from another thread.
    for (int i : { 2, 0, 1 })
        picker->addSelectedAsset(photos[std::size_t(i)]);
    picker->finishPicking();
    // The library is read elsewhere: the main thread goes on at once.
    EXPECT_EQ(room->allMsg().size(), 3u);
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == 6; }));
    EXPECT_FALSE(room->presentedViewController());
    // The list never showed a batch in part: 3 rows (the room coming back
    // from the picker), then all 6.
    for (int rows : counter->counts)
        EXPECT_TRUE(rows == 3 || rows == 6) << rows;
    ASSERT_FALSE(counter->counts.empty());
    EXPECT_EQ(counter->counts.back(), 6);
    // One refresh for the whole batch: a second count of 6 would mean the table was reloaded again
    // for the same pictures.
    EXPECT_EQ(std::count(counter->counts.begin(), counter->counts.end(), 6), 1);
    // In the order picked: the widths say which picture each is.
    const std::int64_t widths[] = { 800, 600, 700 };
    for (int i = 0; i < 3; ++i) {
        // The three seeded messages take places 0 to 2, so the new ones start at 3. The picking
        // order 2, 0, 1 gives the widths 800, 600, 700.
        const auto& msg = room->allMsg()[std::size_t(3 + i)];
        EXPECT_TRUE(msg->isImage()) << i;
        EXPECT_EQ(msg->getWidth(), widths[i]) << i;
    }
    // Only the first goes out; the others wait for its acknowledgement.
    const std::string first = room->allMsg()[3]->statusId();
    ASSERT_TRUE(runUntil([&] { return server.publishCount(first) == 1; }));
    // The first publish has been seen; this wait gives a wrongly started second upload the time to
    // appear before the counts are checked.
    testsupport::runUntil([] { return false; }, 0.3);
    EXPECT_EQ(uploads.load(), 1);
    EXPECT_EQ(server.uuids().size(), 1u);
    // Makes the room the table's data source again, so the table no longer asks through the
    // counter, which is local to this test.
    room->tableView()->setDataSource(room);
}

} // namespace

namespace {

TEST_F(QZChatRoomInputTest, PlusBoardTakesPicturesAndSendsFilesAndCallsThroughTheirHooks)
{
    auto room = openRoom(group(kRoomGroup));
    focusInput(*room);
    // Taps only when the board is not open, because a second tap on the same button would switch
    // to the keyboard.
    auto openPlus = [&] {
        if (room->curBoard() != QZChatRoom::kBoardPlus) {
            ASSERT_TRUE(driver->tap("chatPlus"));
        }
        ASSERT_EQ(room->curBoard(), QZChatRoom::kBoardPlus);
    };

    // No camera on the device.
    platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, false);
    openPlus();
    ASSERT_TRUE(driver->tap("chatCamera"));
    EXPECT_TRUE(driver->isShown("无摄像头"));
    // Whether there is a camera is a static setting, so it is put back for the picture below and
    // for later tests.
    platform::ImagePickerController::setSourceTypeAvailable(platform::ImagePickerSourceType::Camera, true);

    // A picture taken: scaled for upload, sent at once, kept in the album.
    platform::ImagePickerController::setCameraScene(platform::Image::solid({ 1600, 1200 }, platform::Color::rgb(200, 90, 60)));
    const std::size_t rows = room->allMsg().size();
    openPlus();
    ASSERT_TRUE(driver->tap("chatCamera"));
    auto camera = std::dynamic_pointer_cast<platform::ImagePickerController>(room->navigationController()->presentedViewController());
    ASSERT_TRUE(camera);
    camera->takePicture();
    ASSERT_TRUE(runUntil([&] { driver->settle(); return room->allMsg().size() == rows + 1; }));
    EXPECT_FALSE(room->navigationController()->presentedViewController());
    // 1600 by 1200 is scaled by 1500 / 1600 = 0.9375, so the height becomes 1200 * 0.9375 = 1125
    // and the proportions are kept.
    EXPECT_EQ(room->allMsg().back()->getWidth(), 1500);
    EXPECT_EQ(room->allMsg().back()->getHeight(), 1125);
    ASSERT_TRUE(runUntil([&] { return uploads.load() == 1; }));
    platform::ImagePickerController::setCameraScene(nullptr);

    // Files come from the net disk's picker, reached by name.
    openPlus();
    ASSERT_TRUE(driver->tap("chatDocument"));
    EXPECT_EQ(driver->topController(), room) << "no net disk yet: nothing opens";
    NetDiskFilePickerRequest asked;
    auto stand = std::make_shared<platform::ViewController>();
    // The factory captures locals of this test by reference, so it has to be unregistered before
    // the test returns. It keeps a copy of the request, which lets the test play the picker and
    // call done later.
    ScreenFactoryRegistry::registerFactory<NetDiskFilePickerRequest>(QZChatRoom::kNetDiskFilePicker,
        [&](const NetDiskFilePickerRequest& request) -> std::shared_ptr<platform::ViewController> {
            asked = request;
            return stand;
        });
    openPlus();
    ASSERT_TRUE(driver->tap("chatDocument"));
    EXPECT_EQ(driver->topController(), stand);
    EXPECT_EQ(asked.maximum, 8u);
    EXPECT_EQ(asked.doneBtnText, "发送");
    auto file = OAFileCenterFile::instanceFromDict({ { "id", "nd-1" }, { "name", "方案.docx" }, { "length", "2048" } });
    auto record = std::make_shared<OAFileCenterRecord>(Json { { "fileMetaDataDTO", { { "id", "nd-2" }, { "name", "预算.xlsx" }, { "length", "4096" } } } });
    ASSERT_TRUE(file && record->file());
    const std::size_t before = room->allMsg().size();
    // The picker may hand back records and plain files mixed. Each must become its own message,
    // and the call must also close the picker's screen.
    asked.done({ record, file });
    driver->settle();
    EXPECT_EQ(driver->topController(), room);
    ASSERT_EQ(room->allMsg().size(), before + 2);
    // The record's file and the file itself (listed by time: an
    // acknowledgement may reorder them).
    std::multiset<std::string> sentFiles;
    for (const auto& m : room->allMsg())
        if (m->contentType() == "4")
            sentFiles.insert(m->content().find("预算.xlsx") != std::string::npos ? "预算.xlsx" : "方案.docx");
    // A multiset keeps duplicates, so a file sent twice would be noticed. The order is left out of
    // the comparison, and the filter on type "4" skips the camera picture.
    EXPECT_EQ(sentFiles, (std::multiset<std::string> { "预算.xlsx", "方案.docx" }));
    ScreenFactoryRegistry::unregisterFactory(QZChatRoom::kNetDiskFilePicker);

    // Calls, once they land, start from the room.
    QZChatRoom* called = nullptr;
    // The hook is static and captures a local by reference, so it is cleared once the tap has been
    // checked.
    QZChatRoom::launchVchatInRoom = [&](QZChatRoom& r) { called = &r; };
    openPlus();
    ASSERT_TRUE(driver->tap("chatVchat"));
    EXPECT_EQ(called, room.get());
    QZChatRoom::launchVchatInRoom = nullptr;
}

} // namespace
