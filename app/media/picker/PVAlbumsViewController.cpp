/*
 * Shows the picker's list of albums and opens the grid of the chosen one. The albums come from one
 * of two sources, picked by usesPhotoLibrary(): collections fetched directly, or asset groups
 * gathered through callbacks. Each source fills its own list, and the table methods index that
 * list by row, so a changed list has to be followed by a table reload. Library changes rebuild the
 * list on the main loop. The first appearance after loading goes straight on to a grid if one
 * already has an album.
 */
#include "media/picker/PVAlbumsViewController.h"

#include <map>

#include "media/picker/PVAlbumCell.h"
#include "media/picker/PVAssetsViewController.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVImagePickerPreview.h"
#include "media/picker/PVToolbarNavigationController.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

using namespace platform;

namespace {

FetchOptions albumFetchOptions(unsigned filter)
{
    // Any other filter leaves the options as constructed, with no media type chosen here.
    FetchOptions options;
    if (filter == PickerFilterTypePhotos)
        options.mediaType = AssetMediaType::Image;
    else if (filter == PickerFilterTypeVideos)
        options.mediaType = AssetMediaType::Video;
    return options;
}

AssetsFilter assetsFilterFor(unsigned filter)
{
    return filter == PickerFilterTypePhotos ? AssetsFilter::AllPhotos
        : filter == PickerFilterTypeVideos ? AssetsFilter::AllVideos
                                            : AssetsFilter::AllAssets;
}

} // namespace

PVAlbumsViewController::PVAlbumsViewController()
{
    setEdgesForExtendedLayout(RectEdge::None);
}

