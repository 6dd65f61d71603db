/*
 * Adds a bar with two buttons to the navigation controller's view and keeps it at the bottom edge.
 * The bar exists only once the view has loaded: before that, a request to hide it is remembered
 * and applied later, while a done title has no effect. Layout passes and pushes place the bar
 * again and lift it to the front. Taps go to two replaceable callbacks, so the current screen can
 * install its own.
 */
#include "media/picker/PVToolbarNavigationController.h"

#include "platform/ui/Button.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/View.h"

using namespace platform;

std::shared_ptr<PVToolbarNavigationController> PVToolbarNavigationController::create()
{
    return std::make_shared<PVToolbarNavigationController>();
}

void PVToolbarNavigationController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    toolbar_ = std::make_shared<View>(Rect {});
    toolbar_->setBackgroundColor(Color::rgb(248, 248, 248));
    toolbar_->setAccessibilityIdentifier("PVToolbar");
    // The line has no width yet; layoutToolbar finds it again by its tag and stretches it across
    // the bar.
    auto line = std::make_shared<View>(Rect { 0, 0, 0, 0.5 });
    line->setBackgroundColor(Color::rgb(200, 199, 204));
    line->setTag(1);
    toolbar_->addSubview(line);
    auto makeButton = [](const std::string& title) {
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(title);
        b->setTitleColor(Color::black(), ControlState::Normal);
        b->setTitleColor(Color::black(), ControlState::Disabled);
        return b;
    };
    previewButton_ = makeButton(kPreviewTitle);
    // The callback is read at the moment of the tap, so actions set or replaced later take effect,
    // and a tap without one does nothing.
    previewButton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { if (preview_) preview_(); });
    doneButton_ = makeButton("");
    doneButton_->setAccessibilityIdentifier("PVDoneButton");
    doneButton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { if (done_) done_(); });
    toolbar_->addSubview(previewButton_);
    toolbar_->addSubview(doneButton_);
    // Applies what setToolbarHidden recorded before the bar existed.
    toolbar_->setHidden(toolbarHidden_);
    view()->addSubview(toolbar_);
    layoutToolbar();
}

void PVToolbarNavigationController::viewDidLayoutSubviews()
{
    NavigationController::viewDidLayoutSubviews();
    layoutToolbar();
}

void PVToolbarNavigationController::layoutToolbar()
{
    // A layout pass or a push that comes before the bar is built has nothing to place.
    if (!toolbar_)
        return;
    const Rect b = view()->bounds();
    // In a view of 375 by 667 the bar starts at y 623, and the done button spans x 247 to 367,
    // which leaves the same margin of 8 as at the left.
    toolbar_->setFrame({ 0, b.size.height - kToolbarHeight, b.size.width, kToolbarHeight });
    if (auto line = toolbar_->viewWithTag(1))
        line->setFrame({ 0, 0, b.size.width, 0.5 });
    previewButton_->setFrame({ 8, 0, 64, kToolbarHeight });
    doneButton_->setFrame({ b.size.width - 128, 0, 120, kToolbarHeight });
    // Views added to the stack's view after the bar would otherwise lie over it.
    view()->bringSubviewToFront(toolbar_.get());
}

void PVToolbarNavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    NavigationController::pushViewController(controller, animated);
    layoutToolbar();
}

void PVToolbarNavigationController::setToolbarHidden(bool hidden, bool animated)
{
    // Recorded before anything else, because the delayed block below compares against it.
    toolbarHidden_ = hidden;
    if (!toolbar_)
        return;
    if (!animated) {
        toolbar_->setHidden(hidden);
        return;
    }
    // The end state applies at once; the bar is gone once the slide is over.
    auto bar = toolbar_;
    if (!hidden)
        bar->setHidden(false);
    std::weak_ptr<PVToolbarNavigationController> weakSelf =
        std::static_pointer_cast<PVToolbarNavigationController>(sharedFromThis());
    UIAnimation::finishAfter(0.25, [weakSelf, bar, hidden](bool) {
        auto self = weakSelf.lock();
        // A newer call may have reversed the request during the 0.25 seconds. If a hide is
        // followed by a show after 0.1 seconds, the block of the hide finds false in the flag and
        // leaves the bar visible.
        if (self && self->toolbarHidden_ == hidden)
            bar->setHidden(hidden);
    });
}

void PVToolbarNavigationController::setToolbarActions(std::function<void()> preview, std::function<void()> done)
{
    preview_ = std::move(preview);
    done_ = std::move(done);
}

void PVToolbarNavigationController::setDoneTitle(const std::string& title)
{
    if (!doneButton_)
        return;
    doneButton_->setTitle(title);
    doneButton_->setTitleColor(Color::black(), ControlState::Normal);
    doneButton_->setTitleColor(Color::black(), ControlState::Disabled);
    doneButton_->setEnabled(true);
}

std::string PVToolbarNavigationController::doneTitle() const
{
    return doneButton_ ? doneButton_->title() : std::string();
}
