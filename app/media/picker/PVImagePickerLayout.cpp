/*
 * Registers one builder per named screen or cell, so the picker's views can be created by name
 * instead of from a layout file. The picker's constructor runs the registration, and its view
 * setup later asks for the navigation stack, which arrives with the album list already as root.
 * Each builder makes a new object and ignores the responder it is given.
 */
#include "media/picker/PVImagePickerLayout.h"

#include <mutex>

#include "media/picker/PVAlbumCell.h"
#include "media/picker/PVAlbumsViewController.h"
#include "media/picker/PVAssetCell.h"
#include "media/picker/PVAssetsViewController.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVToolbarNavigationController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

using namespace platform;

namespace {

// Registration and lookup must form the same name, for example "PVImagePicker/AssetCell".
std::string pickerLayoutName(const char* name)
{
    return std::string(kPVImagePickerResource) + "/" + name;
}

} // namespace

void registerPVImagePickerLayout()
{
    static std::once_flag once;
    // Every new picker calls this, so the flag keeps the builders from being registered again,
    // also when threads race.
    std::call_once(once, [] {
        InterfaceRegistry::registerBuilder(pickerLayoutName("PVAlbumsNavigationController"), [](Responder*) {
            auto albums = std::make_shared<PVAlbumsViewController>();
            // The list owns the cancel button through its navigation item; a strong capture in the
            // button's action would keep both alive forever.
            std::weak_ptr<PVAlbumsViewController> weakAlbums = albums;
            auto cancel = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weakAlbums](BarButtonItem&) {
                if (auto a = weakAlbums.lock())
                    a->cancel();
            });
            cancel->setTitle("取消");
            albums->navigationItem().setLeftBarButtonItem(cancel);
            auto navigation = PVToolbarNavigationController::create();
            navigation->setViewControllers({ albums }, false);
            return std::static_pointer_cast<Responder>(navigation);
        });
        InterfaceRegistry::registerBuilder(pickerLayoutName("PVAssetsViewController"), [](Responder*) {
            return std::static_pointer_cast<Responder>(std::make_shared<PVAssetsViewController>());
        });
        InterfaceRegistry::registerBuilder(pickerLayoutName("AlbumCell"), [](Responder*) {
            return std::static_pointer_cast<Responder>(std::make_shared<PVAlbumCell>());
        });
        InterfaceRegistry::registerBuilder(pickerLayoutName("AssetCell"), [](Responder*) {
            auto cell = std::make_shared<PVAssetCell>();
            cell->setReuseIdentifier("AssetCell");
            return std::static_pointer_cast<Responder>(cell);
        });
        InterfaceRegistry::registerBuilder(pickerLayoutName("FooterView"), [](Responder*) {
            // The width of 320 is only a starting value; the label's flexible width lets it follow
            // the footer when that is resized.
            auto footer = std::make_shared<CollectionReusableView>(Rect { 0, 0, 320, PVAssetsViewController::kFooterHeight });
            footer->setReuseIdentifier("FooterView");
            auto label = std::make_shared<Label>(Rect { 0, 0, 320, PVAssetsViewController::kFooterHeight });
            // The footer is a plain reusable view without a label member, so the tag serves as the
            // handle for finding the label.
            label->setTag(1);
            label->setFont(Font::systemFont(17));
            label->setTextColor(Color::black());
            label->setTextAlignment(TextAlignment::Center);
            label->setAutoresizingMask(Autoresizing::FlexibleWidth);
            footer->addSubview(label);
            return std::static_pointer_cast<Responder>(footer);
        });
    });
}
