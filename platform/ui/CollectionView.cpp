/*
 * Shows the items of a data source in a scrolling view, holding cells only for what the layout
 * places inside the bounds. reloadData() reads the counts, the layout turns them into frames, and
 * updateVisible() recycles cells that left and asks the data source for those that came. Batch
 * updates check recorded changes against the counts and carry cells and selection to their new
 * places. An interactive move shifts only the shown order, with two mappings between shown and
 * data positions, until it ends and the data source is told.
 */
#include "platform/ui/CollectionView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/UIAnimation.h"


namespace platform {

// --- Cell ---

CollectionViewCell::CollectionViewCell(Rect frame)
    : CollectionReusableView(frame)
{
    contentView_ = std::make_shared<View>(Rect(0, 0, frame.width(), frame.height()));
    addSubview(contentView_);
}

void CollectionViewCell::layoutSubviews()
{
    CollectionReusableView::layoutSubviews();
    contentView_->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
}

void CollectionViewCell::touchesBegan(const std::vector<Touch>&) { setHighlighted(true); }

// The tap can make the delegate reload or drop this view, so the cell holds itself alive until the
// collection has finished with it.
void CollectionViewCell::touchesEnded(const std::vector<Touch>&)
{
    auto keep = shared_from_this();
    setHighlighted(false);
    if (auto c = collection_.lock())
        c->cellTapped(*this);
}

// A cancelled touch only clears the highlight; it never reaches cellTapped(), so the selection
// stays as it was.
void CollectionViewCell::touchesCancelled(const std::vector<Touch>&) { setHighlighted(false); }

void CollectionViewCell::describe(std::string& line) const
{
    if (!reuseIdentifier().empty())
        line += " reuse=" + reuseIdentifier();
    if (selected_)
        line += " selected";
    if (lifted_)
        line += " lifted";
    View::describe(line);
}

// --- Flow layout ---

namespace {

CollectionViewLayoutAttributes attributes(IndexPath ip, Rect frame, const std::string& kind)
{
    CollectionViewLayoutAttributes a;
    a.indexPath = ip;
    a.frame = frame;
    a.elementKind = kind;
    return a;
}

const std::string& headerKind()
{
    static const std::string kind = kCollectionElementKindSectionHeader;
    return kind;
}

const std::string& footerKind()
{
    static const std::string kind = kCollectionElementKindSectionFooter;
    return kind;
}

// Cells carry a default-constructed kind, which is how the collection tells them from headers and
// footers: it tests elementKind.empty().
const std::string& cellKind()
{
    static const std::string kind;
    return kind;
}

} // namespace

// Walks the sections from top to bottom with y as the running edge: header, top inset, rows of
// items, bottom inset, footer. A delegate's answer for a section replaces the layout's own
// setting, and no answer keeps it. all_ holds the frames in that order, and items_ maps an item to
// its index there.
void CollectionViewFlowLayout::prepare(CollectionView& view)
{
    all_.clear();
    items_.clear();
    auto d = view.delegate();
    double width = view.bounds().width();
    double y = 0;
    for (int s = 0; s < view.numberOfSections(); ++s) {
        EdgeInsets inset = sectionInset;
        double lineGap = minimumLineSpacing, itemGap = minimumInteritemSpacing;
        Size header = headerReferenceSize, footer = footerReferenceSize;
        if (d) {
            if (auto v = d->insetForSection(view, s)) inset = *v;
            if (auto v = d->minimumLineSpacingForSection(view, s)) lineGap = *v;
            if (auto v = d->minimumInteritemSpacingForSection(view, s)) itemGap = *v;
            if (auto v = d->referenceSizeForHeader(view, s)) header = *v;
            if (auto v = d->referenceSizeForFooter(view, s)) footer = *v;
        }
        if (header.height > 0)
            all_.push_back(attributes({ s, 0 }, Rect(0, y, width, header.height), headerKind()));
        y += header.height + inset.top;
        double left = inset.left, right = width - inset.right;
        std::vector<std::size_t> row;
        double rowHeight = 0;
        // During an interactive move this count already includes the shift between sections, so
        // the frames leave room for the item where it is shown.
        int n = view.numberOfItems(s);
        // Places a finished row. Rows other than the last are spread to both edges: with left 10,
        // right 310 and three items of 90, the gap grows from 10 to (300 - 270) / 2 = 15, giving x
        // of 10, 115 and 220. The last row keeps the plain gap and stays left. A lone item in an
        // earlier row is centred.
        auto finishRow = [&](bool last) {
            if (row.empty())
                return;
            double used = 0;
            for (auto i : row)
                used += all_[i].frame.width();
            double gap = itemGap;
            if (!last && row.size() > 1)
                gap = std::max(itemGap, (right - left - used) / double(row.size() - 1));
            double x = left;
            if (!last && row.size() == 1)
                x = left + (right - left - used) / 2;
            for (auto i : row) {
                Rect& f = all_[i].frame;
                // Items lower than the tallest one in their row are centred vertically.
                f = Rect(x, y + (rowHeight - f.height()) / 2, f.width(), f.height());
                x += f.width() + gap;
            }
            y += rowHeight;
            row.clear();
            rowHeight = 0;
        };
        double x = left;
        for (int i = 0; i < n; ++i) {
            Size size = itemSize;
            if (d)
                if (auto v = d->sizeForItem(view, { s, i }))
                    size = *v;
            size.width = std::max(0.0, size.width);
            size.height = std::max(0.0, size.height);
            // The first item of a row is taken even if it is too wide, so each row has at least
            // one. The small tolerance keeps rounding in fractional widths from pushing a fitting
            // item to the next row.
            if (!row.empty() && x + size.width > right + 0.001) {
                finishRow(false);
                // Line spacing is added only when another row follows, so none is left under the
                // last row.
                y += lineGap;
                x = left;
            }
            items_[{ s, i }] = all_.size();
            // x and y are provisional here; finishRow() sets the final place once the row's items
            // and height are known.
            all_.push_back(attributes({ s, i }, Rect(x, y, size.width, size.height), cellKind()));
            row.push_back(all_.size() - 1);
            rowHeight = std::max(rowHeight, size.height);
            x += size.width + itemGap;
        }
        finishRow(true);
        y += inset.bottom;
        if (footer.height > 0)
            all_.push_back(attributes({ s, 0 }, Rect(0, y, width, footer.height), footerKind()));
        y += footer.height;
    }
    contentSize_ = { width, y };
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::attributesInRect(Rect rect) const
{
    std::vector<CollectionViewLayoutAttributes> out;
    // A frame with no area is matched by its origin, so an item of zero width or height can still
    // be found.
    for (auto& a : all_)
        if (a.frame.intersects(rect) || (a.frame.isEmpty() && rect.contains(a.frame.origin)))
            out.push_back(a);
    return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::attributesForItem(const IndexPath& ip) const
{
    auto it = items_.find(ip);
    if (it == items_.end())
        return std::nullopt;
    return all_[it->second];
}

// --- Collection ---

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame)
    , layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
    setBackgroundColor(Color::black());
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(std::shared_ptr<CollectionViewLayout> layout)
{
    if (!layout)
        return;
    layout_ = std::move(layout);
    reloadData();
}

// The new layout takes effect at once either way; `animated` only decides whether completion runs
// now or after the update duration.
void CollectionView::setLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated, std::function<void(bool)> completion)
{
    setLayout(std::move(layout));
    if (!completion)
        return;
    if (!animated) {
        completion(true);
        return;
    }
    RunLoop::main().schedule(kUpdateAnimationDuration, [completion = std::move(completion)] { completion(true); });
}

// A loaded view lays out again at once with the counts it has, without asking the data source for
// them. One not yet loaded waits for its layout pass, which loads it.
void CollectionView::invalidateLayout()
{
    if (loaded_)
        relayout();
    else
        setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> ds)
{
    dataSource_ = std::move(ds);
    loaded_ = false;
    setNeedsLayout();
}

// The delegate can supply sizes, insets and spacing, so a new one forces a full load at the next
// layout pass. The scroll view gets the same delegate for its own callbacks.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d)
{
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    loaded_ = false;
    setNeedsLayout();
}

// Clearing the identifier of cells on screen keeps recycle() from putting them back into the pool
// just emptied.
void CollectionView::registerCell(const std::string& id, CellFactory f)
{
    // Cells made by an earlier registration of the identifier, queued or on
    // screen, are never handed out again: a style change must show its own.
    pool_.erase(id);
    for (auto& [ip, cell] : visible_)
        if (cell->reuseIdentifier() == id)
            cell->setReuseIdentifier({});
    cellFactories_[id] = std::move(f);
}

void CollectionView::registerNib(const std::string& nib, const std::string& id)
{
    registerCell(id, [nib] { return InterfaceRegistry::instantiateAs<CollectionViewCell>(nib); });
}

void CollectionView::registerSupplementary(const std::string& kind, const std::string& id, SupplementaryFactory f)
{
    supplementaryFactories_[kind + "/" + id] = std::move(f);
}

// Takes the newest pooled view, skipping those that are not cells, and prepares it for reuse. Only
// with none left does it call the factory. The result is null when nothing is registered or the
// factory gives nothing.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& id, const IndexPath&)
{
    auto& list = pool_[id];
    while (!list.empty()) {
        auto v = std::dynamic_pointer_cast<CollectionViewCell>(list.back());
        list.pop_back();
        if (v) {
            v->prepareForReuse();
            return v;
        }
    }
    auto it = cellFactories_.find(id);
    if (it == cellFactories_.end() || !it->second) {
        Log::error("ui", "no collection cell registered as \"{}\"", id);
        return nullptr;
    }
    auto cell = it->second();
    if (cell)
        cell->setReuseIdentifier(id);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryView(const std::string& kind,
    const std::string& id, const IndexPath&)
{
    // Kind and identifier are joined so that a header and a footer with the same identifier do not
    // share pooled views. The joined key is also stored as the view's reuse identifier, which is
    // how it finds its way back to this list.
    std::string key = kind + "/" + id;
    auto& list = pool_[key];
    if (!list.empty()) {
        auto v = list.back();
        list.pop_back();
        v->prepareForReuse();
        return v;
    }
    auto it = supplementaryFactories_.find(key);
    if (it == supplementaryFactories_.end() || !it->second)
        return nullptr;
    auto v = it->second();
    if (v)
        v->setReuseIdentifier(key);
    return v;
}

// Lets const queries load the view on demand. reloadData() uses shared_from_this(), so the view
// must already be owned by a shared_ptr.
void CollectionView::ensureLoaded() const
{
    if (!loaded_)
        const_cast<CollectionView*>(this)->reloadData();
}

// Answers from the stored counts without loading, so it is 0 before the first load.
int CollectionView::numberOfSections() const
{
    return int(counts_.size());
}

int CollectionView::numberOfItems(int s) const
{
    if (s < 0 || s >= int(counts_.size()))
        return 0;
    int n = counts_[std::size_t(s)];
    // counts_ keeps the data's numbers while an item is dragged to another section. With 5 and 3
    // items and a move from the first section to the second, the answers are 4 and 4. A move
    // within one section changes no count.
    if (movement_ && movement_->from.section != movement_->target.section) {
        if (s == movement_->from.section)
            --n;
        if (s == movement_->target.section)
            ++n;
    }
    return n;
}

// Clears selection and lift so that the next user of the cell starts plain. A cell without an
// identifier is not pooled and goes away with its last owner.
void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell)
{
    cell->removeFromSuperview();
    cell->setSelected(false);
    cell->lifted_ = false;
    if (!cell->reuseIdentifier().empty())
        pool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::recycleAll()
{
    for (auto& [ip, cell] : visible_)
        recycle(cell);
    visible_.clear();
    for (auto& [key, v] : supplementary_) {
        v->removeFromSuperview();
        if (!v->reuseIdentifier().empty())
            pool_[v->reuseIdentifier()].push_back(v);
    }
    supplementary_.clear();
}

void CollectionView::reloadData()
{
    auto keep = shared_from_this();
    // Set before the data source is called and the layout runs: updateVisible() does nothing while
    // this is false, and a query through ensureLoaded() would start another reload.
    loaded_ = true;
    dropMovement();
    recycleAll();
    selected_.clear();
    pending_ = {};
    // A reload inside a batch closes it and drops its recorded changes; the endUpdates() calls
    // still to come then find depth 0 and do nothing.
    updateDepth_ = 0;
    reloadAfterUpdates_ = false;
    counts_.clear();
    if (auto ds = dataSource_.lock()) {
        int n = std::max(0, ds->numberOfSections(*this));
        for (int s = 0; s < n; ++s)
            counts_.push_back(std::max(0, ds->numberOfItems(*this, s)));
    }
    relayout();
}

void CollectionView::relayout()
{
    prepareLayout();
    Point o = contentOffset();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // After the content has shrunk, the offset is pulled back to the new end. Content shorter than
    // the view has hi below lo, hence the max. A drag in progress is left alone.
    if (o.y > hi.y && !isDragging())
        setContentOffset({ o.x, std::max(lo.y, hi.y) });
    updateVisible();
    noteLayoutCurrent();
}

void CollectionView::noteLayoutCurrent()
{
    // The cells just placed and the content size just set ask for a layout
    // pass; that pass finds the layout prepared for what the view is now.
    // Only in a window, where that pass comes in this turn of the loop.
    layoutCurrent_ = window() != nullptr;
    preparedSize_ = bounds().size;
    preparedInset_ = contentInset();
}

// --- Batch updates ---

bool CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    auto keep = shared_from_this();
    beginUpdates();
    if (updates)
        updates();
    bool ok = endUpdates();
    if (completion)
        UIAnimation::run(kUpdateAnimationDuration, [completion, ok] { completion(ok); });
    return ok;
}

// Calls may nest; only the outermost one clears the recorded changes and takes the counts they
// will be checked against.
void CollectionView::beginUpdates()
{
    if (updateDepth_++ > 0)
        return;
    pending_ = {};
    // A view that has not loaded yet shows nothing that could move, and its
    // data source already holds the new data: the batch becomes a load.
    reloadAfterUpdates_ = !loaded_;
    // The changes name positions of the data, not of a drag in progress.
    cancelInteractiveMovement();
    countsBefore_ = counts_;
}

// Applies the batch when the outermost call closes. A refused batch falls back to a full reload,
// so the view shows what the data source holds, but the selection is lost and the result is false.
bool CollectionView::endUpdates()
{
    if (updateDepth_ == 0)
        return true;
    if (--updateDepth_ > 0)
        return true;
    auto keep = shared_from_this();
    if (reloadAfterUpdates_) {
        reloadData();
        return true;
    }
    std::string error;
    bool ok = applyUpdates(error);
    pending_ = {};
    lastError_ = error;
    if (!ok) {
        Log::error("ui", "collection update refused: {}", error);
        reloadData();
    }
    return ok;
}

// Outside a batch, a single change forms a batch of its own and is applied before this returns, so
// the data source must already hold the new data. Inside one, it is only added to the pending
// changes.
void CollectionView::record(const std::function<void(BatchUpdates&)>& change)
{
    auto keep = shared_from_this();
    beginUpdates();
    change(pending_);
    endUpdates();
}

// Inserts, deletes and reloads go into sets, so naming a position twice has no further effect;
// moves are kept in the order they were recorded.
void CollectionView::insertItems(const std::vector<IndexPath>& p) { record([&](BatchUpdates& b) { b.insertedRows.insert(p.begin(), p.end()); }); }
void CollectionView::deleteItems(const std::vector<IndexPath>& p) { record([&](BatchUpdates& b) { b.deletedRows.insert(p.begin(), p.end()); }); }
void CollectionView::reloadItems(const std::vector<IndexPath>& p) { record([&](BatchUpdates& b) { b.reloadedRows.insert(p.begin(), p.end()); }); }
void CollectionView::moveItem(const IndexPath& from, const IndexPath& to) { record([&](BatchUpdates& b) { b.movedRows.push_back({ from, to }); }); }
void CollectionView::insertSections(const std::vector<int>& s) { record([&](BatchUpdates& b) { b.insertedSections.insert(s.begin(), s.end()); }); }
void CollectionView::deleteSections(const std::vector<int>& s) { record([&](BatchUpdates& b) { b.deletedSections.insert(s.begin(), s.end()); }); }
void CollectionView::reloadSections(const std::vector<int>& s) { record([&](BatchUpdates& b) { b.reloadedSections.insert(s.begin(), s.end()); }); }
void CollectionView::moveSection(int from, int to) { record([&](BatchUpdates& b) { b.movedSections.push_back({ from, to }); }); }

bool CollectionView::applyUpdates(std::string& error)
{
    auto ds = dataSource_.lock();
    auto plan = BatchUpdatePlan::make(pending_, countsBefore_, ds ? ds->numberOfSections(*this) : 0,
        [&](int s) { return ds->numberOfItems(*this, s); }, { "item", "items", "collection view" }, error);
    // Nothing has been changed up to here, so a refusal leaves cells, selection and counts as they
    // were for endUpdates() to deal with.
    if (!plan)
        return false;
    // Everything adds up: cells and selection follow their items; reloaded
    // and deleted ones go back to the pool.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> kept;
    // Kept cells are collected in a new map, because writing new positions into visible_ during
    // the walk could overwrite cells not yet handled.
    for (auto& [ip, cell] : visible_) {
        if (auto to = plan->cellDestination(ip))
            kept[*to] = cell;
        else
            recycle(cell);
    }
    visible_ = std::move(kept);
    selected_ = plan->follow(selected_);
    // Headers and footers belong to sections that may have moved.
    for (auto& [key, v] : supplementary_) {
        v->removeFromSuperview();
        if (!v->reuseIdentifier().empty())
            pool_[v->reuseIdentifier()].push_back(v);
    }
    supplementary_.clear();
    // Must come before relayout(), since the layout reads its item counts from here.
    counts_ = std::move(plan->countsAfter);
    relayout();
    return true;
}

// --- Interactive movement ---

bool CollectionView::beginInteractiveMovementForItem(const IndexPath& ip)
{
    ensureLoaded();
    auto keep = shared_from_this();
    if (movement_ || updateDepth_ > 0)
        return false;
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfItems(ip.section))
        return false;
    // movement_ is tested again after canMoveItem(), because the data source may have started a
    // move of its own in that call.
    auto ds = dataSource_.lock();
    if (!ds || !ds->canMoveItem(*this, ip) || movement_)
        return false;
    Movement m { ip, ip, nullptr };
    // An item that is not on screen can be moved too; it then has no cell to lift.
    if (auto it = visible_.find(ip); it != visible_.end()) {
        m.cell = it->second;
        m.cell->lifted_ = true;
        bringSubviewToFront(m.cell.get());
    }
    movement_ = std::move(m);
    return true;
}

