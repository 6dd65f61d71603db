/*
 * Checks how a chat row measures itself and lays out its parts, for pictures, voice, text,
 * headings, the resend button and links. Messages are built in memory and put into a cell made
 * from one of the row layouts, and the frames that result are compared with the class's own
 * measures or with numbers worked out here. A message is an own one when its source id is the
 * current user's, 1001, which moves its bubble to the right. Heights are kept per message id, so
 * the cache is emptied before each test. Tests that tap, or look at pixels, put the row into a
 * real window first.
 */
#include "chat/ChatCell.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/screen/ScreenShellHook.h"
#include "SDK/customViews/LinearScrollView.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "chat/ChatAudioView.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

namespace {

// The id is made of the time and the content type, so two messages with the same time and type
// share one id, such as "m-1772442000000-0", and with it a kept height. Messages whose heights are
// compared need different times. The sender is 2002, somebody else, until a test sets 1001.
std::shared_ptr<Status> chatCellMessage(const std::string& contentType, const Json& content, const std::string& createdAt = "1772442000000")
{
    auto msg = std::make_shared<Status>();
    msg->setStatusId("m-" + createdAt + "-" + contentType);
    msg->setContentType(contentType);
    msg->setContent(content.dump());
    msg->setCreated_at(createdAt);
    msg->setSourceId("2002");
    msg->setTargetId("3003");
    msg->setTargetType("2");
    msg->setSyncStatus(Status::kSyncSent);
    return msg;
}

// The time, and so the id, takes in both sides: 2000 by 1000 adds 20001000 to the base. Two sizes
// cannot meet while the height stays below 10000. Width and height go into the content as text.
std::shared_ptr<Status> chatCellPicture(int w, int h)
{
    // Each size its own message: heights are kept per message id.
    return chatCellMessage("1", { { "width", std::to_string(w) }, { "height", std::to_string(h) }, { "id", "" }, { "type", "1" } },
        std::to_string(1772442000000 + w * 10000 + h));
}

class ChatCellTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The layouts have to be registered before row() can make a cell from one by its name.
        ChatCell::registerInterfaces();
        ChatCell::clearHeightCache();
        QZUser::currentUser().setUserId("1001");
    }
    // The current user is shared by the whole program, so the id set for the test is taken away
    // again.
    void TearDown() override { QZUser::currentUser().setUserId(std::nullopt); }

    // A row of the layout configured as the lists do.
    std::shared_ptr<ChatCell> row(const char* nib, const std::shared_ptr<Status>& msg, _MsgHeadingInfo info = {})
    {
        // The message has to be in the cell before it is configured, as the layout is worked out
        // from it. A test that changes the message afterwards makes a new row.
        auto cell = platform::InterfaceRegistry::instantiateAs<ChatCell>(nib);
        EXPECT_TRUE(cell);
        cell->setMsg(msg);
        cell->configureCell(nullptr, info, std::make_shared<Thread>());
        return cell;
    }

    testsupport::VirtualClock clock;
    const double screenWidth = platform::MainScreen::bounds().size.width;
};

TEST_F(ChatCellTest, PictureBoxesFollowTheShapeOfThePicture)
{
    struct Case {
        int w, h;
        double boxW, boxH;
    };
    // The pairs sit on the edges of the rules: exactly twice as wide still gets a height of 110,
    // and one pixel more drops it to 60. 660 and 560 by 1000 have boxes of their own, while 600 by
    // 1000, between them, gets the general portrait box.
    const Case cases[] = {
        { 500, 500, 130, 130 },   // square
        { 0, 0, 130, 130 },       // size unknown
        { 2000, 1000, 130, 110 }, // landscape up to twice as wide
        { 2001, 1000, 130, 60 },  // wider than twice
        { 660, 1000, 80, 135 },   // 0.66
        { 560, 1000, 80, 158 },   // 0.56
        { 400, 1000, 60, 130 },   // taller than twice
        { 600, 1000, 110, 130 },  // other portrait
    };
    for (const auto& c : cases) {
        auto msg = chatCellPicture(c.w, c.h);
        const auto box = ChatCell::calcImageCellSize(*msg);
        EXPECT_EQ(box.width, c.boxW) << c.w << "x" << c.h;
        EXPECT_EQ(box.height, c.boxH) << c.w << "x" << c.h;
        // The row's height is the box's plus the row's margins.
        EXPECT_EQ(ChatCell::heightFor(*msg, {}, true), std::floor(c.boxH - 10 + 24)) << c.w << "x" << c.h;
    }
    // Not a picture at all.
    EXPECT_EQ(ChatCell::calcImageCellSize(*chatCellMessage("0", { { "text", "x" } })).width, 130);
}

