/*
 * Works out the frames, or the fitting size, of a container's views from their layout constraints.
 * layout() and fittingSize() each run one Session, which gathers views and constraints, solves the
 * horizontal axis and then the vertical one, and reports the required constraints it had to drop.
 * For each axis the Session turns constraints, content sizes and its own wishes into linear
 * expressions and feeds them to a Tableau, a simplex solver that is optimal again after each
 * successful add. Order matters: views are collected before constraints, and heights may depend on
 * widths already solved. Only the conflict log outlives a session.
 */
#include "platform/ui/LayoutSolver.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

namespace platform {

namespace {

using Attr = LayoutAttribute;

// Amounts smaller than this count as zero, so rounding residue drops out of rows and two required
// constraints that agree up to rounding do not count as a conflict.
constexpr double kEpsilon = 1e-8;

bool nearZero(double v)
{
    return std::fabs(v) < kEpsilon;
}

// Priorities of the solver's own wishes, around those screens use.
constexpr double kTargetWidthPriority = 999.99;   // a fitting size's given width
// A wish, not a rule: required constraints that force a size below zero still solve, and apply()
// and measured() then cut the result to zero.
constexpr double kNonNegativePriority = 999.98;   // sizes do not go below zero
// Lies below the floor of 1 that usablePriority() gives constraints, so keeping a frame never
// outweighs one of them.
constexpr double kKeepFramePriority = 0;          // what nothing decides stays

// ---------------------------------------------------------------------------
// A compact Cassowary-style simplex. The objective is lexicographic, one row
// per priority level (highest first), so that no amount of give at a lower
// level can buy a better fit at a higher one. Entering and leaving symbols
// are picked by lowest id (Bland's rule): the result is the same every time
// and the pivoting cannot cycle.

// constant + Σ coefficient · symbol, symbols kept sorted.
class Row {
public:
    double constant = 0;
    std::vector<std::pair<int, double>> cells;

    double coefficient(int symbol) const
    {
        auto it = find(symbol);
        return it != cells.end() && it->first == symbol ? it->second : 0;
    }

    // A coefficient that cancels to nearly zero loses its cell, so a symbol found in a row after
    // this really counts there.
    void add(int symbol, double coefficient)
    {
        auto it = find(symbol);
        if (it != cells.end() && it->first == symbol) {
            it->second += coefficient;
            if (nearZero(it->second))
                cells.erase(it);
        } else if (!nearZero(coefficient)) {
            cells.insert(it, { symbol, coefficient });
        }
    }

    // Merges two sorted lists in one pass, which keeps the result sorted for find(). For example
    // {0:1, 3:2} plus 2 times {3:-1, 5:4} gives {0:1, 5:8}: symbol 3 cancels and disappears.
    void add(const Row& other, double factor)
    {
        constant += other.constant * factor;
        std::vector<std::pair<int, double>> merged;
        merged.reserve(cells.size() + other.cells.size());
        auto a = cells.begin();
        auto b = other.cells.begin();
        while (a != cells.end() || b != other.cells.end()) {
            if (b == other.cells.end() || (a != cells.end() && a->first < b->first)) {
                merged.push_back(*a++);
            } else if (a == cells.end() || b->first < a->first) {
                merged.emplace_back(b->first, b->second * factor);
                ++b;
            } else {
                double sum = a->second + b->second * factor;
                if (!nearZero(sum))
                    merged.emplace_back(a->first, sum);
                ++a;
                ++b;
            }
        }
        cells.swap(merged);
    }

    void remove(int symbol)
    {
        auto it = find(symbol);
        if (it != cells.end() && it->first == symbol)
            cells.erase(it);
    }

    void reverseSign()
    {
        constant = -constant;
        for (auto& cell : cells)
            cell.second = -cell.second;
    }

    // 0 = this row  →  symbol = the rest.
    void solveFor(int symbol)
    {
        // The symbol must be present, since its coefficient is the divisor.
        double k = -1.0 / coefficient(symbol);
        remove(symbol);
        constant *= k;
        for (auto& cell : cells)
            cell.second *= k;
    }

    // lhs = this row, containing rhs  →  rhs = the rest, containing lhs.
    void solveFor(int lhs, int rhs)
    {
        // Moves lhs to the right side, so that the row equals zero, and then solves for rhs. For
        // example a = 10 - 2b becomes 0 = 10 - 2b - a, and then b = 5 - 0.5a.
        add(lhs, -1);
        solveFor(rhs);
    }

