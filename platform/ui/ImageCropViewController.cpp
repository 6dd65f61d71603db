/*
 * Lets the user drag and pinch a picture behind a crop frame and hands the part inside the frame
 * to a callback. The placement is kept as two values, a zoom relative to the scale that just
 * covers the frame and a centre in the frame view's coordinates. pictureFrame() turns them into
 * the rectangle that both the display and the final cut use. Gestures and the direct calls share
 * one path: begin the transform, change the placement, clamp it, show it, end the transform. The
 * crop rectangle has to be set before the first layout that has a source image, because that
 * layout centres the picture on it.
 */
#include "platform/ui/ImageCropViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

constexpr double kCropToolbarHeight = 54;

// Dims what lies outside the crop frame and outlines the frame.
class CropOverlayView : public View {
public:
    explicit CropOverlayView(const ImageCropViewController& editor)
        : editor_(editor)
    {
        setUserInteractionEnabled(false);
        setBackgroundColor(Color::clear());
    }

    void drawContent(Canvas& canvas) const override
    {
        const Rect crop = editor_.cropRect();
        Path outside;
        outside.addRect(bounds());
        // Sharing one path with the bounds makes the crop rectangle a hole in the fill.
        outside.addRect(crop);
        canvas.fillPath(outside, Color::black().withAlpha(0.6), true);
        // A stroke straddles its line, so the half-point inset keeps the 1-point outline inside
        // the crop: an edge at 10 is drawn from 10 to 11.
        canvas.strokeRect(crop.insetBy(0.5, 0.5), Color::whiteColor(), 1);
    }

private:
    // Not owned: the editor holds the overlay and must outlive its drawing.
    const ImageCropViewController& editor_;
};

std::shared_ptr<Button> cropToolbarButton(const std::string& title)
{
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle(title);
    button->setTitleColor(Color::whiteColor());
    button->setTitleColor(Color::white(1, 0.4), ControlState::Disabled);
    button->titleLabel()->setFont(Font::systemFont(17));
    return button;
}

} // namespace

ImageCropViewController::ImageCropViewController(std::string nibName)
    : ViewController(std::move(nibName))
{
    // The buttons exist before the view loads, so a subclass or the caller
    // can set them up first.
    cancelButton_ = cropToolbarButton("取消");
    doneButton_ = cropToolbarButton("选取");
    cancelButton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { cancel(); });
    doneButton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { done(); });
}

void ImageCropViewController::setSourceImage(std::shared_ptr<Image> image)
{
    // Zoom and centre stay as they were, so swapping the image does not place it anew.
    sourceImage_ = std::move(image);
    applyPicture();
}

void ImageCropViewController::setPreviewImage(std::shared_ptr<Image> image)
{
    // Changes only what is shown; geometry and the final cut still come from the source image.
    previewImage_ = std::move(image);
    applyPicture();
}

void ImageCropViewController::setCropRect(Rect rect)
{
    cropRect_ = rect;
    if (overlay_)
        overlay_->setNeedsLayout();
}

std::shared_ptr<View> ImageCropViewController::frameView()
{
    loadViewIfNeeded();
    return frameView_;
}

std::shared_ptr<ImageView> ImageCropViewController::imageView()
{
    loadViewIfNeeded();
    return imageView_;
}

void ImageCropViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::black());
    root->setClipsToBounds(true);
    frameView_ = std::make_shared<View>(root->bounds());
    frameView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    frameView_->setBackgroundColor(Color::black());
    frameView_->setClipsToBounds(true);
    frameView_->setMultipleTouchEnabled(true);
    root->addSubview(frameView_);
    imageView_ = std::make_shared<ImageView>();
    // A preview may have another resolution than the source, so it is stretched to the frame
    // computed from the source size.
    imageView_->setContentMode(ContentMode::ScaleToFill);
    frameView_->addSubview(imageView_);
    overlay_ = std::make_shared<CropOverlayView>(*this);
    overlay_->setFrame(frameView_->bounds());
    overlay_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    frameView_->addSubview(overlay_);

    toolbar_ = std::make_shared<View>(
        Rect(0, root->bounds().height() - kCropToolbarHeight, root->bounds().width(), kCropToolbarHeight));
    toolbar_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    toolbar_->setBackgroundColor(Color::black().withAlpha(0.5));
    cancelButton_->setFrame(Rect(10, 7, 70, 40));
    doneButton_->setFrame(Rect(toolbar_->bounds().width() - 80, 7, 70, 40));
    doneButton_->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    toolbar_->addSubview(cancelButton_);
    toolbar_->addSubview(doneButton_);
    root->addSubview(toolbar_);

    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->setMaximumNumberOfTouches(1);
    pan->addTarget([this](GestureRecognizer& recognizer) {
        auto& gesture = static_cast<PanGestureRecognizer&>(recognizer);
        if (gesture.state() == GestureState::Began || gesture.state() == GestureState::Changed) {
            beginTransform();
            const Point step = gesture.translationInView(frameView_.get());
            // Zeroing the translation makes each callback deliver only the step since the last
            // one. A finger 5 and then 8 points from its start gives steps of 5 and 3; without
            // this the picture would move 13.
            gesture.setTranslation({ 0, 0 }, frameView_.get());
            applyMove(step);
        } else if (gesture.state() != GestureState::Possible) {
            // Ended, Cancelled and Failed arrive here; endTransform() ignores the call if nothing
            // had begun.
            endTransform();
        }
    });
    // The recognisers sit on the frame view, not the root, so touches on the toolbar, its sibling,
    // do not reach them.
    frameView_->addGestureRecognizer(pan);
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    pinch->addTarget([this](GestureRecognizer& recognizer) {
        auto& gesture = static_cast<PinchGestureRecognizer&>(recognizer);
        if (gesture.state() == GestureState::Began || gesture.state() == GestureState::Changed) {
            beginTransform();
            const double factor = gesture.scale();
            // Same stepping as the pan, but by factors: a finger distance going 100, 120, 150
            // gives 1.2 and then 1.25, together 1.5.
            gesture.setScale(1);
            applyZoom(factor, cropRect_.center());
        } else if (gesture.state() != GestureState::Possible) {
            endTransform();
        }
    });
    frameView_->addGestureRecognizer(pinch);
    // Shows images that were set before the view loaded, when applyPicture() had no view to fill.
    applyPicture();
}

void ImageCropViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Only the first layout with an image places it; later ones keep the user's placement.
    if (!placed_ && sourceImage_)
        reset(false);
}

double ImageCropViewController::coverScale() const
{
    if (!sourceImage_)
        return 1;
    const Size size = sourceImage_->size();
    if (size.width <= 0 || size.height <= 0)
        return 1;
    // The larger ratio covers the frame on both axes. A 600 by 400 image in a 300 by 300 crop
    // gives max(0.5, 0.75) = 0.75, so it shows at 450 by 300.
    return std::max(cropRect_.width() / size.width, cropRect_.height() / size.height);
}

Rect ImageCropViewController::pictureFrame() const
{
    if (!sourceImage_)
        return {};
    const Size size = sourceImage_->size();
    const double scale = coverScale() * zoom_;
    const double width = size.width * scale, height = size.height * scale;
    return Rect(centre_.x - width / 2, centre_.y - height / 2, width, height);
}

void ImageCropViewController::reset(bool animated)
{
    zoom_ = 1;
    centre_ = cropRect_.center();
    placed_ = true;
    if (animated)
        View::animate(0.3, [this] { applyPicture(); });
    else
        applyPicture();
}