PVAlbumsViewController::~PVAlbumsViewController()
{
    // Only the photo library path registers a change observer, so unregistering depends on the
    // flag; the other path uses the notification centre.
    if (observing_)
        PhotoLibrary::shared().unregisterChangeObserver(this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PVAlbumsViewController::loadView()
{
    tableView_ = std::make_shared<TableView>(Rect { 0, 0, 320, 480 }, TableViewStyle::Plain);
    // The bottom inset equals the toolbar height, so the last album can be scrolled clear of the
    // toolbar.
    tableView_->setContentInset({ 0, 0, PVToolbarNavigationController::kToolbarHeight, 0 });
    tableView_->setTableFooterView(std::make_shared<View>(Rect {}));
    setView(tableView_);
}

void PVAlbumsViewController::viewDidLoad()
{
    navigationItem().setRightBarButtonItem(nullptr);
    auto self = std::static_pointer_cast<PVAlbumsViewController>(sharedFromThis());
    tableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // The identifier must match the one cellForRow asks for.
    tableView_->registerCell("AlbumCell", [] { return InterfaceRegistry::instantiateAs<PVAlbumCell>(
        std::string(kPVImagePickerResource) + "/AlbumCell"); });

    if (PVImagePickerController::usesPhotoLibrary()) {
        // These results are kept because photoLibraryDidChange compares each change with them; the
        // rows come from the list that updateAssetCollections derives from them.
        fetchResults_ = { PhotoAssetCollection::fetchAssetCollectionsWithType(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeAny),
            PhotoAssetCollection::fetchAssetCollectionsWithType(AssetCollectionType::Album, kAssetCollectionSubtypeAny) };
        updateAssetCollections();
        PhotoLibrary::shared().registerChangeObserver(std::static_pointer_cast<PhotoLibraryChangeObserver>(self));
        observing_ = true;
    } else {
        // The callbacks hold the controller weakly, so a pending load or notification does not
        // keep it alive after the picker closes.
        std::weak_ptr<PVAlbumsViewController> weakSelf = self;
        updateAssetsGroupsWithCompletion([weakSelf] {
            if (auto s = weakSelf.lock())
                s->reloadAfterAssetsGroupsUpdate();
        });
        NotificationCenter::defaultCenter().addObserver(this, kAssetsLibraryChangedNotification,
            [weakSelf](const Notification&) {
                // The reload is moved to the main loop, since it ends up changing the table; the
                // weak pointer is checked only when the posted work runs.
                RunLoop::main().post([weakSelf] {
                    if (auto s = weakSelf.lock())
                        s->assetsLibraryChanged();
                });
            });
    }
    // Marks that the next viewWillAppear may open a grid by itself.
    isInit_ = true;
}

void PVAlbumsViewController::reloadAfterAssetsGroupsUpdate()
{
    tableView_->reloadData();
    if (assetsGroups_.empty())
        return;
    const auto selected = tableView_->indexPathForSelectedRow();
    // Without a selected row the first album is used. The row is checked again below because the
    // new list may be shorter than the one the selection was made in.
    const std::size_t row = selected ? static_cast<std::size_t>(selected->row) : 0;
    if (row < assetsGroups_.size())
        assetsViewController()->setAssetsGroup(assetsGroups_[row]);
}

void PVAlbumsViewController::viewWillAppear(bool)
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    setTitle(picker->localizedString("albums.title"));
    if (auto nav = picker->albumsNavigationController())
        nav->setToolbarActions([this] { openGallery(); }, [this] { done(); });
    updateSelectionInfo();
    // The automatic push happens once for each load of the view; without this, going back from the
    // grid would open it again at once.
    if (!isInit_)
        return;
    isInit_ = false;
    // Only the photo library path fills the grid here. For asset groups,
    // reloadAfterAssetsGroupsUpdate does it when the groups have arrived.
    if (PVImagePickerController::usesPhotoLibrary() && !assetCollections_.empty()) {
        const auto selected = tableView_->indexPathForSelectedRow();
        const std::size_t row = selected ? static_cast<std::size_t>(selected->row) : 0;
        if (row < assetCollections_.size())
            assetsViewController()->setAssetCollection(assetCollections_[row]);
    }
    // The field is read directly, not through the accessor, so that no grid is created when there
    // is no album to show. In that case the album list itself stays on screen.
    auto grid = assetsViewController_;
    if (grid && grid->hasAlbum())
        if (auto nav = navigationController())
            nav->pushViewController(grid, false);
}

// Creates the grid on first use and keeps it for the automatic opening. Tapping a row does not use
// this one: didSelectRow makes a new grid each time.
std::shared_ptr<PVAssetsViewController> PVAlbumsViewController::assetsViewController()
{
    if (!assetsViewController_) {
        assetsViewController_ = InterfaceRegistry::instantiateAs<PVAssetsViewController>(
            std::string(kPVImagePickerResource) + "/PVAssetsViewController", this);
        if (assetsViewController_)
            assetsViewController_->setImagePickerController(imagePickerController());
    }
    return assetsViewController_;
}

// Orders the albums by the picker's list of subtypes, followed by the regular user albums. With
// subtypes 5 and 3 and collections of subtype 3, 5 and 3, the one of subtype 5 comes first, then
// both of subtype 3 in the order fetched. A collection with a subtype that is neither regular nor
// listed is left out.
void PVAlbumsViewController::updateAssetCollections()
{
    auto picker = imagePickerController();
    const std::vector<long> subtypes = picker ? picker->assetCollectionSubtypes() : std::vector<long>();
    std::map<long, std::vector<std::shared_ptr<PhotoAssetCollection>>> bySubtype;
    std::vector<std::shared_ptr<PhotoAssetCollection>> userAlbums;
    for (const auto& result : fetchResults_) {
        for (const auto& collection : result.objects()) {
            const long subtype = collection->assetCollectionSubtype();
            // Tested before the picker's list, so regular albums are kept even if their subtype is
            // not listed, and go to the end even if it is.
            if (subtype == kAssetCollectionSubtypeAlbumRegular)
                userAlbums.push_back(collection);
            else if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
                bySubtype[subtype].push_back(collection);
        }
    }
    std::vector<std::shared_ptr<PhotoAssetCollection>> list;
    for (long subtype : subtypes) {
        auto& albums = bySubtype[subtype];
        list.insert(list.end(), albums.begin(), albums.end());
        // Emptying the entry means that a subtype listed twice adds its albums only once.
        albums.clear();
    }
    list.insert(list.end(), userAlbums.begin(), userAlbums.end());
    assetCollections_ = std::move(list);
}

// Starts one enumeration for each type and gathers the groups from all of them, calling the
// completion once the last type has finished. Without a picker or a library it returns and the
// completion is not called.
void PVAlbumsViewController::fetchAssetsGroupsWithTypes(const std::vector<unsigned>& types,
    std::function<void(std::vector<std::shared_ptr<AssetsGroup>>)> completion)
{
    auto picker = imagePickerController();
    if (!picker || !picker->assetsLibrary())
        return;
    struct Collected {
        std::vector<std::shared_ptr<AssetsGroup>> groups;
        std::size_t typesDone = 0;
    };
    // Shared by the callbacks of all types, so it stays alive until the last callback is released,
    // even after this method has returned.
    auto collected = std::make_shared<Collected>();
    const AssetsFilter filter = assetsFilterFor(picker->filterType());
    const std::size_t typeCount = types.size();
    // With no types there is no enumeration to raise the counter, so the completion has to be
    // called here.
    if (typeCount == 0) {
        if (completion)
            completion({});
        return;
    }
    for (unsigned type : types) {
        picker->assetsLibrary()->enumerateGroupsWithTypes(type,
            [collected, filter, typeCount, completion](const std::shared_ptr<AssetsGroup>& group, bool&) {
                if (group) {
                    group->setAssetsFilter(filter);
                    collected->groups.push_back(group);
                    return;
                }
                // A null group marks the end of one type. With three types the first two nulls
                // only raise the counter, and the third brings it to 3 and delivers the groups.
                if (++collected->typesDone == typeCount && completion)
                    completion(collected->groups);
            },
            nullptr);
    }
}

void PVAlbumsViewController::updateAssetsGroupsWithCompletion(std::function<void()> completion)
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    const auto types = picker->groupTypes();
    std::weak_ptr<PVAlbumsViewController> weakSelf = std::static_pointer_cast<PVAlbumsViewController>(sharedFromThis());
    fetchAssetsGroupsWithTypes(types, [weakSelf, types, completion](std::vector<std::shared_ptr<AssetsGroup>> groups) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The groups come in the order the enumerations delivered them; this sorts them into the
        // order of the picker's types and keeps the delivered order within a type.
        std::vector<std::shared_ptr<AssetsGroup>> list;
        for (unsigned type : types)
            for (const auto& g : groups)
                if (g->type() == type)
                    list.push_back(g);
        // The finished list replaces the old one in a single step, just before the completion, so
        // the table keeps reading the old list until then.
        self->assetsGroups_ = std::move(list);
        if (completion)
            completion();
    });
}

