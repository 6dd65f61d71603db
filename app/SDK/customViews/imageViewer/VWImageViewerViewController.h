#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {
class Image;
class ImageView;
class Label;
}

// The full-screen picture viewer, as far as the compose viewer needs it now:
// the pictures, the one on screen, a count "position/number" and closing.
// Subclasses put their own tool bar in layoutToolBar(), which runs once the
// view has loaded.
class VWImageViewerViewController : public platform::ViewController {
public:
    explicit VWImageViewerViewController(std::vector<std::shared_ptr<platform::Image>> images = {},
                                         std::int64_t currentImageIndex = 0);

    const std::vector<std::shared_ptr<platform::Image>>& images() const { return images_; }
    std::int64_t currentImageIndex() const { return currentImageIndex_; }
    // Shows the picture and keeps the count in step.
    void setCurrentImageIndex(std::int64_t index);
    std::shared_ptr<platform::Label> countLabel() const { return countLabel_; }
    void setCountLabel(std::shared_ptr<platform::Label> label);
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }

    // Runs before the viewer closes.
    std::function<void()> finishBlock;
    // When set, back() runs it in place of closing.
    std::function<void()> customClose;
    // Closes the viewer: the finish block, then the custom close or the
    // dismissal (or pop) of the viewer.
    virtual void back();

    void viewDidLoad() override;

protected:
    virtual void layoutToolBar() { }

private:
    void showCurrent();

    std::vector<std::shared_ptr<platform::Image>> images_;
    std::int64_t currentImageIndex_ = 0;
    std::shared_ptr<platform::Label> countLabel_;
    std::shared_ptr<platform::ImageView> imageView_;
};
