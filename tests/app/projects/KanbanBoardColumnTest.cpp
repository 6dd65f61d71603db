/*
 * Drives single board columns by taps and typing, and checks both what a column shows and what
 * reaches the project data. A test builds a project, puts it on screen with show(), brings the
 * wanted column to its page with showColumn() and then taps its parts. The recorder logs column
 * actions as strings and passes them on to the model, so the event log, dataIds() and the visible
 * cards can be compared after a step. Lists have the ids l0, l1 and so on, and for the leader the
 * column after the last list is the one that creates lists.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "projects/KVDComposeTaskViewController.h"
#include "projects/KVDGradientView.h"
#include "projects/KVDLabelLikeTextField.h"
#include "projects/KVDScrollWhileDo.h"

namespace projectclienttest {

class KanbanBoardColumnTest : public KanbanBoardScreenTest {
public:
    // Reads the titles in the order the alert holds them. With no alert on screen the result is
    // empty, so a match with a non-empty list also proves that the sheet came up.
    std::vector<std::string> sheetTitles() const
    {
        std::vector<std::string> titles;
        if (auto alert = driver->visibleAlert())
            for (const auto& action : alert->actions())
                titles.push_back(action->title());
        return titles;
    }
};

TEST_F(KanbanBoardColumnTest, TheOptionsFollowTheUsersRights)
{
    struct Case {
        const char* user;
        bool button;
        std::vector<std::string> sheet;
    };
    // A participator may neither delete nor rename lists here.
    for (const auto& c : { Case { kMe, true, { "删除列表", "重命名", "取消" } }, Case { kColleague, false, {} } }) {
        SCOPED_TRACE(c.user);
        show(projectWith({ { "a0" } }), c.user);
        // For the colleague this is the whole check: a hidden button can't be tapped, so the empty
        // sheet in that case is never compared.
        EXPECT_EQ(!column(0)->topBarButton()->isHidden(), c.button);
        if (c.button) {
            // The observer writes to closes by reference, and closes ends with this block. That is
            // why the observer is removed before the block closes: a later notification would
            // write to a variable that is gone.
            int closes = 0;
            platform::NotificationCenter::defaultCenter().addObserver(this, KVDKanbanBoardRules::kProjectCloseSearchBar,
                [&](const platform::Notification&) { ++closes; });
            ASSERT_TRUE(driver->tap(column(0)->topBarButton()));
            EXPECT_EQ(closes, 1) << "the search bar closes before the sheet shows";
            EXPECT_EQ(sheetTitles(), c.sheet);
            ASSERT_TRUE(driver->answerAlert("取消"));
            platform::NotificationCenter::defaultCenter().removeObserver(this, KVDKanbanBoardRules::kProjectCloseSearchBar);
        }
        // show() pushes a new screen in each round, so the old one is popped before the next
        // user's board goes up.
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(KanbanBoardColumnTest, DeletingAsksByWhetherTheListHoldsTasks)
{
    struct Case {
        std::size_t list;
        const char* prompt;
        const char* answer;
        std::string data;
    };
    // Confirming on l0 leaves just the empty l1, which prints as nothing. Confirming on the empty
    // l1 asks the shorter question and leaves "a0". Cancelling keeps both lists, and the empty
    // second one still prints its separator: "a0 | ".
    for (const auto& c : { Case { 0, "确定删除该列表及任务吗？", "确认", "" }, Case { 1, "确认删除该任务列表吗？", "确认", "a0" },
             Case { 0, "确定删除该列表及任务吗？", "取消", "a0 | " } }) {
        SCOPED_TRACE(c.prompt);
        // The recorder lives as long as the test, so its log would otherwise carry over from one
        // round to the next.
        recorder->events.clear();
        show(projectWith({ { "a0" }, {} }));
        showColumn(c.list);
        ASSERT_TRUE(driver->tap(column(c.list)->topBarButton()));
        // Choosing delete in the options sheet changes no data yet; it brings up a second alert,
        // and the answer to that one decides.
        ASSERT_TRUE(driver->answerAlert("删除列表"));
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.prompt);
        ASSERT_TRUE(driver->answerAlert(c.answer));
        EXPECT_EQ(dataIds(), c.data);
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(KanbanBoardColumnTest, RenamingInTheTitleBarRefusesBlanks)
{
    show(projectWith({ { "a0" } }));
    auto col = column(0);
    ASSERT_TRUE(driver->tap(col->topBarButton()));
    ASSERT_TRUE(driver->answerAlert("重命名"));
    driver->wait(0.1);
    // While the title is being edited, the options button doubles as the save button. The next tap
    // on it therefore submits the name and doesn't open the sheet again.
    EXPECT_EQ(col->topBarButton()->title(), "保存");
    EXPECT_FALSE(col->topBarTitleField()->isLabelLike());
    EXPECT_TRUE(col->topBarTitleField()->isFirstResponder());
    // U+3000 is the ideographic space. A name made of it and plain blanks has to count as empty,
    // so trimming ASCII blanks alone would let this one through.
    col->topBarTitleField()->setText(" \u3000 ");
    ASSERT_TRUE(driver->tap(col->topBarButton()));
    EXPECT_TRUE(driver->isShown("不能输入空的任务列表名称"));
    EXPECT_EQ(col->topBarButton()->title(), "保存") << "editing goes on";
    EXPECT_TRUE(recorder->events.empty());
    // Moves the clock beyond the fade of the refusal message before the next name is tried.
    clock.advance(1 + AlertBox::kFadeSeconds + 0.1);
    col->topBarTitleField()->setText("  设计稿 ");
    ASSERT_TRUE(driver->tap(col->topBarButton()));
    // Comparing the whole log shows two things: the refused attempt sent no event, and the
    // accepted name arrives with its outer blanks trimmed.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "rename l0 设计稿" }));
    EXPECT_EQ(model->uiProject()->taskBoards()[0]->boardName(), "设计稿");
    // The column is fetched again, not taken from col, so the check holds for whichever column the
    // board shows after the rename.
    EXPECT_TRUE(column(0)->topBarTitleField()->isLabelLike());
    EXPECT_EQ(column(0)->topBarButton()->title(), "");
}

TEST_F(KanbanBoardColumnTest, ANewListIsNamedInTheLastColumn)
{
    show(projectWith({ { "a0" } }));
    // The project has one list at index 0, so index 1 is the create-list column that the leader
    // gets.
    auto last = column(1);
    showColumn(1);
    ASSERT_TRUE(driver->tap(std::string("+ ") + KVDKanbanBoard::kCreateBoardTitle));
    EXPECT_EQ(last->state(), KVDKanbanBoardStateNamingList);
    EXPECT_TRUE(last->createBoardTextField()->isFirstResponder());
    ASSERT_TRUE(driver->tap(last->okButton()));
    EXPECT_TRUE(driver->isShown("不能输入空的任务列表名称"));
    EXPECT_TRUE(last->okButton()->isEnabled()) << "a refused name leaves OK usable";
    // Cancel does more than close the field: it also clears the text, so a later attempt starts
    // empty.
    ASSERT_TRUE(driver->tap(last->cancelButton()));
    EXPECT_EQ(last->state(), KVDKanbanBoardStateCreateEntry);
    EXPECT_EQ(last->createBoardTextField()->text(), "");
    ASSERT_TRUE(driver->tap(std::string("+ ") + KVDKanbanBoard::kCreateBoardTitle));
    // No tap on the field comes first. The text lands there because entering the naming state
    // gives the field the focus.
    ASSERT_TRUE(driver->type("测试"));
    ASSERT_TRUE(driver->tap(last->okButton()));
    // A single entry proves that neither the refused blank name nor the cancelled attempt was
    // reported.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "add list 测试" }));
    EXPECT_EQ(model->uiProject()->taskBoards().size(), 2u);
    EXPECT_EQ(model->uiProject()->taskBoards()[1]->boardName(), "测试");
}

TEST_F(KanbanBoardColumnTest, EachStateShowsItsParts)
{
    show(projectWith({ { "a0" }, {} }), kMe);
    // Opacities of the parts that tell the states apart, 1 for shown and 0 for hidden. They are
    // compared exactly, so a fade that is still running would fail the test.
    struct Look {
        double topBar, bottomBar, addTask, ok, content, createView;
    };
    auto look = [](const KVDKanbanBoard& c) {
        return Look { c.topBar()->alpha(), c.bottomBar()->alpha(), c.addTaskButton()->alpha(), c.okButton()->alpha(),
                      c.contentView()->alpha(), c.createBoardView()->alpha() };
    };
    auto same = [](const Look& a, const Look& b) {
        return a.topBar == b.topBar && a.bottomBar == b.bottomBar && a.addTask == b.addTask && a.ok == b.ok && a.content == b.content
               && a.createView == b.createView;
    };
    EXPECT_TRUE(same(look(*column(0)), { 1, 1, 1, 0, 1, 0 }));
    // Lists l0 and l1 take columns 0 and 1, so column 2 is the create-list column. At rest it
    // shows its create view and none of the parts of a list.
    EXPECT_TRUE(same(look(*column(2)), { 0, 0, 0, 0, 0, 1 }));
    EXPECT_EQ(column(2)->frame().height(), KVDKanbanBoard::kCreateBoardHeight);
    showColumn(2);
    ASSERT_TRUE(driver->tap(std::string("+ ") + KVDKanbanBoard::kCreateBoardTitle));
    // Naming a list borrows the bottom bar, the OK button and the content area, while the top bar
    // and the add button stay away. Composing a task further down gives the same six values.
    EXPECT_TRUE(same(look(*column(2)), { 0, 1, 0, 1, 1, 0 }));
    EXPECT_EQ(column(2)->bottomBar()->backgroundColor(), platform::Color::clear());
    ASSERT_TRUE(driver->tap(column(2)->cancelButton()));
    showColumn(0);
    // The list's height follows its cards; composing takes the room there is.
    const double listHeight = column(0)->frame().height();
    EXPECT_LT(listHeight, board->bounds().height() / 2);
    ASSERT_TRUE(driver->tap(column(0)->addTaskButton()));
    EXPECT_TRUE(same(look(*column(0)), { 0, 1, 0, 1, 1, 0 }));
    EXPECT_GT(column(0)->frame().height(), listHeight);
    ASSERT_TRUE(driver->tap(column(0)->cancelButton()));
    EXPECT_EQ(column(0)->state(), KVDKanbanBoardStateList);
    EXPECT_FALSE(column(0)->taskComposer());
    // The log holds the composing steps alone, so opening and cancelling the naming field earlier
    // in this test reported nothing.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "will compose", "cancelled compose" }));
    EXPECT_TRUE(board->isScrollEnabled());

    // A member who may not add tasks: no bar, and an empty list's label.
    show(projectWith({ { "a0" }, {} }), "4004");
    // User 4004 is in neither the leaders nor the participators set by projectWith(). The label
    // depends on the cards as well as on the rights: the empty l1 shows it, while l0 with its one
    // card doesn't.
    EXPECT_EQ(column(1)->bottomBar()->frame().height(), 0);
    EXPECT_EQ(column(1)->emptyBoardWarningLabel()->alpha(), 1);
    EXPECT_EQ(column(0)->emptyBoardWarningLabel()->alpha(), 0);
}

TEST_F(KanbanBoardColumnTest, ATaskWrittenInAColumnJoinsItsListAtOnce)
{
    // The new card gets its id from this reply, so finding new1 in the data and in the table below
    // proves that the server's answer was used. The route has to be in place before OK is tapped.
    routes.reply("POST", "/api/projects/tasks/create", ProjectRoutes::success(Json { { "id", "new1" }, { "title", "改版首页" } }));
    show(projectWith({ { "a0" }, { "b0" } }));
    showColumn(1);
    // Pushes the board off its page on purpose, so that the tap on the add button has to bring the
    // column back.
    board->setContentOffset({ 200, 0 });
    ASSERT_TRUE(driver->tap(column(1)->addTaskButton()));
    EXPECT_EQ(board->contentOffset().x, column(1)->frame().x() - 7.5) << "the column comes to its page";
    auto composer = column(1)->taskComposer();
    ASSERT_TRUE(composer);
    // Typed text goes to the field that has the focus, so the test waits and checks the focus
    // before it types.
    driver->wait(0.3);
    EXPECT_TRUE(composer->titleField()->isFirstResponder());
    ASSERT_TRUE(driver->type("  改版首页 "));
    ASSERT_TRUE(driver->tap(column(1)->okButton()));
    // The task joins the list after the server has replied. The column's return to the list state
    // is the sign that this is done, and the data is read only then.
    ASSERT_TRUE(settleUntil([&] { return column(1)->state() == KVDKanbanBoardStateList; }));
    EXPECT_EQ(dataIds(), "a0 | b0 new1");
    // The third, empty entry is the table of the create-list column, which holds no cards.
    EXPECT_EQ(shownCards(), (std::vector<std::vector<std::string>> { { "a0" }, { "b0", "new1" }, {} }));
    const auto requests = service.requests();
    auto post = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/api/projects/tasks/create"; });
    ASSERT_NE(post, requests.end());
    // The new task must name l1, the list behind column 1. A body that can't be parsed becomes an
    // empty object, so the comparison fails cleanly and nothing is dereferenced that isn't there.
    EXPECT_EQ(post->json().value_or(Json::object()).value("taskBoardId", Json()), "l1");
    EXPECT_TRUE(board->isScrollEnabled());
    EXPECT_TRUE(column(1)->okButton()->isEnabled());
}

TEST_F(KanbanBoardColumnTest, TheShadowShowsWhileCardsAreLeftBelow)
{
    // Thirty cards are more than the column can show at once, so some are left below the edge; the
    // single card of the second list is the counterpart.
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back("t" + std::to_string(i));
    show(projectWith({ many, { "b0" } }));
    auto table = board->visibleTables()[0];
    EXPECT_EQ(column(0)->scrollViewBottomShadowLayer()->opacity(), 0.8);
    EXPECT_EQ(column(1)->scrollViewBottomShadowLayer()->opacity(), 0);
    // The furthest offset is the content height less the visible height: content of 3000 in a
    // table of 500 ends at 2500, where the last card meets the bottom edge.
    table->setContentOffset({ 0, table->contentSize().height - table->bounds().height() });
    EXPECT_EQ(column(0)->scrollViewBottomShadowLayer()->opacity(), 0) << "the end of the list is in sight";
    ASSERT_TRUE(kvd_scrollWhileDoing(*table));
    // Gone with the column: nothing is left observing.
    std::weak_ptr<KVDKanbanBoard> gone = column(0);
    navigation->popViewController(false);
    driver->settle();
    // The fixture's own pointers to the view, the screen and the model have to go first, or they
    // could keep the column alive and the check would say nothing about the observer.
    board.reset();
    screen.reset();
    model.reset();
    // The local table is still held here, so a scroll block on it that owned the column would keep
    // the column alive and fail this check.
    EXPECT_TRUE(gone.expired());
}

} // namespace projectclienttest
