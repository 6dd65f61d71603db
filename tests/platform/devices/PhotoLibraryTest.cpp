/*
 * Exercises one shared photo library through the interfaces that read or write it: fetches, change
 * observers, the assets library, image managers, saving a picture, the camera picker and a folder
 * of pictures. The fixture empties the library and adds three collections before each test, and
 * empties it again afterwards, because the tests use the same instance. Answers that come later
 * are awaited with runUntil, on a condition that the callback makes true. The camera's scene and
 * availability are static as well, so the camera tests set what they need themselves.
 */
#include <atomic>
#include <set>
#include <mutex>

#include <nlohmann/json.hpp>

#include "support/TestHome.h"
#include "platform/devices/AlbumWriter.h"
#include "platform/devices/AssetsLibrary.h"
#include "platform/devices/CachingImageManager.h"
#include "platform/devices/FetchResult.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <filesystem>
#include <sys/stat.h>

using namespace platform;

namespace {

class PhotoLibraryTest : public testsupport::QuorbelTest {
protected:
    // Begins with an empty library, whatever ran before. The collections are added in the order in
    // which the album fetch is expected to list them, the stream before the trip.
    PhotoLibraryTest()
    {
        library.reset();
        roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        stream = library.addCollection(AssetCollectionType::Album, kAssetCollectionSubtypeAlbumMyPhotoStream, "我的照片流");
        trip = library.addCollection(AssetCollectionType::Album, kAssetCollectionSubtypeAlbumRegular, "旅行");
    }
    ~PhotoLibraryTest() override { library.reset(); }

    // Adds a still picture to the given collections. The fixed time of 1000.0 comes back as the
    // asset's date in the assets library test.
    std::shared_ptr<PhotoAsset> photo(std::vector<std::shared_ptr<PhotoAssetCollection>> into, int w = 40, int h = 30)
    {
        return library.addAsset(PhotoLibrary::photoSeed(w, h, Color::rgb(200, 30, 30), 1000.0), into);
    }

    // Identifiers in the order of the result, so that one comparison checks both membership and
    // order.
    std::vector<std::string> ids(const FetchResult<PhotoAsset>& r)
    {
        std::vector<std::string> out;
        for (const auto& a : r.objects())
            out.push_back(a->localIdentifier());
        return out;
    }

    PhotoLibrary& library = PhotoLibrary::shared();
    std::shared_ptr<PhotoAssetCollection> roll;
    std::shared_ptr<PhotoAssetCollection> stream;
    std::shared_ptr<PhotoAssetCollection> trip;
};

// Works out the change details against the result it was given when it was made, and notes whether
// it was called on the main thread. The callback runs on another thread than the waiting test, so
// the details and the flag are guarded by m; the count is atomic, so that the wait can read it
// without the lock.
class RecordingObserver : public PhotoLibraryChangeObserver {
public:
    explicit RecordingObserver(FetchResult<PhotoAsset> watched) : watched_(std::move(watched)) { }
    void photoLibraryDidChange(const PhotoChange& change) override
    {
        std::lock_guard lock(m);
        onMainThread = RunLoop::isMainThread();
        details = change.changeDetailsForFetchResult(watched_);
        // Counted while the lock is held and after the fields are written: a test that sees the
        // call and then takes the lock finds them complete.
        ++calls;
    }
    std::mutex m;
    std::optional<FetchResultChangeDetails<PhotoAsset>> details;
    std::atomic<int> calls { 0 };
    // Starts as true, so that a check for false can pass only after a callback has written it.
    bool onMainThread = true;

private:
    // Not replaced after a change, so the details compare with the fetch made before registration.
    FetchResult<PhotoAsset> watched_;
};

TEST_F(PhotoLibraryTest, FetchesAlbumsByTypeAndAssetsByMediaTypeInLibraryOrder)
{
    // The video is added between the two photos, so a list sorted by media type instead of by
    // library order would fail the comparison below.
    auto a = photo({ roll });
    auto v = library.addAsset(PhotoLibrary::videoSeed(75.2, kAssetMediaSubtypeVideoHighFrameRate, 2000.0), { roll, trip });
    auto b = photo({ roll, trip });

    // With any subtype allowed, the type is the only filter: the roll is a smart album and stays
    // out, and the two plain albums come back.
    const auto albums = PhotoAssetCollection::fetchAssetCollectionsWithType(AssetCollectionType::Album, kAssetCollectionSubtypeAny);
    ASSERT_EQ(albums.count(), 2u);
    EXPECT_EQ(albums.objectAtIndex(0), stream);
    EXPECT_EQ(albums.objectAtIndex(1), trip);

    const auto all = PhotoAsset::fetchAssetsInAssetCollection(roll);
    EXPECT_EQ(ids(all), (std::vector<std::string> { a->localIdentifier(), v->localIdentifier(), b->localIdentifier() }));
    EXPECT_EQ(all.countOfAssetsWithMediaType(AssetMediaType::Image), 2u);
    EXPECT_EQ(all.countOfAssetsWithMediaType(AssetMediaType::Video), 1u);
    // The trip holds the video and photo b, so a single hit means that the media type filter was
    // applied.
    const auto videos = PhotoAsset::fetchAssetsInAssetCollection(trip, { AssetMediaType::Video });
    ASSERT_EQ(videos.count(), 1u);
    EXPECT_DOUBLE_EQ(videos.firstObject()->duration(), 75.2);
    // The bit is written out here while the seed uses the named flag, which pins the flag's
    // numeric value to bit 17.
    EXPECT_TRUE(videos.firstObject()->mediaSubtypes() & (1u << 17));

    // Real JPEG bytes, decodable at their seeded size.
    auto decoded = Image::fromData(a->jpegData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 40);

    // A refusal shows as empty results and not as an error, although nothing was taken out of the
    // library.
    PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Denied);
    EXPECT_TRUE(PhotoAsset::fetchAssetsInAssetCollection(roll).empty());
    EXPECT_TRUE(PhotoAssetCollection::fetchAssetCollectionsWithType(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeAny).empty());
}

