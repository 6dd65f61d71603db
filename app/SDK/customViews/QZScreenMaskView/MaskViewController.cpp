/*
 * Presents a child screen's view inside a given view, above a dimming view, and takes it away
 * again. A table keyed by screen address records who presents whom; presenting fills it, the
 * lookup functions read it, and the end of the dismissal clears it. Presenters that implement the
 * hooks are told before and after each of the two moves. Presentations can be stacked, since a
 * child may have an entry of its own as presenter.
 */
#include "SDK/customViews/QZScreenMaskView/MaskViewController.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <map>

namespace {

// What the product keeps as retained values on each screen: the presenter
// and its child hold each other until the dismissal.
struct MaskLinks {
    // Set on the presenter's entry; it owns the child until the dismissal has finished.
    std::shared_ptr<platform::ViewController> child;
    // Set on the child's entry; it owns the presenter and is cleared as soon as a dismissal
    // starts.
    std::shared_ptr<platform::ViewController> base;
    // Set on the presenter's entry beside the child, and dropped with it.
    std::shared_ptr<platform::View> background;
};

std::map<const platform::ViewController*, MaskLinks>& maskLinksTable()
{
    static std::map<const platform::ViewController*, MaskLinks> table;
    return table;
}

// Finds without inserting, so asking about an unrelated screen leaves no empty entry. The pointer
// is good only until that entry is erased.
MaskLinks* maskLinksOf(const platform::ViewController& screen)
{
    auto& table = maskLinksTable();
    auto it = table.find(&screen);
    return it == table.end() ? nullptr : &it->second;
}

// Erases an entry only once all three links are gone. A screen in the middle of a stack that has
// lost its child still has its base, so its entry stays.
void forgetEmptyMaskLinks(const platform::ViewController& screen)
{
    auto& table = maskLinksTable();
    auto it = table.find(&screen);
    if (it != table.end() && !it->second.child && !it->second.base && !it->second.background)
        table.erase(it);
}

// Null for a screen that doesn't implement the hooks, so callers test the result before each call.
MaskViewControllerHooks* maskHooksOf(platform::ViewController& screen)
{
    return dynamic_cast<MaskViewControllerHooks*>(&screen);
}

} // namespace

std::shared_ptr<platform::ViewController> maskViewController(const platform::ViewController& screen)
{
    auto* links = maskLinksOf(screen);
    return links ? links->child : nullptr;
}

std::shared_ptr<platform::ViewController> maskBaseViewController(const platform::ViewController& screen)
{
    auto* links = maskLinksOf(screen);
    return links ? links->base : nullptr;
}

std::shared_ptr<platform::View> maskBackgroundView(const platform::ViewController& screen)
{
    auto* links = maskLinksOf(screen);
    return links ? links->background : nullptr;
}

