/*
 * Checks how an image grid places its pictures, reuses their views, loads them and reports taps,
 * using a fake web service and files in the test's home. GridPost supplies the addresses and
 * records the taps; a test changes its urls and calls reloadData, which brings frames and views up
 * to date and starts the downloads. Those finish later, so tests wait for the loader's pending
 * count to reach zero before reading the results. Screen size and shared image cache reach beyond
 * one test, so the fixture sets both and afterwards restores the size and drops the cache.
 */
#include "SDK/customViews/imageCollectionView/QZImageCollectionView.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDataSource.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewDelegate.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLayout.h"
#include "SDK/customViews/imageCollectionView/QZImageCollectionViewLoader.h"

#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Screen.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"
#include "store/ImageCache.h"
#include "support/FakeRestService.h"
#include "support/TestHome.h"
#include "app/AppTest.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using platform::Color;
using platform::Image;
using platform::Rect;

namespace {

// A post's pictures: their addresses, and the taps the post heard.
class GridPost : public QZImageCollectionViewDataSource, public QZImageCollectionViewDelegate {
public:
    // Counted afresh at each question, so changing urls is enough to change the grid at its next
    // reload.
    int numberOfImagesForCollectionView(QZImageCollectionView&) override { return int(urls.size()); }
    std::string collectionViewImageUrlAtIndex(QZImageCollectionView&, int index) override
    {
        return urls.at(std::size_t(index));
    }
    void collectionViewDidTapImageAtIndex(QZImageCollectionView&, int index) override { taps.push_back(index); }

    std::vector<std::string> urls;
    std::vector<int> taps;
};

// A delegate that does not answer taps.
class GridSilentDelegate : public QZImageCollectionViewDelegate { };

// A picture with something to see: a diagonal gradient from one colour to
// another with a pale disc, like a photo's subject.
std::shared_ptr<Image> gridPicture(Color from, Color to, double w = 120, double h = 90)
{
    platform::Canvas canvas({ w, h }, 2);
    const int bands = 60;
    for (int i = 0; i < bands; ++i) {
        // Dividing by bands - 1 includes both ends: band 0 gives 0 / 59 = 0 and band 59 gives 59 /
        // 59 = 1, so the picture starts exactly in one colour and ends exactly in the other.
        const double t = double(i) / (bands - 1);
        const Color c { from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, 1 };
        // The bands run from top to bottom, and each is drawn one point taller than its share so
        // that rounding leaves no gap; the next band covers the surplus. At a height of 90 a band
        // is 1.5 high and drawn 2.5.
        canvas.fillRect({ 0, h * i / bands, w, h / bands + 1 }, c);
    }
    // At the default size the disc is 40.5 across and starts at (66, 18), so the pixel at (4, 4)
    // that the tests compare shows the gradient alone.
    canvas.fillEllipse({ w * 0.55, h * 0.2, h * 0.45, h * 0.45 }, Color::white(1, 0.7));
    return canvas.makeImage();
}

class QZImageCollectionViewTest : public apptest::AppTest {
protected:
    // The old screen size is read before the body changes it. The window member is already built
    // by then, so the body gives it the new size explicitly.
    QZImageCollectionViewTest() : savedWidth_(platform::Screen::main().width()), savedHeight_(platform::Screen::main().height())
    {
        platform::Screen::main().setSize(320, 568);
        // The shared cache's folder lies in this test's home.
        ImageCache::setSharedCache(std::make_shared<ImageCache>());
        auto root = std::make_shared<platform::ViewController>();
        root->view()->setBackgroundColor(Color::whiteColor());
        window->setFrame({ 0, 0, 320, 568 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Created after the screen is resized, because the default layout takes its picture size
        // from the screen width. The height of 10 gives way to the content's height at a reload.
        grid = std::make_shared<QZImageCollectionView>(Rect(15, 80, 290, 10));
        root->view()->addSubview(grid);
        grid->setDataSource(post);
        grid->setDelegate(post);
        driver.settle();
    }
    ~QZImageCollectionViewTest() override
    {
        // Downloads are left to finish while the cache and the grid still exist. One still running
        // would otherwise end during a later test, with this test's cache gone.
        testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; });
        ImageCache::setSharedCache(nullptr);
        platform::Screen::main().setSize(savedWidth_, savedHeight_);
    }

