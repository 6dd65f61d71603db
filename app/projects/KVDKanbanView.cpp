/*
 * Shows task columns side by side in a scrolling view and lets a long press lift one card or one
 * whole column and drop it elsewhere. The columns' tables all ask this view for their rows; it
 * finds the column by the table's address and passes the question to the UI delegate. During a
 * drag the data stays as it was, and drag_ holds the start and the place now shown, so shown
 * positions are translated to data positions before the delegate is asked. A drag runs through
 * gestureRecognizerShouldBegin, beginDrag, continueDrag and endDrag to finishDrop, which reports
 * the net move, clears drag_ and reloads the tables.
 */
#include "projects/KVDKanbanView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewRenderer.h"
#include "projects/KVDAutoScrollController.h"
#include "projects/KVDKanbanBoard.h"
#include "projects/KVDKanbanPaging.h"
#include "projects/KVDKanbanViewCell.h"

namespace {

// Each column keeps its own press recognizer under this key, which is how isOwnLongPress later
// tells it from other recognizers.
constexpr const char* kLongPressKey = "KVDKanbanViewLongPress";
// What a card path asks when it names no card of the data.
constexpr double kNoCardHeight = 0.1;

// A card is a section with a single row, so the table's section becomes the card's place in the
// column and the row stays 0.
KVDKanbanIndexPath boardPath(const platform::IndexPath& path, std::size_t whichBoard)
{
    return KVDKanbanIndexPath::indexPathForRow(std::size_t(path.row), std::size_t(path.section), whichBoard);
}

// The column number is dropped here, so the result has a meaning only for the table of the column
// that the path names.
platform::IndexPath tablePath(const KVDKanbanIndexPath& path)
{
    return platform::IndexPath::forRow(int(path.row()), int(path.section()));
}

// Stands in wherever a table needs a cell but no card can be named, so that the table is not
// handed a null.
std::shared_ptr<platform::TableViewCell> plainCell()
{
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setBackgroundColor(platform::Color::clear());
    return cell;
}

} // namespace

// Construction takes two steps because setUp needs weak_from_this, which is still empty while the
// constructor runs.
std::shared_ptr<KVDKanbanView> KVDKanbanView::create(platform::Rect frame)
{
    auto view = std::make_shared<KVDKanbanView>(frame);
    view->setUp();
    return view;
}

KVDKanbanView::KVDKanbanView(platform::Rect frame) : platform::ScrollView(frame) { }

KVDKanbanView::~KVDKanbanView()
{
    // No tick may outlive the board.
    endAllAutoScroll();
}

void KVDKanbanView::setUp()
{
    // A column that changes its state asks its superview to lay out again:
    // the board places the columns then.
    auto content = std::make_shared<platform::LayoutNotifyingView>();
    // The content view belongs to this view, so a strong capture in its callback would keep both
    // alive for good.
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    content->onLayout = [weak] {
        if (auto self = std::static_pointer_cast<KVDKanbanView>(weak.lock()))
            self->layoutBoards();
    };
    contentView_ = content;
    contentView_->setAccessibilityIdentifier("KVDKanbanViewContent");
    addSubview(contentView_);
    // One cell serves for the gap that a dragged card leaves; cellForRow hands out this same
    // object for the placeholder.
    emptyCell_ = plainCell();
    emptyCell_->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // This is a copy of the list, since taking views out changes the list they come from.
    const auto subviews = emptyCell_->contentView()->subviews();
    for (const auto& sub : subviews)
        sub->removeFromSuperview();
    setShowsHorizontalScrollIndicator(false);
    setAlwaysBounceHorizontal(true);
}

void KVDKanbanView::setBoardSpacing(double spacing)
{
    boardSpacing_ = spacing;
    setNeedsLayout();
}

void KVDKanbanView::setBoardInset(platform::EdgeInsets insets)
{
    boardInset_ = insets;
    setNeedsLayout();
}

// --- Columns ---

std::shared_ptr<KVDKanbanBoard> KVDKanbanView::makeKanbanBoard()
{
    auto board = KVDKanbanBoard::viewFromNib();
    // The column is 40 points narrower than the screen: on a screen 390 wide it gets 350, which
    // leaves room for a neighbour to show.
    board->setBoardWidth(platform::MainScreen::bounds().width() - 40);
    auto self = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    board->tableView()->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    board->tableView()->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    std::weak_ptr<KVDKanbanView> weak = self;
    // The column owns the recognizer and this view owns the column, so the handler holds the view
    // weakly to avoid a cycle.
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& g) {
        if (auto view = weak.lock())
            view->handleLongPress(g);
    });
    press->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(self));
    board->addGestureRecognizer(press);
    board->setAssociatedObject(kLongPressKey, press);
    return board;
}

// Compares addresses over the whole buffer, spare columns included. Any other recognizer that has
// this view as its delegate gets false.
bool KVDKanbanView::isOwnLongPress(const platform::GestureRecognizer& recognizer) const
{
    for (const auto& board : boardsBuffer_)
        if (board->associatedObject(kLongPressKey).get() == static_cast<const void*>(&recognizer))
            return true;
    return false;
}

