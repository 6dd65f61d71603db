/*
 * Shows one picture of a list at a time, fitted to the screen on black, with its position in a
 * count label. The setters and the first load go through showCurrent(), which brings the picture
 * and the label in line with the index. back() closes the viewer by the first way that applies.
 */
#include "SDK/customViews/imageViewer/VWImageViewerViewController.h"

#include <algorithm>

#include "platform/graphics/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

VWImageViewerViewController::VWImageViewerViewController(std::vector<std::shared_ptr<platform::Image>> images,
                                                         std::int64_t currentImageIndex)
    : images_(std::move(images))
    , currentImageIndex_(currentImageIndex)
{
}

void VWImageViewerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::black());
    imageView_ = std::make_shared<platform::ImageView>(view()->bounds());
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(imageView_);
    // Runs once the image view is in place, so a tool bar added here lies above the picture, and
    // before showCurrent(), so a label handed over here gets its text.
    layoutToolBar();
    showCurrent();
}

void VWImageViewerViewController::setCurrentImageIndex(std::int64_t index)
{
    currentImageIndex_ = index;
    showCurrent();
}

void VWImageViewerViewController::setCountLabel(std::shared_ptr<platform::Label> label)
{
    countLabel_ = std::move(label);
    showCurrent();
}

void VWImageViewerViewController::showCurrent()
{
    const auto count = static_cast<std::int64_t>(images_.size());
    // Both views are optional: the index or the label may be set before the view has loaded. An
    // index outside the list clears the picture.
    if (imageView_)
        imageView_->setImage(currentImageIndex_ >= 0 && currentImageIndex_ < count
                                 ? images_[static_cast<std::size_t>(currentImageIndex_)] : nullptr);
    // The index counts from 0 and the label from 1: index 2 of 5 pictures reads "3/5".
    if (countLabel_)
        countLabel_->setText(std::to_string(currentImageIndex_ + 1) + "/" + std::to_string(count));
}

void VWImageViewerViewController::back()
{
    if (finishBlock)
        finishBlock();
    if (customClose) {
        customClose();
        return;
    }
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    if (auto navigation = navigationController())
        navigation->popViewController(true);
}
