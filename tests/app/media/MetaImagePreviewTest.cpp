/*
 * Runs picked pictures through OAPreviewImagesManager's two ways of showing them, previewing and
 * editing. Each test hands over a list of entries for the caller inside the fixture's navigation
 * controller, then finds the viewer through the static shown window. The fixture's virtual clock
 * and screen driver have to be moved on by hand between opening, leaving and deleting. The edit
 * result is read from both the delete callback and the manager's remaining selection.
 */
#include "media/QRBMetaImage.h"
#include "media/preview/OAPreviewImagesManager.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "media/viewer/VWImage.h"
#include "media/viewer/VWImageSource.h"

#include <nlohmann/json.hpp>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Picked pictures as the compose screens hold them, previewed and edited.
class MetaImagePreviewTest : public apptest::AppTest {
protected:
    MetaImagePreviewTest()
    {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~MetaImagePreviewTest() override
    {
        // The shown window is reached through a static call, so a viewer left open by a test that
        // stopped early is closed here before the next test looks for one.
        if (auto shown = VWImageViewerViewController::shownWindow())
            if (auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()))
                viewer->dismissCurrentVC();
        driver.settle();
    }
    static QRBMetaImagePtr picked(int shade)
    {
        return std::make_shared<QRBMetaImage>(Image::solid({ 8, 8 }, Color::rgb(shade, 0, 0)), 1.0, QRBMetaImageShotTypeAlbum);
    }
    std::shared_ptr<VWImageViewerViewController> shownViewer() const
    {
        auto shown = VWImageViewerViewController::shownWindow();
        return shown ? std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()) : nullptr;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ViewController> caller = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> navigation = NavigationController::create(caller);
    platform::testing::ScreenDriver driver { window };
};

TEST_F(MetaImagePreviewTest, StartFourOfThreeOpensTheSecondAndDeletingSkipsNothingShown)
{
    // Without a picture, this entry can be shown only through the url in its dictionary.
    auto uploaded = std::make_shared<QRBMetaImage>(nullptr, std::nullopt, QRBMetaImageShotTypeUnknown,
        Json { { "url", "http://files.example.com/p1" }, { "id", "p1" } });
    const std::vector<OAPreviewImagesManager::Entry> three { picked(10), uploaded, picked(90) };
    // Start 4 is past the end of three entries and wraps to 4 mod 3 = 1, the uploaded picture.
    auto preview = OAPreviewImagesManager::previewInViewController(caller, three, 4);
    ASSERT_TRUE(preview);
    ASSERT_EQ(shownViewer(), preview->imageViewController());
    EXPECT_EQ(shownViewer()->currentImageIndex(), 1);
    EXPECT_EQ((*shownViewer()->imageSource())[1]->URL(), "http://files.example.com/p1");
    clock.advance(1);
    shownViewer()->back();
    clock.advance(1);
    driver.settle();

    // A picked picture that has neither a picture nor an address shows
    // nothing; deleting the last one still removes and reports entry 2.
    const std::vector<OAPreviewImagesManager::Entry> withEmpty { picked(10), std::make_shared<QRBMetaImage>(), picked(90) };
    std::vector<std::uint64_t> deleted;
    auto edit = OAPreviewImagesManager::editInViewController(caller, withEmpty, 2,
        [&](std::uint64_t position) { deleted.push_back(position); }, nullptr);
    ASSERT_TRUE(edit);
    auto viewer = std::dynamic_pointer_cast<VWImageInComposeViewController>(shownViewer());
    ASSERT_TRUE(viewer);
    // The entry with nothing to show gets no page, so handed-in entry 2 sits at viewer index 1.
    EXPECT_EQ(viewer->imageSource()->numberOfImages(), 2);
    clock.advance(1);
    driver.settle();
    viewer->deleteAction();
    driver.settle();
    // The callback speaks in positions of the handed-in list: viewer index 1 is reported as 2.
    EXPECT_EQ(deleted, std::vector<std::uint64_t> { 2 });
    ASSERT_EQ(edit->selectedImages().size(), 2u);
    EXPECT_EQ(std::get<QRBMetaImagePtr>(edit->selectedImages()[1])->image(), nullptr) << "the empty one stays";
}

} // namespace
