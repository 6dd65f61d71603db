/*
 * Shows one album as a grid of thumbnails and turns taps into changes of the picker's selection.
 * The album comes from one of two sources, chosen by usesPhotoLibrary(): a fetch result, or a list
 * of library assets with its own counters, and the data source methods branch on that choice. The
 * selection itself lives in the picker, so cells read their selected state from there each time
 * they are filled. Scrolling and layout move a band of prepared thumbnails along with the visible
 * area. Library changes are posted to the main run loop, where they refresh the source first and
 * the view after it.
 */
#include "media/picker/PVAssetsViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/customViews/AlertBox.h"
#include "media/picker/PVAssetCell.h"
#include "media/picker/PVConvenience.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVImagePickerPreview.h"
#include "media/picker/PVSlomoIconView.h"
#include "media/picker/PVToolbarNavigationController.h"
#include "media/picker/PVVideoIconView.h"
#include "media/picker/PVVideoIndicatorView.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/CachingImageManager.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/foundation/StringsTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"

using namespace platform;

namespace {
constexpr const char* kAssetsLimitMessage = "你最多只能选择%lu张图片";
constexpr double kAssetsLimitSeconds = 3;
}

PVAssetsViewController::PVAssetsViewController()
{
    setEdgesForExtendedLayout(RectEdge::None);
}

