#include "platform/ui/TableView.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/PatternView.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr std::size_t kPoolLimit = 32;
// Rounds of measuring and re-placing per layout: rows measured smaller than
// their guess can pull further rows into view.
constexpr int kMeasurePasses = 16;

double sane(double v, double fallback)
{
    return std::isfinite(v) && v >= 0 ? v : fallback;
}

// The delegate's height for a row, else the table's; a walk over every row
// holds the delegate once instead of locking it again per row.
double rowHeightAnswered(TableView& table, TableViewDelegate* delegate, const IndexPath& ip)
{
    if (delegate)
        if (auto h = delegate->heightForRow(table, ip))
            return sane(*h, table.rowHeight());
    return table.rowHeight();
}

// The swipe that reveals row actions runs beside the table's own pan.
class AlongsidePan : public GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
};

// The section index at the right edge: a tap picks the title under the finger.
// The index's search entry: a small magnifier in the index's colour.
class SectionIndexSearchSymbol : public View {
public:
    void drawContent(Canvas& canvas) const override
    {
        const Rect b = bounds();
        const double r = 3.2;
        const Point c { b.midX() - 1, b.midY() - 1 };
        Path lens;
        lens.addEllipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
        Path handle;
        handle.moveTo({ c.x + r * 0.7, c.y + r * 0.7 });
        handle.lineTo({ c.x + r * 1.6, c.y + r * 1.6 });
        canvas.strokePath(lens, Color::rgb(0, 122, 255), 1.2);
        canvas.strokePath(handle, Color::rgb(0, 122, 255), 1.4);
    }
};

class SectionIndexBar : public View {
public:
    std::vector<std::string> titles;
    std::function<void(const std::string&)> onPick;

    void touchesEnded(const std::vector<Touch>& touches) override
    {
        if (touches.empty() || titles.empty() || !onPick)
            return;
        Point p = touches[0].locationIn(this);
        double step = bounds().height() / double(titles.size());
        int i = step > 0 ? int(p.y / step) : 0;
        i = std::clamp(i, 0, int(titles.size()) - 1);
        onPick(titles[std::size_t(i)]);
    }
};

} // namespace

// --- Row actions ---

std::shared_ptr<TableViewRowAction> TableViewRowAction::create(TableViewRowActionStyle style, std::string title, Handler handler)
{
    return std::make_shared<TableViewRowAction>(style, std::move(title), std::move(handler));
}

TableViewRowAction::TableViewRowAction(TableViewRowActionStyle style, std::string title, Handler h)
    : handler(std::move(h))
    , style_(style)
    , title_(std::move(title))
    , background_(style == TableViewRowActionStyle::Normal ? Color::rgb(199, 199, 204) : Color::rgb(255, 59, 48))
{
}

