/*
 * Runs the compose screen's picture viewer through real taps on its tool bar, with virtual time in
 * place of waiting. The fixture keeps a list of three coloured pictures that stands for the
 * owner's attachments, and each test opens a viewer over a fresh source built from that list. Taps
 * then reach the viewer's buttons, and the tests check which callback ran, what became of the list
 * and whether the viewer window has gone. Time has to be moved on after showing and after each tap
 * before the outcome is read.
 */
#include "media/viewer/VWImageInComposeViewController.h"

#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageView.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ComposeViewerTest : public apptest::AppTest {
protected:
    ComposeViewerTest()
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
        for (auto colour : { platform::Color::rgb(64, 150, 220), platform::Color::rgb(240, 160, 60),
                             platform::Color::rgb(90, 180, 120) })
            pictures.push_back(platform::Image::solid({ 300, 200 }, colour));
    }

    std::shared_ptr<VWImageInComposeViewController> present(std::int64_t index)
    {
        std::vector<std::shared_ptr<VWImage>> items;
        for (const auto& picture : pictures)
            items.push_back(VWBasicImage::initWithImage(picture));
        // The source owns its own vector of items, so a test can shrink pictures while the viewer
        // is open without changing what the viewer pages through.
        auto viewer = std::make_shared<VWImageInComposeViewController>(
            std::make_shared<VWBasicImageSource>(std::move(items)), index);
        viewer->show();
        // A whole virtual second passes after show(), so timed opening work is over before a test
        // taps or reads frames.
        clock.advance(1);
        driver.settle();
        return viewer;
    }
    bool viewerShown() const { return VWImageViewerViewController::shownWindow() != nullptr; }

    // Finds a tool bar button by its exact left edge, skipping subviews that are not buttons. The
    // result is null when no button starts at x, so a moved button makes the tap assertion fail.
    std::shared_ptr<platform::Button> buttonAt(const VWImageInComposeViewController& viewer, double x)
    {
        for (const auto& view : viewer.toolBar()->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::Button>(view); button && button->frame().origin.x == x)
                return button;
        return nullptr;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    // Built from window, so it must stay declared below it: members are initialised in declaration
    // order.
    platform::testing::ScreenDriver driver { window };
    std::vector<std::shared_ptr<platform::Image>> pictures;
};

} // namespace

TEST_F(ComposeViewerTest, DeleteTellsTheOwnerTheIndexOnScreenAndCloses)
{
    auto viewer = present(1);
    EXPECT_EQ(viewer->countLabel()->text(), "2/3");
    EXPECT_EQ(viewer->countLabel()->frame(), platform::Rect(110, 5, 100, 40));
    // As wide as the screen, so the confirm button near its right edge can be
    // tapped (a 320-point bar ends before it on this 375-point screen).
    EXPECT_EQ(viewer->toolBar()->frame(), platform::Rect(0, viewer->view()->bounds().size.height - 48, 375, 48));
    EXPECT_EQ(viewer->imageViews()[1]->imageView()->image(), pictures[1]);
    const std::string path = (std::filesystem::current_path() / "media-compose-image-viewer.png").string();
    ASSERT_TRUE(driver.screenshot(path));

    std::vector<std::int64_t> deleted;
    // The owner removes its picture by the index it is handed. Opened at 1, the viewer must report
    // 1, leaving two of three pictures.
    viewer->deleteImage = [&](std::int64_t index) {
        deleted.push_back(index);
        pictures.erase(pictures.begin() + index);
    };
    ASSERT_TRUE(driver.tap(buttonAt(*viewer, 16)));
    clock.advance(1);
    EXPECT_EQ(deleted, std::vector<std::int64_t> { 1 });
    EXPECT_EQ(pictures.size(), 2u);
    EXPECT_FALSE(viewerShown());
}

TEST_F(ComposeViewerTest, DeleteWithoutABlockAndConfirmOnlyClose)
{
    struct Case {
        const char* name;
        double buttonX;
    } cases[] = {
        { "delete without a block", 16 },
        { "confirm", platform::MainScreen::bounds().size.width - 320 + 259 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = present(0);
        int finished = 0;
        viewer->finishBlock = [&](const VWImageViewerViewController::UncheckedPositions&) { ++finished; };
        ASSERT_TRUE(driver.tap(buttonAt(*viewer, c.buttonX)));
        clock.advance(1);
        EXPECT_EQ(finished, 1);
        // Neither button may touch the owner's list: without a deleteImage block, delete just ends
        // the viewer as confirm does.
        EXPECT_EQ(pictures.size(), 3u);
        EXPECT_FALSE(viewerShown());
    }
}