PVAssetsViewController::~PVAssetsViewController()
{
    // observing_ is set when viewDidLoad registers with the photo library, so a grid whose view
    // was never loaded does not unregister. The notification centre removal runs in both modes.
    if (observing_)
        PhotoLibrary::shared().unregisterChangeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<CachingImageManager> PVAssetsViewController::imageManager()
{
    // Made on first use and then kept, so that cell requests, caching and the preview go through
    // one manager; thumbnails cached by another one would not serve the cells.
    if (!imageManager_)
        imageManager_ = std::make_shared<CachingImageManager>();
    return imageManager_;
}

void PVAssetsViewController::loadView()
{
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->minimumLineSpacing = kItemGap;
    layout->minimumInteritemSpacing = kItemGap;
    layout->sectionInset = { kItemGap, kItemGap, kItemGap, kItemGap };
    layout->footerReferenceSize = { 320, kFooterHeight };
    collectionView_ = std::make_shared<CollectionView>(Rect { 0, 0, 320, 480 }, layout);
    collectionView_->setBackgroundColor(Color::whiteColor());
    // Leaves room below the last row for the toolbar. viewWillAppear reads this inset back when it
    // works out where the grid ends.
    collectionView_->setContentInset({ 0, 0, PVToolbarNavigationController::kToolbarHeight, 0 });
    setView(collectionView_);
}

void PVAssetsViewController::viewDidLoad()
{
    // sharedFromThis() needs an object already owned by a shared_ptr, so this wiring cannot move
    // into the constructor.
    auto self = std::static_pointer_cast<PVAssetsViewController>(sharedFromThis());
    const std::string resource = kPVImagePickerResource;
    // The factories capture this string by value and not the grid, so they stay valid however long
    // the collection view keeps them.
    collectionView_->registerCell("AssetCell", [resource] {
        return InterfaceRegistry::instantiateAs<PVAssetCell>(resource + "/AssetCell");
    });
    collectionView_->registerSupplementary(kCollectionElementKindSectionFooter, "FooterView", [resource] {
        return InterfaceRegistry::instantiateAs<CollectionReusableView>(resource + "/FooterView");
    });
    collectionView_->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
    if (PVImagePickerController::usesPhotoLibrary()) {
        PhotoLibrary::shared().registerChangeObserver(std::static_pointer_cast<PhotoLibraryChangeObserver>(self));
        observing_ = true;
    } else {
        // The grid may be gone by the time the notification arrives or the posted block runs, so
        // both hold it weakly and the block checks before calling.
        std::weak_ptr<PVAssetsViewController> weakSelf = self;
        NotificationCenter::defaultCenter().addObserver(this, kAssetsLibraryChangedNotification,
            [weakSelf](const Notification& n) {
                // A notification without user info or without the key turns into an empty array,
                // which matches no group in assetsLibraryChanged and so causes no reload.
                Json groups = n.userInfo.is_object() ? n.userInfo.value(kAssetsLibraryUpdatedAssetGroupsKey, Json::array()) : Json::array();
                RunLoop::main().post([weakSelf, groups] {
                    if (auto s = weakSelf.lock())
                        s->assetsLibraryChanged(groups);
                });
            });
    }
}

// The fetch runs before the reload because the data source methods read fetchResult_. An album may
// be set before the view is loaded; then there is nothing to reload yet.
void PVAssetsViewController::setAssetCollection(const std::shared_ptr<PhotoAssetCollection>& collection)
{
    assetCollection_ = collection;
    updateFetchRequest();
    if (collectionView_)
        collectionView_->reloadData();
}

void PVAssetsViewController::setAssetsGroup(const std::shared_ptr<AssetsGroup>& group)
{
    // The order matters: findLastSelectedItem searches the list that updateAssets has just
    // rebuilt, and the reload reads both the list and its counters.
    assetsGroup_ = group;
    updateAssets();
    findLastSelectedItem();
    if (collectionView_)
        collectionView_->reloadData();
}

void PVAssetsViewController::updateFetchRequest()
{
    if (!assetCollection_) {
        // With no album there is no result, and numberOfItems() then reports 0.
        fetchResult_.reset();
        return;
    }
    auto picker = imagePickerController();
    FetchOptions options;
    // Only the photo and video filters narrow the fetch. Any other value, or a missing picker,
    // leaves the media type unset.
    const unsigned filter = picker ? picker->filterType() : PickerFilterTypeAll;
    if (filter == PickerFilterTypePhotos)
        options.mediaType = AssetMediaType::Image;
    else if (filter == PickerFilterTypeVideos)
        options.mediaType = AssetMediaType::Video;
    fetchResult_ = PhotoAsset::fetchAssetsInAssetCollection(assetCollection_, options);
    // Positions belong to one fetch result, so the remembered one has to be looked up again in the
    // new one.
    findLastSelectedItem();
}

// Rebuilds the list and its counters from nothing, so repeated calls do not add up. An asset that
// is neither photo nor video counts only towards the total: five photos, two videos and one other
// give 8, 5 and 2.
void PVAssetsViewController::updateAssets()
{
    assets_.clear();
    numberOfAssets_ = numberOfPhotos_ = numberOfVideos_ = 0;
    if (!assetsGroup_)
        return;
    assetsGroup_->enumerateAssets([this](const std::shared_ptr<AssetsLibraryAsset>& asset, std::size_t, bool&) {
        assets_.push_back(asset);
        ++numberOfAssets_;
        if (asset->type() == AssetsLibraryAssetType::Photo)
            ++numberOfPhotos_;
        else if (asset->type() == AssetsLibraryAssetType::Video)
            ++numberOfVideos_;
    });
}

// Finds where the picker's first selected asset sits in this album, so that didSelectItem can
// untick it when a new choice replaces it. The position stays unset when automatic deselection is
// off, nothing is selected or the asset is not in this album.
void PVAssetsViewController::findLastSelectedItem()
{
    lastSelectedItemIndexPath_.reset();
    auto picker = imagePickerController();
    if (!picker || !picker->isAutoDeselectEnabled() || picker->selectionCount() == 0)
        return;
    if (PVImagePickerController::usesPhotoLibrary()) {
        if (!fetchResult_)
            return;
        if (auto i = fetchResult_->indexOfObject(*picker->selectedAssets().front()))
            lastSelectedItemIndexPath_ = IndexPath::forItem(static_cast<int>(*i), 0);
        return;
    }
    const std::string& wanted = picker->selectedAssetURLs().front();
    for (std::size_t i = 0; i < assets_.size(); ++i)
        if (assets_[i]->defaultRepresentation().url() == wanted)
            lastSelectedItemIndexPath_ = IndexPath::forItem(static_cast<int>(i), 0);
}

std::size_t PVAssetsViewController::numberOfItems() const
{
    if (PVImagePickerController::usesPhotoLibrary())
        return fetchResult_ ? fetchResult_->count() : 0;
    return numberOfAssets_;
}

void PVAssetsViewController::viewWillAppear(bool)
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    if (assetCollection_)
        setTitle(assetCollection_->localizedTitle());
    else if (assetsGroup_)
        setTitle(assetsGroup_->name());
    collectionView_->setAllowsMultipleSelection(picker->allowsMultipleSelection());
    // Installed at each appearance and not once, because the toolbar belongs to the albums
    // navigation controller and not to this grid.
    if (auto nav = picker->albumsNavigationController())
        nav->setToolbarActions([this] { openGallery(); }, [this] { done(); });
    updateSelectionInfo();
    if (PVImagePickerController::usesPhotoLibrary())
        collectionView_->reloadData();
    // Jumps to the end only when the grid is being pushed, not when a screen above it closes.
    // viewWillDisappear sets the flag and viewDidAppear clears it, so pushing the same grid a
    // second time keeps the position the user left.
    if (numberOfItems() > 0 && isMovingToParentViewController() && !disableScrollToBottom_) {
        // The frame and layout must be final before the content height is read, since the width
        // decides the item size and with it the height of the rows.
        if (auto nav = navigationController())
            collectionView_->setFrame(nav->contentFrame(*this));
        collectionView_->layoutIfNeeded();
        // The last item at the top, as far as the content goes: the end of the grid.
        const double inset = collectionView_->contentInset().bottom;
        // With content 2000 high, an inset of 50 and a view 600 high the offset is 1450. Content
        // shorter than the view gives a negative value, which the next line raises to 0.
        const double end = collectionView_->contentSize().height + inset - collectionView_->bounds().size.height;
        collectionView_->setContentOffset({ 0, std::max(0.0, end) }, false);
    }
}

