/*
 * Checks that card heights are measured again only when the title, the priority or the width has
 * changed, and that the cache drops cards no longer asked for. The tests follow the order a board
 * uses: beginReload(), then one height request per card. A counting measure function shows which
 * requests were answered from the cache.
 */
#include "projects/KVDTaskCardHeightCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tasks/QRBTask.h"

namespace {

std::shared_ptr<QRBTask> cardTask(const std::string& id, const std::string& title, std::uint64_t priority = 0)
{
    auto task = std::make_shared<QRBTask>();
    task->setObjectId(id);
    task->setTaskName(title);
    task->setPriority(priority);
    return task;
}

TEST(TaskCardHeightCacheTest, OnlyChangedCardsAreMeasuredAgainAtAReload)
{
    KVDTaskCardHeightCache cache;
    int measured = 0;
    // The result depends on title, width and priority, so a stale height differs from a fresh one.
    // The width adds 3.05 at 305 and 2.8 at 280.
    auto measure = [&](const QRBTask& task, double width) {
        ++measured;
        return double(task.taskName().size()) + width / 100 + double(task.priority());
    };
    auto t1 = cardTask("t1", "官网");
    auto t2 = cardTask("t2", "首页");
    cache.beginReload();
    cache.heightForTask(*t1, 305, measure);
    cache.heightForTask(*t2, 305, measure);
    EXPECT_EQ(measured, 2);

    struct Case {
        const char* label;
        std::function<void()> change;
        double width;
        int measuredAgain;
    };
    // The cases run in order on the same cache and tasks, so each starts from what the one before
    // left. A new width affects both cards, hence 2.
    const Case cases[] = {
        { "nothing changed", [] {}, 305, 0 },
        { "a title", [&] { t1->setTaskName("官网改版"); }, 305, 1 },
        { "a priority", [&] { t2->setPriority(2); }, 305, 1 },
        { "the width", [] {}, 280, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        measured = 0;
        cache.beginReload();
        const double h1 = cache.heightForTask(*t1, c.width, measure);
        const double h2 = cache.heightForTask(*t2, c.width, measure);
        // Has to come before the two comparisons below, because they call measure() themselves and
        // raise the count.
        EXPECT_EQ(measured, c.measuredAgain);
        EXPECT_EQ(h1, measure(*t1, c.width));
        EXPECT_EQ(h2, measure(*t2, c.width));
    }
}

TEST(TaskCardHeightCacheTest, CardsLeavingTheBoardAreLetGo)
{
    KVDTaskCardHeightCache cache;
    auto measure = [](const QRBTask&, double) { return 60.0; };
    auto gone = cardTask("t9", "旧");
    auto kept = cardTask("t1", "新");
    cache.beginReload();
    cache.heightForTask(*gone, 305, measure);
    cache.heightForTask(*kept, 305, measure);
    // The t9 card is not asked for in any of these reloads, so only t1 is left at the end.
    for (int i = 0; i < 3; ++i) {
        cache.beginReload();
        cache.heightForTask(*kept, 305, measure);
    }
    EXPECT_EQ(cache.size(), 1u);
    // A task without an id is measured every time and never kept.
    auto composed = cardTask("", "新任务");
    cache.heightForTask(*composed, 305, measure);
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
