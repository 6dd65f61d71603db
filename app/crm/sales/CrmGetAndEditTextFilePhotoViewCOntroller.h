#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "work/comment/QZGetTextAndFileAndPhotoViewController.h"

namespace platform {
class Image;
}

// The composer opened on content that already exists: a text, pictures (as
// pictures, or as the server URLs of pictures already uploaded) and files.
// A send uploads only the pictures added since; imageUrlList() then holds
// the existing URLs followed by the new ones, imageIDList() the ids of the
// new ones. The first entries of imageList() stand for the URLs one to one.
// Main thread.
class CrmGetAndEditTextFilePhotoViewCOntroller : public QZGetTextAndFileAndPhotoViewController,
                                                 public VWImageViewerViewControllerDelegate {
public:
    // A picture, or the server URL of one.
    using Picture = std::variant<std::shared_ptr<platform::Image>, std::string>;
    // Every added picture is scaled so that its longer side is this long.
    static constexpr double kUploadSide = 1500;

    CrmGetAndEditTextFilePhotoViewCOntroller();

    // initWithText:images:files: the kind of the first picture decides: a
    // list of pictures is shown as given, a list of URLs stands for uploaded
    // pictures (shown by URL, a placeholder meanwhile).
    static std::shared_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> initWithText(std::string text,
        const std::vector<Picture>& images, std::vector<FileItem> files);

    // The picture viewer over every picture at `index`, with delete.
    void openGallery(std::int64_t index);

    // Uploads the pictures after the existing URLs; a failure leaves both
    // lists as they were before.
    void postImagesDataWithSuccessBlock(std::function<void(bool success)> completion) override;

    void viewDidLoad() override;
    std::string imageUrlAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void didTapPhotoAtIndex(FileAndPhotoListView&, std::int64_t index) override;
    void imageViewerViewControllerWillDismissViewControllerAnimated(VWImageViewerViewController& viewer,
        bool animated) override;

private:
    std::shared_ptr<CrmGetAndEditTextFilePhotoViewCOntroller> self();
    void removePictureAt(std::int64_t index);
};
