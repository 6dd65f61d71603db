/*
 * Shows a data source's pictures in rows and keeps one image view per index in images_.
 * reloadData() drives the work: it asks for the count, gets or makes each view, starts its load,
 * places the views and then takes their height. A view's position in images_ is its picture's
 * index, which both the layout and the tap handling rely on. The data source and the delegate are
 * held weakly, so their owner must keep them alive.
 */
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

QZImageCollectionView::QZImageCollectionView(platform::Rect frame) : View(frame) { internalInit(); }

QZImageCollectionView::~QZImageCollectionView() = default;

std::shared_ptr<platform::Image> QZImageCollectionView::placeHolderImage()
{
    // Read once per process and shared by every grid.
    return sharedPlaceholderImage();
}

void QZImageCollectionView::awakeFromNib() { internalInit(); }

void QZImageCollectionView::internalInit()
{
    // The views leave the grid before the list is emptied; otherwise old pictures would stay on
    // screen with nothing tracking them.
    for (auto& view : images_)
        view->removeFromSuperview();
    images_.clear();
}

const QZImageCollectionViewLayout& QZImageCollectionView::layout()
{
    if (!layout_)
        layout_.emplace();
    return *layout_;
}

int QZImageCollectionView::imageCount()
{
    auto source = dataSource();
    if (!source)
        return 0;
    // A negative count is read as 0.
    return std::max(0, source->numberOfImagesForCollectionView(*this));
}

void QZImageCollectionView::reloadData()
{
    auto source = dataSource();
    if (!source)
        return;
    const int count = std::max(0, source->numberOfImagesForCollectionView(*this));
    // Surplus views are hidden but kept, so a later, larger count uses them again.
    for (std::size_t i = std::size_t(count); i < images_.size(); ++i)
        images_[i]->setHidden(true);
    for (int i = 0; i < count; ++i) {
        auto imageView = safelyGetImageViewAt(i);
        if (!imageView)
            break;
        imageView->setHidden(false);
        // A reused view may still await an older picture; the loader drops that answer when this
        // load begins.
        QZImageCollectionViewLoader::loadImage(imageView, source->collectionViewImageUrlAtIndex(*this, i),
            placeHolderImage());
    }
    // The frames must be set before the next step, because contentHeight() reads them. With a
    // count of 0 the height becomes 0.
    layoutSubviews();
    const platform::Rect old = frame();
    setFrame({ old.x(), old.y(), old.width(), contentHeight() });
}

void QZImageCollectionView::layoutSubviews()
{
    View::layoutSubviews();
    const int count = imageCount();
    if (count <= 0)
        return;
    const auto& grid = layout();
    const double w = grid.imageSize().width, h = grid.imageSize().height, s = grid.imageSpacing();
    // At least 1, since the column and row below are found by dividing by it.
    const int perRow = std::max(1, grid.numberOfImagesPerRow());
    // With 65-point pictures, a spacing of 10 and four to a row, index 5 is column 1 of row 1, at
    // (75, 75).
    for (int i = 0; i < count && std::size_t(i) < images_.size(); ++i)
        images_[std::size_t(i)]->setFrame({ (w + s) * (i % perRow), (h + s) * (i / perRow), w, h });
}

double QZImageCollectionView::contentHeight()
{
    const int count = imageCount();
    double bottom = 0;
    for (int i = 0; i < count && std::size_t(i) < images_.size(); ++i)
        bottom = std::max(bottom, images_[std::size_t(i)]->frame().maxY());
    return bottom;
}

double QZImageCollectionView::heightForImageCount(int count)
{
    if (count <= 0)
        return 0;
    const auto& grid = layout();
    const int perRow = std::max(1, grid.numberOfImagesPerRow());
    // Counts the full rows above the last one, then adds a last row without spacing. With the same
    // sizes, 4 pictures give 65 and 5 give 75 + 65 = 140.
    return (grid.imageSize().height + grid.imageSpacing()) * ((count - 1) / perRow) + grid.imageSize().height;
}

std::shared_ptr<platform::ImageView> QZImageCollectionView::safelyGetImageViewAt(int index)
{
    // The count comes from the data source, so without one every index gives nullptr.
    if (index < 0 || index >= imageCount())
        return nullptr;
    // Fills the gap in order: index 5 with three views present makes views 3, 4 and 5.
    while (images_.size() <= std::size_t(index)) {
        auto imageView = std::make_shared<platform::ImageView>(placeHolderImage());
        imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(true);
        imageView->setUserInteractionEnabled(true);
        imageView->setBorderWidth(1);
        imageView->setBorderColor(kImageBorderColor);
        // Held weakly, because the grid owns the image view, which keeps the recognizer and its
        // handler.
        std::weak_ptr<platform::Responder> weakSelf = weak_from_this();
        auto tap = std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer& r) {
            if (auto self = std::static_pointer_cast<QZImageCollectionView>(weakSelf.lock()))
                self->tappedImageByGestureRecognizer(r);
        });
        imageView->addGestureRecognizer(tap);
        addSubview(imageView);
        images_.push_back(imageView);
    }
    return images_[std::size_t(index)];
}

void QZImageCollectionView::tappedImageByGestureRecognizer(platform::GestureRecognizer& recognizer)
{
    auto view = recognizer.view();
    // The index is looked up at the time of the tap; a view that is no longer in images_ is
    // ignored.
    auto found = std::find(images_.begin(), images_.end(), view);
    if (view && found != images_.end())
        tappedImageAt(int(found - images_.begin()));
}

void QZImageCollectionView::tappedImageAt(int index)
{
    if (auto listener = delegate())
        listener->collectionViewDidTapImageAtIndex(*this, index);
}
