#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SDK/NetClient/QRBStatusCode.h"
#include "platform/graphics/Color.h"
#include "tasks/TaskRules.h"

class QRBTask;

// The task detail's actions that need no screen: the status switch with its
// undo window, the More menu's items, and sending a status change. Main
// thread.
namespace taskdetail {

constexpr double kUndoSeconds = 2.0;
constexpr double kStatusFailureSeconds = 2.0;
constexpr const char* kNoRightText = "对不起,您没有权限";
constexpr const char* kTreasureItem = "收藏";
constexpr const char* kDeleteItem = "删除";
constexpr const char* kCancelItem = "取消";

// The action code the server takes for each status action: complete my part
// 2, withdraw 0, confirm 3, reopen 0; nothing to offer sends 0.
std::int64_t statusActionCode(TaskStatusAction action);
// "完成任务", "取消完成", "确认完成", "重新打开"; empty for Nothing.
std::string statusSwitchText(TaskStatusAction action);
// The armed look's text (" 任务已完成", …); empty for Nothing.
std::string statusArmedText(TaskStatusAction action);

struct SwitchColors {
    platform::Color normal;
    platform::Color armed;
    platform::Color pressed;
};
// Green for a project task's completing actions, blue for another task's,
// grey for withdrawing and reopening.
SwitchColors statusSwitchColors(TaskStatusAction action, bool projectTask);

// The More menu: the destructive "删除" (shown first) and the other items.
struct MoreMenu {
    bool hasDelete = false;
    std::vector<std::string> items;

    bool isEmpty() const { return !hasDelete && items.empty(); }
    // The sheet's buttons in order: "删除" first, the items, then "取消".
    std::vector<std::string> sheetTitles() const;
    // What the sheet's button at the index does: "删除", an item's text, or
    // nothing for the cancel button and indexes outside the sheet.
    std::optional<std::string> commandAt(std::size_t sheetIndex) const;
};
MoreMenu moreMenu(bool needTreasure, TaskStatusAction action, bool canDelete);
// Status texts of the menu run the same armed change as the switch.
bool isStatusCommand(const std::string& command);

// A failure's message in the message box for the seconds; without network
// the unreachable-network toast instead, since the box keeps the offline
// text to itself and the user would see nothing happen.
void showFailure(const std::string& message, double seconds);

// The status switch's state: a change is armed by a tap, undone by the next
// tap, and sent when its check falls due 2 s after the last arming. Each
// arming and each undo cancels the pending check, so an undone change can
// never be sent by a check scheduled before the undo.
class TaskStatusSwitch : public std::enable_shared_from_this<TaskStatusSwitch> {
public:
    enum class Tap { Refused, Undone, Armed };

    static std::shared_ptr<TaskStatusSwitch> create();
    ~TaskStatusSwitch();
    TaskStatusSwitch(const TaskStatusSwitch&) = delete;
    TaskStatusSwitch& operator=(const TaskStatusSwitch&) = delete;

    // Without the right nothing is armed; an armed change is undone;
    // otherwise a change is armed.
    Tap tap(bool mayChange);
    void arm();
    void undo();
    bool isArmed() const { return armed_; }

    // Called whenever the armed state changes (the switch redraws).
    std::function<void()> onArmedChanged;
    // Called when the check falls due while armed, after disarming. The
    // pending check holds the switch until it has run.
    std::function<void()> onSend;

private:
    TaskStatusSwitch();
    void setArmed(bool armed);

    std::string key_;
    bool armed_ = false;
};

// Sends a change of the task's status with the code of its status action,
// from a copy, behind the key window's indicator. A success hands over the
// updated copy; a failure shows its message for 2 s (the network toast when
// offline) and asks for a reload, or for closing when the server says the
// task is gone (kind above 4, for example "40012").
struct StatusChangeHandlers {
    std::function<void(const std::shared_ptr<QRBTask>& changed)> onChanged;
    std::function<void()> onReload;
    std::function<void()> onVanished;
};
void sendStatusChange(const std::shared_ptr<QRBTask>& task, TaskStatusAction action, StatusChangeHandlers handlers);

} // namespace taskdetail
