/*
 * Checks how OAPreviewImagesManager turns mixed entries into viewer items, opens them for preview
 * or editing, and reports deletions, then checks the crop editor on its own. The conversion
 * decides which entries get a page, so positions in the viewer can differ from positions in the
 * handed-in list, and the edit test depends on the manager translating between them. The viewer
 * lives in a window of its own, found through a static call. Time passes only when a test advances
 * the virtual clock, and queued work runs when the driver settles.
 */
#include "media/preview/OAPreviewImagesManager.h"

#include "media/preview/DemoImageEditor.h"
#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWImageInComposeViewController.h"
#include "media/viewer/VWImageSource.h"
#include "media/viewer/VWImageView.h"
#include "store/ImageCache.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using platform::Color;
using Entry = OAPreviewImagesManager::Entry;

namespace {

// The shade has to stay between 0 and 200, or the blue part, 200 - shade, leaves the colour range.
// A shade of 10 gives (10, 100, 190).
std::shared_ptr<platform::Image> previewPicture(int shade)
{
    return platform::Image::solid({ 200, 100 }, Color::rgb(shade, 100, 200 - shade));
}

class PreviewManagerTest : public apptest::AppTest {
protected:
    PreviewManagerTest()
    {
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        // The caller starts with its bar hidden, so a bar that is visible later was brought back
        // by the viewer's closing.
        navigation->setNavigationBarHidden(true, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    ~PreviewManagerTest() override
    {
        // Closes a viewer that a failed assertion left open, because the next test would find it
        // through the same static window.
        if (auto shown = VWImageViewerViewController::shownWindow())
            if (auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()))
                viewer->dismissCurrentVC();
        driver.settle();
    }
    std::shared_ptr<VWImageViewerViewController> shownViewer() const
    {
        auto shown = VWImageViewerViewController::shownWindow();
        return shown ? std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()) : nullptr;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::ViewController> caller = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> navigation = platform::NavigationController::create(caller);
    // The window has to be declared before the driver, which is initialised from it.
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(PreviewManagerTest, ConvertsWhatScreensHoldAndLeavesOutWhatShowsNothing)
{
    auto picture = previewPicture(10);
    auto uploaded = std::make_shared<QRBMetaImage>(nullptr, std::nullopt, QRBMetaImageShotTypeAlbum,
                                                   Json { { "url", "http://f.example/up" } });
    // Each row is one kind of entry with the item expected from it. A picture that exists only in
    // memory gives an item with an empty URL, which is different from no item at all.
    struct Case {
        const char* name;
        Entry entry;
        const char* url;  // nullptr: left out
        bool hasPicture;
    } cases[] = {
        { "text", std::string("http://f.example/a/mid"), "http://f.example/a/mid", false },
        { "dictionary", Json { { "url", "http://f.example/b" } }, "http://f.example/b", false },
        { "dictionary without url", Json { { "id", "7" } }, nullptr, false },
        { "dictionary with an empty url", Json { { "url", "" } }, nullptr, false },
        { "dictionary with a null url", Json { { "url", nullptr } }, nullptr, false },
        { "picture", picture, "", true },
        { "picked picture", std::make_shared<QRBMetaImage>(picture), "", true },
        { "uploaded picture without its picture", uploaded, "http://f.example/up", false },
        { "picked picture with nothing", std::make_shared<QRBMetaImage>(), nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = OAPreviewImagesManager::vwBasicImageWithRawImage(c.entry);
        // A null url in the table stands for an entry that must give no item, so nothing further
        // can be checked for that row.
        if (!c.url) {
            EXPECT_FALSE(item);
            continue;
        }
        ASSERT_TRUE(item);
        EXPECT_EQ(item->URL(), c.url);
        EXPECT_FALSE(item->isFileURL());
        EXPECT_EQ(item->image() != nullptr, c.hasPicture);
    }
}

TEST_F(PreviewManagerTest, PreviewOpensAtTheWrappedStartAndBringsTheCallersBarBack)
{
    // An empty list yields no manager and opens no window, so callers have to check the returned
    // pointer.
    EXPECT_FALSE(OAPreviewImagesManager::previewInViewController(caller, {}, 0));
    EXPECT_FALSE(shownViewer());
    const std::vector<Entry> pictures { previewPicture(10), previewPicture(90), previewPicture(170) };
    struct Case {
        std::int64_t start;
        std::int64_t shown;
    } cases[] = { { 4, 1 }, { -1, 0 }, { 2, 2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto manager = OAPreviewImagesManager::previewInViewController(caller, pictures, c.start);
        ASSERT_TRUE(manager);
        auto viewer = shownViewer();
        ASSERT_EQ(viewer, manager->imageViewController());
        EXPECT_EQ(viewer->currentImageIndex(), c.shown);
        EXPECT_EQ(viewer->imageSource()->numberOfImages(), 3);
        // Hidden again while the viewer is open, so that the check after back() cannot pass on a
        // bar that was visible all along.
        navigation->setNavigationBarHidden(true, false);
        clock.advance(1);
        viewer->back();
        // Checked before the clock moves: the bar is back as soon as leaving starts, while the
        // window is gone only after the time below has passed.
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        clock.advance(1);
        driver.settle();
        EXPECT_FALSE(shownViewer());
    }
}

TEST_F(PreviewManagerTest, EditDeletesAndReportsTheHandedInEntryEvenWhenSomeShowedNothing)
{
    // Both start and reported count in the handed-in list. In the second row the viewer holds two
    // pages and shows index 1, yet 2 is reported, and the two entries left include the one that
    // showed nothing.
    struct Case {
        const char* name;
        std::vector<Entry> list;
        std::int64_t start;
        std::uint64_t reported;
        std::size_t left;
    } cases[] = {
        { "every entry shown", { previewPicture(10), previewPicture(50), previewPicture(90) }, 2, 2, 2 },
        { "an entry before it showed nothing",
          { previewPicture(10), Json { { "id", "no url" } }, previewPicture(90) }, 2, 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> deleted;
        int cancelled = 0;
        auto manager = OAPreviewImagesManager::editInViewController(
            caller, c.list, c.start, [&](std::uint64_t position) { deleted.push_back(position); },
            [&] { ++cancelled; });
        ASSERT_TRUE(manager);
        auto viewer = std::dynamic_pointer_cast<VWImageInComposeViewController>(shownViewer());
        ASSERT_TRUE(viewer);
        auto shownItem = (*viewer->imageSource())[static_cast<std::size_t>(viewer->currentImageIndex())];
        // The same picture object has to be on screen. std::get throws for another kind of entry,
        // so the start of each row must name a plain picture.
        EXPECT_EQ(shownItem->image(), std::get<std::shared_ptr<platform::Image>>(c.list[c.start]));
        clock.advance(1);
        driver.settle();
        viewer->deleteAction();
        EXPECT_TRUE(deleted.empty());  // handed to the main loop, after the viewer's own step
        driver.settle();
        EXPECT_EQ(deleted, std::vector<std::uint64_t> { c.reported });
        // Only the deleted entry leaves the selection: three entries become two in both rows.
        EXPECT_EQ(manager->selectedImages().size(), c.left);
        // One deletion closes the viewer even though entries remain, and it does not count as
        // cancelling.
        EXPECT_TRUE(viewer->isCurrentVCDissmissed());
        EXPECT_EQ(cancelled, 0);
        // Lets the closing finish before the next row opens its own viewer.
        clock.advance(1);
        driver.settle();
    }
}

TEST_F(PreviewManagerTest, TheAvatarCropEditorFixesItsFrameAndLimits)
{
    auto editor = std::make_shared<DemoImageEditor>();
    editor->setBHideCancelBtn(true);
    editor->setCheckBounds(true);
    editor->setRotationEnabled(false);
    editor->setSourceImage(platform::Image::solid({ 640, 480 }, Color::rgb(30, 120, 60)));
    // The preview is the source picture itself, so no smaller version has to be loaded first.
    editor->setPreviewImage(editor->sourceImage());
    std::shared_ptr<platform::Image> cropped;
    editor->doneCallback = [&](std::shared_ptr<platform::Image> image, bool) { cropped = std::move(image); };
    // The editor is put on screen before it is measured, since the checks below read its buttons
    // and frame.
    navigation->pushViewController(editor, false);
    driver.settle();
    editor->reset(false);
    EXPECT_EQ(editor->cropRect(), platform::Rect(0, 0, 320, 320));
    EXPECT_EQ(editor->minimumScale(), 0.2);
    EXPECT_EQ(editor->maximumScale(), 10);
    // Hiding the cancel button here means disabling it; the button itself stays visible.
    EXPECT_FALSE(editor->cancelBtn()->isEnabled());
    EXPECT_TRUE(driver.isVisible(*editor->cancelBtn()));

    // A frame of known size makes the centred crop frames predictable. In 320 x 480 the square
    // starts at y = (480 - 320) / 2 = 80, the 320 x 240 landscape at y = (480 - 240) / 2 = 120,
    // and the 240 x 320 portrait at x = (320 - 240) / 2 = 40.
    editor->frameView()->setFrame(platform::Rect(0, 0, 320, 480));
    struct Case {
        void (DemoImageEditor::*action)();
        platform::Rect frame;
    } cases[] = {
        { &DemoImageEditor::setSquareAction, { 0, 80, 320, 320 } },
        { &DemoImageEditor::setLandscapeAction, { 0, 120, 320, 240 } },
        { &DemoImageEditor::setLPortraitAction, { 40, 80, 240, 320 } },
    };
    for (const auto& c : cases) {
        (editor.get()->*c.action)();
        EXPECT_EQ(editor->cropRect(), c.frame);
    }
    // The loop ended on the portrait frame, and the crop size worked out at the end needs the
    // 320-point square.
    editor->setSquareAction();
    driver.settle();

    // A finger moving the picture darkens the save button until it lifts.
    window->sendTouch(platform::Touch::Phase::Began, { 150, 250 });
    window->sendTouch(platform::Touch::Phase::Moved, { 170, 250 });
    window->sendTouch(platform::Touch::Phase::Moved, { 190, 250 });
    // Read before the finger lifts, since the colour goes back to its resting value afterwards.
    EXPECT_EQ(editor->saveButton()->tintColor(), DemoImageEditor::kSaveTintMoving);
    window->sendTouch(platform::Touch::Phase::Ended, { 190, 250 });
    driver.settle();
    EXPECT_EQ(editor->saveButton()->tintColor(), DemoImageEditor::kSaveTintResting);
    // Drops the offset left by the drag, so the zoom starts from the picture just covering the
    // frame.
    editor->reset(false);
    editor->zoomBy(2, editor->cropRect().center());
    ASSERT_TRUE(driver.tap(editor->saveButton()));
    ASSERT_TRUE(cropped);
    // 480 pixels tall cover the 320-point frame at 2/3 point a pixel; twice
    // the zoom shows half of that: 240 x 240 source pixels.
    EXPECT_EQ(cropped->pixelWidth(), 240);
    EXPECT_EQ(cropped->pixelHeight(), 240);
}