// Columns and tables are replaced together because whichBoardIsThisTableView uses a table's
// position as its column's number. The two lists line up as long as each column has a table.
void KVDKanbanView::setVisibleBoards(std::vector<std::shared_ptr<KVDKanbanBoard>> boards)
{
    visibleBoards_ = std::move(boards);
    visibleTables_.clear();
    for (const auto& board : visibleBoards_)
        if (board->tableView())
            visibleTables_.push_back(board->tableView());
}

void KVDKanbanView::reloadData()
{
    reloadBoards();
    setNeedsLayout();
}

// Columns are pooled: the buffer grows to the number of lists and its first n entries are shown.
// Going from 5 lists to 2 keeps 5 columns in the buffer, shows the first 2 and takes the other 3
// out of the content view for later use. Without a UI delegate n is 0 and no column is shown.
void KVDKanbanView::reloadBoards()
{
    auto ui = uiDelegate_.lock();
    const std::size_t n = ui ? ui->numberOfBoardsInKanbanView(*this) : 0;
    while (boardsBuffer_.size() < n)
        boardsBuffer_.push_back(makeKanbanBoard());
    // Must come before the tables reload, since each table is looked up in visibleTables_ when it
    // asks for its sections; a table not yet listed would be told it has none.
    setVisibleBoards({ boardsBuffer_.begin(), boardsBuffer_.begin() + std::ptrdiff_t(n) });
    for (std::size_t j = 0; j < n; ++j) {
        const auto& board = visibleBoards_[j];
        board->tableView()->reloadData();
        if (ui)
            ui->kanbanViewConfigBoard(*this, *board, j);
        board->setNeedsUpdateConstraints();
        if (board->superview() != contentView_)
            contentView_->addSubview(board);
    }
    for (std::size_t j = n; j < boardsBuffer_.size(); ++j)
        boardsBuffer_[j]->removeFromSuperview();
}

// Drops the spare columns but keeps those in the create-entry state. The loop starts after the
// visible count, which relies on the shown columns being the first entries of the buffer, in the
// same order; reloadBoards and moveBoardFrom both keep it so.
void KVDKanbanView::cleanupOnLowMemory()
{
    std::vector<std::shared_ptr<KVDKanbanBoard>> kept = visibleBoards_;
    for (std::size_t j = visibleBoards_.size(); j < boardsBuffer_.size(); ++j)
        if (boardsBuffer_[j]->state() == KVDKanbanBoardStateCreateEntry)
            kept.push_back(boardsBuffer_[j]);
    boardsBuffer_ = std::move(kept);
}

// Pure geometry, with no view touched. With insets of 15 left and right and 10 top and bottom,
// spacing 10, a minimum height of 700 and columns of 350x400 and 350x600, the frames start at x 15
// and 375, and the content is 375 + 350 + 15 = 740 wide and max(620, 700) = 700 high. No columns
// give just the side insets and the minimum height.
KVDKanbanView::Chain KVDKanbanView::chainFrames(const std::vector<platform::Size>& sizes, platform::EdgeInsets insets,
                                                double spacing, double minimumHeight)
{
    Chain chain;
    double x = insets.left;
    double bottom = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0)
            x += spacing;
        chain.frames.push_back({ x, insets.top, sizes[i].width, sizes[i].height });
        x += sizes[i].width;
        bottom = std::max(bottom, insets.top + sizes[i].height + insets.bottom);
    }
    chain.contentSize = { x + insets.right, std::max(bottom, minimumHeight) };
    return chain;
}

void KVDKanbanView::layoutSubviews()
{
    platform::ScrollView::layoutSubviews();
    layoutBoards();
}