TEST_F(ChatCellTest, VoiceBodiesGrowWithTheRootOfTheSeconds)
{
    struct Case {
        double duration;
        int shown;
        double othersBody;
    };
    // Others' bodies are 55 points plus √((s − 1) / 60) × 115; own ones 20 less.
    const double widest = 55 + std::sqrt(59 / 60.0) * 115;
    // The width follows the shown seconds, not the raw duration. 0.4 is raised to 1 and gives 55;
    // 1.5 is rounded to 2 and gives 55 + √(1/60) × 115, about 69.8; 59.6 and 300 both count as 60
    // and give about 169.
    const Case cases[] = {
        { 0.4, 1, 55 },
        { 1.0, 1, 55 },
        { 1.5, 2, 55 + std::sqrt(1 / 60.0) * 115 },
        { 30.2, 30, 55 + std::sqrt(29 / 60.0) * 115 },
        { 59.6, 60, widest },
        { 300, 60, widest },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatAudioView::shownSeconds(c.duration), c.shown) << c.duration;
        EXPECT_DOUBLE_EQ(ChatAudioView::bodyWidth(c.duration, false), c.othersBody) << c.duration;
        // The 20 points come off at every length, so the shortest own body is 35 wide.
        EXPECT_DOUBLE_EQ(ChatAudioView::bodyWidth(c.duration, true), c.othersBody - 20) << c.duration;

        // The bubble of a row wraps the body: 11 wider; an own one ends 57
        // points from the right edge.
        char duration[32];
        // The content carries the duration as text, so 1.5 goes in as "1.500000".
        std::snprintf(duration, sizeof duration, "%f", c.duration);
        auto msg = chatCellMessage("2", { { "duration", duration }, { "id", "v1" }, { "type", "2" } });
        auto other = row(ChatCell::kNibOther, msg);
        EXPECT_DOUBLE_EQ(other->chatBubble->frame().size.width, c.othersBody + 11) << c.duration;
        EXPECT_EQ(other->audioView->durationLabel->text(), std::to_string(c.shown) + "\"");
        // An own body takes in the speaker beyond its right edge.
        msg->setSourceId("1001");
        // The same message, now sent by the current user, in a new row of the own layout.
        auto own = row(ChatCell::kNibMe, msg);
        const double ownMain = c.othersBody - 20 + ChatAudioView::kOwnSpeakerRoom;
        // The main rectangle is the own body plus the room for the speaker, and the bubble's 11
        // points are added to that sum, not to the body alone.
        EXPECT_DOUBLE_EQ(own->audioView->getMainRect().size.width, ownMain) << c.duration;
        EXPECT_DOUBLE_EQ(own->chatBubble->frame().size.width, ownMain + 11) << c.duration;
        // With a width of ownMain + 11 this puts the frame's right edge at screenWidth - 58,
        // whatever the duration: a longer body moves only the left edge.
        EXPECT_DOUBLE_EQ(own->chatBubble->frame().origin.x, screenWidth - 57 - ownMain - 12) << c.duration;
    }
}

