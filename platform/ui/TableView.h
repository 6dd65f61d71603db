#pragma once
#include "platform/ui/BatchUpdatePlan.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableRowTops.h"
#include "platform/ui/TableViewCell.h"

#include <map>
#include <optional>
#include <set>

namespace platform {

class GestureRecognizerDelegate;
class Image;
class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewRowActionStyle { Default, Destructive, Normal };

// A delegate's answer for a header or footer height that leaves it to the
// table: the height of the section's title, else the style's default.
inline constexpr double TableViewAutomaticDimension = -1;

// A button revealed by swiping a row to the left.
class TableViewRowAction {
public:
    using Handler = std::function<void(TableViewRowAction&, const IndexPath&)>;
    static std::shared_ptr<TableViewRowAction> create(TableViewRowActionStyle style, std::string title, Handler handler);
    TableViewRowAction(TableViewRowActionStyle style, std::string title, Handler handler);
    TableViewRowAction(const TableViewRowAction&) = delete;
    TableViewRowAction& operator=(const TableViewRowAction&) = delete;

    TableViewRowActionStyle style() const { return style_; }
    const std::string& title() const { return title_; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color color) { background_ = color; }
    // A picture repeated over the button, above its colour and under its title.
    const std::shared_ptr<Image>& backgroundPattern() const { return pattern_; }
    void setBackgroundPattern(std::shared_ptr<Image> pattern) { pattern_ = std::move(pattern); }
    Handler handler;

private:
    TableViewRowActionStyle style_;
    std::string title_;
    Color background_;
    std::shared_ptr<Image> pattern_;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
    virtual std::string titleForHeader(TableView&, int /*section*/) { return {}; }
    virtual std::string titleForFooter(TableView&, int /*section*/) { return {}; }
    virtual bool canEditRow(TableView&, const IndexPath&) { return true; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) { }
    virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
    virtual void moveRow(TableView&, const IndexPath& /*from*/, const IndexPath& /*to*/) { }
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView&, const std::string& /*title*/, int index) { return index; }
};

// Optional answers are nullopt when the delegate leaves the choice to the
// table.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView&, const IndexPath&) { return std::nullopt; }
    // A guess used until the row comes into view; with one the table asks
    // heightForRow only for the rows it shows. Asked of every row on each
    // reload, and only when the table has no estimatedRowHeight: a long
    // list whose rows share one guess sets that instead.
    virtual std::optional<double> estimatedHeightForRow(TableView&, const IndexPath&) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int /*section*/) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) { }
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) { }
    virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
    // nullopt refuses the selection; another path selects that row instead.
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, const IndexPath&) { }
    virtual void didDeselectRow(TableView&, const IndexPath&) { }
    virtual void accessoryButtonTapped(TableView&, const IndexPath&) { }
    virtual TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath&) { return TableViewCellEditingStyle::Delete; }
    virtual std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) { return "删除"; }
    // Non-empty: these buttons replace the delete button of a swiped row.
    virtual std::vector<std::shared_ptr<TableViewRowAction>> editActionsForRow(TableView&, const IndexPath&) { return {}; }
    virtual void willBeginEditingRow(TableView&, const IndexPath&) { }
    virtual void didEndEditingRow(TableView&, const IndexPath&) { }
    // Where a dragged row would land; answering `from` keeps it in place.
    virtual IndexPath targetIndexPathForMoveFromRow(TableView&, const IndexPath& /*from*/, const IndexPath& proposed) { return proposed; }
};