void CollectionView::updateInteractiveMovementTargetPosition(Point position)
{
    if (!movement_)
        return;
    auto keep = shared_from_this();
    if (movement_->cell)
        movement_->cell->setCenter(position);
    // Over a gap between items the current target stands, unless the delegate proposes another.
    IndexPath proposed = movement_->target;
    for (auto& a : layout_->attributesInRect(Rect(position.x, position.y, 1, 1)))
        if (a.elementKind.empty() && a.frame.contains(position)) {
            proposed = a.indexPath;
            break;
        }
    if (auto d = delegate_.lock())
        proposed = d->targetIndexPathForMove(*this, movement_->from, proposed);
    if (!movement_)
        return;  // the delegate ended or cancelled the move
    // Rows are checked against counts_, not numberOfItems(), whose answer shifts with the current
    // target. In a section of 4, an item from that section may go to rows 0 to 3 and one from
    // elsewhere to rows 0 to 4.
    int s = proposed.section;
    // The lifted item fits anywhere in a section, one past the end of
    // another one too.
    bool fits = s >= 0 && s < numberOfSections() && proposed.row >= 0
        && proposed.row <= counts_[std::size_t(s)] - (s == movement_->from.section ? 1 : 0);
    if (!fits) {
        Log::warning("ui", "collection move target {} is outside the collection; the item stays at {}", proposed.description(),
            movement_->target.description());
        return;
    }
    if (proposed != movement_->target)
        retarget(proposed);
}

