#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "projects/KVDKanbanDrag.h"
#include "projects/KVDKanbanIndexPath.h"

namespace platform {
class ImageView;
class LongPressGestureRecognizer;
}
class KVDKanbanBoard;
class KVDKanbanView;

// The board screen's say over what moves, and what it hears.
class KVDKanbanViewActionDelegate {
public:
    virtual ~KVDKanbanViewActionDelegate() = default;
    // A card dropped elsewhere: its starting and final card paths.
    virtual void kanbanViewMoveCellFromIndexPath(KVDKanbanView& view, const KVDKanbanIndexPath& from,
                                                 const KVDKanbanIndexPath& to) = 0;
    // A column dropped elsewhere: its starting and final column index.
    virtual void kanbanViewMoveBoardFromWhichBoard(KVDKanbanView& view, std::size_t from, std::size_t to) = 0;
    virtual bool kanbanViewCanMoveAnything(KVDKanbanView&) { return true; }
    virtual bool kanbanViewCanMoveBoard(KVDKanbanView&) { return true; }
    virtual bool kanbanViewCanMoveTask(KVDKanbanView&) { return true; }
    virtual void kanbanViewDidSelectRowAtIndexPath(KVDKanbanView&, const KVDKanbanIndexPath&) { }
    virtual void kanbanViewDidEndDragging(KVDKanbanView&) { }
};

// Where the board's counts, cards, heights and column set-up come from (the
// board data source). It hears the moves too, after the action delegate.
class KVDKanbanViewUIDelegate : public KVDKanbanViewActionDelegate {
public:
    virtual std::size_t numberOfBoardsInKanbanView(KVDKanbanView& view) = 0;
    virtual std::size_t kanbanViewNumberOfSectoinsInWhichBoard(KVDKanbanView& view, std::size_t whichBoard) = 0;
    virtual std::shared_ptr<platform::TableViewCell> kanbanViewTableViewCellForRowAtIndexPath(
        KVDKanbanView& view, platform::TableView& tableView, const KVDKanbanIndexPath& path) = 0;
    virtual void kanbanViewConfigBoard(KVDKanbanView& view, KVDKanbanBoard& board, std::size_t whichBoard) = 0;
    virtual double kanbanViewTableViewHeightForRowAtIndexPath(KVDKanbanView& view, platform::TableView& tableView,
                                                             const KVDKanbanIndexPath& path) = 0;
};

// The board of one project: a horizontally scrolling, pageable, zoomable
// row of columns, each with a table of cards, and, for those who may add
// lists, a last column that offers one. It serves every column's table and
// drags cards and columns by long press, scrolling by itself at the edges.
//
// While a card is dragged the tables show the board as it will be after the
// drop; every question they ask is translated to the data first, and the
// data is asked only about places it holds. While a column is dragged it
// takes its new place the way the data source will move its list (taken
// out, put back in), so the view and the data agree after any jump.
class KVDKanbanView : public platform::ScrollView,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::GestureRecognizerDelegate {
public:
    static constexpr double kTinyHeight = 0.00001;
    static constexpr double kLiftSeconds = 0.2;
    static constexpr double kDropSeconds = 0.2;
    static constexpr double kSnapshotRemovalDelay = 0.2;
    static constexpr double kMakeRoomSeconds = 0.25;
    static constexpr double kBoardMoveSeconds = 0.2;
    static constexpr double kBoardSpeedLimit = 8;
    static constexpr double kLiftedCardAlpha = 0.7;
    static constexpr double kLiftedBoardAlpha = 0.5;
    static constexpr double kLiftedBoardZoom = 0.5;

    static std::shared_ptr<KVDKanbanView> create(platform::Rect frame = {});
    explicit KVDKanbanView(platform::Rect frame = {});
    ~KVDKanbanView() override;

    void setUiDelegate(std::weak_ptr<KVDKanbanViewUIDelegate> d) { uiDelegate_ = std::move(d); }
    void setActionDelegate(std::weak_ptr<KVDKanbanViewActionDelegate> d) { actionDelegate_ = std::move(d); }
    double boardSpacing() const { return boardSpacing_; }
    void setBoardSpacing(double spacing);
    platform::EdgeInsets boardInset() const { return boardInset_; }
    void setBoardInset(platform::EdgeInsets insets);

    void reloadData();
    void reloadBoards();
    std::shared_ptr<KVDKanbanBoard> makeKanbanBoard();
    // Drops every kept column that is neither shown nor the create-list column.
    void cleanupOnLowMemory();

    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::vector<std::shared_ptr<KVDKanbanBoard>>& visibleBoards() const { return visibleBoards_; }
    void setVisibleBoards(std::vector<std::shared_ptr<KVDKanbanBoard>> boards);
    const std::vector<std::shared_ptr<platform::TableView>>& visibleTables() const { return visibleTables_; }
    const std::vector<std::shared_ptr<KVDKanbanBoard>>& boardsBuffer() const { return boardsBuffer_; }
    const std::shared_ptr<platform::TableViewCell>& emptyCell() const { return emptyCell_; }

