/*
 * Drives the photo picker through taps on a real screen layout, once for each of two photo
 * frameworks. The fixture fills the shared photo library, sets the system version and presents the
 * picker over a root controller, while a recording delegate keeps what the picker hands back.
 * Selections are made in the grid, outlive it in the picker and end up with the delegate as assets
 * of either framework, which the tests compare by address. Library, system version and viewer
 * window are shared by the whole process, so the fixture puts them back after each test.
 */
#include "media/picker/PVAlbumCell.h"
#include "media/picker/PVAlbumsViewController.h"
#include "media/picker/PVAssetCell.h"
#include "media/picker/PVAssetsViewController.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVToolbarNavigationController.h"
#include "media/picker/PVVideoIndicatorView.h"

#include "SDK/customViews/AlertBox.h"
#include "media/viewer/VWImage.h"
#include "media/viewer/VWImageSource.h"
#include "media/viewer/VWImageViewerViewController.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/CachingImageManager.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace platform;

namespace {

// Records the picker's answers without closing it, which lets a test go on using the picker after
// it has finished. Each finish adds one list, so an empty list still differs from no answer.
class RecordingPickerDelegate : public PVImagePickerControllerDelegate {
public:
    void pv_imagePickerControllerDidCancel(PVImagePickerController&) override { ++cancels; }
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&, const std::vector<PVPickedAsset>& assets) override
    {
        finished.push_back(assets);
    }
    int cancels = 0;
    std::vector<std::vector<PVPickedAsset>> finished;
};

// The address of a picked asset, whichever framework gave it.
std::string pickedURL(const PVPickedAsset& asset)
{
    // get_if gives null when the asset belongs to the other framework, and the older library's
    // asset is then read through its default representation.
    if (const auto* photo = std::get_if<std::shared_ptr<PhotoAsset>>(&asset))
        return (*photo)->assetURL();
    return std::get<std::shared_ptr<AssetsLibraryAsset>>(asset)->defaultRepresentation().url();
}

// One run of the suite. The flag tells the tests which framework to expect; the fixture passes
// only the version on to the device, so the two have to agree.
struct PickerBackEnd {
    const char* name;
    const char* systemVersion;
    bool photoLibrary;
    std::vector<std::string> albums;  // titles in list order
};