void CollectionView::endInteractiveMovement()
{
    if (!movement_)
        return;
    auto keep = shared_from_this();
    // A copy, because dropMovement() clears movement_ while the positions are still needed for the
    // data source and the error text.
    Movement m = *movement_;
    // What shows now becomes the data's order.
    if (m.from.section != m.target.section) {
        --counts_[std::size_t(m.from.section)];
        ++counts_[std::size_t(m.target.section)];
    }
    // The move must be over before the data source is called. With counts just changed from 5 and
    // 3 to 4 and 4, numberOfItems() would otherwise apply the shift again and answer 3 and 5.
    dropMovement();
    auto ds = dataSource_.lock();
    if (ds && m.from != m.target)
        ds->moveItem(*this, m.from, m.target);
    // A data source that did not move its item (or changed more) would leave
    // the cells showing other items than it holds.
    bool agrees = ds && std::max(0, ds->numberOfSections(*this)) == int(counts_.size());
    for (std::size_t s = 0; agrees && s < counts_.size(); ++s)
        agrees = std::max(0, ds->numberOfItems(*this, int(s))) == counts_[s];
    if (!agrees) {
        lastError_ = "the data source's items after moving item " + m.from.description() + " to " + m.target.description()
            + " do not match the collection view's";
        Log::error("ui", "{}; reloading", lastError_);
        reloadData();
        return;
    }
    // The cell is no longer lifted, so this layout moves it from the finger to its place.
    View::animate(kMovementSettleDuration, [this] { relayout(); });
}