// --- Table ---

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame)
    , style_(style)
{
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds)
{
    dataSource_ = std::move(ds);
    // Heights measured for another source's rows guess nothing about these.
    guessing_ = false;
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d)
{
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double h)
{
    rowHeight_ = sane(h, 44);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setEstimatedRowHeight(double h)
{
    estimatedRowHeight_ = sane(h, 0);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    separatorStyle_ = style;
    for (auto& [ip, cell] : visible_)
        cell->setShowsSeparator(style != TableViewCellSeparatorStyle::None, separatorColor_);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v)
{
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(v);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    if (loaded_) { rebuildGeometry(); updateVisible(); }
}

void TableView::setTableFooterView(std::shared_ptr<View> v)
{
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(v);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (loaded_) { rebuildGeometry(); updateVisible(); }
}

void TableView::setBackgroundView(std::shared_ptr<View> v)
{
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableView::didMoveToSuperview()
{
    ScrollView::didMoveToSuperview();
    installSwipe();
}

void TableView::installSwipe()
{
    if (swipeInstalled_)
        return;
    swipeInstalled_ = true;
    swipeDelegate_ = std::make_shared<AlongsidePan>();
    std::weak_ptr<Responder> weak = weak_from_this();
    for (unsigned dir : { SwipeDirection::Left, SwipeDirection::Right }) {
        auto swipe = std::make_shared<SwipeGestureRecognizer>([weak, dir](GestureRecognizer& g) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            if (!self || g.state() != GestureState::Ended)
                return;
            if (dir == SwipeDirection::Right || self->editing_) {
                self->hideSwipeActions();
                return;
            }
            // A pinned header drawn over the rows takes the swipe itself.
            Point at = g.locationInView(self.get());
            for (auto* map : { &self->headers_, &self->footers_ })
                for (auto& [s, v] : *map)
                    if (v->frame().contains(at))
                        return;
            if (auto ip = self->indexPathForRow(at))
                self->showSwipeActions(*ip);
        });
        swipe->setDirection(dir);
        swipe->setDelegate(swipeDelegate_);
        addGestureRecognizer(swipe);
    }
}

// --- Cells ---

void TableView::registerCell(const std::string& id, CellFactory factory) { cellFactories_[id] = std::move(factory); }

void TableView::registerNib(const std::string& nib, const std::string& id)
{
    cellFactories_[id] = [nib] { return InterfaceRegistry::instantiateAs<TableViewCell>(nib); };
}

void TableView::registerHeaderFooter(const std::string& id, HeaderFooterFactory factory)
{
    headerFactories_[id] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id)
{
    auto it = pool_.find(id);
    if (it == pool_.end() || it->second.empty())
        return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id, const IndexPath&)
{
    if (auto cell = dequeueReusableCell(id))
        return cell;
    auto it = cellFactories_.find(id);
    if (it == cellFactories_.end() || !it->second) {
        Log::error("ui", "no cell registered for reuse identifier \"{}\"", id);
        return nullptr;
    }
    auto cell = it->second();
    if (cell)
        cell->setReuseIdentifier(id);
    return cell;
}

std::shared_ptr<View> TableView::dequeueReusableHeaderFooterView(const std::string& id)
{
    auto& list = headerPool_[id];
    if (!list.empty()) {
        auto v = list.back();
        list.pop_back();
        return v;
    }
    auto it = headerFactories_.find(id);
    if (it == headerFactories_.end() || !it->second)
        return nullptr;
    auto v = it->second();
    if (v)
        headerIds_[v.get()] = { v, id };
    return v;
}

// --- Data and geometry ---

void TableView::ensureLoaded() const
{
    if (!loaded_)
        const_cast<TableView*>(this)->reloadData();
}

int TableView::numberOfRows(int section) const
{
    ensureLoaded();
    return section >= 0 && section < int(sections_.size()) ? sections_[std::size_t(section)].rows : 0;
}

bool TableView::isValid(const IndexPath& ip) const
{
    return ip.row >= 0 && ip.row < numberOfRows(ip.section);
}

double TableView::headerHeight(TableViewDelegate* d, TableViewDataSource& ds, int section)
{
    if (d)
        if (auto h = d->heightForHeader(*this, section); h && *h != TableViewAutomaticDimension)
            return sane(*h, 0);
    if (sectionHeaderHeight_ >= 0)
        return sectionHeaderHeight_;
    if (!ds.titleForHeader(*this, section).empty())
        return style_ == TableViewStyle::Grouped ? 38 : 28;
    return style_ == TableViewStyle::Grouped ? 18 : 0;
}

double TableView::footerHeight(TableViewDelegate* d, TableViewDataSource& ds, int section)
{
    if (d)
        if (auto h = d->heightForFooter(*this, section); h && *h != TableViewAutomaticDimension)
            return sane(*h, 0);
    if (sectionFooterHeight_ >= 0)
        return sectionFooterHeight_;
    if (!ds.titleForFooter(*this, section).empty())
        return style_ == TableViewStyle::Grouped ? 38 : 28;
    return style_ == TableViewStyle::Grouped ? 18 : 0;
}

void TableView::rebuildGeometry(const Known& known)
{
    auto keep = shared_from_this();
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    int n = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    sections_.assign(std::size_t(n), {});
    ++geometryGeneration_;
    estimatedRows_ = 0;
    static const std::vector<std::pair<int, double>> none;
    for (int s = 0; s < n; ++s) {
        auto& sec = sections_[std::size_t(s)];
        sec.header = headerHeight(d.get(), *ds, s);
        sec.rows = std::max(0, ds->numberOfRows(*this, s));
        const auto& measuredBefore = std::size_t(s) < known.size() ? known[std::size_t(s)] : none;
        if (estimatedRowHeight_ > 0) {
            // One guess for every row: nothing is asked per row.
            sec.tops.reset(sec.rows, estimatedRowHeight_);
            for (auto& [row, h] : measuredBefore)
                if (row < sec.rows)
                    sec.tops.append(row, h, true);
            estimatedRows_ += std::size_t(sec.rows);
        } else {
            sec.tops.reset(sec.rows, 0);
            auto k = measuredBefore.begin();
            for (int i = 0; i < sec.rows; ++i) {
                IndexPath ip { s, i };
                std::optional<double> guess = d ? d->estimatedHeightForRow(*this, ip) : std::nullopt;
                double estimate = guess ? sane(*guess, 0) : 0;
                if (estimate > 0) {
                    while (k != measuredBefore.end() && k->first < i)
                        ++k;
                    sec.tops.append(i, k != measuredBefore.end() && k->first == i ? k->second : estimate, true);
                    ++estimatedRows_;
                } else {
                    sec.tops.append(i, rowHeightAnswered(*this, d.get(), ip), false);
                }
            }
        }
        sec.footer = footerHeight(d.get(), *ds, s);
    }
    guessing_ = estimatedRows_ > 0;
    layoutSections();
}

void TableView::layoutSections()
{
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (auto& sec : sections_) {
        sec.top = y;
        y += sec.header + sec.tops.total() + sec.footer;
    }
    setContentSize({ bounds().width(), y + (tableFooterView_ ? tableFooterView_->frame().height() : 0) });
}

double TableView::measuredHeight(const IndexPath& ip)
{
    auto d = delegate_.lock();
    return rowHeightAnswered(*this, d.get(), ip);
}

double TableView::takeHeight(const IndexPath& ip, Heights& changes)
{
    if (ip.section < 0 || ip.section >= int(sections_.size()))
        return 0;
    auto& sec = sections_[std::size_t(ip.section)];
    if (ip.row < 0 || ip.row >= sec.rows)
        return 0;
    auto s = changes.find(ip.section);
    if (s != changes.end())
        if (auto r = s->second.find(ip.row); r != s->second.end())
            return r->second;
    if (!sec.tops.isGuess(ip.row))
        return sec.tops.height(ip.row);
    --estimatedRows_;
    double h = measuredHeight(ip);
    changes[ip.section][ip.row] = h;
    return h;
}

bool TableView::measureRows(const std::vector<IndexPath>& rows)
{
    if (estimatedRows_ == 0)
        return false;
    auto keep = shared_from_this();
    const auto generation = geometryGeneration_;
    Heights changes;
    for (auto& ip : rows) {
        takeHeight(ip, changes);
        if (generation != geometryGeneration_)
            return true;
    }
    return applyHeights(changes);
}

bool TableView::applyHeights(const Heights& changes)
{
    bool moved = false;
    for (auto& [s, heights] : changes) {
        if (s >= int(sections_.size()))
            continue;
        std::vector<std::pair<int, double>> rows(heights.begin(), heights.end());
        moved = sections_[std::size_t(s)].tops.measure(rows) || moved;
    }
    if (moved)
        layoutSections();
    return moved;
}

bool TableView::measureAround(const IndexPath& anchor, double top, double viewHeight)
{
    if (estimatedRows_ == 0)
        return false;
    auto keep = shared_from_this();
    const auto generation = geometryGeneration_;
    Heights changes;
    // Downwards from the anchor's top while rows start above the bottom edge.
    double y = top;
    for (IndexPath ip = anchor; y < viewHeight;) {
        if (!isValid(ip))
            break;
        y += takeHeight(ip, changes);
        // The delegate reloaded the table while it was asked: the heights
        // taken belong to rows that are gone.
        if (generation != geometryGeneration_)
            return true;
        auto* sec = &sections_[std::size_t(ip.section)];
        if (ip.row + 1 < sec->rows) {
            ++ip.row;
            continue;
        }
        y += sec->footer;
        int s = ip.section + 1;
        for (; s < int(sections_.size()) && sections_[std::size_t(s)].rows == 0; ++s)
            y += sections_[std::size_t(s)].header + sections_[std::size_t(s)].footer;
        if (s >= int(sections_.size()))
            break;
        y += sections_[std::size_t(s)].header;
        ip = { s, 0 };
    }
    // Upwards while rows end below the top edge.
    y = top;
    for (IndexPath ip = anchor; y > 0 && isValid(ip);) {
        if (ip.row > 0) {
            --ip.row;
        } else {
            y -= sections_[std::size_t(ip.section)].header;
            int s = ip.section - 1;
            for (; s >= 0 && sections_[std::size_t(s)].rows == 0; --s)
                y -= sections_[std::size_t(s)].header + sections_[std::size_t(s)].footer;
            if (s < 0)
                break;
            y -= sections_[std::size_t(s)].footer;
            ip = { s, sections_[std::size_t(s)].rows - 1 };
        }
        if (y <= 0)
            break;
        y -= takeHeight(ip, changes);
        if (generation != geometryGeneration_)
            return true;
    }
    return applyHeights(changes);
}

void TableView::settleEstimates()
{
    if (estimatedRows_ == 0)
        return;
    // The anchor is a row the user already sees (or the one scrolled to):
    // it stays where it is on screen while rows around it are measured.
    Rect b = bounds();
    std::optional<IndexPath> anchor = anchor_;
    if (!anchor)
        for (auto& [ip, cell] : visible_)
            if ((!reorder_ || ip != reorder_->from) && isValid(ip) && rectForRow(ip).intersects(b)) {
                anchor = ip;
                break;
            }
    if (!anchor) {
        auto rows = indexPathsForRows(b);
        if (!rows.empty())
            anchor = rows.front();
    }
    double onScreen = anchor ? rectForRow(*anchor).y() - b.y() : 0;
    // An offset already past an edge (the list pulled down beyond its top,
    // or bouncing past its end) is the user's or the caller's: measuring
    // keeps it there. Only an offset the measuring itself carries out of
    // range comes back to the edge.
    const double start = b.y();
    const bool pastTop = start < minimumContentOffset().y;
    const bool pastEnd = start > maximumContentOffset().y;
    for (int pass = 0; pass < kMeasurePasses; ++pass) {
        // The first pass walks out from the anchor with real heights, so it
        // asks only for rows that end up on screen.
        bool changed = pass == 0 && anchor ? measureAround(*anchor, onScreen, b.height()) : measureRows(indexPathsForRows(bounds()));
        if (!changed && pass > 0)
            break;
        if (!anchor || !isValid(*anchor))
            continue;
        Point o = contentOffset();
        double y = rectForRow(*anchor).y() - onScreen;
        if (!isDragging()) {
            Point lo = minimumContentOffset(), hi = maximumContentOffset();
            y = std::clamp(y, pastTop ? std::min(lo.y, y) : lo.y, pastEnd ? std::max(hi.y, y) : hi.y);
        }
        if (y == o.y)
            continue;
        // A finger on the table keeps its grip on the same content.
        if (isDragging()) {
            auto pan = panGestureRecognizer();
            Point t = pan->translationInView(this);
            pan->setTranslation({ t.x, t.y - (y - o.y) }, this);
        }
        setContentOffset({ o.x, y });
    }
}

double TableView::contentHeight() const { return contentSize().height; }

void TableView::reloadData()
{
    auto keep = shared_from_this();
    loaded_ = true;
    hideSwipeActions();
    for (auto& [ip, cell] : std::map(visible_))
        recycle(ip, cell);
    visible_.clear();
    for (auto& [s, v] : headers_) retireHeaderFooter(v);
    for (auto& [s, v] : footers_) retireHeaderFooter(v);
    headers_.clear();
    footers_.clear();
    selected_.clear();
    pending_ = {};
    reorder_.reset();
    updateDepth_ = 0;
    // Rows measured before keep their heights as guesses: rows added below
    // (a page appended) leave those above where they were, and only the
    // rows shown are asked again.
    Known known;
    if (guessing_) {
        known.reserve(sections_.size());
        for (auto& sec : sections_)
            known.push_back(sec.tops.measured());
    }
    rebuildGeometry(known);
    Point o = contentOffset();
    Point hi = maximumContentOffset();
    if (o.y > hi.y && !isDragging())
        setContentOffset({ o.x, hi.y });
    updateVisible();
}

Rect TableView::rectForRow(const IndexPath& ip) const
{
    ensureLoaded();
    if (!isValid(ip))
        return {};
    auto& sec = sections_[std::size_t(ip.section)];
    double top = sec.top + sec.header + sec.tops.top(ip.row);
    return Rect(0, top, bounds().width(), sec.tops.top(ip.row + 1) - sec.tops.top(ip.row));
}

Rect TableView::rectForSection(int s) const
{
    ensureLoaded();
    if (s < 0 || s >= int(sections_.size()))
        return {};
    auto& sec = sections_[std::size_t(s)];
    return Rect(0, sec.top, bounds().width(), sec.header + sec.tops.total() + sec.footer);
}

Rect TableView::rectForHeader(int s) const
{
    ensureLoaded();
    if (s < 0 || s >= int(sections_.size()))
        return {};
    auto& sec = sections_[std::size_t(s)];
    return Rect(0, sec.top, bounds().width(), sec.header);
}

Rect TableView::rectForFooter(int s) const
{
    ensureLoaded();
    if (s < 0 || s >= int(sections_.size()))
        return {};
    auto& sec = sections_[std::size_t(s)];
    return Rect(0, sec.top + sec.header + sec.tops.total(), bounds().width(), sec.footer);
}

std::optional<IndexPath> TableView::indexPathForRow(Point p) const
{
    ensureLoaded();
    // Sections lie in order: start at the first one reaching down to the
    // point (a table of one section per entry holds thousands).
    for (std::size_t s = firstSectionReaching(p.y); s < sections_.size() && sections_[s].top <= p.y; ++s) {
        auto& sec = sections_[s];
        double first = sec.top + sec.header;
        double y = p.y - first;
        if (y < 0 || y >= sec.tops.total())
            continue;
        int row = sec.tops.rowAt(y);
        if (row >= 0 && row < sec.rows)
            return IndexPath { int(s), row };
    }
    return std::nullopt;
}

std::size_t TableView::firstSectionReaching(double y) const
{
    return std::size_t(std::partition_point(sections_.begin(), sections_.end(), [&](const Section& sec) {
        return sec.top + sec.header + sec.tops.total() + sec.footer <= y;
    }) - sections_.begin());
}

std::vector<IndexPath> TableView::indexPathsForRows(Rect r) const
{
    ensureLoaded();
    std::vector<IndexPath> out;
    for (std::size_t s = firstSectionReaching(r.minY()); s < sections_.size() && sections_[s].top < r.maxY(); ++s) {
        auto& sec = sections_[s];
        double first = sec.top + sec.header;
        double lo = r.minY() - first, hi = r.maxY() - first;
        if (hi <= 0 || lo >= sec.tops.total())
            continue;
        int row = std::max(0, sec.tops.rowAt(std::max(0.0, lo)));
        for (; row < sec.rows && sec.tops.top(row) < hi; ++row)
            out.push_back({ int(s), row });
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell)
            return ip;
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& ip)
{
    ensureLoaded();
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, c] : visible_)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_)
        out.push_back(ip);
    return out;
}

