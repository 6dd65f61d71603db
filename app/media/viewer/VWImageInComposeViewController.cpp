/*
 * Gives the compose viewer its own bottom bar in place of the base one. Confirm goes straight to
 * back(), while delete first reports the current index through deleteImage. The count label is
 * handed to the base class, which keeps its text up to date.
 */
#include "media/viewer/VWImageInComposeViewController.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

void VWImageInComposeViewController::layoutToolBar()
{
    // The confirm button keeps its distance from the screen's right edge; a
    // bar of the 320 points of the smallest screen would leave it outside
    // the bar on wider screens, where no tap reaches it.
    const double width = std::max(320.0, view()->bounds().size.width);
    toolBar_ = std::make_shared<platform::View>(platform::Rect(0, view()->bounds().size.height - 48, width, 48));
    toolBar_->setBackgroundColor(platform::Color::clear());
    toolBar_->setUserInteractionEnabled(true);

    if (auto old = countLabel())
        old->removeFromSuperview();
    auto count = std::make_shared<platform::Label>(platform::Rect(110, 5, 100, 40));
    count->setBackgroundColor(platform::Color::clear());
    count->setTextColor(platform::Color::whiteColor());
    count->setFont(platform::Font::systemFont(17));
    count->setTextAlignment(platform::TextAlignment::Center);
    toolBar_->addSubview(count);
    setCountLabel(count);

    // Weak, because the bar holds the buttons and the viewer holds the bar; a strong pointer in
    // the handlers would keep the viewer alive for good.
    std::weak_ptr<VWImageInComposeViewController> weakSelf =
        std::static_pointer_cast<VWImageInComposeViewController>(shared_from_this());
    // On a screen 320 wide x is 259 and the button ends at 304; on one 375 wide x is 314 and it
    // ends at 359. Both leave 16 points at the right.
    auto confirm = std::make_shared<platform::Button>(
        platform::Rect(platform::MainScreen::bounds().size.width - 320 + 259, 10, 45, 30));
    confirm->setImage(bundleImage("pic_icon_sure"));
    confirm->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock())
            self->back();
    });
    toolBar_->addSubview(confirm);

    auto remove = std::make_shared<platform::Button>(platform::Rect(16, 10, 45, 30));
    remove->setImage(bundleImage("pic_icon_delete"));
    remove->addTarget(platform::ControlEvent::TouchUpInside, [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock())
            self->deleteAction();
    });
    toolBar_->addSubview(remove);

    view()->addSubview(toolBar_);
    view()->bringSubviewToFront(toolBar_.get());
}

void VWImageInComposeViewController::deleteAction()
{
    // The owner gets the index before back() starts the closing; with no handler set, the tap goes
    // straight to back().
    if (deleteImage)
        deleteImage(currentImageIndex());
    back();
}
