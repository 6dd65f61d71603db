/*
 * Answers the board view's questions about columns, cards and heights from `data_`, and turns
 * column actions into edits of that copy. A column action edits `data_` first and then calls
 * `reloadData`, which redraws the columns if they are idle and brings the page control and empty
 * indicator up to date, partly on delayed timers. Drags edit `data_` without a reload. Zoom and
 * paging are tied together: paging and the page control are on only at full scale, and the snap
 * after a drag depends on that. Delayed and gesture callbacks hold the model weakly, so they do
 * nothing once it is gone.
 */
#include "projects/KVDKanbanViewUIModel.h"

#include "SDK/categories/views/KVDRoundCorner.h"
#include "SDK/customViews/KVDUI.h"
#include "SDK/customViews/textLimits/QRBMaximumLength.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "projects/KVDComposeTaskViewController.h"
#include "projects/KVDKanbanPaging.h"
#include "projects/KVDTaskCardCell.h"
#include "tasks/KVDProject.h"
#include "tasks/KVDProjectBoard.h"
#include "tasks/QRBTask.h"

namespace {

// Handed to `heightForCard` as its measuring function. The cell wants a shared pointer, so each
// measurement copies the task; that makes it worth calling only when a height is really needed.
double measureCard(const QRBTask& task, double width)
{
    return KVDTaskCardCell::heightForTask(std::make_shared<QRBTask>(task), width);
}

} // namespace

// The model must already be owned by a `shared_ptr` when a view is passed, because
// `shared_from_this` throws otherwise; this can't run from the constructor. A null view only
// clears the stored pointer and wires nothing.
void KVDKanbanViewUIModel::attachKanbanView(const std::shared_ptr<KVDKanbanView>& view)
{
    kanbanView_ = view;
    if (!view)
        return;
    auto self = shared_from_this();
    view->setUiDelegate(std::static_pointer_cast<KVDKanbanViewUIDelegate>(self));
    view->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(self));
    view->setMinimumZoomScale(kMinimumZoom);
    view->setMaximumZoomScale(1);
    view->setPagingEnabled(true);
    // The model owns the view, so a strong capture in the view's recognizer would form a cycle and
    // neither would be released.
    std::weak_ptr<KVDKanbanViewUIModel> weak = self;
    auto doubleTap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer& g) {
        if (g.state() != platform::GestureState::Ended)
            return;
        if (auto model = weak.lock())
            model->kanbanViewDoubleTapped();
    });
    doubleTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(doubleTap);
}

// --- Reloading ---

void KVDKanbanViewUIModel::reloadData()
{
    // Heights stay by task and are measured again only where a card changed.
    data_.beginReload();
    reloadKanbanViewSafely();
    refreshPageControl();
    // The page control is refreshed at once and again half a second later, to pick up a size or
    // offset that settles after the reload. Several quick reloads leave several timers pending;
    // each reads the state as it is when it fires.
    std::weak_ptr<KVDKanbanViewUIModel> weak = weak_from_this();
    platform::RunLoop::main().schedule(kPageRefreshDelay, [weak] {
        if (auto self = weak.lock())
            self->refreshPageControl();
    });
    platform::RunLoop::main().schedule(kEmptyIndicatorDelay, [weak] {
        if (auto self = weak.lock())
            self->updateEmptyIndicator();
    });
}

void KVDKanbanViewUIModel::reloadKanbanViewSafely()
{
    // A reload refused here is not queued. `data_` may already hold the change, so the caller has
    // to ask again once the columns are idle.
    if (kanbanView_ && kanbanView_->allBoardsAreIdle())
        kanbanView_->reloadData();
}

void KVDKanbanViewUIModel::refreshPageControl()
{
    if (pageControl_ && kanbanView_) {
        // Page count and current page come from the content size and offset, so pending layout has
        // to be finished before they are read.
        kanbanView_->layoutIfNeeded();
        updatePageControl(*pageControl_, *kanbanView_);
    }
}

void KVDKanbanViewUIModel::updateEmptyIndicator()
{
    // With no board attached the indicator is shown, the same as for a board without visible
    // columns.
    if (emptyIndicator_)
        emptyIndicator_->setHidden(kanbanView_ && !kanbanView_->visibleBoards().empty());
}

// --- Paging ---

long KVDKanbanViewUIModel::currentPageOfScrollView(const platform::ScrollView& s)
{
    return KVDKanbanPaging::currentPage(s.contentOffset().x, s.bounds().width());
}

