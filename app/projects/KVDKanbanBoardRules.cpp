/*
 * Turns a column's state and the user's rights into what its views show, which options are
 * offered, which deletion question is asked and whether a typed name is accepted. Nothing is
 * remembered between calls, so the same arguments give the same answer. acceptedName relies on
 * kvd_trimmedText, and a name of white space alone is refused.
 */
#include "projects/KVDKanbanBoardRules.h"

namespace KVDKanbanBoardRules {

Appearance appearanceFor(unsigned state, bool needComposeTaskButton, bool needEmptyBoardIndicator, std::size_t taskCount,
                         bool canDeleteBoard, bool canRenameBoard)
{
    // Each state sets only what differs from the defaults, so an unknown state shows no part. The
    // options button depends on the rights alone, whatever the state.
    Appearance a;
    a.optionsButtonHidden = !(canDeleteBoard || canRenameBoard);
    switch (state) {
    case KVDKanbanBoardStateList:
        a.topBar = 1;
        a.bottomBar = 1;
        a.addTaskButton = 1;
        a.contentView = 1;
        a.emptyBoardWarningLabel = !needComposeTaskButton && taskCount == 0 ? 1 : 0;
        a.bottomBarHeight = needComposeTaskButton ? 50 : 0;
        a.emptyLabelInsteadOfTable = needEmptyBoardIndicator && taskCount == 0;
        break;
    case KVDKanbanBoardStateCreateEntry:
        a.createBoardView = 1;
        break;
    case KVDKanbanBoardStateComposingTask:
        a.bottomBar = 1;
        a.okButton = 1;
        a.cancelButton = 1;
        a.contentView = 1;
        break;
    case KVDKanbanBoardStateNamingList:
        a.bottomBar = 1;
        a.bottomBarClear = true;
        a.okButton = 1;
        a.cancelButton = 1;
        a.createBoardTextField = 1;
        a.createBoardTextFieldContainer = 1;
        a.contentView = 1;
        a.bottomBarHeight = 44;
        break;
    default:
        break;
    }
    return a;
}

std::vector<std::string> optionsSheetButtons(bool canDeleteBoard, bool canRenameBoard)
{
    std::vector<std::string> buttons;
    if (canDeleteBoard)
        buttons.emplace_back(kDeleteList);
    if (canRenameBoard)
        buttons.emplace_back(kRename);
    return buttons;
}

const char* deletePromptTitle(std::size_t taskCount)
{
    return taskCount > 0 ? kDeleteListWithTasks : kDeleteEmptyList;
}

std::optional<std::string> acceptedName(const std::string& typed)
{
    std::string name = kvd_trimmedText(typed);
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace KVDKanbanBoardRules

std::string kvd_trimmedText(const std::string& text)
{
    // This character takes several bytes (three in UTF-8), so it is compared and skipped as a
    // whole. Dropping its bytes one by one could cut other characters that share them.
    static const std::string kIdeographicSpace = "\u3000";
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        if (isSpace(text[begin]))
            ++begin;
        else if (text.compare(begin, kIdeographicSpace.size(), kIdeographicSpace) == 0)
            begin += kIdeographicSpace.size();
        else
            break;
    }
    // The size test keeps the subtraction from wrapping and the end from passing begin. A space,
    // "a" and an ideographic space make 5 bytes: begin stops at 1, end goes from 5 to 2, and "a"
    // is left.
    while (end > begin) {
        if (isSpace(text[end - 1]))
            --end;
        else if (end - begin >= kIdeographicSpace.size()
                 && text.compare(end - kIdeographicSpace.size(), kIdeographicSpace.size(), kIdeographicSpace) == 0)
            end -= kIdeographicSpace.size();
        else
            break;
    }
    return text.substr(begin, end - begin);
}