    // Writes the picture under Documents and gives its "documents://" address.
    static std::string documentsPicture(const std::string& name, const std::shared_ptr<Image>& picture)
    {
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(picture->writePng(platform::Sandbox::documents() + "/" + name));
        return "documents://" + name;
    }
    // images() also holds hidden views kept for later use, so its size is not the number of
    // pictures on show.
    std::vector<std::shared_ptr<platform::ImageView>> shown() const
    {
        std::vector<std::shared_ptr<platform::ImageView>> views;
        for (auto& view : grid->images())
            if (!view->isHidden())
                views.push_back(view);
        return views;
    }
    // For tests that look at frames and views, where what the pictures contain does not matter.
    void show(std::size_t count)
    {
        post->urls.assign(count, "");
        grid->reloadData();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    platform::testing::ScreenDriver driver { window };
    std::shared_ptr<GridPost> post = std::make_shared<GridPost>();
    std::shared_ptr<QZImageCollectionView> grid;

private:
    double savedWidth_, savedHeight_;
};

} // namespace

TEST_F(QZImageCollectionViewTest, DefaultLayoutFollowsTheScreenWidth)
{
    QZImageCollectionViewLayout narrow;
    EXPECT_EQ(narrow.numberOfImagesPerRow(), 4);
    // Four pictures of 65 and three gaps of 10 make 290, the 320-point screen less 15 on either
    // side, which is also the width of the fixture's grid.
    EXPECT_EQ(narrow.imageSize(), (platform::Size { 65, 65 }));
    EXPECT_EQ(narrow.imageSpacing(), 10);

    // Changed before the next layout is built, as that is when the default size is worked out: 375
    // * 65 / 320 is about 76.17.
    platform::Screen::main().setSize(375, 667);
    QZImageCollectionViewLayout wide;
    EXPECT_DOUBLE_EQ(wide.imageSize().width, 375 * 65 / 320.0);
    EXPECT_EQ(wide.imageSize().width, wide.imageSize().height);

    // A value: a copy changed leaves the original alone.
    QZImageCollectionViewLayout copy = narrow;
    copy.setNumberOfImagesPerRow(3);
    EXPECT_EQ(narrow.numberOfImagesPerRow(), 4);
}

TEST_F(QZImageCollectionViewTest, FivePicturesFillARowAndStartAnother)
{
    show(5);
    ASSERT_EQ(grid->images().size(), 5u);
    // Pictures stand 65 + 10 = 75 apart. Index 4 is past the fourth column, so it returns to x 0
    // one row down. Two rows make 2 * 65 + 10 = 140, with no gap after the last.
    const double xs[] = { 0, 75, 150, 225, 0 };
    const double ys[] = { 0, 0, 0, 0, 75 };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(grid->images()[i]->frame(), Rect(xs[i], ys[i], 65, 65)) << i;
    EXPECT_EQ(grid->frame(), Rect(15, 80, 290, 140)) << "origin and width kept, height of the content";
    EXPECT_EQ(grid->contentHeight(), 140);

    // Each picture is a bordered, clipped, tappable view.
    auto first = grid->images()[0];
    EXPECT_EQ(first->borderWidth(), 1);
    EXPECT_EQ(first->borderColor(), Color::rgb(232, 235, 237));
    EXPECT_EQ(first->contentMode(), platform::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(first->clipsToBounds());
    EXPECT_TRUE(first->isUserInteractionEnabled());

    // Another layout: three to a row, 80 points, 5 apart.
    QZImageCollectionViewLayout three;
    three.setNumberOfImagesPerRow(3);
    three.setImageSize({ 80, 80 });
    three.setImageSpacing(5);
    grid->setLayout(three);
    grid->reloadData();
    // The step is now 80 + 5 = 85, so index 3 opens the second row and index 4 stands beside it.
    // The height is 2 * 80 + 5 = 165.
    EXPECT_EQ(grid->images()[3]->frame(), Rect(0, 85, 80, 80));
    EXPECT_EQ(grid->images()[4]->frame(), Rect(85, 85, 80, 80));
    EXPECT_EQ(grid->frame().height(), 165);

    // A layout with no room in a row still places one picture a row.
    QZImageCollectionViewLayout none;
    // Zero to a row counts as one. The five pictures then form a column, four steps of 75 and a
    // last picture of 65, which makes 365.
    none.setNumberOfImagesPerRow(0);
    grid->setLayout(none);
    grid->reloadData();
    EXPECT_EQ(grid->images()[1]->frame(), Rect(0, 75, 65, 65));
    EXPECT_EQ(grid->frame().height(), 4 * 75 + 65);

    // A measuring row asks the height a count takes without reloading: the
    // same as the grid's after a reload, for every layout above.
    for (const auto& layout : { QZImageCollectionViewLayout(), three, none }) {
        grid->setLayout(layout);
        // The counts lie on both sides of a row's end. In the default layout 0 takes no height, 1
        // and 4 take 65, 5 and 8 take 140, and 9 takes 215.
        for (std::size_t count : { 0u, 1u, 4u, 5u, 8u, 9u }) {
            SCOPED_TRACE(count);
            // Asked while the grid still shows the previous count, so the answer cannot come from
            // the frame that the reload is about to set.
            const double asked = grid->heightForImageCount(int(count));
            show(count);
            EXPECT_EQ(asked, grid->frame().height());
        }
    }
}

TEST_F(QZImageCollectionViewTest, FewerPicturesHideTheRestAndMorePicturesReuseThem)
{
    show(5);
    // A copy of the list of shared pointers, so the comparisons below are by identity: the same
    // views in the same order, not merely as many.
    const auto made = grid->images();

    show(2);
    EXPECT_EQ(grid->images(), made) << "nothing removed";
    EXPECT_EQ(shown().size(), 2u);
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(made[i]->isHidden()) << i;
    EXPECT_EQ(grid->frame().height(), 65) << "one row";

    show(5);
    EXPECT_EQ(grid->images(), made) << "shown again, none made";
    EXPECT_EQ(shown().size(), 5u);
    EXPECT_EQ(grid->frame().height(), 140);

    show(0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(grid->frame().height(), 0);
    EXPECT_EQ(grid->contentHeight(), 0);

    // The index must lie below the count.
    show(2);
    // Five views exist but two are in use, so index 2 gives null although a hidden view stands
    // there. The limit is the current count, not the size of the kept list.
    EXPECT_EQ(grid->safelyGetImageViewAt(2), nullptr);
    EXPECT_EQ(grid->safelyGetImageViewAt(-1), nullptr);
    EXPECT_EQ(grid->safelyGetImageViewAt(1), made[1]);
}

TEST_F(QZImageCollectionViewTest, WithoutADataSourceReloadChangesNothing)
{
    show(3);
    const Rect before = grid->frame();
    const auto made = grid->images();
    // The grid does not keep its data source alive, so dropping the fixture's pointer leaves it
    // with none. The frame then stays as the last reload set it, while contentHeight falls to 0.
    post.reset();
    grid->reloadData();
    EXPECT_EQ(grid->frame(), before);
    EXPECT_EQ(grid->images(), made);
    EXPECT_EQ(grid->contentHeight(), 0);
}

TEST_F(QZImageCollectionViewTest, TapReportsThePictureIndex)
{
    show(5);
    driver.settle();
    ASSERT_TRUE(driver.tap(grid->images()[2]));
    ASSERT_TRUE(driver.tap(grid->images()[4]));
    // The index runs on across rows: the picture alone in the second row is 4, not 0.
    EXPECT_EQ(post->taps, (std::vector { 2, 4 }));

    // A delegate that does not answer, and one that is gone, hear nothing.
    auto silent = std::make_shared<GridSilentDelegate>();
    grid->setDelegate(silent);
    // tap still succeeds here, so its result says nothing about who heard it; the unchanged list
    // of taps does.
    EXPECT_TRUE(driver.tap(grid->images()[0]));
    // Released while still set as the grid's delegate, so the next tap must not reach the
    // destroyed object.
    silent.reset();
    EXPECT_TRUE(driver.tap(grid->images()[1]));
    EXPECT_EQ(post->taps, (std::vector { 2, 4 }));
}

TEST_F(QZImageCollectionViewTest, PicturesComeFromTheCacheOrTheNetworkAndStayThere)
{
    testsupport::FakeRestService service;
    const auto red = gridPicture(Color::rgb(220, 60, 40), Color::rgb(250, 180, 60));
    const auto blue = gridPicture(Color::rgb(30, 90, 200), Color::rgb(120, 200, 240));
    service.on("GET", "/pics/red.png", testsupport::FakeRestReply::text(red->pngData(), 200, "image/png"));
    service.on("GET", "/pics/missing.png", testsupport::FakeRestReply::text("no such file", 404));
    service.on("GET", "/pics/broken.png", testsupport::FakeRestReply::text("<html>oops</html>", 200, "text/html"));

    // One entry for each way a picture can come or fail: a local file, a good download, a 404, a
    // 200 whose body is no image, and three addresses that never reach the service. The last of
    // them begins with http, but the line break inside its host rules it out.
    post->urls = {
        documentsPicture("blue.png", blue),
        service.url("/pics/red.png"),
        service.url("/pics/missing.png"),
        service.url("/pics/broken.png"),
        "not a url at all",
        "ftp://example.com/pic.png",
        "http://exa\nmple.com/pic.png",
    };
    grid->reloadData();
    // Copied before the downloads end, so the checks after the wait look at the same views that
    // first showed the placeholder.
    const auto views = grid->images();
    ASSERT_EQ(views.size(), post->urls.size());
    // A local picture shows at once; the downloads show the placeholder meanwhile.
    ASSERT_TRUE(views[0]->image());
    EXPECT_EQ(views[0]->image()->pixelWidth(), blue->pixelWidth());
    EXPECT_EQ(views[1]->image(), QZImageCollectionView::placeHolderImage());

    ASSERT_TRUE(testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; }));
    ASSERT_TRUE(views[1]->image());
    EXPECT_EQ(views[1]->image()->colorAt(4, 4), red->colorAt(4, 4)) << "the downloaded picture";
    for (std::size_t i = 2; i < views.size(); ++i)
        EXPECT_EQ(views[i]->image(), QZImageCollectionView::placeHolderImage()) << post->urls[i];
    // The three are red.png, missing.png and broken.png.
    EXPECT_EQ(service.requestCount(), 3u) << "only http(s) addresses are fetched";

    // The download stays in the image cache: a second grid shows it at once
    // and asks again only for what failed, once the pause after the failure
    // is over.
    EXPECT_TRUE(ImageCache::sharedCache().hasImageForURL(service.url("/pics/red.png")));
    // Moving on by the longest delay makes both failed addresses due again, however long their own
    // pause was.
    clock.advance(ImageCache::kLongestRetryDelay);
    auto again = std::make_shared<QZImageCollectionView>(Rect(0, 0, 290, 10));
    again->setDataSource(post);
    again->reloadData();
    // Read straight after the reload with no wait in between, so the picture must already have
    // been in the cache.
    ASSERT_TRUE(again->images()[1]->image());
    EXPECT_EQ(again->images()[1]->image()->colorAt(4, 4), red->colorAt(4, 4));
    ASSERT_TRUE(testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; }));
    std::vector<std::string> paths;
    for (const auto& request : service.requests())
        paths.push_back(request.path);
    // Three requests from the first grid and two from the second, which asks again for missing.png
    // and broken.png.
    EXPECT_EQ(paths.size(), 5u);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/pics/red.png"), 1);
}

