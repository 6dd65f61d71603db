/*
 * Holds the options and the selection that the album screens share, and hosts their navigation
 * stack as a child controller. The constructor registers the layout and fills the defaults for one
 * of the two photo libraries; loading the view then builds the stack by name and hands the picker
 * to the album list. Selections are kept as asset objects on the photo framework and as addresses
 * on the older library. Finishing passes the objects straight to the delegate, while addresses are
 * first resolved through asynchronous callbacks that share one counter.
 */
#include "media/picker/PVImagePickerController.h"

#include <algorithm>

#include "SDK/NetClient/screen/DeviceUtility.h"
#include "media/picker/PVAlbumsViewController.h"
#include "media/picker/PVImagePickerLayout.h"
#include "media/picker/PVToolbarNavigationController.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/View.h"

using namespace platform;

std::shared_ptr<PVImagePickerController> PVImagePickerController::create()
{
    return std::make_shared<PVImagePickerController>();
}

PVImagePickerController::PVImagePickerController()
{
    // Must come before the view loads, since setUpAlbumsViewController() looks the navigation
    // stack up by its registered name.
    registerPVImagePickerLayout();
    if (usesPhotoLibrary()) {
        // Only the list for the library in use is filled; the other stays empty, and
        // assetsLibrary_ stays null on the photo framework.
        assetCollectionSubtypes_ = { kAssetCollectionSubtypeSmartAlbumUserLibrary, kAssetCollectionSubtypeAlbumMyPhotoStream,
            kAssetCollectionSubtypeSmartAlbumPanoramas, kAssetCollectionSubtypeSmartAlbumVideos,
            kAssetCollectionSubtypeSmartAlbumBursts };
    } else {
        groupTypes_ = { kAssetsGroupSavedPhotos, kAssetsGroupPhotoStream, kAssetsGroupAlbum };
        assetsLibrary_ = std::make_shared<AssetsLibrary>();
    }
    // The layout's texts live in a bundle of their own when the app carries one.
    const Bundle& code = Bundle::main();
    // Both branches set assetBundle_, so localizedString() and assetBundle() can dereference it
    // without a test.
    if (auto path = code.pathForResource(kPVImagePickerResource, "bundle"))
        assetBundle_ = std::make_unique<Bundle>(*path);
    else
        assetBundle_ = std::make_unique<Bundle>(code.bundlePath(), code.fallbackPath());
}

PVImagePickerController::~PVImagePickerController() = default;

bool PVImagePickerController::usesPhotoLibrary()
{
    return systemVersionNumber() >= 8.0;
}

bool PVImagePickerController::isAccessible()
{
    return ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary)
        && ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::SavedPhotosAlbum);
}

void PVImagePickerController::setShowsNumberOfSelectedAssets(bool on)
{
    showsNumberOfSelectedAssets_ = on;
}

std::size_t PVImagePickerController::selectionCount() const
{
    // Only the list of the library in use counts; entries in the other one have no effect on
    // limits or texts.
    return usesPhotoLibrary() ? selectedAssets_.size() : selectedAssetURLs_.size();
}

bool PVImagePickerController::isSelected(const PhotoAsset& asset) const
{
    // Compares identifiers rather than pointers, so two objects that stand for the same photo
    // count as one selection.
    return std::any_of(selectedAssets_.begin(), selectedAssets_.end(),
        [&](const auto& a) { return a->localIdentifier() == asset.localIdentifier(); });
}

void PVImagePickerController::addSelectedAsset(const std::shared_ptr<PhotoAsset>& asset)
{
    // Null and already selected assets are ignored, and appending keeps the order of selection.
    // The maximum is not checked here, so a caller has to ask isMaximumSelectionLimitReached()
    // first.
    if (asset && !isSelected(*asset))
        selectedAssets_.push_back(asset);
}

void PVImagePickerController::removeSelectedAsset(const PhotoAsset& asset)
{
    std::erase_if(selectedAssets_, [&](const auto& a) { return a->localIdentifier() == asset.localIdentifier(); });
}

