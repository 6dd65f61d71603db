/*
 * Shows one item at a time and reports how its loading went. setImage chooses between a ready
 * picture, a file and a download, and each way ends in finish, setupImageViewWithImage or
 * handleFailedImage, which clear loading_, let touches in and post the notice with the item as
 * sender. A download that ends after the page has moved to another item is dropped. The page is
 * also its scroll view's delegate: it names the view to zoom and centres the scroll view
 * afterwards.
 */
#include "media/viewer/VWImageView.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "media/viewer/VWImage.h"
#include "media/viewer/VWImageScrollView.h"
#include "media/viewer/VWPlaceholderImages.h"
#include "platform/foundation/Log.h"
#include "store/ImageCache.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"

namespace {


// The app's own picture file, decoded no larger than the screen's pixels:
// a camera photo holds many times what a page can show.
std::shared_ptr<platform::Image> readScreenSizedPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto picture = platform::Image::fromData(bytes);
    if (!picture)
        return nullptr;
    const platform::Rect screen = platform::MainScreen::bounds();
    const double scale = platform::MainScreen::scale();
    // The limit is in pixels: 375 by 667 points at scale 2 allow 750 by 1334. It is held at 1 or
    // more so that the resize never gets an empty target.
    const int maxWidth = std::max(1, int(std::lround(screen.width() * scale)));
    const int maxHeight = std::max(1, int(std::lround(screen.height() * scale)));
    // Pictures that already fit are returned as they are, so small ones are not enlarged.
    if (picture->pixelWidth() <= maxWidth && picture->pixelHeight() <= maxHeight)
        return picture;
    auto fitted = platform::resizedImageWithFit(*picture, platform::ResizeFit::AspectFit, maxWidth, maxHeight);
    // A failed resize falls back to the full picture rather than to a read error.
    return fitted ? fitted : picture;
}

} // namespace

// The delegate is set here and not in the constructor, because shared_from_this needs an owning
// shared_ptr, which exists once make_shared has returned. A page made by the constructor alone has
// no zoom delegate.
std::shared_ptr<VWImageView> VWImageView::create(platform::Rect frame)
{
    auto page = std::make_shared<VWImageView>(frame);
    page->scrollView_->setDelegate(std::static_pointer_cast<VWImageView>(page->shared_from_this()));
    return page;
}

VWImageView::VWImageView(platform::Rect frame)
    : View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    // Touches stay off until setImage has something to show, to load or to report as failed.
    setUserInteractionEnabled(false);
    setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    setOpaque(true);
    scrollView_ = std::make_shared<VWImageScrollView>(bounds());
    scrollView_->setBackgroundColor(platform::Color::whiteColor());
    scrollView_->setOpaque(true);
    addSubview(scrollView_);
    imageView_ = std::make_shared<platform::ImageView>(bounds());
    imageView_->setOpaque(true);
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView_->setTag(kImageViewTag);
    scrollView_->addSubview(imageView_);
}

VWImageView::~VWImageView()
{
    if (image_ && imageView_)
        qrb::cancelImageLoad(*imageView_);
    // A toggle still waiting is keyed by this address, so it is taken off before another object
    // can get the same address.
    platform::RunLoop::main().cancel(platform::timerKey(this, "toggleBars"));
}

void VWImageView::postLoaded(bool failed)
{
    platform::NotificationCenter::defaultCenter().post(kVWImageViewerDidFinishLoading, image_.get(),
                                                       Json { { "failed", failed } });
}

void VWImageView::setImage(const std::shared_ptr<VWImage>& item)
{
    // A null item is ignored too, so a page cannot be emptied this way.
    if (!item || item == image_)
        return;
    // Stops the former item's download before image_ changes; otherwise it would go on for a page
    // that no longer wants it.
    if (image_)
        qrb::cancelImageLoad(*imageView_);
    image_ = item;
    // A reused page would otherwise show its former picture until the new one arrives.
    imageView_->setImage(nullptr);

    // A ready picture wins over any address and appears without the fade.
    if (auto ready = item->image()) {
        imageView_->setImage(ready);
        finish();
        return;
    }
    if (item->isFileURL()) {
        // Read at once on the calling thread. The result goes to the image view and is not stored
        // in the item, so another page given this item reads the file again.
        auto picture = readScreenSizedPicture(item->URL());
        if (!picture) {
            platform::Log::warning("ImageViewer", "picture file cannot be read");
            imageView_->setImage(VWPlaceholderImages::errorImage());
            handleFailedImage();
            return;
        }
        imageView_->setImage(picture);
        finish();
        return;
    }
    // Server data may name any address; only the web's own are fetched, so a
    // "file:" or other scheme from a reply never reads this device's files.
    if (!ImageCache::isNetworkURL(item->URL())) {
        imageView_->setImage(VWPlaceholderImages::errorImage());
        handleFailedImage();
        return;
    }
    // setupImageViewWithImage clears loading_ and posts a loaded notice even for this interim
    // picture, so loading_ has to be set after it.
    if (auto middle = item->middleImage())
        setupImageViewWithImage(middle);
    loading_ = true;
    setUserInteractionEnabled(true);
    std::weak_ptr<platform::Responder> weakSelf = weak_from_this();
    std::weak_ptr<VWImage> weakItem = item;
    qrb::setImageWithURL(imageView_, item->URL(), ImageScaleFull, VWPlaceholderImages::errorImage(), nullptr,
                         [weakSelf, weakItem](const std::shared_ptr<platform::Image>& picture, bool, ImageCacheType,
                                              const std::string&) {
                             auto self = std::static_pointer_cast<VWImageView>(weakSelf.lock());
                             auto item = weakItem.lock();
                             // The page may be gone or may show another item by now; without the
                             // identity check a late picture would land on the wrong page.
                             if (!self || !item || self->image_ != item)
                                 return;
                             if (picture) {
                                 // Kept in the item, so the next page that gets it takes the ready
                                 // way above.
                                 item->setImage(picture);
                                 self->setupImageViewWithImage(picture);
                             } else {
                                 self->handleFailedImage();
                             }
                         });
}

