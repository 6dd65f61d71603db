/*
 * Exercises the full-screen picture viewer from opening to closing: paging, ticking pictures for
 * sending, loading failures, fetching the original and the save sheet. The fixture supplies a
 * virtual clock, a fake server and a window with a driver, and tests open viewers over sources of
 * solid pictures whose colour tells which one is on a page. Input goes in as taps and drags, and
 * results are read from the viewer's labels, page views and callbacks. Animations and guards
 * advance only with the clock, while downloads and saving are awaited with runUntil.
 */
#include "media/viewer/VWImageViewerViewController.h"

#include "media/viewer/VWBasicImage.h"
#include "media/viewer/VWBasicImageSource.h"
#include "media/viewer/VWImageScrollView.h"
#include "media/viewer/VWImageView.h"
#include "media/viewer/VWImageViewerViewControllerDelegate.h"
#include "media/viewer/VWPlaceholderImages.h"
#include "store/ImageCache.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "support/TestHome.h"
#include "app/AppTest.h"
#include "app/FakeServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using platform::Color;
using testsupport::FakeRestReply;
using testsupport::runUntil;

namespace {

// Solid colours let one pixel identify a picture, so tests compare colorAt(0, 0) with the entry
// for the expected position.
const Color kViewerColours[] = { Color::rgb(200, 60, 60), Color::rgb(60, 160, 80), Color::rgb(60, 90, 200),
                                 Color::rgb(230, 180, 40), Color::rgb(150, 80, 170) };

// The colour repeats after five pictures, so picture 7 looks like picture 2. Neighbouring
// positions still differ.
std::shared_ptr<platform::Image> viewerPicture(std::size_t n)
{
    return platform::Image::solid({ 300, 200 }, kViewerColours[n % std::size(kViewerColours)]);
}

// Every item already holds its image, so a viewer over this source has nothing to download and its
// pages can be checked without waiting.
std::shared_ptr<VWBasicImageSource> readySource(std::size_t count)
{
    std::vector<std::shared_ptr<VWImage>> items;
    for (std::size_t i = 0; i < count; ++i)
        items.push_back(VWBasicImage::initWithImage(viewerPicture(i)));
    return std::make_shared<VWBasicImageSource>(std::move(items));
}

std::string viewerShot(const std::string& name)
{
    return (std::filesystem::current_path() / (name + ".png")).string();
}

class ImageViewerTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        useFakeServer(service);
        // A new shared cache for each test keeps pictures fetched by one test from answering for
        // another, which would upset the download counts.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }
    // Finds a leftover viewer through the static shownWindow(), because tests keep their viewers
    // in locals that are out of reach here. A test that closed its viewer finds no window and
    // skips the dismissal.
    void TearDown() override
    {
        // No viewer window outlives its test.
        if (auto shown = VWImageViewerViewController::shownWindow())
            if (auto viewer = std::dynamic_pointer_cast<VWImageViewerViewController>(shown->rootViewController()))
                viewer->dismissCurrentVC();
        driver.settle();
    }

    std::shared_ptr<VWImageViewerViewController> open(std::shared_ptr<VWImageSource> source, std::int64_t at,
                                                      bool sending = false)
    {
        auto viewer = std::make_shared<VWImageViewerViewController>(std::move(source), at);
        // Set before show(), so the viewer is in selection mode from the moment it appears.
        viewer->sending = sending;
        viewer->show();
        driver.settle();
        return viewer;
    }
    // Past the guard against a dismissal right after opening.
    void pastOpening() { clock.advance(0.5); }