bool PVImagePickerController::isMaximumSelectionLimitReached() const
{
    // A minimum of 0 is treated as 1, so the default maximum of 0 fails the first test and means
    // no limit. With minimum 1 and maximum 3 the answer turns true at the third selection; with
    // minimum 5 and maximum 3 the maximum is not in force at all.
    const unsigned long minimum = std::max<unsigned long>(1, minimumNumberOfSelection_);
    return minimum <= maximumNumberOfSelection_ && maximumNumberOfSelection_ <= selectionCount();
}

bool PVImagePickerController::isAutoDeselectEnabled() const
{
    // Holds for a maximum of 1 with a minimum of 0 or 1; a minimum of 2 turns it off.
    return maximumNumberOfSelection_ == 1 && maximumNumberOfSelection_ >= minimumNumberOfSelection_;
}

std::string PVImagePickerController::localizedString(const std::string& key) const
{
    return localizedStringForKey(*assetBundle_, key, kPVImagePickerResource);
}

std::string PVImagePickerController::selectionInfoText() const
{
    const std::size_t count = selectionCount();
    if (count == 0)
        return {};
    // Chat mode and number pick the key: three items in chat mode give
    // "assets.toolbar.imitems-selected", filled with 3.
    const bool chat = fromChat_ == "1";
    const char* key = chat ? (count == 1 ? "assets.toolbar.imitem-selected" : "assets.toolbar.imitems-selected")
                           : (count == 1 ? "assets.toolbar.item-selected" : "assets.toolbar.items-selected");
    return formatCounts(localizedString(key), { static_cast<long long>(count) });
}

std::shared_ptr<PVAlbumsViewController> PVImagePickerController::albumsViewController() const
{
    if (!albumsNavigationController_ || albumsNavigationController_->viewControllers().empty())
        return nullptr;
    // The album list is the root of the stack, so it is found even while a grid lies on top; a
    // root of another type gives null.
    return std::dynamic_pointer_cast<PVAlbumsViewController>(albumsNavigationController_->viewControllers().front());
}