TEST_F(PhotoLibraryTest, ObserversLearnHowAFetchResultChangedOnABackgroundThread)
{
    // The lambdas in the table capture these variables by reference. The loop can therefore point
    // them at fresh assets after each reset, and the table still acts on the current ones.
    auto a = photo({ roll });
    auto b = photo({ roll });
    auto c = photo({ roll });
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::size_t> removed, inserted, changed;
        bool moves;
    };
    // Each row starts with a, b and c at 0, 1 and 2. Removed indexes refer to the list before the
    // change, inserted ones to the list after it. In the batch, a goes from 0, which leaves b and
    // c, so the new photo lands at 2. A move adds and removes nothing, so only its flag is set.
    const std::vector<Case> cases = {
        { "insert", [&] { photo({ roll }); }, {}, { 3 }, {}, false },
        { "remove", [&] { library.removeAsset(b->localIdentifier()); }, { 1 }, {}, {}, false },
        { "update", [&] { library.updateAsset(c->localIdentifier(), PhotoLibrary::photoSeed(8, 8, Color::black(), 1.0)); }, {}, {}, { 2 }, false },
        { "move", [&] { library.moveAsset(roll, 0, 2); }, {}, {}, {}, true },
        { "batch", [&] { library.performChanges([&] { library.removeAsset(a->localIdentifier()); photo({ roll }); }); }, { 0 }, { 2 }, {}, false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The reset takes the collections along, so the roll has to be added again before the
        // photos that join it.
        library.reset();
        roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        a = photo({ roll });
        b = photo({ roll });
        c = photo({ roll });
        // Fetched after the three photos and before the change, so the details describe that
        // change alone.
        auto observer = std::make_shared<RecordingObserver>(PhotoAsset::fetchAssetsInAssetCollection(roll));
        library.registerChangeObserver(observer);
        k.change();
        ASSERT_TRUE(testsupport::runUntil([&] { return observer->calls.load() > 0; }));
        std::lock_guard lock(observer->m);
        // Holds for the batch as well: the removal and the addition inside one performChanges are
        // reported in a single call.
        EXPECT_EQ(observer->calls.load(), 1);
        EXPECT_FALSE(observer->onMainThread);
        ASSERT_TRUE(observer->details);
        EXPECT_EQ(observer->details->removedIndexes(), k.removed);
        EXPECT_EQ(observer->details->insertedIndexes(), k.inserted);
        EXPECT_EQ(observer->details->changedIndexes(), k.changed);
        EXPECT_EQ(observer->details->hasMoves(), k.moves);
    }
}