class PhotoPickerTest : public apptest::AppTest, public ::testing::WithParamInterface<PickerBackEnd> {
protected:
    PhotoPickerTest()
    {
        // Set before any picker exists, because a picker made afterwards gets no other hint about
        // which framework to use.
        Device::current().setSystemVersion(GetParam().systemVersion);
        auto& library = PhotoLibrary::shared();
        // The library is shared by the process, so albums and photos from another test are cleared
        // first.
        library.reset();
        // Created out of the order the picker lists them in.
        trip = library.addCollection(AssetCollectionType::Album, kAssetCollectionSubtypeAlbumRegular, "旅行");
        library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumVideos, "视频");
        // This album appears in neither expected list: the picker has to leave it out under both
        // frameworks.
        library.addCollection(AssetCollectionType::SmartAlbum, 206, "最近删除");
        roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumPanoramas, "全景照片");
        stream = library.addCollection(AssetCollectionType::Album, kAssetCollectionSubtypeAlbumMyPhotoStream, "我的照片流");
        // Creation dates rise with i, so photos[i] is also item i of the grid; the tests rely on
        // this to go from cells to assets. The red part, 8 * i, reaches 232 at most and tells
        // neighbouring photos apart. The first two are also in the user's album.
        for (int i = 0; i < 30; ++i)
            photos.push_back(library.addAsset(PhotoLibrary::photoSeed(60, 40, Color::rgb(8 * i, 100, 200), 1000.0 + i),
                i < 2 ? std::vector { roll, trip } : std::vector { roll }));
        // The video is newer than every photo in the camera roll, so a grid that failed to filter
        // it would show it as a 31st item at the end.
        library.addAsset(PhotoLibrary::videoSeed(75.2, kAssetMediaSubtypeVideoHighFrameRate, 2000.0), { roll });
        // This photo is in the stream only, not in the camera roll, for the test that resolves
        // addresses.
        streamed = library.addAsset(PhotoLibrary::photoSeed(60, 40, Color::rgb(0, 0, 0), 3000.0), { stream });

        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~PhotoPickerTest() override
    {
        // A preview left open by a test that stopped early would otherwise be found by the next
        // one.
        if (auto shown = VWImageViewerViewController::shownWindow())
            if (auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()))
                viewer->dismissCurrentVC();
        driver.settle();
        AlertBox::removeBoxes();
        PhotoLibrary::shared().reset();
        // The older run sets 7.1 for the whole process, so a recent version is put back for the
        // tests that follow.
        Device::current().setSystemVersion("10.3.3");
    }

    std::shared_ptr<PVImagePickerController> present(unsigned long maximum = 8)
    {
        auto picker = makePhotoPicker(delegate, maximum);
        root->presentViewController(picker, false);
        driver.settle();
        return picker;
    }

    std::shared_ptr<PVAssetsViewController> grid(const PVImagePickerController& picker)
    {
        // Gives null while the album list, and not a grid, is on top.
        return std::dynamic_pointer_cast<PVAssetsViewController>(picker.albumsNavigationController()->topViewController());
    }

    // Opens the camera roll's grid: at once on the photo framework, through
    // the list on the assets library, whose albums come after the first showing.
    std::shared_ptr<PVAssetsViewController> openCameraRoll(const PVImagePickerController& picker)
    {
        if (!GetParam().photoLibrary) {
            EXPECT_TRUE(std::dynamic_pointer_cast<PVAlbumsViewController>(picker.albumsNavigationController()->topViewController()));
            EXPECT_TRUE(driver.tap("相机胶卷"));
        }
        auto g = grid(picker);
        EXPECT_TRUE(g);
        return g;
    }

    // Can give null for an item that is scrolled out of sight, so callers check the cell before
    // using it.
    std::shared_ptr<PVAssetCell> cellAt(PVAssetsViewController& g, int item)
    {
        return std::dynamic_pointer_cast<PVAssetCell>(g.collectionView()->cellForItem(IndexPath::forItem(item, 0)));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
    std::shared_ptr<PhotoAssetCollection> roll, stream, trip;
    std::vector<std::shared_ptr<PhotoAsset>> photos;
    std::shared_ptr<PhotoAsset> streamed;
};