void PVImagePickerController::loadView()
{
    auto root = std::make_shared<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void PVImagePickerController::viewDidLoad()
{
    setUpAlbumsViewController();
}

void PVImagePickerController::viewDidLayoutSubviews()
{
    // The child's view does not follow by itself here, so each layout pass copies the new bounds.
    // The stack is null before setup or when its lookup failed.
    if (albumsNavigationController_)
        albumsNavigationController_->view()->setFrame(view()->bounds());
}

void PVImagePickerController::setUpAlbumsViewController()
{
    auto navigation = InterfaceRegistry::instantiateAs<PVToolbarNavigationController>(
        std::string(kPVImagePickerResource) + "/PVAlbumsNavigationController", this);
    if (!navigation)
        return;
    // Stored first, because albumsViewController() just below reads this member.
    albumsNavigationController_ = navigation;
    // The list reads the picker's options as soon as its view loads.
    if (auto albums = albumsViewController())
        albums->setImagePickerController(std::static_pointer_cast<PVImagePickerController>(sharedFromThis()));
    addChildViewController(navigation);
    navigation->view()->setFrame(view()->bounds());
    view()->addSubview(navigation->view());
    // Closes the containment begun by addChildViewController(), once the child's view is in the
    // hierarchy.
    navigation->didMoveToParentViewController(this);
    // Before a count is shown there is nothing to finish: the bar comes with
    // the first selection then.
    navigation->setToolbarHidden(showsNumberOfSelectedAssets_ && selectionCount() == 0, false);
}

void PVImagePickerController::finishPicking()
{
    // The delegate may dismiss the picker and drop the last reference during its call; this one
    // keeps the object alive until the method returns.
    auto keep = sharedFromThis();
    auto d = delegate();
    if (!d)
        return;
    if (usesPhotoLibrary()) {
        // A separate copy, so the delegate's list stays intact if the selection changes during the
        // call.
        std::vector<PVPickedAsset> assets(selectedAssets_.begin(), selectedAssets_.end());
        d->pv_imagePickerControllerDidFinishPickingAssets(*this, assets);
        return;
    }
    // A pending lookup must not keep a closed picker alive. If the picker or its delegate is gone
    // when the answers arrive, the result is dropped.
    std::weak_ptr<PVImagePickerController> weakSelf = std::static_pointer_cast<PVImagePickerController>(keep);
    fetchAssetsFromSelectedAssetURLsWithCompletion([weakSelf](std::vector<std::shared_ptr<AssetsLibraryAsset>> found) {
        auto self = weakSelf.lock();
        auto d = self ? self->delegate() : nullptr;
        if (!d)
            return;
        std::vector<PVPickedAsset> assets(found.begin(), found.end());
        d->pv_imagePickerControllerDidFinishPickingAssets(*self, assets);
    });
}

void PVImagePickerController::fetchAssetsFromSelectedAssetURLsWithCompletion(
    std::function<void(std::vector<std::shared_ptr<AssetsLibraryAsset>>)> completion)
{
    struct Resolution {
        std::vector<std::shared_ptr<AssetsLibraryAsset>> found;
        std::size_t answered = 0;
        std::size_t total = 0;
        std::function<void(std::vector<std::shared_ptr<AssetsLibraryAsset>>)> completion;
        // Every address ends in an answer, found or not, so the caller always
        // hears back (also for nothing selected or nothing found).
        void answer(std::shared_ptr<AssetsLibraryAsset> asset)
        {
            if (asset)
                found.push_back(std::move(asset));
            // Failures count as well: with three addresses and one not found, the third answer
            // runs the completion with two assets.
            if (++answered == total && completion)
                completion(found);
        }
    };
    auto state = std::make_shared<Resolution>();
    // Set before any lookup starts, since answer() compares against it and a lookup may reply at
    // once.
    state->total = selectedAssetURLs_.size();
    state->completion = std::move(completion);
    // With no address there would be no answer to trigger the completion, so it runs here, before
    // this method returns.
    if (state->total == 0 || !assetsLibrary_) {
        if (state->completion)
            state->completion({});
        return;
    }
    auto library = assetsLibrary_;
    for (const auto& url : selectedAssetURLs_) {
        library->assetForURL(url, [state, library, url](const std::shared_ptr<AssetsLibraryAsset>& asset) {
            if (asset) {
                state->answer(asset);
                return;
            }
            // Not the library's own: look through the photo stream, newest first.
            auto match = std::make_shared<std::shared_ptr<AssetsLibraryAsset>>();
            library->enumerateGroupsWithTypes(kAssetsGroupPhotoStream,
                [state, url, match](const std::shared_ptr<AssetsGroup>& group, bool&) {
                    // A null group marks the end of the enumeration. The address gives its single
                    // answer only here; answering at the match too would count it twice and finish
                    // early.
                    if (!group) {
                        state->answer(*match);
                        return;
                    }
                    // Once matched, further groups are passed over, but the enumeration still has
                    // to reach its null end.
                    if (*match)
                        return;
                    group->enumerateAssets([&](const std::shared_ptr<AssetsLibraryAsset>& a, std::size_t, bool& stop) {
                        if (a->defaultRepresentation().url() == url) {
                            *match = a;
                            stop = true;
                        }
                    }, true);
                },
                [state](const std::string&) { state->answer(nullptr); });
        }, [state](const std::string&) { state->answer(nullptr); });
    }
}

// The minimum keeps its default of 1, so a `maximum` of 0 sets no limit and a `maximum` of 1 makes
// isAutoDeselectEnabled() true.
std::shared_ptr<PVImagePickerController> makePhotoPicker(std::weak_ptr<PVImagePickerControllerDelegate> delegate,
    unsigned long maximum)
{
    auto picker = PVImagePickerController::create();
    picker->setFilterType(PickerFilterTypePhotos);
    picker->setDelegate(std::move(delegate));
    picker->setAllowsMultipleSelection(true);
    picker->setMaximumNumberOfSelection(maximum);
    picker->setShowsNumberOfSelectedAssets(true);
    return picker;
}
