#include "TaskScreenFixture.h"

#include "SDK/categories/CalendarAdditions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "tasks/KVDProjectTaskDuedateViewController.h"
#include "tasks/KVDProjectTaskLevelViewController.h"

namespace projectclienttest {

namespace {

// 2026-03-05 10:07:00 in Shanghai.
constexpr double kTenOhSeven = 1772676420.0;

} // namespace

// Each property screen opened as the task detail's panel opens it: created
// plainly, given the task, pushed.
class TaskPropertyScreensTest : public TaskScreenFixture {
public:
    template <class Screen>
    std::shared_ptr<Screen> open(const std::shared_ptr<QRBTask>& task)
    {
        auto screen = std::make_shared<Screen>();
        screen->setTask(task);
        push(screen);
        return screen;
    }
    bool checked(const KVDProjectTaskLevelViewController& screen, int index) const
    {
        auto mark = screen.selectImage(index);
        return mark && !mark->isHidden();
    }
};

TEST_F(TaskPropertyScreensTest, EachActionSavesTheTaskWithTheChangeOnly)
{
    clock.advance(kTenOhSeven - clock.now());
    struct Case {
        const char* label;
        Json task;
        std::function<void(TaskPropertyScreensTest&, const std::shared_ptr<QRBTask>&)> act;
        Json expected;  // fields of the sent task
    };
    const Case cases[] = {
        { "priority tap", taskJson("t1", kMe),
          [](auto& t, const auto& task) {
              t.template open<KVDProjectTaskLevelViewController>(task);
              ASSERT_TRUE(t.driver->tap("level2"));
          },
          { { "priority", 2 } } },
        { "due date at 10:07 saved as 10:00", taskJson("t1", kMe),
          [](auto& t, const auto& task) {
              auto screen = t.template open<KVDProjectTaskDuedateViewController>(task);
              EXPECT_EQ(screen->dateTitleLabel()->text(), "2026年3月5日 10:00");
              ASSERT_TRUE(t.driver->tap(KVDProjectTaskDuedateViewController::kSaveTitle));
          },
          { { "dueDate", "1772676000000" } } },
        { "due date cleared", taskJson("t1", kMe, {}, {}, { { "dueDate", "1772676000000" } }),
          [](auto& t, const auto& task) {
              t.template open<KVDProjectTaskDuedateViewController>(task);
              ASSERT_TRUE(t.driver->tap(KVDProjectTaskDuedateViewController::kClearTitle));
          },
          { { "dueDate", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = editedTasks().size();
        auto task = taskOf(c.task);
        const auto original = task->serializedDictionary();
        Json saved = c.task;
        for (auto& [key, value] : c.expected.items())
            saved[key] = value;
        answerEditWith(saved);
        c.act(*this, task);
        ASSERT_TRUE(settleUntil([&] { return top() == opener; })) << "the screen closes after the save";
        ASSERT_EQ(editedTasks().size(), before + 1);
        const auto sent = editedTasks().back();
        for (auto& [key, value] : c.expected.items())
            EXPECT_EQ(sent.value(key, Json()), value) << key;
        // Nothing else of the task changed on the way.
        for (auto& [key, value] : original.items()) {
            if (!c.expected.contains(key) && sent.contains(key)) {
                EXPECT_EQ(sent[key], value) << key;
            }
        }
        EXPECT_EQ(task->serializedDictionary(), original) << "the opener's task waits for the notice";
    }
    EXPECT_EQ(savedNotices, 3);
}

TEST_F(TaskPropertyScreensTest, PickersLeaveTheOpenersTaskAsItWasAfterAFailureOrWithoutATap)
{
    // An unset priority shows normal checked, and leaving sends nothing and
    // writes nothing.
    auto unset = taskOf(taskJson("t1", kMe, {}, {}, { { "priority", nullptr } }));
    ASSERT_FALSE(unset->priority() <= QRBTask::kPriorityVeryUrgent);
    auto level = open<KVDProjectTaskLevelViewController>(unset);
    EXPECT_TRUE(checked(*level, 0));
    EXPECT_EQ(level->priority(), 0u);
    ASSERT_TRUE(driver->goBack());
    EXPECT_FALSE(unset->priority() <= QRBTask::kPriorityVeryUrgent);

    // A failed save keeps the screen with the new mark; leaving it keeps the
    // opener's task.
    failEdit();
    auto task = taskOf(taskJson("t2", kMe, {}, {}, { { "dueDate", "1772676000000" } }));
    level = open<KVDProjectTaskLevelViewController>(task);
    ASSERT_TRUE(driver->tap("level1"));
    ASSERT_TRUE(waitForText("保存失败了"));
    EXPECT_EQ(top(), level);
    EXPECT_TRUE(checked(*level, 1));
    clock.advance(1.5);
    ASSERT_TRUE(driver->goBack());
    EXPECT_EQ(task->priority(), QRBTask::kPriorityNormal);

    auto due = open<KVDProjectTaskDuedateViewController>(task);
    due->dueDatePicker()->setDate(kTenOhSeven + 86400);
    ASSERT_TRUE(driver->tap(KVDProjectTaskDuedateViewController::kSaveTitle));
    ASSERT_TRUE(waitForText("保存失败了"));
    EXPECT_EQ(top(), due);
    clock.advance(1.5);
    ASSERT_TRUE(driver->tap(KVDProjectTaskDuedateViewController::kClearTitle));
    ASSERT_TRUE(settleUntil([&] { return editedTasks().size() == 3; }));
    ASSERT_TRUE(waitForText("保存失败了"));
    ASSERT_TRUE(driver->goBack());
    EXPECT_EQ(task->dueDate(), "1772676000000");
    EXPECT_EQ(editedTasks().size(), 3u);
    EXPECT_EQ(savedNotices, 0);
}

} // namespace projectclienttest