    void substitute(int symbol, const Row& row)
    {
        // Cells are sorted, so a symbol outside the first and last ids cannot be here. This spares
        // the search for many rows during a pivot.
        if (cells.empty() || symbol < cells.front().first || symbol > cells.back().first)
            return;
        auto it = find(symbol);
        if (it == cells.end() || it->first != symbol)
            return;
        // The coefficient is copied before the erase, which invalidates the iterator. The cell has
        // to go first, as its symbol is being replaced by the whole of row.
        double k = it->second;
        cells.erase(it);
        add(row, k);
    }

private:
    std::vector<std::pair<int, double>>::iterator find(int symbol)
    {
        return std::lower_bound(cells.begin(), cells.end(), symbol, [](auto& c, int s) { return c.first < s; });
    }
    std::vector<std::pair<int, double>>::const_iterator find(int symbol) const
    {
        return std::lower_bound(cells.begin(), cells.end(), symbol, [](auto& c, int s) { return c.first < s; });
    }
};

// An External may take either sign. Slack and Error must stay at zero or above: Slack is the room
// left in an inequality, Error the amount by which an optional relation is missed, which the
// objective charges for. A Dummy marks a required equality; it has to stay zero, so it is never
// chosen to enter the basis.
enum class Kind : unsigned char { External, Slack, Error, Dummy };

// Each key of rows_ is a basic symbol, equal to its row, and rows mention only symbols that are
// not basic. Those count as zero, so a basic symbol's value is its row's constant. Slack and Error
// rows must keep a constant of zero or more between adds; the choice of subject and of leaving row
// both serve that.
class Tableau {
public:
    explicit Tableau(std::size_t levels) : objective_(levels) { }
    Tableau(const Tableau&) = delete;
    Tableau& operator=(const Tableau&) = delete;

    // Ids are handed out in order from 0, and Session relies on this: it adds its variables before
    // any expression so that they match its own numbering.
    int addVariable() { return newSymbol(Kind::External); }

    // expression (relation) 0, optional at `level`, required when level < 0.
    // False when a required one cannot hold with those already in; the
    // tableau is then spoilt and must be built again without it.
    bool add(const Row& expression, LayoutRelation relation, int level)
    {
        // Basic symbols are replaced by their rows first, because the new row may mention only
        // non-basic ones.
        Row row;
        row.constant = expression.constant;
        for (auto& [symbol, k] : expression.cells) {
            auto basic = rows_.find(symbol);
            if (basic != rows_.end())
                row.add(basic->second, k);
            else
                row.add(symbol, k);
        }
        int marker = -1, other = -1;
        if (relation != LayoutRelation::Equal) {
            // At most zero becomes expression + slack = 0, at least zero becomes expression -
            // slack = 0. An optional one also gets an error of the opposite sign. For w <= 100
            // that is w - 100 + slack - error = 0, so a w held at 120 leaves error at 20, which is
            // the cost at this level.
            double k = relation == LayoutRelation::LessThanOrEqual ? 1 : -1;
            marker = newSymbol(Kind::Slack);
            row.add(marker, k);
            if (level >= 0) {
                other = newSymbol(Kind::Error);
                row.add(other, -k);
                objective_[level].add(other, 1);
            }
        } else if (level < 0) {
            marker = newSymbol(Kind::Dummy);
            row.add(marker, 1);
        } else {
            // One error for each direction, as neither may be negative: expression = marker -
            // other. Being 5 over gives marker 5, being 5 under gives other 5, and both cost the
            // same.
            marker = newSymbol(Kind::Error);
            other = newSymbol(Kind::Error);
            row.add(marker, -1);
            row.add(other, 1);
            objective_[level].add(marker, 1);
            objective_[level].add(other, 1);
        }
        // With the constant at zero or above, solving for a symbol with a negative coefficient
        // gives that symbol a value of zero or above, as chooseSubject() expects.
        if (row.constant < 0)
            row.reverseSign();

        int subject = chooseSubject(row, marker, other);
        if (subject < 0 && allDummies(row)) {
            // Only dummies are left, so earlier required equalities already fix this expression.
            // After w = 100, adding w = 120 leaves a constant of 20, a conflict; adding w = 100
            // again leaves 0 and is accepted as redundant.
            if (!nearZero(row.constant))
                return false;
            subject = marker;
        }
        // No symbol can become basic at a permitted value straight away. After a required w = 100,
        // a required w <= 80 leaves 20 + slack and a dummy, which no slack of zero or more can
        // bring to zero.
        if (subject < 0) {
            if (!addWithArtificialVariable(row))
                return false;
        } else {
            row.solveFor(subject);
            // Older rows and the objective may still mention the subject, so they are rewritten
            // before its own row is stored.
            substitute(subject, row);
            rows_[subject] = std::move(row);
        }
        return optimize(objective_);
    }

