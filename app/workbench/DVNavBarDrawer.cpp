#include "workbench/DVNavBarDrawer.h"

#include "platform/foundation/Screen.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "work/menu/WorkMenuController.h"

DVNavBarDrawer::DVNavBarDrawer() = default;

std::shared_ptr<DVNavBarDrawer> DVNavBarDrawer::initWithView(const std::shared_ptr<platform::View>& host)
{
    auto drawer = std::make_shared<DVNavBarDrawer>();
    drawer->build(host);
    return drawer;
}

void DVNavBarDrawer::build(const std::shared_ptr<platform::View>& host)
{
    const double width = platform::Screen::main().width();
    std::weak_ptr<platform::View> weak = sharedFromThis();
    auto self = [weak] { return std::dynamic_pointer_cast<DVNavBarDrawer>(weak.lock()); };
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([self](platform::GestureRecognizer&) {
        if (auto drawer = self())
            drawer->closeNavBarDrawer();
    }));
    mask_ = std::make_shared<platform::Control>(host ? host->bounds() : platform::Rect());
    mask_->setBackgroundColor(platform::Color::rgb(0, 0, 0));
    mask_->setAlpha(0);
    mask_->setAccessibilityIdentifier("DVNavBarDrawer.mask");
    mask_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto drawer = self())
            drawer->maskTapped();
    });
    setFrame({ 0, -kHeight, width, kHeight });
    setBackgroundColor(platform::Color::rgb(239, 245, 249));
    // The menu's full-screen parts (its close button) stay inside the panel.
    setClipsToBounds(true);

    // The compose menu: its report entry runs the tap block first, which
    // closes the drawer (held weakly: the drawer holds the menu); every
    // other entry takes the menu away through its holder's close.
    workMenuController_ = std::make_shared<WorkMenuController>();
    workMenuController_->userTapBlock = [self] {
        if (auto drawer = self())
            drawer->dismiss();
    };
    workMenuController_->onClose = [self] {
        if (auto drawer = self(); drawer && drawer->isOpen())
            drawer->dismiss();
    };
    auto menuView = workMenuController_->view();
    auto menuFrame = menuView->frame();
    menuFrame.size.width = width;
    menuView->setFrame(menuFrame);
    // The panel's own colour shows behind the entries.
    menuView->setBackgroundColor(platform::Color::clear());
    addSubview(menuView);
    if (host) {
        host->addSubview(mask_);
        host->addSubview(sharedFromThis());
    }
}

void DVNavBarDrawer::layoutSubviews()
{
    platform::View::layoutSubviews();
    if (workMenuController_ && workMenuController_->isViewLoaded())
        workMenuController_->view()->setFrame(bounds());
}

void DVNavBarDrawer::openNavBarDrawer()
{
    isOpen_ = true;
    // The entries as the user's rights are now (the announcement entry only
    // for those who may publish one), laid out in the panel.
    workMenuController_->view()->setFrame(bounds());
    workMenuController_->updateButtons();
    if (auto host = superview())
        host->bringSubviewToFront(this);
    const double width = platform::Screen::main().width();
    auto mask = mask_;
    platform::View::animate(kAnimationSeconds, [this, mask, width] {
        mask->setAlpha(kMaskAlpha);
        setCenter({ width / 2, kHeight / 2 });
    });
}

void DVNavBarDrawer::closeNavBarDrawer()
{
    isOpen_ = false;
    const double width = platform::Screen::main().width();
    auto mask = mask_;
    platform::View::animate(kAnimationSeconds, [this, mask, width] {
        mask->setAlpha(0);
        setCenter({ width / 2, -2 * kHeight });
    });
    if (auto delegate = delegate_.lock())
        delegate->theBGMaskTapped();
}

void DVNavBarDrawer::setMaskFrame(platform::Rect frame)
{
    if (mask_)
        mask_->setFrame(frame);
}

void DVNavBarDrawer::maskTapped()
{
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    closeNavBarDrawer();
    delegate->theBGMaskTapped();
}

void DVNavBarDrawer::dismiss()
{
    closeNavBarDrawer();
    if (auto delegate = delegate_.lock())
        delegate->theBGMaskTapped();
}
