/*
 * Declares one controller that is at once the data source, the delegate and the library observer
 * for the collection view of a single album. The album can come from either of two libraries, so
 * its state comes in two sets: a collection with an optional fetch result for the photo framework,
 * and a group with a plain list of assets for the older library. The picker is reached through a
 * weak pointer, and a picked item is expressed as PVPickedAsset, which can hold an asset of either
 * library.
 */
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/devices/FetchResult.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/devices/PhotoChange.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class AssetsGroup;
class AssetsLibraryAsset;
class CachingImageManager;
class PhotoAssetCollection;
}

class PVImagePickerController;

// The grid of one album: square thumbnails in the library's order, opened at
// the end, selected within the picker's limits; a footer counts the photos
// and videos. On the photo framework it keeps the thumbnails round the
// visible part prepared and follows library changes item by item.
class PVAssetsViewController : public platform::ViewController,
                               public platform::CollectionViewDataSource,
                               public platform::CollectionViewDelegate,
                               public platform::PhotoLibraryChangeObserver {
public:
    static constexpr double kItemGap = 2;
    // The layout registration builds the footer and its label with this same height, so a change
    // here resizes both.
    static constexpr double kFooterHeight = 66;

    PVAssetsViewController();
    ~PVAssetsViewController() override;

    // Gives null once the picker is gone, because only a weak reference is kept. Take the pointer
    // once, test it and use that copy, which also keeps the picker alive meanwhile.
    std::shared_ptr<PVImagePickerController> imagePickerController() const { return imagePickerController_.lock(); }
    void setImagePickerController(const std::shared_ptr<PVImagePickerController>& picker) { imagePickerController_ = picker; }

    void setAssetCollection(const std::shared_ptr<platform::PhotoAssetCollection>& collection);
    std::shared_ptr<platform::PhotoAssetCollection> assetCollection() const { return assetCollection_; }
    void setAssetsGroup(const std::shared_ptr<platform::AssetsGroup>& group);
    std::shared_ptr<platform::AssetsGroup> assetsGroup() const { return assetsGroup_; }
    // True as soon as either source is set. It does not tell which one, nor whether any assets
    // have been loaded from it.
    bool hasAlbum() const { return assetCollection_ || assetsGroup_; }

    // No value and a fetch result without items are different states, so test the optional before
    // reading a count from it.
    const std::optional<platform::FetchResult<platform::PhotoAsset>>& fetchResult() const { return fetchResult_; }
    std::shared_ptr<platform::CollectionView> collectionView() const { return collectionView_; }
    std::shared_ptr<platform::CachingImageManager> imageManager();
    platform::Rect previousPreheatRect() const { return previousPreheatRect_; }
    std::size_t numberOfItems() const;

    void updateSelectionInfo();
    void openGallery();
    void done();
    void updateCachedAssets();
    void resetCachedAssets();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

    int numberOfItems(platform::CollectionView&, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(platform::CollectionView&,
        const std::string& kind, const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> referenceSizeForFooter(platform::CollectionView&, int section) override;
    bool shouldSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didDeselectItem(platform::CollectionView&, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;

    void photoLibraryDidChange(const platform::PhotoChange& change) override;

private:
    platform::Size itemSize() const;
    platform::Size thumbnailPixelSize() const;
    void updateFetchRequest();
    void updateAssets();
    void findLastSelectedItem();
    void assetsLibraryChanged(const Json& updatedGroups);
    // Returns the variant that the delegate's methods take, so callers need not branch on the
    // library.
    PVPickedAsset pickedAssetAt(std::size_t index) const;
    std::vector<std::shared_ptr<platform::PhotoAsset>> assetsAtIndexPaths(const std::vector<platform::IndexPath>& paths) const;
    void applyChanges(const platform::FetchResultChangeDetails<platform::PhotoAsset>& details);

    // Weak because the picker owns the navigation stack and the stack owns its controllers; a
    // strong pointer back would close a cycle and none of them would be freed.
    std::weak_ptr<PVImagePickerController> imagePickerController_;
    std::shared_ptr<platform::PhotoAssetCollection> assetCollection_;
    std::optional<platform::FetchResult<platform::PhotoAsset>> fetchResult_;
    std::shared_ptr<platform::AssetsGroup> assetsGroup_;
    // The older library's counterpart to fetchResult_, held as single assets rather than as one
    // result object.
    std::vector<std::shared_ptr<platform::AssetsLibraryAsset>> assets_;
    std::size_t numberOfAssets_ = 0;
    std::size_t numberOfPhotos_ = 0;
    std::size_t numberOfVideos_ = 0;
    std::shared_ptr<platform::CachingImageManager> imageManager_;
    platform::Rect previousPreheatRect_;
    // A position, not an asset: inserting or removing items before it makes the same path point at
    // another photo.
    std::optional<platform::IndexPath> lastSelectedItemIndexPath_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    bool disableScrollToBottom_ = false;
    bool observing_ = false;
};
