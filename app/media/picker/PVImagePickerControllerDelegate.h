#pragma once
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {
class AssetsLibraryAsset;
class PhotoAsset;
}

class PVImagePickerController;

// A picked asset: of the photo framework from system version 8 on, of the
// older assets library below it.
using PVPickedAsset = std::variant<std::shared_ptr<platform::PhotoAsset>, std::shared_ptr<platform::AssetsLibraryAsset>>;

// What the picker reports. Every method is optional; the picker never
// dismisses itself.
class PVImagePickerControllerDelegate {
public:
    virtual ~PVImagePickerControllerDelegate() = default;
    virtual void pv_imagePickerControllerDidCancel(PVImagePickerController&) { }
    virtual void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&, const std::vector<PVPickedAsset>&) { }
    // An answer replaces the picker's own limits; nothing means the delegate
    // does not decide.
    virtual std::optional<bool> pv_imagePickerControllerShouldSelectAsset(PVImagePickerController&, const PVPickedAsset&)
    {
        return std::nullopt;
    }
    virtual void pv_imagePickerControllerDidSelectAsset(PVImagePickerController&, const PVPickedAsset&) { }
    virtual void pv_imagePickerControllerDidDeselectAsset(PVImagePickerController&, const PVPickedAsset&) { }
};
