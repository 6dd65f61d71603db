#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/QRBMetaImage.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/devices/ImagePickerController.h"

namespace platform {
class ViewController;
}

constexpr int kAddImagesMaximum = 8;
constexpr double kAddImagesSide = 1500;

// Lets an editor add pictures: the user chooses camera or album, takes a
// photo or picks up to what is left of 8, and the caller gets the whole list,
// what it handed in first. Album pictures come back at most 1500 on the
// longer side, camera photos as taken (and saved into the device's album).
// The caller keeps the manager until the flow has ended.
class OAAddImagesManager : public std::enable_shared_from_this<OAAddImagesManager>,
                           public PVImagePickerControllerDelegate,
                           public platform::ImagePickerControllerDelegate {
public:
    using ImagePtr = QRBMetaImage::ImagePtr;
    using SuccessBlock = std::function<void(const std::vector<ImagePtr>& images)>;
    using SuccessBlockEx = std::function<void(const std::vector<QRBMetaImagePtr>& metaImages)>;
    using Block = std::function<void()>;

    static std::shared_ptr<OAAddImagesManager> showInViewControllerWithImagesList(
        const std::shared_ptr<platform::ViewController>& caller, const std::vector<ImagePtr>& images,
        SuccessBlock successBlock, Block failureBlock, Block cancelBlock);
    // `accessToAlbum` true makes the flow camera-only.
    static std::shared_ptr<OAAddImagesManager> showInViewControllerWithMetaImagesList(
        const std::shared_ptr<platform::ViewController>& caller, const std::vector<QRBMetaImagePtr>& metaImages,
        bool accessToAlbum, SuccessBlockEx successBlockEx, Block failureBlock, Block cancelBlock);

    // At most 1500 on the longer side (whole points), drawn at scale 1.
    static ImagePtr scaleImage(const ImagePtr& image);
    static ImagePtr imageForAsset(const PVPickedAsset& asset);
    static ImagePtr imageForPHAsset(const std::shared_ptr<platform::PhotoAsset>& asset);
    static ImagePtr imageForALAsset(const std::shared_ptr<platform::AssetsLibraryAsset>& asset);
    static std::optional<double> dateForAsset(const PVPickedAsset& asset);

    void showPictureType();
    void actionSheetDidDismissWithButtonIndex(int index);
    // true: the camera; false: the album.
    void showImagePicker(bool camera);
    void addMetaImage(const QRBMetaImagePtr& metaImage);
    void dismissImagePickerController();
    void returnWithSuccess();

    std::shared_ptr<platform::ViewController> callerVC() const { return callerVC_.lock(); }
    long maximumNumberOfSelection() const { return maximumNumberOfSelection_; }
    bool accessToAlbum() const { return accessToAlbum_; }
    const std::vector<QRBMetaImagePtr>& selectedMetaImages() const { return selectedMetaImages_; }

    // The camera.
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker, const ImagePtr& image,
        const Json& editingInfo) override;
    // The photo picker.
    void pv_imagePickerControllerDidCancel(PVImagePickerController& picker) override;
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController& picker,
        const std::vector<PVPickedAsset>& assets) override;

private:
    std::weak_ptr<platform::ViewController> callerVC_;
    long maximumNumberOfSelection_ = kAddImagesMaximum;
    bool accessToAlbum_ = false;
    SuccessBlock successBlock_;
    SuccessBlockEx successBlockEx_;
    Block failureBlock_;
    Block cancelBlock_;
    std::vector<QRBMetaImagePtr> selectedMetaImages_;
};