// Works in a fixed order: widths, measured heights, frames, content size, then the scroll offset.
// Each step reads what the one before has set.
void KVDKanbanView::layoutBoards()
{
    // A zoom of zero or less counts as 1, since the scale is a divisor below.
    const double scale = zoomScale() > 0 ? zoomScale() : 1;
    // The visible height in the content's own terms: zoomed out, columns
    // may grow as tall as the room that shows.
    const double visibleHeight = bounds().height() / scale;
    // What a column may fill between the insets: a view 600 high at zoom 0.5 shows 1200 of
    // content, so insets of 10 and 10 leave 1180.
    const double room = visibleHeight - boardInset_.top - boardInset_.bottom;
    std::vector<platform::Size> sizes;
    for (const auto& board : visibleBoards_) {
        // The table takes the column's width before the column measures it.
        const platform::Rect old = board->frame();
        // Only a column whose width changed is laid out early; its height is kept until the chain
        // below sets the final frame.
        if (old.width() != board->boardWidth()) {
            board->setFrame({ old.x(), old.y(), board->boardWidth(), old.height() });
            board->layoutIfNeeded();
        }
        sizes.push_back({ board->boardWidth(), board->preferredHeight(room) });
    }
    Chain chain = chainFrames(sizes, boardInset_, boardSpacing_, visibleHeight);
    for (std::size_t i = 0; i < visibleBoards_.size(); ++i)
        visibleBoards_[i]->setFrame(chain.frames[i]);
    // Needs the new frames, and runs on each layout because a moved or resized column may have
    // come into range without any scrolling.
    updateShownColumns();
    const platform::Size content = chain.contentSize;
    platform::Rect b = contentView_->bounds();
    // The size is compared first because a change to the content view can make it lay out and call
    // back into this method; an unchanged size leaves it alone.
    if (b.size.width != content.width || b.size.height != content.height) {
        // Bounds are in unzoomed units while the centre is in this view's zoomed ones. Content
        // 1000 wide at zoom 0.5 has its centre at x 250, so its left edge stays at 0.
        contentView_->setBounds({ 0, 0, content.width, content.height });
        contentView_->setCenter({ content.width * scale / 2, content.height * scale / 2 });
    }
    const platform::Size scaled { content.width * scale, content.height * scale };
    if (contentSize().width != scaled.width || contentSize().height != scaled.height) {
        setContentSize(scaled);
        // Content that shrank (zoomed back in, fewer lists) keeps no offset
        // past its end.
        const platform::Point offset = contentOffset();
        const platform::Point most = maximumContentOffset();
        const platform::Point least = minimumContentOffset();
        // The upper limit is raised to the lower one where needed, because std::clamp is undefined
        // when its limits are reversed, as could happen with content smaller than the view.
        const platform::Point kept { std::clamp(offset.x, least.x, std::max(least.x, most.x)),
                                     std::clamp(offset.y, least.y, std::max(least.y, most.y)) };
        if (!(kept == offset))
            setContentOffset(kept);
    }
}

void KVDKanbanView::didScroll()
{
    platform::ScrollView::didScroll();
    updateShownColumns();
}

// Columns within one page of the visible part on either side keep their content shown. With a page
// of 390 and an offset of 780 at zoom 1, that is the range 390 to 1560, and a column that just
// touches an edge counts as inside.
void KVDKanbanView::updateShownColumns()
{
    const double scale = zoomScale() > 0 ? zoomScale() : 1;
    const double page = bounds().width() / scale;
    const double left = contentOffset().x / scale - page;
    const double right = contentOffset().x / scale + 2 * page;
    for (const auto& board : visibleBoards_) {
        const platform::Rect f = board->frame();
        board->setContentShown(f.maxX() >= left && f.minX() <= right);
    }
}

// --- Lookups ---

std::optional<std::size_t> KVDKanbanView::whichBoardIsThisTableView(const platform::TableView& tableView) const
{
    for (std::size_t i = 0; i < visibleTables_.size(); ++i)
        if (visibleTables_[i].get() == &tableView)
            return i;
    return std::nullopt;
}

std::shared_ptr<KVDKanbanBoard> KVDKanbanView::boardForIndexPath(const KVDKanbanIndexPath& path) const
{
    // Paths without a column, or with one past the shown columns, give null; the other lookups
    // build on this check.
    if (!path.hasBoard() || path.whichBoard() >= visibleBoards_.size())
        return nullptr;
    return visibleBoards_[path.whichBoard()];
}

std::shared_ptr<platform::TableView> KVDKanbanView::tableForIndexPath(const KVDKanbanIndexPath& path) const
{
    auto board = boardForIndexPath(path);
    return board ? board->tableView() : nullptr;
}

// The path is checked against the table first, since it may name a card that the table does not
// have.
std::shared_ptr<platform::TableViewCell> KVDKanbanView::cellForIndexPath(const KVDKanbanIndexPath& path) const
{
    auto table = tableForIndexPath(path);
    if (!table || !path.isCard())
        return nullptr;
    const auto p = tablePath(path);
    if (!table->isValid(p))
        return nullptr;
    return table->cellForRow(p);
}

// A card path gives its cell and a path with a column alone gives the column. A path with only a
// section or only a row names no view.
std::shared_ptr<platform::View> KVDKanbanView::viewForIndexPath(const KVDKanbanIndexPath& path) const
{
    if (path.isCard())
        return cellForIndexPath(path);
    if (!path.hasSection() && !path.hasRow())
        return boardForIndexPath(path);
    return nullptr;
}

// Asks the delegate each time instead of counting the shown columns, so the two can differ until
// the next reload.
std::size_t KVDKanbanView::numberOfWhichBoards()
{
    auto ui = uiDelegate_.lock();
    return ui ? ui->numberOfBoardsInKanbanView(*this) : 0;
}

// Turns a shown column number into the data's number while a column is dragged. If column 1 of A B
// C D is shown at 3, the order on screen is A C D B: shown 3 gives 1, shown 1 gives 2, shown 2
// gives 3, and shown 0 stays. Dragged the other way, from 3 to 1, shown 2 gives 1 and shown 3
// gives 2.
std::size_t KVDKanbanView::dataBoardIndex(std::size_t shown) const
{
    if (!drag_ || !drag_->isMovingBoard() || !drag_->shown().hasBoard())
        return shown;
    const std::size_t s = drag_->start().whichBoard();
    const std::size_t m = drag_->shown().whichBoard();
    if (shown == m)
        return s;
    if (s <= shown && shown < m)
        return shown + 1;
    if (m < shown && shown <= s)
        return shown - 1;
    return shown;
}