// What a user sees of a voice bubble, on both sides and at every length:
// the speaker and the seconds inside the bubble, clear of each other, and
// the bubble drawn whole, its middle one colour from edge to edge.
TEST_F(ChatCellTest, VoiceBubblesHoldTheSpeakerAndTheSecondsApart)
{
    // Finding views, judging whether they can be seen and taking a screenshot need the row in a
    // window on display, not a cell on its own.
    auto window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    auto holder = std::make_shared<platform::ViewController>();
    window->setRootViewController(platform::NavigationController::create(holder));
    window->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(window);
    const std::string shot = home.path() + "/voice.png";

    for (bool own : { false, true }) {
        for (double seconds : { 0.4, 1.0, 2.0, 8.0, 30.0, 60.0 }) {
            const std::string at = std::string(own ? "own " : "others' ") + std::to_string(seconds) + " s";
            char duration[32];
            std::snprintf(duration, sizeof duration, "%f", seconds);
            auto msg = chatCellMessage("2", { { "duration", duration }, { "id", "v1" }, { "type", "2" } });
            msg->setSourceId(own ? "1001" : "2002");
            msg->setPlayed(1);
            auto cell = row(own ? ChatCell::kNibMe : ChatCell::kNibOther, msg);
            // Moved down so that the navigation bar does not cover the row.
            cell->setFrame({ 0, 100, cell->frame().size.width, cell->frame().size.height });
            holder->view()->addSubview(cell);
            driver.settle();

            const std::string shown = std::to_string(ChatAudioView::shownSeconds(seconds)) + "\"";
            // Searching by text is clear only while a single row is on display, which is why each
            // pass takes its cell away at the end.
            auto label = driver.findText(shown);
            ASSERT_TRUE(label) << at;
            ASSERT_TRUE(driver.isVisible(*label)) << at;
            auto speaker = cell->audioView->speakIcon;
            ASSERT_TRUE(speaker && driver.isVisible(*speaker)) << at;
            // Brings the label and the speaker into the content view's coordinates, the ones in
            // which the bubble's frame is given. They sit deeper in the row, so their own frames
            // could not be compared with it.
            const auto in = [&](const platform::View& v) { return v.convertRect(v.bounds(), cell->contentView().get()); };
            const auto bubble = cell->chatBubble->frame();
            const auto secondsRect = in(*label), speakerRect = in(*speaker);
            // Both parts keep 4 points off the bubble's left and right edges; upwards and
            // downwards they only have to stay inside.
            for (const auto& part : { secondsRect, speakerRect }) {
                EXPECT_GE(part.origin.x, bubble.origin.x + 4) << at;
                EXPECT_LE(part.maxX(), bubble.maxX() - 4) << at;
                EXPECT_GE(part.origin.y, bubble.origin.y) << at;
                EXPECT_LE(part.maxY(), bubble.maxY()) << at;
            }
            // The seconds' text fits its label, and the label keeps off the speaker.
            EXPECT_GE(secondsRect.size.width + 0.5, label->sizeThatFits({ 1e9, 1e9 }).width) << at;
            // Either order will do, so one check serves own and others' rows without knowing on
            // which side the speaker sits.
            const bool apart = secondsRect.maxX() <= speakerRect.origin.x || speakerRect.maxX() <= secondsRect.origin.x;
            EXPECT_TRUE(apart) << at << ": seconds " << secondsRect.origin.x << ".." << secondsRect.maxX() << ", speaker "
                               << speakerRect.origin.x << ".." << speakerRect.maxX();

            // A line through the bubble's middle, under the speaker and the
            // seconds' row, is the bubble's colour all along: no seam, no
            // empty half.
            ASSERT_TRUE(driver.screenshot(shot)) << at;
            auto picture = platform::Image::fromFile(shot);
            ASSERT_TRUE(picture) << at;
            // Without a target view the conversion goes to the window, which is what the
            // screenshot shows.
            const auto inWindow = cell->chatBubble->convertRect(cell->chatBubble->bounds(), nullptr);
            // Pixels per point: in a picture twice as wide as the window, point 50 is pixel 100.
            const double scale = picture->pixelWidth() / window->bounds().size.width;
            // Five points above the bubble's lower edge.
            const int y = static_cast<int>((inWindow.maxY() - 5) * scale);
            const auto colourAt = [&](double x) { return picture->colorAt(static_cast<int>(x * scale), y); };
            const auto first = colourAt(inWindow.origin.x + 20);
            // Leaves out 20 points at each end, where the bubble's shape does not fill the line.
            // Others' shortest bubble is 55 + 11 = 66 wide, which still leaves 26 points to
            // compare.
            for (double x = inWindow.origin.x + 20; x <= inWindow.maxX() - 20; x += 1) {
                const auto p = colourAt(x);
                // Each colour part may differ a little from the first sample, so slight blending
                // does not count as a seam.
                const bool same = std::fabs(p.r - first.r) < 0.03 && std::fabs(p.g - first.g) < 0.03
                    && std::fabs(p.b - first.b) < 0.03;
                if (!same) {
                    ADD_FAILURE() << at << ": the bubble changes colour at x " << x;
                    // The first change is enough; going on would report the same seam once for
                    // every point after it.
                    break;
                }
            }
            // Without this the next row would lie over this one, and its seconds could be found
            // twice.
            cell->removeFromSuperview();
        }
    }
}