std::shared_ptr<View> TableView::headerView(int s) const
{
    auto it = headers_.find(s);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerView(int s) const
{
    auto it = footers_.find(s);
    return it == footers_.end() ? nullptr : it->second;
}

void TableView::recycle(const IndexPath& ip, const std::shared_ptr<TableViewCell>& cell)
{
    if (cell->showsSwipeActions())
        cell->setActionButtons({});
    cell->removeFromSuperview();
    if (auto d = delegate_.lock())
        d->didEndDisplayingCell(*this, *cell, ip);
    cell->setSelected(false);
    cell->setHighlighted(false);
    auto& list = pool_[cell->reuseIdentifier()];
    if (!cell->reuseIdentifier().empty() && list.size() < kPoolLimit)
        list.push_back(cell);
}

std::shared_ptr<View> TableView::makeHeaderFooter(int s, bool header)
{
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    std::shared_ptr<View> v;
    if (d)
        v = header ? d->viewForHeader(*this, s) : d->viewForFooter(*this, s);
    if (v)
        return v;
    std::string title = ds ? (header ? ds->titleForHeader(*this, s) : ds->titleForFooter(*this, s)) : std::string();
    v = std::make_shared<View>();
    if (style_ == TableViewStyle::Plain)
        v->setBackgroundColor(Color::rgb(247, 247, 247));
    if (!title.empty()) {
        auto l = std::make_shared<Label>();
        l->setText(title);
        l->setFont(Font::systemFont(14));
        l->setTextColor(Color::white(0.43));
        l->setAutoresizingMask(Autoresizing::FlexibleWidth);
        v->addSubview(l);
    }
    return v;
}

void TableView::updateVisible()
{
    if (updatingVisible_ || !loaded_)
        return;
    updatingVisible_ = true;
    auto keep = shared_from_this();
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    if (ds)
        settleEstimates();
    Rect b = bounds();
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (tableHeaderView_)
        tableHeaderView_->setFrame(Rect(0, 0, b.width(), tableHeaderView_->frame().height()));
    if (tableFooterView_) {
        double y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().height() : 0)
                                     : rectForSection(int(sections_.size()) - 1).maxY();
        tableFooterView_->setFrame(Rect(0, y, b.width(), tableFooterView_->frame().height()));
    }
    std::vector<IndexPath> want = ds ? indexPathsForRows(b) : std::vector<IndexPath> {};
    std::set<IndexPath> wanted(want.begin(), want.end());
    // The dragged row stays realised wherever the finger takes it.
    if (reorder_ && visible_.count(reorder_->from) && !wanted.count(reorder_->from)) {
        wanted.insert(reorder_->from);
        want.push_back(reorder_->from);
    }
    // Rows that scroll out stay on the table until the rows that scroll in
    // are realised: a cell the data source takes back from the pool is then
    // already in place instead of leaving the window and coming back. A cell
    // that holds the first responder leaves at once, as it always did.
    std::vector<std::shared_ptr<TableViewCell>> leaving;
    Window* shownIn = window();
    auto* responder = shownIn ? dynamic_cast<View*>(shownIn->firstResponder()) : nullptr;
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.count(it->first)) {
            auto ip = it->first;
            auto cell = it->second;
            it = visible_.erase(it);
            if (responder && responder->isDescendantOf(cell.get())) {
                recycle(ip, cell);
                continue;
            }
            if (cell->showsSwipeActions())
                cell->setActionButtons({});
            if (d)
                d->didEndDisplayingCell(*this, *cell, ip);
            cell->setSelected(false);
            cell->setHighlighted(false);
            auto& list = pool_[cell->reuseIdentifier()];
            if (!cell->reuseIdentifier().empty() && list.size() < kPoolLimit)
                list.push_back(cell);
            leaving.push_back(cell);
        } else {
            ++it;
        }
    }
    bool separators = separatorStyle_ != TableViewCellSeparatorStyle::None;
    for (auto& ip : want) {
        auto it = visible_.find(ip);
        std::shared_ptr<TableViewCell> cell;
        Rect r = reorder_ ? previewRect(ip) : rectForRow(ip);
        if (it != visible_.end()) {
            cell = it->second;
        } else {
            cell = ds->cellForRow(*this, ip);
            if (!cell) {
                Log::error("ui", "the data source gave no cell for row {}", ip.description());
                cell = std::make_shared<TableViewCell>();
            }
            cell->setTableView(std::static_pointer_cast<TableView>(shared_from_this()));
            cell->setSelected(selected_.count(ip) > 0);
            bool editable = editing_ && ds->canEditRow(*this, ip)
                && (!d || d->editingStyleForRow(*this, ip) != TableViewCellEditingStyle::None);
            cell->setEditing(editable);
            cell->setShowsReorderControl(editing_ && ds->canMoveRow(*this, ip));
            cell->setShowsSeparator(separators, separatorColor_);
            visible_[ip] = cell;
            if (cell->superviewPtr() == this)
                cell->setNeedsLayout();
            else
                addSubview(cell);
            cell->setFrame(r);
            if (d)
                d->willDisplayCell(*this, *cell, ip);
            cell->layoutIfNeeded();
            continue;
        }
        if (!(cell->frame() == r))
            cell->setFrame(r);
    }
    for (auto& cell : leaving)
        if (cell->superviewPtr() == this && !indexPathForCell(*cell))
            cell->removeFromSuperview();
    placeHeadersAndFooters(b);
    if (reorder_)
        if (auto it = visible_.find(reorder_->from); it != visible_.end())
            bringSubviewToFront(it->second.get());
    // The section index stays at the right edge of what is in view.
    std::vector<std::string> titles = ds ? ds->sectionIndexTitles(*this) : std::vector<std::string> {};
    if (titles.empty() && indexBar_) {
        indexBar_->removeFromSuperview();
        indexBar_.reset();
    } else if (!titles.empty()) {
        if (!indexBar_) {
            auto bar = std::make_shared<SectionIndexBar>();
            std::weak_ptr<Responder> weak = weak_from_this();
            bar->onPick = [weak](const std::string& t) {
                if (auto self = std::static_pointer_cast<TableView>(weak.lock()))
                    self->selectSectionIndexTitle(t);
            };
            indexBar_ = bar;
            addSubview(bar);
        }
        auto* bar = static_cast<SectionIndexBar*>(indexBar_.get());
        if (bar->titles != titles) {
            bar->titles = titles;
            for (auto& sub : std::vector(bar->subviews()))
                sub->removeFromSuperview();
            for (auto& t : titles) {
                if (t == kIndexSearch) {
                    auto symbol = std::make_shared<SectionIndexSearchSymbol>();
                    bar->addSubview(symbol);
                    continue;
                }
                auto l = std::make_shared<Label>();
                l->setText(t);
                l->setFont(Font::systemFont(11));
                l->setTextColor(Color::rgb(0, 122, 255));
                l->setTextAlignment(TextAlignment::Center);
                bar->addSubview(l);
            }
        }
        double h = std::min(b.height(), 14.0 * double(titles.size()));
        bar->setFrame(Rect(b.maxX() - 15, b.y() + (b.height() - h) / 2, 15, h));
        for (std::size_t i = 0; i < bar->subviews().size(); ++i)
            bar->subviews()[i]->setFrame(Rect(0, double(i) * 14, 15, 14));
        bringSubviewToFront(bar);
    }
    updatingVisible_ = false;
}