std::size_t KVDKanbanView::dataCount(std::size_t dataBoard)
{
    auto ui = uiDelegate_.lock();
    return ui ? ui->kanbanViewNumberOfSectoinsInWhichBoard(*this, dataBoard) : 0;
}

// Takes a shown column number: the count is read from the data column behind it, then drag_ turns
// it into the count to show.
std::size_t KVDKanbanView::numberOfSectionsInWhichBoard(std::size_t whichBoard)
{
    if (whichBoard >= numberOfWhichBoards())
        return 0;
    const std::size_t count = dataCount(dataBoardIndex(whichBoard));
    return drag_ ? drag_->shownCount(whichBoard, count) : count;
}

KVDKanbanIndexPath KVDKanbanView::dataPathForShownPath(const KVDKanbanIndexPath& shown) const
{
    // The delegate's questions take a non-const view, so the cast is needed for this const lookup
    // to ask for counts.
    auto* self = const_cast<KVDKanbanView*>(this);
    auto count = [self](std::size_t board) { return self->dataCount(board); };
    // A dragged card shifts the card numbers, which drag_ works out itself; otherwise only the
    // column number can differ from the data's.
    if (drag_ && drag_->isMovingCard())
        return drag_->adaptedIndexPath(shown, count);
    const KVDKanbanIndexPath data = KVDKanbanIndexPath::indexPathForRow(shown.row(), shown.section(), dataBoardIndex(shown.whichBoard()));
    // A section past the end of the data gives nowhere, so the delegate is not asked about a card
    // that has gone.
    if (!data.isCard() || data.section() >= self->dataCount(data.whichBoard()))
        return KVDKanbanIndexPath::nowhere();
    return data;
}

// --- Table answers ---

int KVDKanbanView::numberOfSections(platform::TableView& tableView)
{
    auto which = whichBoardIsThisTableView(tableView);
    return which ? int(numberOfSectionsInWhichBoard(*which)) : 0;
}

// One card per section makes the section number the card's number, and leaves the footers to set
// the space between cards.
int KVDKanbanView::numberOfRows(platform::TableView&, int)
{
    return 1;
}

std::shared_ptr<platform::TableViewCell> KVDKanbanView::cellForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    auto which = whichBoardIsThisTableView(tableView);
    if (!which)
        return plainCell();
    const KVDKanbanIndexPath shown = boardPath(path, *which);
    // The gap is answered before any translation, because it stands for no card that the delegate
    // should be asked about.
    if (drag_ && drag_->isMovingCard() && drag_->isPlaceholder(shown))
        return emptyCell_;
    const KVDKanbanIndexPath data = dataPathForShownPath(shown);
    auto ui = uiDelegate_.lock();
    if (!ui || !data.isCard())
        return plainCell();
    auto cell = ui->kanbanViewTableViewCellForRowAtIndexPath(*this, tableView, data);
    return cell ? cell : plainCell();
}

std::optional<double> KVDKanbanView::heightForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    auto which = whichBoardIsThisTableView(tableView);
    if (!which)
        return kTinyHeight;
    const KVDKanbanIndexPath shown = boardPath(path, *which);
    // The gap is as high as the picture being dragged, so the column makes just the room that the
    // card will take.
    if (drag_ && drag_->isMovingCard() && drag_->isPlaceholder(shown))
        return snapshot_ ? snapshot_->bounds().height() : kNoCardHeight;
    const KVDKanbanIndexPath data = dataPathForShownPath(shown);
    auto ui = uiDelegate_.lock();
    if (!ui || !data.isCard())
        return kNoCardHeight;
    return ui->kanbanViewTableViewHeightForRowAtIndexPath(*this, tableView, data);
}

std::optional<double> KVDKanbanView::heightForHeader(platform::TableView&, int)
{
    return kTinyHeight;
}

std::optional<double> KVDKanbanView::heightForFooter(platform::TableView& tableView, int section)
{
    // Negative numbers are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned values.
    return KVDKanbanPaging::footerHeight(std::size_t(std::max(0, section)), std::size_t(std::max(0, tableView.numberOfSections())));
}

void KVDKanbanView::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    tableView.deselectRow(path, true);
    auto which = whichBoardIsThisTableView(tableView);
    // A tap during a drag is dropped. That is also why the path goes out untranslated: with no
    // drag, shown and data positions are the same.
    if (!which || drag_)
        return;
    if (auto action = actionDelegate_.lock())
        action->kanbanViewDidSelectRowAtIndexPath(*this, boardPath(path, *which));
}

// --- State ---

long KVDKanbanView::pageForCurrentContentOffset() const
{
    return KVDKanbanPaging::pageForContentOffset(contentOffset().x, frame().width());
}

