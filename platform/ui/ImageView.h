#pragma once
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
    void setHighlighted(bool on) { highlighted_ = on; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void drawContent(Canvas& canvas) const override;
    // Where an image of `size` lands in `bounds` for a content mode.
    static Rect placement(Size image, const Rect& bounds, ContentMode mode);

protected:
    void describe(std::string& line) const override;

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
};

} // namespace platform