void TableView::placeHeadersAndFooters(Rect b)
{
    // A plain table pins the header of the section under the top edge; the
    // next section's header pushes it up as it arrives.
    double pinTop = b.y() + contentInset().top;
    pinned_.reset();
    std::set<int> shownHeaders, shownFooters;
    // Only the sections that reach into view or under the pinning edge can
    // show a header or footer or pin one; sections lie in order, so a long
    // table looks at those alone. A reorder's preview shifts sections
    // about: then every one is looked at.
    int first = 0;
    int end = int(sections_.size());
    if (!reorder_) {
        const double low = std::min(b.y(), pinTop);
        const double high = std::max(b.maxY(), pinTop);
        const auto begin = sections_.begin();
        first = int(std::partition_point(begin, sections_.end(), [&](const Section& sec) {
            return sec.top + sec.header + sec.tops.total() + sec.footer < low;
        }) - begin);
        end = int(std::partition_point(begin + first, sections_.end(), [&](const Section& sec) { return sec.top <= high; })
            - begin);
    }
    for (int s = first; s < end; ++s) {
        for (bool header : { true, false }) {
            Rect r = header ? rectForHeader(s) : rectForFooter(s);
            if (r.height() <= 0)
                continue;
            double shift = reorder_ ? previewShift(s, header) : 0;
            r.origin.y += shift;
            if (header && style_ == TableViewStyle::Plain) {
                double end = rectForSection(s).maxY() + (reorder_ ? previewShift(s, false) : 0);
                double y = std::max(r.y(), std::min(pinTop, end - r.height()));
                if (y > r.y() && end > pinTop)
                    pinned_ = s;
                r.origin.y = y;
            }
            if (!r.intersects(b))
                continue;
            auto& map = header ? headers_ : footers_;
            (header ? shownHeaders : shownFooters).insert(s);
            auto it = map.find(s);
            std::shared_ptr<View> v = it != map.end() ? it->second : nullptr;
            if (!v) {
                v = makeHeaderFooter(s, header);
                map[s] = v;
                addSubview(v);
            }
            if (!(v->frame() == r))
                v->setFrame(r);
            if (!v->subviews().empty())
                if (auto* l = dynamic_cast<Label*>(v->subviews().front().get()))
                    l->setFrame(Rect(15, style_ == TableViewStyle::Grouped && header ? r.height() - 24 : (r.height() - 18) / 2,
                        std::max(0.0, r.width() - 30), 18));
            bringSubviewToFront(v.get());
        }
    }
    for (auto* map : { &headers_, &footers_ }) {
        auto& shown = map == &headers_ ? shownHeaders : shownFooters;
        for (auto it = map->begin(); it != map->end();) {
            if (!shown.count(it->first)) {
                retireHeaderFooter(it->second);
                it = map->erase(it);
            } else {
                ++it;
            }
        }
    }
}