    // For a variable of the caller, false means it is still free: no row fixes it, though the rows
    // of others may depend on it. An External never leaves the basis once it is in, because
    // leavingRow() passes over its row.
    bool isBasic(int symbol) const { return rows_.count(symbol) > 0; }
    double value(int variable) const
    {
        auto it = rows_.find(variable);
        return it != rows_.end() ? it->second.constant : 0;
    }

private:
    int newSymbol(Kind kind)
    {
        kinds_.push_back(kind);
        return int(kinds_.size()) - 1;
    }

    bool restricted(int symbol) const { return kinds_[symbol] == Kind::Slack || kinds_[symbol] == Kind::Error; }

    // An External is taken first, since any value suits it. Otherwise only the new slack or error
    // will do, and only with a negative coefficient, as it would start below zero with a positive
    // one. Returns -1 when none fits.
    int chooseSubject(const Row& row, int marker, int other) const
    {
        for (auto& [symbol, k] : row.cells)
            if (kinds_[symbol] == Kind::External)
                return symbol;
        if (marker >= 0 && restricted(marker) && row.coefficient(marker) < 0)
            return marker;
        if (other >= 0 && restricted(other) && row.coefficient(other) < 0)
            return other;
        return -1;
    }

    bool allDummies(const Row& row) const
    {
        return std::all_of(row.cells.begin(), row.cells.end(), [&](auto& c) { return kinds_[c.first] == Kind::Dummy; });
    }

    // Gives the row a temporary symbol equal to it and minimises that symbol. If it reaches zero
    // the row can hold together with the others; if something remains, it cannot.
    bool addWithArtificialVariable(const Row& row)
    {
        int art = newSymbol(Kind::Slack);
        rows_[art] = row;
        // The copy acts as the objective and is a member so that substitute() rewrites it during
        // pivots, together with the real objective rows.
        artificial_.assign(1, row);
        bool success = optimize(artificial_) && nearZero(artificial_[0].constant);
        artificial_.clear();
        auto it = rows_.find(art);
        if (it != rows_.end()) {
            Row basic = std::move(it->second);
            rows_.erase(it);
            // The temporary symbol is still basic but depends on nothing, so dropping its row is
            // enough.
            if (basic.cells.empty())
                return success;
            // Otherwise the temporary symbol is exchanged for a slack or error of its row, so that
            // the relation stays in the tableau under a lasting symbol.
            int entering = -1;
            for (auto& [symbol, k] : basic.cells)
                if (restricted(symbol)) {
                    entering = symbol;
                    break;
                }
            if (entering < 0)
                return false;
            basic.solveFor(art, entering);
            substitute(entering, basic);
            rows_[entering] = std::move(basic);
        }
        // The temporary symbol is no longer basic and so counts as zero; removing it changes no
        // value.
        for (auto& [symbol, r] : rows_)
            r.remove(art);
        for (auto& level : objective_)
            level.remove(art);
        return success;
    }

    // Callers keep the row of symbol out of rows_ while this runs, or it would be changed along
    // with the others.
    void substitute(int symbol, const Row& row)
    {
        for (auto& [basic, r] : rows_)
            r.substitute(symbol, row);
        for (auto& level : objective_)
            level.substitute(symbol, row);
        for (auto& level : artificial_)
            level.substitute(symbol, row);
    }

    // The lowest non-dummy symbol whose cost is negative at the first level
    // that prices it.
    int enteringSymbol(const std::vector<Row>& objective)
    {
        seen_.assign(kinds_.size(), 0);
        int best = -1;
        for (auto& level : objective)
            for (auto& [symbol, k] : level.cells) {
                // Only the highest level that mentions a symbol has a say. With a cost of +1 at
                // level 0 and -5 at level 2 it may not enter, because the gain at level 2 would be
                // paid for at level 0.
                if (seen_[symbol])
                    continue;
                seen_[symbol] = 1;
                if (k < 0 && kinds_[symbol] != Kind::Dummy && (best < 0 || symbol < best))
                    best = symbol;
            }
        return best;
    }

    // Finds the basic symbol that reaches zero first as the entering one grows. With s = 30 - 2e
    // and t = 20 - e the limits are 15 and 20, so s leaves; letting t leave would push s to -10.
    // Externals set no limit, as they may be negative.
    int leavingRow(int entering) const
    {
        double ratio = std::numeric_limits<double>::max();
        int leaving = -1;
        for (auto& [symbol, row] : rows_) {
            if (kinds_[symbol] == Kind::External)
                continue;
            double k = row.coefficient(entering);
            if (k < 0) {
                double r = -row.constant / k;
                if (r < ratio) {
                    ratio = r;
                    leaving = symbol;
                }
            }
        }
        return leaving;
    }