std::shared_ptr<KVDKanbanBoard> KVDKanbanView::currentBoard() const
{
    const long page = pageForCurrentContentOffset();
    // The sign is tested before the cast, since a negative page would become a huge index.
    if (page < 0 || std::size_t(page) >= visibleBoards_.size())
        return nullptr;
    return visibleBoards_[std::size_t(page)];
}

unsigned KVDKanbanView::currentBoardState() const
{
    auto board = currentBoard();
    return board ? board->state() : 0;
}

// Also true when no column is shown. A drag may begin only when this holds.
bool KVDKanbanView::allBoardsAreIdle() const
{
    return std::none_of(visibleBoards_.begin(), visibleBoards_.end(),
                        [](const auto& board) { return KVDKanbanBoardRules::isBusy(board->state()); });
}

// --- Places under a point (the board's own coordinates) ---

KVDKanbanIndexPath KVDKanbanView::accurateIndexPathForPoint(platform::Point point) const
{
    // The table is tried before its column's frame because it lies inside that frame: a point on a
    // card gives a card path, and a point elsewhere in the column gives a path with the column
    // alone.
    for (std::size_t i = 0; i < visibleBoards_.size(); ++i) {
        const auto& board = visibleBoards_[i];
        const auto& table = board->tableView();
        if (table && !table->isHidden() && table->superview()) {
            const auto row = table->indexPathForRow(convertPoint(point, table.get()));
            // A row can be found at a point in the scrolled content that lies outside the table's
            // visible frame, so both tests must pass.
            const bool inTable = table->frame().contains(convertPoint(point, table->superview().get()));
            if (row && inTable)
                return boardPath(*row, i);
        }
        if (board->superview() && board->frame().contains(convertPoint(point, board->superview().get())))
            return KVDKanbanIndexPath::indexPathForWhichBoard(i);
    }
    return KVDKanbanIndexPath::nowhere();
}

// Widens the accurate search to the space above and below a column, within the screen's height.
// Such a point gives the column's last card, so 4 sections give section 3; an empty column gives a
// path without a section, which switchCellIfNeeded replaces.
KVDKanbanIndexPath KVDKanbanView::fuzzyIndexPathForPoint(platform::Point point) const
{
    const KVDKanbanIndexPath accurate = accurateIndexPathForPoint(point);
    if (accurate != KVDKanbanIndexPath::nowhere())
        return accurate;
    const double screenHeight = platform::MainScreen::bounds().height();
    for (std::size_t i = 0; i < visibleBoards_.size(); ++i) {
        const auto& board = visibleBoards_[i];
        if (!board->superview())
            continue;
        const platform::Point p = convertPoint(point, board->superview().get());
        const platform::Rect f = board->frame();
        if (p.x >= f.minX() && p.x < f.maxX() && p.y >= 0 && p.y < screenHeight) {
            const int sections = board->tableView() ? board->tableView()->numberOfSections() : 0;
            return KVDKanbanIndexPath::indexPathForRow(
                0, sections > 0 ? std::size_t(sections - 1) : KVDKanbanIndexPath::kNotFound, i);
        }
    }
    return KVDKanbanIndexPath::nowhere();
}

std::optional<KVDKanbanIndexPath> KVDKanbanView::initialIndexPathForMoving() const
{
    return drag_ ? std::optional(drag_->start()) : std::nullopt;
}

std::optional<KVDKanbanIndexPath> KVDKanbanView::movingIndexPath() const
{
    return drag_ ? std::optional(drag_->shown()) : std::nullopt;
}

// For a column this is the view itself. For a card it is the table now under the finger, not the
// one it came from, and null when the finger is over no table.
std::shared_ptr<platform::ScrollView> KVDKanbanView::movingViewSuperView() const
{
    if (isMovingBoards())
        return std::static_pointer_cast<platform::ScrollView>(std::const_pointer_cast<platform::Responder>(shared_from_this()));
    if (isMovingTableViewCell())
        return tableForIndexPath(accurateIndexPathForPoint(touchPoint_));
    return nullptr;
}

// --- Dragging ---

bool KVDKanbanView::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer)
{
    // The view is also asked about recognizers that are not the columns' own presses; those are
    // let through.
    if (!isOwnLongPress(recognizer))
        return true;
    // The drop animation still needs drag_ and the picture, so no new drag may start until
    // finishDrop has cleared them.
    if (drag_ || dropping_)
        return false;
    auto action = actionDelegate_.lock();
    if (action && !action->kanbanViewCanMoveAnything(*this))
        return false;
    if (!allBoardsAreIdle())
        return false;
    const KVDKanbanIndexPath path = accurateIndexPathForPoint(recognizer.locationInView(this));
    auto view = viewForIndexPath(path);
    if (!view)
        return false;
    // Without an action delegate cards and columns may both be moved; with one, each kind is asked
    // about separately. A column must also be in its list state.
    if (path.isCard())
        return !action || action->kanbanViewCanMoveTask(*this);
    if (action && !action->kanbanViewCanMoveBoard(*this))
        return false;
    auto board = boardForIndexPath(path);
    return board && board->state() == KVDKanbanBoardStateList;
}