void PVAssetsViewController::viewDidAppear(bool)
{
    // Cleared only now, after viewWillAppear has read it. Caching also starts here, because
    // updateCachedAssets does nothing until the view is in a window.
    disableScrollToBottom_ = false;
    if (PVImagePickerController::usesPhotoLibrary())
        updateCachedAssets();
}

void PVAssetsViewController::viewDidLayoutSubviews()
{
    // A grid pushed while its stack was still coming on screen appears before
    // it is in a window: the band is prepared at its first layout there.
    if (appearance() == Appearance::Appeared && PVImagePickerController::usesPhotoLibrary())
        updateCachedAssets();
}

void PVAssetsViewController::viewWillDisappear(bool)
{
    disableScrollToBottom_ = true;
}

// Gives square items that fill the width exactly. A row of n items has n + 1 gaps, counting the
// section insets at both ends: with four columns, a width of 320 and a gap of 2, each side is (320
// - 10) / 4 = 77.5.
Size PVAssetsViewController::itemSize() const
{
    auto picker = imagePickerController();
    const Screen& screen = Screen::main();
    const bool portrait = screen.height() >= screen.width();
    // At least one column is assumed, which keeps the division below from dividing by zero.
    // Without a picker there are four columns.
    const double n = static_cast<double>(std::max<unsigned long>(1,
        picker ? (portrait ? picker->numberOfColumnsInPortrait() : picker->numberOfColumnsInLandscape()) : 4));
    const double width = collectionView_ ? collectionView_->bounds().size.width : screen.width();
    const double side = (width - kItemGap * (n + 1)) / n;
    return { side, side };
}

// Converts the item size to pixels, so 77.5 at a scale of 2 becomes 155. Cell requests and caching
// both use it; if they asked for different sizes, the prepared thumbnails would not match the
// requests.
Size PVAssetsViewController::thumbnailPixelSize() const
{
    const Size item = itemSize();
    const double scale = Screen::main().scale();
    return { item.width * scale, item.height * scale };
}