    bool optimize(std::vector<Row>& objective)
    {
        // Bland's rule ends by itself; the bound only guards against
        // rounding keeping it going.
        std::size_t budget = 64 * (kinds_.size() + 16);
        while (budget-- > 0) {
            int entering = enteringSymbol(objective);
            if (entering < 0)
                return true;
            int leaving = leavingRow(entering);
            if (leaving < 0)
                return false;  // unbounded: nothing here minimises below zero errors
            auto it = rows_.find(leaving);
            // The leaving row is taken out, turned round to give the entering symbol, put into the
            // other rows and only then stored under its new key.
            Row row = std::move(it->second);
            rows_.erase(it);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows_[entering] = std::move(row);
        }
        return false;
    }

    // Indexed by symbol id.
    std::vector<Kind> kinds_;
    std::map<int, Row> rows_;  // ordered: ties go to the lowest symbol
    std::vector<Row> objective_;
    std::vector<Row> artificial_;
    std::vector<char> seen_;
};

// ---------------------------------------------------------------------------
// Views' attributes as linear expressions of a position and a size per axis.

constexpr int kHorizontal = 0;
constexpr int kVertical = 1;

// Leading and trailing are read as left and right whatever the text direction, and both baselines
// as the bottom edge, so axisOf() and shareOf() need no cases for them.
Attr normalise(Attr a)
{
    if (a == Attr::Leading)
        return Attr::Left;
    if (a == Attr::Trailing)
        return Attr::Right;
    if (a == Attr::FirstBaseline || a == Attr::LastBaseline)
        return Attr::Bottom;
    return a;
}

int axisOf(Attr a)
{
    switch (a) {
    case Attr::Left:
    case Attr::Right:
    case Attr::Width:
    case Attr::CenterX: return kHorizontal;
    case Attr::Top:
    case Attr::Bottom:
    case Attr::Height:
    case Attr::CenterY: return kVertical;
    default: return -1;
    }
}

// attribute = position · pos + size · size
struct Share {
    double pos = 0, size = 0;
};

// With a position of 20 and a size of 60, the right edge is 20 + 60 = 80 and the centre 20 + 0.5 *
// 60 = 50.
Share shareOf(Attr a)
{
    switch (a) {
    case Attr::Left:
    case Attr::Top: return { 1, 0 };
    case Attr::Right:
    case Attr::Bottom: return { 1, 1 };
    case Attr::Width:
    case Attr::Height: return { 0, 1 };
    case Attr::CenterX:
    case Attr::CenterY: return { 1, 0.5 };
    default: return {};
    }
}

double read(const Rect& r, int axis, Share s)
{
    double v = axis == kHorizontal ? s.pos * r.x() + s.size * r.width() : s.pos * r.y() + s.size * r.height();
    return std::isfinite(v) ? v : 0;  // a broken frame must not poison the tableau
}

// Priorities run from 1 to Required; anything else (NaN included) is read
// as the nearest of those, NaN as Required.
double usablePriority(double p)
{
    // The floor of 1 keeps such wishes above the level that keeps frames: -5 becomes 1, and
    // infinity becomes Required.
    return std::isnan(p) ? LayoutPriority::Required : std::clamp<double>(p, 1, LayoutPriority::Required);
}

// Whole and simple fractional points come out exact, not 144.99999999.
double snap(double v)
{
    // Rounds to the nearest 1/4096 but takes the result only when it is within a millionth. So
    // 144.99999999 becomes 145, while 33.333333 is about 0.00008 away from its nearest step and
    // stays as it is.
    double r = std::round(v * 4096) / 4096;
    return std::fabs(v - r) < 1e-6 ? r : v;
}

const char* attributeName(Attr a)
{
    switch (a) {
    case Attr::Left: return "left";
    case Attr::Right: return "right";
    case Attr::Top: return "top";
    case Attr::Bottom: return "bottom";
    case Attr::Leading: return "leading";
    case Attr::Trailing: return "trailing";
    case Attr::Width: return "width";
    case Attr::Height: return "height";
    case Attr::CenterX: return "centerX";
    case Attr::CenterY: return "centerY";
    case Attr::LastBaseline: return "lastBaseline";
    case Attr::FirstBaseline: return "firstBaseline";
    default: return "none";
    }
}

std::string describeView(const View* v)
{
    if (!v)
        return "(gone)";
    std::string s = v->className();
    if (!v->accessibilityIdentifier().empty())
        s += " '" + v->accessibilityIdentifier() + "'";
    return s;
}

// Gives text such as "A.left == B.right * 2 - 8 [gap]", leaving out a multiplier of 1 and a
// constant of 0 when there is a second item.
std::string describeConstraint(const LayoutConstraint& c)
{
    // In the order of LayoutRelation, whose values start at -1, hence the + 1 at the lookup.
    static const char* relations[] = { "<=", "==", ">=" };
    auto first = c.firstItem();
    std::string s = describeView(first.get()) + "." + attributeName(c.firstAttribute()) + " "
        + relations[int(c.relation()) + 1] + " ";
    char number[64];
    if (c.hasSecondItem()) {
        s += describeView(c.secondItem().get()) + "." + attributeName(c.secondAttribute());
        if (c.multiplier() != 1) {
            std::snprintf(number, sizeof number, " * %g", c.multiplier());
            s += number;
        }
        if (c.constant() != 0) {
            std::snprintf(number, sizeof number, " %c %g", c.constant() < 0 ? '-' : '+', std::fabs(c.constant()));
            s += number;
        }
    } else {
        std::snprintf(number, sizeof number, "%g", c.constant());
        s += number;
    }
    if (!c.identifier().empty())
        s += " [" + c.identifier() + "]";
    return s;
}

// Holds the text of the latest report only, while count goes up by one per report, however many
// constraints that report names.
struct ConflictLog {
    std::string last;
    std::size_t count = 0;
};

ConflictLog& conflictLog()
{
    static ConflictLog log;
    return log;
}

// One wish for the tableau.
struct Entry {
    Row expression;
    LayoutRelation relation = LayoutRelation::Equal;
    double priority = LayoutPriority::Required;
    const LayoutConstraint* source = nullptr;  // none for the solver's own