void KVDKanbanView::handleLongPress(platform::GestureRecognizer& recognizer)
{
    switch (recognizer.state()) {
    case platform::GestureState::Began:
        beginDrag(recognizer);
        break;
    case platform::GestureState::Changed:
        continueDrag(recognizer);
        break;
    case platform::GestureState::Ended:
    // A cancelled or failed press ends like a lifted finger: the item drops where it is now shown
    // and does not return to its start.
    case platform::GestureState::Cancelled:
    case platform::GestureState::Failed:
        endDrag(recognizer);
        break;
    default:
        break;
    }
}

void KVDKanbanView::beginDrag(platform::GestureRecognizer& recognizer)
{
    touchPoint_ = recognizer.locationInView(this);
    const KVDKanbanIndexPath start = accurateIndexPathForPoint(touchPoint_);
    auto view = viewForIndexPath(start);
    // Leaving here keeps drag_ empty, so the later events of the same press do nothing.
    if (!view || !view->superview())
        return;
    // Animation callbacks carry this number, so one that comes late from an earlier drag can tell
    // that it no longer applies.
    const std::uint64_t generation = ++dragGeneration_;
    drag_ = KVDKanbanDrag(start);
    // The picture shows the view as it was before it turns transparent.
    snapshot_ = std::make_shared<platform::ImageView>(platform::ViewRenderer::render(*view));
    snapshot_->setCornerRadius(view->cornerRadius());
    snapshot_->setClipsToBounds(true);
    snapshot_->setAccessibilityIdentifier("KVDKanbanViewSnapshot");
    snapshot_->setFrame(view->superview()->convertRect(view->frame(), this));
    addSubview(snapshot_);
    // The real view stays in place and is only hidden, so it still takes part in layout while the
    // picture follows the finger.
    if (drag_->isMovingBoard())
        view->setAlpha(0);
    else if (auto* cell = dynamic_cast<KVDKanbanViewCell*>(view.get()))
        cell->prepareForMovement();
    // The distance from finger to picture centre is kept, so the picture does not jump to the
    // finger. A centre at (200, 300) and a touch at (180, 320) give (20, -20), which each later
    // move adds back.
    touchOffset_ = { snapshot_->center().x - touchPoint_.x, snapshot_->center().y - touchPoint_.y };

    std::weak_ptr<KVDKanbanView> weak = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    const bool board = drag_->isMovingBoard();
    auto snapshot = snapshot_;
    platform::View::animate(kLiftSeconds, [weak, board, snapshot] {
        auto self = weak.lock();
        if (!self)
            return;
        if (board) {
            self->setZoomScale(kLiftedBoardZoom);
            snapshot->setAlpha(kLiftedBoardAlpha);
        } else {
            snapshot->setAlpha(kLiftedCardAlpha);
        }
    }, [weak, generation](bool) {
        // Scrolling is set up only if this same drag is still running once the lift has ended; a
        // quick release may already have begun the drop.
        auto self = weak.lock();
        if (self && self->drag_ && !self->dropping_ && self->dragGeneration_ == generation)
            self->prepareAutoScroll();
    });
}

void KVDKanbanView::continueDrag(platform::GestureRecognizer& recognizer)
{
    if (!drag_ || dropping_ || !snapshot_)
        return;
    touchPoint_ = recognizer.locationInView(this);
    snapshot_->setCenter({ touchPoint_.x + touchOffset_.x, touchPoint_.y + touchOffset_.y });
    updateAutoScroll();
    // While the table or view is scrolling by itself, its callback looks for a new place at each
    // step, so doing it here as well would repeat the work.
    auto scroller = movingViewSuperView();
    if (!scroller || !kvdas_isAutoScrolling(*scroller))
        switchCellIfNeeded();
}

void KVDKanbanView::prepareAutoScroll()
{
    kvdas_prepareAutoScrollForDraggingView(*this, snapshot_);
    setKvdas_scrollAxis(*this, KVDAutoScrollController::kAxisHorizontal);
    setKvdas_speadLimit(*this, { kBoardSpeedLimit, kBoardSpeedLimit });
    if (isMovingTableViewCell())
        if (auto table = movingViewSuperView())
            kvdas_prepareAutoScrollForDraggingView(*table, snapshot_);
}

void KVDKanbanView::updateAutoScroll()
{
    std::weak_ptr<KVDKanbanView> weak = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    if (isMovingTableViewCell()) {
        if (auto table = tableForIndexPath(accurateIndexPathForPoint(touchPoint_))) {
            // A card may have been carried into a column whose table was not prepared when the
            // lift ended, so that is done on arrival.
            if (!kvdas_isAutoScrolling(*table))
                kvdas_prepareAutoScrollForDraggingView(*table, snapshot_);
            // The picture lies in this view and not in the table, so it stays put while cards pass
            // under it; only the target has to be found again.
            kvdas_autoScrollIfNeededWhileDo(*table, [weak](double, double) {
                if (auto self = weak.lock())
                    self->switchCellIfNeeded();
            });
        }
    }
    kvdas_autoScrollIfNeededWhileDo(*this, [weak](double dx, double dy) {
        auto self = weak.lock();
        if (!self || !self->drag_ || !self->snapshot_)
            return;
        self->switchCellIfNeeded();
        // The touch point is in content coordinates, so when this view scrolls under a still
        // finger the point moves along: x 300 after a step of 8 becomes 308. Without this the
        // picture would drift away from the finger.
        self->touchPoint_ = { self->touchPoint_.x + dx, self->touchPoint_.y + dy };
        self->snapshot_->setCenter({ self->touchPoint_.x + self->touchOffset_.x, self->touchPoint_.y + self->touchOffset_.y });
    });
}

