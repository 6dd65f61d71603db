#include "platform/ui/LayoutSolver.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <cmath>
#include <map>
#include <optional>

namespace platform {

namespace {

using Attr = LayoutAttribute;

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

bool horizontal(Attr a)
{
    return a == Attr::Left || a == Attr::Right || a == Attr::Width || a == Attr::CenterX;
}

double read(const Rect& r, Attr a)
{
    switch (a) {
    case Attr::Left: return r.x();
    case Attr::Right: return r.maxX();
    case Attr::Top: return r.y();
    case Attr::Bottom: return r.maxY();
    case Attr::Width: return r.width();
    case Attr::Height: return r.height();
    case Attr::CenterX: return r.midX();
    case Attr::CenterY: return r.midY();
    default: return 0;
    }
}

struct Known {
    double value = 0;
    float priority = -1;
};

// One solving session over the direct subviews of a container.
struct Session {
    const View& container;
    std::optional<double> width, height;  // the container's size; unset = unknown
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    std::map<const View*, Rect> frames;   // working frames of the solved subviews
    std::vector<std::shared_ptr<LayoutConstraint>> all;  // before unknown edges were dropped

    bool isTarget(const View* v) const { return v && frames.count(v); }

    std::optional<double> value(const View* v, Attr a) const
    {
        a = normalise(a);
        if (v == &container) {
            std::optional<double> w = width, h = height;
            switch (a) {
            case Attr::Left:
            case Attr::Top: return 0.0;
            case Attr::Width: return w;
            case Attr::Height: return h;
            case Attr::Right: return w;
            case Attr::Bottom: return h;
            case Attr::CenterX: return w ? std::optional<double>(*w / 2) : std::nullopt;
            case Attr::CenterY: return h ? std::optional<double>(*h / 2) : std::nullopt;
            default: return std::nullopt;
            }
        }
        auto it = frames.find(v);
        if (it != frames.end())
            return read(it->second, a);
        if (!v)
            return std::nullopt;
        return read(v->convertRect(v->bounds(), &container), a);
    }

    void collect()
    {
        auto take = [&](const View& holder) {
            for (auto& c : holder.constraints())
                constraints.push_back(c);
        };
        take(container);
        for (auto& sub : container.subviews())
            if (!sub->translatesAutoresizingMaskIntoConstraints()) {
                frames[sub.get()] = sub->frame();
                take(*sub);
            }
    }