TEST_F(PhotoLibraryTest, AssetsLibraryListsGroupsByTypeAndResolvesAddressesExceptThePhotoStreams)
{
    // This photo is in the roll and in an album, the next one only in the photo stream. That
    // difference decides which address is resolved further down.
    auto own = photo({ roll, trip });
    auto streamed = photo({ stream });
    std::vector<std::pair<std::string, unsigned>> groups;
    bool ended = false;
    AssetsLibrary assetsLibrary;
    // A null group marks the end of the listing, so the block has to test for it before it reads a
    // name.
    assetsLibrary.enumerateGroupsWithTypes(kAssetsGroupSavedPhotos | kAssetsGroupAlbum,
        [&](const std::shared_ptr<AssetsGroup>& g, bool&) {
            if (g)
                groups.emplace_back(g->name(), g->type());
            else
                ended = true;
        }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return ended; }));
    // The stream is an album by its collection type, yet it is missing although albums were asked
    // for. The numbers are the group type bits, 16 for saved photos and 2 for an album.
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, unsigned>> { { "相机胶卷", 16u }, { "旅行", 2u } }));

    // Counts answers, not hits: an address that is not resolved still calls the result block, with
    // null, so the wait can end for both.
    int answers = 0;
    std::shared_ptr<AssetsLibraryAsset> found, missing;
    assetsLibrary.assetForURL(own->assetURL(), [&](const auto& a) { found = a; ++answers; }, nullptr);
    assetsLibrary.assetForURL(streamed->assetURL(), [&](const auto& a) { missing = a; ++answers; }, nullptr);
    ASSERT_TRUE(testsupport::runUntil([&] { return answers == 2; }));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->defaultRepresentation().url(), own->assetURL());
    EXPECT_EQ(found->type(), AssetsLibraryAssetType::Photo);
    EXPECT_EQ(found->date(), 1000.0);
    EXPECT_FALSE(missing);

    // The photo stream's group still holds it, newest first on request.
    AssetsGroup streamGroup(stream);
    std::vector<std::string> urls;
    streamGroup.enumerateAssets([&](const auto& a, std::size_t, bool&) { urls.push_back(a->defaultRepresentation().url()); }, true);
    EXPECT_EQ(urls, std::vector<std::string> { streamed->assetURL() });

    PhotoLibrary::setAuthorizationStatus(AuthorizationStatus::Denied);
    std::string error;
    // Here a refusal reaches the failure block with a text, while the fetches simply come back
    // empty.
    assetsLibrary.enumerateGroupsWithTypes(kAssetsGroupAll, [](const auto&, bool&) { }, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(testsupport::runUntil([&] { return !error.empty(); }));
}

TEST_F(PhotoLibraryTest, CachingManagerAnswersFromWhatItPreparedAndRecordsIt)
{
    auto a = photo({ roll }, 400, 300);
    auto b = photo({ roll }, 400, 300);
    CachingImageManager manager;
    const Size thumb { 100, 100 };
    manager.startCachingImagesForAssets({ a, b }, thumb, ImageContentMode::AspectFill);
    // One decode for each asset. The number is checked again after the request, where an unchanged
    // 2 shows that the answer came from what was prepared.
    EXPECT_EQ(manager.decodeCount(), 2);
    // Size and content mode repeat those of the start call, and only b is named, so a stays
    // prepared for the request below.
    manager.stopCachingImagesForAssets({ b }, thumb, ImageContentMode::AspectFill);
    EXPECT_EQ(manager.cachedAssetIdentifiers(), std::vector<std::string> { a->localIdentifier() });

    std::shared_ptr<Image> got;
    // The option makes the request synchronous, so the image is there when the call returns and no
    // wait is needed.
    ImageRequestOptions sync { true };
    manager.requestImageForAsset(a, thumb, ImageContentMode::AspectFill, &sync, [&](auto image) { got = image; });
    ASSERT_TRUE(got);
    EXPECT_EQ(manager.decodeCount(), 2);
    // Filling 100 by 100 from 400 by 300 scales by a third, the larger of the two ratios: the
    // height becomes 100 and the width about 133. The width is therefore only bounded from below.
    EXPECT_GE(got->pixelWidth(), 100);
    EXPECT_EQ(got->pixelHeight(), 100);

    // Asynchronous answers come on the main loop; videos give no data.
    auto video = library.addAsset(PhotoLibrary::videoSeed(5, 0, 1.0), { roll });
    // The outer optional tells whether the callback has run, the inner one whether it was given
    // data. That keeps "no answer yet" apart from "answered with nothing".
    std::optional<std::optional<std::string>> data;
    ImageManager::defaultManager().requestImageDataForAsset(video, nullptr, [&](auto d, std::string) { data = d; });
    EXPECT_FALSE(data);
    ASSERT_TRUE(testsupport::runUntil([&] { return data.has_value(); }));
    EXPECT_FALSE(*data);
}

