/*
 * Runs one round of adding pictures: a sheet offers camera or album, the chosen picker reports
 * back through its delegate methods, and the result is appended to the list the caller handed in.
 * That list and the number still free are set before the sheet is shown, and the free number
 * becomes the album picker's limit. The round ends through the success, failure or cancel block.
 * Album pictures are scaled before they join the list, while camera photos join as they are.
 */
#include "media/OAAddImagesManager.h"

#include <cmath>

#include "SDK/NetClient/Timing.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/customViews/AlertBox.h"
#include "media/QRBMetaImageConvenience.h"
#include "media/picker/PVImagePickerController.h"
#include "platform/devices/AlbumWriter.h"
#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/StringsTable.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOperations.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
constexpr const char* kAddImagesFullMessage = "图片最多只能添加%d张";
constexpr const char* kAddImagesNoCamera = "无摄像头";
constexpr const char* kAddImagesCameraOnlyTitle = "管理员要求现场拍照";

// Waits for the work to finish, which is what lets scaleImage hand in a block that refers to its
// local variables.
template <class F>
void onMainWaiting(F&& work)
{
    performBlockOnMainThreadWaitUntilDone(std::forward<F>(work), true);
}
} // namespace

std::shared_ptr<OAAddImagesManager> OAAddImagesManager::showInViewControllerWithImagesList(
    const std::shared_ptr<ViewController>& caller, const std::vector<ImagePtr>& images, SuccessBlock successBlock,
    Block failureBlock, Block cancelBlock)
{
    // Has to be a shared_ptr from the start, since showPictureType calls shared_from_this.
    auto manager = std::make_shared<OAAddImagesManager>();
    manager->callerVC_ = caller;
    manager->successBlock_ = std::move(successBlock);
    manager->failureBlock_ = std::move(failureBlock);
    manager->cancelBlock_ = std::move(cancelBlock);
    manager->selectedMetaImages_ = fromImages(images);
    // The size is cast to a signed type so that a list longer than 8 gives a negative number
    // instead of a huge one: 3 pictures leave 5, 9 leave -1, and showPictureType turns the latter
    // away.
    manager->maximumNumberOfSelection_ = kAddImagesMaximum - static_cast<long>(manager->selectedMetaImages_.size());
    manager->showPictureType();
    return manager;
}

// Works on meta images as they come, so their dates and shot types are kept, and sets the extended
// success block instead of the plain one.
std::shared_ptr<OAAddImagesManager> OAAddImagesManager::showInViewControllerWithMetaImagesList(
    const std::shared_ptr<ViewController>& caller, const std::vector<QRBMetaImagePtr>& metaImages, bool accessToAlbum,
    SuccessBlockEx successBlockEx, Block failureBlock, Block cancelBlock)
{
    auto manager = std::make_shared<OAAddImagesManager>();
    manager->callerVC_ = caller;
    manager->accessToAlbum_ = accessToAlbum;
    manager->successBlockEx_ = std::move(successBlockEx);
    manager->failureBlock_ = std::move(failureBlock);
    manager->cancelBlock_ = std::move(cancelBlock);
    manager->selectedMetaImages_ = metaImages;
    manager->maximumNumberOfSelection_ = kAddImagesMaximum - static_cast<long>(metaImages.size());
    manager->showPictureType();
    return manager;
}

// With no place left the message is the whole answer: no sheet appears and none of the caller's
// blocks runs.
void OAAddImagesManager::showPictureType()
{
    if (maximumNumberOfSelection_ < 1) {
        AlertBox::showMessage(formatCounts(kAddImagesFullMessage, { kAddImagesMaximum }), 1.5);
        return;
    }
    auto caller = callerVC();
    // The keyboard goes away before the sheet comes.
    if (caller && caller->isViewLoaded())
        if (auto window = caller->view()->window())
            if (auto* responder = window->firstResponder())
                responder->resignFirstResponder();
    auto sheet = AlertController::create(accessToAlbum_ ? kAddImagesCameraOnlyTitle : "", "", AlertControllerStyle::ActionSheet);
    auto self = shared_from_this();
    // Each action holds the manager, so it stays alive as long as the sheet can still be answered.
    auto button = [self](const char* title, AlertActionStyle style, int index) {
        return AlertAction::create(title, style, [self, index](AlertAction&) { self->actionSheetDidDismissWithButtonIndex(index); });
    };
    sheet->addAction(button("拍照", AlertActionStyle::Default, 0));
    if (!accessToAlbum_)
        sheet->addAction(button("相册", AlertActionStyle::Default, 1));
    // The cancel index follows the buttons before it: 1 when the album is left out, 2 otherwise.
    // actionSheetDidDismissWithButtonIndex has to read the indexes the same way.
    sheet->addAction(button("取消", AlertActionStyle::Cancel, accessToAlbum_ ? 1 : 2));
    // Presented from the topmost controller, as the caller may itself be covered by another one;
    // the caller is the fallback.
    auto host = topMostViewController();
    if (!host)
        host = caller;
    if (host)
        host->presentViewController(sheet, true);
}