void TableView::retireHeaderFooter(const std::shared_ptr<View>& v)
{
    v->removeFromSuperview();
    auto it = headerIds_.find(v.get());
    if (it == headerIds_.end())
        return;
    if (it->second.first.lock() != v) {
        headerIds_.erase(it);  // another view now lives at that address
        return;
    }
    auto& list = headerPool_[it->second.second];
    if (list.size() < kPoolLimit && std::find(list.begin(), list.end(), v) == list.end())
        list.push_back(v);
    else
        headerIds_.erase(it);
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!loaded_)
        reloadData();
    else
        updateVisible();
}

void TableView::didScroll()
{
    ScrollView::didScroll();
    updateVisible();
}

void TableView::boundsSizeChanged(Size old)
{
    if (old.width != bounds().width() && loaded_) {
        setContentSize({ bounds().width(), contentSize().height });
        for (auto& [ip, cell] : visible_)
            cell->setFrame(rectForRow(ip));
    }
}

void TableView::scrollToRow(const IndexPath& ip, TableViewScrollPosition position, bool animated)
{
    if (!isValid(ip))
        return;
    auto keep = shared_from_this();
    // Its real height decides where it lands; the rows around it are
    // measured once it is there, and it keeps that place on screen.
    measureRows({ ip });
    Rect r = rectForRow(ip);
    Rect b = bounds();
    // What the insets leave of the table shows the row: a keyboard or bar
    // the bottom inset stands for would otherwise cover it.
    const EdgeInsets inset = contentInset();
    const double shownTop = inset.top;
    const double shownHeight = std::max(0.0, b.height() - inset.top - inset.bottom);
    double y = b.y();
    switch (position) {
    case TableViewScrollPosition::Top: y = r.y() - shownTop; break;
    case TableViewScrollPosition::Middle: y = r.midY() - shownTop - shownHeight / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - shownTop - shownHeight; break;
    case TableViewScrollPosition::None:
        if (r.y() < b.y() + shownTop) y = r.y() - shownTop;
        else if (r.maxY() > b.y() + shownTop + shownHeight) y = r.maxY() - shownTop - shownHeight;
        break;
    }
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    anchor_ = ip;
    setContentOffset({ b.x(), std::clamp(y, lo.y, hi.y) }, animated);
    updateVisible();
    anchor_.reset();
}

