/*
 * Stacks views along one axis with spacings between them, using layout constraints it creates
 * itself. Input is normalised into content_, a list in which numbers (spacings) alternate with
 * triples of left margin, view and right margin, beginning and ending with a number.
 * setArrangedStuffs and addArrangedStuff change that list, applyContent then adds the views, and
 * updateConstraints rebuilds the constraints from it. Layout passes and size changes both end in
 * checkFrameChange, which reports a new frame to the callback.
 */
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include "SDK/categories/views/QRBActivateConstraint.h"
#include "SDK/categories/views/QZAutoLayout.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackViewUtility.h"

#include <stdexcept>

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

namespace {
constexpr double kStackSeparatorHeight = 0.5;
}

SimpleStackView::SimpleStackView(platform::Rect frame)
    : View(frame)
    , axis_(platform::LayoutConstraintAxis::Vertical)
{
}

SimpleStackView::~SimpleStackView() = default;

// Does not return: format and setArrangedStuffs carry on without a return after calling it, so
// they depend on the throw to stop bad input.
void SimpleStackView::fail(const std::string& text) const
{
    platform::Log::error("stack", "{}", text);
    throw std::logic_error(text);
}

std::string SimpleStackView::selfDescription() const
{
    return "<" + className() + " " + platform::describeRect(frame()) + ">";
}

// Turns one non-number item into a triple. A bare view takes the stack's default margins; a list
// must already be number, view, number, where the text "-" in the middle stands for a separator
// line. Anything else fails.
StackStuff SimpleStackView::format(const StackStuff& stuff)
{
    if (stuff.isNumber())
        fail("cannot handle NSNumber as a stuff");
    if (stuff.isView() && stuff.view())
        return StackStuff::triple(marginLeft_, stuff.view(), marginRight_);
    if (!stuff.isList())
        fail("unsupported type");
    StackStuff::List items = stuff.items();
    if (items.size() == 3 && items[1].isText()) {
        if (items[1].text() != "-")
            fail("wrong strong for " + selfDescription() + ", " + items[1].text());
        auto line = std::make_shared<OASeparatorView>();
        line->setSeperatorColor(separatorColor_);
        qzAddHeightConstraint(line, kStackSeparatorHeight);
        items[1] = line;
    }
    // Lets the error messages name an element that a short list does not have, without reading
    // past its end.
    auto element = [&](std::size_t i) { return i < items.size() ? items[i].describe() : std::string("(null)"); };
    if (items.size() < 1 || !items[0].isNumber())
        fail(selfDescription() + ": 1st element in array must be number, received " + element(0));
    if (items.size() < 2 || !items[1].isView() || !items[1].view())
        fail(selfDescription() + ": 2nd element in array must be uiview, received " + element(1));
    if (items.size() != 3 || !items[2].isNumber())
        fail(selfDescription() + ": 3rd element in array must be number, received " + element(2));
    return StackStuff::list(std::move(items));
}

void SimpleStackView::setArrangedStuffs(const std::vector<StackStuff>& stuffs)
{
    takeOutArrangedViews();
    std::vector<StackStuff> list;
    list.reserve(stuffs.size());
    for (auto& stuff : stuffs)
        list.push_back(stuff.isNumber() ? stuff : format(stuff));
    // Everything before index i already alternates. Two triples in a row get a zero spacing
    // between them; two numbers merge into their sum, and i stays put because the next item has
    // moved into its place. For example 8, A, B, 4, 6 becomes 8, A, 0, B, 10.
    std::size_t i = 1;
    while (i < list.size()) {
        const StackStuff& before = list[i - 1];
        const StackStuff& here = list[i];
        if ((before.isNumber() && here.isTriple()) || (before.isTriple() && here.isNumber())) {
            ++i;
        } else if (before.isTriple() && here.isTriple()) {
            list.insert(list.begin() + std::ptrdiff_t(i), StackStuff(0.0));
            ++i;
        } else if (before.isNumber() && here.isNumber()) {
            list[i - 1] = qzssAdd(before.number(), here.number());
            list.erase(list.begin() + std::ptrdiff_t(i));
        } else {
            std::string given;
            for (auto& stuff : stuffs)
                given += (given.empty() ? "" : ", ") + stuff.describe();
            fail(selfDescription() + ": unsupported arrangedStuff (" + given + ")");
        }
    }
    content_ = std::move(list);
    applyContent();
}

// Relies on content_ being non-empty and ending with a number. From 8, A, 10, adding 5 widens the
// last spacing to give 8, A, 15; adding view B then gives 8, A, 15, B, 0, which again ends with a
// number.
void SimpleStackView::addArrangedStuff(const StackStuff& stuff)
{
    if (stuff.isNumber()) {
        content_.back() = qzssAdd(content_.back().number(), stuff.number());
    } else {
        content_.push_back(format(stuff));
        content_.push_back(StackStuff(0.0));
    }
    applyContent();
}

