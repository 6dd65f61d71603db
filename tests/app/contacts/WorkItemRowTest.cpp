// The recent-work row fills the width of its table: the card grows with the
// screen and its height follows the text laid out at that width.
#include "contacts/QZContactTableViewCell1.h"
#include "contacts/QZContactWorkItem.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(WorkItemRowTest, CardFillsTheRowAndItsHeightFollowsTheWidth)
{
    const auto items = QZContactWorkItem::instancesFromArray(Json::array({ { { "id", "a1" }, { "objectId", "1" },
        { "objectType", 101 }, { "createdAt", 1700000000000LL },
        { "title", "本周工作汇报" }, { "content", "完成了接口联调、测试用例、性能分析和发布说明，下周整理季度需求并和产品组确认" } } }));
    ASSERT_EQ(items.size(), 1u);
    struct Case {
        double rowWidth;
        double cardWidth;
    } cases[] = { { 320, 240 }, { 375, 295 }, { 414, 334 }, { 200, 240 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowWidth);
        QZContactTableViewCell1 row;
        row.setRowWidth(c.rowWidth);
        row.setItem(items[0]);
        EXPECT_EQ(row.cardWidth(), c.cardWidth);
        EXPECT_EQ(row.titleLabel()->frame().width(), c.cardWidth - 20) << "the title spans the card";
    }
    EXPECT_LT(QZContactTableViewCell1::cellContentHeightWithItem(items[0], 414),
        QZContactTableViewCell1::cellContentHeightWithItem(items[0], 320))
        << "a long text takes fewer lines on a wider card";
}