int PVAssetsViewController::numberOfItems(CollectionView&, int)
{
    return static_cast<int>(numberOfItems());
}

std::optional<Size> PVAssetsViewController::sizeForItem(CollectionView&, const IndexPath&)
{
    return itemSize();
}

std::optional<Size> PVAssetsViewController::referenceSizeForFooter(CollectionView& view, int)
{
    // Follows the view's current width, replacing the fixed 320 given to the layout in loadView.
    return Size { view.bounds().size.width, kFooterHeight };
}

std::shared_ptr<CollectionViewCell> PVAssetsViewController::cellForItem(CollectionView& view, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PVAssetCell>(view.dequeueReusableCell("AssetCell", indexPath));
    if (!cell)
        return std::make_shared<CollectionViewCell>();
    auto picker = imagePickerController();
    const int item = indexPath.item();
    // The tag records which item the cell now stands for. An image may arrive after the cell has
    // been reused for another item, and the handler below drops it when the tag no longer matches.
    cell->setTag(item);
    cell->setShowsOverlayViewWhenSelected(picker && picker->allowsMultipleSelection());
    auto indicator = cell->videoIndicatorView();
    bool selected = false;
    if (PVImagePickerController::usesPhotoLibrary()) {
        // An item past the end of the source gets the cell back without content instead of an out
        // of range read.
        if (!fetchResult_ || static_cast<std::size_t>(item) >= fetchResult_->count())
            return cell;
        const auto& asset = fetchResult_->objectAtIndex(static_cast<std::size_t>(item));
        std::weak_ptr<PVAssetCell> weakCell = cell;
        imageManager()->requestImageForAsset(asset, thumbnailPixelSize(), ImageContentMode::AspectFill, nullptr,
            [weakCell, item](std::shared_ptr<Image> image) {
                auto c = weakCell.lock();
                if (c && image && c->tag() == item)
                    c->imageView()->setImage(image);
            });
        // Both branches set the strip's visibility, because a reused cell still carries the state
        // of its previous item.
        if (asset->mediaType() == AssetMediaType::Video) {
            indicator->setHidden(false);
            indicator->timeLabel()->setText(PVVideoIndicatorView::durationText(asset->duration()));
            // The subtypes are a set of bits, so one is tested by mask. Exactly one of the two
            // icons ends up visible.
            const bool slomo = (asset->mediaSubtypes() & kAssetMediaSubtypeVideoHighFrameRate) != 0;
            indicator->videoIcon()->setHidden(slomo);
            indicator->slomoIcon()->setHidden(!slomo);
        } else {
            indicator->setHidden(true);
        }
        selected = picker && picker->isSelected(*asset);
    } else {
        if (static_cast<std::size_t>(item) >= assets_.size())
            return cell;
        const auto& asset = assets_[static_cast<std::size_t>(item)];
        cell->imageView()->setImage(asset->thumbnail());
        if (asset->type() == AssetsLibraryAssetType::Video) {
            indicator->setHidden(false);
            // The duration can be absent here; the strip then shows the text for zero.
            indicator->timeLabel()->setText(PVVideoIndicatorView::durationText(asset->duration().value_or(0)));
            indicator->videoIcon()->setHidden(false);
            indicator->slomoIcon()->setHidden(true);
        } else {
            indicator->setHidden(true);
        }
        if (picker) {
            const auto& urls = picker->selectedAssetURLs();
            selected = std::find(urls.begin(), urls.end(), asset->defaultRepresentation().url()) != urls.end();
        }
    }
    // The cell's look and the collection view's own record are set separately. Without selectItem
    // the view would not know after a reload that the item is selected, and the next tap would not
    // count as a deselection.
    cell->setSelected(selected);
    if (selected)
        view.selectItem(indexPath, false);
    return cell;
}

