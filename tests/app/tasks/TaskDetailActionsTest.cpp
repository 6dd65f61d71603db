/*
 * Checks how a task's status is changed: a tap arms a switch, another tap undoes it, and an armed
 * switch sends a PUT two seconds later. The fixture connects the switch's send callback to
 * sendStatusChange and reads the fake service's request log to see what went out. Two tests call
 * sendStatusChange directly to see which of its handlers an answer reaches. The last two check the
 * plain functions that build the more menu and give the switch its texts and colours. Time is
 * virtual, so nothing falls due until a test advances it.
 */
#include "tasks/TaskDetailActions.h"

#include "TaskScreenFixture.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "tasks/QRBTask.h"

namespace projectclienttest {

using testsupport::ProjectRoutes;
using taskdetail::TaskStatusSwitch;

class TaskDetailActionsTest : public TaskScreenFixture {
public:
    static constexpr const char* kStatusPath = "/api/projects/tasks/status";

    // The "action" of every status change sent so far.
    std::vector<std::int64_t> sentActions() const
    {
        std::vector<std::int64_t> out;
        for (const auto& request : service.requests())
            if (request.method == "PUT" && request.path == kStatusPath) {
                auto body = request.json();
                // A body that cannot be read, or that has no action, is recorded as -1, which
                // matches none of the expected codes 0, 2 and 3. It still counts as a request
                // sent.
                out.push_back(body ? body->value("action", std::int64_t(-1)) : -1);
            }
        return out;
    }
    // A switch that sends the task's change with the action when its check
    // falls due, counting the redraws.
    std::shared_ptr<TaskStatusSwitch> switchSending(TaskStatusAction action, taskdetail::StatusChangeHandlers handlers = {})
    {
        auto sw = TaskStatusSwitch::create();
        sw->onArmedChanged = [this] { ++redraws; };
        // The action and handlers are captured by value because sending happens after this
        // function has returned. The task is read through this at that moment, so the fixture has
        // to outlive the switch.
        sw->onSend = [this, action, handlers] { taskdetail::sendStatusChange(task, action, handlers); };
        return sw;
    }
    // Moves the virtual clock and lets every reply arrive.
    void advanceTo(double seconds)
    {
        // The argument is a time since the start of the test, not a step: after advanceTo(0.5),
        // advanceTo(1.5) moves the clock by 1.0. Times must not go backwards within a test.
        clock.advance(seconds - elapsed);
        elapsed = seconds;
        driver->settle();
    }
    bool settleRequests(std::size_t count)
    {
        // More requests than asked for also end the wait, so a test that needs an exact number
        // checks it separately.
        return settleUntil([&] { return sentActions().size() >= count; });
    }