void presentMaskViewController(platform::ViewController& presenter,
    const std::shared_ptr<platform::ViewController>& child, bool withMask, const std::shared_ptr<platform::View>& onView,
    bool isCenter, bool animated)
{
    if (!child || !onView)
        return;
    auto self = presenter.sharedFromThis();
    maskLinksTable()[&presenter].child = child;
    maskLinksTable()[child.get()].base = self;
    if (auto* hooks = maskHooksOf(presenter))
        hooks->maskViewControllerWillAppearAnimated(animated);

    // Fetched only after the hook has run: a reference taken earlier would dangle if the hook led
    // to the entry being erased.
    auto& links = maskLinksTable()[&presenter];
    // A background still linked from an unfinished presentation is used again; otherwise a new one
    // is built, reaching 2 points past the left, top and right edges.
    if (!links.background) {
        auto dim = std::make_shared<platform::View>(platform::Rect(-2, -2, onView->frame().size.width + 4,
            platform::Screen::main().height() + 4));
        dim->setBackgroundColor(platform::Color::black());
        dim->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleWidth
            | platform::Autoresizing::FlexibleRightMargin | platform::Autoresizing::FlexibleTopMargin
            | platform::Autoresizing::FlexibleHeight | platform::Autoresizing::FlexibleBottomMargin);
        dim->setAlpha(kMaskViewControllerDimAlpha);
        // Weak, so that the tap handler doesn't add another owner to the presenter.
        std::weak_ptr<platform::ViewController> weakPresenter = self;
        dim->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [weakPresenter](platform::GestureRecognizer& recognizer) {
                auto presenting = weakPresenter.lock();
                if (auto* hooks = presenting ? maskHooksOf(*presenting) : nullptr)
                    hooks->maskBackgroundViewTapped(recognizer);
            }));
        links.background = dim;
    }
    auto dim = links.background;
    // Removing and adding again puts the dimming view above the other subviews, and the child's
    // view is added after it to lie on top. Alpha starts at 0 for the fade and stays there when
    // withMask is false.
    dim->removeFromSuperview();
    dim->setAlpha(0);
    onView->addSubview(dim);

    auto childView = child->view();
    childView->removeFromSuperview();
    const platform::Rect area = onView->bounds();
    const double half = childView->frame().size.height / 2;
    // The start is just below the bottom edge. With an area 600 high and a child of 200, half is
    // 100: the centre starts at 700 and ends at 500 on the edge, or at 300 when centred.
    childView->setCenter({ area.center().x, area.maxY() + half });

    child->beginAppearanceTransition(true, animated);
    onView->addSubview(childView);
    child->endAppearanceTransition();

    // Everything is captured by value, as the animation may use it after this function has
    // returned.
    const auto changes = [dim, childView, withMask, isCenter, area, half] {
        if (withMask)
            dim->setAlpha(kMaskViewControllerDimAlpha);
        childView->setCenter({ area.center().x, isCenter ? area.center().y : area.maxY() - half });
    };
    std::weak_ptr<platform::ViewController> weakPresenter = self;
    if (animated) {
        platform::View::animate(kMaskViewControllerShowSeconds, changes, [weakPresenter](bool) {
            auto presenting = weakPresenter.lock();
            if (auto* hooks = presenting ? maskHooksOf(*presenting) : nullptr)
                hooks->maskViewControllerDidAppearAnimated(true);
        });
    } else {
        changes();
        if (auto* hooks = maskHooksOf(presenter))
            hooks->maskViewControllerDidAppearAnimated(false);
    }
}

void dismissMaskViewControllerAnimated(platform::ViewController& presenter, bool animated)
{
    auto child = maskViewController(presenter);
    if (!child)
        return;
    // The nested child goes without animation, so its links are already cleared when this child's
    // entry is examined below.
    if (maskViewController(*child))
        dismissMaskViewControllerAnimated(*child, false);

    auto self = presenter.sharedFromThis();
    if (auto* hooks = maskHooksOf(presenter))
        hooks->maskViewControllerWillDisappearAnimated(animated);
    // Only the child's link back is cut now. The presenter keeps its links until finish, so during
    // the slide maskViewController still returns the child.
    maskLinksTable()[child.get()].base = nullptr;
    forgetEmptyMaskLinks(*child);

    auto dim = maskBackgroundView(presenter);
    auto childView = child->view();
    // Shared by both ways out. The strong captures keep both screens and their views alive until
    // the slide ends, although the table may no longer do so.
    const auto finish = [self, child, dim, childView](bool flag) {
        if (dim)
            dim->removeFromSuperview();
        child->beginAppearanceTransition(false, flag);
        childView->removeFromSuperview();
        child->endAppearanceTransition();
        if (auto* hooks = maskHooksOf(*self))
            hooks->maskViewControllerDidDisappearAnimated(flag);
        // Looked up afresh after the hook, and tested, since the entry may have gone by then.
        if (auto* links = maskLinksOf(*self)) {
            links->child = nullptr;
            links->background = nullptr;
        }
        forgetEmptyMaskLinks(*self);
    };
    if (animated) {
        platform::View::animate(kMaskViewControllerHideSeconds, [dim, childView] {
            if (dim)
                dim->setAlpha(0);
            const double half = childView->frame().size.height / 2;
            const auto* parent = childView->superviewPtr();
            // Measured from the parent's bottom, so it works from either resting place: a 200 high
            // child in a 600 high parent ends with its centre at 700, fully below the edge.
            // Without a parent the child's own bottom edge serves instead.
            const double bottom = parent ? parent->bounds().maxY() : childView->frame().maxY();
            childView->setCenter({ childView->center().x, bottom + half });
        }, [finish](bool) { finish(true); });
    } else {
        finish(false);
    }
}
