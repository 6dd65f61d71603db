/*
 * Tests the rules that decide how a column looks and what it offers, as plain functions with no
 * view behind them. appearanceFor() turns a state, the user's rights and a task count into
 * opacities, heights and flags, which are checked against tables of expected values. The other
 * rules choose the options in the sheet, the question asked before a delete, and whether a typed
 * name is accepted. The tests share no state, so their order doesn't matter.
 */
#include "projects/KVDKanbanBoardRules.h"

#include <gtest/gtest.h>

namespace {

using namespace KVDKanbanBoardRules;

TEST(KanbanBoardRulesTest, EachStateShowsItsOwnParts)
{
    struct Case {
        const char* label;
        unsigned state;
        bool composeButton;
        std::size_t tasks;
        // top, create view, bottom bar, add, ok/cancel, naming field, empty label, content
        double alphas[8];
        double bottomBarHeight;
        bool clearBottomBar, emptyLabelInsteadOfTable;
    };
    // The two empty-list rows differ by the compose button alone. Without it the bottom bar keeps
    // its opacity of 1 but shrinks to height 0, and the empty label takes the place of the table.
    const Case cases[] = {
        { "list", KVDKanbanBoardStateList, true, 3, { 1, 0, 1, 1, 0, 0, 0, 1 }, 50, false, false },
        { "empty list for a member", KVDKanbanBoardStateList, true, 0, { 1, 0, 1, 1, 0, 0, 0, 1 }, 50, false, false },
        { "empty list for an outsider", KVDKanbanBoardStateList, false, 0, { 1, 0, 1, 1, 0, 0, 1, 1 }, 0, false, true },
        { "create entry", KVDKanbanBoardStateCreateEntry, true, 0, { 0, 1, 0, 0, 0, 0, 0, 0 }, 50, false, false },
        { "composing", KVDKanbanBoardStateComposingTask, true, 3, { 0, 0, 1, 0, 1, 0, 0, 1 }, 50, false, false },
        { "naming a list", KVDKanbanBoardStateNamingList, true, 0, { 0, 0, 1, 0, 1, 1, 0, 1 }, 44, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The third argument is the opposite of the second throughout, so the two flags are
        // covered in the pairs true/false and false/true only.
        const auto a = appearanceFor(c.state, c.composeButton, !c.composeButton, c.tasks, true, true);
        // The order has to match that of the alphas column in the table, since the two are
        // compared by index and a failure prints just that index.
        const double shown[8] = { a.topBar, a.createBoardView, a.bottomBar, a.addTaskButton, a.okButton,
                                  a.createBoardTextField, a.emptyBoardWarningLabel, a.contentView };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(shown[i], c.alphas[i]) << i;
        // OK and cancel share one value, as do the naming field and its container, which is why
        // the table has one number for each pair.
        EXPECT_EQ(a.okButton, a.cancelButton);
        EXPECT_EQ(a.createBoardTextField, a.createBoardTextFieldContainer);
        EXPECT_EQ(a.bottomBarHeight, c.bottomBarHeight);
        EXPECT_EQ(a.bottomBarClear, c.clearBottomBar);
        EXPECT_EQ(a.emptyLabelInsteadOfTable, c.emptyLabelInsteadOfTable);
    }
    EXPECT_TRUE(isBusy(KVDKanbanBoardStateComposingTask));
    EXPECT_TRUE(isBusy(KVDKanbanBoardStateNamingList));
    EXPECT_FALSE(isBusy(KVDKanbanBoardStateList));
    EXPECT_FALSE(isBusy(KVDKanbanBoardStateCreateEntry));
}

TEST(KanbanBoardRulesTest, RightsDecideTheOptions)
{
    struct Case {
        bool canDelete, canRename;
        bool buttonHidden;
        std::vector<std::string> sheet;
    };
    const Case cases[] = {
        { true, true, false, { kDeleteList, kRename } },
        { true, false, false, { kDeleteList } },
        { false, true, false, { kRename } },
        { false, false, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canDelete << c.canRename);
        // The flag depends on the rights alone, so it must come out the same for each state, even
        // where the top bar itself is transparent.
        for (unsigned state = 1; state <= 4; ++state)
            EXPECT_EQ(appearanceFor(state, true, false, 1, c.canDelete, c.canRename).optionsButtonHidden, c.buttonHidden);
        // With no rights the list is empty, which goes with the hidden button. The cancel entry
        // seen on screen isn't part of this result.
        EXPECT_EQ(optionsSheetButtons(c.canDelete, c.canRename), c.sheet);
    }
}

TEST(KanbanBoardRulesTest, NamesAndPrompts)
{
    // The argument is the number of tasks in the list: with 2 the question mentions the tasks that
    // go with it, with 0 it mentions the list alone.
    EXPECT_STREQ(deletePromptTitle(2), "确定删除该列表及任务吗？");
    EXPECT_STREQ(deletePromptTitle(0), "确认删除该任务列表吗？");
    // Blanks and line breaks are trimmed at both ends. If nothing is left there is no name at all,
    // which a caller can tell apart from an empty string.
    EXPECT_EQ(acceptedName("  待办 \n"), std::optional<std::string>("待办"));
    for (const char* blank : { "", " ", "\n\t", "\u3000" })
        EXPECT_EQ(acceptedName(blank), std::nullopt) << blank;
}

} // namespace