void KVDKanbanView::endAllAutoScroll()
{
    // Goes over all shown tables because a dragged card can have started scrolling in more than
    // one column.
    for (const auto& table : visibleTables_)
        kvdas_endAutoScroll(*table);
    kvdas_endAutoScroll(*this);
}

void KVDKanbanView::switchCellIfNeeded()
{
    if (!drag_ || dropping_)
        return;
    KVDKanbanIndexPath target = fuzzyIndexPathForPoint(touchPoint_);
    auto board = boardForIndexPath(target);
    // Only a column in its list state takes the item; over any other the last shown place stands.
    if (!board || board->state() != KVDKanbanBoardStateList)
        return;
    if (drag_->isMovingCard()) {
        // An empty table has no card to aim at, so the card goes in as its first section. In a
        // column with cards, a target that names no card is refused by moveTableViewCellFrom.
        if (board->tableView() && board->tableView()->numberOfSections() == 0)
            target = KVDKanbanIndexPath::indexPathForRow(0, 0, target.whichBoard());
        moveTableViewCellFrom(drag_->shown(), target);
    } else {
        moveBoardFrom(drag_->shown(), target);
    }
}

// Moves only the gap on screen; the data is left alone until finishDrop. The gap is deleted at one
// section and inserted at the other, and drag_ is updated so that the counts given to the tables
// match.
void KVDKanbanView::moveTableViewCellFrom(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to)
{
    if (!drag_ || from == to || !to.isCard() || !to.hasBoard())
        return;
    auto source = tableForIndexPath(from);
    auto target = tableForIndexPath(to);
    if (!target)
        return;
    const auto fade = platform::TableViewRowAnimation::Fade;
    bool applied = true;
    if (source == target) {
        target->beginUpdates();
        target->deleteSections({ int(from.section()) }, fade);
        target->insertSections({ int(to.section()) }, fade);
        // Set before endUpdates, because the table's section count is worked out from drag_ and
        // has to agree with the batch when it closes.
        drag_->setShown(to);
        applied = target->endUpdates();
    } else if (source) {
        // Both batches are opened before drag_ changes, since that one change alters the counts of
        // both tables, and each must still be in step when its own batch closes.
        source->beginUpdates();
        target->beginUpdates();
        source->deleteSections({ int(from.section()) }, fade);
        target->insertSections({ int(to.section()) }, fade);
        drag_->setShown(to);
        applied = source->endUpdates();
        applied = target->endUpdates() && applied;
    } else {
        target->beginUpdates();
        target->insertSections({ int(to.section()) }, fade);
        drag_->setShown(to);
        applied = target->endUpdates();
    }
    // A batch the tables refused (their rows no longer matched) is shown
    // afresh from the translated counts.
    if (!applied) {
        if (source)
            source->reloadData();
        target->reloadData();
    }
    // Both columns may now need another height, the one that lost the card and the one that got
    // it.
    for (const auto& path : { from, to })
        if (auto board = boardForIndexPath(path))
            board->setNeedsUpdateConstraints();
    std::weak_ptr<KVDKanbanView> weak = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    // The layout is forced inside the animation block so that the new column heights are part of
    // the animation.
    platform::View::animate(kMakeRoomSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->setNeedsLayout();
            self->layoutIfNeeded();
        }
    });
}

void KVDKanbanView::moveBoardFrom(const KVDKanbanIndexPath& from, const KVDKanbanIndexPath& to, bool animated)
{
    // A target in the same column changes nothing, so moving the finger about within one column
    // stops here.
    if (!drag_ || !from.hasBoard() || !to.hasBoard() || from.whichBoard() == to.whichBoard())
        return;
    const std::size_t m = from.whichBoard(), t = to.whichBoard();
    if (m >= visibleBoards_.size() || t >= visibleBoards_.size())
        return;
    // Taken out and put back in, as the data source moves the list: after a
    // jump over several columns the view and the data agree.
    auto boards = visibleBoards_;
    kvd_moveItem(boards, m, t);
    // The front of the buffer must match the shown order, since reloadBoards takes its first n
    // entries; otherwise the next reload would bring the old order back.
    if (boardsBuffer_.size() >= boards.size())
        std::copy(boards.begin(), boards.end(), boardsBuffer_.begin());
    setVisibleBoards(std::move(boards));
    // The tables need no reload: each travels with its column, and dataBoardIndex leads its new
    // number back to the same list.
    drag_->setShown(KVDKanbanIndexPath::indexPathForWhichBoard(t));
    setNeedsLayout();
    layoutIfNeeded();
    std::weak_ptr<KVDKanbanView> weak = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    platform::View::animate(animated ? kBoardMoveSeconds : 0, [weak] {
        if (auto self = weak.lock())
            self->contentView_->layoutIfNeeded();
    });
}

