/*
 * Walks through adding pictures as a user would. The fixture builds a window with a caller inside
 * a navigation controller, and a photo library holding one album. A test starts OAAddImagesManager
 * on that caller, answers the sheet through the screen driver and then looks at the list its block
 * received. The limit of eight pictures and the scaling to 1500 pixels are checked along the way.
 * The photo library, the camera settings and the message boxes belong to the process, not to a
 * fixture, so they are put back after a test.
 */
#include "media/OAAddImagesManager.h"
#include "media/QRBMetaImageConvenience.h"
#include "media/picker/PVAssetCell.h"
#include "media/picker/PVAssetsViewController.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVToolbarNavigationController.h"

#include "SDK/customViews/AlertBox.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using namespace platform;
using ImagePtr = std::shared_ptr<Image>;

namespace {

class AddImagesTest : public apptest::AppTest {
protected:
    AddImagesTest()
    {
        Device::current().setSystemVersion("10.3.3");
        auto& library = PhotoLibrary::shared();
        // Emptied before the album goes in, so that fetch counts and grid positions start from
        // nothing.
        library.reset();
        roll = library.addCollection(AssetCollectionType::SmartAlbum, kAssetCollectionSubtypeSmartAlbumUserLibrary, "相机胶卷");
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Runs after a failed assertion too, so a test that switched the camera off or set a scene
    // does not pass that on to the next one.
    ~AddImagesTest() override
    {
        AlertBox::removeBoxes();
        PhotoLibrary::shared().reset();
        ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, true);
        ImagePickerController::setCameraScene(nullptr);
    }

    // Null both when the caller presents nothing and when it presents something else, so it has to
    // be checked before use.
    std::shared_ptr<PVImagePickerController> presentedPicker() const
    {
        return std::dynamic_pointer_cast<PVImagePickerController>(caller->presentedViewController());
    }

    // Picture i has red 10 * i, so eight of them run from 0 to 70. The tests compare them by
    // pointer.
    static std::vector<ImagePtr> pictures(int n)
    {
        std::vector<ImagePtr> out;
        for (int i = 0; i < n; ++i)
            out.push_back(Image::solid({ 20, 20 }, Color::rgb(10 * i, 0, 0)));
        return out;
    }

