/*
 * Checks the task card's layout and drawing: the priority mark and the height it adds, the card's
 * look while it is dragged or pressed, and the ground behind round avatars. Layout is compared
 * through frames and the static height methods, which have to agree with each other. The colour
 * tests render the view into a picture and read single pixels. Cells get their frame and task
 * first and are then laid out before anything is measured.
 */
#include "projects/KVDTaskCardCell.h"

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"
#include "SDK/categories/views/KVDRoundCorner.h"
#include "support/TestHome.h"
#include "contacts/Contact.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "tasks/QRBTask.h"

namespace {

class TaskCardCellTest : public testsupport::QuorbelTest { };

TEST_F(TaskCardCellTest, UrgentCardsCarryTheirMarkAboveTheTitle)
{
    struct Case {
        std::uint64_t priority;
        const char* image;
    };
    // Only priorities 1 and 2 have a mark. Both 0 and the value 3 above them have to give a plain
    // card.
    const Case cases[] = { { 0, nullptr }, { 1, KVDTaskCardCell::kUrgentImage }, { 2, KVDTaskCardCell::kVeryUrgentImage },
                           { 3, nullptr } };
    const double mark = KVDTaskCardCell::markHeight();
    EXPECT_GT(mark, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        auto task = std::make_shared<QRBTask>();
        task->setObjectId("t1");
        task->setTaskName("首页改版设计稿");
        task->setPriority(c.priority);
        auto cell = std::make_shared<KVDTaskCardCell>();
        cell->setFrame({ 0, 0, 335, KVDTaskCardCell::heightForTask(task, 335) });
        cell->setTask(task);
        cell->layoutIfNeeded();
        // The height of the ordinary task row is the base that the card's height is compared with.
        const double row = QRBTaskCell::heightForTask(task, 335);
        if (!c.image) {
            EXPECT_FALSE(KVDTaskCardCell::imageForPriority(c.priority));
            EXPECT_TRUE(cell->priorityImageView()->isHidden());
            // Without a mark the title moves up to the top margin of 10, and the card is exactly
            // as high as the plain row.
            EXPECT_EQ(cell->taskContentLabel()->frame().y(), 10);
            EXPECT_EQ(KVDTaskCardCell::heightForTask(task, 335), row);
            continue;
        }
        ASSERT_TRUE(cell->priorityImageView()->image());
        EXPECT_EQ(cell->priorityImageView()->image()->size().height, mark);
        EXPECT_FALSE(cell->priorityImageView()->isHidden());
        EXPECT_EQ(cell->priorityImageView()->frame().y(), 10);
        // The mark takes the top margin, and the title follows after another 10. For a mark 12
        // high, the title would start at 32 and the card would be 22 higher than the row. If
        // heightForTask() and the layout drift apart, one of these two checks fails.
        EXPECT_EQ(cell->taskContentLabel()->frame().y(), 10 + mark + 10);
        EXPECT_EQ(KVDTaskCardCell::heightForTask(task, 335), row + mark + 10);

        // A reused cell must not carry the picture of its last task over to the next one.
        cell->prepareForReuse();
        EXPECT_FALSE(cell->priorityImageView()->image());
    }
}

TEST_F(TaskCardCellTest, ADraggedCardTurnsTransparentUntilTheDrop)
{
    KVDTaskCardCell cell;
    // The calls go through the base type, as a board that knows only KVDKanbanViewCell would make
    // them.
    KVDKanbanViewCell& card = cell;
    card.prepareForMovement();
    EXPECT_EQ(cell.alpha(), 0);
    card.finishMovement();
    EXPECT_EQ(cell.alpha(), 1);
}

TEST_F(TaskCardCellTest, APressedCardShowsOnlyItsRoundedGround)
{
    auto task = std::make_shared<QRBTask>();
    task->setObjectId("t1");
    task->setTaskName("首页改版设计稿");
    auto cell = std::make_shared<KVDTaskCardCell>();
    // With a clear background, the pixels outside the rounded corner show nothing, so the visible
    // ground comes from the corner view.
    cell->setBackgroundColor(platform::Color::clear());
    kvd_addCornerRadiusOf(*cell, 4);
    cell->setFrame({ 0, 0, 335, KVDTaskCardCell::heightForTask(task, 335) });
    cell->setTask(task);
    // Pressing, letting go and pressing again on one cell shows that the colour returns to normal
    // and can change a second time.
    for (bool pressed : { true, false, true }) {
        SCOPED_TRACE(pressed);
        cell->setHighlighted(pressed);
        cell->layoutIfNeeded();
        auto picture = platform::ViewRenderer::render(*cell, 1);
        ASSERT_TRUE(picture);
        // Outside the rounded corner nothing is drawn; inside, the ground
        // takes the pressed colour.
        EXPECT_EQ(picture->colorAt(0, 0).a, 0);
        // Four points in is as far as the corner radius reaches, and half the height is well away
        // from both corners. The expected red is 229/255, about 0.90, when pressed and 1.0
        // otherwise.
        const auto inside = picture->colorAt(4, picture->pixelHeight() / 2);
        EXPECT_NEAR(inside.r, pressed ? 229 / 255.0 : 1.0, 0.01);
        EXPECT_TRUE(kvd_cornerImageView(*cell)->isHighlighted() == pressed);
    }
}

TEST_F(TaskCardCellTest, AvatarsAreRoundedOnTheCardsGroundNotTheBoards)
{
    auto task = std::make_shared<QRBTask>();
    task->setObjectId("t1");
    task->setTaskName("首页改版设计稿");
    task->setPrincipalUsers({ Contact::fromDict({ { "id", "1001" }, { "name", "王小明" } }) });
    auto board = std::make_shared<platform::View>(platform::Rect(0, 0, 375, 200));
    // The board's red is 47/255, about 0.18, and its green 79/255, about 0.31. Both are far from
    // the card's white and its pressed grey, so a corner filled with the board's colour cannot
    // pass.
    board->setBackgroundColor(platform::Color::rgb(0x2F, 0x4F, 0x4F));
    auto cell = std::make_shared<KVDTaskCardCell>();
    cell->setBackgroundColor(platform::Color::clear());
    kvd_addCornerRadiusOf(*cell, 4);
    cell->setFrame({ 20, 20, 335, KVDTaskCardCell::heightForTask(task, 335) });
    board->addSubview(cell);
    cell->setTask(task);
    for (bool pressed : { false, true }) {
        SCOPED_TRACE(pressed);
        cell->setHighlighted(pressed);
        board->layoutIfNeeded();
        auto avatar = cell->userIcons()[0];
        ASSERT_FALSE(avatar->isHidden());
        // The point (1, 1) lies inside the avatar's square but outside its circle. It is converted
        // to board coordinates because the board is what gets rendered, at scale 1, so points and
        // pixels match.
        const platform::Point corner = avatar->convertPoint({ 1, 1 }, board.get());
        auto picture = platform::ViewRenderer::render(*board, 1);
        const auto colour = picture->colorAt(int(corner.x), int(corner.y));
        EXPECT_NEAR(colour.r, pressed ? 229 / 255.0 : 1.0, 0.02) << "the corner outside the round avatar";
        EXPECT_NEAR(colour.g, pressed ? 229 / 255.0 : 1.0, 0.02);
    }
}

} // namespace
