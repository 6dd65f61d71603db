/*
 * Shows a remote picture inside a button and lays a mask image over it that paints the corners in
 * the colour behind, so the picture looks round. setImageURL puts up the placeholder, starts the
 * load and remembers the address; the answers set the status, which decides whether a tap retries
 * or reaches the owner. Layout picks the mask again each time, from the set colours or the views
 * behind, through a cache shared by all these buttons.
 */
#include "media/MLSCircleRemoteImageButton.h"

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "media/MLSRemoteImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ValueControls.h"
#include "platform/ui/Window.h"
#include "store/ImageCache.h"

namespace {

using MaskColorKey = std::tuple<double, double, double, double, double, double>;

// Drawn on the main thread only, once per colour and size, never emptied.
std::map<MaskColorKey, std::shared_ptr<platform::Image>>& circleMaskCache()
{
    // Built on first use, so no other static object's construction order matters.
    static std::map<MaskColorKey, std::shared_ptr<platform::Image>> cache;
    return cache;
}

constexpr double kCircleMaskSide = 100;

} // namespace

MLSCircleRemoteImageButton::MLSCircleRemoteImageButton(platform::Rect frame)
    : View(frame)
{
    createSubviews();
}

void MLSCircleRemoteImageButton::createSubviews()
{
    status_ = kStatusNone;
    const platform::Rect box = bounds();
    button_ = std::make_shared<platform::Button>(platform::Rect(0, 0, box.width(), box.height()));
    button_->imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    // Captures a bare this: a shared pointer held here would make the view and its inner button
    // own each other.
    button_->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { didClick(); });
    if (defaultImage_)
        showBackground(defaultImage_);
    addSubview(button_);
    spinner_ = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::White);
    spinner_->setHidesWhenStopped(true);
    // Centres a 30 by 30 spinner: in a box of 80 by 80 it starts at (25, 25). layoutSubviews
    // repeats this for later sizes.
    spinner_->setFrame(platform::Rect(box.width() / 2 - 15, box.height() / 2 - 15, 30, 30));
    spinner_->setHidden(true);
    addSubview(spinner_);
}

void MLSCircleRemoteImageButton::showBackground(const std::shared_ptr<platform::Image>& image)
{
    button_->setBackgroundImage(image, platform::ControlState::Normal);
}

void MLSCircleRemoteImageButton::setDefaultImage(std::shared_ptr<platform::Image> image)
{
    defaultImage_ = std::move(image);
    showBackground(defaultImage_);
}

// With a non-empty address the button must already be owned by a shared_ptr, because
// shared_from_this throws otherwise; so this can't be called from the constructor.
void MLSCircleRemoteImageButton::setImageURL(const std::string& url)
{
    // The placeholder, or nothing without one, replaces the former picture at once, so the old
    // avatar doesn't stand for the new address while it loads.
    showBackground(defaultImage_);
    if (url.empty()) {
        // A late answer for the address before must not cover the placeholder.
        imageURL_.clear();
        currentURL_.clear();
        return;
    }
    imageURL_ = url;
    if (!defaultImage_)
        startLoadingAnimation();
    // Set before the load starts, so that even an immediate answer finds its address to compare
    // with.
    currentURL_ = url;
    // Both answers hold the button until they have run. Either answer counts
    // only for the URL asked last: a late picture or a late failure of an
    // earlier URL must not cover the avatar the button now stands for.
    auto self = std::static_pointer_cast<MLSCircleRemoteImageButton>(shared_from_this());
    MLSRemoteImage::loadImage2(
        url,
        [self](const std::shared_ptr<platform::Image>& image, const std::string& asked) {
            if (asked != self->currentURL_)
                return;
            self->status_ = kStatusLoaded;
            self->showBackground(image);
            self->stopLoadingAnimation();
        },
        [self, url] {
            if (url != self->currentURL_)
                return;
            // With a placeholder the failure stays unseen. The failure picture appears under the
            // same condition that makes didClick retry, so the two conditions have to change
            // together.
            if (!self->defaultImage_)
                self->showBackground(bundleImage("sign_send_fail.png"));
            self->status_ = kStatusFailed;
            self->stopLoadingAnimation();
        });
}

void MLSCircleRemoteImageButton::cancelCurrentImageLoad()
{
    if (button_)
        qrb::cancelImageLoad(*button_->imageView());
}

// Only stores the colour; the next layout picks the matching mask. Passing nothing goes back to
// the colour found behind the button.
void MLSCircleRemoteImageButton::setMaskNormalColor(std::optional<platform::Color> color)
{
    maskNormalColor_ = color;
    setNeedsLayout();
}

void MLSCircleRemoteImageButton::setMaskHighlightedColor(std::optional<platform::Color> color)
{
    maskHighlightedColor_ = color;
    setNeedsLayout();
}

// The target is held weakly, so registering doesn't keep the owner alive. The action runs only
// while the target still exists, and a tapBlock takes precedence over it.
void MLSCircleRemoteImageButton::addTarget(std::weak_ptr<void> target, Action action)
{
    target_ = std::move(target);
    action_ = std::move(action);
}

void MLSCircleRemoteImageButton::startLoadingAnimation()
{
    spinner_->setHidden(false);
    spinner_->startAnimating();
}

void MLSCircleRemoteImageButton::stopLoadingAnimation()
{
    spinner_->stopAnimating();
    spinner_->setHidden(true);
}

void MLSCircleRemoteImageButton::remoteImageDidFinishLoading(MLSRemoteImage& image)
{
    // Ignores a picture for any address but the present one; without a picture, what is showing
    // stays.
    if (image.imageURL() == imageURL_ && image.image())
        showBackground(image.image());
}