// Index 1 means the album or cancel depending on accessToAlbum_, hence the second test; whatever
// is neither camera nor album counts as cancel.
void OAAddImagesManager::actionSheetDidDismissWithButtonIndex(int index)
{
    if (index == 0)
        showImagePicker(true);
    else if (index == 1 && !accessToAlbum_)
        showImagePicker(false);
    else if (cancelBlock_)
        cancelBlock_();
}

void OAAddImagesManager::showImagePicker(bool camera)
{
    auto caller = callerVC();
    if (!caller)
        return;
    auto self = shared_from_this();
    if (!camera) {
        // Coming from the sheet, the limit is at least 1, because showPictureType stops below
        // that; the cast to unsigned relies on it.
        auto picker = makePhotoPicker(std::static_pointer_cast<PVImagePickerControllerDelegate>(self),
            static_cast<unsigned long>(maximumNumberOfSelection_));
        caller->presentViewController(picker, true);
        return;
    }
    // Access is checked before the hardware: a refusal here runs the failure block without the "no
    // camera" message.
    if (!checkCameraAccess()) {
        if (failureBlock_)
            failureBlock_();
        return;
    }
    auto picker = std::make_shared<ImagePickerController>();
    picker->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    picker->setDelegate(std::static_pointer_cast<ImagePickerControllerDelegate>(self));
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
        AlertBox::showMessage(kAddImagesNoCamera, 3);
        if (failureBlock_)
            failureBlock_();
        return;
    }
    picker->setSourceType(ImagePickerSourceType::Camera);
    // The navigation controller presents when there is one, so the camera covers its bar as well
    // as the caller's own view.
    auto presenter = caller->navigationController() ? std::static_pointer_cast<ViewController>(caller->navigationController()) : caller;
    presenter->presentViewController(picker, true);
}

void OAAddImagesManager::imagePickerControllerDidFinishPickingImage(ImagePickerController& picker, const ImagePtr& image,
    const Json&)
{
    // The success block may make the caller drop its last reference to the manager; this one keeps
    // it alive to the end of the method.
    auto keep = shared_from_this();
    // The photo is dated with the present moment and is not scaled, unlike album pictures.
    addMetaImage(std::make_shared<QRBMetaImage>(image, currentTimeSeconds(), QRBMetaImageShotTypeCamera));
    if (picker.sourceType() == ImagePickerSourceType::Camera)
        imageWriteToSavedPhotosAlbum(image);
    if (auto caller = callerVC())
        caller->dismissViewController(true);
    applyStatusBarStyle();
    returnWithSuccess();
}

// The picker is put away before the cancel block runs, so the caller can present something of its
// own from there.
void OAAddImagesManager::pv_imagePickerControllerDidCancel(PVImagePickerController&)
{
    auto self = shared_from_this();
    onMainWaiting([self] {
        self->dismissImagePickerController();
        if (self->cancelBlock_)
            self->cancelBlock_();
    });
}

void OAAddImagesManager::pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&,
    const std::vector<PVPickedAsset>& assets)
{
    auto self = shared_from_this();
    // Decoding and scaling happen on the thread that called; the list is complete before the block
    // below closes the picker and hands it over. Pictures keep the order in which they were
    // picked.
    for (const auto& asset : assets) {
        const auto date = dateForAsset(asset);
        // Photo library assets arrive here already scaled and pass through unchanged; the older
        // kind comes unscaled from imageForALAsset and needs this step.
        auto scaled = scaleImage(imageForAsset(asset));
        // A video or data that do not decode make no picture: left out quietly.
        if (date && scaled)
            addMetaImage(std::make_shared<QRBMetaImage>(scaled, date, QRBMetaImageShotTypeAlbum));
    }
    onMainWaiting([self] {
        self->dismissImagePickerController();
        applyStatusBarStyle();
        self->returnWithSuccess();
    });
}