void ImageCropViewController::clampToFrame()
{
    if (!checkBounds_ || !sourceImage_)
        return;
    // Covering the frame needs at least the covering scale.
    zoom_ = std::max(zoom_, 1.0);
    // At zoom 1 or more the picture is at least as large as the crop, so at most one edge per axis
    // can leave a gap, and closing it opens none opposite. With the crop starting at x 10 and the
    // picture at 30, the centre moves 20 to the left.
    const Rect picture = pictureFrame();
    if (picture.x() > cropRect_.x())
        centre_.x -= picture.x() - cropRect_.x();
    if (picture.maxX() < cropRect_.maxX())
        centre_.x += cropRect_.maxX() - picture.maxX();
    if (picture.y() > cropRect_.y())
        centre_.y -= picture.y() - cropRect_.y();
    if (picture.maxY() < cropRect_.maxY())
        centre_.y += cropRect_.maxY() - picture.maxY();
}

void ImageCropViewController::applyPicture()
{
    if (!imageView_)
        return;
    imageView_->setImage(previewImage_ ? previewImage_ : sourceImage_);
    imageView_->setFrame(pictureFrame());
    if (overlay_)
        overlay_->setNeedsLayout();
}

void ImageCropViewController::moveBy(Point delta)
{
    beginTransform();
    applyMove(delta);
    endTransform();
}

void ImageCropViewController::zoomBy(double factor, Point anchor)
{
    beginTransform();
    applyZoom(factor, anchor);
    endTransform();
}

void ImageCropViewController::applyMove(Point delta)
{
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        return;
    centre_ = { centre_.x + delta.x, centre_.y + delta.y };
    clampToFrame();
    applyPicture();
}

void ImageCropViewController::applyZoom(double factor, Point anchor)
{
    // Written as a negation so that NaN is turned away too.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // The point under the anchor stays there.
    const double wanted = std::clamp(zoom_ * factor, minimumScale_, std::max(minimumScale_, maximumScale_));
    // The ratio really applied, which the limits may make smaller than the factor. With the anchor
    // at 160, the centre at 200 and zoom going from 1 to 2, the centre moves to 240; if the
    // maximum were 1.5 it would stop at 220.
    const double k = wanted / zoom_;
    centre_ = { anchor.x + (centre_.x - anchor.x) * k, anchor.y + (centre_.y - anchor.y) * k };
    zoom_ = wanted;
    clampToFrame();
    applyPicture();
}

void ImageCropViewController::beginTransform()
{
    if (transforming_)
        return;
    // Gestures call this on every change, and the flag lets the hook run once per transform. It is
    // set before the hook, so a hook that calls back in returns at once.
    transforming_ = true;
    startTransformHook();
}

void ImageCropViewController::endTransform()
{
    if (!transforming_)
        return;
    transforming_ = false;
    endTransformHook();
}

std::shared_ptr<Image> ImageCropViewController::croppedImage() const
{
    if (!sourceImage_)
        return nullptr;
    const Rect picture = pictureFrame();
    const double scale = coverScale() * zoom_;
    if (!(scale > 0) || picture.isEmpty())
        return nullptr;
    // Maps the crop from view points back to source image units. With the 450 by 300 picture
    // centred on a 300-point crop, its left edge lies 75 points outside, so the cut starts at 75 /
    // 0.75 = 100 and is 400 by 400.
    const Rect inPicture((cropRect_.x() - picture.x()) / scale, (cropRect_.y() - picture.y()) / scale,
                         cropRect_.width() / scale, cropRect_.height() / scale);
    return sourceImage_->croppedTo(inPicture);
}

void ImageCropViewController::done()
{
    // The local copy keeps the callable alive even if it replaces doneCallback while running.
    auto callback = doneCallback;
    if (callback)
        callback(croppedImage(), false);
}

void ImageCropViewController::cancel()
{
    auto callback = doneCallback;
    // The flag tells cancelling apart, since done() also passes null when there is nothing to
    // crop.
    if (callback)
        callback(nullptr, true);
}

} // namespace platform