void PVAlbumsViewController::assetsLibraryChanged()
{
    std::weak_ptr<PVAlbumsViewController> weakSelf = std::static_pointer_cast<PVAlbumsViewController>(sharedFromThis());
    // Unlike the first load, this only refreshes the rows and does not hand the grid another
    // group.
    updateAssetsGroupsWithCompletion([weakSelf] {
        if (auto s = weakSelf.lock())
            s->tableView_->reloadData();
    });
}

void PVAlbumsViewController::photoLibraryDidChange(const PhotoChange& change)
{
    std::weak_ptr<PVAlbumsViewController> weakSelf = std::static_pointer_cast<PVAlbumsViewController>(sharedFromThis());
    // The change is copied into the posted work, because the fetch results and the table are
    // updated later, on the main loop.
    RunLoop::main().post([weakSelf, change] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        bool changed = false;
        // Taken by reference so that the updated result replaces the stored one; the next change
        // is then compared with the current state.
        for (auto& result : self->fetchResults_) {
            if (auto details = change.changeDetailsForFetchResult(result)) {
                result = details->fetchResultAfterChanges();
                changed = true;
            }
        }
        // A change that touches neither fetch result leaves the list and the table as they are.
        if (!changed)
            return;
        self->updateAssetCollections();
        self->tableView_->reloadData();
    });
}

std::size_t PVAlbumsViewController::albumCount() const
{
    return PVImagePickerController::usesPhotoLibrary() ? assetCollections_.size() : assetsGroups_.size();
}