    // The chain of columns: each at its size from the left inset, the given
    // spacing apart, sharing the top edge; and the content's size around them.
    struct Chain {
        std::vector<platform::Rect> frames;
        platform::Size contentSize;
    };
    static Chain chainFrames(const std::vector<platform::Size>& sizes, platform::EdgeInsets insets, double spacing,
                             double minimumHeight);

    // --- Lookups ---
    std::optional<std::size_t> whichBoardIsThisTableView(const platform::TableView& tableView) const;
    std::shared_ptr<KVDKanbanBoard> boardForIndexPath(const KVDKanbanIndexPath& path) const;
    std::shared_ptr<platform::TableView> tableForIndexPath(const KVDKanbanIndexPath& path) const;
    std::shared_ptr<platform::View> viewForIndexPath(const KVDKanbanIndexPath& path) const;
    std::shared_ptr<platform::TableViewCell> cellForIndexPath(const KVDKanbanIndexPath& path) const;
    static bool isValidIndexPath(const std::optional<KVDKanbanIndexPath>& path) { return path && path->isCard(); }
    bool indexPathIsMovingIndexPath(const KVDKanbanIndexPath& path) const { return drag_ && drag_->shown() == path; }
    std::size_t numberOfWhichBoards();
    // Shown cards of a column: the data's count, adjusted while a card is
    // away from its column.
    std::size_t numberOfSectionsInWhichBoard(std::size_t whichBoard);

    // --- State ---
    long pageForCurrentContentOffset() const;
    std::shared_ptr<KVDKanbanBoard> currentBoard() const;
    unsigned currentBoardState() const;
    bool allBoardsAreIdle() const;

    // --- Dragging ---
    bool isDragging() const { return drag_.has_value(); }
    std::optional<KVDKanbanIndexPath> initialIndexPathForMoving() const;
    std::optional<KVDKanbanIndexPath> movingIndexPath() const;
    const std::shared_ptr<platform::ImageView>& snapshotOfMovingView() const { return snapshot_; }
    platform::Point touchPoint() const { return touchPoint_; }
    bool isMovingTableViewCell() const { return drag_ && drag_->isMovingCard(); }
    bool isMovingBoards() const { return drag_ && drag_->isMovingBoard(); }
    KVDKanbanIndexPath accurateIndexPathForPoint(platform::Point point) const;
    KVDKanbanIndexPath fuzzyIndexPathForPoint(platform::Point point) const;
    // The table for a card drag (under the finger), the board for a column.
    std::shared_ptr<platform::ScrollView> movingViewSuperView() const;
    void handleLongPress(platform::GestureRecognizer& recognizer);
    void switchCellIfNeeded();

    // --- Table answers for every column ---
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    std::optional<double> heightForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    std::optional<double> heightForHeader(platform::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(platform::GestureRecognizer&, platform::GestureRecognizer&) override
    {
        return false;
    }

    void layoutSubviews() override;

protected:
    void didScroll() override;

private:
    // Columns within a page of sight show their cards; the others wait.
    void updateShownColumns();
    void setUp();
    void layoutBoards();
    // The data column a shown column stands for (they differ while a column
    // is dragged).
    std::size_t dataBoardIndex(std::size_t shownIndex) const;
    KVDKanbanIndexPath dataPathForShownPath(const KVDKanbanIndexPath& shown) const;
    std::size_t dataCount(std::size_t dataBoard);
    void beginDrag(platform::GestureRecognizer& recognizer);
    void continueDrag(platform::GestureRecognizer& recognizer);
    void endDrag(platform::GestureRecognizer& recognizer);
    void finishDrop(std::uint64_t generation);
    void prepareAutoScroll();
    void updateAutoScroll();
    void endAllAutoScroll();
    void moveTableViewCellFrom(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to);
    void moveBoardFrom(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to, bool animated = true);
    bool isOwnLongPress(const platform::GestureRecognizer& recognizer) const;

    std::shared_ptr<platform::View> contentView_;
    std::vector<std::shared_ptr<KVDKanbanBoard>> visibleBoards_;
    std::vector<std::shared_ptr<platform::TableView>> visibleTables_;
    std::vector<std::shared_ptr<KVDKanbanBoard>> boardsBuffer_;
    std::weak_ptr<KVDKanbanViewUIDelegate> uiDelegate_;
    std::weak_ptr<KVDKanbanViewActionDelegate> actionDelegate_;
    double boardSpacing_ = 10;
    platform::EdgeInsets boardInset_ { 10, 7.5, 50, 7.5 };
    std::shared_ptr<platform::TableViewCell> emptyCell_;

    std::optional<KVDKanbanDrag> drag_;
    std::shared_ptr<platform::ImageView> snapshot_;
    platform::Point touchPoint_;
    platform::Point touchOffset_;
    // Bumped by every drag, so a late drop animation of an earlier one does
    // nothing.
    std::uint64_t dragGeneration_ = 0;
    bool dropping_ = false;
};
