#pragma once
#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class VWImage;
class VWImageScrollView;

namespace platform {
class Image;
class ImageView;
}

// Posted by a page view or its zoom scroll view after a single tap; the
// sender is the page view.
constexpr const char* kVWImageViewerToggleBars = "VWImageViewerToggleBars";
// Posted by a page view when a picture of its item is on screen or its
// download failed; the sender is the item (VWImage*), the user information
// {"failed": bool}.
constexpr const char* kVWImageViewerDidFinishLoading = "VWImageViewerDidFinishLoading";

// One page of the image viewer: shows an item (loading it when needed),
// fades it in, reports loading and failure, and zooms by pinch and double
// tap inside its zoom scroll view.
class VWImageView : public platform::View, public platform::ScrollViewDelegate {
public:
    static constexpr int kImageViewTag = 257;

    static std::shared_ptr<VWImageView> create(platform::Rect frame);
    explicit VWImageView(platform::Rect frame);
    ~VWImageView() override;

    std::shared_ptr<VWImage> image() const { return image_; }
    // The same item again changes nothing (items compare by identity).
    void setImage(const std::shared_ptr<VWImage>& image);
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<VWImageScrollView> scrollView() const { return scrollView_; }
    bool loading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }
    bool touchesBeganReceived() const { return touchesBeganReceived_; }

    // Out of the viewer's window of pages: tag -1 and the download stopped;
    // the item and its picture stay until another item is set.
    void prepareForReuse();
    void changeBackgroundColor(platform::Color color);
    void killScrollViewZoom();
    void toggleBars();

    // --- Zooming ---
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override;
    void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view, double scale) override;

    void touchesBegan(const std::vector<platform::Touch>& touches) override;
    void touchesEnded(const std::vector<platform::Touch>& touches) override;

private:
    void setupImageViewWithImage(const std::shared_ptr<platform::Image>& picture);
    void handleFailedImage();
    void finish();
    void postLoaded(bool failed);

    std::shared_ptr<VWImage> image_;
    std::shared_ptr<VWImageScrollView> scrollView_;
    std::shared_ptr<platform::ImageView> imageView_;
    bool loading_ = false;
    bool touchesBeganReceived_ = false;
};