    void solve()
    {
        for (int pass = 0; pass < 4; ++pass) {
            bool changed = false;
            for (auto& [view, frame] : frames) {
                Rect next = solveOne(view, frame);
                if (!(next == frame)) {
                    frame = next;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
    }

    Rect solveOne(const View* t, const Rect& current) const
    {
        std::map<Attr, Known> known, inverse;
        std::map<Attr, double> atLeast, atMost;
        for (auto& c : constraints) {
            auto first = c->firstItem();
            auto second = c->secondItem();
            if (!first || (c->hasSecondItem() && !second))
                continue;
            Attr attr;
            std::optional<double> v;
            LayoutRelation rel = c->relation();
            bool direct = true;
            if (first.get() == t && second.get() != t) {
                attr = normalise(c->firstAttribute());
                if (!c->hasSecondItem()) {
                    v = c->constant();
                } else if (auto o = value(second.get(), c->secondAttribute())) {
                    v = *o * c->multiplier() + c->constant();
                }
            } else if (second && second.get() == t && first.get() != t && c->multiplier() != 0 && !isTarget(first.get())) {
                // Only a fixed first item (the container, a view placed
                // elsewhere) can place the second one.
                attr = normalise(c->secondAttribute());
                if (auto o = value(first.get(), c->firstAttribute()))
                    v = (*o - c->constant()) / c->multiplier();
                if (rel != LayoutRelation::Equal)
                    rel = LayoutRelation(-int(rel));
                direct = false;
            } else {
                continue;
            }
            if (!v || !std::isfinite(*v))
                continue;
            if (rel == LayoutRelation::Equal) {
                // A view's own constraints win over those that name it second.
                auto& k = direct ? known[attr] : inverse[attr];
                if (c->priority() >= k.priority)
                    k = { *v, c->priority() };
            } else if (rel == LayoutRelation::GreaterThanOrEqual) {
                atLeast[attr] = std::max(atLeast.count(attr) ? atLeast[attr] : *v, *v);
            } else {
                atMost[attr] = std::min(atMost.count(attr) ? atMost[attr] : *v, *v);
            }
        }
        for (auto& [attr, k] : inverse)
            known.emplace(attr, k);
        auto has = [&](Attr a) { return known.count(a) > 0; };
        auto get = [&](Attr a) { return known.at(a).value; };
        auto clampSize = [&](Attr a, double s) {
            if (atLeast.count(a))
                s = std::max(s, atLeast[a]);
            if (atMost.count(a))
                s = std::min(s, atMost[a]);
            return std::max(0.0, s);
        };

        // Width first: a multi-line text's height depends on it.
        std::optional<double> w;
        if (has(Attr::Width)) w = get(Attr::Width);
        else if (has(Attr::Left) && has(Attr::Right)) w = get(Attr::Right) - get(Attr::Left);
        else if (has(Attr::Left) && has(Attr::CenterX)) w = 2 * (get(Attr::CenterX) - get(Attr::Left));
        else if (has(Attr::Right) && has(Attr::CenterX)) w = 2 * (get(Attr::Right) - get(Attr::CenterX));
        Size intrinsic = t->intrinsicContentSize();
        bool containerLike = intrinsic.width == kNoIntrinsicMetric && intrinsic.height == kNoIntrinsicMetric
            && !t->subviews().empty();
        if (!w) {
            if (intrinsic.width != kNoIntrinsicMetric) w = intrinsic.width;
            else if (containerLike) w = LayoutSolver::fittingSize(*t, { 0, 0 }).width;
            else w = current.width();
        }
        w = clampSize(Attr::Width, *w);

        std::optional<double> h;
        if (has(Attr::Height)) h = get(Attr::Height);
        else if (has(Attr::Top) && has(Attr::Bottom)) h = get(Attr::Bottom) - get(Attr::Top);
        else if (has(Attr::Top) && has(Attr::CenterY)) h = 2 * (get(Attr::CenterY) - get(Attr::Top));
        else if (has(Attr::Bottom) && has(Attr::CenterY)) h = 2 * (get(Attr::Bottom) - get(Attr::CenterY));
        if (!h) {
            if (intrinsic.height != kNoIntrinsicMetric) h = t->sizeThatFits({ *w, 1e7 }).height;
            else if (containerLike) h = LayoutSolver::fittingSize(*t, { *w, 0 }).height;
            else h = current.height();
        }
        h = clampSize(Attr::Height, *h);

        double x = current.x(), y = current.y();
        if (has(Attr::Left)) x = get(Attr::Left);
        else if (has(Attr::Right)) x = get(Attr::Right) - *w;
        else if (has(Attr::CenterX)) x = get(Attr::CenterX) - *w / 2;
        if (has(Attr::Top)) y = get(Attr::Top);
        else if (has(Attr::Bottom)) y = get(Attr::Bottom) - *h;
        else if (has(Attr::CenterY)) y = get(Attr::CenterY) - *h / 2;
        return Rect(x, y, *w, *h);
    }

    // The container's extent along one axis as its constraints to the solved
    // subviews demand (trailing/bottom edges).
    std::optional<double> extent(bool horizontalAxis) const
    {
        std::optional<double> best;
        Attr far = horizontalAxis ? Attr::Right : Attr::Bottom;
        for (auto& c : all) {
            auto first = c->firstItem();
            auto second = c->secondItem();
            if (!first || !second)
                continue;
            const View* other = nullptr;
            Attr otherAttr;
            double v = 0;
            if (first.get() == &container && normalise(c->firstAttribute()) == far && isTarget(second.get())) {
                other = second.get();
                otherAttr = c->secondAttribute();
                v = read(frames.at(other), normalise(otherAttr)) * c->multiplier() + c->constant();
            } else if (second.get() == &container && normalise(c->secondAttribute()) == far && isTarget(first.get())
                && c->multiplier() != 0) {
                other = first.get();
                otherAttr = c->firstAttribute();
                v = (read(frames.at(other), normalise(otherAttr)) - c->constant()) / c->multiplier();
            } else {
                continue;
            }
            best = best ? std::max(*best, v) : v;
        }
        return best;
    }

    void dropUnknownContainerEdges()
    {
        // While a size of the container is unknown, constraints to its far
        // edges, size or centre on that axis cannot place anything.
        all = constraints;
        auto unknown = [&](Attr a) {
            a = normalise(a);
            bool h = horizontal(a);
            if (a == Attr::Left || a == Attr::Top)
                return false;
            return h ? !width.has_value() : !height.has_value();
        };
        std::erase_if(constraints, [&](auto& c) {
            auto first = c->firstItem();
            auto second = c->secondItem();
            return (first.get() == &container && unknown(c->firstAttribute()))
                || (second && second.get() == &container && unknown(c->secondAttribute()));
        });
    }
};

std::optional<double> ownConstant(const View& view, Attr attr)
{
    std::optional<double> v;
    float best = -1;
    for (auto& c : view.constraints())
        if (c->firstItem().get() == &view && !c->hasSecondItem() && normalise(c->firstAttribute()) == attr
            && c->relation() == LayoutRelation::Equal && c->priority() > best) {
            v = c->constant();
            best = c->priority();
        }
    return v;
}

} // namespace

void LayoutSolver::layout(View& view)
{
    Session s { view, view.bounds().width(), view.bounds().height(), {}, {}, {} };
    s.collect();
    if (s.frames.empty())
        return;
    s.solve();
    for (auto& sub : view.subviews()) {
        auto it = s.frames.find(sub.get());
        if (it != s.frames.end() && !(sub->frame() == it->second))
            sub->setFrame(it->second);
    }
}

Size LayoutSolver::fittingSize(const View& view, Size target)
{
    std::optional<double> w = ownConstant(view, Attr::Width);
    std::optional<double> h = ownConstant(view, Attr::Height);
    if (!w && target.width > 0)
        w = target.width;
    Session s { view, w, h, {}, {}, {} };
    s.collect();
    if (s.frames.empty()) {
        Size intrinsic = view.intrinsicContentSize();
        return { w ? *w : std::max(0.0, intrinsic.width), h ? *h : std::max(0.0, intrinsic.height) };
    }
    s.dropUnknownContainerEdges();
    s.solve();
    double width = w ? *w : s.extent(true).value_or(0);
    double height = h ? *h : s.extent(false).value_or(0);
    return { std::max(0.0, width), std::max(0.0, height) };
}

} // namespace platform