void CollectionView::cancelInteractiveMovement()
{
    if (!movement_)
        return;
    auto keep = shared_from_this();
    // Aiming back at the origin restores the shown order to the data's, with cells and selection
    // following, before the move is dropped.
    retarget(movement_->from);
    dropMovement();
    View::animate(kMovementSettleDuration, [this] { relayout(); });
}

void CollectionView::dropMovement()
{
    if (movement_ && movement_->cell)
        movement_->cell->lifted_ = false;
    movement_.reset();
}

// Turns a shown position into the data's: take the item out of its target, then open its old place
// again. With A B C D E and B moved from row 1 to 3, A C D B E shows. Shown row 3 gives 1, row 2
// gives 3 (D), and row 4 goes down to 3 and back up to 4 (E).
IndexPath CollectionView::dataIndexPath(const IndexPath& shown) const
{
    if (!movement_)
        return shown;
    const IndexPath& from = movement_->from;
    const IndexPath& target = movement_->target;
    if (shown == target)
        return from;
    int i = shown.row;
    if (shown.section == target.section && i > target.row)
        --i;
    if (shown.section == from.section && i >= from.row)
        ++i;
    return { shown.section, i };
}

// The inverse of dataIndexPath(), but for a target passed in, so it can map to a place the move
// has not taken yet. In the same example D at data row 3 closes up to 2 and stays there, while E
// goes from 4 to 3 and back to 4. It needs a move in progress.
IndexPath CollectionView::shownIndexPath(const IndexPath& data, const IndexPath& target) const
{
    const IndexPath& from = movement_->from;
    if (data == from)
        return target;
    int i = data.row;
    if (data.section == from.section && i > from.row)
        --i;
    if (data.section == target.section && i >= target.row)
        ++i;
    return { data.section, i };
}

