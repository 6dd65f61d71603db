/*
 * Drives the task description screen and its text editor on a test navigation stack, with canned
 * server replies. The tests hand a task to the screen, push it above the opener and, where they
 * edit, use the very editor that the screen hands out. They then check which controller is on top,
 * what the edit request carried and which text is shown. Saving is asynchronous, so a test sets
 * the reply first, taps, and then settles until the expected state is reached.
 */
#include "TaskScreenFixture.h"

#include "SDK/customViews/CopyableLabel/OAWorkCopyableLabel.h"
#include "baseViewController/QZGetTextViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "tasks/KVDProjectGetTextViewController.h"
#include "tasks/KVDProjectTaskDescriptionViewController.h"

namespace projectclienttest {

using Description = KVDProjectTaskDescriptionViewController;

class TaskDescriptionScreenTest : public TaskScreenFixture {
public:
    void SetUp() override
    {
        TaskScreenFixture::SetUp();
        QZGetTextViewController::resetForTesting();
    }
    std::shared_ptr<Description> openTask(const Json& task)
    {
        // The task is set before the push, so the screen already has it when its view comes up.
        auto screen = std::make_shared<Description>();
        screen->setTask(taskOf(task));
        push(screen);
        return screen;
    }
    static std::vector<std::string> ids(const Json& list)
    {
        std::vector<std::string> out;
        for (const auto& id : list)
            out.push_back(id.get<std::string>());
        return out;
    }
};

TEST_F(TaskDescriptionScreenTest, AnEmptyDescriptionOpensTheEditorAndLeavingItReturnsToTheOpener)
{
    // As the task detail opens it: the screen under its editor.
    auto screen = std::make_shared<Description>();
    screen->setTask(taskOf(taskJson("t1", kMe)));
    navigation->pushViewController(screen, false);
    navigation->pushViewController(screen->getTextVC(), false);
    driver->settle();
    EXPECT_EQ(top(), screen->getTextVC());
    // One step back removes two controllers: the stack goes from opener, screen and editor to the
    // opener alone, and no edit is sent.
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    EXPECT_EQ(top(), opener);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(editedTasks().size(), 0u);
}

TEST_F(TaskDescriptionScreenTest, EditorMentionsComeFirstAndTheSavedTextShows)
{
    const Json mentioned { { "content", "旧描述" }, { "atScopeInfo", Json::array({ personJson(kColleague), personJson("3005") }) } };
    auto task = taskJson("t1", kMe, {}, {}, mentioned);
    auto saved = task;
    saved["content"] = "新描述";
    answerEditWith(saved);
    auto screen = openTask(task);
    EXPECT_TRUE(screen->emptyState().title->isHidden());
    ASSERT_TRUE(driver->tap(Description::kEditTitle));
    auto editor = screen->getTextVC();
    ASSERT_EQ(top(), editor);
    EXPECT_EQ(editor->myText(), "旧描述");
    // kColleague is picked here and is also in the task's stored scope, so the merge has a
    // duplicate to deal with.
    editor->setAtUsersAndGroups({ person("4004"), person(kColleague) });
    editor->setMyText("新描述");
    ASSERT_TRUE(driver->tap("完成"));
    clock.advance(0.1);
    // Both effects are awaited together, because the saved notice and the return to the screen
    // need not happen in the same step.
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1 && top() == screen; }));
    const auto sent = editedTasks().back();
    EXPECT_EQ(sent["content"], "新描述");
    // The editor's picks come first, then the stored ids that are not among them: 4004 and
    // kColleague, then 3005. kColleague is sent once although both lists hold it.
    EXPECT_EQ(ids(sent["atScope"]), (std::vector<std::string> { "4004", kColleague, "3005" }));
    EXPECT_EQ(screen->taskDescriptionLabel()->text(), "新描述");
}

TEST_F(TaskDescriptionScreenTest, SavingAnEmptyDescriptionReturnsToTheOpener)
{
    auto task = taskJson("t1", kMe, {}, {}, { { "content", "旧描述" } });
    // The server's answer has no description, so there is nothing left to show and the wait below
    // expects the opener, not the description screen.
    answerEditWith(taskJson("t1", kMe));
    auto screen = openTask(task);
    ASSERT_TRUE(driver->tap(Description::kEditTitle));
    screen->getTextVC()->setMyText("");
    ASSERT_TRUE(driver->tap("完成"));
    clock.advance(0.1);
    ASSERT_TRUE(settleUntil([&] { return savedNotices == 1 && top() == opener; }));
    // The cleared text goes out as an explicit empty string.
    EXPECT_EQ(editedTasks().back()["content"], "");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(TaskDescriptionScreenTest, AFailedSaveKeepsTheEditorOpenAndItsSendButtonOn)
{
    failEdit();
    auto original = taskJson("t1", kMe, {}, {}, { { "content", "旧描述" } });
    auto screen = openTask(original);
    ASSERT_TRUE(driver->tap(Description::kEditTitle));
    auto editor = screen->getTextVC();
    editor->setMyText("新描述");
    ASSERT_TRUE(driver->tap("完成"));
    clock.advance(0.1);
    ASSERT_TRUE(waitForText("保存失败了"));
    EXPECT_EQ(top(), editor);
    // With the editor still open and its button on, the user can send the same text again without
    // retyping it.
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    // The shown task keeps its old text: typed text does not reach it unless the save succeeds.
    EXPECT_EQ(screen->task()->taskDesc(), "旧描述");
}

TEST_F(TaskDescriptionScreenTest, OnlyThoseWhoMayEditTheTaskSeeTheEditButton)
{
    struct Case {
        const char* label;
        Json task;
        bool edits;
    };
    // As the labels say, the second argument of taskJson is the creator and the third the
    // principals. The outsider case has kMe in neither role.
    const Case cases[] = {
        { "creator", taskJson("t1", kMe), true },
        { "principal", taskJson("t1", kColleague, { kMe }), true },
        { "outsider", taskJson("t1", kColleague, { "3005" }), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto screen = openTask(c.task);
        EXPECT_EQ(driver->isShown(Description::kEditTitle), c.edits);
        EXPECT_FALSE(screen->emptyState().title->isHidden()) << "no description: the empty state";
        // Each round ends back on the opener, so no earlier description screen lies under the next
        // one.
        navigation->popToViewController(opener.get(), false);
        driver->settle();
    }
}

} // namespace projectclienttest
