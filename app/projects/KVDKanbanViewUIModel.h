#pragma once
#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanBoardData.h"
#include "projects/KVDKanbanView.h"

namespace platform {
class PageControl;
}

// The board's data and layout source: answers the board view from the shown
// copy of the project, makes and sizes the cards, sets up every column,
// applies moves and column actions to the copy at once, and runs paging,
// zooming, the page indicator and the empty-board indicator. The board
// screen owns it and sends every change to the server itself.
class KVDKanbanViewUIModel : public KVDKanbanViewUIDelegate,
                             public KVDKanbanBoardActionDelegate,
                             public platform::ScrollViewDelegate,
                             public std::enable_shared_from_this<KVDKanbanViewUIModel> {
public:
    static constexpr double kMinimumZoom = 0.5;
    static constexpr double kPageRefreshDelay = 0.5;
    static constexpr double kEmptyIndicatorDelay = 0.1;
    static constexpr double kColumnMargin = 40;

    // Wires the board to the model as the board screen's interface file
    // does: delegates, zoom 0.5 to 1, paging, the double tap.
    void attachKanbanView(const std::shared_ptr<KVDKanbanView>& view);
    const std::shared_ptr<KVDKanbanView>& kanbanView() const { return kanbanView_; }

    // A copy is kept; reloadData shows it.
    void setUiProject(const std::shared_ptr<KVDProject>& project) { data_.setUiProject(project); }
    const std::shared_ptr<KVDProject>& uiProject() const { return data_.uiProject(); }
    void setCurrentUserId(std::string userId) { data_.setCurrentUserId(std::move(userId)); }
    KVDKanbanBoardData& data() { return data_; }

    void setViewActionDelegate(std::weak_ptr<KVDKanbanViewActionDelegate> d) { viewActionDelegate_ = std::move(d); }
    void setBoardActionDelegate(std::weak_ptr<KVDKanbanBoardActionDelegate> d) { boardActionDelegate_ = std::move(d); }
    void setBoardDataSource(std::weak_ptr<KVDKanbanBoardDataSource> s) { boardDataSource_ = std::move(s); }
    void setPageControl(std::shared_ptr<platform::PageControl> control) { pageControl_ = std::move(control); }
    const std::shared_ptr<platform::PageControl>& pageControl() const { return pageControl_; }
    void setEmptyIndicator(std::shared_ptr<platform::View> view) { emptyIndicator_ = std::move(view); }

    void reloadData();
    // The board reloads only while no column composes or names a list.
    void reloadKanbanViewSafely();
    void refreshPageControl();
    void cleanupOnLowMemory() { data_.cleanupOnLowMemory(); }

    // --- Paging, for any scroll view ---
    static long currentPageOfScrollView(const platform::ScrollView& scrollView);
    static long numberOfPagesOfScrollView(const platform::ScrollView& scrollView);
    static void updatePageControl(platform::PageControl& control, const platform::ScrollView& scrollView);
    static void makeScrollViewSnapToPage(platform::ScrollView& scrollView, long page, bool animated);
    static void makeScrollViewSnapToNearestPage(platform::ScrollView& scrollView);

    void kanbanViewDoubleTapped();

    // --- Board view UI delegate ---
    std::size_t numberOfBoardsInKanbanView(KVDKanbanView& view) override;
    std::size_t kanbanViewNumberOfSectoinsInWhichBoard(KVDKanbanView& view, std::size_t whichBoard) override;
    std::shared_ptr<platform::TableViewCell> kanbanViewTableViewCellForRowAtIndexPath(KVDKanbanView& view, platform::TableView& tableView,
                                                                                  const KVDKanbanIndexPath& path) override;
    void kanbanViewConfigBoard(KVDKanbanView& view, KVDKanbanBoard& board, std::size_t whichBoard) override;
    double kanbanViewTableViewHeightForRowAtIndexPath(KVDKanbanView& view, platform::TableView& tableView,
                                                     const KVDKanbanIndexPath& path) override;
    void kanbanViewMoveCellFromIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to) override;
    void kanbanViewMoveBoardFromWhichBoard(KVDKanbanView& view, std::size_t from, std::size_t to) override;
    void kanbanViewDidEndDragging(KVDKanbanView& view) override;

    // --- Column actions the board screen passes on ---
    void kanbanBoardWillPresentTaskComposer(KVDKanbanBoard& board, KVDComposeTaskViewController& composer) override;
    void kanbanBoardDidComposeNewTask(KVDKanbanBoard& board, const std::shared_ptr<QRBTask>& task) override;
    void kanbanBoardDidCancelComposeTask(KVDKanbanBoard& board) override;
    void kanbanBoardDeleteButtonClickedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list) override;
    void kanbanBoardRenamedForProjectBoard(KVDKanbanBoard& board, const std::shared_ptr<KVDProjectBoard>& list,
                                           const std::string& name) override;
    void kanbanBoardDidAddNewBoardWithName(KVDKanbanBoard& board, const std::string& name) override;
    // The same without a column (the empty board's own entry).
    void kanbanViewDidAddNewBoardWithName(const std::string& name);

    // --- The board's scrolling and zooming ---
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;

private:
    void updateEmptyIndicator();

    KVDKanbanBoardData data_;
    std::shared_ptr<KVDKanbanView> kanbanView_;
    std::weak_ptr<KVDKanbanViewActionDelegate> viewActionDelegate_;
    std::weak_ptr<KVDKanbanBoardActionDelegate> boardActionDelegate_;
    std::weak_ptr<KVDKanbanBoardDataSource> boardDataSource_;
    std::shared_ptr<platform::PageControl> pageControl_;
    std::shared_ptr<platform::View> emptyIndicator_;
};