TEST_P(PhotoPickerTest, OpensAtTheEndOfTheCameraRollAndStopsTheNinthOfEight)
{
    auto picker = present();
    auto g = openCameraRoll(*picker);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->title(), "相机胶卷");
    // The camera roll holds 30 photos and one video.
    ASSERT_EQ(g->numberOfItems(), 30u) << "photos only";
    auto last = cellAt(*g, 29);
    ASSERT_TRUE(last);
    EXPECT_TRUE(driver.isVisible(*last));
    auto first = cellAt(*g, 0);
    // An item far above the visible part may have no cell at all or one that is off screen; both
    // are fine.
    EXPECT_FALSE(first && driver.isVisible(*first));
    EXPECT_TRUE(driver.isShown("30 张照片"));
    EXPECT_FALSE(driver.isVisible(*picker->albumsNavigationController()->toolbar())) << "nothing selected yet";

    // Taps items 29 down to 22, exactly the eight allowed, so the message about the limit must not
    // appear yet.
    for (int item = 29; item >= 22; --item)
        ASSERT_TRUE(driver.tap(cellAt(*g, item))) << item;
    EXPECT_EQ(picker->selectionCount(), 8u);
    EXPECT_TRUE(driver.isVisible(*picker->albumsNavigationController()->toolbar()));
    EXPECT_TRUE(driver.isShown("完成(8)"));
    EXPECT_FALSE(driver.isShown("你最多只能选择8张图片"));

    // The ninth tap is refused: the message appears, the count stays at 8 and the cell remains
    // unticked.
    ASSERT_TRUE(driver.tap(cellAt(*g, 21)));
    EXPECT_TRUE(driver.isShown("你最多只能选择8张图片"));
    EXPECT_EQ(picker->selectionCount(), 8u);
    EXPECT_FALSE(cellAt(*g, 21)->isSelected());
    // The message goes away by itself, so the wait has to outlast it.
    driver.wait(3.1);
    EXPECT_FALSE(driver.isShown("你最多只能选择8张图片"));

    // Untick the first chosen, then finish with the rest in the order chosen.
    ASSERT_TRUE(driver.tap(cellAt(*g, 29)));
    EXPECT_TRUE(driver.isShown("完成(7)"));
    ASSERT_TRUE(driver.tap("PVDoneButton"));
    ASSERT_EQ(delegate->finished.size(), 1u);
    std::vector<std::string> urls;
    for (const auto& a : delegate->finished[0])
        urls.push_back(pickedURL(a));
    std::vector<std::string> expected;
    // Chosen from the end backwards, so after unticking 29 the addresses must come in the order 28
    // to 22, not in grid order.
    for (int item = 28; item >= 22; --item)
        expected.push_back(photos[std::size_t(item)]->assetURL());
    EXPECT_EQ(urls, expected);
    EXPECT_EQ(root->presentedViewController(), picker) << "the delegate closes the picker";

    // The framework's name is part of the file name, so the second run does not overwrite the
    // picture of the first.
    const auto shot = (std::filesystem::current_path() / (std::string("media-picker-grid-") + GetParam().name + ".png")).string();
    EXPECT_TRUE(driver.screenshot(shot));

    // Back in the list: the built-in albums in the picker's order, then the user's.
    ASSERT_TRUE(driver.goBack());
    auto albums = picker->albumsViewController();
    ASSERT_EQ(picker->albumsNavigationController()->topViewController(), albums);
    std::vector<std::string> titles;
    for (int row = 0; row < albums->tableView()->numberOfRows(0); ++row) {
        auto cell = std::dynamic_pointer_cast<PVAlbumCell>(albums->tableView()->cellForRow(IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        titles.push_back(cell->titleLabel()->text());
    }
    // The albums were created in a different order, so this checks the picker's own sorting. The
    // older framework lists only three of them, without the panorama and video albums.
    EXPECT_EQ(titles, GetParam().albums);
    EXPECT_TRUE(driver.screenshot((std::filesystem::current_path() / (std::string("media-picker-albums-") + GetParam().name + ".png")).string()));
    EXPECT_TRUE(driver.isShown("完成(7)")) << "the selection outlives the grid";
    ASSERT_TRUE(driver.tap("取消"));
    EXPECT_EQ(delegate->cancels, 1);
}

TEST_P(PhotoPickerTest, FollowsLibraryChangesInTheOpenAlbum)
{
    auto picker = present();
    auto g = openCameraRoll(*picker);
    ASSERT_TRUE(g);
    auto kept = cellAt(*g, 29);
    ASSERT_TRUE(kept);
    // Kept to find out later whether the cell was reused as it is or loaded again.
    auto keptPicture = kept->imageView()->image();
    ASSERT_TRUE(keptPicture);

    auto& library = PhotoLibrary::shared();
    // Both changes go in one block, so the grid has to apply a removal at the front and an
    // addition at the end together.
    library.performChanges([&] {
        library.removeAsset(photos[0]->localIdentifier());
        library.addAsset(PhotoLibrary::photoSeed(60, 40, Color::rgb(1, 2, 3), 5000.0), { roll });
    });
    // One photo goes and one comes, so the count is 30 before and after. With the photo framework
    // the date of the last asset, 5000, is what shows that the change has arrived.
    ASSERT_TRUE(testsupport::runUntil([&] { return g->collectionView()->numberOfItems(0) == 30 && g->numberOfItems() == 30
        && (GetParam().photoLibrary ? g->fetchResult()->lastObject()->creationDate() == 5000.0 : true); }));
    driver.settle();
    EXPECT_EQ(g->collectionView()->numberOfItems(0), 30);
    EXPECT_TRUE(g->collectionView()->lastUpdateError().empty()) << g->collectionView()->lastUpdateError();
    // Removing item 0 moves the kept cell from 29 to 28, and the new photo takes item 29. Only the
    // photo framework's run checks this.
    if (GetParam().photoLibrary) {
        // Applied item by item: the cell that stayed keeps its picture.
        EXPECT_EQ(g->collectionView()->indexPathForCell(*kept), IndexPath::forItem(28, 0));
        EXPECT_EQ(kept->imageView()->image(), keptPicture);
    }
}

TEST_P(PhotoPickerTest, DoneWithNothingSelectedAndUnresolvableAddressesStillFinish)
{
    auto picker = present();
    // Finishing with no selection still calls the delegate, with an empty list, and is not treated
    // as cancelling.
    picker->finishPicking();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->finished.size() == 1; }));
    EXPECT_TRUE(delegate->finished[0].empty());
    EXPECT_EQ(picker->selectionInfoText(), "");

    // The chat room's texts count what goes out.
    picker->setFromChat("1");
    // The selection is held as assets with the photo framework and as addresses with the older
    // library, and the text has to count either.
    if (GetParam().photoLibrary)
        picker->addSelectedAsset(photos[0]);
    else
        picker->selectedAssetURLs().push_back(photos[0]->assetURL());
    EXPECT_EQ(picker->selectionInfoText(), "发送(1)");
    picker->setFromChat("");
    EXPECT_EQ(picker->selectionInfoText(), "完成(1)");
    // Both lists are emptied, so the one asset counted above does not show up in the next finish.
    picker->selectedAssets().clear();
    picker->selectedAssetURLs().clear();
    // What follows resolves addresses into assets, which concerns the older library's selection
    // only.
    if (GetParam().photoLibrary)
        return;

    // The library's own asset, one only in the photo stream, one gone.
    picker->selectedAssetURLs() = { photos[3]->assetURL(), streamed->assetURL(),
        "assets-library://asset/asset.JPG?id=gone&ext=JPG" };
    picker->finishPicking();
    ASSERT_TRUE(testsupport::runUntil([&] { return delegate->finished.size() == 2; }));
    std::vector<std::string> found;
    for (const auto& a : delegate->finished[1])
        found.push_back(pickedURL(a));
    // Both sides are sorted, so the test does not depend on the order in which the addresses are
    // resolved.
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected { photos[3]->assetURL(), streamed->assetURL() };
    std::sort(expected.begin(), expected.end());
    // The address that leads to no asset is left out, and it does not keep the picker from
    // finishing.
    EXPECT_EQ(found, expected);
}

