/*
 * Lays out pictures as a grid inside a container view it does not own, and opens a gallery when
 * one is tapped. updateImageView works out columns and rows, reuses or creates picture views, and
 * passes each slot to makeImageView, which loads the small variant and attaches the tap. A tap
 * finds its picture again through the view's accessibility identifier, which holds the full URL.
 * The container is held weakly, so the layout does nothing once it is gone.
 */
#include "crm/sales/ShowImageView.h"

#include <algorithm>
#include <cmath>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<ShowImageView> ShowImageView::initShowImageView(const std::shared_ptr<platform::View>& container)
{
    auto grid = std::make_shared<ShowImageView>();
    grid->imagesView_ = container;
    return grid;
}

std::int64_t ShowImageView::columns() const
{
    auto container = imagesView_.lock();
    if (!container)
        return 0;
    // A column needs its full 85 points, gap included: a width of 340 holds 4 pictures, 339 holds
    // 3.
    return static_cast<std::int64_t>(std::floor(std::floor(container->bounds().width()) / kPitch));
}

// Also sets hasMoreImages, which updateImageView reads for the marker, so the count has to run
// before that check.
std::int64_t ShowImageView::imageViewRowCount()
{
    const auto count = static_cast<std::int64_t>(imageUrls.size());
    const auto perRow = columns();
    if (count == 0 || perRow <= 0) {
        hasMoreImages = false;
        return 0;
    }
    // As many a row as the layout places, so that no picture is left
    // neither shown nor signalled by the marker.
    const std::int64_t needed = (count + perRow - 1) / perRow;
    // Rounded up: 7 pictures at 3 a row need 3 rows. With maxImageRow at 1, one row is returned
    // and the flag is set.
    if (needed > maxImageRow) {
        hasMoreImages = true;
        return showAllImages ? needed : maxImageRow;
    }
    hasMoreImages = false;
    return needed;
}

double ShowImageView::getImageViewHeight()
{
    // Rows follow each other without a gap, since the vertical step is kSide and not kPitch: two
    // rows take 150 points.
    return static_cast<double>(imageViewRowCount()) * kSide;
}

void ShowImageView::updateImageView()
{
    auto container = imagesView_.lock();
    if (!container)
        return;
    if (imageUrls.empty()) {
        container->setHidden(true);
        return;
    }
    container->setHidden(false);
    const double width = std::floor(container->bounds().width());
    const std::int64_t perRow = columns();
    const std::int64_t rows = imageViewRowCount();
    // The last row may be partly filled, so the slots are capped by the number of URLs: 5 pictures
    // in 2 rows of 3 use 5 slots, not 6.
    const std::size_t slots = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(0, rows * perRow)),
        imageUrls.size());
    std::vector<std::shared_ptr<platform::ImageView>> pool;
    // The marker is an ImageView too; without the exclusion it would be taken as a slot and given
    // a picture.
    for (const auto& view : container->subviews())
        if (auto picture = std::dynamic_pointer_cast<platform::ImageView>(view); picture && picture != more_)
            pool.push_back(picture);
    for (std::size_t i = 0; i < pool.size(); ++i)
        pool[i]->setHidden(i >= slots);
    while (pool.size() < slots) {
        auto picture = std::make_shared<platform::ImageView>();
        picture->setContentMode(platform::ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        container->addSubview(picture);
        pool.push_back(picture);
    }
    if (width >= kPitch) {
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < perRow; ++j) {
                // Slots run row by row: with 3 a row, row 1 and column 2 give index 5.
                const auto k = static_cast<std::size_t>(i * perRow + j);
                if (k < imageUrls.size() && k < pool.size())
                    makeImageView(pool[k], kPitch * static_cast<double>(j), kSide * static_cast<double>(i), imageUrls[k]);
            }
    }
    if (hasMoreImages && width >= kPitch) {
        if (!more_) {
            more_ = std::make_shared<platform::ImageView>(bundleImage(kMoreImage));
            more_->setContentMode(platform::ContentMode::Center);
            more_->setAccessibilityIdentifier("crmMoreImages");
        }
        // The marker fills what the columns leave of the first row: at a width of 300 it starts at
        // 255 and is 45 wide.
        const double x = kPitch * static_cast<double>(perRow);
        more_->setFrame(platform::Rect(x, 0, width - x, kSide));
        more_->setHidden(false);
        if (!more_->superview())
            container->addSubview(more_);
    } else if (more_) {
        more_->removeFromSuperview();
        more_ = nullptr;
    }
}

void ShowImageView::makeImageView(const std::shared_ptr<platform::ImageView>& view, double x, double y,
    const std::string& url)
{
    // The frame is set before the early return, so a view whose URL is unchanged still moves to
    // its new place.
    view->setFrame(platform::Rect(x, y, kSide, kSide));
    const auto known = std::find_if(loading_.begin(), loading_.end(),
        [&view](const auto& entry) { return entry.first.lock() == view; });
    // Returning here keeps the running load and the existing tap handler. A fresh grid starts with
    // an empty loading_, so views reused from an earlier grid are loaded again and bound to the
    // new one.
    if (known != loading_.end() && known->second == url)
        return;
    if (known != loading_.end())
        known->second = url;
    else
        loading_.emplace_back(view, url);
    view->setAccessibilityIdentifier(url);
    qrb::setImageWithURL(view, url + "/small", ImageScaleFull, bundleImage(kPlaceholderImage));
    view->setUserInteractionEnabled(true);
    // A reused view may still carry an earlier recognizer; without the removal one tap would run
    // several handlers.
    const auto old = view->gestureRecognizers();
    for (const auto& recognizer : old)
        view->removeGestureRecognizer(recognizer.get());
    // The grid is held by its host: a tap after the host let it go does
    // nothing.
    std::weak_ptr<const ShowImageView> weak = weak_from_this();
    // The view owns the recognizer, so a strong reference back to the view would keep both alive
    // forever.
    std::weak_ptr<platform::ImageView> tapped = view;
    view->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak, tapped](platform::GestureRecognizer&) {
        auto grid = weak.lock();
        auto picture = tapped.lock();
        if (grid && picture)
            grid->showPic(*picture);
    }));
}

void ShowImageView::openGallery(std::int64_t index) const
{
    std::vector<std::shared_ptr<VWImage>> items;
    for (const auto& u : imageUrls)
        items.push_back(VWBasicImage::initWithImageURL(u));
    auto viewer = std::make_shared<VWImageViewerViewController>(std::make_shared<VWBasicImageSource>(std::move(items)), 0);
    viewer->show();
    viewer->moveToImageAtIndex(index, false);
}

// The first matching URL wins: if the same URL is held twice, a tap on the second opens the first.
// Without a match the index equals the size, which is out of range for openGallery.
void ShowImageView::showPic(const platform::ImageView& tapped) const
{
    std::size_t index = 0;
    while (index < imageUrls.size() && imageUrls[index] != tapped.accessibilityIdentifier())
        ++index;
    openGallery(static_cast<std::int64_t>(index));
}