std::shared_ptr<CollectionReusableView> PVAssetsViewController::viewForSupplementaryElement(CollectionView& view,
    const std::string& kind, const IndexPath& indexPath)
{
    if (kind != kCollectionElementKindSectionFooter)
        return nullptr;
    auto footer = view.dequeueReusableSupplementaryView(kind, "FooterView", indexPath);
    auto picker = imagePickerController();
    // The label is found by its tag, 1. If it or the picker is missing, the footer is returned
    // with its text untouched.
    auto label = footer ? std::dynamic_pointer_cast<Label>(footer->viewWithTag(1)) : nullptr;
    if (!label || !picker)
        return footer;
    // These counters are filled by updateAssets and hold for the assets library only; in photo
    // library mode the fetch result supplies both numbers.
    std::size_t p = numberOfPhotos_;
    std::size_t v = numberOfVideos_;
    if (PVImagePickerController::usesPhotoLibrary()) {
        p = fetchResult_ ? fetchResult_->countOfAssetsWithMediaType(AssetMediaType::Image) : 0;
        v = fetchResult_ ? fetchResult_->countOfAssetsWithMediaType(AssetMediaType::Video) : 0;
    }
    const auto photos = static_cast<long long>(p);
    const auto videos = static_cast<long long>(v);
    // The singular text is used for exactly one, so zero takes the plural.
    switch (picker->filterType()) {
    case PickerFilterTypePhotos:
        label->setText(formatCounts(picker->localizedString(p == 1 ? "assets.footer.photo" : "assets.footer.photos"), { photos }));
        break;
    case PickerFilterTypeVideos:
        label->setText(formatCounts(picker->localizedString(v == 1 ? "assets.footer.video" : "assets.footer.videos"), { videos }));
        break;
    case PickerFilterTypeAll: {
        // The two numbers choose one of four texts: one photo and three videos give
        // "assets.footer.photo-and-videos". The counts are passed photos first, so every
        // translation must suit that order.
        const char* key = p == 1 ? (v == 1 ? "assets.footer.photo-and-video" : "assets.footer.photo-and-videos")
                                 : (v == 1 ? "assets.footer.photos-and-video" : "assets.footer.photos-and-videos");
        label->setText(formatCounts(picker->localizedString(key), { photos, videos }));
        break;
    }
    default:
        break;
    }
    return footer;
}

// The index must be below numberOfItems(). In photo library mode that also means fetchResult_ is
// set, since the count is 0 without it.
PVPickedAsset PVAssetsViewController::pickedAssetAt(std::size_t index) const
{
    if (PVImagePickerController::usesPhotoLibrary())
        return fetchResult_->objectAtIndex(index);
    return assets_.at(index);
}

bool PVAssetsViewController::shouldSelectItem(CollectionView&, const IndexPath& indexPath)
{
    auto picker = imagePickerController();
    if (!picker || static_cast<std::size_t>(indexPath.item()) >= numberOfItems())
        return false;
    // An answer from the delegate is final, even when it lets the selection go past the limit.
    // Only when it gives none do the picker's own rules apply.
    if (auto d = picker->delegate())
        if (auto answer = d->pv_imagePickerControllerShouldSelectAsset(*picker, pickedAssetAt(static_cast<std::size_t>(indexPath.item()))))
            return *answer;
    // Tested before the limit, because the new asset replaces an old one and the selection does
    // not grow.
    if (picker->isAutoDeselectEnabled())
        return true;
    if (picker->isMaximumSelectionLimitReached()) {
        AlertBox::showMessage(formatCounts(kAssetsLimitMessage, { static_cast<long long>(picker->maximumNumberOfSelection()) }),
            kAssetsLimitSeconds);
        return false;
    }
    return true;
}