    bool required() const { return priority >= LayoutPriority::Required; }
};

// One solving session over the views a container places.
class Session {
public:
    // Placing inside a container of known size, or measuring it.
    Session(const View& container, std::optional<Size> size)
        : container_(container)
    {
        // Without a size both extents stay unset, which makes solveAxis() treat them as unknowns
        // to be found.
        if (size) {
            containerSize_[kHorizontal] = size->width;
            containerSize_[kVertical] = size->height;
        }
    }

    // The subviews placed by constraints, and the views below them placed
    // the same way. False when there are none.
    bool collectItems()
    {
        // A view that translates its autoresizing mask is not solved for, and the search does not
        // go below it. Constraints that name it read its present frame as a constant.
        for (auto& sub : container_.subviews())
            if (!sub->translatesAutoresizingMaskIntoConstraints())
                addItem(sub, -1, Point {});
        return !items_.empty();
    }

    // The constraints held by the container and by the placed views; in a
    // layout pass also those of ancestors that name a placed view (installed
    // higher up because they reach across containers).
    void collectConstraints(bool withAncestors)
    {
        auto take = [&](const View& holder) {
            for (auto& c : holder.constraints())
                constraints_.push_back(c.get());
        };
        take(container_);
        for (auto& item : items_)
            take(*item.view);
        if (!withAncestors)
            return;
        // Needs index_ to be filled, so collectItems() must come first. A constraint that names
        // the container but no placed view is not taken from an ancestor.
        for (View* a = container_.superviewPtr(); a; a = a->superviewPtr())
            for (auto& c : a->constraints()) {
                auto first = c->firstItem();
                auto second = c->secondItem();
                if ((first && index_.count(first.get())) || (second && index_.count(second.get())))
                    constraints_.push_back(c.get());
            }
    }

    void setTarget(Size target)
    {
        // Zero stands for no wish along an axis; a negative, infinite or NaN extent is read the
        // same way.
        auto usable = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
        target_ = { usable(target.width), usable(target.height) };
    }

    // The width comes first because heights use it: text wraps to it, and a height may be tied to
    // it by a ratio.
    void solve()
    {
        solveAxis(kHorizontal);
        solveAxis(kVertical);
    }

    void apply()
    {
        for (auto& item : items_) {
            // Solved positions are in the container's coordinates, but a frame is relative to its
            // parent. A parent solved at x = 20 and a child at x = 50 give the child a frame x of
            // 30.
            Point origin = item.parent >= 0 ? solvedOrigin(items_[item.parent]) : Point {};
            Rect r(item.solvedPos[kHorizontal] - origin.x, item.solvedPos[kVertical] - origin.y,
                std::max(0.0, item.solvedSize[kHorizontal]), std::max(0.0, item.solvedSize[kVertical]));
            // An unchanged frame is not set again, so a pass that moves nothing does not run the
            // views' frame code.
            if (!(item.view->frame() == r))
                item.view->setFrame(r);
        }
    }

