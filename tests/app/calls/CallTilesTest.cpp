/*
 * Checks the small pieces a call screen is put together from: the tile grid, the look of a tile,
 * the pool of video views, the entrance that sticks to a window border and the status text. The
 * grid tests need no running call: Participants feeds a layout and a collection view, and gridOf
 * hands back the frames the layout worked out. The other tests build on the call fixture, because
 * the pool treats the signed-in user differently from remote ones and the status text runs on the
 * virtual clock. On that clock a timed step comes due when the test advances past it.
 */
#include "CallScreensFixture.h"
#include "calls/QRBVchatCanvasCell.h"
#include "calls/QRBVchatCanvasPool.h"
#include "calls/QRBVchatCanvasView.h"
#include "calls/QRBVchatSessionStatusLabelController.h"
#include "calls/QRBVchatShortcutEntrance.h"
#include "platform/ui/ValueControls.h"

namespace {

using callstest::CallScreensFixture;
using callstest::CallsTest;

// A layout data source of n participants, the first one this user.
class Participants : public QRBVchatSessionCollectionViewLayoutDataSource, public platform::CollectionViewDataSource {
public:
    // Ids count up from 1001; even items ring and odd ones chat, so a grid of two or more mixes
    // both states. For n = 3 that gives 1001 ringing, 1002 chatting and 1003 ringing.
    explicit Participants(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto info = QRBVchatSessionUserInfo::create(std::to_string(1001 + i));
            info->setState(i % 2 ? VchatUserStateChatting : VchatUserStateRinging);
            infos.push_back(info);
        }
    }
    QRBVchatSettings currentSettings() const override { return {}; }
    QRBVchatSessionUserInfo::Ptr currentUserInfo() const override { return infos.empty() ? nullptr : infos[0]; }
    QRBVchatSessionUserInfo::Ptr userInfoForCellAtIndexPath(const platform::IndexPath& p) const override
    {
        // An index at or past the end yields null instead of reading beyond the vector, so with n
        // = 0 even item 0 has no participant.
        return p.item() < static_cast<int>(infos.size()) ? infos[static_cast<std::size_t>(p.item())] : nullptr;
    }
    int numberOfItems(platform::CollectionView&, int) override { return static_cast<int>(infos.size()); }
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override
    {
        // A bare cell is enough, since the grid tests read frames from the layout and do not look
        // at cell content.
        return std::make_shared<platform::CollectionViewCell>();
    }
    std::vector<QRBVchatSessionUserInfo::Ptr> infos;
};

// Lays out n tiles in a 300 by 300 view and collects their frames in item order. The layout pass
// has to run before frames are read, and the item just past the end must have no attributes, which
// catches a layout that makes one tile too many.
std::vector<platform::Rect> gridOf(int n)
{
    auto source = std::make_shared<Participants>(n);
    auto layout = std::make_shared<QRBVchatSessionCollectionViewChattingLayout>(source);
    auto view = std::make_shared<platform::CollectionView>(platform::Rect(0, 0, 300, 300), layout);
    view->setDataSource(source);
    view->layoutIfNeeded();
    std::vector<platform::Rect> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(layout->attributesForItem(platform::IndexPath::forItem(i, 0))->frame);
    EXPECT_FALSE(layout->attributesForItem(platform::IndexPath::forItem(n, 0)));
    return frames;
}

TEST(CallGridTest, TilesForZeroToTenParticipants)
{
    using R = platform::Rect;
    // The side of a tile is the width divided by the tiles per row, and a last row that is not
    // full is centred: five tiles at three a row have side 100, and the remaining two start at x =
    // (300 - 2 * 100) / 2 = 50. Two tiles form a single row of side 150, placed at y = (300 - 150)
    // / 2 = 75.
    const struct {
        int n;
        std::vector<R> frames;
    } cases[] = {
        { 0, {} },
        { 1, { R(0, 0, 300, 300) } },
        { 2, { R(0, 75, 150, 150), R(150, 75, 150, 150) } },
        { 3, { R(0, 0, 150, 150), R(150, 0, 150, 150), R(75, 150, 150, 150) } },
        { 4, { R(0, 0, 150, 150), R(150, 0, 150, 150), R(0, 150, 150, 150), R(150, 150, 150, 150) } },
        { 5, { R(0, 0, 100, 100), R(100, 0, 100, 100), R(200, 0, 100, 100), R(50, 100, 100, 100), R(150, 100, 100, 100) } },
        { 7, { R(0, 0, 100, 100), R(100, 0, 100, 100), R(200, 0, 100, 100), R(0, 100, 100, 100), R(100, 100, 100, 100), R(200, 100, 100, 100),
                 R(100, 200, 100, 100) } },
        { 9, {} },
        { 10, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const auto frames = gridOf(c.n);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.n));
        // An empty list with n above 0 means that only the count is compared. The cases for 9 and
        // 10 use this and have single tiles checked after the loop.
        if (!c.frames.empty() || c.n == 0) {
            EXPECT_EQ(frames, c.frames);
        }
    }
    // Nine fill three rows of three; ten take rows of four, the last two centred.
    EXPECT_EQ(gridOf(9)[8], R(200, 200, 100, 100));
    // Four a row gives side 300 / 4 = 75. Items 8 and 9 are alone in the third row, at y = 2 * 75
    // = 150, starting at x = (300 - 2 * 75) / 2 = 75.
    EXPECT_EQ(gridOf(10)[8], R(75, 150, 75, 75));
    EXPECT_EQ(gridOf(10)[9], R(150, 150, 75, 75));
    EXPECT_EQ(QRBVchatSessionCollectionViewBaseLayout::numberOfLinesRoundedForNumberOfItems(0), 0);
}