TEST_P(PhotoPickerTest, PreviewShowsTheChosenPicturesAndConfirmingFinishesWithTheTickedOnes)
{
    auto picker = present();
    auto g = openCameraRoll(*picker);
    ASSERT_TRUE(g);
    for (int item : { 29, 28, 27 })
        ASSERT_TRUE(driver.tap(cellAt(*g, item)));
    ASSERT_TRUE(driver.tap(PVToolbarNavigationController::kPreviewTitle));
    // The viewer does not have to be there right after the tap, so the loop runs until its window
    // appears.
    ASSERT_TRUE(testsupport::runUntil([] { return VWImageViewerViewController::shownWindow() != nullptr; }));
    driver.settle();
    auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(VWImageViewerViewController::shownWindow()->rootViewController());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->sending);
    ASSERT_EQ(viewer->imageSource()->numberOfImages(), 3);
    EXPECT_EQ(viewer->imageSource()->images()[0]->image()->pixelWidth(), 60);
    // The photo framework's data decode at the screen's scale, the older
    // library's pictures come at their representation's.
    EXPECT_EQ(viewer->imageSource()->images()[0]->image()->scale(), GetParam().photoLibrary ? 2 : 1);
    // The first page is the first photo chosen, item 29, with red 8 * 29 = 232. A tolerance of 3
    // still excludes its neighbour at 224.
    EXPECT_NEAR(viewer->imageSource()->images()[0]->image()->colorAt(5, 5).r * 255, 8 * 29, 3);
    driver.wait(0.5);  // the viewer ignores leaving at once

    // Untick the first, confirm: the picking ends with the other two.
    ASSERT_TRUE(driver.tap(viewer->checkedButton()));
    ASSERT_TRUE(driver.tap("确定"));
    driver.settle();
    ASSERT_EQ(delegate->finished.size(), 1u);
    std::vector<std::string> urls;
    for (const auto& a : delegate->finished[0])
        urls.push_back(pickedURL(a));
    // Unticking in the viewer drops item 29, and the other two keep the order in which they were
    // chosen.
    EXPECT_EQ(urls, (std::vector<std::string> { photos[28]->assetURL(), photos[27]->assetURL() }));
    // The change made in the viewer reaches the picker's own selection too, so the toolbar text
    // and the tick in the grid follow it.
    EXPECT_EQ(picker->selectionCount(), 2u);
    EXPECT_TRUE(driver.isShown("完成(2)"));
    EXPECT_FALSE(cellAt(*g, 29)->isSelected());
}