    // A null result means the position exists but has no page loaded. A position outside the
    // source throws from at(), and a negative one does too, since the cast turns it into a huge
    // index.
    std::shared_ptr<VWImageView> pageAt(const VWImageViewerViewController& viewer, std::int64_t index) const
    {
        return viewer.imageViews().at(static_cast<std::size_t>(index));
    }
    // Drags leftwards nearly the full width, which brings in the following page. The second of
    // virtual time lets the paging come to rest before the index is read.
    void swipeToNext(VWImageViewerViewController& viewer)
    {
        const double width = viewer.scrollView()->bounds().width();
        driver.drag({ width - 20, 300 }, { 20, 300 }, 4);
        clock.advance(1);
        driver.settle();
    }
    // Counts requests whose path matches exactly, so a fetch of /files/p1/mid is not counted for
    // /files/p1.
    std::size_t downloadsOf(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& request : service.requests())
            n += request.path == path;
        return n;
    }

    testsupport::VirtualClock clock;
    testsupport::FakeRestService service;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    // Needs window to be constructed already, so the order of these members matters.
    platform::testing::ScreenDriver driver { window };
};

} // namespace

TEST_F(ImageViewerTest, ShowsThePositionAboveTheStatusBarAndFadesInAndOut)
{
    struct Case {
        std::size_t count;
        std::int64_t at;
        // Positions count from 0 but the label counts from 1, so index 2 of 5 reads "3/5". A
        // single picture gets an empty label.
        const char* text;
    } cases[] = { { 5, 2, "3/5" }, { 5, 0, "1/5" }, { 1, 0, "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto viewer = open(readySource(c.count), c.at);
        auto shown = VWImageViewerViewController::shownWindow();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->windowLevel(), platform::Window::kLevelStatusBar + 1);
        EXPECT_EQ(driver.windowsAbove(), std::vector<std::shared_ptr<platform::Window>> { shown });
        EXPECT_EQ(viewer->countLabel()->text(), c.text);
        // The empty label of the single picture gives no text to look for on screen.
        if (*c.text) {
            EXPECT_TRUE(driver.isShown(c.text));
        }
        EXPECT_EQ(viewer->currentImageIndex(), c.at);
        EXPECT_EQ(pageAt(*viewer, c.at)->imageView()->image()->colorAt(0, 0), kViewerColours[c.at]);
        EXPECT_TRUE(viewer->barsHidden());
        if (c.count == 5) {
            ASSERT_TRUE(driver.screenshot(viewerShot("media-viewer-viewing")));
        }
        pastOpening();
        viewer->back();
        EXPECT_TRUE(viewer->isCurrentVCDissmissed());
        // Fading out over 0.2 s, then gone.
        EXPECT_TRUE(VWImageViewerViewController::shownWindow());
        // Just beyond the 0.2 s fade: the window must still be there right after back() and gone
        // now.
        clock.advance(0.21);
        driver.settle();
        EXPECT_FALSE(VWImageViewerViewController::shownWindow());
        EXPECT_TRUE(driver.windowsAbove().empty());
    }
}

TEST_F(ImageViewerTest, OpeningAtTheLastPositionLoadsTheLastTwoPagesAndMovesOutsideAreIgnored)
{
    auto viewer = open(readySource(5), 4);
    std::vector<bool> loaded;
    for (std::int64_t i = 0; i < 5; ++i)
        loaded.push_back(pageAt(*viewer, i) != nullptr);
    // A page is loaded together with its direct neighbours. At position 4 the only neighbour is 3,
    // as 5 does not exist.
    EXPECT_EQ(loaded, (std::vector<bool> { false, false, false, true, true }));
    // Valid positions run from 0 to 4, so these are the nearest misses on either side. Both must
    // leave the index alone instead of being clamped or wrapped.
    viewer->moveToImageAtIndex(5, false);
    viewer->moveToImageAtIndex(-1, false);
    EXPECT_EQ(viewer->currentImageIndex(), 4);
}

