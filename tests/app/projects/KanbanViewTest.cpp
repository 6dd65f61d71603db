/*
 * Checks how the board lays out, reuses and zooms its columns when no drag is going on. Most tests
 * follow one path: a project is given to the model, reloadData turns it into columns, and the
 * board is read back after settling. Setting a project alone does not change the columns, so a
 * test that replaces it calls reloadData next. The page and height tests also read the model's
 * helpers directly, with widths chosen so that the rounding shows.
 */
#include "KanbanBoardScreenFixture.h"

#include "platform/ui/ValueControls.h"
#include "projects/KVDKanbanPaging.h"

namespace projectclienttest {

using Path = KVDKanbanIndexPath;

class KanbanViewTest : public KanbanBoardScreenTest { };

TEST_F(KanbanViewTest, ALeaderGetsOneColumnMoreToCreateAList)
{
    struct Case {
        const char* user;
        std::size_t columns;
    };
    // The same three lists are shown to both users, so the fourth column can only come from who is
    // looking.
    for (const Case c : { Case { kMe, 4 }, Case { kColleague, 3 } }) {
        SCOPED_TRACE(c.user);
        show(projectWith({ { "a0", "a1", "a2" }, { "b0" }, {} }), c.user);
        ASSERT_EQ(board->visibleBoards().size(), c.columns);
        EXPECT_EQ(board->visibleTables().size(), c.columns);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(column(i)->state(), KVDKanbanBoardStateList);
        // A list without cards has no sections, though its column is there.
        EXPECT_EQ(board->numberOfSectionsInWhichBoard(2), 0u);
        if (c.columns == 4) {
            EXPECT_EQ(column(3)->state(), KVDKanbanBoardStateCreateEntry);
            EXPECT_EQ(board->numberOfSectionsInWhichBoard(3), 0u);
            // The create-list column has a table as well, and it has to stay empty because there
            // is no list behind it.
            EXPECT_EQ(board->visibleTables()[3]->numberOfSections(), 0);
        }
        navigation->popViewController(false);
        driver->settle();
    }
}

TEST_F(KanbanViewTest, ColumnsAreKeptAndReusedByPosition)
{
    show(projectWith({ { "a0" }, { "b0" }, { "c0" } }));
    const auto first = board->boardsBuffer();
    // Three lists and the create-list column.
    ASSERT_EQ(first.size(), 4u);
    model->setUiProject(projectWith({ { "a0" } }));
    model->reloadData();
    driver->settle();
    // One list and the create-list column remain in view. The other two stay in the buffer without
    // a superview, ready to be used again.
    ASSERT_EQ(board->visibleBoards().size(), 2u);
    EXPECT_EQ(board->boardsBuffer(), first) << "no column is thrown away";
    for (std::size_t i = 2; i < first.size(); ++i)
        EXPECT_FALSE(first[i]->superview()) << i;
    EXPECT_EQ(column(1)->state(), KVDKanbanBoardStateCreateEntry) << "the second column now offers a list";
    model->setUiProject(projectWith({ { "a0" }, { "b0" }, { "c0" }, { "d0" } }));
    model->reloadData();
    driver->settle();
    // Four lists and the create-list column need five columns: the four kept ones in their old
    // order and one new one at the end.
    ASSERT_EQ(board->boardsBuffer().size(), 5u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(board->boardsBuffer()[i], first[i]);
    // This same column offered a new list a moment ago, so a reused column has to take over both
    // the state and the list of its new place.
    EXPECT_EQ(column(1)->state(), KVDKanbanBoardStateList);
    EXPECT_EQ(column(1)->projectBoard()->objectId(), "l1");
    EXPECT_EQ(column(3)->projectBoard()->objectId(), "l3");
    // Only the columns within a page of sight make and measure their cards
    // ("?": counted, not made).
    EXPECT_EQ(shownCards(), (std::vector<std::vector<std::string>> { { "a0" }, { "b0" }, { "?" }, { "?" }, {} }));
    EXPECT_FALSE(column(3)->isContentShown());
    // Going to the last list turns it round: the first two columns give up their cards and the
    // last two make theirs.
    showColumn(3);
    EXPECT_EQ(shownCards(), (std::vector<std::vector<std::string>> { { "?" }, { "?" }, { "c0" }, { "d0" }, {} }));

    // Short of memory, only what shows stays (and a spare create-list column).
    model->setUiProject(projectWith({}));
    model->reloadData();
    driver->settle();
    board->cleanupOnLowMemory();
    // With no lists the create-list column alone is in view. Of the five columns, that one and one
    // spare are left.
    ASSERT_EQ(board->boardsBuffer().size(), 2u);
    EXPECT_EQ(board->boardsBuffer()[0], column(0));
    EXPECT_EQ(board->boardsBuffer()[1]->state(), KVDKanbanBoardStateCreateEntry);
    EXPECT_FALSE(board->boardsBuffer()[1]->superview());
}

TEST_F(KanbanViewTest, TheColumnsChainFromTheInsetsAtTheirSpacing)
{
    show(projectWith({ { "a0" }, { "b0" } }));
    const double w = platform::MainScreen::bounds().width() - 40;
    for (std::size_t i = 0; i < 3; ++i) {
        // Each column starts one width and one gap after the last. On a screen 375 wide a column
        // is 335, so they start at 7.5, 352.5 and 697.5.
        EXPECT_EQ(column(i)->frame().x(), 7.5 + i * (w + 10)) << i;
        EXPECT_EQ(column(i)->frame().y(), 10) << i;
        EXPECT_EQ(column(i)->frame().width(), w) << i;
    }
    // Three columns have two gaps between them, with an inset at each end: 7.5 + 1005 + 20 + 7.5 =
    // 1040 for a width of 375.
    EXPECT_EQ(board->contentSize().width, 7.5 + 3 * w + 2 * 10 + 7.5);
    // A page is a column and a gap: the screen less 30.
    EXPECT_EQ(w + 10, platform::MainScreen::bounds().width() - 30);
    // Without columns there is no gap to add, and only the left and right insets remain: 7.5 + 7.5
    // = 15.
    const auto chain = KVDKanbanView::chainFrames({}, { 10, 7.5, 50, 7.5 }, 10, 0);
    EXPECT_TRUE(chain.frames.empty());
    EXPECT_EQ(chain.contentSize.width, 15);
}

TEST_F(KanbanViewTest, PagesAndGapsUnderCards)
{
    show(projectWith({ { "a0", "a1", "a2" }, { "b0" }, { "c0" } }));
    // Fixes the width at 345, so the offsets below do not depend on the screen.
    board->setFrame({ 0, board->frame().y(), 345, board->frame().height() });
    driver->settle();
    // The pairs lie on either side of 172.5 and 517.5, the half-way points of the first two pages,
    // where the nearest page changes.
    for (auto [offset, page] : { std::pair { 172.0, 0L }, std::pair { 173.0, 1L }, std::pair { 517.0, 1L }, std::pair { 518.0, 2L } }) {
        board->setContentOffset({ offset, 0 });
        EXPECT_EQ(board->pageForCurrentContentOffset(), page) << offset;
    }
    // Relies on the last offset of the loop, 518, which belongs to page 2.
    EXPECT_EQ(board->currentBoard(), column(2));
    EXPECT_EQ(board->currentBoardState(), KVDKanbanBoardStateList);
    auto& table = *board->visibleTables()[0];
    std::vector<double> footers;
    for (int s = 0; s < table.numberOfSections(); ++s)
        footers.push_back(*board->heightForFooter(table, s));
    // Each card is a section, so the footers are the gaps below the cards: 5 between them and 10
    // under the last.
    EXPECT_EQ(footers, (std::vector<double> { 5, 5, 10 }));

    auto scroller = std::make_shared<platform::ScrollView>(platform::Rect { 0, 0, 345, 500 });
    auto& pages = *scroller;
    pages.setContentSize({ 1380, 500 });
    // 1380 / 345 gives 4 pages, and 520 is past the middle between pages 1 and 2, so it counts as
    // page 2.
    pages.setContentOffset({ 520, 0 });
    EXPECT_EQ(KVDKanbanViewUIModel::numberOfPagesOfScrollView(pages), 4);
    EXPECT_EQ(KVDKanbanViewUIModel::currentPageOfScrollView(pages), 2);
    platform::PageControl control;
    KVDKanbanViewUIModel::updatePageControl(control, pages);
    EXPECT_EQ(control.numberOfPages(), 4);
    EXPECT_EQ(control.currentPage(), 2);
    // A board not laid out yet has one page and no division by zero.
    auto unsizedScroller = std::make_shared<platform::ScrollView>();
    auto& unsized = *unsizedScroller;
    unsized.setContentSize({ 1380, 0 });
    EXPECT_EQ(KVDKanbanViewUIModel::numberOfPagesOfScrollView(unsized), 1);
    EXPECT_EQ(KVDKanbanViewUIModel::currentPageOfScrollView(unsized), 0);
}

TEST_F(KanbanViewTest, DoubleTapZoomsOutOnlyWhileEveryColumnIsIdle)
{
    show(projectWith({ { "a0" }, { "b0" } }));
    auto control = std::make_shared<platform::PageControl>();
    model->setPageControl(control);
    ASSERT_TRUE(board->isPagingEnabled());
    // Zoomed out, several columns are in view, so paging is off and the page control is hidden.
    // The second double tap has to bring back all three settings.
    ASSERT_TRUE(driver->doubleTap(board));
    EXPECT_EQ(board->zoomScale(), 0.5);
    EXPECT_FALSE(board->isPagingEnabled());
    EXPECT_EQ(control->alpha(), 0);
    ASSERT_TRUE(driver->doubleTap(board));
    EXPECT_EQ(board->zoomScale(), 1);
    EXPECT_TRUE(board->isPagingEnabled());
    EXPECT_EQ(control->alpha(), 1);

    showColumn(0);
    ASSERT_TRUE(driver->tap(column(0)->addTaskButton())) << driver->dump();
    ASSERT_EQ(column(0)->state(), KVDKanbanBoardStateComposingTask);
    EXPECT_FALSE(board->isScrollEnabled()) << "the board holds still while a task is written";
    // Called on the model directly, so the zoom is refused because of the composing column and not
    // because a tap went astray.
    model->kanbanViewDoubleTapped();
    driver->settle();
    EXPECT_EQ(board->zoomScale(), 1);
    // A reload leaves the columns alone while one composes.
    model->setUiProject(projectWith({ { "a0" } }));
    model->reloadData();
    driver->settle();
    EXPECT_EQ(board->visibleBoards().size(), 3u);
    EXPECT_EQ(column(0)->state(), KVDKanbanBoardStateComposingTask);
}

// Heights used to be measured again for every card at every reload.
TEST_F(KanbanViewTest, AReloadMeasuresOnlyTheCardsThatChanged)
{
    show(projectWith({ { "a0", "a1", "a2" }, { "b0", "b1" } }));
    const std::size_t measured = model->data().heights().measuredCount();
    // One measurement for each card, 3 in the first list and 2 in the second.
    EXPECT_EQ(measured, 5u);
    model->reloadData();
    driver->settle();
    EXPECT_EQ(model->data().heights().measuredCount(), measured);
    auto project = model->uiProject()->copy();
    // A changed copy takes the old task's place, so the task that was measured before keeps its
    // title. Editing it in place could change both sides of the comparison.
    auto changed = project->taskBoards()[0]->getTaskSafelyForWhichTask(1)->copy();
    changed->setTaskName("一个长得多的标题，足以在卡片上折成两行甚至三行，好让它的高度变化");
    project->taskBoards()[0]->popTaskAt(1);
    // Put back at the index it was taken from, so the order stays the same and only the title
    // differs.
    project->taskBoards()[0]->insertTask(changed, 1);
    model->setUiProject(project);
    model->reloadData();
    driver->settle();
    // One more than before: the four cards that did not change use the heights already known.
    EXPECT_EQ(model->data().heights().measuredCount(), measured + 1);
    // The long title wraps, so its row has to be taller than the one above. This shows that the
    // new height is used in the table and not only counted.
    EXPECT_GT(board->visibleTables()[0]->rectForRow(platform::IndexPath::forRow(0, 1)).height(),
              board->visibleTables()[0]->rectForRow(platform::IndexPath::forRow(0, 0)).height());
}

TEST_F(KanbanViewTest, ATappedCardIsReportedByItsPlace)
{
    show(projectWith({ { "a0", "a1" } }));
    // The point is given as list 0, card 1, and the path reported for it has the card first:
    // section 1 in column 0.
    ASSERT_TRUE(driver->tapAt(cardPoint(0, 1)));
    ASSERT_EQ(recorder->selected.size(), 1u);
    EXPECT_EQ(recorder->selected[0], Path::forCard(1, 0));
}

} // namespace projectclienttest