TEST_P(PhotoPickerTest, KeepsTheThumbnailsAroundTheVisiblePartPrepared)
{
    if (!GetParam().photoLibrary)
        GTEST_SKIP() << "the older library has no caching manager";
    // Continues the numbering to 120 photos, which keeps photos[i] equal to item i. They are added
    // before the picker opens, so the grid starts out long enough to have rows far from the
    // visible part.
    for (int i = 30; i < 120; ++i)
        photos.push_back(PhotoLibrary::shared().addAsset(PhotoLibrary::photoSeed(60, 40, Color::rgb(i, 0, 0), 1000.0 + i), { roll }));
    auto picker = present();
    auto g = openCameraRoll(*picker);
    ASSERT_TRUE(g);
    auto manager = g->imageManager();
    // Turns the manager's identifiers into grid positions, so the tests can ask whether a certain
    // item is prepared.
    auto cachedItems = [&] {
        std::set<std::size_t> items;
        for (const auto& id : manager->cachedAssetIdentifiers())
            for (std::size_t i = 0; i < photos.size(); ++i)
                if (photos[i]->localIdentifier() == id)
                    items.insert(i);
        return items;
    };
    // At the end of the grid the band reaches half a screen above the visible part.
    auto atEnd = cachedItems();
    ASSERT_FALSE(atEnd.empty());
    // The grid opens at its end, so item 119 has to be prepared and item 0, far above, must not
    // be.
    EXPECT_TRUE(atEnd.count(119));
    EXPECT_FALSE(atEnd.count(0));

    // At the top, the band has moved: the first rows are prepared, the last dropped.
    g->collectionView()->setContentOffset({ 0, 0 }, false);
    driver.settle();
    auto atTop = cachedItems();
    EXPECT_TRUE(atTop.count(0));
    EXPECT_FALSE(atTop.count(119));
    // A move of less than a third of the screen leaves the band alone.
    const auto starts = manager->startCount();
    g->collectionView()->setContentOffset({ 0, 50 }, false);
    driver.settle();
    // The count of caching starts is unchanged after a 50-point scroll, so no new thumbnails were
    // requested for it.
    EXPECT_EQ(manager->startCount(), starts);
}

// Every test above runs once per row. The row's name becomes part of the test name, which
// GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothFrameworks, PhotoPickerTest,
    ::testing::Values(
        PickerBackEnd { "photoLibrary", "10.3.3", true, { "相机胶卷", "我的照片流", "全景照片", "视频", "旅行" } },
        PickerBackEnd { "assetsLibrary", "7.1", false, { "相机胶卷", "我的照片流", "旅行" } }),
    [](const ::testing::TestParamInfo<PickerBackEnd>& info) { return std::string(info.param.name); });

// Rounds up before splitting into minutes and seconds: 59.5 becomes 60 and carries over to 01:00,
// and 75.2 becomes 76, or 01:16. Minutes do not turn into hours, so 3600.01 becomes 3601 seconds
// and reads 60:01.
TEST(PhotoPickerDurationTest, RoundsTheWholeDurationUp)
{
    const std::pair<double, const char*> cases[] = {
        { 59.5, "01:00" }, { 75.2, "01:16" }, { 5, "00:05" }, { 0, "00:00" }, { 3600.01, "60:01" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PVVideoIndicatorView::durationText(seconds), text) << seconds;
}

} // namespace