int PVAlbumsViewController::numberOfRows(TableView&, int)
{
    return static_cast<int>(albumCount());
}

std::optional<double> PVAlbumsViewController::heightForRow(TableView&, const IndexPath&)
{
    return PVAlbumCell::kRowHeight;
}

std::shared_ptr<TableViewCell> PVAlbumsViewController::cellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<PVAlbumCell>(table.dequeueReusableCell("AlbumCell", indexPath));
    if (!cell)
        return std::make_shared<TableViewCell>();
    const int row = indexPath.row;
    // The tag records which row the cell currently shows. Image callbacks compare it with their
    // own row to notice that the cell has been reused.
    cell->setTag(row);
    const double scale = Screen::main().scale();
    // One device pixel: at a screen scale of 2 the border is 0.5 points wide.
    cell->setBorderWidth(1.0 / scale);
    auto picker = imagePickerController();
    const unsigned filter = picker ? picker->filterType() : PickerFilterTypeAll;
    auto one = cell->imageView1();
    auto two = cell->imageView2();
    auto three = cell->imageView3();
    std::weak_ptr<PVAlbumCell> weakCell = cell;
    // For an empty album all three thumbnails are shown with the same drawn image, which also
    // undoes any hiding left from the code below or from an earlier row.
    auto placeholders = [&] {
        auto placeholder = placeholderImageWithSize(one->frame().size);
        for (const auto& v : { one, two, three }) {
            v->setHidden(false);
            v->setImage(placeholder);
        }
    };
    std::size_t count = 0;
    if (PVImagePickerController::usesPhotoLibrary()) {
        // at() throws when the row is past the end, so the list must not shrink without a table
        // reload.
        const auto& collection = assetCollections_.at(static_cast<std::size_t>(row));
        const auto assets = PhotoAsset::fetchAssetsInAssetCollection(collection, albumFetchOptions(filter));
        count = assets.count();
        const std::shared_ptr<ImageView> views[] = { one, two, three };
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& view = views[k];
            // The second and third thumbnails are set to hidden or visible each time, since a
            // reused cell keeps its old state. With 2 assets the second is visible (2 < 2 is
            // false) and the third is hidden (2 < 3).
            if (k > 0)
                view->setHidden(count < k + 1);
            if (count < k + 1)
                continue;
            // The size is asked for in pixels: the 68 point front thumbnail at scale 2 needs 136 x
            // 136.
            const Size target { view->frame().size.width * scale, view->frame().size.height * scale };
            std::weak_ptr<ImageView> weakView = view;
            // Counts back from the end, so the last asset is in front: with 5 assets the three
            // views get indexes 4, 3 and 2.
            ImageManager::defaultManager().requestImageForAsset(assets.objectAtIndex(count - 1 - k), target,
                ImageContentMode::AspectFill, nullptr, [weakCell, weakView, row](std::shared_ptr<Image> image) {
                    auto c = weakCell.lock();
                    auto v = weakView.lock();
                    // An image that arrives after the cell has moved on to another row is dropped,
                    // as it would show a picture from the wrong album.
                    if (c && v && c->tag() == row && image)
                        v->setImage(image);
                });
        }
        if (count == 0)
            placeholders();
        cell->titleLabel()->setText(collection->localizedTitle());
    } else {
        const auto& group = assetsGroups_.at(static_cast<std::size_t>(row));
        count = group->numberOfAssets();
        // Both start hidden and are shown one by one as thumbnails are set, so an album with a
        // single asset shows only the front view.
        two->setHidden(true);
        three->setHidden(true);
        group->enumerateAssets([&](const std::shared_ptr<AssetsLibraryAsset>& asset, std::size_t index, bool& stop) {
            // With 10 assets, index 9 gives 0 and goes to the front view, 8 gives 1 and 7 gives 2;
            // index 6 gives 3 and is skipped along with all lower ones.
            const std::size_t fromEnd = count - 1 - index;
            if (fromEnd >= 3) {
                return;
            }
            if (cell->tag() != row) {
                stop = true;
                return;
            }
            const auto& view = fromEnd == 0 ? one : fromEnd == 1 ? two : three;
            view->setImage(asset->thumbnail());
            view->setHidden(false);
        }, true);
        if (count == 0)
            placeholders();
        cell->titleLabel()->setText(group->name());
    }
    cell->countLabel()->setText(std::to_string(count));
    return cell;
}

