/*
 * Shows a field's picture in a table row and lets a tap replace it or view it. update() takes the
 * picture from the field, or loads it by URL when the field's value class is text, and
 * layoutSubviews() fits the view to its proportions. A tap on an editable row leads to the picker,
 * by way of a sheet when there is a camera; the picked image is written to the field, the row's
 * action runs and the row is redrawn. setUp() must come first, because the later steps use the
 * image view it installs.
 */
#include "crm/foundation/forms/GNFormImagePickerCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/Avatars/QRBUserThumbnail.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

GNFormImagePickerCell::~GNFormImagePickerCell()
{
    // Whoever presents the picker may still hold it, so it is told to forget this cell.
    if (picker_)
        picker_->setDelegate({});
}

std::shared_ptr<platform::ImageView> GNFormImagePickerCell::imagePickerView() const
{
    return std::dynamic_pointer_cast<platform::ImageView>(accessoryView());
}

void GNFormImagePickerCell::setUp()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 64, 64));
    // Aspect fill scales the picture until it covers the view, so without clipping the excess
    // would be drawn outside the frame.
    view->setContentMode(platform::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    setAccessoryView(view);
}

// Falls back from the field's value to its placeholder, whose text is taken as the name of a
// bundled image. Null when neither gives a picture.
std::shared_ptr<platform::Image> GNFormImagePickerCell::imageValue() const
{
    const auto& f = *field();
    const GNValue value = f.value();
    if (auto image = value.asImage())
        return image;
    if (f.placeholder().isText())
        return bundleImage(f.placeholder().asText());
    return f.placeholder().asImage();
}

// Made on first use and then kept. shared_from_this() needs the cell to be owned by a shared_ptr
// already, so this can't be called from a constructor.
const std::shared_ptr<platform::ImagePickerController>& GNFormImagePickerCell::imagePickerController()
{
    if (!picker_) {
        picker_ = std::make_shared<platform::ImagePickerController>();
        picker_->setDelegate(std::static_pointer_cast<GNFormImagePickerCell>(shared_from_this()));
    }
    return picker_;
}

void GNFormImagePickerCell::update()
{
    textLabel()->setText(field()->title());
    auto view = imagePickerView();
    if (field()->valueClass().isText()) {
        const std::string url = field()->value().textForm();
        // Cleared first, so that the previous picture doesn't stay while the new one loads or when
        // the URL is empty.
        view->setImage(nullptr);
        if (!url.empty())
            qrb::setImageWithURL(view, url, 1);
    } else {
        view->setImage(imageValue());
    }
    setNeedsLayout();
}

void GNFormImagePickerCell::layoutSubviews()
{
    auto view = imagePickerView();
    // A row 84 high gives h = 64: a 300 by 200 picture becomes 96 wide, and with no picture the
    // view is 128 wide. A picture of zero height gets width 0 instead of a division by zero.
    const double h = std::max(0.0, bounds().height() - 20);
    double w = 2 * h;
    if (auto image = view->image()) {
        const auto size = image->size();
        w = size.height > 0 ? size.width * (h / size.height) : 0;
    }
    view->setFrame(platform::Rect(view->frame().x(), view->frame().y(), w, h));
    GNFormBaseCell::layoutSubviews();
}

void GNFormImagePickerCell::didSelectWithTableView(platform::TableView& table, const std::shared_ptr<platform::ViewController>& controller)
{
    auto f = field();
    if (f->isReadOnly()) {
        std::shared_ptr<VWImage> item;
        if (f->valueClass().isText())
            item = VWBasicImage::initWithImageURL(f->value().textForm());
        else if (auto image = imageValue())
            item = VWBasicImage::initWithImage(image);
        if (!item || !controller || !controller->navigationController())
            return;
        auto viewer = std::make_shared<VWImageViewerViewController>(
            std::make_shared<VWBasicImageSource>(std::vector<std::shared_ptr<VWImage>> { item }));
        controller->navigationController()->pushViewController(viewer, false);
        return;
    }
    resignFirstResponderIn(table);
    if (auto ip = table.indexPathForCell(*this))
        table.deselectRow(*ip, true);
    if (!controller)
        return;
    // Without a camera there is nothing to choose between, so the library opens with no sheet.
    if (!platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera)) {
        imagePickerController()->setSourceType(platform::ImagePickerSourceType::PhotoLibrary);
        controller->presentViewController(imagePickerController(), true);
        return;
    }
    // Held weakly until the sheet is answered; both the choices and Cancel clear it.
    controller_ = controller;
    std::weak_ptr<GNFormImagePickerCell> weak = std::static_pointer_cast<GNFormImagePickerCell>(shared_from_this());
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    sheet->addAction(platform::AlertAction::create(kTakePhoto, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->didSelectButtonIndex(0);
    }));
    sheet->addAction(platform::AlertAction::create(kPhotoLibrary, platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->didSelectButtonIndex(1);
    }));
    sheet->addAction(platform::AlertAction::create(kCancel, platform::AlertActionStyle::Cancel, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->controller_.reset();
    }));
    controller->presentViewController(sheet, true);
}

void GNFormImagePickerCell::didSelectButtonIndex(int index)
{
    auto controller = controller_.lock();
    controller_.reset();
    if (!controller || (index != 0 && index != 1))
        return;
    const auto source = index == 0 ? platform::ImagePickerSourceType::Camera : platform::ImagePickerSourceType::PhotoLibrary;
    // The tap checked the camera alone; this check covers the library too.
    if (!platform::ImagePickerController::isSourceTypeAvailable(source))
        return;
    imagePickerController()->setSourceType(source);
    controller->presentViewController(imagePickerController(), true);
}

void GNFormImagePickerCell::imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
    const std::shared_ptr<platform::Image>& image, const Json&)
{
    // The action may rebuild the table and release this cell, so keep holds it until update() is
    // done. The value is set before the action runs, so the action finds the new picture in the
    // field.
    auto keep = shared_from_this();
    field()->setValue(GNValue::image(image));
    picker.dismissViewController(true);
    runAction();
    update();
}

void GNFormImagePickerCell::imagePickerControllerDidCancel(platform::ImagePickerController& picker)
{
    picker.dismissViewController(true);
}
