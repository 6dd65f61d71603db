/*
 * Turns a status action into its texts, code and colours, builds the More menu, and runs the
 * delayed status change. One table feeds the switch, the menu and the code sent, so a menu text
 * can be recognised later as a status command. A tap arms the switch, the main run loop calls back
 * after the undo window, and onSend lets the owner start the sending. sendStatusChange then
 * reports the outcome through the handlers it was given.
 */
#include "tasks/TaskDetailActions.h"

#include <nlohmann/json.hpp>

#include <array>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "platform/foundation/RunLoop.h"
#include "tasks/KVDProjectManager.h"
#include "tasks/QRBTask.h"

namespace taskdetail {

namespace {

struct StatusTexts {
    const char* switchText;
    const char* armedText;
    std::int64_t code;
};

// The row index is the numeric value of the TaskStatusAction, so the rows must stay in the enum's
// order. The switch texts must also stay distinct from the other menu items, since isStatusCommand
// compares by text.
constexpr std::array<StatusTexts, 4> kStatusTexts { {
    { "完成任务", " 任务已完成", 2 },
    { "取消完成", " 完成已取消", 0 },
    { "确认完成", " 任务已确认完成", 3 },
    { "重新打开", " 任务已重新开启", 0 },
} };

const StatusTexts* statusTextsOf(TaskStatusAction action)
{
    // The unsigned cast lets one comparison reject every value outside the table, as a negative
    // one becomes huge.
    const auto index = static_cast<std::uint64_t>(action);
    return index < kStatusTexts.size() ? &kStatusTexts[index] : nullptr;
}

std::uint64_t nextSwitchNumber()
{
    static std::uint64_t number = 0;
    return ++number;
}

} // namespace

std::int64_t statusActionCode(TaskStatusAction action)
{
    const auto* texts = statusTextsOf(action);
    // The fallback 0 is also the code of withdrawing and reopening, so the result alone can't tell
    // that there was no action.
    return texts ? texts->code : 0;
}

std::string statusSwitchText(TaskStatusAction action)
{
    const auto* texts = statusTextsOf(action);
    return texts ? texts->switchText : "";
}

std::string statusArmedText(TaskStatusAction action)
{
    const auto* texts = statusTextsOf(action);
    return texts ? texts->armedText : "";
}

SwitchColors statusSwitchColors(TaskStatusAction action, bool projectTask)
{
    using platform::Color;
    // Tested before the project flag, so these two actions are grey for project tasks too. The
    // colours are given in the order normal, armed, pressed.
    if (action == TaskStatusAction::WithdrawMyPart || action == TaskStatusAction::Reopen)
        return { Color::rgb(204, 204, 204), Color::rgb(215, 215, 215), Color::rgb(191, 191, 191) };
    if (projectTask)
        return { Color::rgb(26, 179, 148), Color::rgb(71, 194, 169), Color::rgb(23, 160, 132) };
    return { Color::rgb(40, 155, 240), Color::rgb(98, 185, 242), Color::rgb(48, 151, 217) };
}

std::vector<std::string> MoreMenu::sheetTitles() const
{
    std::vector<std::string> titles;
    if (hasDelete)
        titles.push_back(kDeleteItem);
    titles.insert(titles.end(), items.begin(), items.end());
    titles.push_back(kCancelItem);
    return titles;
}

std::optional<std::string> MoreMenu::commandAt(std::size_t sheetIndex) const
{
    if (hasDelete) {
        if (sheetIndex == 0)
            return std::string(kDeleteItem);
        // Shifts the index past the delete button. With delete and two items, index 2 becomes 1
        // and gives the second item, while index 3 becomes 2 and gives nothing, being the cancel
        // button.
        --sheetIndex;
    }
    if (sheetIndex < items.size())
        return items[sheetIndex];
    return std::nullopt;
}

MoreMenu moreMenu(bool needTreasure, TaskStatusAction action, bool canDelete)
{
    MoreMenu menu;
    menu.hasDelete = canDelete;
    if (needTreasure)
        menu.items.push_back(kTreasureItem);
    if (statusTextsOf(action))
        menu.items.push_back(statusSwitchText(action));
    return menu;
}

bool isStatusCommand(const std::string& command)
{
    for (const auto& texts : kStatusTexts)
        if (command == texts.switchText)
            return true;
    return false;
}

void showFailure(const std::string& message, double seconds)
{
    if (message == AlertBox::kOfflineText)
        AlertBox::showMessage(kNetworkPoorRetryLater, 1.5);
    else
        AlertBox::showMessage(message, seconds);
}

// --- The switch ---

std::shared_ptr<TaskStatusSwitch> TaskStatusSwitch::create()
{
    return std::shared_ptr<TaskStatusSwitch>(new TaskStatusSwitch());
}

TaskStatusSwitch::TaskStatusSwitch()
    : key_("TaskStatusSwitch." + std::to_string(nextSwitchNumber()))
{
}

TaskStatusSwitch::~TaskStatusSwitch() = default;

TaskStatusSwitch::Tap TaskStatusSwitch::tap(bool mayChange)
{
    if (!mayChange) {
        AlertBox::showMessage(kNoRightText, kStatusFailureSeconds);
        return Tap::Refused;
    }
    if (armed_) {
        undo();
        return Tap::Undone;
    }
    arm();
    return Tap::Armed;
}

void TaskStatusSwitch::arm()
{
    setArmed(true);
    // The keyed call replaces the pending check: the window always runs from
    // the last arming.
    platform::RunLoop::main().schedule(key_, kUndoSeconds, [self = shared_from_this()] {
        if (!self->armed_)
            return;
        // Disarming comes before onSend, so the owner's callback sees an unarmed switch and may
        // arm it again without that being overwritten here.
        self->setArmed(false);
        if (self->onSend)
            self->onSend();
    });
}

void TaskStatusSwitch::undo()
{
    platform::RunLoop::main().cancel(key_);
    setArmed(false);
}

void TaskStatusSwitch::setArmed(bool armed)
{
    // The flag is set before the callback, which can therefore read isArmed. The callback also
    // runs when the value stays the same, as on a second arm().
    armed_ = armed;
    if (onArmedChanged)
        onArmedChanged();
}

// --- Sending ---

void sendStatusChange(const std::shared_ptr<QRBTask>& task, TaskStatusAction action, StatusChangeHandlers handlers)
{
    // Returns before the indicator is shown, and none of the handlers is called.
    if (!task)
        return;
    showGlobalLoading();
    // The request works on a copy, so a failed change leaves the caller's task as it was.
    KVDProjectManager::sharedManager().changeTaskToSatus(task->copy(), statusActionCode(action),
        [handlers = std::move(handlers)](const std::shared_ptr<QRBTask>& changed,
                                         const KVDProjectManager::Message& message, StatusKind kind) {
            hideGlobalLoading();
            if (message) {
                // A server failure kind leads to onVanished and any other failure to onReload,
                // never both. The message is shown in either case.
                if (isServerFailureKind(kind) && handlers.onVanished)
                    handlers.onVanished();
                showFailure(*message, kStatusFailureSeconds);
                if (!isServerFailureKind(kind) && handlers.onReload)
                    handlers.onReload();
                return;
            }
            if (handlers.onChanged)
                handlers.onChanged(changed);
        });
}

} // namespace taskdetail
