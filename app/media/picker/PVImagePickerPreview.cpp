/*
 * Loads one full picture per selected asset off the main thread, then opens an image viewer with
 * the batch on the main thread. Two sources feed this path: photo library assets read through an
 * image manager, or stored URLs that are first resolved to assets. Pictures and their assets
 * travel together in one shared record, so a position the viewer reports leads back to the asset
 * to drop from the selection. The picker is held weakly along the way; once it is gone, the
 * remaining steps end without calling back.
 */
#include "media/picker/PVImagePickerPreview.h"

#include <algorithm>

#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "media/picker/PVImagePickerController.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

using namespace platform;

namespace {

// The two vectors run in parallel: a loaded asset is appended to both and a failed one to neither,
// so the same index fits both.
struct PreviewPictures {
    std::vector<std::shared_ptr<Image>> pictures;
    std::vector<PVPickedAsset> assets;  // the asset shown at each position
};

// Unticked pictures leave the selection (only where several may be chosen).
void deselectUnticked(PVImagePickerController& picker, const PreviewPictures& shown,
    const VWImageViewerViewController::UncheckedPositions& unticked)
{
    if (!picker.allowsMultipleSelection())
        return;
    // Being listed is what counts as unticked here; the flag is not consulted.
    for (const auto& [position, flag] : unticked) {
        // A position outside the loaded pictures is skipped, so with three pictures only 0 to 2
        // reach the lookup.
        if (position < 0 || static_cast<std::size_t>(position) >= shown.assets.size())
            continue;
        const auto& asset = shown.assets[static_cast<std::size_t>(position)];
        if (const auto* photo = std::get_if<std::shared_ptr<PhotoAsset>>(&asset)) {
            picker.removeSelectedAsset(**photo);
        } else {
            // Assets of this kind are selected by URL, so the URL is the key to remove; std::erase
            // drops every equal entry and does nothing when there is none.
            const std::string url = std::get<std::shared_ptr<AssetsLibraryAsset>>(asset)->defaultRepresentation().url();
            std::erase(picker.selectedAssetURLs(), url);
        }
    }
}

void showPreviewViewer(const std::weak_ptr<PVImagePickerController>& weakPicker, const std::shared_ptr<View>& hudView,
    std::shared_ptr<PreviewPictures> shown, std::function<void(bool)> onLeave)
{
    // The indicator comes down before the picker is checked, so it also goes away when the picker
    // no longer exists.
    hideHudInView(hudView);
    if (!weakPicker.lock())
        return;
    std::vector<std::shared_ptr<VWImage>> items;
    for (const auto& picture : shown->pictures)
        items.push_back(VWBasicImage::initWithImage(picture));
    auto viewer = std::make_shared<VWImageViewerViewController>(std::make_shared<VWBasicImageSource>(std::move(items)), 0);
    viewer->sending = true;
    viewer->bDisplayViewOriginalBtn = false;
    // Both exits share this body and differ only in the value of send. The closures keep the
    // loaded record alive but not the picker.
    auto leave = [weakPicker, shown, onLeave](bool send) {
        return [weakPicker, shown, onLeave, send](const VWImageViewerViewController::UncheckedPositions& unticked) {
            auto picker = weakPicker.lock();
            if (!picker)
                return;
            // The selection is trimmed before onLeave runs, so the callback already finds it
            // without the unticked assets.
            deselectUnticked(*picker, *shown, unticked);
            if (onLeave)
                onLeave(send);
        };
    };
    viewer->finishBlock = leave(false);
    viewer->sendBlock = leave(true);
    viewer->show();
}

} // namespace

void openPickerPreview(PVImagePickerController& picker, const std::shared_ptr<View>& hudView,
    std::shared_ptr<ImageManager> manager, std::function<void(bool send)> onLeave)
{
    showHudInView(hudView, kPickerPreviewPreparing);
    std::weak_ptr<PVImagePickerController> weakPicker =
        std::static_pointer_cast<PVImagePickerController>(picker.sharedFromThis());
    const double scale = Screen::main().scale();
    if (PVImagePickerController::usesPhotoLibrary()) {
        // The background block works on this copy, so ticking or unticking in the picker during
        // loading does not disturb its loop.
        const auto selection = picker.selectedAssets();
        performBlockOnBackground([weakPicker, hudView, manager, onLeave, selection, scale] {
            auto shown = std::make_shared<PreviewPictures>();
            ImageRequestOptions options;
            // The handler below writes to a local by reference and the loop reads that local right
            // after the call, so the request has to finish before it returns.
            options.synchronous = true;
            for (const auto& asset : selection) {
                std::shared_ptr<Image> picture;
                manager->requestImageDataForAsset(asset, &options, [&](std::optional<std::string> data, std::string) {
                    if (data)
                        picture = Image::fromData(*data, scale);
                });
                // A picture that cannot be made is left out.
                if (!picture)
                    continue;
                shown->pictures.push_back(std::move(picture));
                shown->assets.push_back(asset);
            }
            performBlockOnMainThreadWaitUntilDone([weakPicker, hudView, shown, onLeave] {
                showPreviewViewer(weakPicker, hudView, shown, onLeave);
            }, true);
        });
        return;
    }
    // Without the photo library the selection consists of URLs, which are resolved to assets
    // first. The completion then moves the reading of the pictures to the background itself.
    picker.fetchAssetsFromSelectedAssetURLsWithCompletion(
        [weakPicker, hudView, onLeave](std::vector<std::shared_ptr<AssetsLibraryAsset>> found) {
            performBlockOnBackground([weakPicker, hudView, onLeave, found] {
                auto shown = std::make_shared<PreviewPictures>();
                for (const auto& asset : found) {
                    auto picture = asset->defaultRepresentation().fullScreenImage();
                    if (!picture)
                        continue;
                    shown->pictures.push_back(std::move(picture));
                    shown->assets.push_back(asset);
                }
                performBlockOnMainThreadWaitUntilDone([weakPicker, hudView, shown, onLeave] {
                    showPreviewViewer(weakPicker, hudView, shown, onLeave);
                }, true);
            });
        });
}
