/*
 * Covers the key window with a shared dark mask that holds one centred content view. Setting
 * content first empties the mask, then builds the view tree, then the constraints, and then lays
 * out at once. Two constraint lists are remembered so that each new layout can remove the former
 * one. A logout notification leads to the same dismissal that callers use.
 */
#include "SDK/customViews/QZScreenMaskView/QZScreenMaskView.h"

#include "SDK/NetClient/QZUser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Window.h"

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

std::shared_ptr<QZScreenMaskView> QZScreenMaskView::sharedInstance()
{
    // Made on first use and kept for the process; main thread only.
    static const std::shared_ptr<QZScreenMaskView> mask = std::make_shared<QZScreenMaskView>();
    return mask;
}

QZScreenMaskView::QZScreenMaskView()
{
    commonInit();
}

// The observer's block holds a bare this, so it has to be unregistered before the mask goes.
QZScreenMaskView::~QZScreenMaskView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QZScreenMaskView::commonInit()
{
    platform::NotificationCenter::defaultCenter().addObserver(this, kUserDidLogoutNotification,
        [this](const platform::Notification&) { dismiss(); });
    setUserInteractionEnabled(true);
}

std::shared_ptr<platform::Window> QZScreenMaskView::containerView()
{
    return platform::Window::keyWindow();
}

void QZScreenMaskView::setContentView(const std::shared_ptr<platform::View>& view)
{
    // The old content goes first, so passing null, or having no key window, leaves the mask empty
    // and off screen.
    if (contentView_)
        dismiss();
    auto window = containerView();
    if (!view || !window)
        return;
    setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView_ = view;
    addSubview(view);
    window->addSubview(sharedFromThis());
    window->bringSubviewToFront(this);
    // Has to follow both addSubview calls: constraints between two views need them in one view
    // tree.
    applyNewConstraints();
    window->layoutIfNeeded();
    layoutIfNeeded();
    setBackgroundColor(platform::Color { 0, 0, 0, 0.5 });
}

void QZScreenMaskView::dismiss()
{
    if (contentView_) {
        contentView_->removeFromSuperview();
        contentView_ = nullptr;
    }
    // Runs even without content, so a repeated dismissal does no harm. The constraint lists stay
    // filled until applyNewConstraints replaces them.
    removeFromSuperview();
}

void QZScreenMaskView::keepOnTop()
{
    if (auto parent = superviewPtr())
        parent->bringSubviewToFront(this);
}

void QZScreenMaskView::applyNewConstraints()
{
    if (auto window = containerView()) {
        // Old constraints are removed before the list is overwritten, since the list is what
        // identifies them; otherwise sets would pile up with each new content.
        window->removeConstraints(constraints2SuperView_);
        constraints2SuperView_ = buildConstraints2SuperView();
        window->addConstraints(constraints2SuperView_);
    }
    removeConstraints(constraints2ContentView_);
    constraints2ContentView_ = buildConstraints2ContentView();
    addConstraints(constraints2ContentView_);
}

QZScreenMaskView::Constraints QZScreenMaskView::buildConstraints2SuperView()
{
    auto window = containerView();
    if (!window)
        return {};
    auto self = sharedFromThis();
    Constraints edges;
    // All four edges are tied to the window with factor 1 and offset 0, so the mask follows a
    // change of the window's size.
    for (auto attribute : { LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Bottom })
        edges.push_back(LayoutConstraint::create(self, attribute, LayoutRelation::Equal, window, attribute, 1, 0));
    return edges;
}

QZScreenMaskView::Constraints QZScreenMaskView::buildConstraints2ContentView()
{
    if (!contentView_)
        return {};
    auto self = sharedFromThis();
    // Only the centre is fixed here; the size must come from the content's own constraints or
    // intrinsic size.
    return {
        LayoutConstraint::create(contentView_, LayoutAttribute::CenterX, LayoutRelation::Equal, self, LayoutAttribute::CenterX, 1, 0),
        LayoutConstraint::create(contentView_, LayoutAttribute::CenterY, LayoutRelation::Equal, self, LayoutAttribute::CenterY, 1, 0),
    };
}