// Descends into the triples, so views come back in stacking order, with the separator lines made
// for "-" among them.
std::vector<std::shared_ptr<platform::View>> SimpleStackView::arrangedViews() const
{
    std::vector<std::shared_ptr<platform::View>> views;
    std::function<void(const StackStuff&)> walk = [&](const StackStuff& stuff) {
        if (stuff.isView() && stuff.view())
            views.push_back(stuff.view());
        for (auto& item : stuff.items())
            walk(item);
    };
    for (auto& stuff : content_)
        walk(stuff);
    return views;
}

void SimpleStackView::takeOutArrangedViews()
{
    for (auto& stuff : content_)
        if (stuff.isTriple())
            qzssMid(stuff)->removeFromSuperview();
    removeConstraints(constraintsAdded_);
}

void SimpleStackView::removeAllArrangedSubviewsAndConstraints()
{
    takeOutArrangedViews();
    updateConstraints();
}

void SimpleStackView::applyContent()
{
    qzAddZeroPaddingsIfNeeded(content_);
    for (auto& stuff : content_) {
        if (!stuff.isTriple())
            continue;
        auto view = qzssMid(stuff);
        // Views already in the stack are left alone, so adding one item does not insert the
        // earlier ones again. Mask translation is turned off because its implied constraints would
        // clash with those made below.
        if (view->superviewPtr() != this) {
            addSubview(view);
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        }
    }
    updateConstraints();
}

void SimpleStackView::updateConstraints()
{
    // Only constraints recorded here are dropped; others, such as a separator's height, survive
    // each rebuild.
    removeConstraints(constraintsAdded_);
    constraintsAdded_.clear();
    // The constraints take shared pointers, so a shared_ptr must already own the stack; this
    // cannot run from the constructor.
    auto self = sharedFromThis();
    const bool vertical = axis_ == platform::LayoutConstraintAxis::Vertical;
    const LayoutAttribute head = vertical ? LayoutAttribute::Top : LayoutAttribute::Leading;
    const LayoutAttribute tail = vertical ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    const LayoutAttribute acrossHead = vertical ? LayoutAttribute::Leading : LayoutAttribute::Top;
    const LayoutAttribute acrossTail = vertical ? LayoutAttribute::Trailing : LayoutAttribute::Bottom;
    auto relate = [&](const std::shared_ptr<platform::View>& a, LayoutAttribute aa, const std::shared_ptr<platform::View>& b,
                      LayoutAttribute ba, double constant) {
        constraintsAdded_.push_back(LayoutConstraint::create(a, aa, LayoutRelation::Equal, b, ba, 1, constant));
    };

    std::vector<const StackStuff*> triples;
    std::vector<double> spacings;
    for (auto& stuff : content_) {
        if (stuff.isTriple())
            triples.push_back(&stuff);
        else
            spacings.push_back(stuff.number());
    }
    // Without views there is nothing to pin the edges to, so the single spacing becomes the
    // stack's own height.
    if (content_.size() == 1 || triples.empty()) {
        constraintsAdded_.push_back(LayoutConstraint::create(self, LayoutAttribute::Height, LayoutRelation::Equal,
            content_.front().number()));
    } else {
        // N triples need N + 1 spacings: the first before the first view, spacings[i + 1] after
        // view i, the last after the last view. A vertical 8, A, 0, B, 10 gives A.top = top + 8,
        // B.top = A.bottom + 0 and bottom = B.bottom + 10. For trailing edges the stack comes
        // first in the relation, which keeps the constants positive.
        relate(qzssMid(*triples.front()), head, self, head, spacings.front());
        relate(self, tail, qzssMid(*triples.back()), tail, spacings.back());
        for (std::size_t i = 0; i + 1 < triples.size(); ++i)
            relate(qzssMid(*triples[i + 1]), head, qzssMid(*triples[i]), tail, spacings[i + 1]);
        for (auto* triple : triples) {
            auto view = qzssMid(*triple);
            relate(view, acrossHead, self, acrossHead, qzssLeft(*triple));
            relate(self, acrossTail, view, acrossTail, qzssRight(*triple));
        }
    }
    for (auto& constraint : constraintsAdded_)
        qrb_activateConstraint(constraint);
    // The stack's size follows its content, and the sizes of the views
    // around it may follow the stack's.
    for (View* v = this; v; v = v->superviewPtr())
        v->setNeedsLayout();
}

void SimpleStackView::layoutSubviews()
{
    View::layoutSubviews();
    checkFrameChange();
}

void SimpleStackView::boundsSizeChanged(platform::Size)
{
    checkFrameChange();
}

void SimpleStackView::checkFrameChange()
{
    if (frame() == oldFrame_)
        return;
    if (frameChanged_) {
        // The callback runs from a copy, so it may replace frameChanged_ without destroying the
        // function being executed.
        auto block = frameChanged_;
        block();
    }
    // Recorded even when no callback is set, so one installed later is not told of a frame already
    // seen.
    oldFrame_ = frame();
}
