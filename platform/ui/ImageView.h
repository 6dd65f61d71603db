#pragma once
#include <cstdint>

#include "platform/graphics/AnimatedImage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(std::shared_ptr<Image> image);
    ~ImageView() override;

    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }

    // An animated picture (a GIF): the view shows its first frame, and from
    // startAnimating() on the frame due on the main loop's clock, repeating,
    // until stopAnimating() or another picture. Setting nullptr stops.
    std::shared_ptr<AnimatedImage> animatedImage() const { return animatedImage_; }
    void setAnimatedImage(std::shared_ptr<AnimatedImage> image);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animationTimer_ != 0; }
    void setHighlighted(bool on) { highlighted_ = on; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void drawContent(Canvas& canvas) const override;
    // Where an image of `size` lands in `bounds` for a content mode.
    static Rect placement(Size image, const Rect& bounds, ContentMode mode);

protected:
    void describe(std::string& line) const override;

private:
    void showDueFrame();

    std::shared_ptr<Image> image_;
    std::shared_ptr<AnimatedImage> animatedImage_;
    std::uint64_t animationTimer_ = 0;
    double animationStep_ = 0;
    std::uint64_t animationTicks_ = 0;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
};

} // namespace platform