void VWImageView::setupImageViewWithImage(const std::shared_ptr<platform::Image>& picture)
{
    if (!picture)
        return;
    loading_ = false;
    imageView_->setImage(picture);
    // Starts invisible and fades in over 0.3 s, for the interim picture as well as for the final
    // one.
    setAlpha(0);
    View::animate(0.3f, [this] { setAlpha(1); });
    setUserInteractionEnabled(true);
    postLoaded(false);
}

void VWImageView::handleFailedImage()
{
    loading_ = false;
    // The mark stays with the item, and the viewer shows its bars when it moves to an item that
    // has it.
    if (image_)
        image_->setFailed(true);
    setUserInteractionEnabled(true);
    postLoaded(true);
}

void VWImageView::finish()
{
    setUserInteractionEnabled(true);
    loading_ = false;
    postLoaded(false);
}

void VWImageView::prepareForReuse()
{
    setTag(-1);
    qrb::cancelImageLoad(*imageView_);
}

void VWImageView::changeBackgroundColor(platform::Color color)
{
    setBackgroundColor(color);
    imageView_->setBackgroundColor(color);
    scrollView_->setBackgroundColor(color);
}

void VWImageView::killScrollViewZoom()
{
    // Without a picture there is no zoom to undo. Callers that also change the item must therefore
    // call this before setImage, which empties the image view.
    if (!imageView_->image())
        return;
    scrollView_->setZoomScale(1, true);
    imageView_->setFrame(scrollView_->bounds());
}

void VWImageView::toggleBars()
{
    // The page itself is the sender, which the viewer looks for among its own pages.
    platform::NotificationCenter::defaultCenter().post(kVWImageViewerToggleBars, this);
}

std::shared_ptr<platform::View> VWImageView::viewForZoomingInScrollView(platform::ScrollView&)
{
    return viewWithTag(kImageViewTag);
}

void VWImageView::scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View*, double)
{
    const double s = scrollView.zoomScale();
    if (s <= 1) {
        scrollView.setScrollEnabled(false);
        return;
    }
    const platform::Rect box = bounds();
    const platform::Rect shown = imageView_->frame();
    // The scroll view shrinks to the picture but never exceeds the page. In a page 320 wide, a
    // picture ending at 250 gives width 250 and x 35; one ending at 500 gives width 320 and x 0.
    const double width = shown.maxX() > box.width() ? box.width() : shown.maxX();
    const double height = shown.maxY() > box.height() ? box.height() : shown.maxY();
    const platform::Rect old = scrollView.frame();
    const platform::Rect centred(box.width() / 2 - width / 2, box.height() / 2 - height / 2, width, height);
    scrollView.setFrame(centred);
    // Moving the frame would make the picture jump, so the offset drops by the distance moved, but
    // not below 0: from x 35 to x 0, an offset of 50 becomes 15.
    if (centred.origin.x != old.origin.x || centred.origin.y != old.origin.y) {
        const platform::Point offset = scrollView.contentOffset();
        scrollView.setContentOffset({ std::max(0.0, offset.x - std::abs(centred.x() - old.x())),
                                      std::max(0.0, offset.y - std::abs(centred.y() - old.y())) });
    }
    scrollView.setScrollEnabled(true);
}

void VWImageView::touchesBegan(const std::vector<platform::Touch>& /*touches*/)
{
    touchesBeganReceived_ = true;
}

void VWImageView::touchesEnded(const std::vector<platform::Touch>& touches)
{
    if (!touchesBeganReceived_ || touches.empty())
        return;
    touchesBeganReceived_ = false;
    if (touches.front().tapCount != 1)
        return;
    std::weak_ptr<platform::Responder> weak = weak_from_this();
    // Same delay as in the scroll view, for taps that land on the page outside it.
    platform::RunLoop::main().schedule(platform::timerKey(this, "toggleBars"), 0.2, [weak] {
        if (auto self = std::static_pointer_cast<VWImageView>(weak.lock()))
            self->toggleBars();
    });
}