TEST_F(QZImageCollectionViewTest, ALaterReloadWinsOverASlowDownload)
{
    testsupport::FakeRestService service;
    auto slow = testsupport::FakeRestReply::text(gridPicture(Color::black(), Color::black())->pngData(), 200, "image/png");
    // The delay keeps the first download under way while the second reload replaces its address.
    slow.delaySeconds = 0.3;
    service.on("GET", "/slow.png", slow);
    const auto green = gridPicture(Color::rgb(40, 160, 80), Color::rgb(160, 220, 120));

    post->urls = { service.url("/slow.png") };
    grid->reloadData();
    post->urls = { documentsPicture("green.png", green) };
    grid->reloadData();
    // Both reloads fill the view at index 0, so the black and the green picture compete for it,
    // and one pixel tells which has won.
    const auto view = grid->images()[0];
    EXPECT_EQ(view->image()->colorAt(4, 4), green->colorAt(4, 4));

    // Waits until the slow request is no longer pending, since checking earlier would pass before
    // it had a chance to overwrite the picture.
    ASSERT_TRUE(testsupport::runUntil([] { return QZImageCollectionViewLoader::pendingCount() == 0; }));
    EXPECT_EQ(view->image()->colorAt(4, 4), green->colorAt(4, 4)) << "the slow answer came too late";
}