    Size measured() const { return { std::max(0.0, fitted_[kHorizontal]), std::max(0.0, fitted_[kVertical]) }; }

    void report() const
    {
        if (broken_.empty())
            return;
        std::string message = "constraints in " + describeView(&container_) + " cannot all hold; broke";
        for (std::size_t i = 0; i < broken_.size(); ++i)
            message += (i ? "; " : ": ") + describeConstraint(*broken_[i]);
        Log::warning("ui", "{}", message);
        auto& log = conflictLog();
        log.last = "ui: " + std::move(message);
        ++log.count;
    }

private:
    struct Item {
        std::shared_ptr<View> view;  // held: setting frames runs the views' own code
        int parent = -1;           // placed parent, or -1 for the container
        Rect current;              // frame in the container's coordinates
        Size intrinsic;
        double solvedPos[2] = { 0, 0 };
        double solvedSize[2] = { 0, 0 };
    };

    static Point solvedOrigin(const Item& item) { return { item.solvedPos[kHorizontal], item.solvedPos[kVertical] }; }

    void addItem(const std::shared_ptr<View>& view, int parent, Point parentOrigin)
    {
        Rect f = view->frame();
        Item item;
        item.view = view;
        item.parent = parent;
        item.current = Rect(parentOrigin.x + f.x(), parentOrigin.y + f.y(), f.width(), f.height());
        item.intrinsic = view->intrinsicContentSize();
        // The recursion below grows items_, so a child refers to its parent by index and the
        // origin is copied; a reference into the vector might not survive.
        int index = int(items_.size());
        index_[view.get()] = index;
        items_.push_back(item);
        Point origin = item.current.origin;
        for (auto& sub : view->subviews())
            if (!sub->translatesAutoresizingMaskIntoConstraints())
                addItem(sub, index, origin);
    }

    // Adds scale · the attribute of `view` to `out`; false when it is not
    // known in this pass.
    bool addAttribute(const View* view, Attr attribute, double scale, Row& out) const
    {
        Attr a = normalise(attribute);
        int ax = axisOf(a);
        if (!view || ax < 0)
            return false;
        Share s = shareOf(a);
        // In its own coordinates the container starts at 0, so only the size share counts: left is
        // 0 and right is the full extent. While that axis is being measured the extent is a
        // variable, otherwise a constant.
        if (view == &container_) {
            if (ax == axis_ && containerVar_ >= 0) {
                out.add(containerVar_, s.size * scale);
                return true;
            }
            // Happens when the width is being measured and a constraint refers to the container's
            // height, which is still to be found.
            if (!containerSize_[ax])
                return false;
            out.constant += s.size * *containerSize_[ax] * scale;
            return true;
        }
        auto it = index_.find(view);
        if (it == index_.end()) {
            // Placed elsewhere: where it is now.
            out.constant += read(view->convertRect(view->bounds(), &container_), ax, s) * scale;
            return true;
        }
        const Item& item = items_[it->second];
        if (ax == axis_) {
            out.add(variable(it->second, false), s.pos * scale);
            out.add(variable(it->second, true), s.size * scale);
            return true;
        }
        if (ax == kVertical)
            return false;  // heights are solved after widths
        // The width is already solved and enters as a number. For height == width * 0.5 with a
        // solved width of 200 this adds -100, which leaves height - 100 = 0.
        out.constant += (s.pos * item.solvedPos[ax] + s.size * item.solvedSize[ax]) * scale;
        return true;
    }

    // Each view has two ids, position then size: view 0 has 0 and 1, view 1 has 2 and 3.
    // keepUndecided() relies on this to get back from an id to its view.
    int variable(int item, bool size) const { return 2 * item + (size ? 1 : 0); }

    // Builds first - multiplier * second - constant, to be compared with zero. B.left == A.right +
    // 8 becomes B.pos - A.pos - A.size - 8 = 0. A constraint with an item that is gone or a number
    // that is not finite gives no entry.
    std::optional<Entry> entryFor(const LayoutConstraint& c) const
    {
        auto first = c.firstItem();
        auto second = c.secondItem();
        if (!first || (c.hasSecondItem() && !second))
            return std::nullopt;
        if (!std::isfinite(c.constant()) || !std::isfinite(c.multiplier()))
            return std::nullopt;
        Entry e;
        if (!addAttribute(first.get(), c.firstAttribute(), 1, e.expression))
            return std::nullopt;
        if (c.hasSecondItem() && !addAttribute(second.get(), c.secondAttribute(), -c.multiplier(), e.expression))
            return std::nullopt;
        e.expression.constant -= c.constant();
        // This also sorts constraints by axis: in the vertical pass, one between horizontal
        // attributes has become a plain number and is left out.
        if (e.expression.cells.empty())
            return std::nullopt;  // nothing of this pass in it
        e.relation = c.relation();
        e.priority = usablePriority(c.priority());
        e.source = &c;
        return e;
    }