// Rekeys cells and selection by going from the old shown position to the data position and on to
// the new shown one. movement_->target may change only after both loops, since dataIndexPath()
// still reads the old target. The layout is then prepared again because section counts may have
// shifted.
void CollectionView::retarget(const IndexPath& target)
{
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells;
    for (auto& [ip, cell] : visible_)
        cells[shownIndexPath(dataIndexPath(ip), target)] = cell;
    visible_ = std::move(cells);
    std::set<IndexPath> selected;
    for (auto& ip : selected_)
        selected.insert(shownIndexPath(dataIndexPath(ip), target));
    selected_ = std::move(selected);
    movement_->target = target;
    prepareLayout();
    updateVisible();
}

// Brings cells and supplementary views in line with what the layout places inside the bounds. The
// updating_ flag turns away nested calls, which a callback could cause by scrolling or changing
// the layout while the maps are being walked.
void CollectionView::updateVisible()
{
    if (updating_ || !loaded_)
        return;
    updating_ = true;
    auto keep = shared_from_this();
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    std::set<IndexPath> wantCells;
    std::set<std::pair<std::string, IndexPath>> wantSupp;
    // Without a data source nothing is wanted, so all but a lifted cell is cleared away and the
    // loop below never uses ds.
    auto attrs = ds ? layout_->attributesInRect(bounds()) : std::vector<CollectionViewLayoutAttributes> {};
    for (auto& a : attrs)
        (a.elementKind.empty() ? (void)wantCells.insert(a.indexPath) : (void)wantSupp.insert({ a.elementKind, a.indexPath }));
    for (auto it = visible_.begin(); it != visible_.end();) {
        // The lifted cell stays with the finger wherever its place scrolls.
        if (!wantCells.count(it->first) && !it->second->lifted_) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = supplementary_.begin(); it != supplementary_.end();) {
        if (!wantSupp.count(it->first)) {
            it->second->removeFromSuperview();
            it = supplementary_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& a : attrs) {
        if (a.elementKind.empty()) {
            auto it = visible_.find(a.indexPath);
            if (it == visible_.end()) {
                // During a move the data source still has its old order, so it is asked for the
                // data position, while visible_, selected_ and the frames use the shown one.
                IndexPath item = dataIndexPath(a.indexPath);
                auto cell = ds->cellForItem(*this, item);
                if (!cell) {
                    Log::error("ui", "the data source gave no cell for item {}", item.description());
                    cell = std::make_shared<CollectionViewCell>();
                }
                cell->setCollectionView(std::static_pointer_cast<CollectionView>(shared_from_this()));
                cell->setSelected(selected_.count(a.indexPath) > 0);
                // Entered before the delegate is called, so that it can already find the cell
                // through the collection.
                visible_[a.indexPath] = cell;
                addSubview(cell);
                cell->setFrame(a.frame);
                cell->applyLayoutAttributes(a);
                if (d)
                    d->willDisplayCell(*this, *cell, item);
                cell->layoutIfNeeded();
            } else {
                // A lifted cell's centre follows the finger, so its frame is not reset to the
                // layout's place.
                if (!it->second->lifted_ && !(it->second->frame() == a.frame))
                    it->second->setFrame(a.frame);
                it->second->applyLayoutAttributes(a);
            }
        } else {
            auto key = std::make_pair(a.elementKind, a.indexPath);
            auto it = supplementary_.find(key);
            if (it == supplementary_.end()) {
                auto v = ds->viewForSupplementaryElement(*this, a.elementKind, a.indexPath);
                // Nothing is stored for a missing view, so the data source is asked again at the
                // next update.
                if (!v)
                    continue;
                supplementary_[key] = v;
                addSubview(v);
                v->setFrame(a.frame);
            } else {
                it->second->setFrame(a.frame);
            }
        }
    }
    updating_ = false;
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!loaded_) {
        reloadData();
        return;
    }
    // A reload or update just before this pass prepared the layout for the
    // view as it is; preparing it again would lay a reloaded grid out twice.
    // A layout whose own settings change says so with invalidateLayout().
    const bool current = layoutCurrent_ && bounds().size == preparedSize_ && contentInset() == preparedInset_;
    // The mark is good for one pass; a later pass prepares the layout unless something marks it
    // current again.
    layoutCurrent_ = false;
    if (!current)
        prepareLayout();
    updateVisible();
    // If placing the cells asked for another pass, the layout just prepared also serves that one.
    if (needsLayout())
        noteLayoutCurrent();
}