long KVDKanbanViewUIModel::numberOfPagesOfScrollView(const platform::ScrollView& s)
{
    return KVDKanbanPaging::numberOfPages(s.contentSize().width, s.bounds().width());
}

void KVDKanbanViewUIModel::updatePageControl(platform::PageControl& control, const platform::ScrollView& s)
{
    control.setNumberOfPages(int(numberOfPagesOfScrollView(s)));
    control.setCurrentPage(int(currentPageOfScrollView(s)));
}

void KVDKanbanViewUIModel::makeScrollViewSnapToPage(platform::ScrollView& s, long page, bool animated)
{
    // Only the horizontal offset moves to the page; the vertical one is kept.
    s.setContentOffset({ KVDKanbanPaging::offsetOfPage(page, s.bounds().width()), s.contentOffset().y }, animated);
}

void KVDKanbanViewUIModel::makeScrollViewSnapToNearestPage(platform::ScrollView& s)
{
    makeScrollViewSnapToPage(s, currentPageOfScrollView(s), true);
}

void KVDKanbanViewUIModel::kanbanViewDoubleTapped()
{
    if (!kanbanView_)
        return;
    // Any scale other than 1 goes back to full size: at 0.7 a double tap gives 1, and the next
    // gives 0.5. Zooming out waits for idle columns, zooming in does not.
    if (kanbanView_->zoomScale() == 1) {
        if (kanbanView_->allBoardsAreIdle())
            kanbanView_->setZoomScale(kMinimumZoom, true);
    } else {
        kanbanView_->setZoomScale(1, true);
    }
}

// --- UI delegate ---

std::size_t KVDKanbanViewUIModel::numberOfBoardsInKanbanView(KVDKanbanView&)
{
    return data_.numberOfBoards();
}

std::size_t KVDKanbanViewUIModel::kanbanViewNumberOfSectoinsInWhichBoard(KVDKanbanView&, std::size_t whichBoard)
{
    return data_.numberOfSections(whichBoard);
}

std::shared_ptr<platform::TableViewCell> KVDKanbanViewUIModel::kanbanViewTableViewCellForRowAtIndexPath(
    KVDKanbanView& view, platform::TableView& tableView, const KVDKanbanIndexPath& path)
{
    // The cast gives null both for an empty reuse queue and for a cell of another type, and either
    // way a new cell is made. Background and corners are set only then, since a reused cell keeps
    // them.
    auto cell = std::dynamic_pointer_cast<KVDTaskCardCell>(tableView.dequeueReusableCell(KVDTaskCardCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<KVDTaskCardCell>();
        cell->setBackgroundColor(platform::Color::clear());
        kvd_addCornerRadiusOf(*cell, 4);
    }
    cell->setTask(data_.task(path));
    // Uses the same function that answers the row height, so the shadow matches the row the table
    // will lay out.
    const double height = kanbanViewTableViewHeightForRowAtIndexPath(view, tableView, path);
    KVDUI::shadowIt(*cell, 0, { tableView.bounds().width(), height });
    return cell;
}

double KVDKanbanViewUIModel::kanbanViewTableViewHeightForRowAtIndexPath(KVDKanbanView&, platform::TableView& tableView,
                                                                       const KVDKanbanIndexPath& path)
{
    return data_.heightForCard(path, tableView.bounds().width(), measureCard);
}

void KVDKanbanViewUIModel::kanbanViewConfigBoard(KVDKanbanView&, KVDKanbanBoard& board, std::size_t whichBoard)
{
    // On a screen 375 wide a column is 335 wide.
    board.setBoardWidth(platform::MainScreen::bounds().width() - kColumnMargin);
    board.setActionDelegate(boardActionDelegate_);
    board.setDataSource(boardDataSource_);
    // Set on every column, so a rename is limited even where no task was
    // composed before.
    qrb_setMaxLength(board.topBarTitleField(), KVDKanbanBoardRules::kListNameLimit);
    qrb_setMaxLength(board.createBoardTextField(), KVDKanbanBoardRules::kListNameLimit);
    if (auto list = data_.list(whichBoard)) {
        board.setProjectBoard(list);
        board.setStateAnimated(KVDKanbanBoardStateList, false);
        // Exactly one of the two is on: the compose button for those who may add tasks, the
        // empty-list indicator for the others.
        const bool canAdd = data_.canAddTask();
        board.setNeedComposeTaskButton(canAdd);
        board.setNeedEmptyBoardIndicator(!canAdd);
    } else if (data_.isCreateListColumn(whichBoard)) {
        board.setStateAnimated(KVDKanbanBoardStateCreateEntry, false);
    }
}

void KVDKanbanViewUIModel::kanbanViewMoveCellFromIndexPath(KVDKanbanView&, const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to)
{
    data_.moveCell(from, to);
}

void KVDKanbanViewUIModel::kanbanViewMoveBoardFromWhichBoard(KVDKanbanView&, std::size_t from, std::size_t to)
{
    data_.moveBoard(from, to);
}

void KVDKanbanViewUIModel::kanbanViewDidEndDragging(KVDKanbanView& view)
{
    // Paging is off below full scale, so a drag that ends on a zoomed-out board leaves the offset
    // where it is.
    if (view.isPagingEnabled())
        makeScrollViewSnapToNearestPage(view);
}

// --- Column actions ---

void KVDKanbanViewUIModel::kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer)
{
    composer.setProject(data_.uiProject());
    composer.setParentTaskId({});
    composer.setParentBoardId(board.projectBoard() ? board.projectBoard()->objectId() : std::string());
    if (!kanbanView_)
        return;
    const auto& boards = kanbanView_->visibleBoards();
    for (std::size_t i = 0; i < boards.size(); ++i) {
        // The column is found by identity and its index doubles as the page number, so this relies
        // on `visibleBoards` being in column order from the first page.
        if (boards[i].get() != &board)
            continue;
        // The order matters: page offsets are counted in full-size widths, so the zoom and layout
        // come before the snap. Scrolling is locked last to keep the composing column in place,
        // and both composing and cancelling must unlock it.
        kanbanView_->setZoomScale(1, true);
        kanbanView_->layoutIfNeeded();
        makeScrollViewSnapToPage(*kanbanView_, long(i), true);
        kanbanView_->setScrollEnabled(false);
        break;
    }
}