    static Entry own(Row expression, LayoutRelation relation, double priority)
    {
        Entry e;
        e.expression = std::move(expression);
        e.relation = relation;
        e.priority = priority;
        return e;
    }

    // variable - value, as an expression.
    static Row offset(int variable, double value)
    {
        Row r;
        r.add(variable, 1);
        r.constant = -value;
        return r;
    }

    // Hugging resists growing past the intrinsic size and compression resistance resists shrinking
    // below it. For a size of 80 with priorities 250 and 750, stretching to 100 gives way more
    // readily than squeezing to 60.
    void addContentSize(std::vector<Entry>& entries, int var, double intrinsic, const View& view) const
    {
        auto axis = LayoutConstraintAxis(axis_);
        entries.push_back(own(offset(var, intrinsic), LayoutRelation::LessThanOrEqual,
            usablePriority(view.contentHuggingPriorityForAxis(axis))));
        entries.push_back(own(offset(var, intrinsic), LayoutRelation::GreaterThanOrEqual,
            usablePriority(view.contentCompressionResistancePriorityForAxis(axis))));
    }

    // The intrinsic extent of a view along the axis being solved; a height
    // follows the width just solved (wrapping text).
    std::optional<double> intrinsicAlong(const View& view, Size intrinsic, double width) const
    {
        double extent;
        if (axis_ == kHorizontal)
            extent = intrinsic.width;
        else if (intrinsic.height == kNoIntrinsicMetric)
            return std::nullopt;
        else
            extent = view.sizeThatFits({ std::max(0.0, width), 1e7 }).height;
        if (extent == kNoIntrinsicMetric || !std::isfinite(extent))
            return std::nullopt;
        return std::max(0.0, extent);
    }

    void solveAxis(int axis)
    {
        axis_ = axis;
        bool measuring = !containerSize_[axis];
        // The container's extent takes the id after those of the views: with three views they use
        // 0 to 5 and it gets 6.
        containerVar_ = measuring ? 2 * int(items_.size()) : -1;

        std::vector<Entry> entries;
        for (auto* c : constraints_)
            if (auto e = entryFor(*c))
                entries.push_back(std::move(*e));
        for (int i = 0; i < int(items_.size()); ++i) {
            const Item& item = items_[i];
            int size = variable(i, true);
            if (auto extent = intrinsicAlong(*item.view, item.intrinsic, item.solvedSize[kHorizontal]))
                addContentSize(entries, size, *extent, *item.view);
        }
        if (measuring) {
            Size intrinsic = container_.intrinsicContentSize();
            if (auto extent = intrinsicAlong(container_, intrinsic, fitted_[kHorizontal]))
                addContentSize(entries, containerVar_, *extent, container_);
            entries.push_back(own(offset(containerVar_, 0), LayoutRelation::GreaterThanOrEqual, kNonNegativePriority));
            double target = axis == kHorizontal ? target_.width : target_.height;
            // A width asked for is held almost as firmly as a required one. Anything else is only
            // a weak pull: a target height of 0 shrinks the container until content or constraints
            // with a higher priority stop it.
            if (axis == kHorizontal && target > 0)
                entries.push_back(own(offset(containerVar_, target), LayoutRelation::Equal, kTargetWidthPriority));
            else
                entries.push_back(own(offset(containerVar_, target), LayoutRelation::Equal, LayoutPriority::FittingSizeLevel));
        }
        // Required first, each group in the order collected: when required
        // ones disagree, the later one gives way.
        std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) { return e.required(); });

        // These two levels are always present because they are used after the entries are in.
        // Priorities of 750, 250 and 750 give the levels 999.98, 750, 250 and 0, so 750 is level
        // 1.
        std::vector<double> levels { kKeepFramePriority, kNonNegativePriority };
        for (auto& e : entries)
            if (!e.required())
                levels.push_back(e.priority);
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        auto levelFor = [&](double priority) {
            return int(std::lower_bound(levels.begin(), levels.end(), priority, std::greater<>()) - levels.begin());
        };
        auto levelOf = [&](const Entry& e) { return e.required() ? -1 : levelFor(e.priority); };

