#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "media/QRBMetaImage.h"
#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "platform/foundation/Json.h"

class VWBasicImage;
class VWImageViewerViewController;

namespace platform {
class Image;
class ViewController;
}

// Opens a list of pictures full screen from a start position, whatever the
// screen holds of them: server URL texts, server dictionaries with a "url",
// pictures, or picked pictures. Preview shows them in the image viewer;
// edit opens the compose-time viewer, whose delete removes the picture on
// screen from the list and tells the caller its position.
//
// The caller keeps the returned manager while the viewer is open; the
// viewer holds it only weakly.
class OAPreviewImagesManager : public VWImageViewerViewControllerDelegate,
                               public std::enable_shared_from_this<OAPreviewImagesManager> {
public:
    using Entry = std::variant<std::string, Json, std::shared_ptr<platform::Image>, QRBMetaImagePtr>;
    using SuccessBlock = std::function<void(std::uint64_t position)>;

    // Nothing for an empty list. The start position wraps: it is taken as
    // an unsigned 64-bit number modulo the count.
    static std::shared_ptr<OAPreviewImagesManager> previewInViewController(
        const std::shared_ptr<platform::ViewController>& caller, const std::vector<Entry>& list, std::int64_t defaultIndex);
    static std::shared_ptr<OAPreviewImagesManager> editInViewController(
        const std::shared_ptr<platform::ViewController>& caller, const std::vector<Entry>& list, std::int64_t defaultIndex,
        SuccessBlock successBlock, std::function<void()> cancelBlock);

    // One entry as a viewer item, or nothing for what cannot be shown.
    static std::shared_ptr<VWBasicImage> vwBasicImageWithRawImage(const Entry& entry);

    std::shared_ptr<VWImageViewerViewController> imageViewController() const { return imageViewController_; }
    // The entries handed in, less those deleted in edit mode.
    const std::vector<Entry>& selectedImages() const { return selectedImages_; }

    // The calling screen's navigation bar comes back as the viewer closes.
    void imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController& viewer,
                                                                    bool animated) override;

private:
    static std::shared_ptr<OAPreviewImagesManager> begin(const std::shared_ptr<platform::ViewController>& caller,
                                                         const std::vector<Entry>& list);

    std::shared_ptr<VWImageViewerViewController> imageViewController_;
    std::weak_ptr<platform::ViewController> callerVC_;
    std::vector<Entry> selectedImages_;
    SuccessBlock successBlock_;
    std::function<void()> cancelBlock_;  // kept, never called
};