TEST_F(ImageViewerTest, AThousandPicturesPagedEndToEndUseAHandfulOfPageViews)
{
    auto viewer = open(readySource(1000), 0);
    // Gathers the distinct page views seen after each swipe. A view reused for a later position is
    // the same pointer and is counted once, so the set stays small only if pages are recycled.
    std::set<const VWImageView*> made;
    for (int step = 0; step < 999; ++step) {
        swipeToNext(*viewer);
        for (const auto& page : viewer->imageViews())
            if (page)
                made.insert(page.get());
    }
    EXPECT_EQ(viewer->currentImageIndex(), 999);
    EXPECT_EQ(viewer->countLabel()->text(), "1000/1000");
    // 1000 positions may use at most five views between them.
    EXPECT_LE(made.size(), 5u);
    // Only the last two pages stay attached.
    std::size_t attached = 0;
    // Adds 1 for a loaded page that has a superview. Positions without a page are null and add 0,
    // as the check stops before the call.
    for (const auto& page : viewer->imageViews())
        attached += page && page->superviewPtr();
    EXPECT_EQ(attached, 2u);
    // 999 % 5 is 4, so a recycled view still showing an earlier neighbour's colour would be
    // noticed.
    EXPECT_EQ(pageAt(*viewer, 999)->imageView()->image()->colorAt(0, 0), kViewerColours[999 % 5]);
}

TEST_F(ImageViewerTest, AfterAMemoryWarningTheViewerKeepsPaging)
{
    auto viewer = open(readySource(6), 0);
    swipeToNext(*viewer);
    swipeToNext(*viewer);
    swipeToNext(*viewer);
    platform::MemoryWarning::simulate();
    // Three swipes led to position 3 before the warning. This fourth one must reach 4 with its
    // picture intact, even if the warning made the viewer drop pages.
    swipeToNext(*viewer);
    EXPECT_EQ(viewer->currentImageIndex(), 4);
    EXPECT_EQ(viewer->countLabel()->text(), "5/6");
    ASSERT_TRUE(pageAt(*viewer, 5));
    // Position 5 is the neighbour to the right of the current page. It must be attached to the
    // view tree as well as present in the list, or the next swipe would uncover an empty page.
    EXPECT_TRUE(pageAt(*viewer, 5)->superviewPtr());
    EXPECT_EQ(pageAt(*viewer, 4)->imageView()->image()->colorAt(0, 0), kViewerColours[4]);
}