// --- Batch updates ---

void TableView::beginUpdates()
{
    ensureLoaded();
    if (updateDepth_++ == 0) {
        pending_ = {};
        countsBefore_.clear();
        for (auto& sec : sections_)
            countsBefore_.push_back(sec.rows);
    }
}

bool TableView::endUpdates()
{
    if (updateDepth_ == 0)
        return true;
    if (--updateDepth_ > 0)
        return true;
    auto keep = shared_from_this();
    std::string error;
    bool ok = applyUpdates(error);
    pending_ = {};
    if (!ok) {
        lastError_ = error;
        Log::error("ui", "table update refused: {}", error);
        reloadData();
    }
    return ok;
}

bool TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    beginUpdates();
    if (updates)
        updates();
    bool ok = endUpdates();
    if (completion)
        UIAnimation::run(0.3, [completion, ok] { completion(ok); });
    return ok;
}

void TableView::record(const std::function<void(BatchUpdates&)>& change)
{
    if (updateDepth_ == 0) {
        beginUpdates();
        change(pending_);
        endUpdates();
        return;
    }
    change(pending_);
}

void TableView::insertRows(const std::vector<IndexPath>& p, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.insertedRows.insert(p.begin(), p.end()); }); }
void TableView::deleteRows(const std::vector<IndexPath>& p, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.deletedRows.insert(p.begin(), p.end()); }); }
void TableView::reloadRows(const std::vector<IndexPath>& p, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.reloadedRows.insert(p.begin(), p.end()); }); }
void TableView::moveRow(const IndexPath& from, const IndexPath& to) { record([&](BatchUpdates& b) { b.movedRows.push_back({ from, to }); }); }
void TableView::insertSections(const std::vector<int>& s, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.insertedSections.insert(s.begin(), s.end()); }); }
void TableView::deleteSections(const std::vector<int>& s, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.deletedSections.insert(s.begin(), s.end()); }); }
void TableView::reloadSections(const std::vector<int>& s, TableViewRowAnimation) { record([&](BatchUpdates& b) { b.reloadedSections.insert(s.begin(), s.end()); }); }
void TableView::moveSection(int from, int to) { record([&](BatchUpdates& b) { b.movedSections.push_back({ from, to }); }); }

bool TableView::applyUpdates(std::string& error)
{
    auto ds = dataSource_.lock();
    auto plan = BatchUpdatePlan::make(pending_, countsBefore_, ds ? ds->numberOfSections(*this) : 0,
        [&](int s) { return ds->numberOfRows(*this, s); }, { "row", "rows", "table view" }, error);
    if (!plan)
        return false;
    hideSwipeActions();
    reorder_.reset();
    // Rows measured before keep their height as the guess until shown again.
    std::map<IndexPath, double> moved;
    for (auto& [from, to] : plan->destinations) {
        if (from.section >= int(sections_.size()) || plan->reloadedRows.count(from) || plan->reloadedSections.count(from.section))
            continue;
        auto& sec = sections_[std::size_t(from.section)];
        if (from.row < sec.rows && !sec.tops.isGuess(from.row))
            moved[to] = sec.tops.height(from.row);
    }
    Known known;
    for (auto& [to, h] : moved) {
        if (to.section < 0)
            continue;
        if (known.size() <= std::size_t(to.section))
            known.resize(std::size_t(to.section) + 1);
        known[std::size_t(to.section)].emplace_back(to.row, h);
    }
    // Every row is accounted for: move the realised cells and the selection.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    for (auto& [ip, cell] : visible_) {
        if (auto to = plan->cellDestination(ip))
            kept[*to] = cell;
        else
            recycle(ip, cell);
    }
    visible_ = std::move(kept);
    selected_ = plan->follow(selected_);
    for (auto& [s, v] : headers_) retireHeaderFooter(v);
    for (auto& [s, v] : footers_) retireHeaderFooter(v);
    headers_.clear();
    footers_.clear();
    rebuildGeometry(known);
    // Kept cells may have changed what they allow at their new places.
    refreshEditingControls();
    updateVisible();
    return true;
}

// --- Selection ---