void CollectionView::prepareLayout()
{
    layout_->prepare(*this);
    // Setting the size asks for layout again: only a change may, or every
    // layout pass would schedule the next one for ever.
    if (!(contentSize() == layout_->contentSize()))
        setContentSize(layout_->contentSize());
}

// Scrolling keeps the prepared layout and only exchanges the cells that leave and enter the
// bounds.
void CollectionView::didScroll()
{
    ScrollView::didScroll();
    updateVisible();
}

// Null for an item that is not on screen; the position is the shown one, which differs from the
// data's during a move.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& ip)
{
    ensureLoaded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells()
{
    ensureLoaded();
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, c] : visible_)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems()
{
    ensureLoaded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_)
        out.push_back(ip);
    return out;
}

// The query uses a 1x1 rectangle, which can touch neighbouring frames, so the point itself is
// tested too.
std::optional<IndexPath> CollectionView::indexPathForItem(Point p) const
{
    ensureLoaded();
    for (auto& a : layout_->attributesInRect(Rect(p.x, p.y, 1, 1)))
        if (a.elementKind.empty() && a.frame.contains(p))
            return a.indexPath;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell)
            return ip;
    return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(const IndexPath& ip) const
{
    ensureLoaded();
    return layout_->attributesForItem(ip);
}

