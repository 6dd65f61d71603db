/*
 * Shows a panel of stacked rows under a target view and keeps itself alive through a file-wide
 * store keyed by that view. Rows are added first; showing then clears what an earlier showing
 * left, nests stack, panel and cover in the key window, ties them with constraints, fades the
 * panel in and stores the controller. Hiding fades out and detaches the views but leaves the store
 * entry. The parts are created on first use and reused, so each showing must start by removing old
 * constraints. A showing counter keeps a late fade-out from dismantling a newer panel.
 */
#include "SDK/customViews/QRBActionSheetController.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/categories/views/QRBActivateConstraint.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Window.h"
#include "work/detailPage/views/SimpleStackView/SimpleStackView.h"

#include <map>

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

// Views keep their controller here for as long as they live.
struct ActionSheetStoredEntry {
    // Tells whether the raw key still stands for the same view, since a new view can be allocated
    // at a dead one's address.
    std::weak_ptr<platform::View> view;
    std::shared_ptr<QRBActionSheetController> controller;
};
std::map<const platform::View*, ActionSheetStoredEntry>& actionSheetStore()
{
    static std::map<const platform::View*, ActionSheetStoredEntry> store;
    return store;
}
// A view's death does not remove its entry by itself. The controller in it is released at the next
// storeInto(), which calls this first.
void actionSheetPruneStore()
{
    auto& store = actionSheetStore();
    for (auto it = store.begin(); it != store.end();)
        it = it->second.view.expired() ? store.erase(it) : std::next(it);
}

// Ties the attributes as first = second + constant; the multiplier is fixed at 1.
void actionSheetActivate(const std::shared_ptr<platform::View>& first, LayoutAttribute firstAttribute,
    const std::shared_ptr<platform::View>& second, LayoutAttribute secondAttribute, double constant)
{
    qrb_activateConstraint(LayoutConstraint::create(first, firstAttribute, LayoutRelation::Equal, second,
        secondAttribute, 1, constant));
}

} // namespace

std::shared_ptr<QRBActionSheetController> QRBActionSheetController::create()
{
    return std::shared_ptr<QRBActionSheetController>(new QRBActionSheetController());
}

std::shared_ptr<SimpleStackView> QRBActionSheetController::stackView()
{
    if (!stackView_) {
        stackView_ = std::make_shared<SimpleStackView>();
        stackView_->setMarginLeft(0);
        stackView_->setMarginRight(0);
        stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return stackView_;
}

std::shared_ptr<platform::View> QRBActionSheetController::windowCoverer()
{
    if (!windowCoverer_) {
        auto& screen = platform::Screen::main();
        windowCoverer_ = std::make_shared<platform::View>(platform::Rect { 0, 0, screen.width(), screen.height() });
        windowCoverer_->setBackgroundColor(platform::Color::clear());
        // The controller owns the cover, which holds the recognizer and its handler; a strong
        // capture here would close that circle and keep them all alive.
        std::weak_ptr<QRBActionSheetController> weak = weak_from_this();
        windowCoverer_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
            [weak](platform::GestureRecognizer& tap) {
                auto self = weak.lock();
                if (!self)
                    return;
                // Taps on the panel belong to its rows, even between them.
                auto panel = self->shadowedContainerView();
                // The getter creates a panel if there is none, so the superview test makes sure
                // that only a panel actually on screen can swallow the tap.
                if (panel->superviewPtr() && panel->pointInside(tap.locationInView(panel.get())))
                    return;
                self->windowCovererTapped();
            }));
    }
    return windowCoverer_;
}

std::shared_ptr<platform::LayoutConstraint> QRBActionSheetController::widthConst()
{
    // The 0 is a placeholder: setWidth() puts in the real constant before it activates the
    // constraint.
    if (!widthConst_)
        widthConst_ = LayoutConstraint::create(stackView(), LayoutAttribute::Width, LayoutRelation::Equal, 0);
    return widthConst_;
}

std::shared_ptr<platform::ImageView> QRBActionSheetController::shadowedContainerView()
{
    if (!shadowedContainerView_) {
        // The picture stretches between its 5-point corners; the rounded
        // white card with a soft shadow under it is what shows when the
        // bundle lacks it.
        auto picture = bundleImage("menu_bg");
        if (picture)
            picture = picture->resizableImage({ kPanelInset, kPanelInset, kPanelInset, kPanelInset });
        shadowedContainerView_ = std::make_shared<platform::ImageView>(picture);
        shadowedContainerView_->setBackgroundColor(platform::Color::whiteColor());
        shadowedContainerView_->setCornerRadius(kPanelInset);
        shadowedContainerView_->setShadowOpacity(0.25);
        shadowedContainerView_->setShadowRadius(4);
        shadowedContainerView_->setShadowOffset({ 0, 2 });
        shadowedContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        shadowedContainerView_->setUserInteractionEnabled(true);
    }
    return shadowedContainerView_;
}

void QRBActionSheetController::setWidth(double points)
{
    widthConst()->setConstant(points);
    qrb_activateConstraint(widthConst());
}

void QRBActionSheetController::addCustomView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    auto stack = stackView();
    // Three added views give view, line, view, line, view: the line goes in only when something is
    // already stacked, so none leads or trails.
    if (!stack->arrangedViews().empty())
        stack->addArrangedStuff(StackStuff::triple(0, "-", 0));
    stack->addArrangedStuff(view);
}