TEST_F(PhotoLibraryTest, SavedPictureJoinsTheCameraRollAndTellsTheAssetsLibraryWatchers)
{
    Json updated;
    // Registered before the save, so that the notification cannot be missed. The handler writes to
    // a local variable, so it has to be removed again before this test returns; the observer
    // pointer is the key for that.
    NotificationCenter::defaultCenter().addObserver(this, kAssetsLibraryChangedNotification,
        [&](const Notification& n) { updated = n.userInfo[kAssetsLibraryUpdatedAssetGroupsKey]; });
    bool done = false;
    imageWriteToSavedPhotosAlbum(Image::solid({ 30, 20 }, Color::rgb(0, 0, 255)), [&](const auto& error) {
        EXPECT_FALSE(error);
        done = true;
    });
    // The completion and the notification are two separate signals. The test assumes no order
    // between them and waits for both.
    ASSERT_TRUE(testsupport::runUntil([&] { return done && !updated.is_null(); }));
    NotificationCenter::defaultCenter().removeObserver(this);
    const auto inRoll = PhotoAsset::fetchAssetsInAssetCollection(roll);
    ASSERT_EQ(inRoll.count(), 1u);
    EXPECT_EQ(inRoll.firstObject()->pixelWidth(), 30);
    // The caller passed only an image, so this date was supplied by the save.
    EXPECT_TRUE(inRoll.firstObject()->creationDate());
    // The notification names changed groups by their address, and here the roll is the only one.
    EXPECT_EQ(updated, Json::array({ AssetsGroup::urlForCollection(roll->localIdentifier()) }));
}

// Keeps the very picture it is handed, so that a test can compare it with the scene by pointer.
class CameraDelegate : public ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingImage(ImagePickerController&, const std::shared_ptr<Image>& image, const Json&) override
    {
        taken = image;
    }
    std::shared_ptr<Image> taken;
};

TEST_F(PhotoLibraryTest, CameraHandsOverWhatItsLensSees)
{
    auto scene = Image::solid({ 64, 48 }, Color::rgb(10, 200, 10));
    ImagePickerController::setCameraScene(scene);
    auto camera = std::make_shared<ImagePickerController>();
    camera->setSourceType(ImagePickerSourceType::Camera);
    auto delegate = std::make_shared<CameraDelegate>();
    camera->setDelegate(delegate);
    // The picker is not on any screen here: the call reaches the delegate directly and before it
    // returns.
    camera->takePicture();
    // Compares pointers, so an equal copy of the scene would not pass.
    EXPECT_EQ(delegate->taken, scene);
    ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, false);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    // Availability and scene are static and would carry over into later tests, so both are put
    // back.
    ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, true);
    ImagePickerController::setCameraScene(nullptr);
}

