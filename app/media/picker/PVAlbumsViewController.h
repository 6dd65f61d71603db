#pragma once
#include <memory>
#include <vector>

#include "platform/devices/FetchResult.h"
#include "platform/devices/PhotoChange.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class AssetsGroup;
class Image;
class PhotoAssetCollection;
}

class PVAssetsViewController;
class PVImagePickerController;

// The picker's list of albums. On its first appearance it opens the first
// album's grid at once, so the user starts in the camera roll and goes back
// for the others.
class PVAlbumsViewController : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::PhotoLibraryChangeObserver {
public:
    PVAlbumsViewController();
    ~PVAlbumsViewController() override;

    std::shared_ptr<PVImagePickerController> imagePickerController() const { return imagePickerController_.lock(); }
    void setImagePickerController(const std::shared_ptr<PVImagePickerController>& picker) { imagePickerController_ = picker; }

    const std::vector<std::shared_ptr<platform::PhotoAssetCollection>>& assetCollections() const { return assetCollections_; }
    const std::vector<std::shared_ptr<platform::AssetsGroup>>& assetsGroups() const { return assetsGroups_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    // The grid of the first album, made on first use.
    std::shared_ptr<PVAssetsViewController> assetsViewController();

    void cancel();
    void done();
    void openGallery();
    void updateSelectionInfo();
    void updateAssetCollections();
    void updateAssetsGroupsWithCompletion(std::function<void()> completion);
    void fetchAssetsGroupsWithTypes(const std::vector<unsigned>& types,
        std::function<void(std::vector<std::shared_ptr<platform::AssetsGroup>>)> completion);
    // Grey background with two outlined picture frames.
    static std::shared_ptr<platform::Image> placeholderImageWithSize(platform::Size size);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<double> heightForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void photoLibraryDidChange(const platform::PhotoChange& change) override;

private:
    std::size_t albumCount() const;
    // The grid for a row, given the picker and the album (the segue).
    void prepareAssetsViewController(PVAssetsViewController& grid, std::size_t row);
    void assetsLibraryChanged();
    void reloadAfterAssetsGroupsUpdate();

    std::weak_ptr<PVImagePickerController> imagePickerController_;
    std::vector<platform::FetchResult<platform::PhotoAssetCollection>> fetchResults_;
    std::vector<std::shared_ptr<platform::PhotoAssetCollection>> assetCollections_;
    std::vector<std::shared_ptr<platform::AssetsGroup>> assetsGroups_;
    std::shared_ptr<PVAssetsViewController> assetsViewController_;
    std::shared_ptr<platform::TableView> tableView_;
    bool isInit_ = false;
    bool observing_ = false;
};