void PVAssetsViewController::didSelectItem(CollectionView& view, const IndexPath& indexPath)
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    // A delegate call may drop the last outside reference to this grid; this one keeps it alive
    // until the method returns.
    auto keep = sharedFromThis();
    const std::size_t index = static_cast<std::size_t>(indexPath.item());
    const PVPickedAsset picked = pickedAssetAt(index);
    const bool photoLibrary = PVImagePickerController::usesPhotoLibrary();
    auto d = picker->delegate();
    // Single selection only reports the asset to the delegate and leaves the picker's stored
    // selection alone.
    if (!picker->allowsMultipleSelection()) {
        if (photoLibrary && d) {
            d->pv_imagePickerControllerDidFinishPickingAssets(*picker, { picked });
            d->pv_imagePickerControllerDidSelectAsset(*picker, picked);
        } else if (d) {
            d->pv_imagePickerControllerDidSelectAsset(*picker, picked);
        }
        return;
    }
    // The first stored asset goes out before the new one comes in, so a selection of one stays at
    // one. It is the same entry findLastSelectedItem looks for. If it is not shown in this album
    // the position is unset, and only the picker's entry is dropped.
    if (picker->isAutoDeselectEnabled() && picker->selectionCount() > 0) {
        if (photoLibrary)
            picker->selectedAssets().erase(picker->selectedAssets().begin());
        else
            picker->selectedAssetURLs().erase(picker->selectedAssetURLs().begin());
        if (lastSelectedItemIndexPath_) {
            view.deselectItem(*lastSelectedItemIndexPath_, false);
            if (auto old = view.cellForItem(*lastSelectedItemIndexPath_))
                old->setSelected(false);
        }
    }
    if (photoLibrary)
        picker->addSelectedAsset(std::get<std::shared_ptr<PhotoAsset>>(picked));
    else
        picker->selectedAssetURLs().push_back(assets_[index]->defaultRepresentation().url());
    // Recorded only after the old position has been used above to untick the previous cell.
    lastSelectedItemIndexPath_ = indexPath;
    if (picker->showsNumberOfSelectedAssets()) {
        updateSelectionInfo();
        // A count of one after adding means the selection is no longer empty, which is when the
        // toolbar slides in. didDeselectItem hides it again at zero.
        if (picker->selectionCount() == 1)
            if (auto nav = picker->albumsNavigationController())
                nav->setToolbarHidden(false, true);
    }
    // Told after the selection and the toolbar have been updated.
    if (photoLibrary && d)
        d->pv_imagePickerControllerDidSelectAsset(*picker, picked);
}

void PVAssetsViewController::didDeselectItem(CollectionView&, const IndexPath& indexPath)
{
    auto picker = imagePickerController();
    if (!picker || !picker->allowsMultipleSelection() || static_cast<std::size_t>(indexPath.item()) >= numberOfItems())
        return;
    auto keep = sharedFromThis();
    const std::size_t index = static_cast<std::size_t>(indexPath.item());
    const PVPickedAsset picked = pickedAssetAt(index);
    const bool photoLibrary = PVImagePickerController::usesPhotoLibrary();
    // Removal goes by the asset and not by its place in the selection, which follows the order of
    // picking and not the order of the grid.
    if (photoLibrary)
        picker->removeSelectedAsset(*std::get<std::shared_ptr<PhotoAsset>>(picked));
    else
        std::erase(picker->selectedAssetURLs(), assets_[index]->defaultRepresentation().url());
    // Forgotten, so that a later automatic deselection does not act on an item that is no longer
    // selected.
    lastSelectedItemIndexPath_.reset();
    if (picker->showsNumberOfSelectedAssets()) {
        updateSelectionInfo();
        if (picker->selectionCount() == 0)
            if (auto nav = picker->albumsNavigationController())
                nav->setToolbarHidden(true, true);
    }
    if (photoLibrary)
        if (auto d = picker->delegate())
            d->pv_imagePickerControllerDidDeselectAsset(*picker, picked);
}

void PVAssetsViewController::updateSelectionInfo()
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    if (auto nav = picker->albumsNavigationController())
        nav->setDoneTitle(picker->selectionInfoText());
}

void PVAssetsViewController::done()
{
    if (auto picker = imagePickerController())
        picker->finishPicking();
}