TEST(CallGridTest, TileLooksFollowTheParticipant)
{
    auto chatting = QRBVchatSessionUserInfo::create("1");
    chatting->setState(VchatUserStateChatting);
    EXPECT_EQ(QRBVchatSessionCollectionViewChattingLayout::cellModeForSessionUserInfo(chatting).displayMode, VchatCanvasCellModeCanvas);
    chatting->videoEnabled = false;
    EXPECT_EQ(QRBVchatSessionCollectionViewChattingLayout::cellModeForSessionUserInfo(chatting).displayMode, VchatCanvasCellModeAvatar);
    auto ringing = QRBVchatSessionUserInfo::create("2");
    ringing->setState(VchatUserStateRinging);
    EXPECT_EQ(QRBVchatSessionCollectionViewChattingLayout::cellModeForSessionUserInfo(ringing).displayMode, VchatCanvasCellModeAvatar);

    QRBVchatCanvasCell cell(platform::Rect(0, 0, 100, 100));
    platform::CollectionViewLayoutAttributes a;
    auto look = std::make_shared<QRBVchatCollectionViewLayoutAttributes>();
    // The offline look must start the indicator and leave it as the last subview, because later
    // subviews are drawn over earlier ones and would cover it.
    look->online = false;
    look->userId = "1002";
    a.extension = look;
    cell.applyLayoutAttributes(a);
    EXPECT_TRUE(cell.offlineIndicator->isAnimating());
    EXPECT_EQ(cell.contentView()->subviews().back(), cell.offlineIndicator);
    EXPECT_EQ(cell.userId(), "1002");
}

class CallPiecesTest : public CallScreensFixture { };

TEST_F(CallPiecesTest, CanvasPoolServesRemoteUsersOnlyDuringACall)
{
    // No call is running here, so a remote user and an empty id get no view. The local user gets
    // one that is kept: asking twice returns the same object, and the engine is told to set up
    // local video once.
    auto pool = store()->canvasPool();
    EXPECT_FALSE(pool->getCanvasViewFromPoolForUserId("1002"));
    EXPECT_FALSE(pool->getCanvasViewFromPoolForUserId(""));
    auto mine = pool->getCanvasViewFromPoolForUserId("1001");
    ASSERT_TRUE(mine);
    EXPECT_EQ(pool->getCanvasViewFromPoolForUserId("1001"), mine);
    auto kit = QRBAgora::singleton()->kit();
    EXPECT_EQ(std::count(kit->calls().begin(), kit->calls().end(), "setupLocalVideo 1001"), 1);

    // Two canvas views of one user: the one refreshed last shows it.
    QRBVchatCanvasView first(platform::Rect(0, 0, 50, 50)), second(platform::Rect(0, 0, 50, 50));
    first.setupForLocalUser();
    EXPECT_EQ(first.realCanvasView(), mine);
    second.setUserId(std::string("1001"));
    // A view has one superview at a time, so showing the user's single real view in second takes
    // it out of first.
    EXPECT_EQ(mine->superviewPtr(), &second);
    EXPECT_TRUE(first.subviews().empty());
}

TEST_F(CallPiecesTest, TheEntranceSnapsToTheNearestBorder)
{
    auto entrance = QRBVchatShortcutEntrance::create();
    entrance->view();
    entrance->activate();
    auto v = entrance->view();
    const double w = window->bounds().width(), h = window->bounds().height();
    const double side = v->frame().width();
    // The view moves along one axis to its nearest border and keeps the other coordinate. Released
    // 40 from the left it ends flush at x = 0, but released only 5 away it ends 10 inside; at the
    // bottom a gap of 3 becomes 10 in the same way.
    const struct {
        platform::Point released;
        platform::Point settled;
    } cases[] = {
        { { 40, 300 }, { 0, 300 } },
        { { 5, 300 }, { 10, 300 } },
        { { 20, 5 }, { 20, 10 } },
        { { w - side - 30, 200 }, { w - side, 200 } },
        { { 150, h - side - 3 }, { 150, h - side - 10 } },
    };
    for (const auto& c : cases) {
        v->setFrame(platform::Rect(c.released, v->frame().size));
        // Without animation the final frame is set at once and can be read on the next line.
        entrance->stickToBorderAnimated(false);
        EXPECT_EQ(v->frame().origin, c.settled) << c.released.x << "," << c.released.y;
    }
    entrance->deactivate();
    EXPECT_FALSE(entrance->isActive());
}

TEST_F(CallPiecesTest, AStatusShowsOneSecondThenTheLiveText)
{
    auto label = std::make_shared<platform::Label>();
    auto controller = std::make_shared<QRBVchatSessionStatusLabelController>();
    controller->setStatusLabel(label);
    int asked = 0;
    controller->setNextStatusBlock([&]() -> std::optional<std::string> { return "live " + std::to_string(++asked); });
    // The second post, at 0.5 s, replaces the first and starts a new second, so its text holds
    // until 1.5 s. At 1.4 s the block has not been asked yet, at 1.6 s once and at 2.6 s twice.
    controller->postStatus(std::string("一"));
    clock.advance(0.5);
    controller->postStatus(std::string("二"));
    clock.advance(0.9);
    EXPECT_EQ(label->text(), "二");
    EXPECT_EQ(asked, 0);
    clock.advance(0.2);
    EXPECT_EQ(label->text(), "live 1");
    clock.advance(1);
    EXPECT_EQ(label->text(), "live 2");
    // Releasing the controller must end the refreshing: three more seconds leave the count at 2.
    controller.reset();
    clock.advance(3);
    EXPECT_EQ(asked, 2);
}

} // namespace
