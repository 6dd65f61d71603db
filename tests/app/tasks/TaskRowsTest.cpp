/*
 * Checks the card row and the compact row that show a task: their heights, positions, avatars,
 * date colours, struck titles and inline pictures. Each test starts with the clock at a fixed
 * moment, so the two due dates are late or not late whatever day the tests run. Rows get a frame
 * and a task, and are laid out before their frames are read. One row object serves several cases,
 * with prepareForReuse between them, so state left over from an earlier task would show as a
 * failure.
 */
#include "TaskScreenFixture.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/graphics/Image.h"
#include "tasks/KVDProject.h"
#include "tasks/QRBCenterAlignedTextAttachment.h"
#include "tasks/QRBTaskCell.h"
#include "tasks/QRBTaskCellStyle1.h"

namespace projectclienttest {

namespace {

// 2026-03-05 10:07:00 in Shanghai and a due date a day before and after.
constexpr double kNow = 1772676420.0;
// Due dates are texts in milliseconds, while kNow is in seconds: 1772676420 - 86400 = 1772590020,
// then three zeros.
constexpr const char* kYesterday = "1772590020000";
constexpr const char* kTomorrow = "1772762820000";

} // namespace

class TaskRowsTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        // Advancing by the difference lands on kNow from whatever time the fixture's own set-up
        // left on the clock.
        clock.advance(kNow - clock.now());
    }
};