void PVAssetsViewController::openGallery()
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    // The preview's callback may run after the grid has gone, so it holds the grid weakly and then
    // does nothing.
    std::weak_ptr<PVAssetsViewController> weakSelf = std::static_pointer_cast<PVAssetsViewController>(sharedFromThis());
    openPickerPreview(*picker, view(), imageManager(), [weakSelf](bool send) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Cells read their selected state from the picker, so a reload shows whatever changed
        // there while the preview was open. It comes before done(), which may end the picking.
        self->collectionView_->reloadData();
        self->updateSelectionInfo();
        if (send)
            self->done();
    });
}

void PVAssetsViewController::scrollViewDidScroll(ScrollView&)
{
    if (PVImagePickerController::usesPhotoLibrary())
        updateCachedAssets();
}

std::vector<std::shared_ptr<PhotoAsset>> PVAssetsViewController::assetsAtIndexPaths(const std::vector<IndexPath>& paths) const
{
    std::vector<std::shared_ptr<PhotoAsset>> out;
    if (!fetchResult_)
        return out;
    // Positions outside the current fetch result are skipped, so objectAtIndex is not asked for an
    // item that does not exist.
    for (const auto& p : paths)
        if (p.item() >= 0 && static_cast<std::size_t>(p.item()) < fetchResult_->count())
            out.push_back(fetchResult_->objectAtIndex(static_cast<std::size_t>(p.item())));
    return out;
}

// Keeps thumbnails prepared in a band around the visible area. It compares the new band with the
// previous one and starts or stops caching only for the strips that differ. Nothing happens until
// the view is loaded, in a window and has a fetch result.
void PVAssetsViewController::updateCachedAssets()
{
    if (!isViewLoaded() || !view()->window() || !fetchResult_)
        return;
    Rect preheat = collectionView_->bounds();
    // The band is two screens high, with half a screen spare on each side. With bounds at y 1000
    // and 600 high it runs from 700 to 1900, centred on 1300.
    preheat.origin.y -= preheat.size.height / 2;
    preheat.size.height *= 2;
    const double centre = preheat.origin.y + preheat.size.height / 2;
    const double previousCentre = previousPreheatRect_.origin.y + previousPreheatRect_.size.height / 2;
    // Moves of up to a third of the height, 200 for a view 600 high, are ignored to spare work on
    // each scroll event. An empty previous band has its centre at 0, so a grid at the top, with
    // its centre at 300, still passes on the first call.
    if (std::fabs(centre - previousCentre) <= collectionView_->bounds().size.height / 3)
        return;
    std::vector<Rect> added;
    std::vector<Rect> removed;
    const Rect& old = previousPreheatRect_;
    const double oldTop = old.origin.y;
    const double oldBottom = old.origin.y + old.size.height;
    const double newTop = preheat.origin.y;
    const double newBottom = preheat.origin.y + preheat.size.height;
    const bool overlap = old.size.height > 0 && newTop < oldBottom && oldTop < newBottom;
    const double x = preheat.origin.x;
    const double w = preheat.size.width;
    // Scrolling down by 300 turns a band of 700 to 1900 into 1000 to 2200: 1900 to 2200 is added
    // and 700 to 1000 removed, while the shared part is left alone.
    if (overlap) {
        if (newBottom > oldBottom)
            added.push_back({ x, oldBottom, w, newBottom - oldBottom });
        if (oldTop > newTop)
            added.push_back({ x, newTop, w, oldTop - newTop });
        if (newBottom < oldBottom)
            removed.push_back({ x, newBottom, w, oldBottom - newBottom });
        if (oldTop < newTop)
            removed.push_back({ x, oldTop, w, newTop - oldTop });
    } else {
        // After a long jump or a reset nothing is shared, so the whole new band is added, and the
        // old one is removed if there was one.
        added.push_back(preheat);
        if (old.size.height > 0)
            removed.push_back(old);
    }
    auto pathsIn = [this](const std::vector<Rect>& rects) {
        std::vector<IndexPath> paths;
        for (const auto& r : rects)
            if (auto found = pv_indexPathsForElementsInRect(*collectionView_, r))
                paths.insert(paths.end(), found->begin(), found->end());
        return paths;
    };
    const auto addedAssets = assetsAtIndexPaths(pathsIn(added));
    const auto removedAssets = assetsAtIndexPaths(pathsIn(removed));
    const Size size = thumbnailPixelSize();
    imageManager()->startCachingImagesForAssets(addedAssets, size, ImageContentMode::AspectFill);
    imageManager()->stopCachingImagesForAssets(removedAssets, size, ImageContentMode::AspectFill);
    // Stored only when the caches were updated. Small moves that returned early are thus measured
    // from the same old band and add up until they pass the threshold.
    previousPreheatRect_ = preheat;
}

