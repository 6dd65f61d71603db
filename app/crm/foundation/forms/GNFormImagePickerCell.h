#pragma once
#include "crm/foundation/forms/GNFormBaseCell.h"
#include "platform/devices/ImagePickerController.h"

namespace platform {
class Image;
}

// A picture row: the picture at the right; a tap offers the camera or the
// photo library ("Take Photo", "Photo Library", "Cancel"), or, for a
// read-only row, shows the picture full screen.
class GNFormImagePickerCell : public GNFormBaseCell, public platform::ImagePickerControllerDelegate {
public:
    static constexpr const char* kTakePhoto = "Take Photo";
    static constexpr const char* kPhotoLibrary = "Photo Library";
    static constexpr const char* kCancel = "Cancel";

    using GNFormBaseCell::GNFormBaseCell;
    ~GNFormImagePickerCell() override;

    std::shared_ptr<platform::ImageView> imagePickerView() const;
    std::shared_ptr<platform::Image> imageValue() const;
    const std::shared_ptr<platform::ImagePickerController>& imagePickerController();

    void setUp() override;
    void update() override;
    void layoutSubviews() override;
    void didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller) override;
    // 0 the camera, 1 the photo library, anything else nothing.
    void didSelectButtonIndex(int index);
    static double heightForField(const GNFormField&, double) { return 84; }

    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
        const std::shared_ptr<platform::Image>& image, const Json& editingInfo) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

private:
    std::shared_ptr<platform::ImagePickerController> picker_;
    std::weak_ptr<platform::ViewController> controller_;
};