    // Created by a colleague with me as the principal and no part completed, so CompleteMyPart is
    // a fitting action for it.
    std::shared_ptr<QRBTask> task = taskOf(taskJson("t1", kColleague, { kMe }));
    int redraws = 0;
    double elapsed = 0;
};

TEST_F(TaskDetailActionsTest, OneTapSendsTheActionCodeOfEachStatusActionTwoSecondsLater)
{
    // WithdrawMyPart and Reopen share code 0, so the request alone does not tell these two apart.
    const std::pair<TaskStatusAction, std::int64_t> cases[] = {
        { TaskStatusAction::CompleteMyPart, 2 },
        { TaskStatusAction::WithdrawMyPart, 0 },
        { TaskStatusAction::ConfirmCompletion, 3 },
        { TaskStatusAction::Reopen, 0 },
    };
    std::size_t sent = 0;
    for (const auto& [action, code] : cases) {
        SCOPED_TRACE(static_cast<int>(action));
        auto sw = switchSending(action);
        EXPECT_EQ(sw->tap(true), TaskStatusSwitch::Tap::Armed);
        EXPECT_TRUE(sw->isArmed());
        // The two steps straddle the two-second delay: nothing new at 1.9, sent by 2.1. They are
        // relative to elapsed because it keeps growing from case to case; the second case starts
        // at 2.1.
        advanceTo(elapsed + 1.9);
        EXPECT_EQ(sentActions().size(), sent);
        advanceTo(elapsed + 0.2);
        ASSERT_TRUE(settleRequests(++sent));
        EXPECT_EQ(sentActions().back(), code);
        EXPECT_FALSE(sw->isArmed());
    }
    // Nothing also gives 0, the code of a real change, so a caller cannot tell from the code that
    // there is nothing to send.
    EXPECT_EQ(taskdetail::statusActionCode(TaskStatusAction::Nothing), 0);
}

TEST_F(TaskDetailActionsTest, TheUndoWindowRunsFromTheLastArming)
{
    auto sw = switchSending(TaskStatusAction::CompleteMyPart);
    EXPECT_EQ(sw->tap(true), TaskStatusSwitch::Tap::Armed);
    advanceTo(0.5);
    EXPECT_EQ(sw->tap(true), TaskStatusSwitch::Tap::Undone);
    EXPECT_FALSE(sw->isArmed());
    advanceTo(1.5);
    EXPECT_EQ(sw->tap(true), TaskStatusSwitch::Tap::Armed);
    // The first arming's check would fall due here.
    advanceTo(2.2);
    EXPECT_TRUE(sentActions().empty());
    EXPECT_TRUE(sw->isArmed());
    // The second arming came at 1.5, so its check falls due at 3.5 and has passed by 3.6.
    advanceTo(3.6);
    ASSERT_TRUE(settleRequests(1));
    // A long further wait shows that the change goes out once and is not repeated.
    advanceTo(8);
    EXPECT_EQ(sentActions().size(), 1u);
    // The first arming's check at 2.0 adds no redraw, as the switch had been undone and armed anew
    // by then.
    EXPECT_EQ(redraws, 4);  // armed, undone, armed, sent
}

TEST_F(TaskDetailActionsTest, TwoTapsSendNothingAndWithoutTheRightNothingIsArmed)
{
    auto sw = switchSending(TaskStatusAction::CompleteMyPart);
    sw->tap(true);
    advanceTo(1);
    sw->tap(true);
    advanceTo(5);
    EXPECT_TRUE(sentActions().empty());
    EXPECT_FALSE(sw->isArmed());

    auto refused = switchSending(TaskStatusAction::CompleteMyPart);
    // The argument of tap says whether the user may change the status. Without that right the
    // switch stays unarmed and a message appears, which is gone again ten seconds later.
    EXPECT_EQ(refused->tap(false), TaskStatusSwitch::Tap::Refused);
    EXPECT_FALSE(refused->isArmed());
    EXPECT_TRUE(driver->isShown(taskdetail::kNoRightText));
    advanceTo(10);
    EXPECT_TRUE(sentActions().empty());
    EXPECT_FALSE(driver->isShown(taskdetail::kNoRightText));
}

TEST_F(TaskDetailActionsTest, AFailedChangeReloadsAVanishedTaskClosesAndOfflineTheNetworkToastShows)
{
    struct Case {
        const char* label;
        bool offline;
        FakeRestReply reply;
        const char* shown;
        bool reload;
        bool vanished;
    };
    // Code 40012 leads to the vanished handler, while the other failure and a missing network lead
    // to a reload. The offline case is given a success reply on purpose: if the request went out
    // after all, changed would be set and the case would fail.
    const Case cases[] = {
        { "a failure", false, ProjectRoutes::failure("50001", "状态修改失败"), "状态修改失败", true, false },
        { "the task is gone", false, ProjectRoutes::failure("40012", "任务不存在"), "任务不存在", false, true },
        { "no network", true, ProjectRoutes::success(Json::object()), kNetworkPoorRetryLater, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::Reachability::shared().setOverride(
            c.offline ? std::optional(platform::NetworkStatus::NotReachable) : std::nullopt);
        routes.reply("PUT", kStatusPath, c.reply);
        bool reloaded = false, vanished = false, changed = false;
        // The handlers are given by position: changed, reload, vanished. They hold references to
        // this round's locals, which is why the round waits for an outcome before it ends.
        taskdetail::sendStatusChange(task, TaskStatusAction::CompleteMyPart,
            { [&](const auto&) { changed = true; }, [&] { reloaded = true; }, [&] { vanished = true; } });
        ASSERT_TRUE(settleUntil([&] { return reloaded || vanished || changed; }));
        EXPECT_FALSE(changed);
        EXPECT_EQ(reloaded, c.reload);
        EXPECT_EQ(vanished, c.vanished);
        EXPECT_TRUE(driver->isShown(c.shown));
        // Boxes are cleared so that the message of one case cannot be found by the next one's
        // check.
        AlertBox::removeBoxes();
    }
}

TEST_F(TaskDetailActionsTest, ASuccessHandsOverTheChangedCopyAndLeavesTheShownTask)
{
    // The answer lists me among those who completed their part, the fourth argument of taskJson,
    // which the task in the fixture does not.
    routes.reply("PUT", kStatusPath, ProjectRoutes::success(taskJson("t1", kColleague, {}, { kMe }, { { "status", 1 } })));
    std::shared_ptr<QRBTask> changed;
    taskdetail::sendStatusChange(task, TaskStatusAction::CompleteMyPart, { [&](const auto& t) { changed = t; }, nullptr, nullptr });
    ASSERT_TRUE(settleUntil([&] { return changed != nullptr; }));
    // The result is a separate object. The task passed in keeps its empty list, so whoever still
    // shows it sees no change until they take over the copy.
    EXPECT_NE(changed, task);
    EXPECT_EQ(changed->completedPrincipalUsers().size(), 1u);
    EXPECT_TRUE(task->completedPrincipalUsers().empty());
}

TEST(TaskMoreMenu, ItemsInOrderWithDeleteFirstAndTheIndexesShifted)
{
    using A = TaskStatusAction;
    struct Case {
        bool needTreasure;
        A action;
        bool canDelete;
        std::vector<std::string> sheet;
    };
    // The order is delete, favourite, status command, cancel, and an entry that does not apply is
    // left out. Later indexes then move up: 收藏 is at 1 in the first case but at 0 in the second,
    // where nothing may be deleted.
    const Case cases[] = {
        { true, A::CompleteMyPart, true, { "删除", "收藏", "完成任务", "取消" } },
        { true, A::WithdrawMyPart, false, { "收藏", "取消完成", "取消" } },
        { false, A::ConfirmCompletion, false, { "确认完成", "取消" } },
        { false, A::Reopen, true, { "删除", "重新打开", "取消" } },
        { true, A::Nothing, true, { "删除", "收藏", "取消" } },
        { false, A::Nothing, true, { "删除", "取消" } },
        { false, A::Nothing, false, { "取消" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sheet));
        const auto menu = taskdetail::moreMenu(c.needTreasure, c.action, c.canDelete);
        EXPECT_EQ(menu.sheetTitles(), c.sheet);
        // Cancel does not count as content, so a sheet holding 取消 alone is an empty menu.
        EXPECT_EQ(menu.isEmpty(), c.sheet.size() == 1);
        // The bound stops one short of the end because the last title is 取消, which is no command.
        for (std::size_t i = 0; i + 1 < c.sheet.size(); ++i)
            EXPECT_EQ(menu.commandAt(i), c.sheet[i]);
        // The index of 取消 and indexes past the end both give no value, so a caller can pass on
        // whatever index the sheet reports.
        EXPECT_FALSE(menu.commandAt(c.sheet.size() - 1).has_value());
        EXPECT_FALSE(menu.commandAt(c.sheet.size() + 3).has_value());
    }
    EXPECT_TRUE(taskdetail::isStatusCommand("重新打开"));
    EXPECT_FALSE(taskdetail::isStatusCommand("收藏"));
    EXPECT_FALSE(taskdetail::isStatusCommand("删除"));
}

TEST(TaskStatusSwitchLook, TextsAndColoursFollowTheStatusActionAndTheProject)
{
    using A = TaskStatusAction;
    using platform::Color;
    EXPECT_EQ(taskdetail::statusSwitchText(A::CompleteMyPart), "完成任务");
    // The armed texts begin with a space because a tick goes in front of them: the detail screen's
    // button reads "✓ 任务已确认完成".
    EXPECT_EQ(taskdetail::statusArmedText(A::ConfirmCompletion), " 任务已确认完成");
    EXPECT_EQ(taskdetail::statusArmedText(A::Reopen), " 任务已重新开启");
    EXPECT_EQ(taskdetail::statusSwitchText(A::Nothing), "");
    // These are samples, not the whole table: each line takes another action and another of the
    // normal, armed and pressed colours.
    EXPECT_EQ(taskdetail::statusSwitchColors(A::CompleteMyPart, true).normal, Color::rgb(26, 179, 148));
    EXPECT_EQ(taskdetail::statusSwitchColors(A::ConfirmCompletion, false).armed, Color::rgb(98, 185, 242));
    EXPECT_EQ(taskdetail::statusSwitchColors(A::Reopen, true).pressed, Color::rgb(191, 191, 191));
}

} // namespace projectclienttest