// Forgets the band together with the caches. Clearing only one of them would make the next update
// compare against thumbnails that are no longer prepared.
void PVAssetsViewController::resetCachedAssets()
{
    imageManager()->stopCachingImagesForAllAssets();
    previousPreheatRect_ = {};
}

void PVAssetsViewController::photoLibraryDidChange(const PhotoChange& change)
{
    std::weak_ptr<PVAssetsViewController> weakSelf = std::static_pointer_cast<PVAssetsViewController>(sharedFromThis());
    // The work is posted so that the fetch result and the view change on the main run loop. The
    // result is checked when the block runs, since it may have been replaced or cleared in
    // between.
    RunLoop::main().post([weakSelf, change] {
        auto self = weakSelf.lock();
        if (!self || !self->fetchResult_)
            return;
        if (auto details = change.changeDetailsForFetchResult(*self->fetchResult_))
            self->applyChanges(*details);
    });
}

void PVAssetsViewController::applyChanges(const FetchResultChangeDetails<PhotoAsset>& details)
{
    // The new result goes in before the view is told, because the data source methods must already
    // report the new counts during the updates.
    fetchResult_ = details.fetchResultAfterChanges();
    if (!collectionView_) {
        return;
    }
    // The batch below handles only removals, insertions and reloads, so moves, like changes
    // without details, need a full reload.
    if (!details.hasIncrementalChanges() || details.hasMoves()) {
        collectionView_->reloadData();
    } else {
        // Reloads name positions before the change; the details give them after it.
        std::vector<std::size_t> reloaded;
        // If A is removed from A, B, C and C has changed, the details give C as index 1, while the
        // earlier result finds it at 2, the index to reload. An asset not found there is left out.
        const auto& before = details.fetchResultBeforeChanges();
        for (std::size_t i : details.changedIndexes())
            if (auto old = before.indexOfObject(*fetchResult_->objectAtIndex(i)))
                reloaded.push_back(*old);
        collectionView_->performBatchUpdates([&] {
            if (!details.removedIndexes().empty())
                collectionView_->deleteItems(pv_indexPathsFromIndexesWithSection(details.removedIndexes(), 0));
            if (!details.insertedIndexes().empty())
                collectionView_->insertItems(pv_indexPathsFromIndexesWithSection(details.insertedIndexes(), 0));
            if (!reloaded.empty())
                collectionView_->reloadItems(pv_indexPathsFromIndexesWithSection(reloaded, 0));
        });
    }
    // Items may have shifted, so the old band no longer names the same assets. The next layout or
    // scroll fills the caches again.
    resetCachedAssets();
}

// Refreshes only when the album's own URL is among the updated groups. Entries that are not
// strings are skipped, and the first match ends the search, so a URL listed twice causes one
// reload.
void PVAssetsViewController::assetsLibraryChanged(const Json& updatedGroups)
{
    if (!assetsGroup_ || !updatedGroups.is_array())
        return;
    const std::string mine = assetsGroup_->url();
    for (const auto& g : updatedGroups) {
        if (g.is_string() && g.get<std::string>() == mine) {
            updateAssets();
            if (collectionView_)
                collectionView_->reloadData();
            return;
        }
    }
}
