/*
 * Shows one picture, placed in the bounds by content mode, and plays an animated picture by
 * swapping that one picture on a repeating main-loop timer. Still pictures and animation frames
 * both arrive through setImage, so sizing looks at image_ alone and drawing does too unless a
 * highlighted picture takes its place. startAnimating sets the step and the timer, each tick goes
 * to showDueFrame, and a nonzero timer id is what counts as animating.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"

namespace platform {

ImageView::ImageView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : View(image ? Rect(Point {}, image->size()) : Rect())
    , image_(std::move(image))
{
    setUserInteractionEnabled(false);
}

ImageView::~ImageView()
{
    stopAnimating();
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
}

void ImageView::setAnimatedImage(std::shared_ptr<AnimatedImage> image)
{
    // Read before stopAnimating clears the timer id, so that a view that was playing goes on
    // playing with the new picture.
    const bool wasAnimating = isAnimating();
    stopAnimating();
    animatedImage_ = std::move(image);
    setImage(animatedImage_ ? animatedImage_->frames().front() : nullptr);
    if (wasAnimating && animatedImage_)
        startAnimating();
}

void ImageView::startAnimating()
{
    if (!animatedImage_ || isAnimating() || animatedImage_->frames().size() < 2)
        return;
    // The timer runs at the shortest frame's time, and longer frames simply last several ticks:
    // with frames of 0.1 s and 0.3 s it fires every 0.1 s and the second frame stays for three
    // ticks.
    double step = animatedImage_->frameSeconds().front();
    for (double s : animatedImage_->frameSeconds())
        step = std::min(step, s);
    animationStep_ = step;
    animationTicks_ = 0;
    // The time shown is counted in the timer's own steps, so a frame is due
    // exactly when its step fires. The timer lives no longer than the view:
    // the destructor cancels it.
    animationTimer_ = RunLoop::main().scheduleRepeating(step, [this] {
        ++animationTicks_;
        showDueFrame();
    });
}

void ImageView::stopAnimating()
{
    if (animationTimer_)
        RunLoop::main().cancel(animationTimer_);
    // isAnimating reads this id; if it stayed nonzero, startAnimating would return early and never
    // play again.
    animationTimer_ = 0;
}

void ImageView::showDueFrame()
{
    if (!animatedImage_)
        return;
    // A hair past the step, so that rounding never shows a frame early.
    const auto& frame = animatedImage_->frameAt(static_cast<double>(animationTicks_) * animationStep_ + 1e-9);
    // Several ticks can fall in one frame; skipping the same picture saves a needless layout
    // invalidation.
    if (frame != image_)
        setImage(frame);
}

Size ImageView::sizeThatFits(Size) const
{
    return image_ ? image_->size() : Size {};
}

Size ImageView::intrinsicContentSize() const
{
    // Without a picture the view claims no size of its own in layout, whereas sizeThatFits answers
    // zero.
    return image_ ? image_->size() : Size { kNoIntrinsicMetric, kNoIntrinsicMetric };
}

Rect ImageView::placement(Size s, const Rect& b, ContentMode mode)
{
    // An empty picture would divide by zero in the aspect modes below.
    if (s.width <= 0 || s.height <= 0)
        return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A 200x100 picture in 100x100 bounds has sx 0.5 and sy 1. Fit takes 0.5 and gives 100x50
        // at y 25; fill takes 1 and gives 200x100 at x -50, whose overhang the clip in drawContent
        // cuts off.
        double sx = b.width() / s.width, sy = b.height() / s.height;
        double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        double w = s.width * k, h = s.height * k;
        return Rect(b.x() + (b.width() - w) / 2, b.y() + (b.height() - h) / 2, w, h);
    }
    case ContentMode::Center: return Rect(b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height);
    case ContentMode::Top: return Rect(b.midX() - s.width / 2, b.y(), s.width, s.height);
    case ContentMode::Bottom: return Rect(b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height);
    case ContentMode::Left: return Rect(b.x(), b.midY() - s.height / 2, s.width, s.height);
    case ContentMode::Right: return Rect(b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height);
    }
    return b;
}

void ImageView::drawContent(Canvas& canvas) const
{
    auto img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!img)
        return;
    canvas.save();
    canvas.clipRect(bounds());
    const Rect place = placement(img->size(), Rect(0, 0, bounds().width(), bounds().height()), contentMode());
    if (img->isTemplate())
        canvas.drawImageTinted(*img, place, tintColor());
    else
        canvas.drawImage(*img, place);
    canvas.restore();
}

void ImageView::describe(std::string& line) const
{
    if (image_) {
        Size s = image_->size();
        line += " image=" + std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
    }
    View::describe(line);
}

} // namespace platform