TEST_F(ChatCellTest, TextBubblesAreTheTextWidthPlus28AtLeast47AndFullWidthFromTwoLines)
{
    const double maxWidth = screenWidth - ChatCell::kTextSideSpace;
    struct Case {
        std::string text;
        // Narrow is the least width, Short follows the text, and Full is any text that needs more
        // than one line.
        enum { Narrow, Short, Full } kind;
    };
    const Case cases[] = {
        { "好", Case::Narrow },
        { "", Case::Narrow },
        { "今天下午三点开会", Case::Short },
        { std::string(60, 'w') + " 这是一段很长的消息，它一定会折成两行或者更多行来显示", Case::Full },
    };
    for (const auto& c : cases) {
        auto msg = chatCellMessage("0", { { "text", c.text }, { "type", "0" } });
        auto cell = row(ChatCell::kNibOther, msg);
        const double textWidth = cell->mainTextLabel->frame().size.width;
        // An other's frame is two points wider than the bubble the rule speaks of, so the least
        // bubble of 47 has a frame of 49.
        const double bubble = cell->chatBubble->frame().size.width - 2;
        switch (c.kind) {
        case Case::Narrow:
            EXPECT_EQ(bubble, 47) << c.text;
            break;
        case Case::Short:
            // Makes sure that the text really stayed on one line short of the limit; otherwise the
            // sum below would not tell this case from the full one.
            EXPECT_LT(textWidth, maxWidth) << c.text;
            EXPECT_DOUBLE_EQ(bubble, textWidth + 28) << c.text;
            break;
        case Case::Full:
            // Once the text folds, the label takes the whole width allowed, however short its
            // lines turn out.
            EXPECT_DOUBLE_EQ(textWidth, maxWidth) << c.text;
            EXPECT_DOUBLE_EQ(bubble, maxWidth + 28) << c.text;
            break;
        }
        // An empty text still shows a bubble with one blank.
        if (c.text.empty()) {
            EXPECT_FALSE(cell->mainTextLabel->isHidden());
        }
        // Own rows end 57 points from the right edge.
        msg->setSourceId("1001");
        // An own frame is compared without the two extra points: its width is the bubble's itself,
        // and the two points appear at its right edge instead.
        auto own = row(ChatCell::kNibMe, msg);
        EXPECT_DOUBLE_EQ(own->chatBubble->frame().maxX(), screenWidth - 57 - 2) << c.text;
        EXPECT_DOUBLE_EQ(own->chatBubble->frame().size.width, bubble) << c.text;
    }
}

TEST_F(ChatCellTest, TimeHeadingsFrom180SecondsOnInWholeSeconds)
{
    struct Case {
        const char* previous;
        const char* current;
        bool heading;
    };
    // The limit itself counts: 179 seconds show no heading and 180 do. The last two pairs swap the
    // times, so it is the size of the gap that decides, not its sign.
    const Case cases[] = {
        { "1772442000000", "1772442179000", false },
        { "1772442000000", "1772442180000", true },
        // Each time is cut to whole seconds first: 179.999 s apart is 179,
        // 179.001 s apart across a second's edge is 180.
        { "1772442000000", "1772442179999", false },
        { "1772442000999", "1772442180000", true },
        // Either order.
        { "1772442180000", "1772442000000", true },
        { "1772442179000", "1772442000000", false },
    };
    for (const auto& c : cases) {
        // The previous message is handed over as a plain pointer, so it has to be held here until
        // the check is done.
        auto previous = chatCellMessage("0", { { "text", "a" } }, c.previous);
        auto current = chatCellMessage("0", { { "text", "b" } }, c.current);
        EXPECT_EQ(ChatCell::hasDateLabel(*current, previous.get()), c.heading) << c.previous << " → " << c.current;
    }
    // With no message before it there is no gap to measure, and the date is shown.
    EXPECT_TRUE(ChatCell::hasDateLabel(*chatCellMessage("0", { { "text", "a" } }), nullptr));
}

TEST_F(ChatCellTest, HeadingsAddTheirHeightsAndTheRowLaysThemOutAboveTheBubble)
{
    auto msg = chatCellMessage("0", { { "text", "你好" } });
    // Measured before a heading is switched on, as the base for the sums below.
    const double plain = ChatCell::heightFor(*msg, {}, true);
    msg->setIsShowDateLabel(true);
    // The same message is measured again under the same id, so a height kept from before the date
    // was switched on must not come back.
    EXPECT_EQ(ChatCell::heightFor(*msg, {}, true), plain + 26);
    // The date adds 26 and the two flags set here add 44 and 22, so the row grows by 92 in all.
    EXPECT_EQ(ChatCell::heightFor(*msg, { true, false, true }, true), plain + 26 + 44 + 22);

    auto cell = row(ChatCell::kNibGroup, msg, { true, false, true });
    EXPECT_EQ(cell->frame().size.height, plain + 26 + 44 + 22);
    // Only 70 of the 92 points lie in the heading's own view. The other 22 come below it and still
    // above the bubble, which therefore starts at 92 or lower.
    EXPECT_EQ(cell->headingParent->frame().size.height, 26 + 44);
    EXPECT_FALSE(cell->dateTextLabel->text().empty());
    EXPECT_GE(cell->chatBubble->frame().origin.y, 26 + 44 + 22);
    // The row's own layout and the class's measure agree: the bubble ends a
    // few points above the row's bottom.
    EXPECT_NEAR(cell->frame().size.height - cell->chatBubble->frame().maxY(), 9, 1.0);
}