    // Declared first, so the clock exists before the window and the controllers and goes away
    // after them.
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> caller = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> navigation = NavigationController::create(caller);
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<PhotoAssetCollection> roll;
};

TEST_F(AddImagesTest, AlbumPicturesComeAfterTheOnesHandedInAtMostFifteenHundred)
{
    auto& library = PhotoLibrary::shared();
    library.addAsset(PhotoLibrary::photoSeed(3000, 2000, Color::rgb(200, 0, 0), 1000.0), { roll });
    library.addAsset(PhotoLibrary::photoSeed(1000, 3001, Color::rgb(0, 200, 0), 1001.0), { roll });
    const auto handedIn = pictures(3);
    std::vector<ImagePtr> result;
    int cancels = 0;
    auto manager = OAAddImagesManager::showInViewControllerWithImagesList(caller, handedIn,
        [&](const std::vector<ImagePtr>& images) { result = images; }, nullptr, [&] { ++cancels; });
    driver.settle();
    EXPECT_TRUE(driver.isShown("拍照"));
    ASSERT_TRUE(driver.answerAlert("相册"));
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    // Three of the eight places are taken, which leaves 8 - 3 = 5.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 5u);
    EXPECT_EQ(picker->filterType(), PickerFilterTypePhotos);
    // The picker opens on the pictures of an album, not on the list of albums, so the grid is
    // already on top of its navigation stack.
    auto grid = std::dynamic_pointer_cast<PVAssetsViewController>(picker->albumsNavigationController()->topViewController());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(driver.tap(grid->collectionView()->cellForItem(IndexPath::forItem(0, 0))));
    ASSERT_TRUE(driver.tap(grid->collectionView()->cellForItem(IndexPath::forItem(1, 0))));
    ASSERT_TRUE(driver.tap("PVDoneButton"));

    ASSERT_EQ(result.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(result[i], handedIn[i]);
    // 3000 x 2000 is halved to 1500 x 1000. For 1000 x 3001 the factor is 1500 / 3001, and the
    // width of about 499.8 is cut to 499, not rounded to 500.
    EXPECT_EQ(result[3]->pixelWidth(), 1500);
    EXPECT_EQ(result[3]->pixelHeight(), 1000);
    EXPECT_EQ(result[3]->colorAt(10, 10), Color::rgb(200, 0, 0));
    EXPECT_EQ(result[4]->pixelWidth(), 499);
    EXPECT_EQ(result[4]->pixelHeight(), 1500);
    // Index 3 is the first album picture after the three handed in. Its date is the 1000.0 the
    // asset was seeded with, not the time it was picked.
    EXPECT_EQ(manager->selectedMetaImages()[3]->shotType(), unsigned(QRBMetaImageShotTypeAlbum));
    EXPECT_EQ(manager->selectedMetaImages()[3]->date(), 1000.0);
    EXPECT_FALSE(caller->presentedViewController()) << "the picker is closed";
    EXPECT_EQ(cancels, 0);
}

TEST_F(AddImagesTest, ScalesAlbumPicturesDownToFifteenHundredOnTheLongerSide)
{
    // 1500 x 1500 sits on the limit and stays, 2000 x 2000 shrinks on both sides, and 400 x 300
    // shows that small pictures are not enlarged.
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
    } cases[] = {
        { 3000, 2000, 1500, 1000 }, { 1000, 3001, 499, 1500 }, { 1500, 1500, 1500, 1500 },
        { 400, 300, 400, 300 }, { 2000, 2000, 1500, 1500 },
    };
    for (const auto& c : cases) {
        auto picture = Image::solid({ double(c.width), double(c.height) }, Color::black());
        auto scaled = OAAddImagesManager::scaleImage(picture);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->pixelWidth(), c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(scaled->pixelHeight(), c.expectHeight) << c.width << "x" << c.height;
        if (c.width <= 1500 && c.height <= 1500) {
            EXPECT_EQ(scaled, picture) << "small enough: handed back as it is";
        }
    }
    EXPECT_FALSE(OAAddImagesManager::scaleImage(nullptr));
}

TEST_F(AddImagesTest, CameraOnlyFlowSavesThePhotoIntoTheAlbumAndHandsItOnAsTaken)
{
    auto scene = Image::solid({ 1600, 1200 }, Color::rgb(0, 0, 220));
    ImagePickerController::setCameraScene(scene);
    const auto handedIn = fromImages(pictures(2));
    std::vector<QRBMetaImagePtr> result;
    // The true asks for the camera only: the sheet gets a title of its own and leaves the album
    // out.
    auto manager = OAAddImagesManager::showInViewControllerWithMetaImagesList(caller, handedIn, true,
        [&](const std::vector<QRBMetaImagePtr>& list) { result = list; }, nullptr, nullptr);
    driver.settle();
    auto sheet = driver.visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "管理员要求现场拍照");
    EXPECT_FALSE(driver.isShown("相册"));
    ASSERT_TRUE(driver.answerAlert("拍照"));
    // The navigation controller presents the camera, whereas the album picker is presented by the
    // caller itself.
    auto camera = std::dynamic_pointer_cast<ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), ImagePickerSourceType::Camera);
    // The same label again, now on the camera's own screen, where it takes the picture.
    ASSERT_TRUE(driver.tap("拍照"));

    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], handedIn[0]);
    EXPECT_EQ(result[2]->image(), scene) << "camera photos go on at full size";
    EXPECT_EQ(result[2]->shotType(), unsigned(QRBMetaImageShotTypeCamera));
    ASSERT_TRUE(result[2]->date());
    EXPECT_FALSE(navigation->presentedViewController());
    // Saving may finish after the block has received the list, so the count is waited for. The
    // width of 1600 shows that the saved photo is not scaled to 1500 either.
    ASSERT_TRUE(testsupport::runUntil([&] { return PhotoAsset::fetchAssetsInAssetCollection(roll).count() == 1; }));
    EXPECT_EQ(PhotoAsset::fetchAssetsInAssetCollection(roll).lastObject()->pixelWidth(), 1600);
}

TEST_F(AddImagesTest, FullListOrNoCameraEndTheFlowWithAMessage)
{
    int calls = 0;
    // Eight pictures already fill the list: the flow stops at a message, shows no sheet and runs
    // none of its three blocks, so a caller hears nothing back.
    auto full = OAAddImagesManager::showInViewControllerWithImagesList(caller, pictures(8),
        [&](const auto&) { ++calls; }, [&] { ++calls; }, [&] { ++calls; });
    driver.settle();
    EXPECT_TRUE(driver.isShown("图片最多只能添加8张"));
    EXPECT_FALSE(driver.visibleAlert());
    EXPECT_EQ(calls, 0);
    AlertBox::removeBoxes();

    ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType::Camera, false);
    int failures = 0;
    // Seven pictures leave one place, so the sheet does appear. The missing camera comes to light
    // once 拍照 is chosen, and then the failure block, the second of the three, runs.
    auto noCamera = OAAddImagesManager::showInViewControllerWithImagesList(caller, pictures(7),
        nullptr, [&] { ++failures; }, nullptr);
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("拍照"));
    EXPECT_TRUE(driver.isShown("无摄像头"));
    EXPECT_EQ(failures, 1);

    int cancels = 0;
    auto cancelled = OAAddImagesManager::showInViewControllerWithImagesList(caller, pictures(7),
        nullptr, nullptr, [&] { ++cancels; });
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("相册"));
    auto picker = presentedPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->maximumNumberOfSelection(), 1u);
    // Goes back to the list of albums, where the 取消 tapped below closes the picker and runs the
    // cancel block.
    if (auto albumsNav = picker->albumsNavigationController())
        albumsNav->popToRootViewController(false);
    driver.settle();
    ASSERT_TRUE(driver.tap("取消"));
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(caller->presentedViewController());
}

} // namespace