TEST_F(TaskRowsTest, CardRowHeightsFollowTheTitleAndWhatTheRowShows)
{
    const double width = 320;
    auto plain = taskOf(taskJson("t1", kMe, {}, {}, { { "title", "整理季度报告" } }));
    const double neither = QRBTaskCell::heightForTask(plain, width);
    // With nothing under the title the row adds 32 to it, so taking 32 away gives the title's own
    // height, which the cases below build on.
    const double title = neither - 32;
    EXPECT_GT(title, 10);
    // The height is the one the filled row gives its title.
    auto filled = std::make_shared<QRBTaskCell>();
    filled->setFrame({ 0, 0, width, neither });
    filled->setTask(plain);
    filled->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(filled->taskContentLabel()->frame().height(), title);
    // The title is 28 narrower than the row, and the huge height lets it take as many lines as it
    // needs.
    EXPECT_DOUBLE_EQ(filled->taskContentLabel()->sizeThatFits({ width - 28, 1.0e6 }).height, title);
    struct Case {
        const char* label;
        Json more;
        std::vector<std::string> principals;
        double expected;
    };
    // Something under the title adds a gap of 10, its own block and 20 below. Principals decide
    // the block: with a due date as well, the height is still that of the avatar row. An empty
    // title adds nothing, which leaves the bare 32.
    const Case cases[] = {
        { "principals", Json::object(), { kColleague }, title + 10 + QRBTaskCell::kAvatarRowHeight + 20 },
        { "principals and a due date", { { "dueDate", kTomorrow } }, { kColleague }, title + 10 + QRBTaskCell::kAvatarRowHeight + 20 },
        { "a due date only", { { "dueDate", kTomorrow } }, {}, title + 10 + QRBTaskCell::kOtherInfoHeight + 20 },
        { "pictures only", { { "attachments", Json::array({ "http://img/p1" }) } }, {}, title + 10 + QRBTaskCell::kOtherInfoHeight + 20 },
        { "neither", Json::object(), {}, title + 32 },
        { "no title", { { "title", "" } }, {}, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Json more = c.more;
        // The "no title" case brings its own empty title, which must not be overwritten by the
        // default.
        if (!more.contains("title"))
            more["title"] = "整理季度报告";
        EXPECT_DOUBLE_EQ(QRBTaskCell::heightForTask(taskOf(taskJson("t1", kMe, c.principals, {}, more)), width), c.expected);
    }
    // A long title wraps into more lines at a narrower width.
    auto wordy = taskOf(taskJson("t2", kMe, {}, {}, { { "title", std::string(60, 'x') + "整理季度报告并发给所有部门负责人审阅" } }));
    const double narrow = QRBTaskCell::heightForTask(wordy, 200);
    const double wide = QRBTaskCell::heightForTask(wordy, 600);
    EXPECT_GT(narrow, wide);
    // The template is laid out again only when the width changes.
    const auto before = QRBTaskCell::templateLayouts();
    // The template was last laid out at 600 for the wide measurement, so two more calls at 600 add
    // no layout, even for different tasks. The call at 375 then adds exactly one.
    QRBTaskCell::heightForTask(plain, 600);
    QRBTaskCell::heightForTask(wordy, 600);
    EXPECT_EQ(QRBTaskCell::templateLayouts(), before);
    QRBTaskCell::heightForTask(plain, 375);
    EXPECT_EQ(QRBTaskCell::templateLayouts(), before + 1);
    // Anything but a task has no height.
    EXPECT_EQ(QRBTaskCell::heightForObject(std::make_shared<KVDProject>(), width), 0);
}

TEST_F(TaskRowsTest, CardRowsShowAvatarsStrikeFinishedTitlesAndColourLateDates)
{
    auto row = std::make_shared<QRBTaskCell>();
    row->setFrame({ 0, 0, 320, 100 });
    row->setTask(taskOf(taskJson("t1", kMe, { "u1", "u2", "u3", "u4" }, {}, { { "dueDate", kYesterday } })));
    row->layoutIfNeeded();
    // Four principals fill every avatar place and also bring up the mark for more.
    for (const auto& icon : row->userIcons())
        EXPECT_FALSE(icon->isHidden());
    EXPECT_FALSE(row->userIconMore()->isHidden());
    EXPECT_FALSE(row->deadlineView()->isHidden());
    EXPECT_EQ(row->timeLabel()->textColor(), platform::Color::rgb(250, 79, 79)) << "overdue";
    EXPECT_FALSE(row->taskContentLabel()->attributedText()) << "an open title is plain";

    struct Case {
        const char* label;
        Json more;
        platform::Color dateColour;
        bool struck;
    };
    // Being finished outweighs being late: the date that was red on the open task is grey once the
    // status is 2.
    const Case cases[] = {
        { "finished and overdue", { { "dueDate", kYesterday }, { "status", 2 } }, platform::Color::rgb(153, 153, 153), true },
        { "open and due later", { { "dueDate", kTomorrow } }, platform::Color::rgb(153, 153, 153), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        row->prepareForReuse();
        row->setTask(taskOf(taskJson("t2", kMe, {}, {}, c.more)));
        row->layoutIfNeeded();
        EXPECT_TRUE(row->userIconsView()->isHidden());
        EXPECT_EQ(row->timeLabel()->textColor(), c.dateColour);
        const auto title = row->taskContentLabel()->attributedText();
        // An open title has no attributed text at all, so its absence counts as not struck and
        // guards the attribute lookup.
        EXPECT_EQ(title && title->attributesAt(0).strikethrough, c.struck);
    }
    // Another kind of record leaves the row as it was.
    const auto shown = row->task();
    row->setObject(std::make_shared<KVDProject>());
    // The same task object must still be there, so the wrong record neither replaces nor clears
    // it.
    EXPECT_EQ(row->task(), shown);
}

TEST_F(TaskRowsTest, CompactRowsMoveDownWithoutADateOrProject)
{
    const Json project { { "id", "p1" }, { "title", "官网改版" } };
    struct Case {
        const char* label;
        Json more;
        double levelTop, nameTop;
        bool info;
        const char* ball;
        std::string infoText;
    };
    // Without an info line both the ball and the name sit 12 lower: 16 becomes 28 and 10 becomes
    // 22. Priority 1 gives the yellow ball, 2 the red one and none the grey one.
    const Case cases[] = {
        { "dated and urgent", { { "dueDate", kTomorrow }, { "priority", 1 } }, 16, 10, true, "project_task_level_ball_yellow.png", "2026年3月6日  " },
        { "a project task", { { "project", project }, { "projectId", "p1" }, { "priority", 2 } }, 16, 10, true, "project_task_level_ball_red.png", "项目任务" },
        { "neither", Json::object(), 28, 22, false, "project_task_level_ball_gray.png", "" },
    };
    auto row = std::make_shared<QRBTaskCellStyle1>();
    row->setFrame({ 0, 0, 320, QRBTaskCellStyle1::heightForTask() });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        row->prepareForReuse();
        row->setTask(taskOf(taskJson("t1", kMe, {}, {}, c.more)));
        row->layoutIfNeeded();
        EXPECT_EQ(row->levelTop(), c.levelTop);
        EXPECT_EQ(row->nameTop(), c.nameTop);
        EXPECT_EQ(row->taskLevelImageView()->frame().y(), c.levelTop);
        EXPECT_EQ(!row->taskInfoLabel()->isHidden(), c.info);
        EXPECT_EQ(row->levelImageName(), c.ball);
        // The reused row shows this task's ball, not the one it showed before.
        ASSERT_NE(bundleImage(c.ball), nullptr);
        // Compares image objects. The null check above matters, because two missing images would
        // also be equal.
        EXPECT_EQ(row->taskLevelImageView()->image(), bundleImage(c.ball));
        if (c.info) {
            EXPECT_EQ(row->taskInfoLabel()->attributedText()->text(), c.infoText);
        }
        // The compact height takes no task and stays at 67, with or without an info line.
        EXPECT_EQ(QRBTaskCellStyle1::heightForTask(), 67);
    }
    // A finished title is struck through, and its date grey even when late.
    row->prepareForReuse();
    row->setTask(taskOf(taskJson("t2", kMe, {}, {}, { { "status", 2 }, { "dueDate", kYesterday } })));
    EXPECT_TRUE(row->taskNameLabel()->attributedText()->attributesAt(0).strikethrough);
    EXPECT_EQ(row->taskInfoLabel()->attributedText()->attributesAt(0).color, platform::Color::rgb(153, 153, 153));
    row->prepareForReuse();
    row->setTask(taskOf(taskJson("t3", kMe, {}, {}, { { "dueDate", kYesterday } })));
    EXPECT_EQ(row->taskInfoLabel()->attributedText()->attributesAt(0).color, platform::Color::rgb(250, 79, 79));
}

TEST_F(TaskRowsTest, InlinePicturesSitThreePointsBelowTheBaseline)
{
    auto mark = platform::Image::solid({ 14, 14 }, platform::Color::rgb(26, 179, 148));
    QRBCenterAlignedTextAttachment attachment(mark);
    // The rectangle is measured from the baseline, so y = -3 places the picture's bottom edge
    // below it. The text run states the same distance as a positive descent of 3.
    EXPECT_EQ(attachment.attachmentBounds(), platform::Rect(0, -3, 14, 14));
    const auto text = QRBTaskCell::attributedStringWithImage(mark);
    // The string is one placeholder run with no text beside it. The checks stop the test before a
    // missing run or placeholder is read.
    ASSERT_EQ(text.runs().size(), 1u);
    ASSERT_TRUE(text.runs()[0].placeholder);
    EXPECT_EQ(text.runs()[0].placeholder->descent, 3);
    EXPECT_EQ(text.runs()[0].placeholder->size, platform::Size(14, 14));
}

} // namespace projectclienttest