void TableView::selectRow(std::optional<IndexPath> ip, bool, TableViewScrollPosition position)
{
    ensureLoaded();
    if (!ip || !isValid(*ip)) {
        for (auto& s : std::set(selected_))
            deselectRow(s, false);
        return;
    }
    if (!allowsMultiple_)
        for (auto& s : std::set(selected_))
            if (s != *ip)
                deselectRow(s, false);
    selected_.insert(*ip);
    if (auto c = cellForRow(*ip))
        c->setSelected(true);
    if (position != TableViewScrollPosition::None)
        scrollToRow(*ip, position, false);
}

void TableView::deselectRow(const IndexPath& ip, bool)
{
    selected_.erase(ip);
    if (auto it = visible_.find(ip); it != visible_.end())
        it->second->setSelected(false);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return { selected_.begin(), selected_.end() }; }

bool TableView::mayHighlightRow(const IndexPath& ip)
{
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_))
        return false;
    auto d = delegate_.lock();
    return !d || d->shouldHighlightRow(*this, ip);
}

void TableView::cellTapped(TableViewCell& cell)
{
    if (auto ip = indexPathForCell(cell))
        userSelect(*ip);
}

void TableView::userSelect(const IndexPath& ip)
{
    auto keep = shared_from_this();
    if (swiped_) {
        // A tap while a row shows its buttons only closes them.
        hideSwipeActions();
        return;
    }
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_))
        return;
    auto d = delegate_.lock();
    std::optional<IndexPath> target = d ? d->willSelectRow(*this, ip) : std::optional<IndexPath>(ip);
    if (!target || !isValid(*target))
        return;
    if (allowsMultiple_ && selected_.count(*target)) {
        deselectRow(*target, true);
        if (d) d->didDeselectRow(*this, *target);
        return;
    }
    if (!allowsMultiple_)
        for (auto& s : std::set(selected_))
            if (s != *target) {
                deselectRow(s, true);
                if (d) d->didDeselectRow(*this, s);
            }
    selected_.insert(*target);
    if (auto c = cellForRow(*target))
        c->setSelected(true);
    if (d) d->didSelectRow(*this, *target);
}

// --- Editing ---

void TableView::setEditing(bool editing, bool)
{
    ensureLoaded();
    hideSwipeActions();
    if (!editing)
        cancelReorder();
    editing_ = editing;
    refreshEditingControls();
}

void TableView::refreshEditingControls()
{
    auto keep = shared_from_this();
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    for (auto& [ip, cell] : std::map(visible_)) {
        bool editable = editing_ && ds && ds->canEditRow(*this, ip)
            && (!d || d->editingStyleForRow(*this, ip) != TableViewCellEditingStyle::None);
        cell->setEditing(editable);
        cell->setShowsReorderControl(editing_ && ds && ds->canMoveRow(*this, ip));
    }
}

// --- Reordering ---

std::optional<IndexPath> TableView::reorderingRow() const
{
    return reorder_ ? std::optional<IndexPath>(reorder_->from) : std::nullopt;
}

std::optional<IndexPath> TableView::reorderDestination() const
{
    return reorder_ ? std::optional<IndexPath>(reorder_->to) : std::nullopt;
}

bool TableView::beginReorder(TableViewCell& cell)
{
    auto keep = shared_from_this();
    auto ds = dataSource_.lock();
    auto ip = indexPathForCell(cell);
    if (!editing_ || reorder_ || !ds || !ip || !ds->canMoveRow(*this, *ip))
        return false;
    hideSwipeActions();
    double y = rectForRow(*ip).y();
    reorder_ = Reorder { *ip, *ip, *ip, y, y };
    bringSubviewToFront(&cell);
    return true;
}

void TableView::moveReorder(double translationY)
{
    if (!reorder_)
        return;
    auto keep = shared_from_this();
    Rect row = rectForRow(reorder_->from);
    reorder_->y = std::clamp(reorder_->startY + translationY, 0.0, std::max(0.0, contentHeight() - row.height()));
    IndexPath proposed = proposedDestination(reorder_->y + row.height() / 2);
    if (proposed != reorder_->proposed) {
        reorder_->proposed = proposed;
        IndexPath to = proposed;
        if (auto d = delegate_.lock())
            to = d->targetIndexPathForMoveFromRow(*this, reorder_->from, proposed);
        // The delegate may have ended the drag (a reload) while it was asked.
        if (!reorder_)
            return;
        // An answer outside the table leaves the row where it was.
        reorder_->to = isValidDestination(reorder_->from, to) ? to : reorder_->from;
    }
    updateVisible();
}

void TableView::endReorder()
{
    if (!reorder_)
        return;
    auto keep = shared_from_this();
    Reorder r = *reorder_;
    reorder_.reset();
    auto ds = dataSource_.lock();
    if (!ds || r.to == r.from || !isValid(r.from)) {
        updateVisible();
        return;
    }
    // The table moves its own rows; the data source only follows in its
    // data. Both are checked together, as any batch update is.
    beginUpdates();
    pending_.movedRows.push_back({ r.from, r.to });
    ds->moveRow(*this, r.from, r.to);
    endUpdates();
}

void TableView::cancelReorder()
{
    if (!reorder_)
        return;
    reorder_.reset();
    updateVisible();
}

bool TableView::isValidDestination(const IndexPath& from, const IndexPath& to) const
{
    if (to.section < 0 || to.section >= int(sections_.size()) || to.row < 0)
        return false;
    int rows = sections_[std::size_t(to.section)].rows;
    return to.section == from.section ? to.row < rows : to.row <= rows;
}

IndexPath TableView::proposedDestination(double y) const
{
    const IndexPath from = reorder_ ? reorder_->from : IndexPath {};
    int n = int(sections_.size());
    auto endOf = [&](int s) {
        int rows = sections_[std::size_t(s)].rows;
        return IndexPath { s, std::max(0, s == from.section ? rows - 1 : rows) };
    };
    for (int s = 0; s < n; ++s) {
        auto& sec = sections_[std::size_t(s)];
        double rowsTop = sec.top + sec.header;
        if (y < rowsTop) {
            // Over a header: its upper half ends the section above, its
            // lower half starts this one.
            if (s == 0 || y >= sec.top + sec.header / 2)
                return { s, 0 };
            return endOf(s - 1);
        }
        if (y < rowsTop + sec.tops.total())
            return { s, std::clamp(sec.tops.rowAt(y - rowsTop), 0, std::max(0, sec.rows - 1)) };
        if (y < rowsTop + sec.tops.total() + sec.footer)
            return endOf(s);
    }
    return n > 0 ? endOf(n - 1) : from;
}