// Rows in sections, realised as cells only while they are in the visible
// rect; cells leaving it go to a reuse pool per identifier. Batch updates are
// checked against the data source before anything moves: an update whose
// counts do not add up is refused (lastUpdateError() says why) and the table
// reloads from the data source instead, so rows never drift from the data.
//
// With an estimated row height only the rows that come into view are
// measured; the content size follows as they are, and the offset moves with
// any change above the rows on screen so that nothing seen jumps. In the
// plain style the header of the section under the top edge stays pinned
// there until the next section's header pushes it away. In editing mode the
// rows the data source lets move carry a reorder control; dragging it moves
// the row live and the drop tells the data source once.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
    using HeaderFooterFactory = std::function<std::shared_ptr<View>()>;
    // A section index title drawn as the search symbol (it scrolls to the top).
    static constexpr const char* kIndexSearch = "{search}";

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // --- Look ---
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    // > 0: rows are measured only as they come into view (or are scrolled
    // to); every other row counts as this height, so a reload asks nothing
    // per row. A reload keeps the heights measured before as the rows'
    // guesses, so rows appended below leave what is shown where it is.
    void setEstimatedRowHeight(double height);
    // < 0: the style's default.
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color color) { separatorColor_ = color; }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets) { separatorInset_ = insets; }
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    // --- Cells ---
    void registerCell(const std::string& identifier, CellFactory factory);
    // Cells built by the interface registry under a nib name.
    void registerNib(const std::string& nibName, const std::string& identifier);
    void registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory);
    // A pooled cell, or nullptr (no registration needed).
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // A pooled cell or a new one from the registration; nullptr (and an error
    // on stderr) when the identifier was never registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);
    std::shared_ptr<View> dequeueReusableHeaderFooterView(const std::string& identifier);

    // --- Data ---
    void reloadData();
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRows(int section) const;
    bool isValid(const IndexPath& indexPath) const;

    // --- Batch updates (indexes: deletions and reloads in the old data,
    // insertions in the new, as on the phone) ---
    void beginUpdates();
    // False when the update was refused.
    bool endUpdates();
    bool performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = nullptr);
    void insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void moveRow(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void moveSection(int from, int to);
    const std::string& lastUpdateError() const { return lastError_; }

    // --- Geometry ---
    Rect rectForRow(const IndexPath& indexPath) const;
    Rect rectForSection(int section) const;
    Rect rectForHeader(int section) const;
    Rect rectForFooter(int section) const;
    std::optional<IndexPath> indexPathForRow(Point point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<IndexPath> indexPathsForRows(Rect rect) const;
    // Realised cells only (nullptr for a row off screen).
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // Realised headers only, placed where they are drawn (pinned or not).
    std::shared_ptr<View> headerView(int section) const;
    // The section whose header is pinned under the top edge, if any.
    std::optional<int> pinnedHeaderSection() const { return pinned_; }
    std::shared_ptr<View> footerView(int section) const;
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // --- Selection ---
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    // --- Editing and swipe actions ---
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // Reveals the row's swipe buttons (the delegate's actions, else the delete
    // button); false when the row cannot be edited.
    bool showSwipeActions(const IndexPath& indexPath);
    void hideSwipeActions();
    std::optional<IndexPath> swipedRow() const { return swiped_; }

    // --- Reordering (editing mode; rows whose data source canMoveRow) ---
    bool isReordering() const { return reorder_.has_value(); }
    // The row being dragged and where it would land if dropped now.
    std::optional<IndexPath> reorderingRow() const;
    std::optional<IndexPath> reorderDestination() const;

    // --- Section index ---
    std::vector<std::string> sectionIndexTitles();
    // As a tap on the index: scrolls to the section the data source names.
    bool selectSectionIndexTitle(const std::string& title);

    // --- Called by cells ---
    void cellTapped(TableViewCell& cell);
    bool mayHighlightRow(const IndexPath& indexPath);
    // From a cell's reorder control: the drag starts (false when the row may
    // not move), follows the finger's vertical travel, drops or is
    // cancelled (nothing changes then).
    bool beginReorder(TableViewCell& cell);
    void moveReorder(double translationY);
    void endReorder();
    void cancelReorder();

    void layoutSubviews() override;

protected:
    void didScroll() override;
    void didMoveToSuperview() override;
    void boundsSizeChanged(Size old) override;
    void describe(std::string& line) const override;

private:
    struct Section {
        double top = 0;
        double header = 0;
        double footer = 0;
        int rows = 0;
        TableRowTops tops;  // relative to the section's first row
    };
    struct Reorder {
        IndexPath from;
        IndexPath to;
        IndexPath proposed;
        double startY = 0;
        double y = 0;
    };

    // Per section, rows (ascending) measured before: their heights are
    // better guesses than the estimate until they are shown again.
    using Known = std::vector<std::vector<std::pair<int, double>>>;
    void rebuildGeometry(const Known& known = {});
    void layoutSections();
    // The first section whose bottom lies below `y` (sections.size() when none).
    std::size_t firstSectionReaching(double y) const;
    double measuredHeight(const IndexPath& indexPath);
    // Real heights by section and row, gathered before the tops move.
    using Heights = std::map<int, std::map<int, double>>;
    // Asks the real heights of rows still guessed; true when any changed.
    bool measureRows(const std::vector<IndexPath>& rows);
    double takeHeight(const IndexPath& indexPath, Heights& changes);
    bool applyHeights(const Heights& changes);
    // Measures the rows that fill the view around the anchor, the anchor's
    // top staying `top` points below the view's top edge.
    bool measureAround(const IndexPath& anchor, double top, double viewHeight);
    void settleEstimates();
    void updateVisible();
    void placeHeadersAndFooters(Rect visible);
    void retireHeaderFooter(const std::shared_ptr<View>& view);
    void refreshEditingControls();
    Rect previewRect(const IndexPath& indexPath) const;
    double previewShift(int section, bool header) const;
    IndexPath proposedDestination(double y) const;
    bool isValidDestination(const IndexPath& from, const IndexPath& to) const;
    void recycle(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
    double contentHeight() const;
    std::shared_ptr<View> makeHeaderFooter(int section, bool header);
    bool applyUpdates(std::string& error);
    // Outside a batch the change is a batch of its own.
    void record(const std::function<void(BatchUpdates&)>& change);
    void userSelect(const IndexPath& indexPath);
    void installSwipe();
    void ensureLoaded() const;
    // The delegate's height, else the table's, else the title's or the
    // style's default (the title is asked only then).
    double headerHeight(TableViewDelegate* delegate, TableViewDataSource& dataSource, int section);
    double footerHeight(TableViewDelegate* delegate, TableViewDataSource& dataSource, int section);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double estimatedRowHeight_ = 0;
    double sectionHeaderHeight_ = -1;
    double sectionFooterHeight_ = -1;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    EdgeInsets separatorInset_ { 0, 15, 0, 0 };
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> indexBar_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, HeaderFooterFactory> headerFactories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<std::string, std::vector<std::shared_ptr<View>>> headerPool_;
    // Headers and footers handed out by identifier, so they can go back.
    std::map<const View*, std::pair<std::weak_ptr<View>, std::string>> headerIds_;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::map<int, std::shared_ptr<View>> footers_;
    std::set<IndexPath> selected_;
    BatchUpdates pending_;
    std::vector<int> countsBefore_;
    std::shared_ptr<GestureRecognizerDelegate> swipeDelegate_;
    bool swipeInstalled_ = false;
    std::optional<IndexPath> swiped_;
    std::optional<IndexPath> anchor_;
    std::optional<int> pinned_;
    std::optional<Reorder> reorder_;
    std::size_t estimatedRows_ = 0;
    // Counts rebuilds, so that a measuring walk sees the delegate reload
    // the table under it.
    std::uint64_t geometryGeneration_ = 0;
    // The last rebuild guessed some rows' heights.
    bool guessing_ = false;
    std::string lastError_;
    int updateDepth_ = 0;
    bool loaded_ = false;
    bool updatingVisible_ = false;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;
};

} // namespace platform