void KVDKanbanView::endDrag(platform::GestureRecognizer& recognizer)
{
    if (!drag_ || dropping_)
        return;
    touchPoint_ = recognizer.locationInView(this);
    endAllAutoScroll();
    // Stops further moves and new drags, while drag_ itself stays because the tables still need
    // its translation until the drop has finished.
    dropping_ = true;
    // If the final place cannot be found, the picture settles where it already is.
    platform::Rect target = snapshot_ ? snapshot_->frame() : platform::Rect {};
    if (drag_->isMovingCard()) {
        auto table = tableForIndexPath(drag_->shown());
        const auto p = tablePath(drag_->shown());
        if (table && table->isValid(p))
            target = table->convertRect(table->rectForRow(p), this);
    } else if (auto board = boardForIndexPath(drag_->shown()); board && board->superview()) {
        target = board->superview()->convertRect(board->frame(), this);
    }
    const std::uint64_t generation = dragGeneration_;
    auto snapshot = snapshot_;
    std::weak_ptr<KVDKanbanView> weak = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    platform::View::animate(kDropSeconds, [snapshot, target] {
        if (!snapshot)
            return;
        snapshot->setTransform(platform::AffineTransform::identity());
        snapshot->setFrame(target);
        snapshot->setAlpha(1);
    }, [weak, generation](bool) {
        if (auto self = weak.lock())
            self->finishDrop(generation);
    });
    touchPoint_ = {};
    // Sent as the drop starts, so it can reach the delegate before the move itself is reported in
    // finishDrop.
    if (auto action = actionDelegate_.lock())
        action->kanbanViewDidEndDragging(*this);
}

void KVDKanbanView::finishDrop(std::uint64_t generation)
{
    // Lets the callback act only for the drag it was made for.
    if (!drag_ || generation != dragGeneration_)
        return;
    // A copy is used from here on, since the delegates called below can call back into this view.
    const KVDKanbanDrag drag = *drag_;
    // The picture goes a moment after the real view shows again.
    std::weak_ptr<platform::ImageView> snapshot = snapshot_;
    // The weak reference is enough, because the view hierarchy keeps the picture until it is
    // removed, even after snapshot_ is reset.
    platform::RunLoop::main().schedule(kSnapshotRemovalDelay, [snapshot] {
        if (auto s = snapshot.lock())
            s->removeFromSuperview();
    });
    snapshot_.reset();

    auto self = std::static_pointer_cast<KVDKanbanView>(shared_from_this());
    std::size_t lists = numberOfWhichBoards();
    auto count = [self](std::size_t board) { return self->dataCount(board); };
    // The delegate's current counts are used, as the lists may have changed during the drag; with
    // no result, no delegate is told of a move.
    const auto move = drag.reportableMove(lists, count);
    if (move) {
        auto action = actionDelegate_.lock();
        auto ui = uiDelegate_.lock();
        // The action delegate hears first and the UI delegate second, both with the same paths.
        // drag_ is still set during these calls, so positions asked for in between are still
        // translated.
        if (drag.isMovingCard()) {
            if (action)
                action->kanbanViewMoveCellFromIndexPath(*this, move->first, move->second);
            if (ui)
                ui->kanbanViewMoveCellFromIndexPath(*this, move->first, move->second);
        } else {
            if (action)
                action->kanbanViewMoveBoardFromWhichBoard(*this, move->first.whichBoard(), move->second.whichBoard());
            if (ui)
                ui->kanbanViewMoveBoardFromWhichBoard(*this, move->first.whichBoard(), move->second.whichBoard());
        }
    } else if (drag.isMovingBoard() && drag.start() != drag.shown()) {
        // Nothing reported (the list went away meanwhile): the column goes
        // back where it started, as the data still has it.
        moveBoardFrom(drag.shown(), drag.start(), false);
    }

    // Must come after the delegates have been told and before the tables reload; with drag_ still
    // set, the reload would translate positions a second time on top of the moved data.
    drag_.reset();
    dropping_ = false;
    touchPoint_ = {};
    touchOffset_ = {};
    // A lifted column was made fully transparent, and this brings it back whether or not a move
    // was reported.
    for (const auto& board : visibleBoards_)
        board->setAlpha(1);
    // Every table shows the data as it now is, without translation.
    for (const auto& table : visibleTables_) {
        table->reloadData();
        // Undoes prepareForMovement on the cells now on screen, whichever of them was the one
        // lifted.
        for (const auto& cell : table->visibleCells())
            if (auto* movable = dynamic_cast<KVDKanbanViewCell*>(cell.get()))
                movable->finishMovement();
    }
    for (const auto& board : visibleBoards_)
        board->setNeedsUpdateConstraints();
    setNeedsLayout();
}
