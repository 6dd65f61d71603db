#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/picker/PVImagePickerControllerDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform {
class AssetsLibrary;
class Bundle;
}

class PVAlbumsViewController;
class PVToolbarNavigationController;

enum PickerFilterType : unsigned {
    PickerFilterTypeAll = 0,
    PickerFilterTypePhotos = 1,
    PickerFilterTypeVideos = 2,
};

constexpr const char* kPVImagePickerResource = "PVImagePicker";

// The one screen through which features let the user choose pictures or
// videos from the photo library. It holds a navigation stack of the album
// list and an album's grid, which share its selection and toolbar, and it
// reports through its delegate; the delegate dismisses it. It reads the
// library through the photo framework from system version 8 on and through
// the older assets library below, deciding each time it matters.
class PVImagePickerController : public platform::ViewController {
public:
    static std::shared_ptr<PVImagePickerController> create();
    PVImagePickerController();
    ~PVImagePickerController() override;

    // Whether the photo framework serves (system version 8.0 or later).
    static bool usesPhotoLibrary();
    // Both the photo-library and the saved-photos sources are there.
    static bool isAccessible();

    // --- Options, set before presenting ---
    std::shared_ptr<PVImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PVImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    unsigned filterType() const { return filterType_; }
    void setFilterType(unsigned type) { filterType_ = type; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on) { allowsMultipleSelection_ = on; }
    unsigned long minimumNumberOfSelection() const { return minimumNumberOfSelection_; }
    void setMinimumNumberOfSelection(unsigned long n) { minimumNumberOfSelection_ = n; }
    unsigned long maximumNumberOfSelection() const { return maximumNumberOfSelection_; }
    void setMaximumNumberOfSelection(unsigned long n) { maximumNumberOfSelection_ = n; }
    bool showsNumberOfSelectedAssets() const { return showsNumberOfSelectedAssets_; }
    void setShowsNumberOfSelectedAssets(bool on);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool on) { showsCancelButton_ = on; }
    unsigned long numberOfColumnsInPortrait() const { return columnsPortrait_; }
    void setNumberOfColumnsInPortrait(unsigned long n) { columnsPortrait_ = n; }
    unsigned long numberOfColumnsInLandscape() const { return columnsLandscape_; }
    void setNumberOfColumnsInLandscape(unsigned long n) { columnsLandscape_ = n; }
    const std::vector<long>& assetCollectionSubtypes() const { return assetCollectionSubtypes_; }
    void setAssetCollectionSubtypes(std::vector<long> subtypes) { assetCollectionSubtypes_ = std::move(subtypes); }
    const std::vector<unsigned>& groupTypes() const { return groupTypes_; }
    void setGroupTypes(std::vector<unsigned> types) { groupTypes_ = std::move(types); }
    // Chat mode: "1" takes the chat room's selection texts.
    const std::string& fromChat() const { return fromChat_; }
    void setFromChat(std::string value) { fromChat_ = std::move(value); }

    // --- The selection, in the order of selection ---
    std::vector<std::shared_ptr<platform::PhotoAsset>>& selectedAssets() { return selectedAssets_; }
    std::vector<std::string>& selectedAssetURLs() { return selectedAssetURLs_; }
    std::size_t selectionCount() const;
    bool isSelected(const platform::PhotoAsset& asset) const;
    void addSelectedAsset(const std::shared_ptr<platform::PhotoAsset>& asset);
    void removeSelectedAsset(const platform::PhotoAsset& asset);
    // The maximum is in force and already reached.
    bool isMaximumSelectionLimitReached() const;
    bool isAutoDeselectEnabled() const;

    const std::shared_ptr<platform::AssetsLibrary>& assetsLibrary() const { return assetsLibrary_; }
    // The bundle of the picker's layout texts.
    const platform::Bundle& assetBundle() const { return *assetBundle_; }
    std::string localizedString(const std::string& key) const;
    std::shared_ptr<PVToolbarNavigationController> albumsNavigationController() const { return albumsNavigationController_; }
    std::shared_ptr<PVAlbumsViewController> albumsViewController() const;

    // The done button's text for the selection now (empty for none).
    std::string selectionInfoText() const;
    // Hands the selection to the delegate (on the assets library after
    // resolving the addresses).
    void finishPicking();
    // Resolves the selected addresses into assets; the completion always
    // runs once, with what was found.
    void fetchAssetsFromSelectedAssetURLsWithCompletion(std::function<void(std::vector<std::shared_ptr<platform::AssetsLibraryAsset>>)> completion);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setUpAlbumsViewController();

    std::weak_ptr<PVImagePickerControllerDelegate> delegate_;
    unsigned filterType_ = PickerFilterTypeAll;
    bool allowsMultipleSelection_ = false;
    unsigned long minimumNumberOfSelection_ = 1;
    unsigned long maximumNumberOfSelection_ = 0;
    bool showsNumberOfSelectedAssets_ = false;
    std::string prompt_;
    bool showsCancelButton_ = false;
    unsigned long columnsPortrait_ = 4;
    unsigned long columnsLandscape_ = 7;
    std::vector<long> assetCollectionSubtypes_;
    std::vector<unsigned> groupTypes_;
    std::string fromChat_;
    std::vector<std::shared_ptr<platform::PhotoAsset>> selectedAssets_;
    std::vector<std::string> selectedAssetURLs_;
    std::shared_ptr<platform::AssetsLibrary> assetsLibrary_;
    std::unique_ptr<platform::Bundle> assetBundle_;
    std::shared_ptr<PVToolbarNavigationController> albumsNavigationController_;
};

// A picker of photos for several at once, at most `maximum`, counting the
// selection on its done button.
std::shared_ptr<PVImagePickerController> makePhotoPicker(std::weak_ptr<PVImagePickerControllerDelegate> delegate,
    unsigned long maximum);