void KVDKanbanViewUIModel::kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task)
{
    // A column without a list adds nothing, but the reload and the scroll unlock below still run.
    if (board.projectBoard())
        data_.addTask(task, *board.projectBoard());
    reloadData();
    // The column tells before it leaves its composing state, and a busy
    // board is not reloaded: the new card shows once the column is idle.
    std::weak_ptr<KVDKanbanViewUIModel> weak = weak_from_this();
    platform::RunLoop::main().schedule(0, [weak] {
        if (auto self = weak.lock())
            self->reloadKanbanViewSafely();
    });
    if (kanbanView_)
        kanbanView_->setScrollEnabled(true);
}

void KVDKanbanViewUIModel::kanbanBoardDidCancelComposeTask(KVDKanbanBoard&)
{
    if (kanbanView_)
        kanbanView_->setScrollEnabled(true);
}

void KVDKanbanViewUIModel::kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard&, const std::shared_ptr<KVDProjectBoard>& list)
{
    // A null list skips the edit and still redraws the board from the unchanged copy.
    if (list)
        data_.removeBoard(*list);
    reloadData();
}

void KVDKanbanViewUIModel::kanbanBoardRenamedForProjectBoard(KVDKanbanBoard&, const std::shared_ptr<KVDProjectBoard>& list,
                                                             const std::string& name)
{
    if (list)
        data_.renameBoard(*list, name);
    reloadData();
}

void KVDKanbanViewUIModel::kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard&, const std::string& name)
{
    data_.addBoardWithName(name);
    reloadData();
}

void KVDKanbanViewUIModel::kanbanViewDidAddNewBoardWithName(const std::string& name)
{
    data_.addBoardWithoutSequence(name);
    reloadData();
}

// --- Scrolling and zooming ---

void KVDKanbanViewUIModel::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (pageControl_)
        updatePageControl(*pageControl_, scrollView);
}

std::shared_ptr<platform::View> KVDKanbanViewUIModel::viewForZoomingInScrollView(platform::ScrollView&)
{
    return kanbanView_ ? kanbanView_->contentView() : nullptr;
}

void KVDKanbanViewUIModel::scrollViewDidZoom(platform::ScrollView& scrollView)
{
    // The comparison is exact, so paging stops and the page control fades out as soon as a pinch
    // leaves 1, even at 0.99, and both return only at full scale.
    const bool atFull = scrollView.zoomScale() == 1;
    scrollView.setPagingEnabled(atFull);
    if (pageControl_)
        pageControl_->setAlpha(atFull ? 1 : 0);
    // Columns are laid out again only when the zoomed view is the attached board.
    if (kanbanView_ && &scrollView == kanbanView_.get())
        kanbanView_->setNeedsLayout();
}