// Covers both ways a picker can be on screen: presented over the caller, or pushed on its
// navigation stack, where going back to the caller removes everything above it. If the caller is
// gone there is nothing to do.
void OAAddImagesManager::dismissImagePickerController()
{
    auto self = shared_from_this();
    onMainWaiting([self] {
        auto caller = self->callerVC();
        if (!caller)
            return;
        if (caller->presentedViewController())
            caller->dismissViewController(true);
        else if (auto nav = caller->navigationController())
            nav->popToViewController(caller.get(), true);
    });
}

// Keeps the list from growing past 8 whatever a picker delivers: further pictures are dropped
// without a message.
void OAAddImagesManager::addMetaImage(const QRBMetaImagePtr& metaImage)
{
    if (!metaImage || selectedMetaImages_.size() >= static_cast<std::size_t>(kAddImagesMaximum))
        return;
    selectedMetaImages_.push_back(metaImage);
}

// Each entry point sets one of the two blocks, and that decides the form of the result; the list
// includes what the caller handed in.
void OAAddImagesManager::returnWithSuccess()
{
    if (successBlock_)
        successBlock_(toImages(selectedMetaImages_));
    else if (successBlockEx_)
        successBlockEx_(selectedMetaImages_);
}

// The longer side becomes 1500 and the other is rounded down: 3000 by 2000 gives 1500 by 1000, and
// 1000 by 4000 gives 375 by 1500. A square takes the second branch and comes out 1500 by 1500.
OAAddImagesManager::ImagePtr OAAddImagesManager::scaleImage(const ImagePtr& image)
{
    if (!image)
        return nullptr;
    const Size size = image->size();
    if (size.width <= kAddImagesSide && size.height <= kAddImagesSide)
        return image;
    double w = kAddImagesSide;
    double h = kAddImagesSide;
    if (size.width > size.height)
        h = std::floor(size.height * kAddImagesSide / size.width);
    else
        w = std::floor(size.width * kAddImagesSide / size.height);
    ImagePtr scaled;
    onMainWaiting([&] {
        // Brought to scale 1 first, so that the whole numbers passed to the resize are points and
        // pixels alike.
        auto one = image->scale() == 1 ? image : imageAtScale(*image, 1);
        // A very long strip can round to nothing: 10000 by 3 gives a height of 0, which is raised
        // to 1.
        if (one)
            scaled = resizedImage(*one, std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
    });
    // When scaling fails the original goes back, so a result larger than 1500 is possible.
    return scaled ? scaled : image;
}

OAAddImagesManager::ImagePtr OAAddImagesManager::imageForAsset(const PVPickedAsset& asset)
{
    if (const auto* photo = std::get_if<std::shared_ptr<PhotoAsset>>(&asset))
        return imageForPHAsset(*photo);
    if (const auto* old = std::get_if<std::shared_ptr<AssetsLibraryAsset>>(&asset))
        return imageForALAsset(*old);
    return nullptr;
}

OAAddImagesManager::ImagePtr OAAddImagesManager::imageForPHAsset(const std::shared_ptr<PhotoAsset>& asset)
{
    if (!asset)
        return nullptr;
    ImagePtr picture;
    ImageRequestOptions options;
    // The handler writes into a local variable, so the request must be synchronous: the picture
    // has to be there before scaleImage reads it. Missing data leaves it null, and null comes
    // back.
    options.synchronous = true;
    ImageManager::defaultManager().requestImageDataForAsset(asset, &options,
        [&picture](std::optional<std::string> data, std::string) {
            if (data)
                picture = Image::fromData(*data);
        });
    return scaleImage(picture);
}

OAAddImagesManager::ImagePtr OAAddImagesManager::imageForALAsset(const std::shared_ptr<AssetsLibraryAsset>& asset)
{
    // Anything but a photo, such as a video, gives null, and the picking loop then skips it.
    if (!asset || asset->type() != AssetsLibraryAssetType::Photo)
        return nullptr;
    return asset->defaultRepresentation().fullScreenImage();
}

// A null asset, or one without a date, gives no value; the picking loop leaves out such an asset
// even if its picture decodes.
std::optional<double> OAAddImagesManager::dateForAsset(const PVPickedAsset& asset)
{
    if (const auto* photo = std::get_if<std::shared_ptr<PhotoAsset>>(&asset))
        return *photo ? (*photo)->creationDate() : std::nullopt;
    if (const auto* old = std::get_if<std::shared_ptr<AssetsLibraryAsset>>(&asset))
        return *old ? (*old)->date() : std::nullopt;
    return std::nullopt;
}