TEST_F(ImageViewerTest, SelectionHandsTheBlocksTheUntickedPositions)
{
    struct Case {
        const char* name;
        bool confirm;
    } cases[] = { { "confirm", true }, { "back", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = open(readySource(5), 0, true);
        if (c.confirm) {
            ASSERT_TRUE(driver.screenshot(viewerShot("media-viewer-selection")));
        }
        std::vector<VWImageViewerViewController::UncheckedPositions> sent, finished;
        // Both blocks record their calls, so the test can tell that the right one ran once and the
        // other did not run.
        viewer->sendBlock = [&](const auto& positions) { sent.push_back(positions); };
        viewer->finishBlock = [&](const auto& positions) { finished.push_back(positions); };
        EXPECT_EQ(viewer->sumLabel()->text(), "5");
        // All five start ticked. Each tap unticks the position on screen, so three taps bring the
        // sum from 5 to 2. The order 1, 3, 2 leaves the viewer on 2 for the next tap.
        for (std::int64_t at : { 1, 3, 2 }) {
            viewer->moveToImageAtIndex(at, false);
            ASSERT_TRUE(driver.tap(viewer->checkedButton()));
        }
        EXPECT_EQ(viewer->sumLabel()->text(), "2");
        ASSERT_TRUE(driver.tap(viewer->checkedButton()));  // position 2 again
        EXPECT_EQ(viewer->sumLabel()->text(), "3");
        EXPECT_EQ(viewer->checkedButton()->accessibilityLabel(), "已选中");
        // The tick belongs to the position, not to the button: 2 was ticked again, yet moving to 1
        // must show its unticked state.
        viewer->moveToImageAtIndex(1, false);
        EXPECT_EQ(viewer->checkedButton()->accessibilityLabel(), "未选中");
        // A tap on a picture never closes the selection.
        pastOpening();
        ASSERT_TRUE(driver.tapAt({ 187, 300 }));
        clock.advance(0.5);
        driver.settle();
        EXPECT_FALSE(viewer->isCurrentVCDissmissed());

        ASSERT_TRUE(driver.tap(c.confirm ? "确定" : "返回"));
        // Only unticked positions are keys. 2 was unticked and ticked again, so it must be missing
        // altogether, leaving 1 and 3.
        const VWImageViewerViewController::UncheckedPositions expected { { 1, "1" }, { 3, "1" } };
        // The expected vector has one element, so a block that ran twice would fail here as well.
        EXPECT_EQ(c.confirm ? sent : finished, std::vector { expected });
        EXPECT_TRUE((c.confirm ? finished : sent).empty());
        clock.advance(0.3);
        driver.settle();
        EXPECT_FALSE(VWImageViewerViewController::shownWindow());
    }
}

TEST_F(ImageViewerTest, ATapClosesOnlyItsOwnViewerAndNotWithinTheFirstMoment)
{
    // Another viewer, pushed by a screen, lives alongside the shown one.
    auto other = std::make_shared<VWImageViewerViewController>(readySource(2), 0);
    other->customDismiss = true;
    int otherBacks = 0;
    other->finishBlock = [&](const auto&) { ++otherBacks; };
    // The other viewer sits in the window beneath the shown one and stays alive throughout, so a
    // tap notice that reached every viewer would raise its counter too.
    auto navigation = platform::NavigationController::create(other);
    window->setRootViewController(navigation);
    driver.settle();

    // Touched by hand: the driver would let the fade-in finish first.
    auto viewer = std::make_shared<VWImageViewerViewController>(readySource(3), 1);
    int backs = 0;
    viewer->finishBlock = [&](const auto&) { ++backs; };
    viewer->show();
    auto shown = VWImageViewerViewController::shownWindow();
    ASSERT_TRUE(shown);
    auto tap = [&] {
        shown->sendTouch(platform::Touch::Phase::Began, { 187, 300 });
        shown->sendTouch(platform::Touch::Phase::Ended, { 187, 300 });
    };
    tap();
    clock.advance(0.25);  // the tap's notice comes 0.2 s later, inside the first 0.3 s
    EXPECT_EQ(backs, 0);
    EXPECT_FALSE(viewer->isCurrentVCDissmissed());

    // The clock now stands at 0.35 s. The second tap's notice arrives at about 0.55 s, beyond the
    // opening guard, so exactly one dismissal is expected.
    clock.advance(0.1);
    tap();
    clock.advance(0.2);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(otherBacks, 0);
    EXPECT_FALSE(other->isCurrentVCDissmissed());
    clock.advance(0.3);
    driver.settle();
    EXPECT_FALSE(VWImageViewerViewController::shownWindow());
}

TEST_F(ImageViewerTest, AFailedPictureTurnsThePageWhiteAndKeepsTheErrorPicture)
{
    // One address fails and the other delivers a picture, so the failure starts on the neighbour
    // page while a good page is on screen.
    service.on("GET", "/files/gone", FakeRestReply::text("missing", 404));
    service.on("GET", "/files/ok", FakeRestReply::text(viewerPicture(1)->pngData(), 200, "image/png"));
    std::vector<std::shared_ptr<VWImage>> items { VWBasicImage::initWithImageURL(service.url("/files/ok")),
                                                  VWBasicImage::initWithImageURL(service.url("/files/gone")) };
    auto viewer = open(std::make_shared<VWBasicImageSource>(items), 0);
    // Waits for both outcomes. Item 1 fails without having been visited, because the viewer loads
    // the neighbour in advance.
    ASSERT_TRUE(runUntil([&] { return items[0]->image() != nullptr && items[1]->didFail(); }));
    driver.settle();
    // The failure of the neighbour page does not touch the page on screen.
    EXPECT_TRUE(viewer->barsHidden());
    EXPECT_EQ(viewer->view()->backgroundColor(), Color::black());

    // The failure happened earlier, off screen. Arriving on the page must still apply its look:
    // bars visible and both viewer and page white.
    swipeToNext(*viewer);
    EXPECT_EQ(viewer->currentImageIndex(), 1);
    EXPECT_FALSE(viewer->barsHidden());
    EXPECT_EQ(viewer->view()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(pageAt(*viewer, 1)->backgroundColor(), Color::whiteColor());
    auto shown = pageAt(*viewer, 1)->imageView()->image();
    ASSERT_TRUE(shown);
    // The failed page shows a 320 by 480 error picture, so its image is never null.
    EXPECT_EQ(shown->size().width, 320);
    EXPECT_EQ(shown->size().height, 480);
    ASSERT_TRUE(driver.screenshot(viewerShot("media-viewer-failed")));
    ASSERT_TRUE(VWPlaceholderImages::errorImage()->writePng(viewerShot("media-viewer-error-picture")));
    // Each call hands out a separate image object, so callers do not share one.
    EXPECT_NE(VWPlaceholderImages::errorImage(), VWPlaceholderImages::errorImage());
}

TEST_F(ImageViewerTest, OnlyWebAddressesAndTheAppsOwnFilesAreShown)
{
    const std::string dir = platform::Sandbox::documents();
    const std::string good = dir + "/taken.jpg", broken = dir + "/broken.jpg";
    {
        // The unnamed streams are closed at the end of their statements, so both files are
        // complete on disk before an item reads them.
        std::ofstream(good, std::ios::binary) << platform::Image::solid({ 3000, 4000 }, kViewerColours[2])->jpegData(0.8);
        std::ofstream(broken, std::ios::binary) << "not a picture";
    }
    struct Case {
        const char* name;
        std::shared_ptr<VWBasicImage> item;
        bool failed;
    } cases[] = {
        { "a file address from server data", VWBasicImage::initWithImageURL("file://" + good), true },
        { "a bare path from server data", VWBasicImage::initWithImageURL(good), true },
        { "another scheme", VWBasicImage::initWithImageURL("ftp://example.com/p.png"), true },
        { "the app's own file", VWBasicImage::initWithFileURL(good), false },
        { "the app's own unreadable file", VWBasicImage::initWithFileURL(broken), true },
        { "the app's own missing file", VWBasicImage::initWithFileURL(dir + "/none.jpg"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> notices;
        // Registered before setImage() because the notice arrives during that call: the result is
        // read straight afterwards with no waiting. The item is passed as the sender to listen to,
        // so notices about other items are left out.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kVWImageViewerDidFinishLoading,
            [&](const platform::Notification& n) { notices.push_back(n.userInfo.value("failed", false)); },
            c.item.get());
        auto page = VWImageView::create(platform::MainScreen::bounds());
        page->setImage(c.item);
        // The observer writes to notices by reference, and that vector ends with this round of the
        // loop, so it has to be removed here.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // Exactly one notice is expected per item, carrying the failed flag. A missing or repeated
        // notice fails as well.
        EXPECT_EQ(notices, std::vector<bool> { c.failed });
        EXPECT_EQ(c.item->didFail(), c.failed);
        auto shown = page->imageView()->image();
        ASSERT_TRUE(shown);
        if (!c.failed) {
            // Decoded no larger than the screen's pixels.
            EXPECT_LE(shown->pixelWidth(), platform::bitmapPixels(platform::MainScreen::bounds().width(),
                                                                  platform::MainScreen::scale()));
            EXPECT_LE(shown->pixelHeight(), platform::bitmapPixels(platform::MainScreen::bounds().height(),
                                                                   platform::MainScreen::scale()));
            EXPECT_EQ(shown->colorAt(10, 10), kViewerColours[2]);
        } else {
            EXPECT_EQ(shown->size().width, 320);
        }
    }
    // No case may lead to a request at the fake server, refused addresses included.
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(ImageViewerTest, ViewOriginalDownloadsTheBareAddress)
{
    // The two addresses return different colours, 0 for the reduced picture and 3 for the
    // original, so the last check proves which one was fetched.
    service.on("GET", "/files/p1/mid", FakeRestReply::text(viewerPicture(0)->pngData(), 200, "image/png"));
    service.on("GET", "/files/p1", FakeRestReply::text(viewerPicture(3)->pngData(), 200, "image/png"));
    auto mid = VWBasicImage::initWithImageURL(service.url("/files/p1/mid"));
    // 2621440 / 1024 / 1024 = 2.5, which appears in the button title as 2.5M.
    mid->setOriginalLength(2621440);
    auto source = std::make_shared<VWBasicImageSource>(std::vector<std::shared_ptr<VWImage>> {
        mid, VWBasicImage::initWithImage(viewerPicture(1)) });
    auto viewer = std::make_shared<VWImageViewerViewController>(source, 0);
    viewer->bDisplayViewOriginalBtn = true;
    viewer->show();
    driver.settle();
    ASSERT_TRUE(runUntil([&] { return mid->image() != nullptr; }));
    driver.settle();
    EXPECT_TRUE(driver.isShown("查看原图(2.5M)"));
    // The original must not be fetched until the button is tapped.
    EXPECT_EQ(downloadsOf("/files/p1"), 0u);

    ASSERT_TRUE(driver.tap("查看原图(2.5M)"));
    // Tapping puts a new item in the source in place of mid, with /mid removed from its address.
    // It has to be read from the source again, since mid still refers to the old item.
    auto full = (*source)[0];
    EXPECT_NE(full, mid);
    EXPECT_EQ(full->URL(), service.url("/files/p1"));
    EXPECT_TRUE(viewer->viewOrignalBtn()->isHidden());
    ASSERT_TRUE(runUntil([&] { return full->image() != nullptr; }));
    EXPECT_EQ(downloadsOf("/files/p1"), 1u);
    EXPECT_EQ(full->image()->colorAt(0, 0), kViewerColours[3]);

    // Without a known length the title has none; a ready picture has no button.
    mid->setOriginalLength(0);
    auto again = std::make_shared<VWImageViewerViewController>(
        std::make_shared<VWBasicImageSource>(std::vector<std::shared_ptr<VWImage>> { mid }), 0);
    again->bDisplayViewOriginalBtn = true;
    // The first viewer is closed before the second is shown, so one viewer window is up at a time.
    viewer->dismissCurrentVC();
    driver.settle();
    again->show();
    driver.settle();
    EXPECT_TRUE(driver.isShown("查看原图"));
}

TEST_F(ImageViewerTest, TheSheetOffersSavingAndFavouritesAndReportsWhatHappened)
{
    auto viewer = open(readySource(2), 0);
    ASSERT_TRUE(driver.tap(viewer->saveBtn()));
    auto sheet = driver.visibleAlert();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver.answerAlert("收藏"));
    EXPECT_TRUE(driver.isShown("收藏失败"));
    // Lets the failure message run out before the next gesture.
    clock.advance(1.5);
    driver.settle();

    // A long press on the picture opens the same sheet as the button.
    ASSERT_TRUE(driver.longPress(viewer->view()));
    ASSERT_TRUE(driver.answerAlert("保存到系统相册"));
    // Saving finishes at its own pace, so the success message is awaited rather than checked at
    // once.
    ASSERT_TRUE(runUntil([&] { return driver.isShown("保存相册成功"); }));
    clock.advance(2.5);
    driver.settle();

    // Changed while the viewer is open: the sheet must follow the flag's value each time it is
    // built, not the one from the first showing.
    viewer->needTreasure = false;
    ASSERT_TRUE(driver.tap(viewer->saveBtn()));
    EXPECT_FALSE(driver.findText("收藏"));
    // Answering closes the sheet, so none is left open when TearDown dismisses the viewer.
    ASSERT_TRUE(driver.answerAlert("取消"));
}