Rect TableView::previewRect(const IndexPath& ip) const
{
    if (!reorder_)
        return rectForRow(ip);
    const IndexPath& from = reorder_->from;
    const IndexPath& to = reorder_->to;
    Rect dragged = rectForRow(from);
    if (ip == from)
        return Rect(0, reorder_->y, dragged.width(), dragged.height());
    // Lay the others out as if the row had already moved: out of its old
    // place, into the new one.
    Rect r = rectForRow(ip);
    if (from < ip)
        r.origin.y -= dragged.height();
    IndexPath after = ip;
    if (after.section == from.section && after.row > from.row)
        --after.row;
    if (after.section > to.section || (after.section == to.section && after.row >= to.row))
        r.origin.y += dragged.height();
    return r;
}

double TableView::previewShift(int section, bool header) const
{
    if (!reorder_)
        return 0;
    double h = rectForRow(reorder_->from).height();
    double shift = 0;
    if (header ? reorder_->from.section < section : reorder_->from.section <= section)
        shift -= h;
    if (header ? reorder_->to.section < section : reorder_->to.section <= section)
        shift += h;
    return shift;
}

bool TableView::showSwipeActions(const IndexPath& ip)
{
    ensureLoaded();
    auto ds = dataSource_.lock();
    auto d = delegate_.lock();
    if (!ds || !isValid(ip) || !ds->canEditRow(*this, ip))
        return false;
    std::vector<std::shared_ptr<TableViewRowAction>> actions;
    if (d)
        actions = d->editActionsForRow(*this, ip);
    if (actions.empty()) {
        auto style = d ? d->editingStyleForRow(*this, ip) : TableViewCellEditingStyle::Delete;
        if (style != TableViewCellEditingStyle::Delete && !editing_)
            return false;
        std::string title = d ? d->titleForDeleteConfirmationButton(*this, ip) : std::string("删除");
        std::weak_ptr<TableViewDataSource> weakDs = ds;
        std::weak_ptr<Responder> weakTable = weak_from_this();
        actions.push_back(TableViewRowAction::create(TableViewRowActionStyle::Destructive, title,
            [weakDs, weakTable](TableViewRowAction&, const IndexPath& at) {
                auto ds = weakDs.lock();
                auto table = std::static_pointer_cast<TableView>(weakTable.lock());
                if (ds && table)
                    ds->commitEditingStyle(*table, TableViewCellEditingStyle::Delete, at);
            }));
    }
    hideSwipeActions();
    scrollToRow(ip, TableViewScrollPosition::None, false);
    auto cell = cellForRow(ip);
    if (!cell)
        return false;
    std::vector<std::shared_ptr<Button>> buttons;
    std::weak_ptr<Responder> weakTable = weak_from_this();
    std::weak_ptr<TableViewCell> weakCell = cell;
    // The first action sits at the right edge.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        auto action = *it;
        auto b = std::make_shared<Button>();
        b->setTitle(action->title());
        b->setTitleColor(Color::whiteColor());
        b->setBackgroundColor(action->backgroundColor());
        b->titleLabel()->setFont(Font::systemFont(17));
        Size s = b->titleLabel()->sizeThatFits({ 0, 0 });
        b->setFrame(Rect(0, 0, s.width + 30, cell->bounds().height()));
        if (auto pattern = action->backgroundPattern()) {
            auto tiles = std::make_shared<PatternView>(b->bounds());
            tiles->setPattern(pattern);
            tiles->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
            b->insertSubview(tiles, 0);
        }
        // The button keeps its action; the action refers to nothing on screen.
        b->addTarget(ControlEvent::TouchUpInside, [weakTable, weakCell, action](Control&) {
            auto table = std::static_pointer_cast<TableView>(weakTable.lock());
            auto cell = weakCell.lock();
            if (!table || !cell)
                return;
            auto at = table->indexPathForCell(*cell);
            table->hideSwipeActions();
            if (at && action->handler)
                action->handler(*action, *at);
        });
        buttons.push_back(b);
    }
    cell->setActionButtons(std::move(buttons));
    swiped_ = ip;
    if (d) d->willBeginEditingRow(*this, ip);
    return true;
}

void TableView::hideSwipeActions()
{
    if (!swiped_)
        return;
    auto ip = *swiped_;
    swiped_.reset();
    if (auto it = visible_.find(ip); it != visible_.end())
        it->second->setActionButtons({});
    if (auto d = delegate_.lock())
        d->didEndEditingRow(*this, ip);
}

// --- Section index ---

std::vector<std::string> TableView::sectionIndexTitles()
{
    auto ds = dataSource_.lock();
    return ds ? ds->sectionIndexTitles(*this) : std::vector<std::string> {};
}

bool TableView::selectSectionIndexTitle(const std::string& title)
{
    auto ds = dataSource_.lock();
    if (!ds)
        return false;
    auto titles = ds->sectionIndexTitles(*this);
    auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end())
        return false;
    int section = ds->sectionForSectionIndexTitle(*this, title, int(it - titles.begin()));
    if (section < 0 || section >= numberOfSections())
        return false;
    Rect r = rectForSection(section);
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    setContentOffset({ contentOffset().x, std::clamp(r.y(), lo.y, hi.y) });
    return true;
}

void TableView::describe(std::string& line) const
{
    ScrollView::describe(line);
    line += " sections=" + std::to_string(sections_.size());
    if (editing_)
        line += " editing";
    if (pinned_)
        line += " pinned-header=" + std::to_string(*pinned_);
    if (reorder_)
        line += " reordering=" + reorder_->from.description() + "->" + reorder_->to.description();
}

} // namespace platform
