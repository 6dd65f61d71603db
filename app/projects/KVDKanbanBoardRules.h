#pragma once
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The task-list column's states and what each shows, the options it offers
// and how it checks names: the rules the column's views follow.

// 1 a task list at rest (the only state that drags and takes dragged cards),
// 2 the create-list offer, 3 composing a task, 4 naming a new list.
constexpr unsigned KVDKanbanBoardStateList = 1;
constexpr unsigned KVDKanbanBoardStateCreateEntry = 2;
constexpr unsigned KVDKanbanBoardStateComposingTask = 3;
constexpr unsigned KVDKanbanBoardStateNamingList = 4;

namespace KVDKanbanBoardRules {

constexpr const char* kDeleteList = "删除列表";
constexpr const char* kRename = "重命名";
constexpr const char* kCancel = "取消";
constexpr const char* kConfirm = "确认";
constexpr const char* kSave = "保存";
constexpr const char* kEmptyListName = "不能输入空的任务列表名称";
// The longest list name the server keeps.
constexpr std::int64_t kListNameLimit = 50;
constexpr const char* kDeleteListWithTasks = "确定删除该列表及任务吗？";
constexpr const char* kDeleteEmptyList = "确认删除该任务列表吗？";
constexpr const char* kOptionImage = "project_board_more_option_button";
// Posted before the options show, so the board's search bar closes.
constexpr const char* kProjectCloseSearchBar = "KVDProjectCloseSearchBar";

// A column that composes a task or names a list: no drag starts and the
// board is not reloaded under it.
inline bool isBusy(unsigned state)
{
    return state == KVDKanbanBoardStateComposingTask || state == KVDKanbanBoardStateNamingList;
}

struct Appearance {
    double topBar = 0;
    double createBoardView = 0;
    double bottomBar = 0;
    double addTaskButton = 0;
    double okButton = 0;
    double cancelButton = 0;
    double createBoardTextField = 0;
    double createBoardTextFieldContainer = 0;
    double emptyBoardWarningLabel = 0;
    double contentView = 0;
    double bottomBarHeight = 50;
    bool bottomBarClear = false;
    // List state: the empty-list label takes the table's place.
    bool emptyLabelInsteadOfTable = false;
    bool optionsButtonHidden = true;
};

Appearance appearanceFor(unsigned state, bool needComposeTaskButton, bool needEmptyBoardIndicator, std::size_t taskCount,
                         bool canDeleteBoard, bool canRenameBoard);
// The options sheet's buttons before "取消": "删除列表" first when allowed.
std::vector<std::string> optionsSheetButtons(bool canDeleteBoard, bool canRenameBoard);
const char* deletePromptTitle(std::size_t taskCount);
// The name without white space and line breaks at both ends; none when
// nothing else is left.
std::optional<std::string> acceptedName(const std::string& typed);

} // namespace KVDKanbanBoardRules

// Texts the user typed, without white space and line breaks (the
// ideographic space included) at both ends.
std::string kvd_trimmedText(const std::string& text);
