#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/MLSRemoteImageDelegate.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform {
class ActivityIndicatorView;
class Button;
class Image;
class ImageView;
class Path;
}

// A round avatar: a button showing a placeholder, then the picture of its
// URL (loaded through MLSRemoteImage with a spinner), under a mask in the
// colour of what lies behind it that covers the corners, so the picture
// looks round without clipping. A failed load without placeholder shows the
// failure sign and loads again on the next tap; other taps go to the tap
// block, else to the target's action.
class MLSCircleRemoteImageButton : public platform::View, public MLSRemoteImageDelegate {
public:
    enum Status { kStatusNone = 0, kStatusLoaded = 1, kStatusFailed = 2 };
    using Action = std::function<void(MLSCircleRemoteImageButton& sender)>;

    explicit MLSCircleRemoteImageButton(platform::Rect frame = {});

    // --- Picture ---
    std::shared_ptr<platform::Image> defaultImage() const { return defaultImage_; }
    // Shown at once.
    void setDefaultImage(std::shared_ptr<platform::Image> image);
    const std::string& imageURL() const { return imageURL_; }
    // Shows the placeholder and loads the URL; an empty URL only shows the
    // placeholder.
    void setImageURL(const std::string& url);
    int status() const { return status_; }
    void cancelCurrentImageLoad();

    // --- Mask ---
    std::optional<platform::Color> maskNormalColor() const { return maskNormalColor_; }
    void setMaskNormalColor(std::optional<platform::Color> color);
    std::optional<platform::Color> maskHighlightedColor() const { return maskHighlightedColor_; }
    void setMaskHighlightedColor(std::optional<platform::Color> color);
    std::shared_ptr<platform::ImageView> maskImageView() const { return maskImageView_; }
    // The colour behind the button: the nearest opaque background going up,
    // a window's own (possibly none), white when the walk finds nothing.
    std::optional<platform::Color> getRenderColorForMask() const;
    std::shared_ptr<platform::Image> highlightImage(bool highlighted) const;
    // Everything outside the circle inscribed in the size (even-odd fill).
    static platform::Path makeMaskLayer(platform::Size size);
    // One picture per colour and size, drawn once for the process, at the
    // size it is shown at (a square of 100 points when none is given): a
    // mask resampled at every frame would cost more than the rest of a row.
    static std::shared_ptr<platform::Image> makeMaskImageWithBorderColor(std::optional<platform::Color> color,
        std::optional<platform::Size> size = std::nullopt);

    // --- Taps ---
    // The target is held weakly; the action runs only while it lives.
    void addTarget(std::weak_ptr<void> target, Action action);
    std::function<void()> tapBlock;
    std::shared_ptr<void> meta;
    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    // The round look comes from the mask alone.
    void setCircle() { }

    // --- Spinner ---
    void startLoadingAnimation();
    void stopLoadingAnimation();

    std::shared_ptr<platform::Button> button() const { return button_; }
    std::shared_ptr<platform::ActivityIndicatorView> spinner() const { return spinner_; }

    // Shows the loader's picture when it is the one of this button's URL.
    void remoteImageDidFinishLoading(MLSRemoteImage& image) override;

    void layoutSubviews() override;

private:
    void createSubviews();
    void didClick();
    void showBackground(const std::shared_ptr<platform::Image>& image);

    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<platform::ActivityIndicatorView> spinner_;
    std::shared_ptr<platform::ImageView> maskImageView_;
    std::shared_ptr<platform::Image> defaultImage_;
    std::string imageURL_;
    std::string currentURL_;
    std::optional<platform::Color> maskNormalColor_;
    std::optional<platform::Color> maskHighlightedColor_;
    std::weak_ptr<void> target_;
    Action action_;
    double radius_ = 0;
    int status_ = kStatusNone;
};