        // Kept across rebuilds. Each rebuild drops one more required entry, so the loop ends.
        std::vector<char> dropped(entries.size(), 0);
        int variables = 2 * int(items_.size()) + (measuring ? 1 : 0);
        for (;;) {
            // A failed add leaves the tableau unusable, hence a new one on each round, with the
            // variables added first so that their ids match variable().
            Tableau tableau(levels.size());
            for (int v = 0; v < variables; ++v)
                tableau.addVariable();
            bool rebuild = false;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (dropped[i])
                    continue;
                if (!tableau.add(entries[i].expression, entries[i].relation, levelOf(entries[i])) && entries[i].required()) {
                    dropped[i] = 1;
                    // A content size at priority 1000 is required as well but has no source, so it
                    // is dropped without being reported.
                    if (entries[i].source)
                        broken_.push_back(entries[i].source);
                    rebuild = true;
                    break;
                }
            }
            if (rebuild)
                continue;
            keepUndecided(tableau, levelFor(kKeepFramePriority));
            // Only now: a bound on every size would make each look decided.
            for (int i = 0; i < int(items_.size()); ++i)
                tableau.add(offset(variable(i, true), 0), LayoutRelation::GreaterThanOrEqual,
                    levelFor(kNonNegativePriority));
            for (int i = 0; i < int(items_.size()); ++i) {
                items_[i].solvedPos[axis] = snap(tableau.value(variable(i, false)));
                items_[i].solvedSize[axis] = snap(tableau.value(variable(i, true)));
            }
            fitted_[axis] = measuring ? snap(tableau.value(containerVar_)) : *containerSize_[axis];
            // From here on the measured width is a known size, which the vertical pass reads as a
            // constant.
            if (measuring)
                containerSize_[axis] = fitted_[axis];
            break;
        }
    }

    // A position or size that the constraints leave free keeps its frame,
    // at the lowest level of all. Only free ones get such a wish: the
    // tableau stays small, and what a bound decides does not hang on where
    // the view happened to be.
    void keepUndecided(Tableau& tableau, int level) const
    {
        std::vector<char> kept(2 * items_.size(), 0);
        // Fixing one variable can settle others. With pos + size = 100 only pos is basic; keeping
        // a size of 40 then makes pos 60. Each variable gets one wish at most, so the loop ends.
        for (bool again = true; again;) {
            again = false;
            for (int v = 0; v < int(kept.size()); ++v) {
                if (kept[v] || tableau.isBasic(v))
                    continue;
                kept[v] = 1;
                again = true;
                const Item& item = items_[v / 2];
                double current = read(item.current, axis_, v % 2 ? Share { 0, 1 } : Share { 1, 0 });
                tableau.add(offset(v, current), LayoutRelation::Equal, level);
            }
        }
    }

    const View& container_;
    std::optional<double> containerSize_[2];
    Size target_;
    std::vector<Item> items_;
    // The raw pointers used as keys stay valid because items_ holds the same views.
    std::unordered_map<const View*, int> index_;
    std::vector<const LayoutConstraint*> constraints_;
    std::vector<const LayoutConstraint*> broken_;
    double fitted_[2] = { 0, 0 };
    // solveAxis() sets this and containerVar_ before it builds entries; addAttribute(),
    // intrinsicAlong() and keepUndecided() depend on them.
    int axis_ = kHorizontal;
    int containerVar_ = -1;
};

} // namespace

// Sets frames only on views placed by constraints; without such views it returns before solving
// anything.
void LayoutSolver::layout(View& view)
{
    Session s(view, view.bounds().size);
    if (!s.collectItems())
        return;
    s.collectConstraints(true);
    s.solve();
    // Comes before apply(): the broken constraints are held as raw pointers, and setting frames
    // runs the views' own code, which might remove them.
    s.report();
    s.apply();
}

// Measures without setting any frame. Constraints held by ancestors are left out, so the result
// rests on those of the container and its placed views.
Size LayoutSolver::fittingSize(const View& view, Size target)
{
    Session s(view, std::nullopt);
    // The result is not checked, because a container without placed views can still be measured
    // from its own intrinsic size.
    s.collectItems();
    s.collectConstraints(false);
    s.setTarget(target);
    s.solve();
    s.report();
    return s.measured();
}

// Empty until the first conflict. The reference is to shared text that the next report replaces.
const std::string& LayoutSolver::lastConflictReport()
{
    return conflictLog().last;
}

std::size_t LayoutSolver::conflictReportCount()
{
    return conflictLog().count;
}

} // namespace platform