TEST_F(PhotoLibraryTest, AFirstRunFillsTheDevicesPictureFolderAndLaterRunsReadItBack)
{
    // Drops the fixture's collections too, so the roll and the panorama album looked up later are
    // the ones that reading the folder made.
    library.reset();
    const std::string folder = home.path() + "/Media/DCIM";
    ASSERT_EQ(library.addPicturesFromFolder(folder), 5u);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The low nine bits of the mode are the permissions: the folder is open to its owner alone,
    // and the files below may be read and written only by the owner.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << names.back();
    }
    // Counts whatever lies in the folder, so a leftover temporary file beside the five pictures
    // would show.
    EXPECT_EQ(names.size(), 5u);

    // Runs after both reads, so the second has to rebuild from the files what the first one set
    // up. A failed ASSERT in here leaves only the lambda; the test itself goes on.
    auto checkLibrary = [&](std::size_t pictures) {
        auto cameraRoll = library.collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumUserLibrary);
        ASSERT_TRUE(cameraRoll);
        EXPECT_EQ(cameraRoll->localizedTitle(), "相机胶卷");
        auto all = PhotoAsset::fetchAssetsInAssetCollection(cameraRoll);
        ASSERT_EQ(all.count(), pictures);
        // Two pictures of equal size would fall together in the set and make it smaller than the
        // number of pictures.
        std::set<std::pair<int, int>> sizes;
        int portraits = 0;
        for (const auto& asset : all.objects()) {
            sizes.insert({ asset->pixelWidth(), asset->pixelHeight() });
            // The comparison counts as 1 for a picture taller than it is wide, and as 0 otherwise.
            portraits += asset->pixelHeight() > asset->pixelWidth();
            auto picture = Image::fromData(asset->jpegData());
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->pixelWidth(), asset->pixelWidth());
            // A picture, not one colour: the sky differs from the ground.
            EXPECT_NE(picture->colorAt(2, 2), picture->colorAt(2, picture->pixelHeight() - 3));
        }
        EXPECT_EQ(sizes.size(), pictures) << "each of its own size";
        EXPECT_EQ(portraits, 1);
        auto panoramas = library.collectionWithSubtype(kAssetCollectionSubtypeSmartAlbumPanoramas);
        ASSERT_TRUE(panoramas);
        auto wide = PhotoAsset::fetchAssetsInAssetCollection(panoramas);
        ASSERT_EQ(wide.count(), 1u);
        EXPECT_TRUE(wide.objects().front()->mediaSubtypes() & kAssetMediaSubtypePhotoPanorama);
    };
    checkLibrary(5);

    // The next run reads what is there and makes nothing new; a file that is
    // no picture is left out.
    ASSERT_TRUE(AtomicFile::write(folder + "/IMG_0006.jpg", "not a picture"));
    // Taken before the second read and compared after it: a picture written anew would carry a
    // later time.
    const auto written = std::filesystem::last_write_time(folder + "/IMG_0001.jpg");
    // Empties the library but not the folder, which is how a new run would find them.
    library.reset();
    // Still five with six files in the folder. The bad one is named like the next picture in the
    // row, so its name alone would not rule it out.
    EXPECT_EQ(library.addPicturesFromFolder(folder), 5u);
    EXPECT_EQ(std::filesystem::last_write_time(folder + "/IMG_0001.jpg"), written);
    checkLibrary(5);
    library.reset();
}

TEST_F(PhotoLibraryTest, TheCameraShowsItsLiveSceneOverTheScreenAndTakesThatPicture)
{
    // Clears any scene that was set, so cameraScene below has to supply one of its own.
    ImagePickerController::setCameraScene(nullptr);
    auto window = std::make_shared<Window>();
    auto host = std::make_shared<ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    platform::testing::ScreenDriver driver(window);
    driver.settle();
    auto camera = std::make_shared<ImagePickerController>();
    camera->setSourceType(ImagePickerSourceType::Camera);
    auto delegate = std::make_shared<CameraDelegate>();
    camera->setDelegate(delegate);
    host->presentViewController(camera, false);
    // The preview and the controls are looked up and measured below, so the presentation has to
    // settle first.
    driver.settle();

    auto preview = std::dynamic_pointer_cast<ImageView>(driver.findId("ImagePickerController.preview"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->convertRect(preview->bounds(), nullptr), MainScreen::bounds()) << "fills the screen";
    auto scene = ImagePickerController::cameraScene();
    // The preview shows the same object that cameraScene returns, and the delegate is later handed
    // that object too, so what was seen is what was taken.
    EXPECT_EQ(preview->image(), scene);
    EXPECT_NE(scene->colorAt(10, 10), scene->colorAt(10, scene->pixelHeight() - 10)) << "a scene, not a grey card";
    auto shutter = driver.findText("拍照");
    ASSERT_TRUE(shutter);
    const auto shutterFrame = shutter->convertRect(shutter->bounds(), nullptr);
    // The button's top edge has to lie within the lowest 110 units of the screen.
    EXPECT_GT(shutterFrame.y(), MainScreen::bounds().height() - 110) << "the controls along the bottom";
    EXPECT_TRUE(driver.isReachable(driver.findText("取消")));
    // Tapped by its title, so the path from the button to the delegate is run, where the other
    // camera test calls takePicture itself.
    ASSERT_TRUE(driver.tap("拍照"));
    EXPECT_EQ(delegate->taken, scene);
}

} // namespace
