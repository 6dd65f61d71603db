/*
 * Adds a picture to the camera roll as a new photo, provided there is a picture and photo access
 * is granted. Success and failure leave by the same exit, which posts the completion to the main
 * loop; an empty error means the photo was added.
 */
#include "platform/devices/AlbumWriter.h"

#include <chrono>

#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"

namespace platform {

void imageWriteToSavedPhotosAlbum(const std::shared_ptr<Image>& image,
    std::function<void(const std::optional<std::string>& error)> completion)
{
    std::optional<std::string> error;
    if (!image) {
        error = "no picture";
    } else if (PhotoLibrary::authorizationStatus() != AuthorizationStatus::Authorized) {
        error = "User denied access";
    } else {
        auto& library = PhotoLibrary::shared();
        auto roll = library.collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumUserLibrary);
        // A library that has no camera roll yet gets one here, so the new asset has a collection
        // to go into.
        if (!roll)
            roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        PhotoAsset::Seed seed;
        seed.mediaType = AssetMediaType::Image;
        seed.pixelWidth = image->pixelWidth();
        seed.pixelHeight = image->pixelHeight();
        seed.jpegData = image->jpegData(0.9);
        seed.creationDate = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        library.addAsset(std::move(seed), { roll });
    }
    if (completion)
        RunLoop::main().post([completion = std::move(completion), error] { completion(error); });
}

} // namespace platform
