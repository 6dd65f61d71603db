#include "projects/KVDTaskCardCell.h"

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/TestHome.h"
#include "tasks/QRBTask.h"

namespace {

class TaskCardCellTest : public testsupport::QuorbelTest { };

TEST_F(TaskCardCellTest, UrgentCardsCarryTheirMarkAboveTheTitle)
{
    struct Case {
        std::uint64_t priority;
        const char* image;
    };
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
        const double row = QRBTaskCell::heightForTask(task, 335);
        if (!c.image) {
            EXPECT_FALSE(KVDTaskCardCell::imageForPriority(c.priority));
            EXPECT_TRUE(cell->priorityImageView()->isHidden());
            EXPECT_EQ(cell->taskContentLabel()->frame().y(), 10);
            EXPECT_EQ(KVDTaskCardCell::heightForTask(task, 335), row);
            continue;
        }
        ASSERT_TRUE(cell->priorityImageView()->image());
        EXPECT_EQ(cell->priorityImageView()->image()->size().height, mark);
        EXPECT_FALSE(cell->priorityImageView()->isHidden());
        EXPECT_EQ(cell->priorityImageView()->frame().y(), 10);
        EXPECT_EQ(cell->taskContentLabel()->frame().y(), 10 + mark + 10);
        EXPECT_EQ(KVDTaskCardCell::heightForTask(task, 335), row + mark + 10);

        cell->prepareForReuse();
        EXPECT_FALSE(cell->priorityImageView()->image());
    }
}

TEST_F(TaskCardCellTest, ADraggedCardTurnsTransparentUntilTheDrop)
{
    KVDTaskCardCell cell;
    KVDKanbanViewCell& card = cell;
    card.prepareForMovement();
    EXPECT_EQ(cell.alpha(), 0);
    card.finishMovement();
    EXPECT_EQ(cell.alpha(), 1);
}

} // namespace