TEST_F(ChatCellTest, AFailedOwnRowOffersTheResendAndShowsTheSpinnerBeforeTheListActs)
{
    auto window = std::make_shared<platform::Window>(platform::MainScreen::bounds());
    auto holder = std::make_shared<platform::ViewController>();
    window->setRootViewController(platform::NavigationController::create(holder));
    window->makeKeyAndVisible();
    // The hook is shared and its block keeps the window alive, so it is cleared at the end of the
    // test.
    ScreenShellHook::shared().appWindow = [window] { return window; };
    platform::testing::ScreenDriver driver(window);

    auto msg = chatCellMessage("0", { { "text", "没发出去" } });
    msg->setSourceId("1001");
    // Own and failed have to be set before the row is made, since configuring it decides whether
    // the resend is shown.
    msg->setSyncStatus(Status::kSyncFailed);
    auto cell = row(ChatCell::kNibMe, msg);
    // Below the navigation bar.
    cell->setFrame({ 0, 100, cell->frame().size.width, cell->frame().size.height });
    holder->view()->addSubview(cell);
    driver.settle();

    // Left of the bubble, its top 30 points above the bubble's bottom.
    EXPECT_FALSE(cell->statusView->isHidden());
    EXPECT_EQ(cell->statusView->frame().origin.x, cell->chatBubble->frame().origin.x - 30);
    EXPECT_EQ(cell->statusView->frame().origin.y, cell->chatBubble->frame().maxY() - 30);

    int resends = 0;
    bool spinnerFirst = false;
    // The spinner is looked for inside the block, as only there can the order be seen; after the
    // tap both have already happened.
    cell->onClickStatusBlock = [&] {
        ++resends;
        spinnerFirst = driver.findId("chatSending") != nullptr;
    };
    ASSERT_TRUE(driver.tap("chatResend"));
    ASSERT_TRUE(driver.visibleAlert());
    // Cancelling must not reach the block and has to leave the button in place, as the next tap
    // needs it.
    ASSERT_TRUE(driver.answerAlert("取消"));
    EXPECT_EQ(resends, 0);
    EXPECT_TRUE(driver.findId("chatResend"));

    ASSERT_TRUE(driver.tap("chatResend"));
    ASSERT_TRUE(driver.answerAlert("重发"));
    EXPECT_EQ(resends, 1);
    EXPECT_TRUE(spinnerFirst);
    EXPECT_FALSE(driver.findId("chatResend"));
    // The row leaves the message as it was; the list does the sending.
    EXPECT_EQ(msg->syncStatus(), Status::kSyncFailed);
    ScreenShellHook::shared().appWindow = nullptr;
}

TEST_F(ChatCellTest, ThreePhrasesAreLinksOnlyInTheAssistantsConversation)
{
    auto msg = chatCellMessage("0", { { "text", "请点击此处进行审核，或邀请你的同事，开始使用Quorbel" } });
    auto assistant = std::make_shared<Thread>();
    assistant->setTargetType("7");
    // Made by hand and not through row(), which configures with a thread that has no target type,
    // and here the type decides.
    auto cell = platform::InterfaceRegistry::instantiateAs<ChatCell>(ChatCell::kNibOther);
    cell->setMsg(msg);
    cell->configureCell(nullptr, {}, assistant);
    EXPECT_TRUE(cell->bGotoInviteForSecerity());
    EXPECT_EQ(cell->mainTextLabel->aryCustomLinks().size(), 3u);

    auto other = std::make_shared<Thread>();
    other->setTargetType("1");
    // The same cell is configured again, as happens when a list reuses its rows, so the three
    // links from before have to be removed, not merely left unadded.
    cell->configureCell(nullptr, {}, other);
    EXPECT_FALSE(cell->bGotoInviteForSecerity());
    EXPECT_TRUE(cell->mainTextLabel->aryCustomLinks().empty());
}

} // namespace