// A tap goes to exactly one place: the retry after a failure without placeholder, else tapBlock,
// else the target's action.
void MLSCircleRemoteImageButton::didClick()
{
    if (status_ == kStatusFailed && !defaultImage_) {
        // The user asks again: no pause after the failure holds it back.
        if (!imageURL_.empty()) {
            ImageCache::sharedCache().forgetFailedDownloadOfURL(imageURL_);
            // Passes a copy, because setImageURL takes a reference and writes imageURL_ itself.
            setImageURL(std::string(imageURL_));
        }
        return;
    }
    // Runs a copy, so a block that replaces or clears tapBlock doesn't destroy itself while
    // running.
    if (auto block = tapBlock) {
        block();
        return;
    }
    // The locked pointer keeps the target alive until the action has returned.
    auto target = target_.lock();
    if (target && action_)
        action_(*this);
}

void MLSCircleRemoteImageButton::layoutSubviews()
{
    View::layoutSubviews();
    const platform::Rect box = bounds();
    button_->setFrame(platform::Rect(0, 0, box.width(), box.height()));
    button_->imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    spinner_->setFrame(platform::Rect(box.width() / 2 - 15, box.height() / 2 - 15, 30, 30));
    // The mask view is made at the first layout. It lies over the button, so it must not take
    // touches, or taps would never reach didClick.
    if (!maskImageView_) {
        maskImageView_ = std::make_shared<platform::ImageView>();
        maskImageView_->setContentMode(platform::ContentMode::ScaleToFill);
        maskImageView_->setUserInteractionEnabled(false);
        addSubview(maskImageView_);
    }
    maskImageView_->setFrame(button_->bounds());
    // A new picture asks this view for another layout: only a changed one.
    if (auto mask = highlightImage(false); mask != maskImageView_->image())
        maskImageView_->setImage(mask);
    maskImageView_->setHighlightedImage(highlightImage(true));
    // An owner who rounds the inner button rounds the mask alike.
    maskImageView_->setClipsToBounds(button_->clipsToBounds());
    maskImageView_->setCornerRadius(button_->cornerRadius());
    // The mask has to stay above the button and any view added since, or the square corners would
    // show again.
    bringSubviewToFront(maskImageView_.get());
}

// Without a set colour the highlighted mask is light grey (217, 217, 217), while the normal one
// takes the colour behind the button. When no colour results, the image is null and no corners are
// painted.
std::shared_ptr<platform::Image> MLSCircleRemoteImageButton::highlightImage(bool highlighted) const
{
    std::optional<platform::Color> color;
    if (highlighted)
        color = maskHighlightedColor_ ? *maskHighlightedColor_ : platform::Color::rgb(217, 217, 217);
    else
        color = maskNormalColor_ ? maskNormalColor_ : getRenderColorForMask();
    return makeMaskImageWithBorderColor(color, bounds().size);
}

// Looks for the colour the corners must blend into. It climbs from the parent to the first fully
// opaque background: a clear parent inside a white opaque view gives white, and a background with
// alpha 0.5 is passed over. The window ends the climb, and its colour counts even when partly
// transparent; a clear window gives no colour. Without a parent, or without a window or opaque
// view on the way up, white is used.
std::optional<platform::Color> MLSCircleRemoteImageButton::getRenderColorForMask() const
{
    auto parent = superview();
    if (!parent)
        return platform::Color::whiteColor();
    if (parent->backgroundColor().a == 1)
        return parent->backgroundColor();
    for (auto view = parent; view; view = view->superview()) {
        if (dynamic_cast<platform::Window*>(view.get())) {
            const platform::Color colour = view->backgroundColor();
            if (colour.isClear())
                return std::nullopt;
            return colour;
        }
        if (view->backgroundColor().a == 1)
            return view->backgroundColor();
    }
    return platform::Color::whiteColor();
}

// Puts the circle and the rectangle around it into one path, so that filling it can leave the
// circle open and paint the rest.
platform::Path MLSCircleRemoteImageButton::makeMaskLayer(platform::Size size)
{
    platform::Path path;
    const platform::Point centre { size.width / 2, size.height / 2 };
    // The shorter side sets the radius, so 100 by 60 gives 30.1 and leaves the left and right ends
    // to the mask. The extra 0.1 carries the circle just past the edges it would otherwise only
    // touch.
    const double radius = std::min(size.width, size.height) / 2 + 0.1;
    path.moveTo({ centre.x + radius, centre.y });
    path.arc(centre, radius, 0, 2 * std::numbers::pi, true);
    path.close();
    path.addRect(platform::Rect(0, 0, size.width, size.height));
    return path;
}

std::shared_ptr<platform::Image> MLSCircleRemoteImageButton::makeMaskImageWithBorderColor(std::optional<platform::Color> color,
    std::optional<platform::Size> size)
{
    if (!color)
        return nullptr;
    // A missing size or one with a zero side, as before the view has a frame, falls back to 100 by
    // 100; the mask view stretches it to fit.
    const platform::Size side = size && size->width > 0 && size->height > 0
        ? *size
        : platform::Size { kCircleMaskSide, kCircleMaskSide };
    // Colour and size must match exactly. Repeated calls then return the same image object, which
    // is what lets layoutSubviews compare pointers and leave an unchanged mask alone instead of
    // causing another layout.
    const MaskColorKey key { color->r, color->g, color->b, color->a, side.width, side.height };
    auto& cache = circleMaskCache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    platform::Canvas canvas(side, platform::MainScreen::scale());
    canvas.fillPath(makeMaskLayer(side), *color, true);
    auto image = canvas.makeImage();
    // A failed drawing is not stored, so the next call tries again.
    if (image)
        cache[key] = image;
    return image;
}