// Hands the grid its picker first and then the album of the row from whichever list is in use. A
// row past the end of that list leaves the grid without a new album.
void PVAlbumsViewController::prepareAssetsViewController(PVAssetsViewController& grid, std::size_t row)
{
    grid.setImagePickerController(imagePickerController());
    if (PVImagePickerController::usesPhotoLibrary()) {
        if (row < assetCollections_.size())
            grid.setAssetCollection(assetCollections_[row]);
    } else if (row < assetsGroups_.size()) {
        grid.setAssetsGroup(assetsGroups_[row]);
    }
}

void PVAlbumsViewController::didSelectRow(TableView&, const IndexPath& indexPath)
{
    auto grid = InterfaceRegistry::instantiateAs<PVAssetsViewController>(
        std::string(kPVImagePickerResource) + "/PVAssetsViewController", this);
    if (!grid)
        return;
    // The album has to be set before the push, so that the grid already has its content when it
    // appears.
    prepareAssetsViewController(*grid, static_cast<std::size_t>(indexPath.row));
    if (auto nav = navigationController())
        nav->pushViewController(grid, true);
}

void PVAlbumsViewController::cancel()
{
    auto picker = imagePickerController();
    // The controller only reports the cancel; closing the picker is left to the delegate.
    if (auto d = picker ? picker->delegate() : nullptr)
        d->pv_imagePickerControllerDidCancel(*picker);
}

void PVAlbumsViewController::done()
{
    if (auto picker = imagePickerController())
        picker->finishPicking();
}

void PVAlbumsViewController::openGallery()
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    std::weak_ptr<PVAlbumsViewController> weakSelf = std::static_pointer_cast<PVAlbumsViewController>(sharedFromThis());
    // The shared pointer is built with an empty owner, so it points at the manager without owning
    // it and will not delete it when released.
    openPickerPreview(*picker, view(), std::shared_ptr<ImageManager>(std::shared_ptr<ImageManager>(), &ImageManager::defaultManager()), [weakSelf](bool send) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The selection may have changed in the preview, so the toolbar text is refreshed even
        // when nothing is sent.
        self->updateSelectionInfo();
        if (send)
            self->done();
    });
}

void PVAlbumsViewController::updateSelectionInfo()
{
    auto picker = imagePickerController();
    if (!picker)
        return;
    if (auto nav = picker->albumsNavigationController())
        nav->setDoneTitle(picker->selectionInfoText());
}

// Draws two overlapping picture outlines on a 68 x 68 grid scaled to the given size. At 68 points
// the back one starts at (16, 20) and the front one at (20, 24), both 32 x 24. Only filled
// rectangles are used, so the order of the fills matters.
std::shared_ptr<Image> PVAlbumsViewController::placeholderImageWithSize(Size size)
{
    const Color background = Color::rgb(239, 239, 244);
    const Color icon = Color::rgb(179, 179, 182);
    Canvas canvas(size, Screen::main().scale());
    canvas.fillRect({ 0, 0, size.width, size.height }, background);
    const double w = size.width;
    const double h = size.height;
    const Rect back { w * 16 / 68, h * 20 / 68, w * 32 / 68, h * 24 / 68 };
    canvas.fillRect(back, icon);
    // Filling the inside with the background colour leaves an outline one point wide.
    canvas.fillRect(back.insetBy(1, 1), background);
    const Rect front { w * 20 / 68, h * 24 / 68, w * 32 / 68, h * 24 / 68 };
    // Clears an area one point larger than the front frame, which leaves a gap between it and the
    // back one.
    canvas.fillRect(front.insetBy(-1, -1), background);
    canvas.fillRect(front, icon);
    canvas.fillRect(front.insetBy(1, 1), background);
    return canvas.makeImage();
}