// Does nothing for an item the layout does not know.
void CollectionView::scrollToItem(const IndexPath& ip, bool animated)
{
    if (auto a = layoutAttributesForItem(ip))
        scrollRectToVisible(a->frame, animated);
}

// Selects from code without telling the delegate. The loop runs over a copy because deselectItem()
// erases from selected_.
void CollectionView::selectItem(const IndexPath& ip, bool)
{
    if (!allowsMultiple_)
        for (auto& s : std::set(selected_))
            deselectItem(s, false);
    selected_.insert(ip);
    if (auto c = cellForItem(ip))
        c->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& ip, bool)
{
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end())
        it->second->setSelected(false);
}

// Turns a tap into a selection change and tells the delegate. With multiple selection a tap on a
// selected item deselects it; with single selection it stays selected and the delegate is told
// again. Taps are ignored while an item is being moved, when selection is off, or if the cell is
// no longer in visible_.
void CollectionView::cellTapped(CollectionViewCell& cell)
{
    auto keep = shared_from_this();
    auto ip = indexPathForCell(cell);
    if (!ip || !allowsSelection_ || movement_)
        return;
    auto d = delegate_.lock();
    if (allowsMultiple_ && selected_.count(*ip)) {
        deselectItem(*ip, true);
        if (d) d->didDeselectItem(*this, *ip);
        return;
    }
    if (d && !d->shouldSelectItem(*this, *ip))
        return;
    // The others are deselected first, so the delegate hears about them before the new selection.
    if (!allowsMultiple_)
        for (auto& s : std::set(selected_))
            if (s != *ip) {
                deselectItem(s, true);
                if (d) d->didDeselectItem(*this, s);
            }
    selected_.insert(*ip);
    cell.setSelected(true);
    if (d) d->didSelectItem(*this, *ip);
}

void CollectionView::describe(std::string& line) const
{
    ScrollView::describe(line);
    // Counts the cells currently held, not the items in the data.
    line += " items=" + std::to_string(visible_.size());
}

} // namespace platform