TEST_F(QZImageCollectionViewTest, DrawsAPostsPictures)
{
    auto caption = std::make_shared<platform::Label>(Rect(15, 30, 290, 40));
    caption->setText("周末团建的照片，大家看看");
    caption->setTextColor(Color::rgb(51, 51, 51));
    window->rootViewController()->view()->addSubview(caption);

    // The second and fourth pictures are upright and very wide, so the drawing also shows how
    // other shapes fill a square tile.
    post->urls = {
        documentsPicture("g1.png", gridPicture(Color::rgb(220, 60, 40), Color::rgb(250, 180, 60))),
        documentsPicture("g2.png", gridPicture(Color::rgb(30, 90, 200), Color::rgb(120, 200, 240), 90, 120)),
        documentsPicture("g3.png", gridPicture(Color::rgb(40, 160, 80), Color::rgb(160, 220, 120))),
        documentsPicture("g4.png", gridPicture(Color::rgb(120, 60, 160), Color::rgb(230, 160, 200), 200, 60)),
        documentsPicture("g5.png", gridPicture(Color::rgb(60, 60, 60), Color::rgb(200, 200, 200))),
        documentsPicture("g6.png", gridPicture(Color::rgb(250, 200, 40), Color::rgb(240, 120, 30))),
    };
    grid->reloadData();
    driver.settle();

    const auto dir = std::filesystem::current_path() / "screens";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "image_grid.png").string();
    ASSERT_TRUE(driver.screenshot(path));
    auto shot = Image::fromFile(path);
    ASSERT_TRUE(shot);
    // The screenshot may have several pixels to a point. The window is 320 points wide, so this
    // factor lets the checks below use layout points.
    const double scale = double(shot->pixelWidth()) / 320;
    auto at = [&](double x, double y) { return shot->colorAt(int(x * scale), int(y * scale)); };
    // The second row holds the fifth and sixth pictures and nothing more.
    const double rowTwo = 80 + 75 + 8;
    // The grey runs from 60 to 200 of 255. At 8 of 65 points down it is about 77, or 0.30, which
    // is under the limit.
    EXPECT_LT(at(15 + 8, rowTwo).r, 0.4) << "the grey fifth picture";
    EXPECT_GT(at(15 + 75 + 32, rowTwo).r, 0.8) << "the yellow sixth picture";
    EXPECT_EQ(at(15 + 150 + 32, rowTwo), Color::whiteColor()) << "no seventh";
    // The pale border round a picture.
    const Color border = at(15 + 0.25, 80 + 32);
    EXPECT_NEAR(border.r, 232 / 255.0, 0.03);
}
