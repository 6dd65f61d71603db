/*
 * Checks the row that shows a system log entry: its icon follows the entry's type, a reused row
 * keeps nothing of the previous entry, and its height follows the number of text lines.
 */
#include "work/comment/SystemCommentTableViewCell.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppTest.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "work/comment/QZComments.h"

namespace {

// All entries share the id "c1", so the row cannot be telling them apart by id alone.
std::shared_ptr<QZComments> logLine(const char* type, std::string content)
{
    return std::make_shared<QZComments>(Json { { "id", "c1" }, { "content", std::move(content) },
        { "isSystemComment", "1" }, { "systemCommentType", type } });
}

} // namespace

class SystemCommentTableViewCellTest : public apptest::AppTest { };

TEST_F(SystemCommentTableViewCellTest, AReusedRowShowsOnlyItsOwnEntrysIcon)
{
    auto row = SystemCommentTableViewCell::create();
    row->setComment(logLine("1", "张三 修改了任务"));
    ASSERT_TRUE(row->taskIcon()->image());
    EXPECT_EQ(row->actionLabel()->text(), "张三 修改了任务");

    auto unknown = logLine("1", "张三 转交了任务");
    // Type 5 has no icon, so the image set for type 1 has to be cleared.
    unknown->setSystemType(5);
    row->setComment(unknown);
    EXPECT_FALSE(row->taskIcon()->image()) << "the previous entry's icon stays behind";
    EXPECT_EQ(row->actionLabel()->text(), "张三 转交了任务");

    // The same entry again is not shown again.
    unknown->setContent("改过");
    row->setComment(unknown);
    EXPECT_EQ(row->actionLabel()->text(), "张三 转交了任务");

    EXPECT_EQ(SystemCommentTableViewCell::iconNameForSystemType(0), "unfinish_task");
    EXPECT_EQ(SystemCommentTableViewCell::iconNameForSystemType(2), "finish_task");
}

TEST_F(SystemCommentTableViewCellTest, IsAsTallAsItsTextPlusItsMargins)
{
    const double one = SystemCommentTableViewCell::heightWithComment(logLine("0", "重开"));
    const double three = SystemCommentTableViewCell::heightWithComment(logLine("0", "第一行\n第二行\n第三行"));
    // The label has the same margin above and below, plus 1. With that taken off, three lines must
    // be three times as tall as one, within 2 points a line.
    const double margins = 2 * SystemCommentTableViewCell::kLabelTop + 1;
    EXPECT_GT(one, margins);
    EXPECT_NEAR(three - margins, 3 * (one - margins), 3 * 2.0);
}