void QRBActionSheetController::showForEvent(const std::vector<platform::Touch>& touches)
{
    // The first touch whose view is still alive decides the target; if there is none, nothing is
    // shown.
    for (auto& touch : touches)
        if (auto view = touch.view.lock()) {
            showForView(view);
            return;
        }
}

void QRBActionSheetController::showForView(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    // Raised first, so a fade-out still pending from hide() no longer matches. If that hide()
    // captured 1 and this makes it 2, its completion leaves the new panel alone.
    ++showing_;
    setTargetView(view);
    // Runs before the install steps because the same panel and cover are reused, and constraints
    // for the former target would compete with the new ones.
    cleanupConstraintsAndStuff();
    installViews();
    installConstraints();
    auto panel = shadowedContainerView();
    panel->setAlpha(0);
    platform::View::animate(kFadeSeconds, [panel] { panel->setAlpha(1); });
    // From here the target's store entry owns the controller, so the caller may drop its own
    // reference.
    storeInto(view);
}

void QRBActionSheetController::hide()
{
    auto panel = shadowedContainerView();
    std::weak_ptr<QRBActionSheetController> weak = weak_from_this();
    // Captured by value, to be compared with the counter as it stands when the fade ends.
    const unsigned showing = showing_;
    platform::View::animate(kFadeSeconds, [panel] { panel->setAlpha(0); }, [weak, showing](bool) {
        if (auto self = weak.lock(); self && self->showing_ == showing)
            self->cleanupConstraintsAndStuff();
    });
}

void QRBActionSheetController::storeInto(const std::shared_ptr<platform::View>& view)
{
    if (!view)
        return;
    actionSheetPruneStore();
    // Assigning through the key replaces an earlier controller for this view, giving up the
    // store's reference to it.
    actionSheetStore()[view.get()] = { view, shared_from_this() };
}

std::shared_ptr<QRBActionSheetController> QRBActionSheetController::storedIn(const platform::View& view)
{
    auto& store = actionSheetStore();
    auto it = store.find(&view);
    // An expired entry counts as missing, even if the address matches, because it belonged to an
    // earlier view.
    if (it == store.end() || it->second.view.expired())
        return nullptr;
    return it->second.controller;
}

void QRBActionSheetController::installViews()
{
    auto window = platform::Window::keyWindow();
    if (!window)
        return;
    // Cover, panel and stack are nested before installConstraints() runs, so the views it ties
    // together share an ancestor.
    window->addSubview(windowCoverer());
    windowCoverer()->addSubview(shadowedContainerView());
    shadowedContainerView()->addSubview(stackView());
}

void QRBActionSheetController::installConstraints()
{
    auto stack = stackView();
    auto panel = shadowedContainerView();
    auto cover = windowCoverer();
    // The stack is pinned 5 points inside the panel on all four sides, so the rows size the panel:
    // a stack 200 wide gives a panel 210 wide. The last two constraints name the panel first,
    // which keeps their constants positive.
    actionSheetActivate(stack, LayoutAttribute::Leading, panel, LayoutAttribute::Leading, kPanelInset);
    actionSheetActivate(stack, LayoutAttribute::Top, panel, LayoutAttribute::Top, kPanelInset);
    actionSheetActivate(panel, LayoutAttribute::Trailing, stack, LayoutAttribute::Trailing, kPanelInset);
    actionSheetActivate(panel, LayoutAttribute::Bottom, stack, LayoutAttribute::Bottom, kPanelInset);

    // Stays a default rectangle if the target view is already gone.
    platform::Rect target;
    if (auto targetView = targetView_.lock()) {
        // A frame is expressed in the superview's coordinates, so the superview converts it; a
        // view without one converts its own bounds instead.
        auto superview = targetView->superview();
        target = superview ? superview->convertRect(targetView->frame(), cover.get())
                           : targetView->convertRect(targetView->bounds(), cover.get());
    }
    actionSheetActivate(panel, LayoutAttribute::Leading, cover, LayoutAttribute::Leading, target.origin.x);
    // A target at y = 100 with height 40 ends at 140, which puts the panel's top at 145, with the
    // left edges aligned.
    actionSheetActivate(panel, LayoutAttribute::Top, cover, LayoutAttribute::Top, target.maxY() + kPanelInset);
    cover->setNeedsLayout();
    // Laying out now gives the panel its place before showForView() starts the fade.
    cover->layoutIfNeeded();
}

// Tests the fields directly instead of calling the getters, which would create parts just to
// remove them. The objects themselves are kept, so the rows survive for another showing.
void QRBActionSheetController::cleanupConstraintsAndStuff()
{
    // The constraints go with the views that hold them; the width stays on
    // the stack for the next showing.
    if (shadowedContainerView_) {
        shadowedContainerView_->removeConstraints(shadowedContainerView_->constraints());
        shadowedContainerView_->removeFromSuperview();
    }
    if (stackView_)
        stackView_->removeFromSuperview();
    if (windowCoverer_) {
        windowCoverer_->removeConstraints(windowCoverer_->constraints());
        windowCoverer_->removeFromSuperview();
    }
}
